// Saves racing each other and outside programs: one document is changed by one save at a
// time, whatever the interleaving, and a file is never a mix of two versions.
#include <atomic>
#include <barrier>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "content_hash.h"
#include "failpoints.h"
#include "operations/document_locks.h"
#include "operations/document_save.h"
#include "operations/operation_records.h"
#include "operations/recovery.h"
#include "save_support.h"

namespace tavo::vault {
namespace {

using testing::save_input;
using SaveConcurrencyTest = testing::SaveTest;

TEST_F(SaveConcurrencyTest, SixteenSavesFromOneBaseHaveExactlyOneWinner) {
  constexpr int kSavers = 16;
  const std::string base = testing::sample_text(std::size_t{10} * 1024, 'a');
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    testing::write_text(doc("a.md"), base);
    std::vector<Result<SaveDocumentResult>> outcomes(kSavers);
    std::barrier start(kSavers);
    {
      std::vector<std::jthread> savers;
      for (int s = 0; s < kSavers; ++s) {
        savers.emplace_back([&, s] {
          auto input = save_input("a.md", "saver " + std::to_string(s) + "\n", content_hash(base),
                                  "op-" + std::to_string(round) + "-" + std::to_string(s));
          start.arrive_and_wait();
          outcomes[s] = vault_save_document(vault, input);
        });
      }
    }
    int winners = 0;
    for (int s = 0; s < kSavers; ++s) {
      if (outcomes[s]) {
        ++winners;
        EXPECT_EQ(testing::read_text(doc("a.md")), "saver " + std::to_string(s) + "\n");
      } else {
        EXPECT_EQ(outcomes[s].error().code, VaultErrorCode::ExternalModification)
            << *outcomes[s].error().detail;
      }
    }
    EXPECT_EQ(winners, 1);
    expect_no_traces(vault.root);
  }
}

TEST_F(SaveConcurrencyTest, ASaveRacingAnOutsideRewriteNeverLeavesAMixedFile) {
  const std::string base = testing::sample_text(std::size_t{64} * 1024, 'a');
  const std::string mine = testing::sample_text(std::size_t{96} * 1024, 'm');
  const std::string theirs = testing::sample_text(std::size_t{32} * 1024, 't');
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE(round);
    testing::write_text(doc("a.md"), base);
    std::barrier start(2);
    Result<SaveDocumentResult> saved = std::unexpected(VaultError{});
    {
      std::jthread saver([&] {
        auto input = save_input("a.md", mine, content_hash(base), "op-" + std::to_string(round));
        start.arrive_and_wait();
        saved = vault_save_document(vault, input);
      });
      std::jthread outsider([&] {
        start.arrive_and_wait();
        testing::write_text(doc("a.md"), theirs);  // in place: truncate, then write
      });
    }
    const std::string final_bytes = testing::read_text(doc("a.md"));
    EXPECT_TRUE(final_bytes == mine || final_bytes == theirs)
        << "a file of " << final_bytes.size() << " bytes is neither version";
    if (!saved) {
      EXPECT_EQ(final_bytes, theirs) << *saved.error().detail;
      // Whatever the save left for recovery is settled or kept, never lost.
      ASSERT_TRUE(vault_recover(vault));
    }
    for (const auto& name : records()) discard_operation(vault, name.substr(0, name.size() - 5));
  }
}

