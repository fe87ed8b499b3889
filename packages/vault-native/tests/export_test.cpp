/*
 * Exercises exporting a vault into an absolute destination, where the copy lands in a folder named
 * after the root's last path component. Plain content copies only ordinary files and folders.
 * Portable mode also keeps the control file and the readme, so the copy opens as the same vault.
 * The tests check the counts, the skipped list and its JSON, the copied tree, and the refusals for
 * destinations inside the vault, existing targets, relative destinations and roots without a
 * usable name.
 */
#include "operations/export.h"

#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "library_support.h"
#include "operations/control_file.h"
#include "operations/lifecycle.h"

namespace tavo::vault {
namespace {

using testing::LibraryTest;
using testing::read_text;
using Strings = std::vector<std::string>;

namespace fs = std::filesystem;

class ExportTest : public LibraryTest {
 protected:
  // The three plain files hold 5, 4 and 3 bytes, the 12 bytes that both modes count. docs/link
  // points back into the vault but is still skipped. The extra control-directory entries are ones
  // that portable mode must leave out.
  ExportTest() {
    file("Notes/a.md", "alpha");
    file("docs/readme.txt", "doc!");
    link("../Notes", "docs/link");
    file("top.md", "top");
    file(".tavo/threads/t1.json", "{}");
    file(".tavo/vault-retired-0190.json", "{}");
    link("vault.json", ".tavo/shortcut");
  }

  std::string backup = temp / "Backup";

  // This uses EXPECT rather than ASSERT because gtest's fatal assertions need a void function. A
  // failed export returns an empty result, so later checks fail instead of reading a value that is
  // not there.
  ExportResult export_to(const std::string& destination, ExportMode mode) {
    auto result = vault_export(root, destination, mode);
    EXPECT_TRUE(result) << (result ? "" : result.error().detail.value_or(""));
    return result ? *result : ExportResult{};
  }
};

std::uint64_t size_of(const std::string& path) { return fs::file_size(path); }

TEST_F(ExportTest, PlainContentLeavesOutTheControlDirectoryAndLinks) {
  const ExportResult result = export_to(backup, ExportMode::PlainContent);
  EXPECT_EQ(result.destination, backup + "/Vault");
  EXPECT_EQ(result.files_copied, 3u);
  EXPECT_EQ(result.bytes_copied, 12u);
  // Plain mode reports the whole control directory as one skipped entry, not file by file.
  EXPECT_EQ(result.skipped, (std::vector<SkippedItem>{{".tavo", SkipReason::TavoDirectory},
                                                      {"docs/link", SkipReason::UnsupportedLink}}));
  EXPECT_EQ(to_json(result).dump(), R"({"destination":")" + backup +
                                        R"(/Vault","filesCopied":3,"bytesCopied":12,)"
                                        R"("skipped":[{"path":".tavo","reason":"tavo-directory"},)"
                                        R"({"path":"docs/link","reason":"unsupported-link"}]})");

  const std::string copy = backup + "/Vault";
  EXPECT_EQ(testing::list_names(copy), (Strings{"Notes", "docs", "top.md"}));
  EXPECT_EQ(testing::list_names(copy + "/docs"), (Strings{"readme.txt"}));
  EXPECT_EQ(read_text(copy + "/Notes/a.md"), "alpha");
  // Without its control directory, the copy is not a vault.
  EXPECT_FALSE(is_vault(copy));
}

TEST_F(ExportTest, PortableVaultKeepsOnlyTheControlFileAndReadmeAndOpensAsTheSameVault) {
  const ExportResult result = export_to(backup, ExportMode::PortableVault);
  const std::uint64_t control_bytes =
      size_of(at(".tavo/README.md")) + size_of(at(".tavo/vault.json"));
  // Five files are copied: the three plain ones plus README.md and vault.json. The link inside the
  // control directory counts as not a durable record rather than as a link, and threads is skipped
  // as a single entry.
  EXPECT_EQ(result.files_copied, 5u);
  EXPECT_EQ(result.bytes_copied, 12u + control_bytes);
  EXPECT_EQ(result.skipped, (std::vector<SkippedItem>{
                                {".tavo/shortcut", SkipReason::NotADurableRecord},
                                {".tavo/threads", SkipReason::NotADurableRecord},
                                {".tavo/vault-retired-0190.json", SkipReason::NotADurableRecord},
                                {"docs/link", SkipReason::UnsupportedLink}}));
  const std::string copy = backup + "/Vault";
  EXPECT_EQ(testing::list_names(copy + "/.tavo"), (Strings{"README.md", "vault.json"}));
  EXPECT_EQ(read_text(copy + "/.tavo/vault.json"), read_text(at(".tavo/vault.json")));

  VaultRegistry registry(temp / "app-data");
  // Opening the copy reports Opened with the source's vault id, not a newly made vault.
  auto opened = vault_open(registry, copy, false);
  ASSERT_TRUE(opened) << opened.error().detail.value_or("");
  EXPECT_EQ(opened->origin, VaultOrigin::Opened);
  EXPECT_EQ(opened->descriptor.vault_id, read_control(root)->vault_id);
  ASSERT_TRUE(vault_close(registry, opened->descriptor.vault_id));
}

