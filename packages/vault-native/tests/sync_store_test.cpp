/*
 * Exercises the Vault sync state store through its public calls: sync_state_read, sync_state_apply
 * (mostly through apply_json, which parses JSON text as the command does), sync_state_reset,
 * sync_device_id and parse_sync_apply. Each fixture test gets its own temporary application data
 * directory, and the database path is derived from it, so tests never share a store. Several tests
 * open the file with a raw SQLite connection to damage it, build an older schema, add a failing
 * trigger or hold a lock, then check what the store reports. Results are compared as JSON or as
 * whole record values, so ordering and defaulting rules are pinned exactly.
 */
#include "sync_state/store.h"

#include <fstream>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "sync_state/device_id.h"
#include "sync_support.h"

namespace tavo::vault {
namespace {

using testing::apply_json;
using testing::entry_json;
using testing::kSyncVaultId;
using testing::TempDir;

class SyncStoreTest : public ::testing::Test {
 protected:
  // Must stay declared before app_data and db_file: members initialise in declaration order, and
  // both are built from this folder's path.
  TempDir temp;
  std::string app_data = temp / "appdata";
  std::string db_file = testing::sync_database_file(app_data);

  // Reads the default Vault's snapshot; a failed read is recorded as a non-fatal expectation with
  // the error's code and message, and an empty SyncSnapshot comes back so the test can keep
  // checking.
  SyncSnapshot read_ok() {
    auto snapshot = sync_state_read(app_data, kSyncVaultId);
    EXPECT_TRUE(snapshot) << snapshot.error().code << ": " << snapshot.error().message;
    return snapshot ? *snapshot : SyncSnapshot{};
  }
  // Collects entry ids in the order the read returns the rows; each call performs a fresh read.
  std::vector<std::string> entry_ids() {
    std::vector<std::string> ids;
    for (const auto& row : read_ok().entries) ids.push_back(row.entry_id);
    return ids;
  }
};

TEST_F(SyncStoreTest, AFreshStoreReadsEmptyAndRoundTripsEveryMember) {
  // The first read of a missing store creates the database file yet is not flagged rebuilt:
  // creating a store is distinct from recovering a damaged one.
  auto first = read_ok();
  EXPECT_FALSE(first.rebuilt);
  // An empty store still serialises every member: a null vaultState and empty arrays, under schema
  // version 3.
  EXPECT_EQ(to_json(first).dump(),
            R"({"schemaVersion":3,"rebuilt":false,"vaultState":null,"entries":[],"commits":[]})");
  EXPECT_TRUE(testing::exists(db_file));

  // The batch sets every vault state member and mixes entries with and without optional values (e3
  // is a deleted canvas with a negative modifiedAt and all base members), listed out of order so
  // the sort on read shows.
  const std::string batch = R"({"vaultState":{"vaultId":"v","enabled":true,"paused":false,
      "baselineTaken":true,"rescanRequired":false,"updatedAt":1700000000123,
      "remoteVaultId":"remote","pullCursor":42,"accountId":null,"enabledAt":1699999999999},
    "entries":[)" + entry_json("e2", "b/zeta.md") +
                            "," + entry_json("e1", "a.md") + "," +
                            R"({"entryId":"e3","logicalId":"doc_1","relativePath":"B.md",
      "kind":"canvas","contentHash":"h","byteSize":0,"modifiedAt":-5,"deletedLocally":true,
      "remoteRevisionId":"rev","baseContentHash":"base","basePath":"old/B.md"}],
    "commits":[{"clientCommitId":"c2","entryId":"e1","createdAt":5,"operationKind":"upsert",
      "state":"queued","attemptCount":0,"payload":"{\"x\":1}"},
     {"clientCommitId":"c1","entryId":"e2","createdAt":5,"operationKind":"delete",
      "state":"sent","attemptCount":3,"payload":""},
     {"clientCommitId":"c0","entryId":"e3","createdAt":9,"operationKind":"move",
      "state":"queued","attemptCount":1,"payload":"p"}],
    "removeEntryIds":[],"removeCommitIds":[]})";
  ASSERT_TRUE(apply_json(app_data, batch));
  auto snapshot = read_ok();
  auto expected = nlohmann::ordered_json::parse(batch);
  // Vault state round-trips member for member, including both timestamps and the optional remote
  // members.
  EXPECT_EQ(to_json(*snapshot.vault_state), expected["vaultState"]);
  // Entries come back by relative path (byte order), commits by time, then id.
  auto entries = expected["entries"];
  // Worked order: the paths B.md, a.md and b/zeta.md compare as bytes and 'B' sorts before 'a', so
  // e3, e1, e2 come back, which are batch positions 2, 1, 0.
  EXPECT_EQ(to_json(snapshot).at("entries"),
            nlohmann::ordered_json::array({entries[2], entries[1], entries[0]}));
  auto commits = expected["commits"];
  // c1 and c2 share createdAt 5 and tie-break by id to c1 then c2; c0 has createdAt 9 and comes
  // last despite its smaller id, giving positions 1, 0, 2.
  EXPECT_EQ(to_json(snapshot).at("commits"),
            nlohmann::ordered_json::array({commits[1], commits[0], commits[2]}));
}

