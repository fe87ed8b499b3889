// The engine when the network and the server misbehave (through a fault proxy), when the
// sync is killed at each of its steps, and when another writer wins a race: afterwards
// both machines and the server still hold every version either machine wrote.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <set>

#include "engine_support.h"
#include "fault_proxy.h"

namespace tavo::sync::testing {
namespace {

// One server per kind is started on first use and kept for the whole run. Each Scene works in its
// own fresh folder, so tests sharing a server do not see each other's files.
WebDavServer& shared_server(ServerKind kind) {
  static std::map<ServerKind, std::unique_ptr<WebDavServer>> servers;
  auto& slot = servers[kind];
  if (!slot) slot = WebDavServer::start(kind);
  return *slot;
}

// Both machines change files in every way a sync must carry, syncing through `a_proxy`.
struct Scene {
  std::string folder = fresh_remote_folder();
  std::unique_ptr<Machine> a, b;
  // Every content that must survive somewhere: on either machine, on the server or in the Trash.
  // remove-me's content is left out because its deletion is intended.
  std::vector<std::string> versions;

  explicit Scene(WebDavServer& server) {
    make_remote_folder(server, folder);
    a = std::make_unique<Machine>("Desk", server.base_url(), folder, server);
    b = std::make_unique<Machine>("Laptop", server.base_url(), folder, server);
    // Enough untouched files that a deletion and a rename stay below the deletion guard.
    for (int i = 0; i < 12; ++i) a->write("filler/" + std::to_string(i) + ".md", "filler\n");
    a->write("shared.md", "l1\nl2\nl3\n");
    a->write("remove-me.md", "remove me\n");
    a->write("rename-me.md", "rename me " + folder + "\n");
    // Both machines start from the same synced state before any change is made.
    if (!a->sync() || !b->sync()) throw std::runtime_error("the scene did not sync");
    auto change = [&](Machine& m, const std::string& path, const std::string& bytes) {
      m.write(path, bytes);
      versions.push_back(bytes);
    };
    // Both machines change the same line of shared.md, so the next syncs meet a conflict whose two
    // sides must both be kept.
    change(*a, "shared.md", "l1\nDESK\nl3\n");
    change(*b, "shared.md", "l1\nLAPTOP\nl3\n");
    change(*a, "new-on-desk.md", "new on the desk\n");
    change(*b, "new-on-laptop.md", "new on the laptop\n");
    a->remove("remove-me.md");
    a->rename("rename-me.md", "renamed.md");
    versions.push_back("rename me " + folder + "\n");
    versions.push_back("filler\n");
  }

  void settle() {
    // Three rounds of A then B give each machine a chance to pick up what the other uploaded. A
    // failed sync fails the test and returns from settle.
    for (int round = 0; round < 3; ++round) {
      auto first = a->sync();
      ASSERT_TRUE(first) << first.error().message;
      auto second = b->sync();
      ASSERT_TRUE(second) << second.error().message;
    }
  }

