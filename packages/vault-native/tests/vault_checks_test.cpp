/*
 * Tests the Vault lifecycle checks by comparing each refusal whole (code, detail and path) with
 * the expected VaultError. The LifecycleTest fixture supplies the temporary folders, the registry
 * and the app data folder. The local helpers build the expected errors and pull the error out of a
 * Result. Further tests cover an overlap that only the registry sees, known roots that must not
 * block, lock failures, the entry limit of the nesting walk and final_component.
 */
#include "operations/vault_checks.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "lifecycle_support.h"
#include "operations/control_file.h"
#include "operations/lifecycle_messages.h"
#include "operations/vault_lock.h"

namespace tavo::vault {
namespace {

namespace messages = lifecycle_messages;
using testing::exists;
using testing::kSampleVaultId;
using testing::LifecycleTest;
using testing::make_symlink;
using testing::write_text;
using testing::write_vault_control;

// A success is recorded as a test failure and yields a default VaultError, so the comparison that
// follows fails too instead of reading an absent error.
template <class T>
VaultError failure_of(const Result<T>& result) {
  if (result.has_value()) {
    ADD_FAILURE() << "expected a refusal";
    return VaultError{};
  }
  return result.error();
}

VaultError error_of(VaultErrorCode code, std::string_view detail,
                    std::optional<std::string> path = std::nullopt) {
  return VaultError::make(code, std::string(detail), std::move(path));
}

// The expected refusal for a folder at or below an existing Vault: the detail quotes that Vault's
// name and the path is its root.
VaultError inside(const std::string& ancestor, std::string_view name) {
  return error_of(VaultErrorCode::AlreadyExists,
                  "This folder is already inside ‘" + std::string(name) +
                      "’. Open that Vault, or disconnect it and stop using it as a Vault first.",
                  ancestor);
}

// run makes the call lazily, so any setup inside it happens in case order.
struct RefusalCase {
  std::string name;
  std::function<VaultError()> run;
  VaultError expected;
};

TEST_F(LifecycleTest, RefusesEveryBadChoiceWithItsMessageAndPath) {
  const std::string id(kSampleVaultId);
  const std::string vault = folder("Vault");
  write_vault_control(vault);
  const std::string inner = folder("Vault/Chapters");
  const std::string open_root = folder("OpenOne");
  const std::string other_id = "0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5d";
  write_vault_control(open_root, other_id);
  // OpenOne gets its own id and is opened here, so later cases meet a Vault the registry already
  // holds.
  ASSERT_TRUE(vault_open(registry, open_root, false).has_value());
  const std::string holder = folder("Holder");
  write_vault_control(folder("Holder/Nested"));
  write_text(temp / "file.txt", "x");
  // Passed as the roots the Studio knows. With it, a choice inside OpenOne is refused as an
  // overlap; without it, the same choice gets the inside-a-Vault refusal.
  const std::vector<std::string> known{open_root};

  std::vector<RefusalCase> cases = {
      {"no folder chosen", [&] { return failure_of(vault_create(registry, " \t")); },
       error_of(VaultErrorCode::VaultUnavailable, "No folder was selected")},
      {"relative root", [&] { return failure_of(vault_open(registry, "Notes", true)); },
       VaultError::invalid("A Vault root must be an absolute path chosen through the picker")},
      {"missing folder", [&] { return failure_of(vault_open(registry, temp / "missing", true)); },
       VaultError::from_system(SystemError{ENOENT, {}}, "while resolving the selected folder")},
      {"a file", [&] { return failure_of(vault_create(registry, temp / "file.txt")); },
       error_of(VaultErrorCode::VaultUnavailable, "The selected path is not a folder")},
      {"create on a Vault", [&] { return failure_of(vault_create(registry, vault)); },
       error_of(VaultErrorCode::AlreadyExists, messages::kAlreadyAVault)},
      {"create inside a Vault", [&] { return failure_of(vault_create(registry, inner)); },
       inside(vault, "Vault")},
      {"open a folder inside a Vault",
       [&] { return failure_of(vault_open(registry, inner, true)); }, inside(vault, "Vault")},
      {"open a Vault inside a Vault",
       [&] {
         // The nested Vault is written inside the case, so it exists only from this case onward.
         write_vault_control(folder("Vault/Inner"), "0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5e");
         return failure_of(vault_open(registry, vault + "/Inner", false));
       },
       inside(vault, "Vault")},
      {"create inside an open Vault the Studio knows",
       [&] { return failure_of(vault_create(registry, folder("OpenOne/Sub"), known)); },
       error_of(VaultErrorCode::AlreadyExists,
                "This folder overlaps ‘OpenOne’. Disconnect that Vault and stop using it as a "
                "Vault before changing its boundary.",
                open_root)},
      {"create inside an open Vault the Studio forgot",
       [&] { return failure_of(vault_create(registry, folder("OpenOne/Sub"))); },
       inside(open_root, "OpenOne")},
      {"create around a Vault", [&] { return failure_of(vault_create(registry, holder)); },
       error_of(VaultErrorCode::AlreadyExists,
                "This folder contains the Vault ‘Nested’. Disconnect it and stop using it as a "
                "Vault before choosing this parent folder.",
                holder + "/Nested")},
      {"retire with another id",
       [&] {
         // This id differs from the one Vault was written with, so retirement stops at the
         // identity check.
         return failure_of(vault_retire(registry, vault, "0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a00"));
       },
       error_of(VaultErrorCode::IdentityCollision, messages::kBelongsToOtherVault)},
      {"retire a plain folder",
       [&] { return failure_of(vault_retire(registry, folder("Plain"), id)); },
       VaultError::from_system(SystemError{ENOENT, {}}, messages::kWhileCheckingVault)},
      {"retire a folder whose .tavo holds no control file",
       [&] {
         // .tavo exists but is empty, so the failure comes from reading vault.json, with a path
         // relative to the chosen root.
         testing::make_dirs(folder("Emptied") + "/.tavo");
         return failure_of(vault_retire(registry, temp / "Emptied", id));
       },
       VaultError::from_system(SystemError{ENOENT, {}}, "while reading .tavo/vault.json")
           .with_path(".tavo/vault.json")},
      {"retire through a linked .tavo",
       [&] {
         const std::string linked = folder("Linked");
         // Linked's .tavo is a link to Vault's records, and retirement refuses it rather than
         // following it to a real control file.
         make_symlink(vault + "/.tavo", linked + "/.tavo");
         return failure_of(vault_retire(registry, linked, id));
       },
       error_of(VaultErrorCode::VaultUnavailable, messages::kRecordsUseALink)},
      {"retire a linked control file",
       [&] {
         const std::string linked = folder("LinkedFile");
         testing::make_dirs(linked + "/.tavo");
         make_symlink(vault + "/.tavo/vault.json", linked + "/.tavo/vault.json");
         return failure_of(vault_retire(registry, linked, id));
       },
       error_of(VaultErrorCode::VaultUnavailable, messages::kRecordsUseALink)},
      {"retire with an id that is no identifier",
       [&] { return failure_of(vault_retire(registry, vault, "..")); },
       VaultError::invalid("A Vault id cannot be a directory reference")},
      {"retire a Vault another holder has locked",
       [&] {
         // The lock lives until the lambda returns, so vault_retire runs while it is held.
         auto held = VaultLock::acquire(app_data, id);
         EXPECT_TRUE(held.has_value());
         return failure_of(vault_retire(registry, vault, id));
       },
       error_of(VaultErrorCode::VaultLocked, messages::kVaultLocked, id)},
      {"look up a Vault that is not open", [&] { return failure_of(registry.lookup("nope")); },
       error_of(VaultErrorCode::VaultUnavailable, "No Vault with id nope is open")},
  };
  // All cases share one comparison, so SCOPED_TRACE tags each mismatch with the case name.
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.run(), c.expected);
  }
  // Every refusal happened before anything was written.
  EXPECT_TRUE(is_vault(vault));
  EXPECT_FALSE(exists(holder + "/.tavo"));
  EXPECT_FALSE(exists(open_root + "/Sub/.tavo"));
}