TEST_F(SyncStoreTest, ADamagedDatabaseReadsAsAnEmptyRebuiltSnapshot) {
  struct Case {
    const char* label;
    void (*damage)(const std::string& file);
  };
  // Three kinds of damage: the whole file replaced, the header corrupted, and the header intact
  // but the bytes after it overwritten.
  const Case cases[] = {
      {"not SQLite at all",
       [](const std::string& file) { testing::write_text(file, std::string(8192, 'x')); }},
      {"header overwritten",
       [](const std::string& file) {
         // Opening with in and out together keeps the existing bytes instead of truncating, so
         // only the first 16 bytes are replaced.
         std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
         out.write("garbage garbage!", 16);
       }},
      {"pages after the first overwritten",
       [](const std::string& file) {
         std::string bytes = testing::read_text(file);
         // The first 4096 bytes are kept and the rest overwritten; the size check ensures there is
         // data past that point to overwrite.
         ASSERT_GT(bytes.size(), 8192u);
         std::fill(bytes.begin() + 4096, bytes.end(), '\xAB');
         testing::write_text(file, bytes);
       }},
  };
  // The same store is reused across cases: each iteration writes 200 entries into whatever the
  // previous case's rebuild left, so every case damages a file holding real rows.
  for (const auto& c : cases) {
    std::string rows = R"({"entries":[)";
    for (int i = 0; i < 200; ++i) {
      rows += (i ? "," : "") + entry_json("e" + std::to_string(i), "n" + std::to_string(i));
    }
    ASSERT_TRUE(apply_json(app_data, rows + "]}"));
    c.damage(db_file);
    // A damaged file is replaced by an empty store and the snapshot says so; the entries written
    // just before are gone.
    auto snapshot = read_ok();
    EXPECT_TRUE(snapshot.rebuilt) << c.label;
    EXPECT_TRUE(snapshot.entries.empty()) << c.label;
    // A second read sees the freshly built file as sound, so rebuilt is reported only on the read
    // that did the rebuilding.
    EXPECT_FALSE(read_ok().rebuilt) << c.label;
  }
}

