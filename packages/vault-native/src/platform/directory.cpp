/*
 * Reads folder entries through readdir and statx without following a final link.
 * DirectoryReader::open opens the folder with O_NOFOLLOW and hands the descriptor to fdopendir,
 * and from then on the DIR owns it. next skips the dot entries, then either trusts d_type or falls
 * back to stat_at relative to the folder's own descriptor. list_directory drains one reader into a
 * vector, and describe_item runs the same statx on a single path.
 */
#include "directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace tavo::vault::platform {

namespace {

// The Type detail asks statx for the least, and only where d_type is unknown; Attributes also asks
// for size and mtime.
constexpr unsigned kTypeOnly = STATX_TYPE;
constexpr unsigned kAttributes = STATX_TYPE | STATX_SIZE | STATX_MTIME;

EntryType type_of(std::uint16_t mode) {
  if (S_ISLNK(mode)) return EntryType::Symlink;
  if (S_ISDIR(mode)) return EntryType::Directory;
  if (S_ISREG(mode)) return EntryType::File;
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
      return std::nullopt;  // the file system does not say; ask with a stat
    default:
      return EntryType::Other;
  }
}

std::int64_t milliseconds_of(const struct statx_timestamp& time) {
  // tv_nsec is a non-negative fraction of tv_sec, so this is the floor also before 1970.
  std::int64_t ms = time.tv_sec * 1000;
  return ms + static_cast<std::int64_t>(time.tv_nsec / 1'000'000);
}

SysResult<DirectoryEntry> stat_at(int dir_fd, const char* name, unsigned fields) {
  struct statx st {};
  // AT_SYMLINK_NOFOLLOW reports a link as a link, and AT_NO_AUTOMOUNT keeps the stat from
  // triggering an automount.
  if (::statx(dir_fd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, fields, &st) != 0) {
    return std::unexpected(SystemError{errno, {}});
  }
  DirectoryEntry entry;
  entry.name = name;
  entry.type = type_of(st.stx_mode);
  // Fields not requested keep their default of 0.
  if (fields & STATX_SIZE) entry.size = st.stx_size;
  if (fields & STATX_MTIME) entry.modified_ms = milliseconds_of(st.stx_mtime);
  return entry;
}

}  // namespace

void DirectoryReader::Closer::operator()(DIR* dir) const { ::closedir(dir); }

SysResult<DirectoryReader> DirectoryReader::open(const std::string& path, Detail detail) {
  // O_DIRECTORY refuses anything that is not a folder, and O_CLOEXEC keeps the descriptor out of
  // programs the process starts.
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::unexpected(SystemError{errno, {}});
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    // errno is saved before close, which could overwrite it; when fdopendir fails the descriptor
    // is still ours to close.
    SystemError error{errno, {}};
    ::close(fd);
    return std::unexpected(error);
  }
  // From here the DIR owns the descriptor, and closedir in Closer closes both.
  return DirectoryReader(dir, detail);
}

SysResult<std::optional<DirectoryEntry>> DirectoryReader::next() {
  for (;;) {
    // readdir returns nullptr both at the end and on failure, so errno is cleared first to tell
    // the two apart.
    errno = 0;
    const struct dirent* raw = ::readdir(dir_.get());
    if (raw == nullptr) {
      if (errno != 0) return std::unexpected(SystemError{errno, {}});
      return std::optional<DirectoryEntry>{};
    }
    const std::string_view name(raw->d_name);
    if (name == "." || name == "..") continue;
    // With Type detail, a known d_type answers without a system call; only DT_UNKNOWN falls
    // through to stat_at.
    if (detail_ == Detail::Type) {
      if (std::optional<EntryType> type = type_from_dirent(raw->d_type)) {
        return std::optional<DirectoryEntry>(DirectoryEntry{std::string(name), *type});
      }
    }
    // dirfd makes the stat relative to the opened folder, so the name is looked up in this folder
    // even if its path has changed since.
    auto entry = stat_at(::dirfd(dir_.get()), raw->d_name,
                         detail_ == Detail::Type ? kTypeOnly : kAttributes);
    if (!entry) {
      if (entry.error().number == ENOENT) continue;
      return std::unexpected(entry.error());
    }
    return std::optional<DirectoryEntry>(std::move(*entry));
  }
}

SysResult<std::vector<DirectoryEntry>> list_directory(const std::string& path,
                                                      DirectoryReader::Detail detail) {
  auto reader = DirectoryReader::open(path, detail);
  if (!reader) return std::unexpected(reader.error());
  std::vector<DirectoryEntry> entries;
  for (;;) {
    auto entry = reader->next();
    if (!entry) return std::unexpected(entry.error());
    if (!*entry) return entries;
    entries.push_back(std::move(**entry));
  }
}

SysResult<DirectoryEntry> describe_item(const std::string& path) {
  auto entry = stat_at(AT_FDCWD, path.c_str(), kAttributes);
  if (!entry) return entry;
  auto slash = path.rfind('/');
  // describe_item is given a full path, so the name is cut to the text after the last slash.
  entry->name = slash == std::string::npos ? path : path.substr(slash + 1);
  return entry;
}

SysResult<void> create_hard_link(const std::string& existing, const std::string& new_path) {
  if (::link(existing.c_str(), new_path.c_str()) != 0) {
    return std::unexpected(SystemError{errno, {}});
  }
  return {};
}

}  // namespace tavo::vault::platform
