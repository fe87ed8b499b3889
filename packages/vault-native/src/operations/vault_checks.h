// The checks that keep Vaults from overlapping or nesting before a folder is opened or made
// into a Vault: known roots, Vaults above and below the folder, and a writability probe.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "../error.h"

namespace tavo::vault {

// The descendant walk gives up after this many entries, bounding how long a Create or
// Open can take on a huge folder.
inline constexpr std::size_t kNestingCheckEntryLimit = 50'000;
inline constexpr std::string_view kWritabilityProbePrefix = ".tavo-probe-";

// Resolves the chosen folder (resolve_chosen_root) and refuses it when it lies inside a
// known root or contains one. Known roots that cannot be canonicalised (gone, say) are
// compared as given. Returns the canonical root.
Result<std::string> check_known_roots(std::string_view chosen,
                                      std::span<const std::string> known_roots);

// Refuses a root that has a Vault among its ancestors, up to the top of the file system.
Status check_ancestors(const std::string& root);
// Walks the folders below the root depth-first (links never entered, `.tavo` skipped),
// counting every entry read; refuses a Vault inside, or more than the entry limit.
Status check_descendants(const std::string& root);
// Ancestors, then descendants.
Status check_nesting(const std::string& root);

// Creates (or empties) `.tavo-probe-<pid>` in the root, then deletes it.
Status check_writable(const std::string& root);

// The final component of an absolute path; the whole path when it has none ("/").
std::string final_component(std::string_view path);

}  // namespace tavo::vault