TEST_F(SyncStoreTest, OlderSchemasMigrateAndKeepTheirRows) {
  struct Case {
    int version;
    const char* vault_columns;
    const char* entry_columns;
  };
  // Version 1 lacks both the remote vault columns and the entry base columns; version 2 has those
  // but not account_id or enabled_at, so each case exercises a different set of added columns.
  const Case cases[] = {
      {1, "", ""},
      {2, ", remote_vault_id TEXT, pull_cursor INTEGER NOT NULL DEFAULT 0",
       ", remote_revision_id TEXT, base_content_hash TEXT, base_path TEXT"},
  };
  for (const auto& c : cases) {
    // A separate folder per case, since the fixture's folder would still hold the previous
    // iteration's file.
    TempDir t;
    const std::string dir = t / "appdata";
    const std::string file = testing::sync_database_file(dir);
    // SQLite creates the file but not its parent folders, so the Vault folder is made first.
    testing::make_dirs(dir + "/vaults/" + kSyncVaultId);
    {
      // The raw connection lives in this block so it is closed before the store opens the file.
      auto db = testing::open_raw(file);
      db.exec(std::string("CREATE TABLE sync_schema (version INTEGER NOT NULL);"
                          "CREATE TABLE sync_vault_state (vault_id TEXT PRIMARY KEY, "
                          "enabled INTEGER NOT NULL, paused INTEGER NOT NULL, "
                          "baseline_taken INTEGER NOT NULL, rescan_required INTEGER NOT NULL, "
                          "updated_at INTEGER NOT NULL") +
              c.vault_columns + ");" +
              "CREATE TABLE sync_entry_state (entry_id TEXT PRIMARY KEY, logical_id TEXT, "
              "relative_path TEXT NOT NULL, kind TEXT NOT NULL, content_hash TEXT NOT NULL, "
              "byte_size INTEGER NOT NULL, modified_at INTEGER NOT NULL, "
              "deleted_locally INTEGER NOT NULL" +
              c.entry_columns + ");" +
              "CREATE INDEX sync_entry_by_path ON sync_entry_state (relative_path);"
              "CREATE TABLE pending_commits (client_commit_id TEXT PRIMARY KEY, "
              "entry_id TEXT NOT NULL, created_at INTEGER NOT NULL, operation_kind TEXT NOT NULL, "
              "state TEXT NOT NULL, attempt_count INTEGER NOT NULL, payload TEXT NOT NULL);"
              "INSERT INTO sync_schema VALUES (" +
              std::to_string(c.version) +
              ");"
              "INSERT INTO sync_vault_state (vault_id, enabled, paused, baseline_taken, "
              "rescan_required, updated_at) VALUES ('old', 1, 0, 1, 0, 77);"
              "INSERT INTO sync_entry_state (entry_id, logical_id, relative_path, kind, "
              "content_hash, byte_size, modified_at, deleted_locally) "
              "VALUES ('e1', NULL, 'a.md', 'markdown', 'h', 3, 4, 1);"
              "INSERT INTO pending_commits VALUES ('c1', 'e1', 5, 'upsert', 'queued', 2, 'p');");
    }
    // This read runs the migration, and it must not count an old schema as damage.
    auto snapshot = sync_state_read(dir, kSyncVaultId);
    ASSERT_TRUE(snapshot) << c.version;
    EXPECT_FALSE(snapshot->rebuilt) << c.version;
    // Rows written under the old schema keep their values; members without columns there read as
    // empty, with pull_cursor 0.
    EXPECT_EQ(snapshot->vault_state, (SyncVaultState{"old", true, false, true, false, 77,
                                                     std::nullopt, 0, std::nullopt, std::nullopt}));
    EXPECT_EQ(snapshot->entries,
              (std::vector<SyncEntryRow>{{"e1", std::nullopt, "a.md", "markdown", "h", 3, 4, true,
                                          std::nullopt, std::nullopt, std::nullopt}}));
    EXPECT_EQ(snapshot->commits,
              (std::vector<PendingCommitRow>{{"c1", "e1", 5, "upsert", "queued", 2, "p"}}));
    auto db = testing::open_raw(file);
    // The version row is updated in place to 3 rather than a second row being added.
    EXPECT_EQ(db.execAndGet("SELECT version FROM sync_schema").getInt64(), 3);
    EXPECT_EQ(db.execAndGet("SELECT count(*) FROM sync_schema").getInt64(), 1);
    for (const char* column : {"remote_vault_id", "pull_cursor", "account_id", "enabled_at"}) {
      EXPECT_EQ(db.execAndGet(std::string("SELECT count(*) FROM pragma_table_info("
                                          "'sync_vault_state') WHERE name = '") +
                              column + "'")
                    .getInt64(),
                1)
          << column;
    }
    // The migrated store accepts the newer members.
    ASSERT_TRUE(apply_json(dir, R"({"entries":[{"entryId":"e1","logicalId":null,
        "relativePath":"a.md","kind":"markdown","contentHash":"h","byteSize":3,"modifiedAt":4,
        "deletedLocally":true,"remoteRevisionId":"r","baseContentHash":"b","basePath":"p"}]})"));
  }
}

