/*
 * Tests the operation records kept under a vault's recovery folder. It covers writing a record as
 * pretty JSON and parsing it back, refusing missing or mistyped members with a reason that names
 * the member, listing record files with filtering and ordering, and storing and discarding
 * previous-state bytes next to records. Each test calls the library and then checks the file text,
 * the listed results, or the error code and detail. Further tests show that identifiers are
 * refused before any folder appears, and that a failed folder creation or serialization leaves no
 * record written.
 */
#include "operations/operation_records.h"

#include <gtest/gtest.h>

#include "failpoints.h"
#include "save_support.h"

namespace tavo::vault {
namespace {

using testing::DocumentTest;

// Builds a record with every member this test controls filled in, and only the id varies between
// callers, so listing tests can write several records that differ by file name alone.
// schema_version and kind are not set here; the expected text below shows they are written as 1
// and "save".
OperationRecord sample_record(std::string_view operation_id = "op-1") {
  OperationRecord record;
  record.operation_id = std::string(operation_id);
  record.target = "Notes/a.md";
  // Each hash is the prefix plus 64 repeated characters, so base and new differ and each is easy
  // to pick out in the expected text.
  record.base_hash = "sha256:" + std::string(64, 'a');
  record.new_hash = "sha256:" + std::string(64, 'b');
  record.phase = OperationPhase::Prepared;
  record.created_at = "2026-01-02T03:04:05Z";
  record.temp_name = ".tavo-tmp-12-0-1767323045000000000";
  record.has_previous_state = true;
  return record;
}

using RecordsTest = DocumentTest;

TEST_F(RecordsTest, ARecordIsWrittenPrettyInMemberOrderWithoutTrailingLineFeed) {
  ASSERT_TRUE(write_record(vault, sample_record()));
  // Comparing the whole file pins three things at once: two-space indentation, members in
  // declaration order, and no line feed after the closing brace.
  const std::string expected =
      "{\n"
      "  \"schema_version\": 1,\n"
      "  \"operation_id\": \"op-1\",\n"
      "  \"kind\": \"save\",\n"
      "  \"target\": \"Notes/a.md\",\n"
      "  \"base_hash\": \"sha256:" +
      std::string(64, 'a') +
      "\",\n"
      "  \"new_hash\": \"sha256:" +
      std::string(64, 'b') +
      "\",\n"
      "  \"phase\": \"prepared\",\n"
      "  \"created_at\": \"2026-01-02T03:04:05Z\",\n"
      "  \"temp_name\": \".tavo-tmp-12-0-1767323045000000000\",\n"
      "  \"has_previous_state\": true\n"
      "}";
  EXPECT_EQ(testing::read_text(record_path(vault, "op-1")), expected);
  // The file lives at app_data_dir/vaults/<vault id>/recovery/operations/<operation id>.json, so
  // both ids become path segments. The identifier test below shows they are refused before use
  // when unusable.
  EXPECT_EQ(record_path(vault, "op-1"),
            vault.app_data_dir + "/vaults/" + vault.vault_id + "/recovery/operations/op-1.json");
  // Writing creates the whole recovery layout, drafts included.
  EXPECT_EQ(testing::list_names(recovery_dir(vault)),
            (std::vector<std::string>{"drafts", "operations", "previous"}));
}

TEST_F(RecordsTest, ARecordReadsBackInAnyMemberOrderIgnoringUnknownMembers) {
  // Members arrive in reverse order with an extra nested member, so a parser that relied on order
  // or refused unknown members would fail here.
  const std::string text = R"({"has_previous_state": false, "phase": "committed",
    "future_member": {"x": [1, 2]}, "temp_name": "t", "created_at": "c", "new_hash": "n",
    "base_hash": "b", "target": "a.md", "kind": "save", "operation_id": "op", "schema_version": 1})";
  auto record = parse_record(text);
  ASSERT_TRUE(record) << record.error();
  // The aggregate follows the record's member order: schema version, id, kind, target, the two
  // hashes, phase, creation time, temp name and the previous-state flag.
  OperationRecord expected{1,   "op", "save", "a.md", "b", "n", OperationPhase::Committed,
                           "c", "t",  false};
  EXPECT_EQ(*record, expected);

  // Serializing and then parsing must give an equal record, which ties writer and reader to the
  // same member names and phase spellings.
  auto round_trip = serialize_record(sample_record());
  ASSERT_TRUE(round_trip);
  EXPECT_EQ(parse_record(*round_trip), sample_record());
}

