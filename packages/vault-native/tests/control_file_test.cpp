/*
 * Checks the vault control file .tavo/vault.json. write_control writes a fixed six-line JSON text
 * and a README, keeps an existing README, and never replaces an existing control file.
 * read_control accepts extra keys, any key order and CRLF line ends. It still checks format,
 * schema_version, vault_id and created_at, and refuses a bad file as VaultUnavailable with a fixed
 * detail message. new_control_record and the id helpers make time-ordered version 7 ids and
 * whole-second UTC times. The fixture writes raw bytes to the control path, so malformed files can
 * be fed to read_control.
 */
#include "operations/control_file.h"

#include <regex>

#include <gtest/gtest.h>

#include "ids.h"
#include "test_support.h"

namespace tavo::vault {
namespace {

using testing::TempDir;

class ControlFileTest : public ::testing::Test {
 protected:
  TempDir temp;
  std::string control() const { return temp / ".tavo/vault.json"; }
  void store(std::string_view bytes) const { testing::write_text(control(), bytes); }
};

TEST_F(ControlFileTest, WritesTheExactSixLineControlFileAndTheReadme) {
  // The record's fields are given in a different order from the file's keys; the written key order
  // is fixed regardless.
  ControlRecord record{"tavo-vault", "0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b", "2026-12-13T09:05:07Z",
                       1};
  ASSERT_TRUE(write_control(temp.path(), record));
  // Exact bytes: two-space indent, keys in a fixed order, and a final newline.
  EXPECT_EQ(testing::read_text(control()),
            "{\n"
            "  \"format\": \"tavo-vault\",\n"
            "  \"schema_version\": 1,\n"
            "  \"vault_id\": \"0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b\",\n"
            "  \"created_at\": \"2026-12-13T09:05:07Z\"\n"
            "}\n");
  const std::string readme = testing::read_text(temp / ".tavo/README.md");
  // rfind with position 0 can only match at the start, so comparing the result to 0 tests for a
  // prefix.
  EXPECT_EQ(readme.rfind("# This is a TAVO Vault\n", 0), 0u);
  for (const char* part :
       {"## What is in this folder", "## What you should know",
        "**Your documents are ordinary Markdown files.**",
        "**Your images and attachments are ordinary files.**",
        "**`.tavo/` holds TAVO's own records**",
        "**`.tavo/` never holds the only copy of your writing.**",
        "**Avoid editing `.tavo/` by hand while TAVO is running.**",
        "**These files are not encrypted by TAVO.**",
        "**TAVO's index and caches are not stored here.**"}) {
    EXPECT_NE(readme.find(part), std::string::npos) << part;
  }
  // The README uses LF line ends only.
  EXPECT_EQ(readme.find('\r'), std::string::npos);
  EXPECT_TRUE(is_vault(temp.path()));

  auto back = read_control(temp.path());
  ASSERT_TRUE(back) << back.error().detail.value_or("");
  EXPECT_EQ(back->vault_id, record.vault_id);
  EXPECT_EQ(back->created_at, record.created_at);
}

TEST_F(ControlFileTest, KeepsAnExistingReadmeAndNeverReplacesAControlFile) {
  testing::write_text(temp / ".tavo/README.md", "my own notes");
  ASSERT_TRUE(write_control(temp.path(), new_control_record()));
  EXPECT_EQ(testing::read_text(temp / ".tavo/README.md"), "my own notes");

  const std::string before = testing::read_text(control());
  auto again = write_control(temp.path(), new_control_record());
  ASSERT_FALSE(again.has_value());
  EXPECT_EQ(again.error().code, VaultErrorCode::AlreadyExists);
  // The detail names the full control path, while the error path is the one relative to the vault.
  EXPECT_EQ(again.error().detail, control() + " already exists");
  EXPECT_EQ(again.error().path, ".tavo/vault.json");
  EXPECT_EQ(testing::read_text(control()), before);
}

TEST_F(ControlFileTest, ReportsWhereCreationFails) {
  // A file standing where the .tavo folder belongs blocks creation, and the error points at
  // ".tavo".
  testing::write_text(temp / ".tavo", "a file where the folder belongs");
  auto written = write_control(temp.path(), new_control_record());
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error().path, ".tavo");
  EXPECT_EQ(written.error().detail->rfind("while creating .tavo: ", 0), 0u);
  EXPECT_FALSE(is_vault(temp.path()));
}

TEST_F(ControlFileTest, NewRecordsCarryAVersion7IdAndAWholeSecondUtcTime) {
  ControlRecord record = new_control_record();
  EXPECT_EQ(record.format, "tavo-vault");
  EXPECT_EQ(record.schema_version, 1u);
  // The 13th hex digit is the version, 7. The first digit of the fourth group is the variant and
  // must be 8, 9, a or b.
  EXPECT_TRUE(std::regex_match(
      record.vault_id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-7[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
      << record.vault_id;
  EXPECT_TRUE(std::regex_match(record.created_at,
                               std::regex(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}Z)")))
      << record.created_at;
  EXPECT_NE(new_control_record().vault_id, record.vault_id);
}

TEST(IdsTest, FormatsInstantsAndTimeOrderedIds) {
  EXPECT_EQ(format_utc_time(0), "1970-01-01T00:00:00Z");
  // Negative times are clamped to the epoch rather than formatted before 1970.
  EXPECT_EQ(format_utc_time(-5), "1970-01-01T00:00:00Z");
  EXPECT_EQ(format_utc_time(951782400), "2000-02-29T00:00:00Z");
  EXPECT_EQ(format_utc_time(1797152707), "2026-12-13T09:05:07Z");
  const std::uint8_t random[10] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
  // The 48-bit time 0x0190a1b2c3d4 fills the first twelve digits. The version nibble is forced to
  // 7, and the variant bits to 10, which turn an all-ones random byte 0xff into 0xbf. That gives
  // 7fff-bfff.
  EXPECT_EQ(uuid_v7_from(0x0190a1b2c3d4ULL, random), "0190a1b2-c3d4-7fff-bfff-ffffffffffff");
  const std::uint8_t zero[10] = {};
  // With the same random bytes, a later time gives a string that sorts later.
  EXPECT_LT(uuid_v7_from(1000, zero), uuid_v7_from(1001, zero)) << "ids sort by creation time";
}

// Extra keys are ignored, key order does not matter and CRLF is accepted. vault_id is kept
// exactly, and created_at is only checked for being non-blank.
TEST_F(ControlFileTest, ReadsTolerantlyExtraKeysOtherOrderAndCrlf) {
  store("{\r\n  \"created_at\": \"whenever\",\r\n  \"extra\": [1, 2],\r\n"
        "  \"vault_id\": \" id with blanks \",\r\n  \"schema_version\": 1,\r\n"
        "  \"format\": \"tavo-vault\"\r\n}\r\n");
  auto record = read_control(temp.path());
  ASSERT_TRUE(record) << record.error().detail.value_or("");
  EXPECT_EQ(record->vault_id, " id with blanks ") << "stored exactly, not trimmed";
  EXPECT_EQ(record->created_at, "whenever") << "the time's format is not checked";
  EXPECT_EQ(record->schema_version, 1u);
}

// Builds a compact JSON object from raw JSON texts, so callers pass string values with their
// quotes. An empty argument leaves the key out entirely. Example: control_with("\"a\"", "", "",
// "") gives {"format":"a"}.
std::string control_with(std::string_view format, std::string_view version,
                         std::string_view vault_id, std::string_view created_at) {
  std::string text = "{";
  auto add = [&](std::string_view key, std::string_view value) {
    if (value.empty()) return;
    // text.size() > 1 means a key already follows the opening brace, so a comma is needed first.
    if (text.size() > 1) text += ",";
    text += "\"" + std::string(key) + "\":" + std::string(value);
  };
  add("format", format);
  add("schema_version", version);
  add("vault_id", vault_id);
  add("created_at", created_at);
  return text + "}";
}

TEST_F(ControlFileTest, RefusesUnusableControlFilesWithTheirMessages) {
  const std::string kFormat = "\"tavo-vault\"";
  const std::string kId = "\"id-1\"";
  const std::string kTime = "\"2026-01-01T00:00:00Z\"";
  const std::string unusable_version = ".tavo/vault.json has an unusable schema_version";
  // A format that is not a JSON string is shown as "", and quotes inside a format are escaped in
  // the message. schema_version must be a positive JSON integer: 1.0, 0, -1, "1", missing and null
  // are all unusable, while 2 gets the newer-version message. vault_id and created_at must be
  // non-blank strings.
  const std::pair<std::string, std::string> cases[] = {
      {"[1, 2]", ".tavo/vault.json must contain a JSON object"},
      {"\"text\"", ".tavo/vault.json must contain a JSON object"},
      {control_with("\"other\"", "1", kId, kTime),
       ".tavo/vault.json is not a TAVO Vault control file (format: \"other\")"},
      {control_with("", "1", kId, kTime),
       ".tavo/vault.json is not a TAVO Vault control file (format: \"\")"},
      {control_with("7", "1", kId, kTime),
       ".tavo/vault.json is not a TAVO Vault control file (format: \"\")"},
      {control_with("\"say \\\"hi\\\"\"", "1", kId, kTime),
       ".tavo/vault.json is not a TAVO Vault control file (format: \"say \\\"hi\\\"\")"},
      {control_with(kFormat, "1.0", kId, kTime), unusable_version},
      {control_with(kFormat, "0", kId, kTime), unusable_version},
      {control_with(kFormat, "-1", kId, kTime), unusable_version},
      {control_with(kFormat, "\"1\"", kId, kTime), unusable_version},
      {control_with(kFormat, "", kId, kTime), unusable_version},
      {control_with(kFormat, "null", kId, kTime), unusable_version},
      {control_with(kFormat, "2", kId, kTime),
       "This Vault was created by a newer version of TAVO (schema 2; this version supports 1). "
       "Update TAVO to open it."},
      {control_with(kFormat, "1", "\"   \"", kTime), ".tavo/vault.json has no usable vault_id"},
      {control_with(kFormat, "1", "", kTime), ".tavo/vault.json has no usable vault_id"},
      {control_with(kFormat, "1", "42", kTime), ".tavo/vault.json has no usable vault_id"},
      {control_with(kFormat, "1", kId, "\"\""), ".tavo/vault.json has an unusable created_at"},
      {control_with(kFormat, "1", kId, "\" \\t\""), ".tavo/vault.json has an unusable created_at"},
      {control_with(kFormat, "1", kId, ""), ".tavo/vault.json has an unusable created_at"},
  };
  // Each case overwrites the same file. None of these refusals carries a path.
  for (const auto& [bytes, detail] : cases) {
    store(bytes);
    auto record = read_control(temp.path());
    ASSERT_FALSE(record.has_value()) << bytes;
    EXPECT_EQ(record.error().code, VaultErrorCode::VaultUnavailable) << bytes;
    EXPECT_EQ(record.error().detail, detail) << bytes;
    EXPECT_FALSE(record.error().path.has_value()) << bytes;
  }
}

TEST_F(ControlFileTest, ReportsInvalidJsonWithLineAndColumnAndAMissingFileAsNotFound) {
  // Nothing was written yet, so a missing control file is NotFound with the relative path, and the
  // folder is not a vault.
  auto missing = read_control(temp.path());
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().code, VaultErrorCode::NotFound);
  EXPECT_EQ(missing.error().detail->rfind("while reading .tavo/vault.json: ", 0), 0u);
  EXPECT_EQ(missing.error().path, ".tavo/vault.json");
  EXPECT_FALSE(is_vault(temp.path()));

  // The unquoted value on the second line makes the JSON invalid, so the detail must give its line
  // and column.
  store("{\n  \"format\": tavo\n}");
  auto broken = read_control(temp.path());
  ASSERT_FALSE(broken.has_value());
  EXPECT_EQ(broken.error().code, VaultErrorCode::VaultUnavailable);
  const std::string& detail = *broken.error().detail;
  EXPECT_EQ(detail.rfind(".tavo/vault.json is not valid JSON: ", 0), 0u) << detail;
  EXPECT_NE(detail.find("line 2"), std::string::npos) << detail;
  EXPECT_NE(detail.find("column"), std::string::npos) << detail;
}

}  // namespace
}  // namespace tavo::vault
