// Folder entries as the file system stores them: reading a folder's entries one at a time
// with their types (links reported as links, never followed), and adding a hard link.
#pragma once

#include <dirent.h>
#include <optional>
#include <string>
#include <vector>

#include "fs.h"

namespace tavo::vault::platform {

struct DirectoryEntry {
  std::string name;
  EntryType type = EntryType::Other;  // of the entry itself (lstat semantics)
};

// Reads one folder's entries in the order the file system returns them; "." and ".." are
// left out. Reading one entry at a time lets a caller stop early in a huge folder.
class DirectoryReader {
 public:
  // Opens the folder (a link to a folder is followed; only the entries are not).
  static SysResult<DirectoryReader> open(const std::string& path);

  DirectoryReader(const DirectoryReader&) = delete;
  DirectoryReader& operator=(const DirectoryReader&) = delete;
  DirectoryReader(DirectoryReader&& other) noexcept;
  DirectoryReader& operator=(DirectoryReader&& other) noexcept;
  ~DirectoryReader();

  // The next entry, or nullopt at the end of the folder. An entry that vanishes between
  // being listed and being typed is reported as an error (ENOENT).
  SysResult<std::optional<DirectoryEntry>> next();

 private:
  explicit DirectoryReader(DIR* dir) : dir_(dir) {}
  DIR* dir_ = nullptr;
};

// Every entry of one folder (not recursive), in the file system's order.
SysResult<std::vector<DirectoryEntry>> list_directory(const std::string& path);

// link(2): a second name for an existing file. Never replaces: an occupied name gives EEXIST.
SysResult<void> create_hard_link(const std::string& existing, const std::string& new_path);

}  // namespace tavo::vault::platform