  void expect_nothing_lost(WebDavServer& server) {
    auto trash = trashed_contents();
    auto on_server = server_files(server, folder);
    const auto on_a = a->files();
    const auto on_b = b->files();
    for (const std::string& version : versions) {
      // A version counts as kept if it is in the Trash or is the whole content of any file on A, B
      // or the server, whatever its path.
      bool found = trash.contains(version);
      for (const auto* files :
           std::array<const std::map<std::string, std::string>*, 3>{&on_a, &on_b, &on_server}) {
        for (const auto& [path, bytes] : *files) found |= bytes == version;
      }
      EXPECT_TRUE(found) << "lost: " << version;
    }
    // Beyond keeping every version, all three sides must end up identical.
    EXPECT_EQ(a->files(), b->files());
    EXPECT_EQ(a->files(), on_server);
  }
};

struct FaultCase {
  const char* name;
  FaultRule rule;
};

class EngineFaultTest : public ::testing::TestWithParam<ServerKind> {};

TEST_P(EngineFaultTest, BrokenRequestsLoseNothing) {
  const std::vector<FaultCase> cases = {
      {"cut download", {"GET", "", Fault::CutBody, 0, 0, 2}},
      {"dropped upload", {"PUT", "", Fault::DropConnection, 0, 0, 2}},
      {"slow answers", {"", "", Fault::Delay, 0, 300, 5}},
      {"server error", {"PUT", "", Fault::Status, 500, 0, 3}},
      {"locked", {"PUT", "shared", Fault::Status, 423, 0, 1}},
      {"no room", {"PUT", "", Fault::Status, 507, 0, 1}},
      {"stripped etags", {"", "", Fault::StripEtags, 0, 0, -1}},
      {"empty listing", {"PROPFIND", "", Fault::EmptyMultistatus, 0, 0, 2}},
      {"truncated listing", {"PROPFIND", "", Fault::TruncatedMultistatus, 0, 0, 2}},
  };
  WebDavServer& server = shared_server(GetParam());
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh scene and its own proxy, so one fault never leaks into the next case.
    Scene scene(server);
    auto proxy = FaultProxy::start(server.base_url());
    proxy->add_rule(c.rule);
    // Only the machines go through the proxy; the server is left unchanged.
    scene.a->use_address(proxy->base_url());
    scene.b->use_address(proxy->base_url());
    // Through the faults: a sync may fail, but must not lose or delete anything.
    (void)scene.a->sync();
    (void)scene.b->sync();
    (void)scene.a->sync();
    // Guards the test itself: a rule that never matched would pass without testing anything.
    EXPECT_GT(proxy->faults_applied(), 0);
    proxy->clear_rules();
    // Settling still goes through the proxy, now with no rules, so requests pass unchanged.
    scene.settle();
    scene.expect_nothing_lost(server);
  }
}

TEST_P(EngineFaultTest, KilledAtEachStepTheNextSyncFinishes) {
  WebDavServer& server = shared_server(GetParam());
  std::set<std::string> killed;
  for (std::string_view step : kSyncSteps) {
    SCOPED_TRACE(std::string(step));
    Scene scene(server);
    bool reached = false;
    // The child shares the Vault folders on disk and the server with the parent. Whatever it wrote
    // before dying is what the parent's settle must recover.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The child dies the moment the step begins, as a killed process would.
      (void)scene.a->sync(std::nullopt, [&](std::string_view now) {
        if (now == step) ::_exit(77);
      });
      (void)scene.b->sync(std::nullopt, [&](std::string_view now) {
        if (now == step) ::_exit(77);
      });
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // Exit code 77 is the child's signal that a sync reached the step; _exit(0) means neither sync
    // got there.
    reached = WIFEXITED(status) && WEXITSTATUS(status) == 77;
    if (!reached) continue;  // this scene never reaches that step
    killed.insert(std::string(step));
    scene.settle();
    scene.expect_nothing_lost(server);
  }
  // The scene reaches every kind of step but making folders (it has no new ones).
  EXPECT_EQ(killed.size(), std::size(kSyncSteps) - 1);
  EXPECT_FALSE(killed.contains("folders"));
}

TEST_P(EngineFaultTest, ARaceLostToAnotherWriterKeepsBothVersions) {
  WebDavServer& server = shared_server(GetParam());
  std::string folder = fresh_remote_folder();
  make_remote_folder(server, folder);
  Machine a("Desk", server.base_url(), folder, server);
  a.write("race.md", "one\ntwo\nthree\n");
  ASSERT_TRUE(a.sync());
  a.write("race.md", "one\nTWO FROM THE DESK\nthree\n");
  // Another client writes the file just after the desk's upload, before it reads it back.
  auto on_server = std::filesystem::path(server.data_root()) / folder.substr(1) / "race.md";
  bool written = false;
  auto report = a.sync(std::nullopt, [&](std::string_view step) {
    if (step == "uploaded" && !written) {
      written = true;
      std::ofstream out(on_server, std::ios::binary | std::ios::trunc);
      out << "one\nTWO FROM ELSEWHERE\nthree\n";
    }
  });
  ASSERT_TRUE(report) << report.error().message;
  // A second sync brings down whatever the first left on the server after the race.
  ASSERT_TRUE(a.sync());
  auto files = a.files();
  bool desk = false, elsewhere = false;
  // Paths are not checked, only that both contents exist somewhere on the desk.
  for (const auto& [path, bytes] : files) {
    desk |= bytes == "one\nTWO FROM THE DESK\nthree\n";
    elsewhere |= bytes == "one\nTWO FROM ELSEWHERE\nthree\n";
  }
  EXPECT_TRUE(desk);
  EXPECT_TRUE(elsewhere);
}

TEST_P(EngineFaultTest, EachServerFailureHasItsSentence) {
  WebDavServer& server = shared_server(GetParam());
  std::string folder = fresh_remote_folder();
  make_remote_folder(server, folder);
  // The missing folder's name is built from a fresh one so it cannot exist. The expected sentence
  // shows the server's "/dav/" prefix and a trailing '/'.
  Machine wrong("Desk", server.base_url(), "/does-not-exist-" + folder.substr(1), server);
  auto missing = wrong.sync();
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, "The folder /dav/does-not-exist-" + folder.substr(1) +
                                         "/ does not exist on the server.");
  // A missing folder is the one failure that offers to create it.
  EXPECT_TRUE(missing.error().can_create_folder);

  // An address with no WebDAV server listening must produce the unreachable sentence.
  Machine nobody("Desk", "http://127.0.0.1:9/dav/", folder, server);
  auto unreachable = nobody.sync();
  ASSERT_FALSE(unreachable);
  EXPECT_EQ(unreachable.error().message, "The server cannot be reached. TAVO will try again.");
}

// Every test runs once per server kind, and the test names come from server_name.
INSTANTIATE_TEST_SUITE_P(Servers, EngineFaultTest,
                         ::testing::Values(ServerKind::Apache, ServerKind::Rclone),
                         [](const auto& info) { return std::string(server_name(info.param)); });

}  // namespace
}  // namespace tavo::sync::testing
