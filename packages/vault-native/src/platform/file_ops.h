// The changing file-system steps of the Library and the export: creating one folder,
// renaming without ever replacing, and copying one file's bytes to a new file.
#pragma once

#include <cstdint>
#include <string>

#include "fs.h"

namespace tavo::vault::platform {

// mkdir(2) of exactly one folder; its parent must exist. An occupied name gives EEXIST.
SysResult<void> make_directory(const std::string& path);

// Moves a file or folder in one rename that never replaces what is at the target
// (renameat2 RENAME_NOREPLACE). Only where the file system cannot do that does it fall
// back to a plain rename, after the caller has checked that the target is free.
SysResult<void> move_no_replace(const std::string& from, const std::string& to);

// Copies a regular file (never through a final link) to a new file that must not exist,
// with the source's permission bits and modification time. Answers the bytes copied.
SysResult<std::uint64_t> copy_file(const std::string& from, const std::string& to);

}  // namespace tavo::vault::platform
