/*
 * Moves or renames one Library item inside a Vault root. The rename and move entry points each
 * turn their arguments into a root-relative target path and pass it to relocate_entry.
 * relocate_entry refuses control paths and treats an unchanged path as a no-op. Otherwise
 * prepare_move runs its checks, and then a single rename that never replaces anything does the
 * work. On success the item is described again at its new relative path.
 */
#include "relocate.h"

#include "../paths.h"
#include "../platform/file_ops.h"
#include "../platform/fs.h"

namespace tavo::vault {

namespace {

// Builds a refusal that carries the path exactly as the caller passed it, not the resolved
// absolute path.
std::unexpected<VaultError> refuse(VaultErrorCode code, std::string_view detail,
                                   std::string_view path) {
  return std::unexpected(VaultError::make(code, std::string(detail), std::string(path)));
}

// Resolves both ends and checks everything a move depends on, in the fixed order of its
// refusals. Answers the absolute source and target.
Result<std::pair<std::string, std::string>> prepare_move(const std::string& root,
                                                         std::string_view from,
                                                         std::string_view to) {
  // Every check returns at once, so a call reports only the first refusal. The source is resolved
  // and checked before the target each time.
  auto source = resolve_existing(root, from);
  if (!source) return std::unexpected(source.error());
  auto target = resolve_new(root, to);
  if (!target) return std::unexpected(target.error());
  if (auto changeable = check_changeable(root, *source, from); !changeable) {
    return std::unexpected(changeable.error());
  }
  if (auto changeable = check_changeable(root, *target, to); !changeable) {
    return std::unexpected(changeable.error());
  }
  // The source is queried only after both ends pass check_changeable, so an item that vanished
  // since resolution is reported as NotFound here.
  auto source_info = platform::query(*source);
  if (!source_info) return refuse(VaultErrorCode::NotFound, kSourceGone, from);
  if (platform::query(*target)) return refuse(VaultErrorCode::AlreadyExists, kNameTaken, to);
  // Applies only when the source is a folder. For example, moving folder `a` to `a/b` is refused
  // with the move-into-itself message.
  if (source_info->type == platform::EntryType::Directory && is_inside(*source, *target)) {
    return refuse(VaultErrorCode::PathInvalid, kMoveIntoItself, to);
  }
  // An empty parent means the target has no folder above it. Otherwise the destination folder must
  // still exist.
  const std::string parent = parent_path(*target);
  if (parent.empty()) return refuse(VaultErrorCode::PathInvalid, kNoDestinationFolder, to);
  if (!platform::query(parent)) return refuse(VaultErrorCode::NotFound, kDestinationGone, to);
  return std::pair{std::move(*source), std::move(*target)};
}

}  // namespace

Result<LibraryEntry> relocate_entry(const std::string& root, std::string_view from,
                                    std::string_view to) {
  if (auto allowed = check_not_control(from); !allowed) return std::unexpected(allowed.error());
  if (auto allowed = check_not_control(to); !allowed) return std::unexpected(allowed.error());
  // For an identical path nothing is resolved or moved; the item is only described, after the
  // control-path checks.
  if (from == to) return describe_entry(root, from);
  auto ends = prepare_move(root, from, to);
  if (!ends) return std::unexpected(ends.error());
  // The target was checked free above; the rename still never replaces, so an item that
  // appears there meanwhile is refused instead of being overwritten.
  if (auto moved = platform::move_no_replace(ends->first, ends->second); !moved) {
    return std::unexpected(
        VaultError::from_system(moved.error(), kMoveContext).with_path(std::string(to)));
  }
  // The result is described from the relative `to`, not from the absolute target.
  return describe_entry(root, to);
}

Result<LibraryEntry> vault_rename_entry(const std::string& root, std::string_view path,
                                        std::string_view new_name) {
  // Both separators are refused, so a rename can only change the last component and never the
  // folder.
  if (new_name.find_first_of("/\\") != std::string_view::npos) {
    return refuse(VaultErrorCode::PathInvalid, kNameHasSeparator, new_name);
  }
  // Worked example: `notes/a.md` renamed to `b.md` finds the slash at 5 and gives `notes/b.md`. A
  // path with no slash, or only a leading one such as `/a.md`, becomes just the new name at the
  // root.
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos || slash == 0) {
    return relocate_entry(root, path, new_name);
  }
  const std::string target = std::string(path.substr(0, slash)) + "/" + std::string(new_name);
  return relocate_entry(root, path, target);
}

Result<LibraryEntry> vault_move_entry(const std::string& root, std::string_view path,
                                      std::string_view destination_folder) {
  // Unlike rename, this splits on `\` as well as `/`. For example, `docs\x.md` moved into
  // `archive` gives `archive/x.md`.
  const std::size_t separator = path.find_last_of("/\\");
  const std::string_view name =
      separator == std::string_view::npos ? path : path.substr(separator + 1);
  // A path that ends in a separator, such as `docs/`, leaves an empty name and is refused.
  if (name.empty()) return refuse(VaultErrorCode::PathInvalid, kNothingToMove, path);
  if (destination_folder.empty()) return relocate_entry(root, path, name);
  return relocate_entry(root, path, std::string(destination_folder) + "/" + std::string(name));
}

}  // namespace tavo::vault
