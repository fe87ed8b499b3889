/*
 * Lists one Vault folder, or walks the whole Vault, into LibraryEntry records whose kind comes
 * from whether the entry is a link or a folder and from its file extension. FolderEntries reads
 * one folder, leaving out the control directory at the Vault root, fills each record and sorts
 * positions so folders come first and names follow UTF-8 byte order. vault_list_folder resolves an
 * optional relative path and lists that folder once. vault_scan reuses one FolderEntries across a
 * depth-first walk driven by an explicit stack and stops when the entry limit is reached. The
 * to_json overloads turn records, listings and scans into ordered objects.
 */
#include "listing.h"

#include <algorithm>
#include <chrono>
#include <numeric>
#include <ranges>

#include "../paths.h"
#include "../platform/directory.h"
#include "../unicode_text.h"

namespace tavo::vault {

namespace {

// Indexed by the EntryKind value, so a kind's position here is its enum value; the scan counts in
// to_json use the same positions.
constexpr std::array<std::string_view, kEntryKindCount> kWireNames = {
    "canvas", "folder", "image", "markdown", "other-file", "pdf", "unsupported-link"};

constexpr std::array<std::string_view, 12> kImageExtensions = {
    "png", "jpg", "jpeg", "gif", "svg", "bmp", "tif", "tiff", "webp", "avif", "heic", "heif"};

// Lower-cases ASCII letters only; every other byte, including those of multibyte UTF-8, passes
// through unchanged, so "JPG" matches "jpg" but a non-ASCII extension never matches.
char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Compares without building a lower-case copy: every listed file asks this several times.
bool is_extension(std::string_view extension, std::string_view lower) {
  // Only the first argument is folded, so the second must already be lower case; ranges::equal
  // also needs equal lengths, so "mdx" does not match "md".
  return std::ranges::equal(extension, lower, [](char a, char b) { return ascii_lower(a) == b; });
}

bool is_file_kind(EntryKind kind) {
  return kind != EntryKind::Folder && kind != EntryKind::UnsupportedLink;
}

// Fills a fresh record in place: the walk builds one per entry of the Vault.
void fill_entry(LibraryEntry& entry, platform::DirectoryEntry&& listed,
                const std::string& folder_path) {
  // Names are nearly always valid UTF-8 already: keep the listed text instead of a copy.
  entry.name = is_valid_utf8(listed.name) ? std::move(listed.name) : to_valid_utf8(listed.name);
  // At the Vault root the path is the bare name; deeper down it is folder_path, then '/', then the
  // name, so "notes" and "a.md" give "notes/a.md".
  if (folder_path.empty()) {
    entry.path = entry.name;
  } else {
    entry.path.reserve(folder_path.size() + 1 + entry.name.size());
    entry.path.append(folder_path).append(1, '/').append(entry.name);
  }
  // A symlink is classed as a link even when it points at a folder, and it is never followed.
  entry.kind = kind_for_item(listed.type == platform::EntryType::Symlink,
                             listed.type == platform::EntryType::Directory, entry.name);
  // Only file kinds carry a size; folders and links report 0.
  entry.byte_size = is_file_kind(entry.kind) ? listed.size : 0;
  entry.modified_at = modified_at_from(listed.modified_ms);
  if (entry.kind == EntryKind::UnsupportedLink) entry.issue = std::string(kUnsupportedLinkIssue);
}

VaultError listing_failure(const SystemError& error, const std::string& folder_path) {
  return VaultError::from_system(error, kListingContext).with_path(folder_path);
}

}  // namespace

std::string_view wire_name(EntryKind kind) { return kWireNames[static_cast<std::size_t>(kind)]; }

// For "Report.Final.PDF" the last dot gives "PDF", which matches pdf; for "archive." the extension
// is empty, nothing matches, and the result is OtherFile.
EntryKind kind_for_file_name(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  // A leading dot marks a hidden name, not an extension: ".md" has none.
  if (dot == std::string_view::npos || dot == 0) return EntryKind::OtherFile;
  const std::string_view extension = name.substr(dot + 1);
  if (is_extension(extension, "md") || is_extension(extension, "markdown")) {
    return EntryKind::Markdown;
  }
  if (is_extension(extension, "canvas")) return EntryKind::Canvas;
  if (is_extension(extension, "pdf")) return EntryKind::Pdf;
  if (std::ranges::any_of(kImageExtensions, [extension](std::string_view image) {
        return is_extension(extension, image);
      })) {
    return EntryKind::Image;
  }
  return EntryKind::OtherFile;
}

EntryKind kind_for_item(bool is_link, bool is_folder, std::string_view name) {
  if (is_link) return EntryKind::UnsupportedLink;
  if (is_folder) return EntryKind::Folder;
  return kind_for_file_name(name);
}

nlohmann::ordered_json to_json(const LibraryEntry& entry) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  // An ordered object is a vector of members: room for all six up front spares the scan's
  // answer a reallocation (and a copy of every key) per member added.
  out.get_ref<nlohmann::ordered_json::object_t&>().reserve(6);
  out["path"] = entry.path;
  out["name"] = entry.name;
  out["kind"] = wire_name(entry.kind);
  out["byteSize"] = entry.byte_size;
  out["modifiedAt"] = entry.modified_at;
  if (entry.issue) out["issue"] = *entry.issue;
  return out;
}

