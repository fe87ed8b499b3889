/*
 * Tests applying a change from elsewhere to one Vault file, guarded by an expectation of the path
 * and content hash that must currently be there. An unmet expectation gives a diverged outcome
 * that leaves the Vault untouched. Malformed input, escaping targets and folders that cannot be
 * made are errors instead. A matching change writes, moves or deletes the file and reports the
 * resulting hash, or null after a deletion. Further tests cover the lenient base64 decoder and the
 * JSON wire forms. Through BoundedThread, they also check that concurrent changes wait for
 * per-document locks without deadlocking.
 */
#include "sync_state/remote_change.h"

#include <atomic>
#include <barrier>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "content_hash.h"
#include "ids.h"
#include "operations/document_locks.h"
#include "test_support.h"

namespace tavo::vault {
namespace {

using testing::TempDir;
using Kind = RemoteOutcome::Kind;

class RemoteChangeTest : public ::testing::Test {
 protected:
  TempDir temp;
  // Each test gets a fresh Vault id and a root inside its own temporary directory, with app data
  // beside the root rather than inside it.
  VaultLocation vault{new_uuid_v7(), make_root(temp), temp / "appdata"};

  // Static because it runs inside the member initialiser, creating the root directory before the
  // VaultLocation is built from its path.
  static std::string make_root(const TempDir& t) {
    testing::make_dirs(t / "vault");
    return t / "vault";
  }
  std::string at(std::string_view relative) const {
    return vault.root + "/" + std::string(relative);
  }

