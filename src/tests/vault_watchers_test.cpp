#include "watcher/vault_watchers.h"

#include <gtest/gtest.h>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "../../packages/vault-native/tests/temp_dir.h"

namespace tavo::desktop {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tavo::vault::testing::TempDir;

// Collects emitted events so a test can wait for them.
class Recorder {
 public:
  EventEmitter emitter() {
    // The emitter captures this, so the Recorder must outlive every watcher using it. The fixture
    // declares recorder before watchers, and TearDown resets watchers first.
    return [this](std::string_view event, const nlohmann::ordered_json& payload) {
      std::lock_guard lock(mutex_);
      events_.push_back({std::string(event), payload});
      arrived_.notify_all();
    };
  }

  // Waits (generously) until `count` events have arrived; returns what has arrived.
  std::vector<std::pair<std::string, nlohmann::ordered_json>> wait_for(
      std::size_t count, std::chrono::milliseconds limit = 10s) {
    std::unique_lock lock(mutex_);
    // Returns when count events are present or when limit passes, whichever comes first. Callers
    // check the size, so a timeout shows up as too few events. wait_for(0) returns at once with a
    // copy of everything so far.
    arrived_.wait_for(lock, limit, [&] { return events_.size() >= count; });
    return events_;
  }

  std::size_t count() {
    std::lock_guard lock(mutex_);
    return events_.size();
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<std::pair<std::string, nlohmann::ordered_json>> events_;
};

class VaultWatchersTest : public ::testing::Test {
 protected:
  TempDir temp{"tavo-watch"};
  std::string root = temp.path();
  Recorder recorder;
  std::unique_ptr<VaultWatchers> watchers = std::make_unique<VaultWatchers>(recorder.emitter());

  void SetUp() override {
    fs::create_directories(root + "/.tavo");
    fs::create_directories(root + "/notes");
  }
  // Stopping the watchers here means no watcher thread can still emit while the fixture's other
  // members are destroyed.
  void TearDown() override { watchers.reset(); }
  void write(const std::string& relative, const std::string& text = "x") {
    std::ofstream(root + "/" + relative, std::ios::binary) << text;
  }
  static std::vector<std::string> paths_of(const nlohmann::ordered_json& payload) {
    return payload["paths"].get<std::vector<std::string>>();
  }
};

TEST(VaultRelativeFormTest, KeepsOnlyRepresentablePathsBelowTheRootOutsideItsControlFolder) {
  // Paths below the root become relative to it. Only the top-level .tavo is excluded, so
  // notes/.tavo/x is kept. The root itself gives nothing, and so do bytes that are not Unicode.
  // "/v/rootless/a.md" also gives nothing: it starts with the string "/v/root" but is not below
  // that folder.
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"/v/root/notes/a.md", "notes/a.md"},
      {"/v/root/a.md", "a.md"},
      {"/v/root/.tavo-tmp-1-0-5", ".tavo-tmp-1-0-5"},
      {"/v/root/notes/.tavo/x", "notes/.tavo/x"},
      {"/v/root/.tavo/vault.json", std::nullopt},
      {"/v/root/.tavo", std::nullopt},
      {"/v/root", std::nullopt},
      {"/v/rootless/a.md", std::nullopt},
      {"/v/other/a.md", std::nullopt},
      {"/v/root/bad\xff.md", std::nullopt},
  };
  for (const auto& [path, expected] : cases) {
    EXPECT_EQ(vault_relative_form("/v/root", path), expected) << path;
  }
}

TEST_F(VaultWatchersTest, ABurstOfChangesBecomesOneSortedEventWithoutControlFolderNoise) {
  ASSERT_TRUE(watchers->start("vault-1", root));
  write("notes/b.md");
  write("a.md");
  // notes/b.md is written twice, but it must appear once in the event, and the .tavo write must
  // not appear at all.
  write("notes/b.md", "again");
  write(".tavo/vault.json");
  auto events = recorder.wait_for(1);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].first, "vault://changed");
  EXPECT_EQ(events[0].second.dump(), R"({"vaultId":"vault-1","paths":["a.md","notes/b.md"]})");
  // After the first event, a pause shows that nothing from the same burst arrives later as a
  // second event.
  std::this_thread::sleep_for(600ms);
  EXPECT_EQ(recorder.count(), 1u) << "one burst, one event";
}

