/*
 * Exercises the Vault lifecycle against real folders: vault_create, vault_open with and without
 * adopting a plain folder, vault_close and vault_retire, all through a registry kept in the
 * fixture's application data directory. Results are compared with exact error values and exact
 * JSON. The tests also inspect the lock file, recovery folders and control files left on disk. A
 * failpoint drives the registry into a faulted state. A probe child process shows that the lock
 * refuses other processes by Vault id rather than by folder.
 */
#include "operations/lifecycle.h"

#include <filesystem>
#include <regex>
#include <vector>

#include <gtest/gtest.h>

#include "failpoints.h"
#include "lifecycle_support.h"
#include "operations/control_file.h"
#include "operations/lifecycle_messages.h"
#include "operations/vault_lock.h"
#include "platform/system.h"

namespace tavo::vault {
namespace {

namespace messages = lifecycle_messages;
using testing::exists;
using testing::kSampleVaultId;
using testing::LifecycleTest;
using testing::read_text;
using testing::write_text;
using testing::write_vault_control;

// Builds the expected error through the same factory the operations use, so one comparison covers
// code, detail and path; path stays empty unless given.
VaultError error_of(VaultErrorCode code, std::string_view detail,
                    std::optional<std::string> path = std::nullopt) {
  return VaultError::make(code, std::string(detail), std::move(path));
}

TEST_F(LifecycleTest, CreateMakesRegistersAndLocksTheVault) {
  const std::string root = folder("Writing");
  auto created = vault_create(registry, root);
  // On failure the streamed JSON shows which error came back.
  ASSERT_TRUE(created.has_value()) << to_json(created.error()).dump();
  EXPECT_EQ(created->origin, VaultOrigin::Created);

  const VaultDescriptor& d = created->descriptor;
  auto record = read_control(root);
  ASSERT_TRUE(record.has_value());
  // The descriptor must agree with the control file on disk: name is the folder's last component
  // and the schema version is 1.
  EXPECT_EQ(d, (VaultDescriptor{record->vault_id, "Writing", root, 1, record->created_at}));
  // Requires lowercase hex in version-7 UUID layout: the third group starts with 7 and the fourth
  // with 8, 9, a or b.
  EXPECT_TRUE(std::regex_match(d.vault_id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-7[0-9a-f]{3}-"
                                                      "[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
  // Pins the key names and their order, with origin beside the descriptor rather than inside it.
  EXPECT_EQ(to_json(*created).dump(), R"({"descriptor":{"vaultId":")" + d.vault_id +
                                          R"(","name":"Writing","root":")" + root +
                                          R"(","schemaVersion":1,"createdAt":")" + d.created_at +
                                          R"("},"origin":"created"})");

  // Creating also opens: the registry maps the new id back to this root.
  EXPECT_EQ(registry.lookup(d.vault_id), root);
  auto location = registry.locate(d.vault_id);
  ASSERT_TRUE(location.has_value());
  EXPECT_EQ(location->root, root);
  EXPECT_EQ(location->app_data_dir, app_data);
  // The per-Vault data directory under app_data/vaults/<id> holds the lock file and the recovery
  // folders checked below.
  EXPECT_EQ(vault_data_dir(*location), app_data + "/vaults/" + d.vault_id);

