/*
 * Turns a Vault id into the sync folder path, rejecting a bad id first. prepare_sync_vault_dir
 * also makes the Vault's recovery folders, for callers that go on to create files there.
 */
#include "sync_folder.h"

#include "../operations/operation_records.h"
#include "../operations/vault_location.h"
#include "../paths.h"

namespace tavo::vault {

SyncResult<std::string> sync_vault_dir(const std::string& app_data_dir,
                                       const std::string& vault_id) {
  if (auto valid = check_identifier(kVaultIdLabel, vault_id); !valid) {
    return std::unexpected(command_error(sync_codes::kInvalidVaultId, valid.error()));
  }
  return vault_data_dir(app_data_dir, vault_id);
}

SyncResult<std::string> prepare_sync_vault_dir(const std::string& app_data_dir,
                                               const std::string& vault_id) {
  auto vault_dir = sync_vault_dir(app_data_dir, vault_id);
  // An invalid id is returned unchanged, before anything on the filesystem is touched.
  if (!vault_dir) return vault_dir;
  if (auto ready = ensure_recovery_directories(app_data_dir, vault_id); !ready) {
    return std::unexpected(command_error(sync_codes::kStorageUnavailable, ready.error()));
  }
  return vault_dir;
}

}  // namespace tavo::vault
