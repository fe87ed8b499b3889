// The per-Vault folder the sync layer keeps its files in (`<app data>/vaults/<vaultId>/`):
// the Vault id is checked and the folder made before any sync file is named.
#pragma once

#include <string>

#include "command_error.h"

namespace tavo::vault {

inline constexpr std::string_view kSyncDatabaseName = "sync.sqlite";
inline constexpr std::string_view kSyncCacheFolder = "sync-cache";
inline constexpr std::string_view kSyncBasesRelative = "sync-cache/bases";
inline constexpr std::string_view kDeviceIdFileName = "sync-device-id";

// check_identifier ("Vault id"): invalid_vault_id; no path is built from a bad id.
SyncResult<std::string> sync_vault_dir(const std::string& app_data_dir,
                                       const std::string& vault_id);
// sync_vault_dir, then the Vault's recovery folders (which make the Vault's own folder):
// storage_unavailable when they cannot be made.
SyncResult<std::string> prepare_sync_vault_dir(const std::string& app_data_dir,
                                               const std::string& vault_id);

}  // namespace tavo::vault
