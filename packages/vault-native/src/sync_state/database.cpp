/*
 * Opens each Vault's sync database, brings its schema to the current version, verifies it, and
 * rebuilds the file empty when it is damaged. open_sync_database calls open_checked, which opens,
 * migrates and runs quick_check inside one try block. A busy or locked failure is reported as
 * open_failed, and any other failure leads to rebuild, which deletes the file and its journals and
 * migrates a fresh one. migrate_sync_database always runs the create-if-missing batch first, then
 * reads the sync_schema row to decide whether to record the version or add later columns.
 */
#include "database.h"

#include <sqlite3.h>
#include <cerrno>
#include <optional>

#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>

#include "../paths.h"
#include "../platform/fs.h"
#include "records.h"
#include "sync_folder.h"

namespace tavo::vault {

namespace {

// Every statement is IF NOT EXISTS, so the batch can run on every open. On an older database the
// CREATE TABLE lines change nothing, which is why the older tables need the ALTERs below.
constexpr const char* kSchemaBatch = R"sql(
BEGIN;
CREATE TABLE IF NOT EXISTS sync_schema (
  version INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS sync_vault_state (
  vault_id TEXT PRIMARY KEY,
  enabled INTEGER NOT NULL,
  paused INTEGER NOT NULL,
  baseline_taken INTEGER NOT NULL,
  rescan_required INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  remote_vault_id TEXT,
  pull_cursor INTEGER NOT NULL DEFAULT 0,
  account_id TEXT,
  enabled_at INTEGER
);
CREATE TABLE IF NOT EXISTS sync_entry_state (
  entry_id TEXT PRIMARY KEY,
  logical_id TEXT,
  relative_path TEXT NOT NULL,
  kind TEXT NOT NULL,
  content_hash TEXT NOT NULL,
  byte_size INTEGER NOT NULL,
  modified_at INTEGER NOT NULL,
  deleted_locally INTEGER NOT NULL,
  remote_revision_id TEXT,
  base_content_hash TEXT,
  base_path TEXT
);
CREATE INDEX IF NOT EXISTS sync_entry_by_path ON sync_entry_state (relative_path);
CREATE TABLE IF NOT EXISTS pending_commits (
  client_commit_id TEXT PRIMARY KEY,
  entry_id TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  operation_kind TEXT NOT NULL,
  state TEXT NOT NULL,
  attempt_count INTEGER NOT NULL,
  payload TEXT NOT NULL
);
COMMIT;
)sql";

// The columns later versions added, in the order they were added. Each may already exist
// (its ALTER then fails harmlessly), so failures are ignored one by one.
constexpr const char* kAddedColumns[] = {
    "ALTER TABLE sync_vault_state ADD COLUMN remote_vault_id TEXT",
    "ALTER TABLE sync_vault_state ADD COLUMN pull_cursor INTEGER NOT NULL DEFAULT 0",
    "ALTER TABLE sync_entry_state ADD COLUMN remote_revision_id TEXT",
    "ALTER TABLE sync_entry_state ADD COLUMN base_content_hash TEXT",
    "ALTER TABLE sync_entry_state ADD COLUMN base_path TEXT",
    "ALTER TABLE sync_vault_state ADD COLUMN account_id TEXT",
    "ALTER TABLE sync_vault_state ADD COLUMN enabled_at INTEGER",
};

// Stored versions 1 and 2 get the ALTERs; version 3 and later skip them.
constexpr std::int64_t kLastVersionNeedingColumns = 2;
constexpr const char* kJournalSuffixes[] = {"-journal", "-wal", "-shm"};

struct OpenFailure {
  int code = SQLITE_ERROR;  // primary result code
  std::string text;
};

bool quick_check_passes(SQLite::Database& db) {
  // quick_check answers a single row "ok" when it finds nothing, and otherwise one row per
  // problem. Both the count and the text must agree.
  SQLite::Statement check(db, "PRAGMA quick_check");
  int rows = 0;
  bool ok = false;
  while (check.executeStep()) {
    ++rows;
    ok = check.getColumn(0).getString() == "ok";
  }
  return rows == 1 && ok;
}

// Any SQLite exception from opening, migrating or checking becomes an OpenFailure. A failed
// integrity check is labelled SQLITE_CORRUPT, so it can never be mistaken for contention.
std::expected<SQLite::Database, OpenFailure> open_checked(const std::string& path) {
  try {
    SQLite::Database db(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE, kSyncBusyTimeoutMs);
    migrate_sync_database(db);
    if (!quick_check_passes(db)) {
      return std::unexpected(OpenFailure{SQLITE_CORRUPT, "the integrity check failed"});
    }
    return db;
  } catch (const SQLite::Exception& e) {
    // Extended result codes keep the primary code in their low byte. Masking makes, for example,
    // SQLITE_BUSY_SNAPSHOT (517) compare as SQLITE_BUSY (5).
    return std::unexpected(OpenFailure{e.getErrorCode() & 0xFF, e.what()});
  }
}

// A database another connection is busy with is not damaged: deleting it would throw away
// that connection's work (its commit would land in a file nobody opens again).
bool is_contention(int code) { return code == SQLITE_BUSY || code == SQLITE_LOCKED; }

// Open and migrate failures are reported apart as open_failed and migrate_failed. No quick_check
// runs on the fresh file, and the result is marked rebuilt.
SyncResult<SyncDatabase> rebuild(const std::string& vault_dir) {
  (void)remove_sync_database(vault_dir);
  const std::string path = sync_database_path(vault_dir);
  // The optional lets the Database be built inside its own try block and still be used after it.
  std::optional<SQLite::Database> db;
  try {
    db.emplace(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE, kSyncBusyTimeoutMs);
  } catch (const SQLite::Exception& e) {
    return std::unexpected(command_error(sync_codes::kOpenFailed, e.what()));
  }
  try {
    migrate_sync_database(*db);
  } catch (const SQLite::Exception& e) {
    return std::unexpected(command_error(sync_codes::kMigrateFailed, e.what()));
  }
  return SyncDatabase{std::move(*db), true};
}

}  // namespace

void migrate_sync_database(SQLite::Database& db) {
  db.exec(kSchemaBatch);
  std::optional<std::int64_t> version;
  {
    SQLite::Statement query(db, "SELECT version FROM sync_schema LIMIT 1");
    // Only the first row is read. The batch creates the table but never inserts a row, so a new
    // database has none.
    if (query.executeStep()) version = query.getColumn(0).getInt64();
  }
  // A missing row is taken as a new database: the current version is recorded and the ALTERs are
  // skipped.
  if (!version) {
    SQLite::Statement insert(db, "INSERT INTO sync_schema (version) VALUES (?1)");
    insert.bind(1, kSyncSchemaVersion);
    insert.exec();
    return;
  }
  // For example, stored version 2 runs all seven ALTERs and is set to kSyncSchemaVersion, while
  // stored version 3 returns here untouched.
  if (*version > kLastVersionNeedingColumns) return;
  // tryExec reports failure by its return value instead of throwing, so an ALTER for a column that
  // already exists does not stop the rest.
  for (const char* statement : kAddedColumns) (void)db.tryExec(statement);
  SQLite::Statement update(db, "UPDATE sync_schema SET version = ?1");
  update.bind(1, kSyncSchemaVersion);
  update.exec();
}

std::string sync_database_path(const std::string& vault_dir) {
  return join_path(vault_dir, kSyncDatabaseName);
}

std::expected<void, SystemError> remove_sync_database(const std::string& vault_dir) {
  const std::string path = sync_database_path(vault_dir);
  auto removed = platform::remove_file(path);
  // Among the main file's failures, only "does not exist" counts as success. Any other failure
  // returns before the journals are touched.
  if (!removed && removed.error().number != ENOENT) return std::unexpected(removed.error());
  // A journal only means something beside the database it belongs to; left behind, it
  // could be mistaken for one belonging to the next, fresh file.
  for (const char* suffix : kJournalSuffixes) (void)platform::remove_file(path + suffix);
  return {};
}

SyncResult<SyncDatabase> open_sync_database(const std::string& app_data_dir,
                                            const std::string& vault_id) {
  auto vault_dir = prepare_sync_vault_dir(app_data_dir, vault_id);
  if (!vault_dir) return std::unexpected(vault_dir.error());
  auto opened = open_checked(sync_database_path(*vault_dir));
  if (opened) return SyncDatabase{std::move(*opened), false};
  // Contention is not repaired, because deleting a file another connection holds would lose that
  // connection's work.
  if (is_contention(opened.error().code)) {
    return std::unexpected(command_error(sync_codes::kOpenFailed, opened.error().text));
  }
  return rebuild(*vault_dir);
}

}  // namespace tavo::vault
