// A power cut at any moment of a save: only what was flushed survives. Whatever the cut,
// the document is the old or the new version, recovery settles it, and a record that had
// reached the disk is still there.
#include <ostream>
#include <set>

#include <gtest/gtest.h>

#include "content_hash.h"
#include "failpoints.h"
#include "platform/fs.h"
#include "power_cut_model.h"
#include "save_support.h"

namespace tavo::vault {
namespace {

constexpr const char* kStepMarks[] = {
    "save.locked",           "save.checked",
    "save.staged",           "save.previous_state_written",
    "save.record_prepared",  "save.replaced",
    "save.verified",         "save.metadata_read",
    "save.record_committed", "save.previous_state_removed",
    "save.cleaned_up",
};

enum class Folders {
  Durable,       // the recovery folders were there, flushed, long before the save
  Missing,       // the first save ever made in this Vault creates them
  JustUnsynced,  // made just before the save by code that did not flush their parents
};

struct PowerCutCase {
  std::size_t bytes;
  Folders folders;
};

void PrintTo(const PowerCutCase& c, std::ostream* out) {
  const char* folders[] = {"", ", first save in the Vault", ", folders not flushed"};
  *out << c.bytes << " bytes" << folders[static_cast<int>(c.folders)];
}

std::string test_name(const PowerCutCase& c) {
  const char* folders[] = {"", "FirstSaveInVault", "FoldersNotFlushed"};
  return "Bytes" + std::to_string(c.bytes) + folders[static_cast<int>(c.folders)];
}

class SavePowerCutTest : public ::testing::TestWithParam<PowerCutCase> {
 protected:
  void TearDown() override { failpoints::clear_all(); }
};

TEST_P(SavePowerCutTest, EveryCutLeavesOldOrNewAndAJournalThatRecoverySettles) {
  const auto param = GetParam();
  testing::TempDir temp;
  const VaultLocation vault = testing::vault_in(temp.path());
  const std::string old_text = testing::sample_text(param.bytes, 'o');
  const std::string new_text = testing::sample_text(param.bytes + 1000, 'n');
  testing::write_text(vault.root + "/Notes/a.md", old_text);
  testing::make_dirs(vault.app_data_dir);
  if (param.folders == Folders::Durable) {
    ASSERT_TRUE(ensure_recovery_directories(vault));
  }

  testing::PowerCutModel model(temp.path());
  if (param.folders == Folders::JustUnsynced) {
    for (const auto& folder :
         {operations_dir(vault), previous_states_dir(vault), drafts_dir(vault)}) {
      ASSERT_TRUE(platform::create_directories(folder));
    }
  }
  for (const char* step : kStepMarks) {
    failpoints::set(step, [&model, step] {
      model.mark(step);
      return 0;
    });
  }
  auto saved = vault_save_document(
      vault, testing::save_input("Notes/a.md", new_text, content_hash(old_text), "op-1"));
  model.stop();
  ASSERT_TRUE(saved) << *saved.error().detail;

  const std::size_t committed_at = model.mark_index("save.record_committed");
  ASSERT_LT(committed_at, model.size());
  std::set<std::string> outcomes_seen;
  std::optional<std::size_t> first_durable_record;
  for (std::size_t cut = 0; cut <= model.size(); ++cut) {
    SCOPED_TRACE("power cut after entry " + std::to_string(cut) + " of " +
                 std::to_string(model.size()));
    testing::TempDir after;
    model.materialize(cut, after.path());
    const VaultLocation cut_vault = testing::vault_in(after.path());
    const std::string document = cut_vault.root + "/Notes/a.md";
    ASSERT_TRUE(testing::exists(document));
    const std::string on_disk = testing::read_text(document);
    const bool is_new = on_disk == new_text;
    ASSERT_TRUE(is_new || on_disk == old_text)
        << "the document holds " << on_disk.size() << " bytes that are neither version";

    auto recovered = vault_recover(cut_vault);
    ASSERT_TRUE(recovered) << *recovered.error().detail;
    ASSERT_LE(recovered->findings.size(), 1u);
    if (recovered->findings.empty()) {
      outcomes_seen.insert("nothing");
      // The new bytes never stand without a journal before the save is complete.
      EXPECT_FALSE(is_new && cut <= committed_at);
      // A record that reached the disk stays there until the save has committed.
      EXPECT_FALSE(first_durable_record && cut <= committed_at) << "a flushed record was lost";
    } else {
      const auto& finding = recovered->findings[0];
      if (!first_durable_record) first_durable_record = cut;
      outcomes_seen.insert(std::string(outcome_name(finding.outcome)));
      EXPECT_EQ(finding.operation_id, "op-1");
      EXPECT_EQ(finding.relative_path, "Notes/a.md");
      EXPECT_EQ(recovered->resolved, 1u);
      if (is_new) {
        EXPECT_TRUE(finding.outcome == RecoveryOutcome::CompletedBeforeCrash ||
                    finding.outcome == RecoveryOutcome::AlreadyCommitted)
            << outcome_name(finding.outcome);
      } else {
        EXPECT_EQ(finding.outcome, RecoveryOutcome::NeverReplaced);
      }
      // Before the commit, the old bytes are always kept beside the record.
      if (finding.outcome != RecoveryOutcome::AlreadyCommitted) {
        EXPECT_EQ(finding.previous_state_bytes, old_text.size());
      }
    }
    auto again = vault_recover(cut_vault);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->findings.empty());
  }
  // The recording covered every stage a cut can find.
  EXPECT_EQ(outcomes_seen, (std::set<std::string>{"nothing", "never-replaced",
                                                  "completed-before-crash", "already-committed"}));
}

INSTANTIATE_TEST_SUITE_P(Documents, SavePowerCutTest,
                         ::testing::Values(PowerCutCase{0, Folders::Durable},
                                           PowerCutCase{std::size_t{10} * 1024, Folders::Durable},
                                           PowerCutCase{std::size_t{1024} * 1024, Folders::Durable},
                                           PowerCutCase{std::size_t{10} * 1024, Folders::Missing},
                                           PowerCutCase{std::size_t{10} * 1024,
                                                        Folders::JustUnsynced}),
                         [](const auto& info) { return test_name(info.param); });

}  // namespace
}  // namespace tavo::vault