TEST_F(LifecycleTest, RegistrationRefusesAFolderOverlappingAnOpenVault) {
  // The open Vault's control file vanished behind the registry's back, so the nesting check
  // no longer sees it; the registry still does.
  const std::string outer = folder("Outer");
  const std::string open_root = folder("Outer/Open");
  write_vault_control(open_root);
  ASSERT_TRUE(vault_open(registry, open_root, false).has_value());
  // Removing the control file hides the open Vault from the nesting walk, leaving the registry as
  // its only record.
  std::filesystem::remove(open_root + "/.tavo/vault.json");

  auto adopted = vault_open(registry, outer, true);
  ASSERT_FALSE(adopted.has_value());
  EXPECT_EQ(adopted.error(),
            error_of(VaultErrorCode::AlreadyExists, messages::kOverlapsOpenVault, open_root));
  // The new control file stays: the folder is a Vault from now on.
  EXPECT_TRUE(is_vault(outer));
}

TEST_F(LifecycleTest, KnownRootsEqualToTheChoiceOrEmptyDoNotBlock) {
  const std::string root = folder("Same");
  // These are the chosen root with a trailing slash, an empty entry and an unrelated folder; none
  // of them may block creation, and the error is dumped as JSON if one does.
  const std::vector<std::string> known{root + "/", "", temp / "Elsewhere"};
  auto created = vault_create(registry, root, known);
  ASSERT_TRUE(created.has_value()) << to_json(created.error()).dump();
}

