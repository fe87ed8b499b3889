/*
 * Wraps open and flock for lock files, retries each call that a signal interrupts, and reports a
 * lock already held as LockOutcome::HeldElsewhere rather than as an error.
 */
#include "file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <cerrno>

namespace tavo::vault::platform {

SysResult<FileDescriptor> open_lock_file(const std::string& path) {
  int fd = -1;
  do {
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return std::unexpected(SystemError{errno, {}});
  return FileDescriptor(fd);
}

SysResult<LockOutcome> try_lock_exclusive(int fd) {
  int rc = 0;
  do {
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc == 0) return LockOutcome::Acquired;
  // LOCK_NB makes flock fail with EWOULDBLOCK instead of waiting; that is the only errno read as
  // contention.
  if (errno == EWOULDBLOCK) return LockOutcome::HeldElsewhere;
  return std::unexpected(SystemError{errno, {}});
}

void unlock(int fd) { (void)::flock(fd, LOCK_UN); }

}  // namespace tavo::vault::platform
