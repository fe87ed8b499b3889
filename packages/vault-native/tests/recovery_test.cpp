/*
 * Checks that Vault recovery classifies each interrupted save left in the operations journal and
 * settles only the ones it can. Each test stages records through leave_interrupted_save and then
 * runs vault_recover against that layout. A record's outcome depends on the disk first, then on
 * its phase, then on the hashes. Settled records lose both their record file and their
 * previous-state file. Unsettled ones are kept, so a later run reports them again. The lock tests
 * use failpoints and a second thread to show that recovery waits for a document lock before it
 * settles that document's record.
 */
#include "operations/recovery.h"

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "content_hash.h"
#include "failpoints.h"
#include "operations/document_locks.h"
#include "save_support.h"

namespace tavo::vault {
namespace {

using testing::DocumentTest;

constexpr std::string_view kOld = "old text\n";
constexpr std::string_view kNew = "new text\n";
constexpr std::string_view kPath = "Notes/a.md";

// How the target file is left after the simulated crash: absent, still the old text, already the
// new text, or bytes that match neither hash.
enum class Disk { Missing, Base, New, Other };

// A save of kPath from kOld to kNew interrupted with the record in `phase`.
void leave_interrupted_save(const VaultLocation& vault, const std::string& operation_id,
                            OperationPhase phase, Disk disk, std::string_view path = kPath) {
  // base_hash and new_hash always describe kOld and kNew, so only the Disk choice decides which of
  // them, if either, the file matches.
  OperationRecord record;
  record.operation_id = operation_id;
  record.target = std::string(path);
  record.base_hash = content_hash(kOld);
  record.new_hash = content_hash(kNew);
  record.phase = phase;
  record.created_at = "2026-01-02T03:04:05Z";
  record.temp_name = ".tavo-tmp-1-0-1";
  // The previous state is written before the record, so every staged record has its previous-state
  // file unless a test deletes it afterwards.
  ASSERT_TRUE(write_previous_state(vault, operation_id, kOld));
  ASSERT_TRUE(write_record(vault, record));
  // The path is joined to the Vault root as given, so a path that climbs out of the root stages a
  // file outside it; Missing writes nothing at all.
  const std::string file = vault.root + "/" + std::string(path);
  switch (disk) {
    case Disk::Missing:
      break;
    case Disk::Base:
      testing::write_text(file, kOld);
      break;
    case Disk::New:
      testing::write_text(file, kNew);
      break;
    case Disk::Other:
      testing::write_text(file, "changed by someone else\n");
      break;
  }
}

using RecoveryTest = DocumentTest;

// With no records at all, recovery still succeeds and reports zero findings and zero counts,
// serialised in exactly this key order.
TEST_F(RecoveryTest, NoRecoveryFolderMeansNothingToReport) {
  auto result = vault_recover(vault);
  ASSERT_TRUE(result);
  EXPECT_EQ(to_json(*result).dump(), R"({"vaultId":")" + vault.vault_id +
                                         R"(","findings":[],"resolved":0,"requiresAttention":0})");
}

