// Folder entries as the file system stores them: one folder read entry by entry, each with
// its own type (links reported as links, never followed) and, when asked for, its size and
// last-write time; one item described the same way; and adding a hard link.
#pragma once

#include <dirent.h>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fs.h"

namespace tavo::vault::platform {

// What a folder read learns about one entry; contents are never read.
struct DirectoryEntry {
  std::string name;
  EntryType type = EntryType::Other;  // of the entry itself: Symlink for every link
  // Only with DirectoryReader::Detail::Attributes (and describe_item):
  std::uint64_t size = 0;
  std::int64_t modified_ms = 0;  // last write, milliseconds since the epoch (may be negative)
};

// Reads one folder entry by entry, in the order the file system returns them. Opening
// refuses a final link (O_NOFOLLOW), so a folder that was swapped for a link after it was
// listed is never entered. Reading one entry at a time lets a caller stop early in a huge
// folder.
class DirectoryReader {
 public:
  // Type: the type the folder read reports itself (one lstat only where the file system
  // does not say). Attributes: type, size and time from one statx per entry, so a listing
  // can classify items without opening them.
  enum class Detail { Type, Attributes };

  static SysResult<DirectoryReader> open(const std::string& path, Detail detail = Detail::Type);

  // The next entry ("." and ".." left out), or nullopt at the end. An entry that vanishes
  // between the directory read and its stat is passed over: it is no longer there.
  SysResult<std::optional<DirectoryEntry>> next();

 private:
  struct Closer {
    void operator()(DIR* dir) const;
  };
  DirectoryReader(DIR* dir, Detail detail) : dir_(dir), detail_(detail) {}
  std::unique_ptr<DIR, Closer> dir_;
  Detail detail_ = Detail::Type;
};

// Every entry of one folder (not recursive), in the file system's order.
SysResult<std::vector<DirectoryEntry>> list_directory(
    const std::string& path, DirectoryReader::Detail detail = DirectoryReader::Detail::Type);

// The attributes of one item without following a final link.
SysResult<DirectoryEntry> describe_item(const std::string& path);

// link(2): a second name for an existing file. Never replaces: an occupied name gives EEXIST.
SysResult<void> create_hard_link(const std::string& existing, const std::string& new_path);

}  // namespace tavo::vault::platform
