/*
 * Implements the Vault commands on top of the shared checks, the control-file helpers and the
 * registry. Create and open share one path: registry usability, the known-roots check, root
 * resolution, then either reading an existing control file or writing a new one, and finally
 * registration, which yields the descriptor the Studio receives. Close stops the watcher before
 * unregistering. Retire runs under the registry lock, refuses links, confirms the id on disk, then
 * gives the control file a second name before deleting the original.
 */
#include "lifecycle.h"

#include "../ids.h"
#include "../paths.h"
#include "../platform/directory.h"
#include "../platform/fs.h"
#include "../unicode_text.h"
#include "control_file.h"
#include "lifecycle_messages.h"
#include "vault_checks.h"

namespace tavo::vault {

namespace messages = lifecycle_messages;

namespace {

// Retired control files are named vault-retired-<uuid>.json inside the control directory, with a
// fresh uuid for each retirement.
constexpr std::string_view kRetiredPrefix = "vault-retired-";
constexpr std::string_view kRetiredSuffix = ".json";

// The name is the root's final component and the root is the root itself, both with bytes that are
// not UTF-8 replaced; the id, schema version and creation time are copied from the record
// unchanged.
VaultDescriptor describe(const std::string& root, const ControlRecord& record) {
  return VaultDescriptor{record.vault_id, to_valid_utf8(final_component(root)), to_valid_utf8(root),
                         record.schema_version, record.created_at};
}

// Writability probe, a new identity and the control files, for create and adopt.
Result<ControlRecord> make_vault(const std::string& root) {
  // The probe runs before any identity exists, so a folder that fails it gets no control file.
  if (auto writable = check_writable(root); !writable) return std::unexpected(writable.error());
  ControlRecord record = new_control_record();
  if (auto written = write_control(root, record); !written) {
    return std::unexpected(written.error());
  }
  return record;
}

Result<VaultOpenResult> register_opened(VaultRegistry& registry, const std::string& root,
                                        const ControlRecord& record, VaultOrigin origin) {
  // A refusal here leaves a freshly written control file in place: the folder is a Vault
  // from now on, and the next open finds it as one.
  if (auto registered = registry.register_vault(record.vault_id, root); !registered) {
    return std::unexpected(registered.error());
  }
  return VaultOpenResult{describe(root, record), origin};
}

VaultError records_use_a_link() {
  return VaultError::make(VaultErrorCode::VaultUnavailable,
                          std::string(messages::kRecordsUseALink));
}

// Retirement refuses to work through links: renaming through one could change records
// outside this folder.
Status check_not_a_link(const std::string& path) {
  // The no-follow query reports the entry itself, so a symlink is seen as a link rather than as
  // its target.
  auto info = platform::query_no_follow(path);
  if (!info)
    return std::unexpected(VaultError::from_system(info.error(), messages::kWhileCheckingVault));
  if (info->type == platform::EntryType::Symlink) return std::unexpected(records_use_a_link());
  return {};
}

}  // namespace

std::string_view origin_text(VaultOrigin origin) {
  switch (origin) {
    case VaultOrigin::Created:
      return "created";
    case VaultOrigin::Opened:
      return "opened";
    case VaultOrigin::Adopted:
      return "adopted";
  }
  // Reached only if origin holds a value outside the enum; it falls back to "opened".
  return "opened";
}

nlohmann::ordered_json to_json(const VaultDescriptor& descriptor) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["vaultId"] = descriptor.vault_id;
  out["name"] = descriptor.name;
  out["root"] = descriptor.root;
  out["schemaVersion"] = descriptor.schema_version;
  out["createdAt"] = descriptor.created_at;
  return out;
}

nlohmann::ordered_json to_json(const VaultOpenResult& result) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["descriptor"] = to_json(result.descriptor);
  out["origin"] = origin_text(result.origin);
  return out;
}

Result<VaultOpenResult> vault_create(VaultRegistry& registry, std::string_view root_text,
                                     std::span<const std::string> known_roots) {
  // Checked first so an unusable registry never leaves a new Vault behind that cannot open.
  if (!registry.usable()) return std::unexpected(registry_unavailable());
  // The known roots the caller passes in are checked against the chosen text before that text is
  // resolved.
  if (auto known = check_known_roots(root_text, known_roots); !known) {
    return std::unexpected(known.error());
  }
  auto root = resolve_chosen_root(root_text);
  if (!root) return std::unexpected(root.error());
  // An existing Vault is refused as AlreadyExists rather than reopened, so create never writes
  // over another Vault's control file.
  if (is_vault(*root)) {
    return std::unexpected(
        VaultError::make(VaultErrorCode::AlreadyExists, std::string(messages::kAlreadyAVault)));
  }
  // Nesting is checked before make_vault, so a refused folder gets no control file.
  if (auto nesting = check_nesting(*root); !nesting) return std::unexpected(nesting.error());
  auto record = make_vault(*root);
  if (!record) return std::unexpected(record.error());
  return register_opened(registry, *root, *record, VaultOrigin::Created);
}