// Recovery settles records under the document's lock, so a save that is still running is
// never taken for an interrupted one: its journal stays until the save itself removes it.
TEST_F(SaveConcurrencyTest, RecoveriesRacingASaveNeverTouchItsJournal) {
  constexpr int kRounds = 150;
  constexpr int kRecoverers = 2;
  const std::string old_text = testing::sample_text(std::size_t{8} * 1024, 'o');
  const std::string new_text = testing::sample_text(std::size_t{12} * 1024, 'n');
  std::string operation_id;
  std::atomic<int> journal_missing{0};
  // Every step from the prepared record to the committed one needs the record and the
  // preserved bytes; the short pause widens the window a recovery could fall into.
  for (const char* step : {"save.record_prepared", "save.replaced", "save.verified",
                           "save.metadata_read", "save.record_committed"}) {
    failpoints::set(step, [&] {
      if (!testing::exists(record_path(vault, operation_id)) ||
          !testing::exists(previous_state_path(vault, operation_id))) {
        ++journal_missing;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      return 0;
    });
  }
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    testing::write_text(doc("a.md"), old_text);
    operation_id = "op-race-" + std::to_string(round);
    Result<SaveDocumentResult> saved = std::unexpected(VaultError{});
    std::atomic<bool> save_done{false};
    std::atomic<int> recoveries{0};
    std::atomic<int> unexpected_findings{0};
    std::atomic<int> failed_recoveries{0};
    std::barrier start(kRecoverers + 1);
    {
      std::jthread saver([&] {
        auto input = save_input("a.md", new_text, content_hash(old_text), operation_id);
        start.arrive_and_wait();
        saved = vault_save_document(vault, input);
        save_done = true;
      });
      std::vector<std::jthread> recoverers;
      for (int r = 0; r < kRecoverers; ++r) {
        recoverers.emplace_back([&] {
          start.arrive_and_wait();
          do {
            auto result = vault_recover(vault);
            ++recoveries;
            if (!result) {
              ++failed_recoveries;
            } else if (!result->findings.empty()) {
              // No save was interrupted: there is nothing to report.
              ++unexpected_findings;
            }
            const std::string bytes = testing::read_text(doc("a.md"));
            if (bytes != old_text && bytes != new_text) ++unexpected_findings;
          } while (!save_done);
        });
      }
    }
    ASSERT_TRUE(saved) << *saved.error().detail;
    EXPECT_EQ(testing::read_text(doc("a.md")), new_text);
    EXPECT_EQ(journal_missing.load(), 0) << "a recovery removed the journal of a running save";
    EXPECT_EQ(failed_recoveries.load(), 0);
    EXPECT_EQ(unexpected_findings.load(), 0);
    EXPECT_GE(recoveries.load(), kRecoverers);
    expect_no_traces(vault.root);
    if (HasFailure()) break;
  }
}

TEST_F(SaveConcurrencyTest, LocksSerialiseOneDocumentAndLeaveOthersFree) {
  EXPECT_EQ(document_lock_key("v", "A\\b.md"), std::string("v\0A/b.md", 8));
  EXPECT_NE(document_lock_key("v", "a/b.md"), document_lock_key("v", "A/b.md"));
  EXPECT_NE(document_lock_key("v", "a.md"), document_lock_key("w", "a.md"));

  auto held = lock_document(vault.vault_id, "Notes\\held.md");
  // Another document saves while this one is held.
  auto input = existing("other.md", "old", "new");
  std::jthread([&] { EXPECT_TRUE(vault_save_document(vault, input)); }).join();
  // A save of the held document (spelled with the other separator) waits for it.
  auto blocked = existing("Notes/held.md", "old", "new", "op-held");
  std::atomic<bool> released{false};
  std::atomic<bool> saw_release{false};
  failpoints::set("save.locked", [&] {
    saw_release = released.load();
    return 0;
  });
  std::jthread waiting([&] { EXPECT_TRUE(vault_save_document(vault, blocked)); });
  std::this_thread::yield();
  released = true;
  held = DocumentLock();
  waiting.join();
  EXPECT_TRUE(saw_release);
}

TEST_F(SaveConcurrencyTest, TwoDocumentLocksInOppositeOrderNeverDeadlock) {
  std::vector<std::jthread> lockers;
  for (int t = 0; t < 4; ++t) {
    lockers.emplace_back([&, t] {
      for (int i = 0; i < 500; ++i) {
        auto both =
            t % 2 == 0 ? lock_documents("v", "a.md", "b.md") : lock_documents("v", "b.md", "a.md");
        auto same = lock_documents("v", "c.md", "c.md");  // one path given twice: locked once
      }
    });
  }
}

}  // namespace
}  // namespace tavo::vault
