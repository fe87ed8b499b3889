/*
 * Lists a folder through a DIR built on a no-follow descriptor and describes each entry with a
 * statx relative to that descriptor, so names are resolved inside the opened folder even if its
 * path changes meanwhile. describe_item uses the same statx for a single path.
 */
#include "listing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace tavo::vault::platform {

namespace {

constexpr unsigned kWantedFields = STATX_TYPE | STATX_SIZE | STATX_MTIME;

EntryType type_of(std::uint16_t mode) {
  if (S_ISLNK(mode)) return EntryType::Symlink;
  if (S_ISDIR(mode)) return EntryType::Directory;
  if (S_ISREG(mode)) return EntryType::File;
  return EntryType::Other;
}

std::int64_t milliseconds_of(const struct statx_timestamp& time) {
  // tv_nsec is a non-negative fraction of tv_sec, so this is the floor also before 1970.
  std::int64_t ms = time.tv_sec * 1000;
  // Example: tv_sec -2 and tv_nsec 500000000 give -2000 + 500 = -1500.
  return ms + static_cast<std::int64_t>(time.tv_nsec / 1'000'000);
}

SysResult<ListedEntry> stat_at(int dir_fd, const char* name) {
  struct statx st {};
  // AT_NO_AUTOMOUNT keeps the listing from mounting an automount point it passes.
  if (::statx(dir_fd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, kWantedFields, &st) != 0) {
    return std::unexpected(SystemError{errno, {}});
  }
  ListedEntry entry;
  entry.name = name;
  entry.type = type_of(st.stx_mode);
  entry.size = st.stx_size;
  entry.modified_ms = milliseconds_of(st.stx_mtime);
  return entry;
}

}  // namespace

void AttributeReader::Closer::operator()(DIR* dir) const { ::closedir(dir); }

SysResult<AttributeReader> AttributeReader::open(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::unexpected(SystemError{errno, {}});
  // On success the DIR owns fd and closedir closes it; only a failed fdopendir leaves fd for this
  // code to close.
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    SystemError error{errno, {}};
    ::close(fd);
    return std::unexpected(error);
  }
  return AttributeReader(dir);
}

SysResult<std::optional<ListedEntry>> AttributeReader::next() {
  for (;;) {
    // readdir answers null both at the end and on error, so errno is cleared first to tell the two
    // apart.
    errno = 0;
    const struct dirent* raw = ::readdir(dir_.get());
    if (raw == nullptr) {
      if (errno != 0) return std::unexpected(SystemError{errno, {}});
      return std::optional<ListedEntry>{};
    }
    const std::string_view name(raw->d_name);
    if (name == "." || name == "..") continue;
    auto entry = stat_at(::dirfd(dir_.get()), raw->d_name);
    if (!entry) {
      if (entry.error().number == ENOENT) continue;
      return std::unexpected(entry.error());
    }
    return std::optional<ListedEntry>(std::move(*entry));
  }
}

SysResult<ListedEntry> describe_item(const std::string& path) {
  auto entry = stat_at(AT_FDCWD, path.c_str());
  if (!entry) return entry;
  auto slash = path.rfind('/');
  // Only the last component is kept: "notes/a.md" gives "a.md", and a path with no slash is its
  // own name.
  entry->name = slash == std::string::npos ? path : path.substr(slash + 1);
  return entry;
}

}  // namespace tavo::vault::platform
