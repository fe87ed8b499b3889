/*
 * Exercises renaming and moving Vault entries, checking both the refusals and the paths returned
 * on success. Refusals are checked in the order their checks fire. The fixture builds a small tree
 * of notes, a subfolder, a plain file and three links. expect_refusals runs a table of refused
 * calls through either operation. It then compares the root, Notes and control-directory listings
 * with their earlier state, so every refusal is also shown to change nothing on disk.
 */
#include "operations/relocate.h"

#include <gtest/gtest.h>

#include "library_support.h"
#include "paths.h"

namespace tavo::vault {
namespace {

using testing::LibraryTest;
using testing::read_text;
using testing::set_modified;
using Strings = std::vector<std::string>;

// One expected refusal: the arguments passed to the operation, and the error code, detail and path
// it must report.
struct Refusal {
  const char* path;
  const char* other;  // the new name, or the destination folder
  VaultErrorCode code;
  std::string detail;
  std::string error_path;
};

class RelocateTest : public LibraryTest {
 protected:
  RelocateTest() {
    file("top.md", "top");
    file("Notes/a.md", "alpha");
    file("Notes/taken.md", "taken");
    file("Notes/Sub/deep.md", "deep");
    file("plain.txt");
    // ctl leads to the control directory, self to the Vault folder itself, and dangling.md to a
    // name that does not exist.
    link(".tavo", "ctl");
    link(".", "self");
    link("nowhere", "dangling.md");
  }

  using Operation = Result<LibraryEntry> (*)(const std::string&, std::string_view,
                                             std::string_view);