TEST_F(SyncStoreTest, AnApplyThatFailsPartWayLeavesNoTrace) {
  // A row from an earlier, successful apply that the failing batch asks to remove.
  ASSERT_TRUE(apply_json(app_data, R"({"entries":[)" + entry_json("kept", "kept.md") + "]}"));
  {
    // The third entry of the batch below breaks a NOT NULL column (through a trigger, since
    // the command's own records cannot carry a null there).
    auto db = testing::open_raw(db_file);
    db.exec(
        "CREATE TRIGGER third_fails BEFORE INSERT ON sync_entry_state "
        "WHEN NEW.entry_id = 'e3' BEGIN INSERT INTO sync_schema (version) VALUES (NULL); END");
  }
  // The batch touches vault state, three entries, a commit and a removal; none of it may survive
  // e3's failure.
  const std::string batch =
      R"({"vaultState":{"vaultId":"v","enabled":true,"paused":false,"baselineTaken":false,
        "rescanRequired":false,"updatedAt":1},
      "entries":[)" +
      entry_json("e1", "1.md") + "," + entry_json("e2", "2.md") + "," + entry_json("e3", "3.md") +
      R"(],
      "commits":[{"clientCommitId":"c","entryId":"e1","createdAt":1,"operationKind":"upsert",
        "state":"queued","attemptCount":0,"payload":""}],
      "removeEntryIds":["kept"]})";
  auto applied = apply_json(app_data, batch);
  ASSERT_FALSE(applied);
  // The failure is reported as write_failed with SQLite's constraint text passed through
  // unchanged.
  EXPECT_EQ(applied.error().code, "write_failed");
  EXPECT_EQ(applied.error().message, "NOT NULL constraint failed: sync_schema.version");
  auto snapshot = read_ok();
  // The whole batch rolled back: no vault state, no commit, neither e1 nor e2, and kept is still
  // there despite its removal being requested.
  EXPECT_FALSE(snapshot.vault_state.has_value());
  EXPECT_TRUE(snapshot.commits.empty());
  EXPECT_EQ(entry_ids(), (std::vector<std::string>{"kept"}));
}

TEST_F(SyncStoreTest, OptionalVaultStateMembersMergeWithTheStoredRow) {
  const std::string base = R"("vaultId":"v","enabled":true,"paused":false,"baselineTaken":true,
      "rescanRequired":false,"updatedAt":10)";
  const std::string all_set =
      R"(,"remoteVaultId":"r1","pullCursor":5,"accountId":"acc","enabledAt":100)";
  struct Case {
    const char* label;
    bool stored_first;
    std::string members;
    nlohmann::json remote_vault_id, pull_cursor, account_id, enabled_at;
  };
  // Each case lists the four optional members expected after the second apply. In the second case
  // remoteVaultId, accountId and enabledAt are sent as null and come back null, while a null
  // pullCursor keeps the stored 5; with no stored row, absent members read as null and pullCursor
  // as 0.
  const Case cases[] = {
      {"absent keeps", true, "", "r1", 5, "acc", 100},
      {"null clears, a null cursor keeps", true,
       R"(,"remoteVaultId":null,"pullCursor":null,"accountId":null,"enabledAt":null)", nullptr, 5,
       nullptr, nullptr},
      {"values replace", true,
       R"(,"remoteVaultId":"r2","pullCursor":9,"accountId":"b","enabledAt":200)", "r2", 9, "b",
       200},
      {"absent without a stored row", false, "", nullptr, 0, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    // A fresh folder per case, so no earlier case's row is the one merged with.
    TempDir t;
    const std::string dir = t / "appdata";
    // Seeds a row with all four optional members set before the apply under test.
    if (c.stored_first) {
      ASSERT_TRUE(apply_json(dir, R"({"vaultState":{)" + base + all_set + "}}"));
    }
    // The required members are resent unchanged each time; only the optional members vary.
    ASSERT_TRUE(apply_json(dir, R"({"vaultState":{)" + base + c.members + "}}"));
    auto snapshot = sync_state_read(dir, kSyncVaultId);
    ASSERT_TRUE(snapshot && snapshot->vault_state) << c.label;
    auto state = to_json(*snapshot->vault_state);
    EXPECT_EQ(state["remoteVaultId"], c.remote_vault_id) << c.label;
    EXPECT_EQ(state["pullCursor"], c.pull_cursor) << c.label;
    EXPECT_EQ(state["accountId"], c.account_id) << c.label;
    EXPECT_EQ(state["enabledAt"], c.enabled_at) << c.label;
  }
}

