/*
 * Tests recovery drafts: one JSON file per document in a vault's drafts folder, named by draft_key
 * of the path. Writing returns the stored draft and replaces an earlier draft of the same
 * document. Listing reads every draft back sorted by relative path and fails as a whole on any
 * unreadable file. Discarding removes the file for the path text given. The fixture puts the vault
 * and the app data folder inside one temporary folder, and each test checks returned values or the
 * files left on disk.
 */
#include "operations/recovery_drafts.h"

#include <regex>

#include <gtest/gtest.h>

#include "content_hash.h"
#include "operations/operation_records.h"
#include "test_support.h"

namespace tavo::vault {
namespace {

using testing::TempDir;

// The base hash has the prefix plus 64 repeated characters; the tests only pass it through.
const std::string kBase = "sha256:" + std::string(64, 'b');

class RecoveryDraftsTest : public ::testing::Test {
 protected:
  TempDir temp;
  // The app data folder is not created here, so tests can check whether an operation created it.
  VaultLocation vault{"0190aaaa-bbbb-7ccc-8ddd-eeeeffff0000", temp / "vault", temp / "appdata"};

  // Names the expected file the same way drafts are named, from draft_key of the exact text passed
  // in.
  std::string file_for(std::string_view path) const {
    return drafts_dir(vault) + "/" + draft_key(path) + ".json";
  }
  std::vector<std::string> draft_files() const { return testing::list_names(drafts_dir(vault)); }
};

TEST_F(RecoveryDraftsTest, AWrittenDraftIsStoredCompactlyInMemberOrderAndReturned) {
  // Backslashes in the given path are stored as slashes in relativePath, while the markdown keeps
  // its CR LF and non-ASCII text as written.
  auto draft = write_recovery_draft(vault, "Notes\\Plan.md", std::string("doc_x"), kBase,
                                    "# Plan\r\nünïcode");
  ASSERT_TRUE(draft) << *draft.error().detail;
  EXPECT_EQ(draft->schema_version, 1);
  EXPECT_EQ(draft->vault_id, vault.vault_id);
  EXPECT_EQ(draft->relative_path, "Notes/Plan.md");
  EXPECT_EQ(draft->recovery_content_hash, content_hash("# Plan\r\nünïcode"));
  // savedAt is a UTC timestamp to the second and is matched by shape, since its value depends on
  // the clock.
  EXPECT_TRUE(
      std::regex_match(draft->saved_at, std::regex(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}Z)")));
  // Compact JSON with camelCase members in a fixed order and no spaces, unlike the pretty
  // operation records.
  const std::string expected =
      R"({"schemaVersion":1,"vaultId":")" + vault.vault_id +
      R"(","tavoId":"doc_x","relativePath":"Notes/Plan.md","baseContentHash":")" + kBase +
      R"(","recoveryContentHash":")" + draft->recovery_content_hash +
      R"(","markdown":"# Plan\r\nünïcode","savedAt":")" + draft->saved_at + R"("})";
  EXPECT_EQ(testing::read_text(file_for("Notes/Plan.md")), expected);
}

TEST_F(RecoveryDraftsTest, ANullTavoIdLeavesTheMemberOutAndAnEmptyOneIsKept) {
  auto without = write_recovery_draft(vault, "a.md", std::nullopt, kBase, "text");
  auto empty = write_recovery_draft(vault, "b.md", std::string(), kBase, "text");
  ASSERT_TRUE(without && empty);
  // A missing tavo id leaves the member out of both the file and to_json, while an empty string is
  // written as an empty value.
  EXPECT_EQ(testing::read_text(file_for("a.md")).find("tavoId"), std::string::npos);
  EXPECT_FALSE(to_json(*without).contains("tavoId"));
  EXPECT_NE(testing::read_text(file_for("b.md")).find(R"("tavoId":"")"), std::string::npos);
  auto listed = list_recovery_drafts(vault);
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 2u);
  // Listing puts a.md before b.md by relative path, and each listed draft equals what writing
  // returned.
  EXPECT_EQ((*listed)[0], *without);
  EXPECT_EQ((*listed)[1], *empty);
}