TEST_F(RecoveryTest, EachRecordIsDecidedByTheDiskFirstThenThePhaseThenTheHashes) {
  // A missing file outranks the phase: both Prepared and Committed become detached. A Committed
  // record is already-committed even when the disk matches neither hash, so the phase outranks the
  // hashes. Only Prepared records are decided by comparing hashes. settled says whether the record
  // should be resolved and its files removed.
  struct Case {
    OperationPhase phase;
    Disk disk;
    const char* outcome;
    bool settled;
  } cases[] = {
      {OperationPhase::Prepared, Disk::Missing, "detached", false},
      {OperationPhase::Committed, Disk::Missing, "detached", false},
      {OperationPhase::Committed, Disk::New, "already-committed", true},
      {OperationPhase::Committed, Disk::Other, "already-committed", true},
      {OperationPhase::Prepared, Disk::New, "completed-before-crash", true},
      {OperationPhase::Prepared, Disk::Base, "never-replaced", true},
      {OperationPhase::Prepared, Disk::Other, "diverged-requires-choice", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.outcome);
    // Each case gets its own temporary Vault, so records from one case cannot show up in another.
    testing::TempDir work;
    VaultLocation here = testing::vault_in(work.path());
    testing::make_dirs(here.root);
    leave_interrupted_save(here, "op-1", c.phase, c.disk);
    auto result = vault_recover(here);
    ASSERT_TRUE(result) << *result.error().detail;
    ASSERT_EQ(result->findings.size(), 1u);
    // The expected disk hash comes from the bytes actually on disk, and it is null when the file
    // is absent.
    std::string disk_bytes = c.disk == Disk::Missing
                                 ? std::string()
                                 : testing::read_text(here.root + "/" + std::string(kPath));
    // ordered_json makes the comparison check key order too; previousStateBytes is kOld.size(),
    // which is 9 for "old text\n".
    nlohmann::ordered_json expected = {
        {"operationId", "op-1"},
        {"relativePath", kPath},
        {"outcome", c.outcome},
        {"previousStateBytes", kOld.size()},
        {"baseHash", content_hash(kOld)},
        {"newHash", content_hash(kNew)},
        {"diskHash", c.disk == Disk::Missing ? nlohmann::ordered_json(nullptr)
                                             : nlohmann::ordered_json(content_hash(disk_bytes))},
    };
    EXPECT_EQ(to_json(result->findings[0]), expected);
    EXPECT_EQ(result->resolved, c.settled ? 1u : 0u);
    EXPECT_EQ(result->requires_attention, c.settled ? 0u : 1u);
    // Settled records are cleaned up; the others stay exactly as they were.
    const auto records = testing::names_or_empty(operations_dir(here));
    const auto previous = testing::names_or_empty(previous_states_dir(here));
    EXPECT_EQ(records.size(), c.settled ? 0u : 1u);
    EXPECT_EQ(previous.size(), c.settled ? 0u : 1u);
    // Recovery never writes to the Vault.
    if (c.disk != Disk::Missing) {
      EXPECT_EQ(testing::read_text(here.root + "/" + std::string(kPath)), disk_bytes);
    }
  }
}

TEST_F(RecoveryTest, ASecondRunReportsOnlyWhatIsStillUnsettled) {
  // Four records with distinct targets: a ends as completed-before-crash, b as diverged, c as
  // detached and d as never-replaced.
  leave_interrupted_save(vault, "op-a", OperationPhase::Prepared, Disk::New, "a.md");
  leave_interrupted_save(vault, "op-b", OperationPhase::Prepared, Disk::Other, "b.md");
  leave_interrupted_save(vault, "op-c", OperationPhase::Committed, Disk::Missing, "c.md");
  leave_interrupted_save(vault, "op-d", OperationPhase::Prepared, Disk::Base, "d.md");

  auto first = vault_recover(vault);
  ASSERT_TRUE(first);
  std::vector<std::string> outcomes;
  // The four findings are expected in operation-id order, op-a through op-d.
  for (const auto& f : first->findings) outcomes.emplace_back(outcome_name(f.outcome));
  EXPECT_EQ(outcomes,
            (std::vector<std::string>{"completed-before-crash", "diverged-requires-choice",
                                      "detached", "never-replaced"}));
  // a and d are settled, while b (diverged) and c (detached) need attention.
  EXPECT_EQ(first->resolved, 2u);
  EXPECT_EQ(first->requires_attention, 2u);

  // The second run sees only the two records the first run kept, so it resolves nothing and
  // reports the same two again.
  auto second = vault_recover(vault);
  ASSERT_TRUE(second);
  ASSERT_EQ(second->findings.size(), 2u);
  EXPECT_EQ(second->findings[0].operation_id, "op-b");
  EXPECT_EQ(second->findings[1].operation_id, "op-c");
  EXPECT_EQ(second->resolved, 0u);
  EXPECT_EQ(second->requires_attention, 2u);
  EXPECT_EQ(records(), (std::vector<std::string>{"op-b.json", "op-c.json"}));
  EXPECT_EQ(previous_states(), (std::vector<std::string>{"op-b.bin", "op-c.bin"}));
}

