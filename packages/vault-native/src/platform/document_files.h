// File-system calls of the document and recovery operations: a file read together with the
// metadata of exactly what was read, and a file's identity and times.
#pragma once

#include <cstdint>
#include <string>

#include "fs.h"

namespace tavo::vault::platform {

// Enough of stat(2) to notice that a file was rewritten or replaced, plus what the
// document results report.
struct FileStat {
  EntryType type = EntryType::Other;
  std::uint64_t size = 0;
  mode_t mode = 0;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t modified_ns = 0;  // since the epoch; negative before it
  std::int64_t changed_ns = 0;   // inode change time, which no program can set back

  // Same file, same size, not written or re-described since.
  bool same_version_as(const FileStat& other) const;
  // Whole milliseconds since the epoch; 0 for a time before it.
  std::uint64_t modified_ms() const;
};

struct FileWithStat {
  std::string bytes;
  FileStat stat;  // from the descriptor the bytes were read through
};

// stat(2): follows links.
SysResult<FileStat> stat_file(const std::string& path);
// lstat(2): a final link is reported as a link.
SysResult<FileStat> stat_no_follow(const std::string& path);

// Opens the file once, fstats it and reads it to the end; a folder gives EISDIR.
SysResult<FileWithStat> read_file_with_stat(const std::string& path);

}  // namespace tavo::vault::platform
