/*
 * Turns stat results into FileStat values that identify one version of a file, and reads a file's
 * bytes together with an fstat of the same open descriptor. same_version_as compares type,
 * identity, size and both timestamps, so a caller can compare the FileStat from
 * read_file_with_stat with a later stat_file or stat_no_follow to notice a rewrite or a
 * replacement.
 */
#include "document_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace tavo::vault::platform {

namespace {

SystemError last_error() { return SystemError{errno, {}}; }

std::int64_t nanoseconds(const struct timespec& time) {
  // Example: 2 s and 5 ns gives 2000000005; before the epoch tv_nsec stays positive, so -1 s and
  // 250000000 ns give -750000000.
  return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

FileStat from_stat(const struct stat& st) {
  FileStat out;
  out.type = entry_type_of(st.st_mode);
  out.size = static_cast<std::uint64_t>(st.st_size);
  // Keeps only the permission, setuid, setgid and sticky bits; the file type is already held in
  // type.
  out.mode = st.st_mode & 07777;
  out.device = static_cast<std::uint64_t>(st.st_dev);
  out.inode = static_cast<std::uint64_t>(st.st_ino);
  out.modified_ns = nanoseconds(st.st_mtim);
  out.changed_ns = nanoseconds(st.st_ctim);
  return out;
}

}  // namespace

bool FileStat::same_version_as(const FileStat& other) const {
  // mode is not compared, but a chmod still moves changed_ns, so it still counts as a new version.
  return type == other.type && size == other.size && device == other.device &&
         inode == other.inode && modified_ns == other.modified_ns && changed_ns == other.changed_ns;
}

std::uint64_t FileStat::modified_ms() const {
  // Negative times never reach the division; e.g. 1999999 ns gives 1 ms.
  return modified_ns < 0 ? 0 : static_cast<std::uint64_t>(modified_ns / 1'000'000);
}

SysResult<FileStat> stat_file(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::unexpected(last_error());
  return from_stat(st);
}

SysResult<FileStat> stat_no_follow(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return std::unexpected(last_error());
  return from_stat(st);
}

SysResult<FileWithStat> read_file_with_stat(const std::string& path) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return std::unexpected(last_error());
  struct stat st {};
  // fstat on the descriptor rather than a second stat of the path, so the metadata describes the
  // file actually opened even if the path is replaced meanwhile.
  if (::fstat(fd.get(), &st) != 0) return std::unexpected(last_error());
  if (S_ISDIR(st.st_mode)) return std::unexpected(SystemError{EISDIR, {}});
  FileWithStat out;
  out.stat = from_stat(st);
  // st_size is only a hint for the reserve; the loop reads to end of file, so a file that changes
  // size during the read still yields every byte read.
  if (st.st_size > 0) out.bytes.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      // An interrupted read is retried; any other failure ends the read.
      if (errno == EINTR) continue;
      return std::unexpected(last_error());
    }
    if (n == 0) break;
    out.bytes.append(buffer, static_cast<std::size_t>(n));
  }
  return out;
}

}  // namespace tavo::vault::platform
