#include "listing.h"

#include <algorithm>
#include <chrono>
#include <ranges>

#include "../paths.h"
#include "../platform/listing.h"
#include "../unicode_text.h"

namespace tavo::vault {

namespace {

constexpr std::array<std::string_view, kEntryKindCount> kWireNames = {
    "canvas", "folder", "image", "markdown", "other-file", "pdf", "unsupported-link"};

constexpr std::array<std::string_view, 12> kImageExtensions = {
    "png", "jpg", "jpeg", "gif", "svg", "bmp", "tif", "tiff", "webp", "avif", "heic", "heif"};

std::string ascii_lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

bool is_file_kind(EntryKind kind) {
  return kind != EntryKind::Folder && kind != EntryKind::UnsupportedLink;
}

LibraryEntry make_entry(const platform::ListedEntry& listed, const std::string& folder_path) {
  LibraryEntry entry;
  entry.name = to_valid_utf8(listed.name);
  entry.path = folder_path.empty() ? entry.name : folder_path + "/" + entry.name;
  entry.kind = kind_for_item(listed.type == platform::EntryType::Symlink,
                             listed.type == platform::EntryType::Directory, entry.name);
  entry.byte_size = is_file_kind(entry.kind) ? listed.size : 0;
  entry.modified_at = modified_at_from(listed.modified_ms);
  if (entry.kind == EntryKind::UnsupportedLink) entry.issue = std::string(kUnsupportedLinkIssue);
  return entry;
}

void sort_entries(std::vector<ListedLibraryEntry>& entries) {
  // std::string compares through char_traits<char>, which orders bytes as unsigned values:
  // exactly the byte order of the UTF-8 names.
  std::ranges::stable_sort(entries, [](const ListedLibraryEntry& a, const ListedLibraryEntry& b) {
    const bool a_folder = a.entry.kind == EntryKind::Folder;
    const bool b_folder = b.entry.kind == EntryKind::Folder;
    if (a_folder != b_folder) return a_folder;
    return a.entry.name < b.entry.name;
  });
}

VaultError listing_failure(const SystemError& error, const std::string& folder_path) {
  return VaultError::from_system(error, kListingContext).with_path(folder_path);
}

}  // namespace

std::string_view wire_name(EntryKind kind) { return kWireNames[static_cast<std::size_t>(kind)]; }

EntryKind kind_for_file_name(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  // A leading dot marks a hidden name, not an extension: ".md" has none.
  if (dot == std::string_view::npos || dot == 0) return EntryKind::OtherFile;
  const std::string extension = ascii_lower(name.substr(dot + 1));
  if (extension == "md" || extension == "markdown") return EntryKind::Markdown;
  if (extension == "canvas") return EntryKind::Canvas;
  if (extension == "pdf") return EntryKind::Pdf;
  if (std::ranges::find(kImageExtensions, extension) != kImageExtensions.end()) {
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
  for (const auto& entry : listing.entries) entries.push_back(to_json(entry));
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["vaultId"] = listing.vault_id;
  out["path"] = listing.path;
  out["entries"] = std::move(entries);
  return out;
}

nlohmann::ordered_json to_json(const ScanResult& scan) {
  nlohmann::ordered_json entries = nlohmann::ordered_json::array();
  for (const auto& entry : scan.entries) entries.push_back(to_json(entry));
  nlohmann::ordered_json counts = nlohmann::ordered_json::object();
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

Result<std::vector<ListedLibraryEntry>> list_folder_entries(const std::string& folder,
                                                            const std::string& folder_path) {
  auto reader = platform::AttributeReader::open(folder);
  if (!reader) return std::unexpected(listing_failure(reader.error(), folder_path));
  std::vector<ListedLibraryEntry> entries;
  for (;;) {
    auto listed = reader->next();
    if (!listed) return std::unexpected(listing_failure(listed.error(), folder_path));
    if (!*listed) break;
    const platform::ListedEntry& item = **listed;
    if (folder_path.empty() && item.name == kControlDirectoryName) continue;
    LibraryEntry entry = make_entry(item, folder_path);
    std::string absolute = entry.kind == EntryKind::Folder ? join_path(folder, item.name) : "";
    entries.push_back({std::move(entry), std::move(absolute)});
  }
  sort_entries(entries);
  return entries;
}

Result<FolderListing> vault_list_folder(const VaultLocation& vault,
                                        std::optional<std::string_view> path) {
  FolderListing listing{vault.vault_id, "", {}};
  std::string folder = vault.root;
  if (path && !path->empty()) {
    auto resolved = resolve_existing(vault.root, *path);
    if (!resolved) return std::unexpected(resolved.error());
    listing.path = std::string(*path);
    std::ranges::replace(listing.path, '\\', '/');
    auto item = platform::describe_item(*resolved);
    if (!item) return std::unexpected(listing_failure(item.error(), listing.path));
    if (item->type != platform::EntryType::Directory) {
      return std::unexpected(VaultError::invalid(std::string(kNotAFolder), listing.path));
    }
    folder = std::move(*resolved);
  }
  auto entries = list_folder_entries(folder, listing.path);
  if (!entries) return std::unexpected(entries.error());
  listing.entries.reserve(entries->size());
  for (auto& listed : *entries) listing.entries.push_back(std::move(listed.entry));
  return listing;
}

Result<ScanResult> vault_scan(const VaultLocation& vault,
                              std::optional<std::uint64_t> max_entries) {
  const auto started = std::chrono::steady_clock::now();
  const std::uint64_t limit =
      max_entries ? std::max<std::uint64_t>(*max_entries, 1) : kDefaultScanLimit;
  ScanResult scan;
  scan.vault_id = vault.vault_id;
  scan.entries.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(limit, kDefaultScanLimit)));
  // (absolute folder, Vault path); the pair pushed last is listed next.
  std::vector<std::pair<std::string, std::string>> stack{{vault.root, ""}};
  while (!stack.empty() && !scan.truncated) {
    auto [folder, folder_path] = std::move(stack.back());
    stack.pop_back();
    auto listed = list_folder_entries(folder, folder_path);
    if (!listed) return std::unexpected(listed.error());
    std::vector<std::pair<std::string, std::string>> sub_folders;
    for (auto& item : *listed) {
      if (scan.entries.size() >= limit) {
        scan.truncated = true;
        break;
      }
      ++scan.counts[static_cast<std::size_t>(item.entry.kind)];
      if (item.entry.kind == EntryKind::Folder) {
        ++scan.folder_count;
        sub_folders.emplace_back(std::move(item.absolute_path), item.entry.path);
      }
      scan.entries.push_back(std::move(item.entry));
    }
    // Reversed, so that the first sub-folder in listing order is popped next.
    for (auto& sub : std::views::reverse(sub_folders)) stack.push_back(std::move(sub));
  }
  const auto elapsed = std::chrono::steady_clock::now() - started;
  scan.duration_ms = static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
  return scan;
}

}  // namespace tavo::vault
