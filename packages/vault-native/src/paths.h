// Vault paths: the textual rules for Vault-relative paths, resolution inside the canonical
// Vault root (links followed, but never out of the root), the control-directory guard,
// the identifier rule and the rule for a root chosen by the writer.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "error.h"

namespace tavo::vault {

inline constexpr std::string_view kControlDirectoryName = ".tavo";
// The refusal of every change to the control directory from the Library.
inline constexpr std::string_view kControlDirectoryRefusal =
    "`.tavo` is TAVO's own directory and cannot be changed from the Library";

// The segments of a Vault path; `\` counts as a separator. Errors carry the text as given.
Result<std::vector<std::string>> parse_vault_path(std::string_view text);

// Canonical absolute path of an existing item inside the root.
Result<std::string> resolve_existing(const std::string& root, std::string_view text);
// Absolute path inside the root where a not-yet-existing item (and any missing parents)
// may be created. Creates nothing.
Result<std::string> resolve_new(const std::string& root, std::string_view text);

// Refuses a path whose first segment is the control directory.
Status check_not_control(std::string_view text);

// Component-wise containment and equality of absolute paths (no file-system access).
bool is_inside(std::string_view root, std::string_view path);
bool same_path(std::string_view a, std::string_view b);

// label: "Vault id", "draft key" or "operation id".
Status check_identifier(std::string_view label, std::string_view text);

// Turns a folder the writer chose into a canonical Vault root.
Result<std::string> resolve_chosen_root(std::string_view text);

// Joins a root and a relative path with one separator.
std::string join_path(std::string_view base, std::string_view relative);
// The parent folder of an absolute path ("" when it has none).
std::string parent_path(std::string_view path);

}  // namespace tavo::vault
