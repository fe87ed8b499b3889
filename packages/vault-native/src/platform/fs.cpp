/*
 * Wraps the POSIX file-system calls so each failure comes back as its errno inside SysResult, and
 * reports each changing step to io_trace in the test build. FileDescriptor owns every descriptor
 * opened here, so each early return closes it. The writing calls are separate steps
 * (create_exclusive, write_all, sync, a rename, sync_directory), so a caller chooses their order
 * and sees each step's failure.
 */
#include "fs.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "io_trace.h"

namespace tavo::vault::platform {

namespace {

// Reads errno at once, so it must be called directly after the failing call, before anything else
// can overwrite it.
SystemError last_error() { return SystemError{errno, {}}; }

EntryInfo info_from_stat(const struct stat& st) {
  EntryInfo info;
  info.type = entry_type_of(st.st_mode);
  info.size = static_cast<std::uint64_t>(st.st_size);
  // The mask keeps the permission, setuid, setgid and sticky bits and drops the file-type bits
  // st_mode also carries.
  info.mode = st.st_mode & 07777;
  return info;
}

}  // namespace

EntryType entry_type_of(mode_t mode) {
  if (S_ISREG(mode)) return EntryType::File;
  if (S_ISDIR(mode)) return EntryType::Directory;
  if (S_ISLNK(mode)) return EntryType::Symlink;
  return EntryType::Other;
}

// Closes the descriptor already held before taking the other one, and the self check keeps a
// self-move from closing its only copy.
FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.release();
  }
  return *this;
}

FileDescriptor::~FileDescriptor() {
  if (fd_ >= 0) ::close(fd_);
}

int FileDescriptor::release() {
  int fd = fd_;
  fd_ = -1;
  return fd;
}

// Releases first so the destructor never closes the number again, whatever close answers; EINTR
// counts as success because this object has given the descriptor up either way.
SysResult<void> FileDescriptor::close() {
  if (fd_ < 0) return {};
  int fd = release();
  if (::close(fd) != 0 && errno != EINTR) return std::unexpected(last_error());
  return {};
}

SysResult<EntryInfo> query(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::unexpected(last_error());
  return info_from_stat(st);
}

SysResult<EntryInfo> query_no_follow(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return std::unexpected(last_error());
  return info_from_stat(st);
}

SysResult<std::string> canonicalize(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                       &std::free);
  if (!resolved) return std::unexpected(last_error());
  return std::string(resolved.get());
}

SysResult<void> create_directories(const std::string& path) {
  if (path.empty()) return std::unexpected(SystemError{ENOENT, {}});
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return {};
    return std::unexpected(SystemError{ENOTDIR, {}});
  }
  // Create each missing ancestor from the top down.
  std::string::size_type pos = 0;
  // For "/a/b" the loop tries "/a" and then "/a/b": each pass finds the next slash after the
  // previous one and takes the prefix up to it, the whole path last once find answers npos. EEXIST
  // is passed over because an ancestor may already exist.
  while (pos != std::string::npos) {
    pos = path.find('/', pos + 1);
    std::string prefix = path.substr(0, pos);
    if (prefix.empty()) continue;
    if (::mkdir(prefix.c_str(), 0777) == 0) {
      TAVO_IO_TRACE(directory_created(prefix));
    } else if (errno != EEXIST) {
      return std::unexpected(last_error());
    }
  }
  // mkdir also answers EEXIST when a file holds the name, so only this final stat proves the path
  // is a folder.
  if (::stat(path.c_str(), &st) != 0) return std::unexpected(last_error());
  if (!S_ISDIR(st.st_mode)) return std::unexpected(SystemError{ENOTDIR, {}});
  return {};
}

SysResult<std::string> read_whole_file(const std::string& path) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return std::unexpected(last_error());
  std::string bytes;
  struct stat st {};
  // The size is only a hint for reserve; reading goes on to end of file, so a file that grows
  // meanwhile is read whole and a failed fstat costs nothing.
  if (::fstat(fd.get(), &st) == 0 && st.st_size > 0) {
    bytes.reserve(static_cast<std::size_t>(st.st_size));
  }
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(last_error());
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  return bytes;
}

SysResult<FileDescriptor> create_exclusive(const std::string& path, mode_t mode) {
  // With O_CREAT, O_EXCL fails with EEXIST if anything, even a link, is at the path, so an
  // existing file is never opened or truncated.
  int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, mode);
  if (fd < 0) return std::unexpected(last_error());
  TAVO_IO_TRACE(file_created(path, fd));
  return FileDescriptor(fd);
}

SysResult<void> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // A short write accepts fewer bytes than asked; the loop drops what was written and writes the
    // rest, and the trace records only the accepted part.
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(last_error());
    }
    TAVO_IO_TRACE(file_written(fd, bytes.substr(0, static_cast<std::size_t>(n))));
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

SysResult<void> sync(int fd) {
  if (::fsync(fd) != 0) return std::unexpected(last_error());
  TAVO_IO_TRACE(file_synced(fd));
  return {};
}

SysResult<void> change_mode(int fd, mode_t mode) {
  if (::fchmod(fd, mode) != 0) return std::unexpected(last_error());
  return {};
}

SysResult<void> rename_replace(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return std::unexpected(last_error());
  TAVO_IO_TRACE(renamed(from, to));
  return {};
}

SysResult<void> rename_no_replace(const std::string& from, const std::string& to) {
  // RENAME_NOREPLACE makes the kernel answer EEXIST instead of replacing, in the same step as the
  // move, so no gap exists between a check and the rename.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    TAVO_IO_TRACE(renamed(from, to));
    return {};
  }
  // EINVAL or ENOSYS means the flag or the call is unsupported; any other error, EEXIST included,
  // is final.
  if (errno != EINVAL && errno != ENOSYS) return std::unexpected(last_error());
  // The file system cannot rename without replacing: link() never replaces either.
  if (::link(from.c_str(), to.c_str()) != 0) return std::unexpected(last_error());
  ::unlink(from.c_str());
  TAVO_IO_TRACE(renamed(from, to));
  return {};
}

SysResult<void> remove_file(const std::string& path) {
  if (::unlink(path.c_str()) != 0) return std::unexpected(last_error());
  TAVO_IO_TRACE(removed(path));
  return {};
}

// A folder's fsync makes its entries durable, so a rename or creation inside it survives a crash
// once this returns.
SysResult<void> sync_directory(const std::string& path) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid()) return std::unexpected(last_error());
  if (::fsync(fd.get()) != 0) return std::unexpected(last_error());
  TAVO_IO_TRACE(directory_synced(path));
  return {};
}

}  // namespace tavo::vault::platform