  // The lock file stays empty; the three recovery folders exist; the probe is gone.
  EXPECT_EQ(read_text(lock_file(d.vault_id)), "");
  for (const char* sub : {"recovery/operations", "recovery/previous", "recovery/drafts"}) {
    EXPECT_TRUE(exists(app_data + "/vaults/" + d.vault_id + "/" + sub)) << sub;
  }
  // Only .tavo remains in the root, which shows the probe file written during creation was
  // removed.
  EXPECT_EQ(testing::list_names(root), std::vector<std::string>{".tavo"});
}

TEST_F(LifecycleTest, OpeningTheSameFolderTwiceKeepsOneLock) {
  const std::string root = folder("Notes");
  write_vault_control(root);
  auto first = vault_open(registry, root, false);
  // The trailing slash must resolve to the same root, or the second open would count as another
  // location of the same id.
  auto second = vault_open(registry, root + "/", false);
  ASSERT_TRUE(first.has_value() && second.has_value());
  EXPECT_EQ(first->origin, VaultOrigin::Opened);
  EXPECT_EQ(first->descriptor, second->descriptor);
  EXPECT_EQ(first->descriptor.created_at, testing::kSampleCreatedAt);

  const std::string id(kSampleVaultId);
  // A direct lock attempt from this process fails while the Vault is open, so the open really
  // holds the lock.
  auto while_open = VaultLock::acquire(app_data, id);
  ASSERT_FALSE(while_open.has_value());
  EXPECT_EQ(while_open.error().code, VaultErrorCode::VaultLocked);

  // One close releases everything: had the second open taken a lock of its own, it would
  // still be held now.
  ASSERT_TRUE(vault_close(registry, id));
  EXPECT_FALSE(registry.lookup(id).has_value());
  // After close, the lock can be taken again, proving nothing else kept it.
  EXPECT_TRUE(VaultLock::acquire(app_data, id).has_value());
}

TEST_F(LifecycleTest, ACopyOfAnOpenVaultCollidesOnItsIdentity) {
  const std::string original = folder("Original");
  const std::string copy = folder("Copy");
  write_vault_control(original);
  // Both folders carry the same id, as a copied Vault would.
  write_vault_control(copy);
  ASSERT_TRUE(vault_open(registry, original, false).has_value());

  auto opened_copy = vault_open(registry, copy, false);
  ASSERT_FALSE(opened_copy.has_value());
  EXPECT_EQ(
      opened_copy.error(),
      error_of(VaultErrorCode::IdentityCollision,
               "The Vault " + std::string(kSampleVaultId) + " is already open at " + original +
                   ". A copied Vault keeps its identity; open one location at a time."));
  // The refused copy leaves the registry pointing at the original.
  EXPECT_EQ(registry.lookup(std::string(kSampleVaultId)), original);
}

TEST_F(LifecycleTest, ASecondProcessIsLockedOutUntilTheVaultCloses) {
  const std::string root = folder("Shared");
  const std::string copy = folder("SharedCopy");
  write_vault_control(root);
  write_vault_control(copy);
  ASSERT_TRUE(vault_open(registry, root, false).has_value());
  const std::string output = temp / "probe.json";
  const std::string id(kSampleVaultId);
  // The child prints its error as JSON, so the expected line is built with the same serializer;
  // the error's path is the Vault id.
  const std::string locked_json =
      to_json(error_of(VaultErrorCode::VaultLocked, messages::kVaultLocked, id)).dump();

  // The child builds its own registry over the same app_data, so only the on-disk lock can refuse
  // it.
  auto same_folder = testing::open_in_other_process(app_data, root, output);
  EXPECT_EQ(same_folder.exit_code, 1);
  EXPECT_EQ(same_folder.output, locked_json);
  // The lock follows the id, not the folder: a copy is refused too.
  auto copied_folder = testing::open_in_other_process(app_data, copy, output);
  EXPECT_EQ(copied_folder.exit_code, 1);
  EXPECT_EQ(copied_folder.output, locked_json);

  ASSERT_TRUE(vault_close(registry, id));
  // Closing here releases the lock, so the child now opens the Vault and reports origin opened.
  auto after_close = testing::open_in_other_process(app_data, root, output);
  EXPECT_EQ(after_close.exit_code, 0) << after_close.output;
  EXPECT_NE(after_close.output.find(R"("origin":"opened")"), std::string::npos);
  // The child has exited, so this process can open the Vault again.
  EXPECT_TRUE(vault_open(registry, root, false).has_value());
}

TEST_F(LifecycleTest, APlainFolderReportsANestedVaultBeforeBeingNotAVault) {
  const std::string root = folder("Plain");
  const std::string inner = folder("Plain/Projects/Inner");
  write_vault_control(inner);
  // Adopting does not bypass the nested-Vault check: both modes give the same error, whose path is
  // the inner Vault's root.
  for (bool adopt : {false, true}) {
    auto opened = vault_open(registry, root, adopt);
    ASSERT_FALSE(opened.has_value());
    EXPECT_EQ(opened.error(),
              error_of(VaultErrorCode::AlreadyExists,
                       "This folder contains the Vault ‘Inner’. Disconnect it and stop using it "
                       "as a Vault before choosing this parent folder.",
                       inner));
  }
  // The refused open wrote no control directory into the parent.
  EXPECT_FALSE(exists(root + "/.tavo"));

  // With its control directory gone, Inner is a plain folder, so the parent is now reported as not
  // a Vault.
  std::filesystem::remove_all(inner + "/.tavo");
  auto plain = vault_open(registry, root, false);
  ASSERT_FALSE(plain.has_value());
  EXPECT_EQ(plain.error(), error_of(VaultErrorCode::VaultUnavailable, messages::kNotAVault, root));
}

TEST_F(LifecycleTest, AdoptingAPlainFolderMakesItAVault) {
  const std::string root = folder("Loose");
  write_text(root + "/draft.md", "text");
  // A probe left over by an earlier process with this id is emptied and removed.
  write_text(root + "/.tavo-probe-" + std::to_string(platform::process_id()), "stale");
  auto adopted = vault_open(registry, root, true);
  ASSERT_TRUE(adopted.has_value()) << to_json(adopted.error()).dump();
  EXPECT_EQ(adopted->origin, VaultOrigin::Adopted);
  EXPECT_EQ(to_json(*adopted)["origin"], "adopted");
  // The probe file is gone, while the folder's own content is kept.
  EXPECT_EQ(testing::list_names(root), (std::vector<std::string>{".tavo", "draft.md"}));
  EXPECT_EQ(read_control(root)->vault_id, adopted->descriptor.vault_id);
}

TEST_F(LifecycleTest, KnownRootsThatNoLongerExistStillBlockOverlap) {
  const std::string parent = folder("Library");
  const std::string gone = parent + "/Old Vault";  // never created
  // A known root counts even though its folder was never created: it lies inside parent, so making
  // parent a Vault would contain it.
  const std::vector<std::string> known{gone};
  auto created = vault_create(registry, parent, known);
  ASSERT_FALSE(created.has_value());
  EXPECT_EQ(created.error(),
            error_of(VaultErrorCode::AlreadyExists,
                     "This folder overlaps ‘Old Vault’. Disconnect that Vault and stop using it "
                     "as a Vault before changing its boundary.",
                     gone));
  // The refusal leaves no control directory behind.
  EXPECT_FALSE(exists(parent + "/.tavo"));
}

TEST_F(LifecycleTest, RetireNeedsTheVaultClosedThenLeavesAPlainFolder) {
  const std::string root = folder("Retiring");
  auto created = vault_create(registry, root);
  ASSERT_TRUE(created.has_value());
  const std::string id = created->descriptor.vault_id;
  const std::string control_bytes = read_text(root + "/.tavo/vault.json");

  // Retiring needs the lock, so it is refused while this process holds the Vault open; the error
  // carries no path.
  auto while_open = vault_retire(registry, root, id);
  ASSERT_FALSE(while_open.has_value());
  EXPECT_EQ(while_open.error(),
            error_of(VaultErrorCode::VaultLocked, messages::kDisconnectBeforeRetire));
  EXPECT_TRUE(is_vault(root));

  ASSERT_TRUE(vault_close(registry, id));
  ASSERT_TRUE(vault_retire(registry, root, id)) << "retire after close";
  EXPECT_FALSE(is_vault(root));
  // Sorted listing puts README.md first. The control file is renamed to vault-retired-<version-4
  // UUID>.json with its bytes unchanged.
  std::vector<std::string> names = testing::list_names(root + "/.tavo");
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0], "README.md");
  EXPECT_TRUE(
      std::regex_match(names[1], std::regex("vault-retired-[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-"
                                            "[89ab][0-9a-f]{3}-[0-9a-f]{12}\\.json")));
  EXPECT_EQ(read_text(root + "/.tavo/" + names[1]), control_bytes);

  // A retired root counts as a plain folder: opening without adopt fails, and adopting gives it a
  // new id.
  auto reopened = vault_open(registry, root, false);
  ASSERT_FALSE(reopened.has_value());
  EXPECT_EQ(reopened.error(),
            error_of(VaultErrorCode::VaultUnavailable, messages::kNotAVault, root));
  auto adopted = vault_open(registry, root, true);
  ASSERT_TRUE(adopted.has_value());
  EXPECT_NE(adopted->descriptor.vault_id, id);
}