TEST_F(SyncStoreTest, TheVaultStateRowIsKeyedByItsOwnVaultId) {
  const std::string state = R"("enabled":false,"paused":true,"baselineTaken":false,
      "rescanRequired":true,"updatedAt":3)";
  ASSERT_TRUE(apply_json(app_data, R"({"vaultState":{"vaultId":"first",)" + state + "}}"));
  // A second apply with another vaultId adds a row beside the first instead of overwriting it,
  // though both go to the same Vault folder's database.
  ASSERT_TRUE(apply_json(app_data, R"({"vaultState":{"vaultId":"second",)" + state + "}}"));
  auto db = testing::open_raw(db_file);
  EXPECT_EQ(db.execAndGet("SELECT group_concat(vault_id) FROM sync_vault_state").getString(),
            "first,second");
}

TEST_F(SyncStoreTest, ACommitUpsertKeepsItsEntryTimeAndKind) {
  ASSERT_TRUE(apply_json(app_data, R"({"commits":[{"clientCommitId":"c","entryId":"e1",
      "createdAt":1,"operationKind":"upsert","state":"queued","attemptCount":0,"payload":"a"}]})"));
  // Same clientCommitId with different values: the stored row keeps entryId e1, createdAt 1 and
  // operationKind upsert, and takes the new state, attemptCount and payload.
  ASSERT_TRUE(apply_json(app_data, R"({"commits":[{"clientCommitId":"c","entryId":"e2",
      "createdAt":99,"operationKind":"delete","state":"sent","attemptCount":4,"payload":"b"}]})"));
  EXPECT_EQ(read_ok().commits,
            (std::vector<PendingCommitRow>{{"c", "e1", 1, "upsert", "sent", 4, "b"}}));
}

TEST_F(SyncStoreTest, RemovalsDeleteTheNamedRowsAndIgnoreUnknownIds) {
  ASSERT_TRUE(apply_json(app_data, R"({"entries":[)" + entry_json("a", "a") + "," +
                                       entry_json("b", "b") + R"(],"commits":[
      {"clientCommitId":"c1","entryId":"a","createdAt":1,"operationKind":"k","state":"s",
       "attemptCount":0,"payload":""},
      {"clientCommitId":"c2","entryId":"b","createdAt":2,"operationKind":"k","state":"s",
       "attemptCount":0,"payload":""}]})"));
  // Unknown ids in either removal list are ignored without failing the batch.
  ASSERT_TRUE(apply_json(app_data, R"({"entries":[],"commits":[],
      "removeEntryIds":["a","never"],"removeCommitIds":["c2","never"]})"));
  EXPECT_EQ(entry_ids(), (std::vector<std::string>{"b"}));
  // Removing entry a does not remove commit c1 that names it; only c2, listed by its own id, goes.
  ASSERT_EQ(read_ok().commits.size(), 1u);
  EXPECT_EQ(read_ok().commits[0].client_commit_id, "c1");
}

TEST_F(SyncStoreTest, ResetDeletesTheStoreAndSucceedsWhenThereIsNone) {
  // Resetting when no store exists yet is a success.
  EXPECT_TRUE(sync_state_reset(app_data, kSyncVaultId));
  ASSERT_TRUE(apply_json(app_data, R"({"entries":[)" + entry_json("a", "a") + "]}"));
  ASSERT_TRUE(sync_state_reset(app_data, kSyncVaultId));
  EXPECT_FALSE(testing::exists(db_file));
  // A read after reset starts a new empty store that is not flagged rebuilt.
  auto snapshot = read_ok();
  EXPECT_FALSE(snapshot.rebuilt);
  EXPECT_TRUE(snapshot.entries.empty());
}

