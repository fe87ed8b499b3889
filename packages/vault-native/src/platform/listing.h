// Folder listing with each entry's attributes: one directory read plus one statx per
// entry that never follows a link, so a listing can classify items without opening them.
#pragma once

#include <dirent.h>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "fs.h"

namespace tavo::vault::platform {

// What the listing learns about one entry; contents are never read.
struct ListedEntry {
  std::string name;
  EntryType type = EntryType::Other;  // Symlink for every link, whatever it points to
  std::uint64_t size = 0;
  std::int64_t modified_ms = 0;  // last write, milliseconds since the epoch (may be negative)
};

// Reads one folder entry by entry. Opening refuses a final link (O_NOFOLLOW), so a folder
// that was swapped for a link after it was listed is never entered.
class AttributeReader {
 public:
  static SysResult<AttributeReader> open(const std::string& path);

  // The next entry ("." and ".." left out), or nullopt at the end. An entry that vanishes
  // between the directory read and its statx is passed over: it is no longer there.
  SysResult<std::optional<ListedEntry>> next();

 private:
  struct Closer {
    void operator()(DIR* dir) const;
  };
  explicit AttributeReader(DIR* dir) : dir_(dir) {}
  std::unique_ptr<DIR, Closer> dir_;
};

// The attributes of one item without following a final link.
SysResult<ListedEntry> describe_item(const std::string& path);

}  // namespace tavo::vault::platform
