/*
 * Runs one whole sync of a Vault. It prepares the Vault's sync directory, takes an exclusive lock
 * file there, reads the recorded state to decide whether this is a first sync against the current
 * location, checks the server folder and whether it honours conditional requests, then runs up to
 * kMaxPasses SyncPass passes that share one report and one attention record. The `finish` closure
 * writes attention and history on every return after the client is made. The settings' last synced
 * location and time are saved only after a run in which nothing was guarded.
 */
#include "sync_engine.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <utility>

#include "sync_pass.h"
#include "sync_state/store.h"
#include "sync_state/sync_folder.h"

namespace tavo::sync {
namespace {

using detail::SyncPass;

// A pass that met a server changing under it is followed by another, up to this many.
constexpr int kMaxPasses = 4;

// Holds a non-blocking exclusive flock on "sync.lock" for as long as the object lives; closing the
// descriptor in the destructor releases it. Copying is deleted so only one object ever closes a
// given descriptor.
class SyncLock {
 public:
  static SyncOutcome<SyncLock> acquire(const std::string& dir) {
    int fd = ::open((dir + "/sync.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
      return std::unexpected(failures::local_io("the sync lock", "it could not be opened."));
    // LOCK_NB makes a second sync fail at once with already_running instead of waiting for the
    // first to end.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);
      return std::unexpected(failures::already_running());
    }
    return SyncLock(fd);
  }
  // The moved-from object is left with -1 so its destructor closes nothing.
  SyncLock(SyncLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  SyncLock(const SyncLock&) = delete;
  ~SyncLock() {
    if (fd_ >= 0) ::close(fd_);
  }

 private:
  explicit SyncLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace

// Decides by the extension as lower_extension returns it; any other extension, or none, is not
// merged.
bool is_mergeable_path(std::string_view path) {
  auto ext = detail::lower_extension(path);
  return ext == "md" || ext == "markdown" || ext == "txt" || ext == "canvas" || ext == "json";
}

}  // namespace tavo::sync

namespace tavo::sync {

SyncOutcome<SyncReport> run_sync(const SyncContext& context) {
  auto dir = vault::prepare_sync_vault_dir(context.vault.app_data_dir, context.vault.vault_id);
  if (!dir) return std::unexpected(failures::local_io("the sync state", dir.error().message));
  // The lock lives until this function returns, covering every pass and the state and settings
  // writes below.
  auto lock = SyncLock::acquire(*dir);
  if (!lock) return std::unexpected(lock.error());

  // This location is both the address the client talks to and the value compared with the recorded
  // remote_vault_id, so changing the address makes the next run a first one.
  const std::string location = synced_location(context.settings);
  auto snapshot = vault::sync_state_read(context.vault.app_data_dir, context.vault.vault_id);
  if (!snapshot)
    return std::unexpected(failures::local_io("the sync state", snapshot.error().message));
  // Against a folder never synced with from here (or after the address changed) nothing is
  // deleted on either side: both are merged.
  bool first = !snapshot->vault_state || !snapshot->vault_state->baseline_taken ||
               snapshot->vault_state->remote_vault_id.value_or("") != location;

  WebDavClient client(location, context.settings.user_name, context.password);
  SyncReport report;
  // Conflicts carried over from earlier runs are kept, while the missing list and the failure are
  // cleared so they describe only this run.
  Attention attention = read_attention(context.vault.app_data_dir, context.vault.vault_id);
  attention.missing_on_server.clear();
  attention.failure.reset();

  // Records the run's failure (or none), drops conflicts whose copy file is gone from the Vault,
  // then writes attention and appends this run's history.
  auto finish = [&](std::optional<SyncFailure> failure) {
    attention.failure = failure;
    // A conflict the writer has settled (its copy moved away) needs no more attention.
    std::erase_if(attention.conflicts, [&](const ConflictCopy& conflict) {
      std::error_code ignored;
      return !std::filesystem::exists(context.vault.root + "/" + conflict.copy_path, ignored);
    });
    write_attention(context.vault.app_data_dir, context.vault.vault_id, attention);
    append_history(context.vault.app_data_dir, context.vault.vault_id, report.history);
  };

  // Both server checks run once, before any pass; the conditional-request answer is handed to
  // every pass.
  if (auto checked = client.check_folder(); !checked) {
    finish(checked.error());
    return std::unexpected(checked.error());
  }
  auto honours = client.honours_conditions();
  if (!honours) {
    finish(honours.error());
    return std::unexpected(honours.error());
  }
  // A copy, so deletion_choice can be cleared after one pass without touching the caller's
  // context.
  SyncContext pass_context = context;
  for (int pass = 0; pass < kMaxPasses; ++pass) {
    // A stop asked for before a pass returns the stopped failure, but attention records no failure
    // for it.
    if (context.stop_requested && context.stop_requested()) {
      finish(std::nullopt);
      return std::unexpected(failures::stopped());
    }
    SyncPass sync_pass(pass_context, client, report, attention, *honours);
    auto again = sync_pass.run(first);
    if (!again) {
      // A stop inside a pass is likewise left out of attention, while any other pass failure is
      // recorded there.
      bool stopped = again.error().code == failure_codes::kStopped;
      finish(stopped ? std::nullopt : std::optional(again.error()));
      return std::unexpected(again.error());
    }
    // A pass paused by the deletion guard ends the run; the missing files wait in attention for
    // the writer's choice.
    if (report.guarded > 0) break;
    // The baseline is taken once a first pass has finished: from then on deletions count.
    if (first) {
      // Marks the baseline as taken for this location and account, so the next pass and later runs
      // plan deletions instead of merging both sides.
      vault::SyncApply apply;
      vault::SyncVaultStateWrite state;
      state.vault_id = context.vault.vault_id;
      state.enabled = true;
      state.baseline_taken = true;
      state.updated_at = now_ms();
      state.remote_vault_id = std::optional<std::string>(location);
      state.account_id = std::optional<std::string>(context.settings.user_name);
      apply.vault_state = state;
      if (auto written =
              vault::sync_state_apply(context.vault.app_data_dir, context.vault.vault_id, apply);
          !written) {
        auto failure = failures::local_io("the sync state", written.error().message);
        finish(failure);
        return std::unexpected(failure);
      }
      first = false;
    }
    // The writer's deletion choice answers only the pass it was given to; a later pass that trips
    // the guard pauses again.
    pass_context.deletion_choice.reset();
    // A pass returns true when some conditional step was refused; a server that keeps changing
    // gives at most four passes, after which the run still ends successfully.
    if (!*again) break;
  }
  finish(std::nullopt);
  // The result of saving the settings is ignored, so a failed save does not turn a finished sync
  // into a failure.
  if (report.guarded == 0) {
    auto stored = load_sync_settings(context.vault.app_data_dir, context.vault.vault_id);
    if (stored && *stored) {
      SyncSettings settings = **stored;
      settings.last_synced_location = location;
      settings.last_synced_at = now_ms();
      (void)save_sync_settings(context.vault.app_data_dir, context.vault.vault_id, settings);
    }
  }
  return report;
}

}  // namespace tavo::sync