TEST_F(SyncStoreTest, AReadWaitsForAnotherConnectionInsteadOfDiscardingTheStore) {
  ASSERT_TRUE(apply_json(app_data, R"({"entries":[)" + entry_json("a", "a") + "]}"));
  // A second connection takes an exclusive lock, so the read below meets a busy database.
  auto holder = testing::open_raw(db_file);
  holder.exec("BEGIN EXCLUSIVE");
  // Declared after holder, so it is destroyed and joined before holder closes; it commits after
  // 300 ms and lets the waiting read through.
  std::jthread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    holder.exec("COMMIT");
  });
  // The read must wait out the lock and return the stored entry, not treat the busy file as
  // damaged and rebuild it.
  auto snapshot = read_ok();
  EXPECT_FALSE(snapshot.rebuilt);
  ASSERT_EQ(snapshot.entries.size(), 1u);
}

TEST_F(SyncStoreTest, TheDeviceIdIsStableAndRenewedWhenItsFileIsLostOrBlank) {
  auto first = sync_device_id(app_data);
  ASSERT_TRUE(first);
  // The id is 36 characters and is written to sync-device-id as is, with no added newline.
  EXPECT_EQ(first->size(), 36u);
  EXPECT_EQ(testing::read_text(app_data + "/sync-device-id"), *first);
  // A second call returns the stored id rather than making a new one.
  EXPECT_EQ(sync_device_id(app_data), first);
  // Surrounding whitespace in the file is trimmed, so this padded copy still yields the same id.
  testing::write_text(app_data + "/sync-device-id", "  \n" + *first + "\t\n");
  EXPECT_EQ(sync_device_id(app_data), first);
  // Deleting the file makes the next call create a different id.
  std::remove((app_data + "/sync-device-id").c_str());
  auto renewed = sync_device_id(app_data);
  ASSERT_TRUE(renewed);
  EXPECT_NE(*renewed, *first);
  // A file holding only whitespace counts as blank, so a new id is made and written over it.
  testing::write_text(app_data + "/sync-device-id", " \n");
  auto after_blank = sync_device_id(app_data);
  ASSERT_TRUE(after_blank);
  EXPECT_NE(*after_blank, *renewed);
  EXPECT_EQ(testing::read_text(app_data + "/sync-device-id"), *after_blank);
}

TEST_F(SyncStoreTest, FailuresAreCommandErrorsWithTheirCodesAndMessages) {
  const CommandError invalid{"invalid_vault_id", "PathInvalid"};
  // Four refused Vault ids: empty, containing a dot, climbing out with .., and 129 characters; all
  // three store calls reject each with the same error.
  for (const std::string& id : std::vector<std::string>{"", "a.b", "../x", std::string(129, 'a')}) {
    EXPECT_EQ(sync_state_read(app_data, id).error(), invalid) << id;
    EXPECT_EQ(sync_state_apply(app_data, id, SyncApply{}).error(), invalid) << id;
    EXPECT_EQ(sync_state_reset(app_data, id).error(), invalid) << id;
  }
  // The id is checked before anything touches the disk, so no application data folder was made.
  EXPECT_FALSE(testing::exists(app_data));

  // A file where the Vaults' folder belongs: the Vault's folder cannot be made.
  testing::write_text(app_data + "/vaults", "in the way");
  const CommandError unavailable{"storage_unavailable", "NotFound"};
  // All three calls report the same code and message here.
  EXPECT_EQ(sync_state_read(app_data, kSyncVaultId).error(), unavailable);
  EXPECT_EQ(sync_state_apply(app_data, kSyncVaultId, SyncApply{}).error(), unavailable);
  EXPECT_EQ(sync_state_reset(app_data, kSyncVaultId).error(), unavailable);

  // A file where the application data directory belongs: the device id cannot be written.
  TempDir other;
  testing::write_text(other / "appdata", "in the way");
  auto device = sync_device_id(other / "appdata");
  ASSERT_FALSE(device);
  EXPECT_EQ(device.error().code, "write_failed");
  EXPECT_EQ(device.error().message, "NotFound");

  // CommandError serialises as an object with code, then message.
  EXPECT_EQ(to_json(CommandError{"reset_failed", "Is a directory (os error 21)"}).dump(),
            R"j({"code":"reset_failed","message":"Is a directory (os error 21)"})j");
}

