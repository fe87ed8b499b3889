/*
 * Writes files durably in three steps. stage creates the target's parent folder and an exclusively
 * created temporary file beside the target, copies the target's permission bits onto it when the
 * target is a regular file, then writes and flushes the bytes. commit renames the temporary onto
 * the target, either replacing or refusing to replace, and syncs the folder. verify reads the
 * target back and compares it byte for byte. Between staging and a successful rename a StagedWrite
 * owns the temporary path, so an early return deletes the file through its destructor;
 * write_new_file and write_file chain the three steps.
 */
#include "durable_write.h"

#include <atomic>
#include <cerrno>

#include "../failpoints.h"
#include "../paths.h"
#include "../platform/fs.h"
#include "../platform/system.h"

namespace tavo::vault {

namespace {

// Shared by all threads. fetch_add hands each call its own value, so two writers staging beside
// one target within the same nanosecond still get different names.
std::atomic<std::uint64_t> temporary_counter{0};

constexpr mode_t kNewFileMode = 0666;  // narrowed by the process umask

VaultError already_exists(const std::string& target) {
  return VaultError::make(VaultErrorCode::AlreadyExists, target + " already exists");
}

// Runs only on paths that are already failing, so a removal error is dropped and the original
// error is the one reported.
void remove_quietly(const std::string& path) { (void)platform::remove_file(path); }

// Writes, flushes and closes the freshly created temporary file; deletes it on failure.
Status fill_temporary(platform::FileDescriptor fd, const std::string& temporary,
                      std::string_view bytes) {
  // Each failure closes the descriptor before deleting the file and reports the system error with
  // this step's context.
  auto fail = [&](const SystemError& error, std::string_view context) {
    (void)fd.close();
    remove_quietly(temporary);
    return std::unexpected(VaultError::from_system(error, context));
  };
  // A nonzero value from the fail point fails the step as if the write had reported that errno.
  if (int injected = TAVO_FAIL_POINT("durable_write.write")) {
    return fail(SystemError{injected, {}}, "while writing a temporary file");
  }
  if (auto written = platform::write_all(fd.get(), bytes); !written) {
    return fail(written.error(), "while writing a temporary file");
  }
  if (int injected = TAVO_FAIL_POINT("durable_write.flush")) {
    return fail(SystemError{injected, {}}, "while flushing a temporary file");
  }
  // The flush comes before the rename so that, after a crash, the target name cannot be left
  // holding bytes that never reached the disk.
  if (auto flushed = platform::sync(fd.get()); !flushed) {
    return fail(flushed.error(), "while flushing a temporary file");
  }
  // The descriptor is already closed at this point, so only the file is removed. Calling fail here
  // would close the descriptor a second time.
  if (auto closed = fd.close(); !closed) {
    remove_quietly(temporary);
    return std::unexpected(VaultError::from_system(closed.error(), "while flushing a temporary file"));
  }
  return {};
}

}  // namespace

StagedWrite::StagedWrite(std::string temporary_path, std::string target_path)
    : temporary_path_(std::move(temporary_path)), target_path_(std::move(target_path)) {}

// The source's path is cleared so that its destructor does not delete the file this object now
// owns.
StagedWrite::StagedWrite(StagedWrite&& other) noexcept
    : temporary_path_(std::move(other.temporary_path_)),
      target_path_(std::move(other.target_path_)) {
  other.temporary_path_.clear();
}

StagedWrite& StagedWrite::operator=(StagedWrite&& other) noexcept {
  if (this != &other) {
    // Deletes any uncommitted temporary this object still holds, so assigning over a staged write
    // removes its file instead of leaving it behind.
    discard();
    temporary_path_ = std::move(other.temporary_path_);
    target_path_ = std::move(other.target_path_);
    other.temporary_path_.clear();
  }
  return *this;
}

StagedWrite::~StagedWrite() { discard(); }

void StagedWrite::discard() {
  // An empty path means the write was committed or moved away, and there is nothing to delete.
  if (!temporary_path_.empty()) remove_quietly(temporary_path_);
  temporary_path_.clear();
}

// For example, "/v/notes/.tavo-tmp-12-0-99" gives ".tavo-tmp-12-0-99". A path with no slash is
// returned whole.
std::string StagedWrite::temporary_name() const {
  auto slash = temporary_path_.rfind('/');
  return slash == std::string::npos ? temporary_path_ : temporary_path_.substr(slash + 1);
}

std::string next_temporary_name() {
  // The pid separates processes and the counter separates calls within one process. For pid 412
  // and counter 7 the name is ".tavo-tmp-412-7-" followed by the time.
  std::uint64_t counter = temporary_counter.fetch_add(1);
  return std::string(kTemporaryPrefix) + std::to_string(platform::process_id()) + "-" +
         std::to_string(counter) + "-" + std::to_string(platform::system_time_ns());
}

Result<StagedWrite> stage(const std::string& target, std::string_view bytes) {
  std::string parent = parent_path(target);
  // The temporary must sit in the target's own folder so the final rename moves it within one
  // directory, which means a bare name is refused.
  if (parent.empty()) {
    return std::unexpected(VaultError::invalid("A write target must have a parent directory"));
  }
  if (auto created = platform::create_directories(parent); !created) {
    return std::unexpected(VaultError::from_system(created.error(), "while creating a directory"));
  }
  std::string temporary = join_path(parent, next_temporary_name());
  // Exclusive creation fails on an existing name, so a leftover or concurrent temporary file is
  // never overwritten.
  auto fd = platform::create_exclusive(temporary, kNewFileMode);
  if (!fd) {
    return std::unexpected(
        VaultError::from_system(fd.error(), "while creating a temporary file"));
  }
  // A replacing write must not widen (or narrow) what the writer allowed on the file.
  if (auto existing = platform::query(target);
      existing && existing->type == platform::EntryType::File) {
    // A target that is missing or not a regular file leaves the temporary at kNewFileMode. No
    // StagedWrite owns the file yet, so this failure deletes it here.
    if (auto kept = platform::change_mode(fd->get(), existing->mode); !kept) {
      (void)fd->close();
      remove_quietly(temporary);
      return std::unexpected(
          VaultError::from_system(kept.error(), "while creating a temporary file"));
    }
  }
  // The descriptor moves into fill_temporary, which closes it on every path. Only a fully written
  // and flushed file becomes a StagedWrite.
  if (auto filled = fill_temporary(std::move(*fd), temporary, bytes); !filled) {
    return std::unexpected(filled.error());
  }
  return StagedWrite(std::move(temporary), target);
}

// staged is taken by value, so any early return deletes the temporary through its destructor.
Status commit(StagedWrite staged, bool replace_existing) {
  // These are copies because release below clears the staged path, while target is still needed
  // afterwards.
  const std::string target = staged.target_path();
  const std::string temporary = staged.temporary_path();
  if (int injected = TAVO_FAIL_POINT("durable_write.rename")) {
    return std::unexpected(VaultError::make(
        VaultErrorCode::ReplaceFailed,
        "while placing " + target + ": " + system_text(SystemError{injected, {}})));
  }
  // The no-replace rename is one atomic step: of two creators of one name exactly one wins,
  // and the other is told the name is taken instead of silently replacing the winner.
  auto renamed = replace_existing ? platform::rename_replace(temporary, target)
                                  : platform::rename_no_replace(temporary, target);
  if (!renamed) {
    // Only the no-replace rename turns EEXIST into AlreadyExists. Every other failure becomes
    // ReplaceFailed with the system's text.
    if (!replace_existing && renamed.error().number == EEXIST) {
      return std::unexpected(already_exists(target));
    }
    return std::unexpected(VaultError::make(
        VaultErrorCode::ReplaceFailed,
        "while placing " + target + ": " + system_text(renamed.error())));
  }
  // After the rename the temporary name no longer exists, so release stops the destructor from
  // removing anything.
  staged.release();
  (void)platform::sync_directory(parent_path(target));
  return {};
}

// The whole file is read. A difference in length or in any byte gives VerificationFailed, and a
// read error gives the system error.
Status verify(const std::string& target, std::string_view bytes) {
  auto read = platform::read_whole_file(target);
  if (!read) {
    return std::unexpected(VaultError::from_system(read.error(), "while verifying a write"));
  }
  if (*read != bytes) {
    return std::unexpected(VaultError::make(VaultErrorCode::VerificationFailed,
                                            target + " does not contain what was written"));
  }
  return {};
}

namespace {

// A failed stage leaves nothing behind and a failed commit deletes its temporary, but a failed
// verify leaves the committed file in place.
Status stage_commit_verify(const std::string& target, std::string_view bytes, bool replace) {
  auto staged = stage(target, bytes);
  if (!staged) return std::unexpected(staged.error());
  if (auto committed = commit(std::move(*staged), replace); !committed) return committed;
  if (int injected = TAVO_FAIL_POINT("durable_write.verify")) {
    return std::unexpected(
        VaultError::from_system(SystemError{injected, {}}, "while verifying a write"));
  }
  return verify(target, bytes);
}

}  // namespace

Status write_new_file(const std::string& target, std::string_view bytes) {
  // query_no_follow makes a dangling link at the target count as taken. This is only an early
  // answer: the no-replace rename still decides a race.
  if (platform::query_no_follow(target)) return std::unexpected(already_exists(target));
  return stage_commit_verify(target, bytes, false);
}

// Creates the target when it is missing as well as replacing it.
Status write_file(const std::string& target, std::string_view bytes) {
  return stage_commit_verify(target, bytes, true);
}

}  // namespace tavo::vault