  // Base64-encodes the contents on the way in; absent contents stay absent, which asks for a
  // deletion.
  Result<RemoteOutcome> apply(std::optional<std::string> path, std::optional<std::string> hash,
                              std::string target, std::optional<std::string> contents) {
    std::optional<std::string> encoded;
    if (contents) encoded = base64_encode(*contents);
    return apply_remote_change(vault, RemoteExpectation{std::move(path), std::move(hash)},
                               RemoteTarget{std::move(target), std::move(encoded)});
  }
};

// applied carries the resulting hash, which is empty after a deletion; diverged carries only the
// detail text.
RemoteOutcome applied(std::optional<std::string> hash) {
  return RemoteOutcome{Kind::Applied, std::move(hash), {}};
}
RemoteOutcome diverged(std::string detail) {
  return RemoteOutcome{Kind::Diverged, std::nullopt, std::move(detail)};
}

TEST_F(RemoteChangeTest, AMatchingChangeReplacesTheFileAndARepeatDiverges) {
  testing::write_text(at("Notes/a.md"), "old");
  // The expected path may use a backslash; the repeat's detail spells it with a forward slash.
  auto first = apply("Notes\\a.md", content_hash("old"), "Notes/a.md", "new");
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, applied(content_hash("new")));
  EXPECT_EQ(testing::read_text(at("Notes/a.md")), "new");
  // The repeat still expects the old hash, but the file now holds "new", so it diverges and
  // "newer" is never written.
  auto repeated = apply("Notes/a.md", content_hash("old"), "Notes/a.md", "newer");
  ASSERT_TRUE(repeated);
  EXPECT_EQ(*repeated, diverged("Notes/a.md is " + content_hash("new") + ", not the expected " +
                                content_hash("old")));
  EXPECT_EQ(testing::read_text(at("Notes/a.md")), "new");
  // No temporary file remains beside the target after either the replace or the divergence.
  EXPECT_TRUE(testing::temporary_leftovers(at("Notes")).empty());
}

TEST_F(RemoteChangeTest, UnmetExpectationsDivergeAndTouchNothing) {
  testing::write_text(at("a.md"), "mine");
  testing::write_text(at("b.md"), "other");
  testing::make_dirs(at("folder.md"));
  struct Case {
    std::optional<std::string> path;
    std::string target;
    std::string detail_start;
  };
  // Every row diverges: a missing path, an expected path outside the Vault, a directory that
  // cannot be read, a target meant to be absent that exists as a file or a folder, and a move onto
  // an occupied path. The escaping expected path counts as not there, whereas an escaping target
  // is an error further below.
  const Case cases[] = {
      {"gone.md", "gone.md", "gone.md is not there"},
      {"..\\outside.md", "a.md", "../outside.md is not there"},
      {"folder.md", "folder.md", "folder.md could not be read: Is a directory (os error 21)"},
      {std::nullopt, "a.md", "a.md already exists"},
      {std::nullopt, "folder.md", "folder.md already exists"},
      {"a.md", "b.md", "b.md is already occupied"},
  };
  for (const auto& c : cases) {
    // Rows expecting a.md get its real hash, so only the occupied target can stop them; the other
    // rows fail on their path alone.
    const std::string hash = c.path == "a.md" ? content_hash("mine") : content_hash("x");
    auto outcome = apply(c.path, hash, c.target, "remote");
    ASSERT_TRUE(outcome) << c.target << ": " << *outcome.error().detail;
    EXPECT_EQ(*outcome, diverged(c.detail_start));
  }
  EXPECT_EQ(testing::read_text(at("a.md")), "mine");
  EXPECT_EQ(testing::read_text(at("b.md")), "other");
  // No row created, moved or removed anything.
  EXPECT_EQ(testing::list_names(vault.root),
            (std::vector<std::string>{"a.md", "b.md", "folder.md"}));
}

TEST_F(RemoteChangeTest, ANewEntryIsCreatedWithItsFolders) {
  // With no expectation, a new file is created along with its missing folders, and backslashes in
  // the target act as separators.
  auto outcome = apply(std::nullopt, std::nullopt, "New\\Deep\\n.md", "fresh");
  ASSERT_TRUE(outcome);
  EXPECT_EQ(*outcome, applied(content_hash("fresh")));
  EXPECT_EQ(testing::read_text(at("New/Deep/n.md")), "fresh");
}

TEST_F(RemoteChangeTest, AMoveCreatesTheTargetFoldersMovesAndThenWrites) {
  testing::write_text(at("a.md"), "before");
  // The move lands in a folder made on the way, and the file carries the new contents, not the
  // old.
  auto outcome = apply("a.md", content_hash("before"), "Archive/2026/a.md", "after");
  ASSERT_TRUE(outcome);
  EXPECT_EQ(*outcome, applied(content_hash("after")));
  EXPECT_FALSE(testing::exists(at("a.md")));
  EXPECT_EQ(testing::read_text(at("Archive/2026/a.md")), "after");
}

TEST_F(RemoteChangeTest, DeletionsGoToTheTrashOrHaveNothingToDo) {
  testing::write_text(at("doomed.md"), "bye");
  // Deleting something expected to be absent is applied with no hash and touches nothing.
  auto nothing = apply(std::nullopt, std::nullopt, "never.md", std::nullopt);
  ASSERT_TRUE(nothing);
  EXPECT_EQ(*nothing, applied(std::nullopt));
  EXPECT_EQ(testing::list_names(vault.root), (std::vector<std::string>{"doomed.md"}));

  // A deletion that matches its expectation removes the file from its place.
  auto deleted = apply("doomed.md", content_hash("bye"), "doomed.md", std::nullopt);
  ASSERT_TRUE(deleted) << *deleted.error().detail;
  EXPECT_EQ(*deleted, applied(std::nullopt));
  EXPECT_FALSE(testing::exists(at("doomed.md")));

  // The trash operation refuses TAVO's own directory.
  testing::write_text(at(".tavo/threads/t.json"), "{}");
  // The control-directory file matches its expectation, yet its deletion is refused as an error
  // and the file stays.
  auto control =
      apply(".tavo/threads/t.json", content_hash("{}"), ".tavo/threads/t.json", std::nullopt);
  ASSERT_FALSE(control);
  EXPECT_EQ(control.error().code, VaultErrorCode::PathInvalid);
  EXPECT_TRUE(testing::exists(at(".tavo/threads/t.json")));
}

TEST_F(RemoteChangeTest, RefusalsAreErrorsAndLeaveTheVaultAlone) {
  testing::write_text(at("a.md"), "mine");
  // An expected path without a hash is an invalid request, not a divergence.
  auto no_hash = apply("a.md", std::nullopt, "a.md", "x");
  ASSERT_FALSE(no_hash);
  EXPECT_EQ(no_hash.error(),
            VaultError::invalid("an expected path requires an expected content hash"));

  // The expectation matches here, so the failure can only come from the '*' in the target
  // contents.
  auto bad_base64 = apply_remote_change(vault, RemoteExpectation{"a.md", content_hash("mine")},
                                        RemoteTarget{"a.md", "bWluZQ*="});
  ASSERT_FALSE(bad_base64);
  EXPECT_EQ(bad_base64.error(), VaultError::make(VaultErrorCode::ReplaceFailed,
                                                 "the remote content was not valid base64"));

  auto escaping = apply(std::nullopt, std::nullopt, "../escape.md", "x");
  ASSERT_FALSE(escaping);
  EXPECT_EQ(escaping.error().code, VaultErrorCode::PathEscapesVault);

  testing::write_text(at("file"), "in the way");
  // "file" is a regular file, so the folder for file/a.md cannot be made, and a.md keeps its text,
  // so nothing was moved first.
  auto no_folder = apply("a.md", content_hash("mine"), "file/a.md", "x");
  ASSERT_FALSE(no_folder);
  EXPECT_EQ(no_folder.error().code, VaultErrorCode::ReplaceFailed);
  EXPECT_TRUE(no_folder.error().detail->starts_with("the destination folder could not be made: "));
  EXPECT_EQ(testing::read_text(at("a.md")), "mine");
  EXPECT_EQ(testing::read_text(at("file")), "in the way");
}

TEST_F(RemoteChangeTest, Base64WithLineBreaksDecodesAsIfTheyWereAbsent) {
  std::string bytes;
  // 300 bytes stepping by 7 and wrapping through the char cast, so the data covers many byte
  // values and is not plain text.
  for (int i = 0; i < 300; ++i) bytes.push_back(static_cast<char>(i * 7));
  std::string encoded = base64_encode(bytes);
  std::string wrapped;
  // 76-character lines, each ended with CR LF.
  for (std::size_t i = 0; i < encoded.size(); i += 76) wrapped += encoded.substr(i, 76) + "\r\n";
  auto outcome =
      apply_remote_change(vault, RemoteExpectation{}, RemoteTarget{"bin/blob.bin", wrapped});
  ASSERT_TRUE(outcome);
  EXPECT_EQ(*outcome, applied(content_hash(bytes)));
  EXPECT_EQ(testing::read_text(at("bin/blob.bin")), bytes);
}

TEST(LenientBase64, SkipsWhiteSpaceAndPaddingAnywhereAndRefusesStrangers) {
  // Padding is optional and ignored wherever it appears. "Zg" carries 12 bits, enough for the one
  // byte "f", and its 4 spare bits are dropped. "Z" carries only 6 bits, so it yields nothing.
  const std::vector<std::pair<std::string, std::string>> decoded = {
      {"", ""},
      {"Zg==", "f"},
      {"Zg", "f"},
      {" Z\tg\n=\f=\r", "f"},
      {"Zm9v", "foo"},
      {"Zm=9v", "foo"},
      {"Zm9vYg", "foob"},
      {"Zm9vYmFy", "foobar"},
      {"+/+/", "\xFB\xFF\xBF"},
      {"Z", ""},
  };
  for (const auto& [text, bytes] : decoded) EXPECT_EQ(decode_base64_lenient(text), bytes) << text;
  // Vertical tab is not among the skipped white space, and the URL-safe '-' and '_' are refused,
  // as is a byte above 0x7F.
  for (const char* text : {"*", "Zg==\v", "Zm9v-", "Zm9v_", "Zm9\x80"}) {
    EXPECT_EQ(decode_base64_lenient(text), std::nullopt) << text;
  }
}

TEST(RemoteChangeRecords, ParseAndSerialiseTheirWireForms) {
  // A null path and a missing contentHash both come out empty.
  auto expectation = parse_remote_expectation(nlohmann::json::parse(R"({"path":null})"));
  ASSERT_TRUE(expectation);
  EXPECT_FALSE(expectation->path || expectation->content_hash);
  expectation =
      parse_remote_expectation(nlohmann::json::parse(R"({"path":"a","contentHash":"h"})"));
  ASSERT_TRUE(expectation);
  EXPECT_EQ(expectation->path, "a");
  EXPECT_EQ(expectation->content_hash, "h");
  EXPECT_EQ(parse_remote_expectation(nlohmann::json::parse(R"({"path":1})")).error(),
            "expectation.path must be a string or null");
  // A target without contentsBase64 has no contents, the form a deletion takes; a target without a
  // path is an error.
  auto target = parse_remote_target(nlohmann::json::parse(R"({"path":"a"})"));
  ASSERT_TRUE(target);
  EXPECT_FALSE(target->contents_base64);
  EXPECT_EQ(parse_remote_target(nlohmann::json::parse(R"({"contentsBase64":"AA=="})")).error(),
            "target.path must be a string");

  // Applied outcomes always write snake-case content_hash, as null after a deletion; diverged
  // outcomes carry detail and no hash.
  EXPECT_EQ(to_json(applied("sha256:x")).dump(), R"({"kind":"applied","content_hash":"sha256:x"})");
  EXPECT_EQ(to_json(applied(std::nullopt)).dump(), R"({"kind":"applied","content_hash":null})");
  EXPECT_EQ(to_json(diverged("a.md is not there")).dump(),
            R"({"kind":"diverged","detail":"a.md is not there"})");
}

// Runs `work` on its own thread and waits up to `bound` for it. A thread still running then is
// left behind (detached), so a deadlock is reported as a failure instead of hanging the suite.
class BoundedThread {
 public:
  // The state sits in a shared_ptr that the thread also owns, so a detached thread can still mark
  // itself done after this object is gone.
  explicit BoundedThread(std::function<void()> work) : state_(std::make_shared<State>()) {
    thread_ = std::thread([state = state_, work = std::move(work)] {
      work();
      std::lock_guard lock(state->mutex);
      state->done = true;
      state->changed.notify_all();
    });
  }
  // Destroying a joinable std::thread terminates the program, so an unfinished thread is detached
  // instead.
  ~BoundedThread() {
    if (thread_.joinable()) thread_.detach();
  }
  bool join_within(std::chrono::seconds bound) {
    std::unique_lock lock(state_->mutex);
    // The predicate handles a thread that finished before the wait began, and spurious wake-ups;
    // on timeout the thread is left running.
    if (!state_->changed.wait_for(lock, bound, [&] { return state_->done; })) return false;
    lock.unlock();
    // done is set only after work returns, so this join waits at most for the thread to exit.
    thread_.join();
    return true;
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
  };
  std::shared_ptr<State> state_;
  std::thread thread_;
};

constexpr auto kGenerousBound = std::chrono::seconds(60);

TEST_F(RemoteChangeTest, AChangeWaitingForOnePathHoldsNoOtherLock) {
  // A save holds a.md. A remote change moving b.md onto a.md must wait for it without
  // holding b.md meanwhile, or a writer of b.md that then wants a.md would deadlock with it.
  const std::string contents = "moving";
  testing::write_text(at("b.md"), contents);
  // Held in an optional so that the simulated save can end partway through the test, via reset.
  auto save_of_a = std::make_optional(lock_document(vault.vault_id, "a.md"));
  // The Vault is copied into a shared_ptr because the remote thread may outlive this test if it is
  // detached after a timeout.
  auto shared_vault = std::make_shared<VaultLocation>(vault);
  BoundedThread remote([shared_vault, contents] {
    (void)apply_remote_change(*shared_vault, RemoteExpectation{"b.md", content_hash(contents)},
                              RemoteTarget{"a.md", base64_encode(contents)});
  });
  // Give the remote change time to take whatever it takes first; the check below cannot
  // fail because of this pause, only miss a wrong lock order if the pause is too short.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // The writer takes b.md and releases it at once; it can finish only if the remote change is not
  // holding b.md while it waits for a.md.
  BoundedThread writer_of_b([id = vault.vault_id] { auto held = lock_document(id, "b.md"); });
  ASSERT_TRUE(writer_of_b.join_within(kGenerousBound))
      << "the waiting remote change held b.md: opposite lock orders would deadlock";
  // Releasing a.md lets the waiting change move b.md's text onto a.md.
  save_of_a.reset();
  ASSERT_TRUE(remote.join_within(kGenerousBound));
  EXPECT_EQ(testing::read_text(at("a.md")), contents);
  EXPECT_FALSE(testing::exists(at("b.md")));
}

TEST_F(RemoteChangeTest, OppositeMovesBetweenTwoPathsNeverDeadlockNorLoseTheFile) {
  const std::string contents = "travelling";
  const std::string hash = content_hash(contents);
  testing::write_text(at("a.md"), contents);
  auto shared_vault = std::make_shared<VaultLocation>(vault);
  // The barrier starts both movers together, so their calls overlap.
  auto start = std::make_shared<std::barrier<>>(2);
  auto applied_moves = std::make_shared<std::atomic<int>>(0);
  // Each mover repeats the same move 500 times. A call applies only while the file sits at its
  // source with the expected hash; otherwise it diverges.
  auto mover = [=](std::string from, std::string to) {
    return [=] {
      start->arrive_and_wait();
      for (int i = 0; i < 500; ++i) {
        auto outcome = apply_remote_change(*shared_vault, RemoteExpectation{from, hash},
                                           RemoteTarget{to, base64_encode(contents)});
        if (outcome && outcome->kind == Kind::Applied) ++*applied_moves;
      }
    };
  };
  BoundedThread forth(mover("a.md", "b.md"));
  BoundedThread back(mover("b.md", "a.md"));
  ASSERT_TRUE(forth.join_within(kGenerousBound)) << "opposite remote changes deadlocked";
  ASSERT_TRUE(back.join_within(kGenerousBound)) << "opposite remote changes deadlocked";
  // At least one move went through, so the two threads really contended.
  EXPECT_GT(applied_moves->load(), 0);
  // Exactly one of the two paths holds the file, whole.
  EXPECT_NE(testing::exists(at("a.md")), testing::exists(at("b.md")));
  // Whichever path holds the file must have the full original text.
  EXPECT_EQ(testing::read_text(testing::exists(at("a.md")) ? at("a.md") : at("b.md")), contents);
}

}  // namespace
}  // namespace tavo::vault
