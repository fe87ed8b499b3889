// Thin, errno-reporting wrappers over the POSIX file-system calls the Vault library needs.
// This folder is the only place in the library that talks to the operating system.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "../error.h"

namespace tavo::vault::platform {

template <class T>
using SysResult = std::expected<T, SystemError>;

// Owns one file descriptor; closes it when destroyed.
class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  ~FileDescriptor();

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int release();
  // Closes now and reports the failure, for callers that care (after writing).
  SysResult<void> close();

 private:
  int fd_ = -1;
};

enum class EntryType { File, Directory, Symlink, Other };

// The kind of item a stat mode describes.
EntryType entry_type_of(mode_t mode);

struct EntryInfo {
  EntryType type = EntryType::Other;
  std::uint64_t size = 0;
  mode_t mode = 0;
};

// Follows links (stat).
SysResult<EntryInfo> query(const std::string& path);
// Does not follow a final link (lstat).
SysResult<EntryInfo> query_no_follow(const std::string& path);

// realpath(3): the canonical absolute path, links resolved; the item must exist.
SysResult<std::string> canonicalize(const std::string& path);

// mkdir -p; an existing folder is fine.
SysResult<void> create_directories(const std::string& path);

SysResult<std::string> read_whole_file(const std::string& path);

// O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC with the given permission bits.
SysResult<FileDescriptor> create_exclusive(const std::string& path, mode_t mode);
// Writes every byte, retrying short writes and EINTR.
SysResult<void> write_all(int fd, std::string_view bytes);
SysResult<void> sync(int fd);
SysResult<void> change_mode(int fd, mode_t mode);

// rename(2): replaces an existing target atomically.
SysResult<void> rename_replace(const std::string& from, const std::string& to);
// Never replaces: renameat2(RENAME_NOREPLACE), or link + unlink where the file system
// does not support it. An occupied target gives EEXIST.
SysResult<void> rename_no_replace(const std::string& from, const std::string& to);

SysResult<void> remove_file(const std::string& path);
// Opens the folder and fsyncs it so a rename inside it reaches stable storage.
SysResult<void> sync_directory(const std::string& path);

}  // namespace tavo::vault::platform
