/*
 * Guards the choice of a folder as a Vault root. check_known_roots resolves the chosen folder and
 * compares it with each known root. check_nesting looks for a Vault among the parents and then
 * walks the folders below in a bounded depth-first search. check_writable creates and deletes a
 * probe file. Overlap messages name only the last component of the offending folder.
 */
#include "vault_checks.h"

#include <cerrno>
#include <vector>

#include "../paths.h"
#include "../platform/directory.h"
#include "../platform/fs.h"
#include "../platform/system.h"
#include "../unicode_text.h"
#include "control_file.h"
#include "lifecycle_messages.h"

namespace tavo::vault {

namespace messages = lifecycle_messages;

namespace {

// Folder names and paths in messages are shown as text; bytes that are not UTF-8 become
// U+FFFD so the message can always be sent to the Studio.
std::string quoted_name(std::string_view prefix, std::string_view path, std::string_view suffix) {
  // For example, `/home/u/Notes/` is shown as `Notes`.
  return std::string(prefix) + to_valid_utf8(final_component(path)) + std::string(suffix);
}

VaultError could_not_check() {
  // Used for any failure to open or read a folder during the descendant walk; the underlying
  // system error is not kept.
  return VaultError::make(VaultErrorCode::VaultUnavailable, std::string(messages::kCouldNotCheck));
}

}  // namespace

std::string final_component(std::string_view path) {
  std::string_view trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.remove_suffix(1);
  const std::size_t slash = trimmed.rfind('/');
  std::string_view name = slash == std::string_view::npos ? trimmed : trimmed.substr(slash + 1);
  if (name.empty()) return std::string(path);
  return std::string(name);
}

Result<std::string> check_known_roots(std::string_view chosen,
                                      std::span<const std::string> known_roots) {
  auto root = resolve_chosen_root(chosen);
  if (!root) return std::unexpected(root.error());
  for (const std::string& known : known_roots) {
    // An empty entry names no folder; compared as a path it would contain every folder.
    if (known.empty()) continue;
    auto canonical = platform::canonicalize(known);
    // When canonicalize fails, the known root is compared in its stored form.
    const std::string compared = canonical ? *canonical : known;
    // Reopening the same folder as a known root is allowed; only strict containment in either
    // direction is refused.
    if (compared == *root || same_path(compared, *root)) continue;
    if (is_inside(compared, *root) || is_inside(*root, compared)) {
      return std::unexpected(VaultError::make(
          VaultErrorCode::AlreadyExists,
          quoted_name(messages::kOverlapsKnownPrefix, compared, messages::kOverlapsKnownSuffix),
          to_valid_utf8(compared)));
    }
  }
  return root;
}

Status check_ancestors(const std::string& root) {
  // Walks upward until parent_path returns an empty string, testing each ancestor in turn.
  for (std::string ancestor = parent_path(root); !ancestor.empty();
       ancestor = parent_path(ancestor)) {
    if (is_vault(ancestor)) {
      return std::unexpected(VaultError::make(
          VaultErrorCode::AlreadyExists,
          quoted_name(messages::kInsideVaultPrefix, ancestor, messages::kInsideVaultSuffix),
          to_valid_utf8(ancestor)));
    }
  }
  return {};
}

Status check_descendants(const std::string& root) {
  // An explicit stack rather than recursion: depth is bounded only by the file system.
  std::vector<std::string> stack{root};
  std::size_t entries_read = 0;
  while (!stack.empty()) {
    const std::string folder = std::move(stack.back());
    stack.pop_back();
    auto reader = platform::DirectoryReader::open(folder);
    if (!reader) return std::unexpected(could_not_check());
    for (;;) {
      auto entry = reader->next();
      // An error fails the whole check; an empty result marks the end of this folder.
      if (!entry) return std::unexpected(could_not_check());
      if (!*entry) break;
      // Every entry read counts, including files and skipped names, across all folders. The
      // 50,001st entry fails the check.
      if (++entries_read > kNestingCheckEntryLimit) {
        return std::unexpected(VaultError::make(VaultErrorCode::VaultUnavailable,
                                                std::string(messages::kTooLargeToCheck)));
      }
      const platform::DirectoryEntry& item = **entry;
      // Links report their own type, so a linked folder is never entered.
      if (item.name == kControlDirectoryName || item.type != platform::EntryType::Directory) {
        continue;
      }
      std::string child = join_path(folder, item.name);
      // The first nested Vault found ends the walk with a refusal.
      if (is_vault(child)) {
        return std::unexpected(VaultError::make(
            VaultErrorCode::AlreadyExists,
            quoted_name(messages::kContainsVaultPrefix, child, messages::kContainsVaultSuffix),
            to_valid_utf8(child)));
      }
      stack.push_back(std::move(child));
    }
  }
  return {};
}

Status check_nesting(const std::string& root) {
  if (auto above = check_ancestors(root); !above) return above;
  return check_descendants(root);
}

Status check_writable(const std::string& root) {
  // The name carries the process id, for example `.tavo-probe-4242`, so probes from different
  // processes do not collide.
  const std::string probe = join_path(
      root, std::string(kWritabilityProbePrefix) + std::to_string(platform::process_id()));
  auto created = platform::create_exclusive(probe, 0644);
  // A leftover probe makes exclusive creation fail with EEXIST. The file is removed once and
  // creation is retried. The removal result is ignored, and only the retry's error is reported.
  if (!created && created.error().number == EEXIST) {
    // A probe left by an earlier process with the same id: empty it by starting afresh.
    (void)platform::remove_file(probe);
    created = platform::create_exclusive(probe, 0644);
  }
  if (!created) {
    return std::unexpected(
        VaultError::from_system(created.error(), messages::kWhileCheckingWritable));
  }
  // The probe is removed before a close error is reported, so a failed close still leaves no probe
  // behind.
  auto closed = created->close();
  (void)platform::remove_file(probe);
  if (!closed) {
    return std::unexpected(
        VaultError::from_system(closed.error(), messages::kWhileCheckingWritable));
  }
  return {};
}

}  // namespace tavo::vault