TEST_F(ExportTest, AVaultCannotBeExportedIntoItselfHoweverTheDestinationIsSpelled) {
  testing::make_symlink(root, temp / "alias");
  // Every spelling resolves into the vault: a trailing slash or dot, a .. detour, subfolders that
  // do not exist yet, a missing parent outside the vault, a link to the vault, and a link inside
  // it to Notes. None of them may create the not-yet folder or anything in the vault.
  const Strings destinations = {
      root,
      root + "/",
      root + "/./",
      temp / "Vault/../Vault",
      root + "/Notes",
      root + "/New/Deeper",
      root + "/missing/../Notes",
      temp / "not-yet/../Vault/x",
      temp / "alias/New",
      root + "/docs/link/Inner",
  };
  const Strings before = testing::list_names(root);
  for (const auto& destination : destinations) {
    auto refused = vault_export(root, destination, ExportMode::PlainContent);
    ASSERT_FALSE(refused) << destination;
    EXPECT_EQ(refused.error(), VaultError::invalid(std::string(kExportIntoItself))) << destination;
  }
  EXPECT_EQ(testing::list_names(root), before) << "nothing was created";
  EXPECT_FALSE(testing::exists(temp / "not-yet"));
}

TEST_F(ExportTest, AnExistingExportFolderIsRefusedIncludingTheVaultItself) {
  export_to(backup, ExportMode::PlainContent);
  // The export target is backup/Vault, which the first export made, so a second export is refused
  // in either mode.
  auto again = vault_export(root, backup, ExportMode::PortableVault);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(),
            VaultError::make(VaultErrorCode::AlreadyExists,
                             backup + "/Vault already exists. Choose another folder."));

  // Exporting into the vault's own parent would target the vault folder itself, which exists, so
  // this gets the already-exists refusal.
  auto into_parent = vault_export(root, temp.path(), ExportMode::PlainContent);
  ASSERT_FALSE(into_parent);
  EXPECT_EQ(into_parent.error(),
            VaultError::make(VaultErrorCode::AlreadyExists,
                             temp / "Vault already exists. Choose another folder."));
}

TEST_F(ExportTest, RefusesDestinationsAndRootsItCannotUse) {
  for (const char* destination : {"", "Backup", "./Backup"}) {
    auto refused = vault_export(root, destination, ExportMode::PlainContent);
    ASSERT_FALSE(refused) << destination;
    EXPECT_EQ(refused.error(), VaultError::invalid(std::string(kExportDestinationNotAbsolute)));
  }
  // / has no last component to name the export, and a root whose name is not UTF-8 cannot be used
  // either. Neither refusal creates backup.
  for (const std::string& bad_root : {std::string("/"), temp / "bad\xff"}) {
    auto refused = vault_export(bad_root, backup, ExportMode::PlainContent);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), VaultError::invalid(std::string(kNoUsableExportName)));
  }
  EXPECT_FALSE(testing::exists(backup));
}

TEST(ExportEmptyVaultTest, PlainContentOfAnEmptyVaultCopiesNothingAndSkipsTheControlDirectory) {
  testing::TempDir temp;
  const std::string root = temp / "Shelf/Empty";
  testing::make_dirs(root);
  ASSERT_TRUE(write_control(root, new_control_record()));
  // A destination that contains the Vault is fine.
  auto result = vault_export(root, temp.path(), ExportMode::PlainContent);
  ASSERT_TRUE(result) << result.error().detail.value_or("");
  // The folder is named Empty after the root's last component, and the control directory is the
  // only skipped item.
  EXPECT_EQ(result->destination, temp / "Empty");
  EXPECT_EQ(result->files_copied, 0u);
  EXPECT_EQ(result->bytes_copied, 0u);
  EXPECT_EQ(result->skipped, (std::vector<SkippedItem>{{".tavo", SkipReason::TavoDirectory}}));
  EXPECT_TRUE(testing::list_names(temp / "Empty").empty());
}

TEST_F(ExportTest, CopiesKeepPermissionBits) {
  file("private.md", "mine");
  // Only the owner can read and write, and the copy must carry exactly these bits.
  fs::permissions(at("private.md"), fs::perms::owner_read | fs::perms::owner_write);
  export_to(backup, ExportMode::PlainContent);
  EXPECT_EQ(fs::status(backup + "/Vault/private.md").permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(ExportTest, LeavesOutNamesThatAreNotUtf8AndPipesWithoutWaitingOnThem) {
  file("Notes/bad\xff.md", "lost");
  ASSERT_EQ(::mkfifo(at("Notes/pipe").c_str(), 0600), 0);
  const ExportResult result = export_to(backup, ExportMode::PlainContent);
  EXPECT_EQ(result.files_copied, 3u);
  // The non-UTF-8 name and the pipe are left out without being reported, and copying does not
  // block on the pipe.
  EXPECT_EQ(result.skipped.size(), 2u) << "only .tavo and the link are reported";
  EXPECT_EQ(testing::list_names(backup + "/Vault/Notes"), (Strings{"a.md"}));
}

}  // namespace
}  // namespace tavo::vault
