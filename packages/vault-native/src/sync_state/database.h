// The per-Vault sync database file: opening it, giving it the current schema (migrating
// older ones), checking it, and rebuilding it empty when it is damaged.
#pragma once

#include <string>

#include <SQLiteCpp/Database.h>

#include "command_error.h"

namespace tavo::vault {

// How long a connection waits for another connection's lock before it gives up. Calls for
// one Vault are serialised by SQLite's file locks; a short wait lets them queue instead of
// failing at once.
inline constexpr int kSyncBusyTimeoutMs = 5000;

struct SyncDatabase {
  SQLite::Database db;
  bool rebuilt = false;  // the file was deleted and recreated empty by this open
};

// Opens `<app data>/vaults/<vaultId>/sync.sqlite` read-write (created when missing),
// migrated to the current schema and verified with `PRAGMA quick_check`. A file that
// cannot be opened, migrated or verified is deleted and recreated empty (`rebuilt`).
SyncResult<SyncDatabase> open_sync_database(const std::string& app_data_dir,
                                            const std::string& vault_id);

// Runs the schema batch and brings a version 1 or 2 schema up to the current version.
// Throws SQLite::Exception; the caller turns it into its own failure.
void migrate_sync_database(SQLite::Database& db);

// The database file's path for a Vault folder, and removal of it with the journal files
// SQLite may leave beside it. Missing files are not an error; the first other failure of
// the database file itself is returned (journal leftovers are removed best effort).
std::string sync_database_path(const std::string& vault_dir);
std::expected<void, SystemError> remove_sync_database(const std::string& vault_dir);

}  // namespace tavo::vault
