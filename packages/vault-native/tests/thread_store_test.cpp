/*
 * Tests the Vault's thread store, which keeps each thread's text as <id>.json under .tavo/threads
 * in the Vault root, through write_thread, list_threads, delete_thread and check_thread_id. Every
 * test works in a real temporary folder and compares errors as whole VaultError values. The cases
 * pin the id rule, byte-exact storage and sorted listing, and show that listing skips entries
 * breaking a rule while writes refuse, and deletes quietly leave alone, any folder or link
 * standing as a thread file or as the namespace itself.
 */
#include "operations/thread_store.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace tavo::vault {
namespace {

using testing::TempDir;

class ThreadStoreTest : public ::testing::Test {
 protected:
  TempDir temp;
  std::string root = temp.path();
  // Where the store keeps thread files for root; tests use it to arrange and inspect files
  // directly.
  std::string threads = temp / ".tavo/threads";

  // Thread ids from a listing; a failed listing is a non-fatal failure and yields no ids.
  std::vector<std::string> listed_ids() {
    auto listed = list_threads(root);
    EXPECT_TRUE(listed);
    std::vector<std::string> ids;
    if (listed) {
      for (const auto& thread : *listed) ids.push_back(thread.thread_id);
    }
    return ids;
  }
};

// An invalid id carries no path, while the namespace error names the threads folder relative to
// the Vault root.
const VaultError kBadId{VaultErrorCode::PathInvalid, std::string(thread_messages::kInvalidThreadId),
                        std::nullopt};
const VaultError kNamespace{VaultErrorCode::PathInvalid,
                            std::string(thread_messages::kNamespaceNotReal), ".tavo/threads"};

TEST_F(ThreadStoreTest, ThreadIdsFollowTheRule) {
  // Dots are allowed, even leading, as are 128 characters; bare runs of dots, 129 characters,
  // spaces, separators, colons and non-ASCII letters are refused.
  const std::vector<std::string> accepted = {"a.b", ".a", "a", std::string(128, 'x'),
                                             "t20260102030405-0-a_Z9"};
  const std::vector<std::string> refused = {"",    ".",   "..",   "...", std::string(129, 'x'),
                                            "a b", "a/b", "a\\b", "é",   "a:b"};
  for (const auto& id : accepted) EXPECT_TRUE(check_thread_id(id)) << id;
  // A refused id is refused the same way by write and delete, not only by the check.
  for (const auto& id : refused) {
    auto checked = check_thread_id(id);
    ASSERT_FALSE(checked) << id;
    EXPECT_EQ(checked.error(), kBadId) << id;
    auto written = write_thread(root, id, "{}");
    ASSERT_FALSE(written) << id;
    EXPECT_EQ(written.error(), kBadId);
    auto deleted = delete_thread(root, id);
    ASSERT_FALSE(deleted) << id;
    EXPECT_EQ(deleted.error(), kBadId);
  }
  // Refused calls create nothing, not even .tavo.
  EXPECT_FALSE(testing::exists(temp / ".tavo"));
}

TEST_F(ThreadStoreTest, TextIsStoredExactlyAndListedSortedById) {
  const std::string not_json = "{ this is not JSON, \"ünïcode\"\r\n";
  ASSERT_TRUE(write_thread(root, "b", not_json));
  ASSERT_TRUE(write_thread(root, ".a", "[]"));
  ASSERT_TRUE(write_thread(root, "B", "{}"));
  // Writing b again replaces its text whole.
  ASSERT_TRUE(write_thread(root, "b", not_json + "again"));
  EXPECT_EQ(testing::read_text(threads + "/b.json"), not_json + "again");
  auto listed = list_threads(root);
  ASSERT_TRUE(listed);
  // Sorted by bytes: '.' before 'B' before 'b', giving .a, B, b.
  EXPECT_EQ(*listed,
            (std::vector<ListedThread>{{".a", "[]"}, {"B", "{}"}, {"b", not_json + "again"}}));
  EXPECT_EQ(to_json(listed->front()).dump(), R"({"threadId":".a","json":"[]"})");
  // No temporary files remain once the writes finish.
  EXPECT_TRUE(testing::temporary_leftovers(threads).empty());
}

TEST_F(ThreadStoreTest, AVaultWithoutThreadsListsNothingAndDeletesSucceed) {
  EXPECT_TRUE(listed_ids().empty());
  // Deleting from a Vault with no threads folder succeeds.
  EXPECT_TRUE(delete_thread(root, "never"));
  testing::make_dirs(threads);
  EXPECT_TRUE(listed_ids().empty());
  ASSERT_TRUE(write_thread(root, "t1", "{}"));
  EXPECT_TRUE(delete_thread(root, "t1"));
  EXPECT_FALSE(testing::exists(threads + "/t1.json"));
  // Deleting an already deleted thread also succeeds.
  EXPECT_TRUE(delete_thread(root, "t1"));
}

TEST_F(ThreadStoreTest, EntriesThatBreakARuleAreSkippedWhenListing) {
  ASSERT_TRUE(write_thread(root, "good", "{}"));
  // Skipped in turn: a folder named like a thread, an id with a space, empty and dot-dot ids, a
  // file without the .json suffix, content that is not valid UTF-8, and links to files inside and
  // outside the Vault.
  testing::make_dirs(threads + "/folder.json");
  testing::write_text(threads + "/bad id.json", "{}");
  testing::write_text(threads + "/.json", "{}");
  testing::write_text(threads + "/...json", "{}");
  testing::write_text(threads + "/notes.txt", "{}");
  testing::write_text(threads + "/latin1.json", "caf\xE9");
  testing::write_text(temp / "Notes/doc.md", "writer's text");
  testing::make_symlink(temp / "Notes/doc.md", threads + "/linked.json");
  TempDir outside;
  testing::write_text(outside / "thread.json", "{}");
  testing::make_symlink(outside / "thread.json", threads + "/outside.json");
  EXPECT_EQ(listed_ids(), (std::vector<std::string>{"good"}));
}

TEST_F(ThreadStoreTest, AFolderOrLinkStandingAsAThreadFileIsNeverWrittenOrDeleted) {
  // x.json is a folder and y.json a link to a Vault note.
  testing::make_dirs(threads + "/x.json");
  testing::write_text(temp / "Notes/doc.md", "writer's text");
  testing::make_symlink(temp / "Notes/doc.md", threads + "/y.json");
  for (const char* id : {"x", "y"}) {
    auto written = write_thread(root, id, "{}");
    ASSERT_FALSE(written) << id;
    // The write is refused with the entry's path relative to the Vault root.
    EXPECT_EQ(written.error(),
              (VaultError{VaultErrorCode::PathInvalid, std::string(thread_messages::kEntryNotReal),
                          ".tavo/threads/" + std::string(id) + ".json"}));
    // Delete reports success but leaves the folder and the link in place.
    EXPECT_TRUE(delete_thread(root, id));
  }
  EXPECT_TRUE(testing::exists(threads + "/x.json"));
  EXPECT_TRUE(testing::exists(threads + "/y.json"));
  // The link's target keeps its text.
  EXPECT_EQ(testing::read_text(temp / "Notes/doc.md"), "writer's text");
}

TEST_F(ThreadStoreTest, ANamespaceThatIsNotARealFolderRefusesWritesAndListsNothing) {
  // Each case leaves a file "x.json" (or a file in the way) that must come through untouched.
  struct Case {
    const char* label;
    const char* survivor;
    void (*arrange)(const TempDir&);
  };
  // Five arrangements: threads or .tavo replaced by a link, inside or outside the Vault, or by a
  // plain file; each leaves a survivor holding kept.
  const Case cases[] = {
      {"threads links outside the Vault", "outside/x.json",
       [](const TempDir& t) {
         testing::write_text(t / "outside/x.json", "kept");
         testing::make_dirs(t / "vault/.tavo");
         testing::make_symlink(t / "outside", t / "vault/.tavo/threads");
       }},
      {"threads links to a folder inside the Vault", "vault/Notes/x.json",
       [](const TempDir& t) {
         testing::write_text(t / "vault/Notes/x.json", "kept");
         testing::make_dirs(t / "vault/.tavo");
         testing::make_symlink(t / "vault/Notes", t / "vault/.tavo/threads");
       }},
      {".tavo links to a real folder", "vault/elsewhere/threads/x.json",
       [](const TempDir& t) {
         testing::write_text(t / "vault/elsewhere/threads/x.json", "kept");
         testing::make_symlink(t / "vault/elsewhere", t / "vault/.tavo");
       }},
      {".tavo is a file", "vault/.tavo",
       [](const TempDir& t) { testing::write_text(t / "vault/.tavo", "kept"); }},
      {"threads is a file", "vault/.tavo/threads",
       [](const TempDir& t) { testing::write_text(t / "vault/.tavo/threads", "kept"); }},
  };
  for (const auto& c : cases) {
    TempDir t;
    testing::make_dirs(t / "vault");
    c.arrange(t);
    const std::string vault_root = t / "vault";
    // Writing x is refused with the namespace error.
    auto written = write_thread(vault_root, "x", "new");
    ASSERT_FALSE(written) << c.label;
    EXPECT_EQ(written.error(), kNamespace) << c.label;
    // Listing succeeds with no threads rather than failing, even where a link reaches a folder
    // holding x.json.
    auto listed = list_threads(vault_root);
    ASSERT_TRUE(listed) << c.label;
    EXPECT_TRUE(listed->empty()) << c.label;
    // Deleting through a linked namespace would delete whatever file the link reaches.
    EXPECT_TRUE(delete_thread(vault_root, "x")) << c.label;
    // The survivor must still read kept after both the write and the delete.
    EXPECT_EQ(testing::read_text(t / c.survivor), "kept") << c.label;
  }
}

}  // namespace
}  // namespace tavo::vault