TEST_F(LifecycleTest, LockFailuresNameTheirStep) {
  write_text(temp / "not-a-folder", "x");
  // The app data folder here is a file, so taking a lock fails while preparing the recovery
  // directory.
  VaultRegistry on_file(temp / "not-a-folder");
  auto prepared = on_file.lock(std::string(kSampleVaultId));
  ASSERT_FALSE(prepared.has_value());
  // rfind at position 0 checks that the detail starts with the step text, followed by the system
  // reason.
  EXPECT_EQ(prepared.error().detail->rfind("while preparing TAVO's recovery directory: ", 0), 0u)
      << *prepared.error().detail;
  EXPECT_FALSE(prepared.error().path.has_value());

  // A directory at the lock file's path makes opening the lock fail with EISDIR, and this error
  // carries the Vault id as its path.
  testing::make_dirs(lock_file(kSampleVaultId));  // a folder where the lock file belongs
  auto opened = registry.lock(std::string(kSampleVaultId));
  ASSERT_FALSE(opened.has_value());
  EXPECT_EQ(opened.error(),
            VaultError::from_system(SystemError{EISDIR, {}}, messages::kWhileOpeningLock)
                .with_path(std::string(kSampleVaultId)));
}

// Lays out exactly `entries` entries below the root, all levels together: a `.tavo`
// folder (counted, never entered), a link to a folder (counted, never entered), nested
// folders and files.
void make_tree(const std::string& root, std::size_t entries) {
  namespace fs = std::filesystem;
  fs::create_directories(root + "/.tavo/ignored");
  for (int i = 0; i < 50; ++i)
    testing::write_text(root + "/.tavo/ignored/" + std::to_string(i), "");
  fs::create_directory_symlink(root + "/.tavo", root + "/link");
  // .tavo and link are the first two entries; neither is entered, so the files below .tavo are not
  // counted.
  std::size_t made = 2;
  // Each round adds a top folder, its sub folder and up to 400 files, stopping once made reaches
  // entries. For entries 5: d0 makes 3, d0/sub makes 4 and one file makes 5.
  for (int top = 0; made < entries; ++top) {
    const std::string dir = root + "/d" + std::to_string(top);
    fs::create_directory(dir);
    ++made;
    const std::string sub = dir + "/sub";
    if (made < entries) {
      fs::create_directory(sub);
      ++made;
    }
    for (int f = 0; f < 400 && made < entries; ++f, ++made) {
      std::ofstream(sub + "/f" + std::to_string(f) + ".md");
    }
  }
}

TEST_F(LifecycleTest, TheNestingWalkAllowsFiftyThousandEntriesAndRefusesOneMore) {
  const std::string root = folder("Big");
  make_tree(root, kNestingCheckEntryLimit);
  // A Vault below `.tavo` (and so behind the link) must not be found.
  write_vault_control(root + "/.tavo/ignored/hidden");

  // At the limit the walk completes and finds no Vault outside .tavo, and with the flag off the
  // folder is refused as no Vault.
  auto at_limit = vault_open(registry, root, false);
  ASSERT_FALSE(at_limit.has_value());
  EXPECT_EQ(at_limit.error(),
            error_of(VaultErrorCode::VaultUnavailable, messages::kNotAVault, root));

  // One more entry takes the tree past the limit, so even with the flag set the walk gives up
  // before anything is written.
  testing::write_text(root + "/one-more.md", "");
  auto over_limit = vault_open(registry, root, true);
  ASSERT_FALSE(over_limit.has_value());
  EXPECT_EQ(over_limit.error(),
            error_of(VaultErrorCode::VaultUnavailable, messages::kTooLargeToCheck));
  EXPECT_FALSE(exists(root + "/.tavo/vault.json"));

  // A folder that already is a Vault is not walked at all.
  write_vault_control(root);
  EXPECT_TRUE(vault_open(registry, root, false).has_value());
}

TEST(FinalComponentTest, NamesTheLastComponentOrTheWholePath) {
  EXPECT_EQ(final_component("/home/ana/Writing"), "Writing");
  EXPECT_EQ(final_component("/home/ana/Writing/"), "Writing");
  // The root has no last component, so the whole path comes back.
  EXPECT_EQ(final_component("/"), "/");
}

}  // namespace
}  // namespace tavo::vault
