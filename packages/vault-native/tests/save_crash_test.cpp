// The save killed (SIGKILL) at every point its interruption table names, in a real child
// process; the parent then checks the document's bytes and what recovery finds, twice.
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

#include <gtest/gtest.h>

#include "content_hash.h"
#include "failpoints.h"
#include "save_support.h"

namespace tavo::vault {
namespace {

enum class Left { Old, New };
// What happens to the document between the crash and recovery.
enum class Meanwhile { Nothing, RewrittenOutside, Deleted };

struct KillPoint {
  const char* when;
  const char* point;
  int hit;  // which hit of the point kills (durable-write points fire in every write)
  Left left;
  Meanwhile meanwhile;
  std::optional<RecoveryOutcome> outcome;  // nullopt: nothing to report
  bool previous_state_left;                // when there is a finding
};

// Durable writes of one save, in order: the staged document, the previous state, the
// prepared record, the committed record.
constexpr KillPoint kKillPoints[] = {
    {"after taking the lock", "save.locked", 1, Left::Old, Meanwhile::Nothing, std::nullopt, false},
    {"after the checks", "save.checked", 1, Left::Old, Meanwhile::Nothing, std::nullopt, false},
    {"while staging the document", "durable_write.flush", 1, Left::Old, Meanwhile::Nothing,
     std::nullopt, false},
    {"after staging", "save.staged", 1, Left::Old, Meanwhile::Nothing, std::nullopt, false},
    {"while preserving the previous state", "durable_write.rename", 1, Left::Old,
     Meanwhile::Nothing, std::nullopt, false},
    {"with the previous state but no record", "save.previous_state_written", 1, Left::Old,
     Meanwhile::Nothing, std::nullopt, false},
    {"before the record file is in place", "durable_write.rename", 2, Left::Old, Meanwhile::Nothing,
     std::nullopt, false},
    {"after the record, before the rename", "save.record_prepared", 1, Left::Old,
     Meanwhile::Nothing, RecoveryOutcome::NeverReplaced, true},
    {"after the rename", "save.replaced", 1, Left::New, Meanwhile::Nothing,
     RecoveryOutcome::CompletedBeforeCrash, true},
    {"after the read-back", "save.verified", 1, Left::New, Meanwhile::Nothing,
     RecoveryOutcome::CompletedBeforeCrash, true},
    {"after reading the metadata", "save.metadata_read", 1, Left::New, Meanwhile::Nothing,
     RecoveryOutcome::CompletedBeforeCrash, true},
    {"before the committed record is in place", "durable_write.rename", 4, Left::New,
     Meanwhile::Nothing, RecoveryOutcome::CompletedBeforeCrash, true},
    {"after the committed record", "save.record_committed", 1, Left::New, Meanwhile::Nothing,
     RecoveryOutcome::AlreadyCommitted, true},
    {"between the two deletions of the clean-up", "save.previous_state_removed", 1, Left::New,
     Meanwhile::Nothing, RecoveryOutcome::AlreadyCommitted, false},
    {"after the clean-up", "save.cleaned_up", 1, Left::New, Meanwhile::Nothing, std::nullopt,
     false},
    // Interrupted saves whose document then changes: these stay until the writer decides.
    {"after the record, then rewritten outside", "save.record_prepared", 1, Left::Old,
     Meanwhile::RewrittenOutside, RecoveryOutcome::DivergedRequiresChoice, true},
    {"after the rename, then deleted", "save.replaced", 1, Left::New, Meanwhile::Deleted,
     RecoveryOutcome::Detached, true},
};

// Runs the save in a child that kills itself at the point; answers how the child ended.
int kill_save_at(const KillPoint& kill, const VaultLocation& vault,
                 const SaveDocumentInput& input) {
  pid_t child = ::fork();
  if (child == 0) {
    int hits = 0;
    failpoints::set(kill.point, [&] {
      if (++hits == kill.hit) (void)::raise(SIGKILL);
      return 0;
    });
    auto saved = vault_save_document(vault, input);
    ::_exit(saved ? 10 : 11);  // the point was never reached
  }
  int status = 0;
  EXPECT_EQ(::waitpid(child, &status, 0), child);
  return status;
}

class SaveCrashTest : public ::testing::TestWithParam<std::size_t> {};

TEST_P(SaveCrashTest, AKilledSaveLeavesOldOrNewBytesAndTheFindingTheTablePredicts) {
  const std::string old_text = testing::sample_text(GetParam(), 'o');
  const std::string new_text = testing::sample_text(GetParam() + 1000, 'n');
  for (const auto& kill : kKillPoints) {
    SCOPED_TRACE(kill.when);
    testing::TempDir temp;
    const VaultLocation vault = testing::vault_in(temp.path());
    const std::string document = vault.root + "/Notes/a.md";
    testing::write_text(document, old_text);
    const auto input =
        testing::save_input("Notes/a.md", new_text, content_hash(old_text), "op-crash");

    const int status = kill_save_at(kill, vault, input);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;
    ASSERT_EQ(testing::read_text(document), kill.left == Left::Old ? old_text : new_text);

    std::optional<std::string> disk_hash = content_hash(testing::read_text(document));
    if (kill.meanwhile == Meanwhile::RewrittenOutside) {
      testing::write_text(document, "rewritten by another program\n");
      disk_hash = content_hash("rewritten by another program\n");
    } else if (kill.meanwhile == Meanwhile::Deleted) {
      ASSERT_EQ(std::remove(document.c_str()), 0);
      disk_hash = std::nullopt;
    }

    for (int run = 1; run <= 2; ++run) {
      SCOPED_TRACE("recovery run " + std::to_string(run));
      auto recovered = vault_recover(vault);
      ASSERT_TRUE(recovered) << *recovered.error().detail;
      const bool settled = kill.outcome && is_settled(*kill.outcome);
      // A settled finding is reported once; one that needs the writer is reported again.
      if (!kill.outcome || (settled && run == 2)) {
        EXPECT_TRUE(recovered->findings.empty());
        EXPECT_EQ(recovered->resolved + recovered->requires_attention, 0u);
        continue;
      }
      ASSERT_EQ(recovered->findings.size(), 1u);
      nlohmann::ordered_json expected = {
          {"operationId", "op-crash"},
          {"relativePath", "Notes/a.md"},
          {"outcome", outcome_name(*kill.outcome)},
          {"previousStateBytes", kill.previous_state_left ? nlohmann::ordered_json(old_text.size())
                                                          : nlohmann::ordered_json(nullptr)},
          {"baseHash", content_hash(old_text)},
          {"newHash", content_hash(new_text)},
          {"diskHash",
           disk_hash ? nlohmann::ordered_json(*disk_hash) : nlohmann::ordered_json(nullptr)},
      };
      EXPECT_EQ(to_json(recovered->findings[0]), expected);
      EXPECT_EQ(recovered->resolved, settled ? 1u : 0u);
      EXPECT_EQ(recovered->requires_attention, settled ? 0u : 1u);
    }
    if (kill.meanwhile == Meanwhile::Nothing) {
      EXPECT_EQ(testing::read_text(document), kill.left == Left::Old ? old_text : new_text)
          << "recovery never writes to the Vault";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Documents, SaveCrashTest,
                         ::testing::Values(std::size_t{0}, std::size_t{10} * 1024,
                                           std::size_t{1024} * 1024),
                         [](const auto& info) { return "Bytes" + std::to_string(info.param); });

}  // namespace
}  // namespace tavo::vault
