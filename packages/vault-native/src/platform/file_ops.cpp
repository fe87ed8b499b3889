#include "file_ops.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>

namespace tavo::vault::platform {

namespace {

SystemError last_error() { return SystemError{errno, {}}; }

// copy_file_range keeps the bytes inside the kernel; where it is not offered between
// these two files (other file systems, old kernels) a plain read/write loop takes over.
SysResult<std::uint64_t> copy_bytes(int in, int out) {
  std::uint64_t copied = 0;
  bool in_kernel = true;
  char buffer[1 << 16];
  for (;;) {
    ssize_t n = 0;
    if (in_kernel) {
      n = ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
      if (n < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
        in_kernel = false;
        continue;
      }
    } else {
      n = ::read(in, buffer, sizeof buffer);
      if (n > 0) {
        if (auto written = write_all(out, std::string_view(buffer, static_cast<std::size_t>(n)));
            !written) {
          return std::unexpected(written.error());
        }
      }
    }
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(last_error());
    }
    if (n == 0) return copied;
    copied += static_cast<std::uint64_t>(n);
  }
}

}  // namespace

SysResult<void> make_directory(const std::string& path) {
  if (::mkdir(path.c_str(), 0777) != 0) return std::unexpected(last_error());
  return {};
}

SysResult<void> move_no_replace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  if (errno != EINVAL && errno != ENOSYS) return std::unexpected(last_error());
  if (::rename(from.c_str(), to.c_str()) != 0) return std::unexpected(last_error());
  return {};
}

SysResult<std::uint64_t> copy_file(const std::string& from, const std::string& to) {
  // O_NONBLOCK: an item swapped for a pipe since it was listed must not hang the copy.
  FileDescriptor in(::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!in.valid()) return std::unexpected(last_error());
  struct stat st {};
  if (::fstat(in.get(), &st) != 0) return std::unexpected(last_error());
  if (!S_ISREG(st.st_mode)) return std::unexpected(SystemError{EINVAL, {}});
  FileDescriptor out(
      ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777));
  if (!out.valid()) return std::unexpected(last_error());
  auto copied = copy_bytes(in.get(), out.get());
  if (!copied) {
    // A half-copied file is worse than none: the copy is either whole or absent.
    out = FileDescriptor();
    ::unlink(to.c_str());
    return copied;
  }
  // Like the desktop's own copy, the copy keeps the time the writer last changed the file.
  const struct timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
  (void)::futimens(out.get(), times);
  if (auto closed = out.close(); !closed) {
    ::unlink(to.c_str());
    return std::unexpected(closed.error());
  }
  return copied;
}

}  // namespace tavo::vault::platform