TEST_F(LifecycleTest, AVaultIdWithABlankFailsWhenTheLockIsTaken) {
  const std::string root = folder("Odd");
  // The id contains a space, which the id rules reject.
  write_vault_control(root, "my vault");
  auto opened = vault_open(registry, root, false);
  ASSERT_FALSE(opened.has_value());
  EXPECT_EQ(opened.error(), error_of(VaultErrorCode::PathInvalid,
                                     "A Vault id may contain only letters, digits, '-' and '_'"));
  // The refused id was neither registered nor given a data directory; not even app_data/vaults
  // exists.
  EXPECT_FALSE(registry.lookup("my vault").has_value());
  EXPECT_FALSE(exists(app_data + "/vaults"));
}

TEST_F(LifecycleTest, ClosingStopsTheWatcherWhileTheVaultIsStillRegistered) {
  const std::string root = folder("Watched");
  write_vault_control(root);
  ASSERT_TRUE(vault_open(registry, root, false).has_value());
  const std::string id(kSampleVaultId);
  std::vector<std::string> seen;
  // The callback runs before the registry entry is removed, which the lookup inside it checks.
  ASSERT_TRUE(vault_close(registry, id, [&](const std::string& closing) {
    seen.push_back(closing);
    EXPECT_TRUE(registry.lookup(closing).has_value());
  }));
  EXPECT_EQ(seen, std::vector<std::string>{id});
  EXPECT_FALSE(registry.lookup(id).has_value());
  // A second close of the same id is accepted.
  EXPECT_TRUE(vault_close(registry, id)) << "closing an id that is not open succeeds";
}

