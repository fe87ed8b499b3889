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

// A listed entry together with where it lives on disk, for walks that go on into it.
struct ListedLibraryEntry {
  LibraryEntry entry;
  std::string absolute_path;  // only for folders: nothing else is ever entered
};

// The shared listing step: every entry of one folder (the control directory left out in
// the root, whose folder path is empty), classified and sorted folders first, then by the
// bytes of the name.
Result<std::vector<ListedLibraryEntry>> list_folder_entries(const std::string& folder,
                                                            const std::string& folder_path);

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