nlohmann::ordered_json to_json(const FolderListing& listing) {
  nlohmann::ordered_json entries = nlohmann::ordered_json::array();
  entries.get_ref<nlohmann::ordered_json::array_t&>().reserve(listing.entries.size());
  for (const auto& entry : listing.entries) entries.push_back(to_json(entry));
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["vaultId"] = listing.vault_id;
  out["path"] = listing.path;
  out["entries"] = std::move(entries);
  return out;
}

nlohmann::ordered_json to_json(const ScanResult& scan) {
  nlohmann::ordered_json entries = nlohmann::ordered_json::array();
  entries.get_ref<nlohmann::ordered_json::array_t&>().reserve(scan.entries.size());
  for (const auto& entry : scan.entries) entries.push_back(to_json(entry));
  nlohmann::ordered_json counts = nlohmann::ordered_json::object();
  // Every kind gets a key, zero counts included, in the order of the wire names.
  for (std::size_t kind = 0; kind < kEntryKindCount; ++kind) {
    counts[std::string(kWireNames[kind])] = scan.counts[kind];
  }
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["vaultId"] = scan.vault_id;
  out["entries"] = std::move(entries);
  out["counts"] = std::move(counts);
  out["truncated"] = scan.truncated;
  out["folderCount"] = scan.folder_count;
  out["durationMs"] = scan.duration_ms;
  return out;
}

Status FolderEntries::read(const std::string& folder, const std::string& folder_path) {
  // Both vectors are cleared so one FolderEntries can be reused for folder after folder, as
  // vault_scan does.
  items_.clear();
  order_.clear();
  auto reader =
      platform::DirectoryReader::open(folder, platform::DirectoryReader::Detail::Attributes);
  if (!reader) return std::unexpected(listing_failure(reader.error(), folder_path));
  for (;;) {
    auto listed = reader->next();
    if (!listed) return std::unexpected(listing_failure(listed.error(), folder_path));
    // An empty optional marks the end of the listing; any read error ends the whole read with no
    // partial result.
    if (!*listed) break;
    platform::DirectoryEntry& item = **listed;
    // The control directory is hidden only at the Vault root, where folder_path is empty; a folder
    // with that name deeper down is listed.
    if (folder_path.empty() && item.name == kControlDirectoryName) continue;
    Item& added = items_.emplace_back();
    // Only folders keep an absolute path, which the scan needs in order to descend into them.
    if (item.type == platform::EntryType::Directory)
      added.absolute_path = join_path(folder, item.name);
    fill_entry(added.entry, std::move(item), folder_path);
  }
  // Positions are sorted rather than the records themselves, which would move several
  // strings per swap. Ties (two invalid names repaired to the same text) keep the listing's
  // order, so the result is that of a stable sort. std::string compares through
  // char_traits<char>, which orders bytes as unsigned values: the byte order of UTF-8.
  order_.resize(items_.size());
  std::iota(order_.begin(), order_.end(), 0U);
  std::ranges::sort(order_, [this](std::uint32_t a, std::uint32_t b) {
    const LibraryEntry& first = items_[a].entry;
    const LibraryEntry& second = items_[b].entry;
    const bool first_folder = first.kind == EntryKind::Folder;
    const bool second_folder = second.kind == EntryKind::Folder;
    if (first_folder != second_folder) return first_folder;
    if (const int order = first.name.compare(second.name); order != 0) return order < 0;
    return a < b;
  });
  return {};
}