TEST_F(RecordsTest, MissingOrMistypedMembersMakeARecordUnusable) {
  auto serialized = serialize_record(sample_record());
  ASSERT_TRUE(serialized);
  const auto good = nlohmann::json::parse(*serialized);
  // Each case breaks exactly one member of an otherwise valid record, so the reason must come from
  // that member alone.
  struct Case {
    const char* member;
    nlohmann::json value;  // null here means "remove the member"
    const char* reason;
  } cases[] = {
      {"schema_version", nullptr, "the member \"schema_version\" is missing"},
      {"schema_version", "1", "the member \"schema_version\" is not an integer"},
      {"schema_version", 1.5, "the member \"schema_version\" is not an integer"},
      {"schema_version", 2, "schema version 2 is not one this version of TAVO knows"},
      {"operation_id", nullptr, "the member \"operation_id\" is missing"},
      {"operation_id", 7, "the member \"operation_id\" is not a string"},
      {"kind", "move", "the kind \"move\" is not \"save\""},
      {"target", nlohmann::json::array(), "the member \"target\" is not a string"},
      {"base_hash", nullptr, "the member \"base_hash\" is missing"},
      {"new_hash", false, "the member \"new_hash\" is not a string"},
      {"phase", "done", "the phase \"done\" is neither \"prepared\" nor \"committed\""},
      {"created_at", nullptr, "the member \"created_at\" is missing"},
      {"temp_name", nlohmann::json::object(), "the member \"temp_name\" is not a string"},
      {"has_previous_state", "true", "the member \"has_previous_state\" is not a boolean"},
      {"has_previous_state", nullptr, "the member \"has_previous_state\" is missing"},
  };
  for (const auto& c : cases) {
    nlohmann::json broken = good;
    // Because null stands for removal, no case sets a member to an explicit JSON null.
    if (c.value.is_null()) {
      broken.erase(c.member);
    } else {
      broken[c.member] = c.value;
    }
    // dump() produces compact JSON, so the parser is also shown to accept text that is not
    // pretty-printed.
    auto parsed = parse_record(broken.dump());
    ASSERT_FALSE(parsed) << c.member;
    EXPECT_EQ(parsed.error(), c.reason);
  }
  // A valid JSON value that is not an object gets its own reason, separate from text that does not
  // parse.
  EXPECT_EQ(parse_record("[1]").error(), "it is not a JSON object");
  // Cutting the pretty text at 40 characters stops it mid-member. Only the fixed start of the
  // reason is compared, since the parser's own detail follows inside the parentheses.
  EXPECT_EQ(parse_record(serialized->substr(0, 40)).error().rfind("it is not valid JSON (", 0), 0u);
}

TEST_F(RecordsTest, ListingKeepsOnlyJsonFilesSortedByName) {
  // Listing before anything was written succeeds with an empty list rather than failing on the
  // absent folder.
  EXPECT_TRUE(list_records(vault)->empty()) << "no recovery folder at all";
  for (const char* id : {"op-b", "op-a", "op-C"})
    ASSERT_TRUE(write_record(vault, sample_record(id)));
  const std::string ops = operations_dir(vault);
  // Each of these names must be rejected by the filter: a different extension, an uppercase
  // extension, a name that is only the extension, a folder, and a dangling link.
  testing::write_text(ops + "/notes.txt", "not a record");
  testing::write_text(ops + "/x.JSON", "not a record");
  testing::write_text(ops + "/.json", "a dot file without extension");
  testing::make_dirs(ops + "/folder.json");
  testing::make_symlink(ops + "/missing-target", ops + "/dangling.json");

  auto listed = list_records(vault);
  ASSERT_TRUE(listed) << *listed.error().detail;
  std::vector<std::string> ids;
  for (const auto& item : *listed) ids.push_back(item.record.operation_id);
  // Sorting by raw bytes puts the uppercase C before the lowercase a.
  EXPECT_EQ(ids, (std::vector<std::string>{"op-C", "op-a", "op-b"}));  // byte order
  EXPECT_EQ(listed->front().file_path, ops + "/op-C.json");
}

TEST_F(RecordsTest, ARecordThatVanishesDuringListingIsSkipped) {
  for (const char* id : {"op-1", "op-2"}) ASSERT_TRUE(write_record(vault, sample_record(id)));
  // The failpoint runs after the names are listed and before the files are read, so op-1 is gone
  // by the time its file would be opened. The listing must skip it rather than fail.
  failpoints::set("records.listed", [&] {
    discard_operation(vault, "op-1");
    return 0;
  });
  auto listed = list_records(vault);
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ(listed->front().record.operation_id, "op-2");
}

