/*
 * Keeps one Vault's sync state in SQLite across three tables: a single vault-state row, per-entry
 * state and pending commits. sync_state_read opens the database and reads all three tables in one
 * deferred transaction. sync_state_apply writes the merged vault state, upserts entries and
 * commits, and then deletes the listed ids, all in one transaction. sync_state_reset removes the
 * database file. The row readers take columns by position, so the SELECT lists and the getColumn
 * indices must change together.
 */
#include "store.h"

#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include "database.h"
#include "sync_folder.h"

namespace tavo::vault {

namespace {

// The column order here is the index order that read_vault_state uses; LIMIT 1 returns at most one
// row.
constexpr const char* kSelectVaultState =
    "SELECT vault_id, enabled, paused, baseline_taken, rescan_required, updated_at, "
    "remote_vault_id, pull_cursor, account_id, enabled_at FROM sync_vault_state LIMIT 1";
// Sorting by relative_path gives snapshots a stable path order.
constexpr const char* kSelectEntries =
    "SELECT entry_id, logical_id, relative_path, kind, content_hash, byte_size, modified_at, "
    "deleted_locally, remote_revision_id, base_content_hash, base_path FROM sync_entry_state "
    "ORDER BY relative_path";
// Creation time, then the id to break ties, gives commits a deterministic queue order in every
// snapshot.
constexpr const char* kSelectCommits =
    "SELECT client_commit_id, entry_id, created_at, operation_kind, state, attempt_count, "
    "payload FROM pending_commits ORDER BY created_at, client_commit_id";

// Reads only the four columns that a partial write may leave as they are.
constexpr const char* kSelectStoredOptionals =
    "SELECT remote_vault_id, pull_cursor, account_id, enabled_at FROM sync_vault_state "
    "WHERE vault_id = ?1";
// On an existing vault_id every column is overwritten; write_vault_state has already merged the
// optional ones with the stored row.
constexpr const char* kUpsertVaultState =
    "INSERT INTO sync_vault_state (vault_id, enabled, paused, baseline_taken, rescan_required, "
    "updated_at, remote_vault_id, pull_cursor, account_id, enabled_at) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10) "
    "ON CONFLICT(vault_id) DO UPDATE SET enabled = excluded.enabled, paused = excluded.paused, "
    "baseline_taken = excluded.baseline_taken, rescan_required = excluded.rescan_required, "
    "updated_at = excluded.updated_at, remote_vault_id = excluded.remote_vault_id, "
    "pull_cursor = excluded.pull_cursor, account_id = excluded.account_id, "
    "enabled_at = excluded.enabled_at";
// On conflict every column except entry_id is replaced by the new row's values.
constexpr const char* kUpsertEntry =
    "INSERT INTO sync_entry_state (entry_id, logical_id, relative_path, kind, content_hash, "
    "byte_size, modified_at, deleted_locally, remote_revision_id, base_content_hash, base_path) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11) "
    "ON CONFLICT(entry_id) DO UPDATE SET logical_id = excluded.logical_id, "
    "relative_path = excluded.relative_path, kind = excluded.kind, "
    "content_hash = excluded.content_hash, byte_size = excluded.byte_size, "
    "modified_at = excluded.modified_at, deleted_locally = excluded.deleted_locally, "
    "remote_revision_id = excluded.remote_revision_id, "
    "base_content_hash = excluded.base_content_hash, base_path = excluded.base_path";
// An existing commit keeps its entry, creation time and kind: only its progress changes.
constexpr const char* kUpsertCommit =
    "INSERT INTO pending_commits (client_commit_id, entry_id, created_at, operation_kind, state, "
    "attempt_count, payload) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) "
    "ON CONFLICT(client_commit_id) DO UPDATE SET state = excluded.state, "
    "attempt_count = excluded.attempt_count, payload = excluded.payload";
constexpr const char* kDeleteEntry = "DELETE FROM sync_entry_state WHERE entry_id = ?1";
constexpr const char* kDeleteCommit = "DELETE FROM pending_commits WHERE client_commit_id = ?1";

// SQL NULL becomes nullopt; any other value is read as text.
std::optional<std::string> nullable_text(const SQLite::Column& column) {
  if (column.isNull()) return std::nullopt;
  return column.getString();
}

std::optional<std::int64_t> nullable_integer(const SQLite::Column& column) {
  if (column.isNull()) return std::nullopt;
  return column.getInt64();
}

// The strings bound here outlive the statement's execution, so they are not copied.
void bind_text(SQLite::Statement& statement, int index, const std::optional<std::string>& value) {
  if (value) {
    statement.bindNoCopy(index, *value);
  } else {
    statement.bind(index);
  }
}

// Calling bind with no value binds NULL for a missing integer.
void bind_integer(SQLite::Statement& statement, int index,
                  const std::optional<std::int64_t>& value) {
  if (value) {
    statement.bind(index, *value);
  } else {
    statement.bind(index);
  }
}

// Resetting after each exec lets the prepared statement run again for the next row. The callers
// rebind every parameter for each row, so no value carries over.
void run_and_reset(SQLite::Statement& statement) {
  statement.exec();
  statement.reset();
}

// Returns nullopt when the table has no row yet. Flag columns are integers, and any nonzero value
// is true. pull_cursor is read directly as an integer.
std::optional<SyncVaultState> read_vault_state(SQLite::Database& db) {
  SQLite::Statement query(db, kSelectVaultState);
  if (!query.executeStep()) return std::nullopt;
  SyncVaultState state;
  state.vault_id = query.getColumn(0).getString();
  state.enabled = query.getColumn(1).getInt64() != 0;
  state.paused = query.getColumn(2).getInt64() != 0;
  state.baseline_taken = query.getColumn(3).getInt64() != 0;
  state.rescan_required = query.getColumn(4).getInt64() != 0;
  state.updated_at = query.getColumn(5).getInt64();
  state.remote_vault_id = nullable_text(query.getColumn(6));
  state.pull_cursor = query.getColumn(7).getInt64();
  state.account_id = nullable_text(query.getColumn(8));
  state.enabled_at = nullable_integer(query.getColumn(9));
  return state;
}

// Rows are filled in place after emplace_back, with each index matching its position in
// kSelectEntries.
std::vector<SyncEntryRow> read_entries(SQLite::Database& db) {
  std::vector<SyncEntryRow> rows;
  SQLite::Statement query(db, kSelectEntries);
  while (query.executeStep()) {
    SyncEntryRow& row = rows.emplace_back();
    row.entry_id = query.getColumn(0).getString();
    row.logical_id = nullable_text(query.getColumn(1));
    row.relative_path = query.getColumn(2).getString();
    row.kind = query.getColumn(3).getString();
    row.content_hash = query.getColumn(4).getString();
    row.byte_size = query.getColumn(5).getInt64();
    row.modified_at = query.getColumn(6).getInt64();
    row.deleted_locally = query.getColumn(7).getInt64() != 0;
    row.remote_revision_id = nullable_text(query.getColumn(8));
    row.base_content_hash = nullable_text(query.getColumn(9));
    row.base_path = nullable_text(query.getColumn(10));
  }
  return rows;
}

// Same pattern as read_entries, with indices matching kSelectCommits.
std::vector<PendingCommitRow> read_commits(SQLite::Database& db) {
  std::vector<PendingCommitRow> rows;
  SQLite::Statement query(db, kSelectCommits);
  while (query.executeStep()) {
    PendingCommitRow& row = rows.emplace_back();
    row.client_commit_id = query.getColumn(0).getString();
    row.entry_id = query.getColumn(1).getString();
    row.created_at = query.getColumn(2).getInt64();
    row.operation_kind = query.getColumn(3).getString();
    row.state = query.getColumn(4).getString();
    row.attempt_count = query.getColumn(5).getInt64();
    row.payload = query.getColumn(6).getString();
  }
  return rows;
}

// Absent keeps the stored value; null or a value replaces it.
template <class T>
std::optional<T> merged(const OptionalMember<T>& sent, std::optional<T> stored) {
  return sent ? *sent : stored;
}

// Reads the stored optional columns first, merges them with what was sent, then upserts. With no
// stored row the defaults are null, cursor 0, null and null. Example: if the stored account is "x"
// and account_id is absent, "x" stays; if account_id is null, NULL is stored.
void write_vault_state(SQLite::Database& db, const SyncVaultStateWrite& state) {
  std::optional<std::string> remote_vault_id;
  std::int64_t pull_cursor = 0;
  std::optional<std::string> account_id;
  std::optional<std::int64_t> enabled_at;
  {
    // The inner scope finalises this read statement before the upsert is prepared.
    SQLite::Statement stored(db, kSelectStoredOptionals);
    stored.bindNoCopy(1, state.vault_id);
    if (stored.executeStep()) {
      remote_vault_id = nullable_text(stored.getColumn(0));
      pull_cursor = stored.getColumn(1).getInt64();
      account_id = nullable_text(stored.getColumn(2));
      enabled_at = nullable_integer(stored.getColumn(3));
    }
  }
  remote_vault_id = merged(state.remote_vault_id, std::move(remote_vault_id));
  account_id = merged(state.account_id, std::move(account_id));
  enabled_at = merged(state.enabled_at, enabled_at);
  // A null cursor would break the column's NOT NULL, so null keeps the stored cursor too.
  if (state.pull_cursor && *state.pull_cursor) pull_cursor = **state.pull_cursor;

  // state.vault_id outlives the statement, so it is bound without a copy like the other strings.
  SQLite::Statement upsert(db, kUpsertVaultState);
  upsert.bindNoCopy(1, state.vault_id);
  upsert.bind(2, state.enabled);
  upsert.bind(3, state.paused);
  upsert.bind(4, state.baseline_taken);
  upsert.bind(5, state.rescan_required);
  upsert.bind(6, state.updated_at);
  bind_text(upsert, 7, remote_vault_id);
  upsert.bind(8, pull_cursor);
  bind_text(upsert, 9, account_id);
  bind_integer(upsert, 10, enabled_at);
  upsert.exec();
}

// An empty batch prepares no statement at all.
void write_entries(SQLite::Database& db, const std::vector<SyncEntryRow>& rows) {
  if (rows.empty()) return;
  SQLite::Statement upsert(db, kUpsertEntry);
  for (const SyncEntryRow& row : rows) {
    upsert.bindNoCopy(1, row.entry_id);
    bind_text(upsert, 2, row.logical_id);
    upsert.bindNoCopy(3, row.relative_path);
    upsert.bindNoCopy(4, row.kind);
    upsert.bindNoCopy(5, row.content_hash);
    upsert.bind(6, row.byte_size);
    upsert.bind(7, row.modified_at);
    upsert.bind(8, row.deleted_locally);
    bind_text(upsert, 9, row.remote_revision_id);
    bind_text(upsert, 10, row.base_content_hash);
    bind_text(upsert, 11, row.base_path);
    run_and_reset(upsert);
  }
}

void write_commits(SQLite::Database& db, const std::vector<PendingCommitRow>& rows) {
  if (rows.empty()) return;
  SQLite::Statement upsert(db, kUpsertCommit);
  // The rows vector outlives every exec, which is what the no-copy binds rely on.
  for (const PendingCommitRow& row : rows) {
    upsert.bindNoCopy(1, row.client_commit_id);
    upsert.bindNoCopy(2, row.entry_id);
    upsert.bind(3, row.created_at);
    upsert.bindNoCopy(4, row.operation_kind);
    upsert.bindNoCopy(5, row.state);
    upsert.bind(6, row.attempt_count);
    upsert.bindNoCopy(7, row.payload);
    run_and_reset(upsert);
  }
}

// Shared by entry and commit removals; sql must take exactly one parameter, ?1. An id that matches
// no row deletes nothing and raises no error.
void delete_ids(SQLite::Database& db, const char* sql, const std::vector<std::string>& ids) {
  if (ids.empty()) return;
  SQLite::Statement remove(db, sql);
  for (const std::string& id : ids) {
    remove.bindNoCopy(1, id);
    run_and_reset(remove);
  }
}

}  // namespace

// `rebuilt` comes from the open step; any SQLite exception during the reads becomes read_failed.
SyncResult<SyncSnapshot> sync_state_read(const std::string& app_data_dir,
                                         const std::string& vault_id) {
  auto opened = open_sync_database(app_data_dir, vault_id);
  if (!opened) return std::unexpected(opened.error());
  SyncSnapshot snapshot;
  snapshot.rebuilt = opened->rebuilt;
  try {
    // One read transaction, so the three tables come from the same committed state even
    // when another connection applies a batch between the queries.
    SQLite::Transaction snapshot_transaction(opened->db, SQLite::TransactionBehavior::DEFERRED);
    snapshot.vault_state = read_vault_state(opened->db);
    snapshot.entries = read_entries(opened->db);
    snapshot.commits = read_commits(opened->db);
    // Committing only ends the read transaction; nothing is written.
    snapshot_transaction.commit();
  } catch (const SQLite::Exception& e) {
    return std::unexpected(command_error(sync_codes::kReadFailed, e.what()));
  }
  return snapshot;
}

// Any SQLite exception aborts the batch; the transaction's destructor rolls it back and
// write_failed is returned.
SyncResult<void> sync_state_apply(const std::string& app_data_dir, const std::string& vault_id,
                                  const SyncApply& input) {
  auto opened = open_sync_database(app_data_dir, vault_id);
  if (!opened) return std::unexpected(opened.error());
  SQLite::Database& db = opened->db;
  try {
    // Leaving this scope without commit() rolls the whole batch back.
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::DEFERRED);
    // With no vault_state in the input, the vault-state row is left exactly as it is.
    if (input.vault_state) write_vault_state(db, *input.vault_state);
    write_entries(db, input.entries);
    write_commits(db, input.commits);
    // Removals run after the upserts, so an id that is both upserted and listed for removal ends
    // up removed.
    delete_ids(db, kDeleteEntry, input.remove_entry_ids);
    delete_ids(db, kDeleteCommit, input.remove_commit_ids);
    transaction.commit();
  } catch (const SQLite::Exception& e) {
    return std::unexpected(command_error(sync_codes::kWriteFailed, e.what()));
  }
  return {};
}

SyncResult<void> sync_state_reset(const std::string& app_data_dir, const std::string& vault_id) {
  auto vault_dir = prepare_sync_vault_dir(app_data_dir, vault_id);
  if (!vault_dir) return std::unexpected(vault_dir.error());
  // prepare_sync_vault_dir has already checked the id and made the folders; only the file removal
  // maps to reset_failed.
  if (auto removed = remove_sync_database(*vault_dir); !removed) {
    return std::unexpected(command_error(sync_codes::kResetFailed, system_text(removed.error())));
  }
  return {};
}

}  // namespace tavo::vault