TEST_F(RecoveryDraftsTest, TwoWritesOfOneDocumentKeepOneFileHoldingTheSecond) {
  ASSERT_TRUE(write_recovery_draft(vault, "a.md", std::nullopt, kBase, "first"));
  auto second = write_recovery_draft(vault, "a.md", std::nullopt, kBase, "second");
  ASSERT_TRUE(second);
  // The file name comes from the document path alone, so the second write replaces the first.
  EXPECT_EQ(draft_files(), (std::vector<std::string>{draft_key("a.md") + ".json"}));
  auto listed = list_recovery_drafts(vault);
  ASSERT_TRUE(listed);
  EXPECT_EQ(*listed, (std::vector<RecoveryDraft>{*second}));
  // The replacing write leaves no temporary file beside the draft.
  EXPECT_TRUE(testing::temporary_leftovers(drafts_dir(vault)).empty());
}

TEST_F(RecoveryDraftsTest, BackslashAndSlashShareADraftButOnlyTheExactFormDiscardsIt) {
  ASSERT_TRUE(write_recovery_draft(vault, "Notes\\a.md", std::nullopt, kBase, "one"));
  ASSERT_TRUE(write_recovery_draft(vault, "Notes/a.md", std::nullopt, kBase, "two"));
  // Writing normalizes the backslash, so both writes land in one file.
  EXPECT_EQ(draft_files().size(), 1u);
  // Discard hashes the path as given, so the backslash form names another (absent) draft.
  EXPECT_TRUE(discard_recovery_draft(vault, "Notes\\a.md"));
  EXPECT_EQ(draft_files().size(), 1u);
  EXPECT_TRUE(discard_recovery_draft(vault, "Notes/a.md"));
  EXPECT_TRUE(draft_files().empty());
  EXPECT_NE(draft_key("Notes\\a.md"), draft_key("Notes/a.md"));
}

TEST_F(RecoveryDraftsTest, ListingSortsByRelativePathInByteOrder) {
  // Each draft's markdown is its own path; the set covers case, a prefix, a slash and a non-ASCII
  // name.
  for (const char* path : {"z.md", "é.md", "a.md", "a", "B.md", "a/b.md"}) {
    ASSERT_TRUE(write_recovery_draft(vault, path, std::nullopt, kBase, path));
  }
  testing::write_text(drafts_dir(vault) + "/notes.txt", "ignored");
  testing::write_text(drafts_dir(vault) + "/x.JSON", "ignored");
  auto listed = list_recovery_drafts(vault);
  ASSERT_TRUE(listed);
  std::vector<std::string> paths;
  for (const auto& draft : *listed) paths.push_back(draft.relative_path);
  // Byte order puts uppercase before lowercase, a shorter prefix first, a period before a slash,
  // and the multibyte name after every ASCII one. Files not ending in lowercase .json are skipped.
  EXPECT_EQ(paths, (std::vector<std::string>{"B.md", "a", "a.md", "a/b.md", "z.md", "é.md"}));
}

TEST_F(RecoveryDraftsTest, AnEmptyOrNeverCreatedDraftFolderListsNothing) {
  auto listed = list_recovery_drafts(vault);
  ASSERT_TRUE(listed);
  EXPECT_TRUE(listed->empty());
  // Listing a folder that was never made neither fails nor creates the app data folder.
  EXPECT_FALSE(testing::exists(vault.app_data_dir));
  ASSERT_TRUE(ensure_recovery_directories(vault));
  listed = list_recovery_drafts(vault);
  ASSERT_TRUE(listed);
  EXPECT_TRUE(listed->empty());
}

