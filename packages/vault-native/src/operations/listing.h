// The Library's read-only views of a Vault: the seven entry kinds, the `LibraryEntry`
// record, the shared listing step with its sort, one folder's listing and the whole scan.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "../error.h"
#include "vault_location.h"

namespace tavo::vault {

inline constexpr std::string_view kUnsupportedLinkIssue =
    "This is a symbolic link. TAVO lists it but does not follow it, so a link cannot take the "
    "Vault outside its own folder.";
inline constexpr std::string_view kNotAFolder = "That path is not a folder";
inline constexpr std::string_view kListingContext = "while listing a folder";
inline constexpr std::uint64_t kDefaultScanLimit = 50'000;

// Declared in the ascending byte order of the wire values, which is the order of the
// scan's counts object.
enum class EntryKind { Canvas, Folder, Image, Markdown, OtherFile, Pdf, UnsupportedLink };
inline constexpr std::size_t kEntryKindCount = 7;

std::string_view wire_name(EntryKind kind);
// The kind a file gets from its name alone (extension rules; contents are never read).
EntryKind kind_for_file_name(std::string_view name);
// Any link is `unsupported-link`, whatever it points to; then folders; then files by name.
EntryKind kind_for_item(bool is_link, bool is_folder, std::string_view name);

struct LibraryEntry {
  std::string path;
  std::string name;
  EntryKind kind = EntryKind::OtherFile;
  std::uint64_t byte_size = 0;
  std::uint64_t modified_at = 0;  // whole milliseconds since the epoch, 0 before it
  std::optional<std::string> issue;

  bool operator==(const LibraryEntry&) const = default;
};

nlohmann::ordered_json to_json(const LibraryEntry& entry);

struct FolderListing {
  std::string vault_id;
  std::string path;
  std::vector<LibraryEntry> entries;
};

nlohmann::ordered_json to_json(const FolderListing& listing);

struct ScanResult {
  std::string vault_id;
  std::vector<LibraryEntry> entries;
  std::array<std::uint64_t, kEntryKindCount> counts{};  // indexed by EntryKind
  bool truncated = false;
  std::uint64_t folder_count = 1;
  std::uint64_t duration_ms = 0;
};

nlohmann::ordered_json to_json(const ScanResult& scan);

// The shared listing step: every entry of one folder (the control directory left out in
// the root, whose folder path is empty), classified and sorted folders first, then by the
// bytes of the name. A walk reuses one object from folder to folder, so its buffers are
// allocated once and each record is moved only once, out of it.
class FolderEntries {
 public:
  Status read(const std::string& folder, const std::string& folder_path);

  std::size_t size() const { return order_.size(); }
  // The entry at `index` in sorted order.
  LibraryEntry& operator[](std::size_t index) { return items_[order_[index]].entry; }
  // Where that entry lives on disk; only for folders, as nothing else is ever entered.
  std::string& absolute_path(std::size_t index) { return items_[order_[index]].absolute_path; }

 private:
  struct Item {
    LibraryEntry entry;
    std::string absolute_path;
  };
  std::vector<Item> items_;           // in the file system's order
  std::vector<std::uint32_t> order_;  // positions in items_, sorted
};

// An absent or empty path lists the Vault root.
Result<FolderListing> vault_list_folder(const VaultLocation& vault,
                                        std::optional<std::string_view> path);

// Walks the whole Vault depth first; max_entries 0 counts as 1, absent means 50,000.
Result<ScanResult> vault_scan(const VaultLocation& vault, std::optional<std::uint64_t> max_entries);

// The `modifiedAt` value of a signed millisecond time: 0 before the epoch.
inline std::uint64_t modified_at_from(std::int64_t milliseconds) {
  return milliseconds < 0 ? 0 : static_cast<std::uint64_t>(milliseconds);
}

}  // namespace tavo::vault
