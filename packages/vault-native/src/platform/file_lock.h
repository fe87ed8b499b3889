// Exclusive, non-blocking whole-file locks between processes (flock), on files that exist
// only to be locked: they are opened without truncation and never read or written.
#pragma once

#include <string>

#include "fs.h"

namespace tavo::vault::platform {

// Opens the file for reading and writing, creating it (mode 0600) when missing and never
// truncating it. Close-on-exec, so a program the process starts cannot inherit the lock.
SysResult<FileDescriptor> open_lock_file(const std::string& path);

enum class LockOutcome { Acquired, HeldElsewhere };

// flock(LOCK_EX | LOCK_NB). HeldElsewhere when another open file description holds it (in
// this process or another); any other failure is returned as the system error.
SysResult<LockOutcome> try_lock_exclusive(int fd);

// Releases the lock; failures are ignored because closing the descriptor releases it too.
void unlock(int fd);

}  // namespace tavo::vault::platform