Result<FolderListing> vault_list_folder(const VaultLocation& vault,
                                        std::optional<std::string_view> path) {
  // An absent or empty path lists the root and reports its path as "".
  FolderListing listing{vault.vault_id, "", {}};
  std::string folder = vault.root;
  if (path && !path->empty()) {
    auto resolved = resolve_existing(vault.root, *path);
    if (!resolved) return std::unexpected(resolved.error());
    listing.path = std::string(*path);
    // Backslashes in the requested path become '/', so the reported path and the entry paths built
    // from it use '/' separators.
    std::ranges::replace(listing.path, '\\', '/');
    auto item = platform::describe_item(*resolved);
    if (!item) return std::unexpected(listing_failure(item.error(), listing.path));
    // A path that resolves to something other than a directory is refused as invalid rather than
    // listed.
    if (item->type != platform::EntryType::Directory) {
      return std::unexpected(VaultError::invalid(std::string(kNotAFolder), listing.path));
    }
    folder = std::move(*resolved);
  }
  FolderEntries entries;
  if (auto read = entries.read(folder, listing.path); !read) return std::unexpected(read.error());
  listing.entries.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) listing.entries.push_back(std::move(entries[i]));
  return listing;
}

Result<ScanResult> vault_scan(const VaultLocation& vault,
                              std::optional<std::uint64_t> max_entries) {
  const auto started = std::chrono::steady_clock::now();
  // A limit of 0 is raised to 1; without a limit, the default applies.
  const std::uint64_t limit =
      max_entries ? std::max<std::uint64_t>(*max_entries, 1) : kDefaultScanLimit;
  ScanResult scan;
  scan.vault_id = vault.vault_id;
  // The reservation is capped at the default, so a very large requested limit does not allocate
  // everything up front.
  scan.entries.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(limit, kDefaultScanLimit)));
  // (absolute folder, Vault path); the pair pushed last is listed next.
  std::vector<std::pair<std::string, std::string>> stack{{vault.root, ""}};
  FolderEntries listed;
  std::vector<std::pair<std::string, std::string>> sub_folders;
  // Once the scan is truncated, folders still on the stack are never read.
  while (!stack.empty() && !scan.truncated) {
    auto [folder, folder_path] = std::move(stack.back());
    stack.pop_back();
    if (auto read = listed.read(folder, folder_path); !read) return std::unexpected(read.error());
    sub_folders.clear();
    for (std::size_t i = 0; i < listed.size(); ++i) {
      // The check comes before adding, so at most limit entries are kept, and truncated is set
      // only when at least one more entry was seen.
      if (scan.entries.size() >= limit) {
        scan.truncated = true;
        break;
      }
      LibraryEntry& entry = listed[i];
      // Counts cover only the kept entries, so they always sum to the number of entries.
      ++scan.counts[static_cast<std::size_t>(entry.kind)];
      if (entry.kind == EntryKind::Folder) {
        ++scan.folder_count;
        // The absolute path is moved out of the reused FolderEntries; the next read clears it in
        // any case.
        sub_folders.emplace_back(std::move(listed.absolute_path(i)), entry.path);
      }
      scan.entries.push_back(std::move(entry));
    }
    // Reversed, so that the first sub-folder in listing order is popped next.
    for (auto& sub : std::views::reverse(sub_folders)) stack.push_back(std::move(sub));
  }
  // The duration uses the steady clock, so changes to the wall clock during the scan do not affect
  // it.
  const auto elapsed = std::chrono::steady_clock::now() - started;
  scan.duration_ms = static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
  return scan;
}

}  // namespace tavo::vault