TEST_F(RecoveryTest, AMissingPreviousStateIsReportedAsNull) {
  leave_interrupted_save(vault, "op-1", OperationPhase::Committed, Disk::New);
  // std::remove returns 0 on success; after this the record refers to a previous state that no
  // longer exists.
  ASSERT_EQ(std::remove(previous_state_path(vault, "op-1").c_str()), 0);
  auto result = vault_recover(vault);
  ASSERT_TRUE(result);
  // The missing previous state is reported as null instead of a byte count, and the record,
  // Committed with the new text on disk, is still settled.
  EXPECT_TRUE(to_json(result->findings.at(0))["previousStateBytes"].is_null());
  EXPECT_EQ(result->resolved, 1u);
}

TEST_F(RecoveryTest, ATargetThatEscapesTheVaultIsDetachedAndNeverRead) {
  // outside.md in the app data directory holds kNew. Had recovery read the escaping target there,
  // a Prepared record would have matched the new hash, so a detached outcome with no disk hash
  // shows the file was never read.
  testing::write_text(vault.app_data_dir + "/outside.md", std::string(kNew));
  leave_interrupted_save(vault, "op-1", OperationPhase::Prepared, Disk::Missing,
                         "../app/outside.md");
  auto result = vault_recover(vault);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->findings.at(0).outcome, RecoveryOutcome::Detached);
  EXPECT_EQ(result->findings.at(0).disk_hash, std::nullopt);
}

TEST_F(RecoveryTest, ATruncatedRecordFailsRecoveryNamingTheFile) {
  leave_interrupted_save(vault, "op-1", OperationPhase::Prepared, Disk::Base);
  const std::string file = record_path(vault, "op-1");
  const std::string text = testing::read_text(file);
  // Dropping the last three characters leaves the record unparseable as JSON.
  testing::write_text(file, text.substr(0, text.size() - 3));
  auto result = vault_recover(vault);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().code, VaultErrorCode::RecoveryRequired);
  // rfind from position 0 can only match at the start, so this checks that the detail begins with
  // the prefix naming the record file.
  EXPECT_EQ(
      result.error().detail->rfind("The operation record at " + file + " could not be read: ", 0),
      0u);
  // A record that cannot be read stays in place for the next run.
  EXPECT_TRUE(testing::exists(file));
}

TEST_F(RecoveryTest, ABadOperationIdInARecordEndsRecoveryAfterEarlierRecordsWereSettled) {
  leave_interrupted_save(vault, "op-a", OperationPhase::Prepared, Disk::Base, "a.md");
  leave_interrupted_save(vault, "op-b", OperationPhase::Prepared, Disk::Base, "b.md");
  // The record file is named validly but names an operation id that cannot be a file name.
  const std::string file = record_path(vault, "op-b");
  std::string text = testing::read_text(file);
  // Six characters cover the quoted id including both quotes; the file stays named op-b.json while
  // the id inside it gains a dot.
  text.replace(text.find("\"op-b\""), 6, "\"op.b\"");
  testing::write_text(file, text);

  auto result = vault_recover(vault);
  ASSERT_FALSE(result);
  // Recovery stops at op-b with an invalid-argument error, yet op-a, taken first, has already been
  // settled and its record removed.
  EXPECT_EQ(result.error(),
            VaultError::invalid("A operation id may contain only letters, digits, '-' and '_'"));
  EXPECT_EQ(records(), std::vector<std::string>{"op-b.json"}) << "op-a stays settled";
}