TEST_F(SyncStoreTest, AResetThatCannotDeleteTheFileFailsWithTheSystemText) {
  // Makes the database path a folder with a child inside, so the store's file path names a
  // non-empty directory.
  testing::make_dirs(db_file + "/occupied");
  auto reset = sync_state_reset(app_data, kSyncVaultId);
  ASSERT_FALSE(reset);
  EXPECT_EQ(reset.error().code, "reset_failed");
  // The message is the system's error text, passed through verbatim.
  EXPECT_EQ(reset.error().message, "Is a directory (os error 21)");
  // With a folder at the file's path the store cannot be opened either, reported as open_failed
  // rather than a rebuild.
  auto read = sync_state_read(app_data, kSyncVaultId);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().code, "open_failed");
}

TEST_F(SyncStoreTest, AStoreWithAnUnexpectedShapeFailsReadsAndWritesWithSQLitesText) {
  // A current-version file whose entry table lacks a column: it opens and checks fine, so it
  // is not rebuilt, but the queries that need the column fail.
  testing::make_dirs(app_data + "/vaults/" + kSyncVaultId);
  {
    auto db = testing::open_raw(db_file);
    db.exec(
        "CREATE TABLE sync_schema (version INTEGER NOT NULL); INSERT INTO sync_schema VALUES (3);"
        "CREATE TABLE sync_entry_state (entry_id TEXT PRIMARY KEY, relative_path TEXT NOT NULL);");
  }
  // Reads fail with read_failed carrying SQLite's message about the missing logical_id column.
  auto read = sync_state_read(app_data, kSyncVaultId);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), (CommandError{"read_failed", "no such column: logical_id"}));
  // Writes fail the same way, with write_failed and SQLite's text.
  auto applied = apply_json(app_data, R"({"entries":[)" + entry_json("e", "a") + "]}");
  ASSERT_FALSE(applied);
  EXPECT_EQ(
      applied.error(),
      (CommandError{"write_failed", "table sync_entry_state has no column named logical_id"}));
}

TEST(SyncApplyParsing, RefusesUnusableMembersAndAcceptsAbsentArrays) {
  // Each pair is an input and its exact message; messages name the member's path, with array
  // positions in brackets. The last case is a whole number above the signed 64-bit range, refused
  // with the same message as the fractional updatedAt.
  const std::vector<std::pair<std::string, std::string>> refused = {
      {"[]", "input must be an object"},
      {R"({"entries":{}})", "input.entries must be an array"},
      {R"({"removeEntryIds":[1]})", "input.removeEntryIds[0] must be a string"},
      {R"({"vaultState":{"vaultId":"v"}})", "input.vaultState.enabled is missing"},
      {R"({"vaultState":{"vaultId":"v","enabled":1}})",
       "input.vaultState.enabled must be a boolean"},
      {R"({"vaultState":{"vaultId":"v","enabled":true,"paused":false,"baselineTaken":false,
          "rescanRequired":false,"updatedAt":1.5}})",
       "input.vaultState.updatedAt must be a 64-bit integer"},
      {R"({"vaultState":{"vaultId":"v","enabled":true,"paused":false,"baselineTaken":false,
          "rescanRequired":false,"updatedAt":1,"remoteVaultId":3}})",
       "input.vaultState.remoteVaultId must be a string or null"},
      {R"({"entries":[{"entryId":"e","logicalId":null,"relativePath":null}]})",
       "input.entries[0].relativePath must be a string"},
      {R"({"commits":[{"clientCommitId":"c","entryId":"e","createdAt":18446744073709551615}]})",
       "input.commits[0].createdAt must be a 64-bit integer"},
  };
  for (const auto& [text, message] : refused) {
    // parse_sync_apply takes already-parsed JSON and reports errors as plain strings.
    auto parsed = parse_sync_apply(nlohmann::json::parse(text));
    ASSERT_FALSE(parsed) << text;
    EXPECT_EQ(parsed.error(), message) << text;
  }
  // A null vaultState means no vault state, and every absent array parses as empty.
  auto empty = parse_sync_apply(nlohmann::json::parse(R"({"vaultState":null})"));
  ASSERT_TRUE(empty) << empty.error();
  EXPECT_FALSE(empty->vault_state.has_value());
  EXPECT_TRUE(empty->entries.empty() && empty->commits.empty() && empty->remove_entry_ids.empty() &&
              empty->remove_commit_ids.empty());
}

}  // namespace
}  // namespace tavo::vault