TEST_F(LifecycleTest, AFaultInsideTheRegistryMakesItUnusable) {
  const std::string first = folder("First");
  const std::string second = folder("Second");
  write_vault_control(first);
  write_vault_control(second, "0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5c");
  // The failpoint makes registration fail once; clearing it right after shows the fault persists
  // without it.
  failpoints::set("registry.register", [] { return 1; });
  auto faulted = vault_open(registry, first, false);
  failpoints::clear_all();
  const VaultError unavailable =
      error_of(VaultErrorCode::VaultUnavailable, messages::kRegistryUnavailable);
  ASSERT_FALSE(faulted.has_value());
  EXPECT_EQ(faulted.error(), unavailable);

  // A different Vault and a new one fail the same way, so the fault disables the whole registry,
  // not one id.
  EXPECT_EQ(vault_open(registry, second, false).error(), unavailable);
  EXPECT_EQ(vault_create(registry, folder("Third")).error(), unavailable);
  EXPECT_EQ(registry.lookup(std::string(kSampleVaultId)).error(), unavailable);
  EXPECT_EQ(vault_close(registry, std::string(kSampleVaultId)).error(), unavailable);
  EXPECT_FALSE(registry.usable());
  // Retirement goes on past its lookup: the Vault is not open here.
  EXPECT_TRUE(vault_retire(registry, first, std::string(kSampleVaultId)));
  EXPECT_FALSE(is_vault(first));
}

}  // namespace
}  // namespace tavo::vault