// A locked document means a save (or a remote change) of it is running: recovery waits for
// it, then settles what that save left, exactly as a later recovery would.
TEST_F(RecoveryTest, ARecordOfALockedDocumentIsSettledOnlyOnceTheLockIsReleased) {
  leave_interrupted_save(vault, "op-1", OperationPhase::Prepared, Disk::New);
  // The test takes kPath's lock itself, standing in for a save that is still running.
  DocumentLock held = lock_document(vault.vault_id, kPath);
  std::atomic<bool> released{false};
  std::atomic<bool> saw_release{false};
  // The callback records whether released was already true at the moment recovery reached this
  // failpoint.
  failpoints::set("recovery.locked", [&] {
    saw_release = released.load();
    return 0;
  });
  // Starts as an error, so a thread that never assigns a result fails the later ASSERT_TRUE.
  Result<RecoveryResult> result = std::unexpected(VaultError{});
  std::jthread recovering([&] { result = vault_recover(vault); });
  // After 50 ms the record must still be there, because recovery must not settle it while the lock
  // is held.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(records(), std::vector<std::string>{"op-1.json"}) << "settled under a held lock";
  // released is set before the lock is dropped, so a failpoint that runs after the release always
  // sees true.
  released = true;
  // Assigning an empty DocumentLock releases the one that was held.
  held = DocumentLock();
  recovering.join();
  EXPECT_TRUE(saw_release);
  ASSERT_TRUE(result);
  ASSERT_EQ(result->findings.size(), 1u);
  EXPECT_EQ(result->findings[0].outcome, RecoveryOutcome::CompletedBeforeCrash);
  EXPECT_EQ(result->resolved, 1u);
  // The disk already held kNew, so once the lock is gone the Prepared record is settled as
  // completed-before-crash and removed.
  EXPECT_EQ(records(), std::vector<std::string>{});
}

TEST_F(RecoveryTest, ARecordItsSaveRemovedWhileRecoveryWaitedIsNotReported) {
  leave_interrupted_save(vault, "op-1", OperationPhase::Prepared, Disk::Base);
  leave_interrupted_save(vault, "op-2", OperationPhase::Prepared, Disk::Base, "b.md");
  DocumentLock held = lock_document(vault.vault_id, kPath);
  std::atomic<bool> listed{false};
  // Signals that recovery has listed the record files, so both records are known to have been
  // found before op-1 disappears.
  failpoints::set("records.listed", [&] {
    listed = true;
    return 0;
  });
  Result<RecoveryResult> result = std::unexpected(VaultError{});
  std::jthread recovering([&] { result = vault_recover(vault); });
  while (!listed) std::this_thread::yield();
  // The busy-wait ends once listing has happened; this pause then gives recovery time to read both
  // records and block on kPath's lock.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // both records are read
  // The running save finishes: its clean-up removes the journal, then it lets go.
  discard_operation(vault, "op-1");
  // The journal is removed before the lock is released, so when recovery finally gets the lock,
  // op-1 is already gone.
  held = DocumentLock();
  recovering.join();
  ASSERT_TRUE(result);
  // op-1 vanished while recovery waited, so it is neither reported nor counted; op-2 alone is
  // settled, as never-replaced.
  ASSERT_EQ(result->findings.size(), 1u);
  EXPECT_EQ(result->findings[0].operation_id, "op-2");
  EXPECT_EQ(result->resolved, 1u);
  EXPECT_EQ(result->requires_attention, 0u);
}

TEST_F(RecoveryTest, AnInvalidVaultIdIsRefusedBeforeAnythingIsRead) {
  // Root and app data come from a valid Vault, so only the ".." id can cause this refusal.
  VaultLocation other{"..", vault.root, vault.app_data_dir};
  auto result = vault_recover(other);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), VaultError::invalid("A Vault id cannot be a directory reference"));
}

}  // namespace
}  // namespace tavo::vault