TEST_F(VaultWatchersTest, ChangesInsideTheControlFolderNeverProduceAnEvent) {
  ASSERT_TRUE(watchers->start("vault-1", root));
  write(".tavo/threads.json");
  fs::create_directories(root + "/.tavo/threads");
  write(".tavo/threads/t1.json");
  fs::remove(root + "/.tavo/threads.json");
  // There is nothing to wait for here, so a fixed pause gives the watcher time to report anything
  // it would.
  std::this_thread::sleep_for(800ms);
  EXPECT_EQ(recorder.count(), 0u);
}

TEST_F(VaultWatchersTest, FoldersCreatedLaterAreWatchedToo) {
  ASSERT_TRUE(watchers->start("vault-1", root));
  fs::create_directories(root + "/new/deeper");
  write("new/deeper/doc.md");
  ASSERT_GE(recorder.wait_for(1).size(), 1u);
  std::this_thread::sleep_for(600ms);
  // Depending on timing the file shows up in the first event or in a later one.
  auto so_far = recorder.wait_for(0);
  std::set<std::string> seen;
  for (const auto& [name, payload] : so_far) {
    for (const auto& path : paths_of(payload)) seen.insert(path);
  }
  EXPECT_TRUE(seen.contains("new/deeper/doc.md"));
  write("new/deeper/doc.md", "edited");
  // One more event naming only the file, after an edit, shows that the folder created after start
  // is itself being watched.
  auto later = recorder.wait_for(so_far.size() + 1);
  ASSERT_EQ(later.size(), so_far.size() + 1);
  EXPECT_EQ(paths_of(later.back().second), std::vector<std::string>{"new/deeper/doc.md"});
}

TEST_F(VaultWatchersTest, StartingTwiceKeepsOneWatcherAndStopSilencesIt) {
  ASSERT_TRUE(watchers->start("vault-1", root));
  ASSERT_TRUE(watchers->start("vault-1", root));
  EXPECT_EQ(watchers->running_count(), 1u);
  write("a.md");
  auto events = recorder.wait_for(1);
  ASSERT_EQ(events.size(), 1u);
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(recorder.count(), 1u) << "a second watcher would have reported the change again";

  watchers->stop("vault-1");
  EXPECT_EQ(watchers->running_count(), 0u);
  write("b.md");
  std::this_thread::sleep_for(800ms);
  EXPECT_EQ(recorder.count(), 1u);
  // Stopping an id that was never started must do nothing and must not fail.
  watchers->stop("never-started");
}

TEST_F(VaultWatchersTest, NamesThatAreNotUnicodeAreNeverReported) {
  ASSERT_TRUE(watchers->start("vault-1", root));
  write("bad\xff.md");
  write("good.md");
  auto events = recorder.wait_for(1);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(paths_of(events[0].second), std::vector<std::string>{"good.md"});
}

TEST_F(VaultWatchersTest, AFolderThatCannotBeWatchedIsRefusedWithTheReason) {
  auto started = watchers->start("vault-1", root + "/missing");
  ASSERT_FALSE(started.has_value());
  EXPECT_EQ(started.error().code, vault::VaultErrorCode::VaultUnavailable);
  // rfind with position 0 is a starts-with test on the detail. The detail is optional and is
  // dereferenced here.
  EXPECT_EQ(started.error().detail->rfind("This Vault could not be watched for changes: ", 0), 0u);
  EXPECT_EQ(watchers->running_count(), 0u);
}

}  // namespace
}  // namespace tavo::desktop

namespace tavo::desktop {
namespace {

TEST_F(VaultWatchersTest, ABurstOfTenThousandWritesBecomesOneEvent) {
  ASSERT_TRUE(watchers->start("vault-1", root));
  for (int i = 0; i < 10'000; ++i) write("notes/file-" + std::to_string(i) + ".md");
  auto events = recorder.wait_for(1);
  ASSERT_EQ(events.size(), 1u);
  // Waits past the settling time, then reads again to show the 10,000 writes were reported once
  // and no second event followed.
  std::this_thread::sleep_for(600ms);
  events = recorder.wait_for(1);
  ASSERT_EQ(events.size(), 1u) << "the burst was reported once";
  EXPECT_EQ(events[0].second["paths"].size(), 10'000u);
}

}  // namespace
}  // namespace tavo::desktop
