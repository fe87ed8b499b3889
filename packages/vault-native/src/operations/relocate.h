// Renaming and moving Library items: both build a target path and hand it to relocate,
// which makes every check before the single rename that never replaces anything.
#pragma once

#include <string>
#include <string_view>

#include "entries.h"

namespace tavo::vault {

inline constexpr std::string_view kNameHasSeparator =
    "A name cannot contain a path separator — use move to change folders";
inline constexpr std::string_view kNothingToMove = "That item has no name to move";
inline constexpr std::string_view kSourceGone = "That item is no longer in this Vault";
inline constexpr std::string_view kMoveIntoItself = "A folder cannot be moved inside itself";
inline constexpr std::string_view kNoDestinationFolder =
    "That destination has no folder to move into";
inline constexpr std::string_view kDestinationGone = "The destination folder is not in this Vault";
inline constexpr std::string_view kMoveContext = "while moving an item";

Result<LibraryEntry> vault_rename_entry(const std::string& root, std::string_view path,
                                        std::string_view new_name);
// An empty destination folder means the Vault root.
Result<LibraryEntry> vault_move_entry(const std::string& root, std::string_view path,
                                      std::string_view destination_folder);
// The shared core of rename and move.
Result<LibraryEntry> relocate_entry(const std::string& root, std::string_view from,
                                    std::string_view to);

}  // namespace tavo::vault
