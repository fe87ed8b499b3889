// The Library's operations on single items of an open Vault: describe, create a document
// or folder, trash, read raw bytes and open in the default application.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "../error.h"
#include "listing.h"

namespace tavo::vault {

inline constexpr std::string_view kNotADocumentKind =
    "A TAVO document is a Markdown file ending in `.md` or a Canvas ending in `.canvas`";
inline constexpr std::string_view kNameTaken = "Something with that name is already here";
// A path that reaches the Vault folder itself through a link.
inline constexpr std::string_view kVaultFolderRefusal =
    "The Vault's own folder cannot be changed from the Library";
inline constexpr std::string_view kTrashFailedPrefix =
    "This item could not be moved to the Trash: ";
inline constexpr std::string_view kNoAppForFile = "No app could open this file.";
inline constexpr std::string_view kAppDidNotStart = "This file could not be opened in its app.";

inline constexpr std::string_view kDescribeContext = "while describing an entry";
inline constexpr std::string_view kCreateFolderContext = "while creating a folder";

// The empty board written for a Canvas created without contents (33 bytes).
inline constexpr std::string_view kEmptyCanvas = "{\n  \"nodes\": [],\n  \"edges\": []\n}\n";

// Refuses a resolved item that is the Vault folder itself or lies in the control
// directory. The textual check of a path cannot see a link that leads there; the changing
// operations apply this after resolving. `given` becomes the error's path.
Status check_changeable(const std::string& root, const std::string& resolved,
                        std::string_view given);

// The entry of an existing item; `path` is kept exactly as given.
Result<LibraryEntry> describe_entry(const std::string& root, std::string_view path);

Result<LibraryEntry> vault_create_document(const std::string& root, std::string_view path,
                                           std::optional<std::string_view> contents);
Result<LibraryEntry> vault_create_folder(const std::string& root, std::string_view path);
Status vault_trash_entry(const std::string& root, std::string_view path);

// Base64 of the item's bytes, or nullopt for anything that cannot be resolved or read.
std::optional<std::string> vault_read_entry_bytes(const std::string& root,
                                                  std::string_view relative_path);

// A read bounded by the file's size as the file system reports it: a file over `max_bytes` is
// refused before a byte of it is read (its size is answered instead), so one huge file cannot
// fill the memory of whoever asked for a preview.
struct BoundedBytes {
  std::optional<std::string> base64;  // empty when refused for its size
  std::uint64_t byte_size = 0;
};
std::optional<BoundedBytes> vault_read_entry_bytes_within(const std::string& root,
                                                          std::string_view relative_path,
                                                          std::uint64_t max_bytes);

// Hands the item to its default application and returns without waiting for it.
Status vault_open_resource(const std::string& root, std::string_view path);

}  // namespace tavo::vault