Result<VaultOpenResult> vault_open(VaultRegistry& registry, std::string_view root_text,
                                   bool adopt_if_plain, std::span<const std::string> known_roots) {
  if (!registry.usable()) return std::unexpected(registry_unavailable());
  if (auto known = check_known_roots(root_text, known_roots); !known) {
    return std::unexpected(known.error());
  }
  auto root = resolve_chosen_root(root_text);
  if (!root) return std::unexpected(root.error());
  // check_ancestors runs before the Vault test, so its refusal applies to Vault folders and plain
  // folders alike.
  if (auto above = check_ancestors(*root); !above) return std::unexpected(above.error());

  if (is_vault(*root)) {
    // A Vault folder is never walked: its own contents are its business.
    auto record = read_control(*root);
    if (!record) return std::unexpected(record.error());
    return register_opened(registry, *root, *record, VaultOrigin::Opened);
  }
  // The nesting check comes first so a plain folder holding a Vault reports that Vault.
  if (auto nesting = check_nesting(*root); !nesting) return std::unexpected(nesting.error());
  // Without adopt_if_plain a plain folder is refused with the resolved root attached, and nothing
  // is written.
  if (!adopt_if_plain) {
    return std::unexpected(VaultError::make(
        VaultErrorCode::VaultUnavailable, std::string(messages::kNotAVault), to_valid_utf8(*root)));
  }
  auto record = make_vault(*root);
  if (!record) return std::unexpected(record.error());
  return register_opened(registry, *root, *record, VaultOrigin::Adopted);
}

Status vault_close(VaultRegistry& registry, const std::string& vault_id,
                   const StopWatcher& stop_watcher) {
  // The watcher is stopped while the id is still registered; an empty callback skips this step.
  if (stop_watcher) stop_watcher(vault_id);
  return registry.unregister(vault_id);
}

Status vault_retire(VaultRegistry& registry, std::string_view root_text,
                    const std::string& vault_id) {
  // Any lookup failure, an unusable registry included, means the Vault is not open here.
  if (registry.lookup(vault_id)) {
    return std::unexpected(VaultError::make(VaultErrorCode::VaultLocked,
                                            std::string(messages::kDisconnectBeforeRetire)));
  }
  auto root = resolve_chosen_root(root_text);
  if (!root) return std::unexpected(root.error());
  // Held until this function returns, so no other process can open the Vault meanwhile.
  auto lock = registry.lock(vault_id);
  if (!lock) return std::unexpected(lock.error());

  const std::string control_dir = join_path(*root, kControlDirectoryName);
  // The control directory is checked for a link before the record is read, so the id compared
  // below is not read through a link.
  if (auto plain = check_not_a_link(control_dir); !plain) return plain;
  auto record = read_control(*root);
  if (!record) return std::unexpected(record.error());
  // A different id on disk stops retirement before any file is changed.
  if (record->vault_id != vault_id) {
    return std::unexpected(VaultError::make(VaultErrorCode::IdentityCollision,
                                            std::string(messages::kBelongsToOtherVault)));
  }
  const std::string control_file = join_path(*root, kControlFileRelative);
  if (auto plain = check_not_a_link(control_file); !plain) return plain;

  const std::string retired = join_path(
      control_dir, std::string(kRetiredPrefix) + new_uuid_v4() + std::string(kRetiredSuffix));
  // The hard link comes first, so the identity survives under the retired name before vault.json
  // is removed; if the removal then fails, both names remain and the folder is still a Vault.
  if (auto linked = platform::create_hard_link(control_file, retired); !linked) {
    return std::unexpected(
        VaultError::from_system(linked.error(), messages::kWhilePreservingIdentity));
  }
  if (auto removed = platform::remove_file(control_file); !removed) {
    return std::unexpected(
        VaultError::from_system(removed.error(), messages::kWhileRetiringIdentity));
  }
  return {};
}

}  // namespace tavo::vault
