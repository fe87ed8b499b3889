#include "directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace tavo::vault::platform {

namespace {

EntryType type_from_mode(mode_t mode) {
  if (S_ISREG(mode)) return EntryType::File;
  if (S_ISDIR(mode)) return EntryType::Directory;
  if (S_ISLNK(mode)) return EntryType::Symlink;
  return EntryType::Other;
}

std::optional<EntryType> type_from_dirent(unsigned char d_type) {
  switch (d_type) {
    case DT_REG:
      return EntryType::File;
    case DT_DIR:
      return EntryType::Directory;
    case DT_LNK:
      return EntryType::Symlink;
    case DT_UNKNOWN:
      return std::nullopt;  // the file system does not say; ask with lstat
    default:
      return EntryType::Other;
  }
}

}  // namespace

SysResult<DirectoryReader> DirectoryReader::open(const std::string& path) {
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return std::unexpected(SystemError{errno, {}});
  return DirectoryReader(dir);
}

DirectoryReader::DirectoryReader(DirectoryReader&& other) noexcept : dir_(other.dir_) {
  other.dir_ = nullptr;
}

DirectoryReader& DirectoryReader::operator=(DirectoryReader&& other) noexcept {
  if (this != &other) {
    if (dir_ != nullptr) ::closedir(dir_);
    dir_ = other.dir_;
    other.dir_ = nullptr;
  }
  return *this;
}

DirectoryReader::~DirectoryReader() {
  if (dir_ != nullptr) ::closedir(dir_);
}

SysResult<std::optional<DirectoryEntry>> DirectoryReader::next() {
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir_);
    if (entry == nullptr) {
      if (errno != 0) return std::unexpected(SystemError{errno, {}});
      return std::optional<DirectoryEntry>();
    }
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    std::optional<EntryType> type = type_from_dirent(entry->d_type);
    if (!type) {
      struct stat st {};
      if (::fstatat(::dirfd(dir_), name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return std::unexpected(SystemError{errno, {}});
      }
      type = type_from_mode(st.st_mode);
    }
    return std::optional<DirectoryEntry>(DirectoryEntry{name, *type});
  }
}

SysResult<std::vector<DirectoryEntry>> list_directory(const std::string& path) {
  auto reader = DirectoryReader::open(path);
  if (!reader) return std::unexpected(reader.error());
  std::vector<DirectoryEntry> entries;
  for (;;) {
    auto entry = reader->next();
    if (!entry) return std::unexpected(entry.error());
    if (!*entry) return entries;
    entries.push_back(std::move(**entry));
  }
}

SysResult<void> create_hard_link(const std::string& existing, const std::string& new_path) {
  if (::link(existing.c_str(), new_path.c_str()) != 0) {
    return std::unexpected(SystemError{errno, {}});
  }
  return {};
}

}  // namespace tavo::vault::platform