  // Operation takes the Vault root, the entry path, and the new name or destination folder, which
  // fits both vault_rename_entry and vault_move_entry.
  void expect_refusals(const std::vector<Refusal>& cases, Operation operation) {
    // The snapshots are taken once, before any case runs, so the final checks cover the whole
    // table.
    const Strings before_root = testing::list_names(root);
    const Strings before_notes = testing::list_names(at("Notes"));
    for (const auto& c : cases) {
      const std::string label = std::string(c.path) + " -> " + c.other;
      auto refused = operation(root, c.path, c.other);
      ASSERT_FALSE(refused) << label;
      EXPECT_EQ(refused.error().code, c.code) << label;
      EXPECT_EQ(refused.error().detail, c.detail) << label;
      EXPECT_EQ(refused.error().path, c.error_path) << label;
    }
    EXPECT_EQ(testing::list_names(root), before_root) << "a refusal changes nothing";
    EXPECT_EQ(testing::list_names(at("Notes")), before_notes);
    // The control directory must still hold exactly its two files after every refused call.
    EXPECT_EQ(testing::list_names(at(".tavo")), (Strings{"README.md", "vault.json"}));
  }
};

TEST_F(RelocateTest, RenameRefusalsComeInOrderWithTheirMessageAndPath) {
  // The rows follow the order in which checks fire. A separator in the new name is reported even
  // for a nonexistent source in .tavo, and control-directory checks come before existence checks.
  // An empty new name reports "Notes/", the parent plus an empty segment. Name clashes report the
  // would-be new path. The dangling link is refused only by the move itself, with the OS error,
  // because nothing earlier sees its missing target as an occupant.
  expect_refusals(
      {
          {"Notes/a.md", "x/b.md", VaultErrorCode::PathInvalid, std::string(kNameHasSeparator),
           "x/b.md"},
          {".tavo/x", "y\\b.md", VaultErrorCode::PathInvalid, std::string(kNameHasSeparator),
           "y\\b.md"},
          {".tavo/vault.json", "v.json", VaultErrorCode::PathInvalid,
           std::string(kControlDirectoryRefusal), ".tavo/vault.json"},
          {"top.md", ".tavo", VaultErrorCode::PathInvalid, std::string(kControlDirectoryRefusal),
           ".tavo"},
          {"Notes/a.md", "", VaultErrorCode::PathInvalid,
           "A Vault path cannot contain an empty segment", "Notes/"},
          {"Notes/gone.md", "b.md", VaultErrorCode::NotFound,
           "while resolving a Vault path: No such file or directory (os error 2)", "Notes/gone.md"},
          {"Notes/a.md", "taken.md", VaultErrorCode::AlreadyExists, std::string(kNameTaken),
           "Notes/taken.md"},
          {"Notes/a.md", "Sub", VaultErrorCode::AlreadyExists, std::string(kNameTaken),
           "Notes/Sub"},
          // Links that lead to the control directory or to the Vault folder itself.
          {"ctl", "records", VaultErrorCode::PathInvalid, std::string(kControlDirectoryRefusal),
           "ctl"},
          {"self", "renamed", VaultErrorCode::PathInvalid, std::string(kVaultFolderRefusal),
           "self"},
          // A link with no target still occupies its name; the rename never replaces it.
          {"top.md", "dangling.md", VaultErrorCode::AlreadyExists,
           "while moving an item: File exists (os error 17)", "dangling.md"},
      },
      &vault_rename_entry);
  // taken.md still holds its own text, so the clash did not overwrite it.
  EXPECT_EQ(read_text(at("Notes/taken.md")), "taken");
}

TEST_F(RelocateTest, RenamesWithinTheFolderIncludingACaseOnlyChange) {
  auto renamed = vault_rename_entry(root, "Notes/a.md", "b.md");
  ASSERT_TRUE(renamed) << renamed.error().detail.value_or("");
  EXPECT_EQ(renamed->path, "Notes/b.md");
  EXPECT_EQ(renamed->name, "b.md");
  EXPECT_EQ(read_text(at("Notes/b.md")), "alpha");

  // A change of letter case alone is accepted as a rename, not refused as a clash with the
  // existing name.
  auto recased = vault_rename_entry(root, "Notes/b.md", "B.md");
  ASSERT_TRUE(recased) << recased.error().detail.value_or("");
  EXPECT_EQ(recased->path, "Notes/B.md");
  EXPECT_EQ(testing::list_names(at("Notes")), (Strings{"B.md", "Sub", "taken.md"}));

  auto in_root = vault_rename_entry(root, "top.md", "Top Story.md");
  ASSERT_TRUE(in_root);
  EXPECT_EQ(in_root->path, "Top Story.md");

  auto folder = vault_rename_entry(root, "Notes/Sub", "Inner");
  ASSERT_TRUE(folder);
  EXPECT_EQ(folder->kind, EntryKind::Folder);
  EXPECT_EQ(read_text(at("Notes/Inner/deep.md")), "deep");
}

TEST_F(RelocateTest, RenamingToTheSameNameAnswersTheUnchangedEntry) {
  // The time is set in seconds and reported in milliseconds: 1'600'000'000 s becomes
  // 1'600'000'000'000 ms, so the entry returned describes the untouched file.
  set_modified(at("Notes/a.md"), 1'600'000'000);
  auto same = vault_rename_entry(root, "Notes/a.md", "a.md");
  ASSERT_TRUE(same);
  EXPECT_EQ(same->path, "Notes/a.md");
  EXPECT_EQ(same->modified_at, 1'600'000'000'000u);
  EXPECT_EQ(read_text(at("Notes/a.md")), "alpha");
}

TEST_F(RelocateTest, MoveRefusalsComeInOrderWithTheirMessageAndPath) {
  // A trailing slash or an empty path names nothing to move. In the into-itself rows the error
  // path is the destination plus the moved name, for example Notes/Sub/Notes. Moving into self,
  // the link to the Vault folder, lands on top.md itself and is reported as a taken name.
  // plain.txt as a destination fails at the OS move with Not a directory, under the NotFound code.
  expect_refusals(
      {
          {"Notes/", "Sub", VaultErrorCode::PathInvalid, std::string(kNothingToMove), "Notes/"},
          {"", "Notes", VaultErrorCode::PathInvalid, std::string(kNothingToMove), ""},
          {"Notes", "Notes/Sub", VaultErrorCode::PathInvalid, std::string(kMoveIntoItself),
           "Notes/Sub/Notes"},
          {"Notes", "Notes", VaultErrorCode::PathInvalid, std::string(kMoveIntoItself),
           "Notes/Notes"},
          {"top.md", "Missing", VaultErrorCode::NotFound, std::string(kDestinationGone),
           "Missing/top.md"},
          {"top.md", ".tavo", VaultErrorCode::PathInvalid, std::string(kControlDirectoryRefusal),
           ".tavo/top.md"},
          {"top.md", "ctl", VaultErrorCode::PathInvalid, std::string(kControlDirectoryRefusal),
           "ctl/top.md"},
          {"top.md", "self", VaultErrorCode::AlreadyExists, std::string(kNameTaken), "self/top.md"},
          {"top.md", "plain.txt", VaultErrorCode::NotFound,
           "while moving an item: Not a directory (os error 20)", "plain.txt/top.md"},
      },
      &vault_move_entry);
}

TEST_F(RelocateTest, MovesIntoFoldersAndToTheRoot) {
  // A backslash destination is accepted. The returned path keeps the destination as given,
  // followed by /top.md, while the file really lands in Notes/Sub.
  auto into = vault_move_entry(root, "top.md", "Notes\\Sub");
  ASSERT_TRUE(into) << into.error().detail.value_or("");
  EXPECT_EQ(into->path, "Notes\\Sub/top.md");
  EXPECT_EQ(read_text(at("Notes/Sub/top.md")), "top");

  // An empty destination means the Vault root.
  auto to_root = vault_move_entry(root, "Notes/a.md", "");
  ASSERT_TRUE(to_root);
  EXPECT_EQ(to_root->path, "a.md");
  EXPECT_FALSE(testing::exists(at("Notes/a.md")));

  auto folder = vault_move_entry(root, "Notes/Sub", "");
  ASSERT_TRUE(folder);
  EXPECT_EQ(folder->path, "Sub");
  EXPECT_EQ(read_text(at("Sub/deep.md")), "deep");
}

TEST_F(RelocateTest, APathEndingAtALinkActsOnTheLinksTarget) {
  link("Notes/a.md", "alias.md");
  auto renamed = vault_rename_entry(root, "alias.md", "renamed.md");
  ASSERT_TRUE(renamed);
  EXPECT_EQ(read_text(at("renamed.md")), "alpha");
  EXPECT_FALSE(testing::exists(at("Notes/a.md")));
}

}  // namespace
}  // namespace tavo::vault