TEST_F(RecordsTest, AnUnreadableRecordEndsTheListingNamingItsFile) {
  ASSERT_TRUE(write_record(vault, sample_record("op-1")));
  const std::string file = record_path(vault, "op-2");
  auto full = serialize_record(sample_record("op-2"));
  // Half of the serialized text leaves invalid JSON in a file that the listing will find next to a
  // valid one.
  testing::write_text(file, full->substr(0, full->size() / 2));
  auto listed = list_records(vault);
  ASSERT_FALSE(listed);
  // Unlike a record that vanished, one unreadable record fails the whole listing with
  // RecoveryRequired. The detail names the file, and the error carries no path member.
  EXPECT_EQ(listed.error().code, VaultErrorCode::RecoveryRequired);
  EXPECT_EQ(
      listed.error().detail->rfind(
          "The operation record at " + file + " could not be read: it is not valid JSON (", 0),
      0u)
      << *listed.error().detail;
  EXPECT_FALSE(listed.error().path);
}

TEST_F(RecordsTest, PreviousStatesAreRawBytesAndDiscardRemovesBothFiles) {
  using namespace std::string_literals;
  // The string_literals suffix keeps the embedded NUL bytes, where a plain literal turned into
  // std::string would stop at the first one. Mixing a CR LF pair with NULs makes any text
  // conversion show up as a mismatch.
  const std::string bytes = "\xEF\xBB\xBFline\r\n\0tail\0"s;
  ASSERT_TRUE(write_previous_state(vault, "op-1", bytes));
  ASSERT_TRUE(write_record(vault, sample_record("op-1")));
  EXPECT_EQ(testing::read_text(previous_state_path(vault, "op-1")), bytes);
  EXPECT_EQ(read_previous_state(vault, "op-1").value(), bytes);
  // An absent previous state is a success holding an empty optional, not an error.
  EXPECT_EQ(read_previous_state(vault, "op-2").value(), std::nullopt);

  // Discarding removes both the record file and the previous-state file of the operation.
  discard_operation(vault, "op-1");
  EXPECT_TRUE(records().empty());
  EXPECT_TRUE(previous_states().empty());
  discard_operation(vault, "op-1");  // nothing left: still quiet
}

TEST_F(RecordsTest, IdentifiersAreCheckedBeforeAnyPathIsBuilt) {
  struct Case {
    std::string vault_id;
    std::string operation_id;
    const char* detail;
  } cases[] = {
      {vault.vault_id, "op.1", "A operation id may contain only letters, digits, '-' and '_'"},
      {vault.vault_id, std::string(129, 'x'), "A operation id is too long to be an identifier"},
      {vault.vault_id, "", "A operation id cannot be empty"},
      {"..", "op-1", "A Vault id cannot be a directory reference"},
      {"a/b", "op-1", "A Vault id may contain only letters, digits, '-' and '_'"},
  };
  for (const auto& c : cases) {
    VaultLocation other{c.vault_id, vault.root, vault.app_data_dir};
    // Both writers must return the identical invalid error for the same bad id.
    for (const Status& outcome : {write_record(other, sample_record(c.operation_id)),
                                  write_previous_state(other, c.operation_id, "bytes")}) {
      ASSERT_FALSE(outcome) << c.detail;
      EXPECT_EQ(outcome.error(), VaultError::invalid(c.detail)) << c.detail;
    }
  }
  // A reader given a traversing id refuses it with PathInvalid as well.
  EXPECT_EQ(read_previous_state(vault, "../x").error().code, VaultErrorCode::PathInvalid);
  // This folder would exist had the "a/b" vault id reached path building.
  EXPECT_FALSE(testing::exists(vault.app_data_dir + "/vaults/a"));
}

TEST_F(RecordsTest, ARecoveryFolderThatCannotBeMadeIsReportedWithItsContext) {
  // A plain file where the recovery folder belongs makes folder creation fail, and the detail is
  // prefixed with the step that was running.
  testing::write_text(vault_data_dir(vault) + "/recovery", "a file where the folder belongs");
  auto written = write_record(vault, sample_record());
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().code, VaultErrorCode::NotFound);  // ENOTDIR
  EXPECT_EQ(written.error().detail->rfind("while preparing TAVO's recovery directory: ", 0), 0u)
      << *written.error().detail;
  EXPECT_FALSE(written.error().path);
}

TEST_F(RecordsTest, ARecordThatCannotBeSerializedIsNotWritten) {
  OperationRecord record = sample_record();
  // A byte the serializer refuses in the target makes serialization fail, and no record file may
  // be created.
  record.target = "bad-\xFF.md";
  auto written = write_record(vault, record);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().code, VaultErrorCode::UnknownIo);
  EXPECT_EQ(written.error().detail->rfind("while serializing an operation record: ", 0), 0u);
  EXPECT_TRUE(records().empty());
}

}  // namespace
}  // namespace tavo::vault