TEST_F(RecoveryDraftsTest, OneBrokenDraftFailsTheWholeListingNamingTheFile) {
  ASSERT_TRUE(write_recovery_draft(vault, "a.md", std::nullopt, kBase, "fine"));
  const std::vector<std::pair<std::string, std::string>> broken = {
      {"truncated", R"({"schemaVersion":1,"vaultId":)"},
      {"not an object", "[1, 2]"},
      {"missing markdown",
       R"({"schemaVersion":1,"vaultId":"v","relativePath":"a","baseContentHash":"b",)"
       R"("recoveryContentHash":"r","savedAt":"s"})"},
      {"mistyped tavoId",
       R"({"schemaVersion":1,"vaultId":"v","tavoId":7,"relativePath":"a","baseContentHash":"b",)"
       R"("recoveryContentHash":"r","markdown":"m","savedAt":"s"})"},
  };
  // A made-up draft name of 64 f characters sits beside a valid draft, and each broken text is
  // written over it in turn.
  const std::string file = drafts_dir(vault) + "/" + std::string(64, 'f') + ".json";
  for (const auto& [label, text] : broken) {
    testing::write_text(file, text);
    auto listed = list_recovery_drafts(vault);
    ASSERT_FALSE(listed) << label;
    // One bad file fails the listing with RecoveryRequired and a detail naming the file; the valid
    // draft is not returned on its own.
    EXPECT_EQ(listed.error().code, VaultErrorCode::RecoveryRequired) << label;
    EXPECT_TRUE(listed.error().detail->starts_with("The recovery draft at " + file +
                                                   " could not be read: "))
        << label << ": " << *listed.error().detail;
  }
}

TEST_F(RecoveryDraftsTest, DiscardingADraftThatDoesNotExistSucceeds) {
  // Discarding an absent draft succeeds both before and after the recovery folders exist.
  EXPECT_TRUE(discard_recovery_draft(vault, "never/written.md"));
  ASSERT_TRUE(ensure_recovery_directories(vault));
  EXPECT_TRUE(discard_recovery_draft(vault, "never/written.md"));
}

TEST_F(RecoveryDraftsTest, EveryOperationRefusesAnUnusableVaultId) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "A Vault id cannot be empty"},
      {"..", "A Vault id cannot be a directory reference"},
      {"a.b", "A Vault id may contain only letters, digits, '-' and '_'"},
      {"../escape", "A Vault id may contain only letters, digits, '-' and '_'"},
      {std::string(129, 'a'), "A Vault id is too long to be an identifier"},
  };
  for (const auto& [id, message] : cases) {
    VaultLocation bad{id, vault.root, vault.app_data_dir};
    // For each bad id, all three operations must return exactly this error, with no path.
    VaultError expected{VaultErrorCode::PathInvalid, message, std::nullopt};
    auto written = write_recovery_draft(bad, "a.md", std::nullopt, kBase, "x");
    ASSERT_FALSE(written) << id;
    EXPECT_EQ(written.error(), expected);
    auto listed = list_recovery_drafts(bad);
    ASSERT_FALSE(listed) << id;
    EXPECT_EQ(listed.error(), expected);
    auto discarded = discard_recovery_draft(bad, "a.md");
    ASSERT_FALSE(discarded) << id;
    EXPECT_EQ(discarded.error(), expected);
  }
  // No refusal created the app data folder.
  EXPECT_FALSE(testing::exists(vault.app_data_dir));
}

TEST_F(RecoveryDraftsTest, TextThatCannotBeSerialisedIsRefusedAndNothingIsWritten) {
  // Markdown the serializer refuses makes the write fail with UnknownIo and leaves no draft file.
  auto written = write_recovery_draft(vault, "a.md", std::nullopt, kBase, "bad \xFF byte");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().code, VaultErrorCode::UnknownIo);
  EXPECT_TRUE(written.error().detail->starts_with("while serializing a recovery draft: "));
  EXPECT_TRUE(draft_files().empty());
}

}  // namespace
}  // namespace tavo::vault
