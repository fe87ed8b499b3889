// Fixtures for the sync state tests: a temporary application data directory, JSON-written
// apply batches, and a raw connection to a Vault's database for arranging damaged or old files.
#pragma once

#include <string>

#include <SQLiteCpp/Database.h>

#include "sync_state/command_error.h"
#include "sync_state/records.h"
#include "test_support.h"

namespace tavo::vault::testing {

inline const std::string kSyncVaultId = "0190aaaa-bbbb-7ccc-8ddd-eeeeffff0001";

std::string sync_database_file(const std::string& app_data_dir,
                               const std::string& vault_id = kSyncVaultId);
// A direct connection to the file, for arranging and inspecting it.
SQLite::Database open_raw(const std::string& path);

// Parses the JSON text as the command would and applies it.
SyncResult<void> apply_json(const std::string& app_data_dir, const std::string& json,
                            const std::string& vault_id = kSyncVaultId);

// An entry row in JSON with the given id and path and plain values elsewhere.
std::string entry_json(const std::string& id, const std::string& path);

}  // namespace tavo::vault::testing
