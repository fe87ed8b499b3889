/*
 * Drives the search commands through a headless host over a temporary data folder and Vault
 * folder. Files are written to disk before the Vault is opened, and the test polls
 * vault_search_status until the background build settles before querying vault_search for hits,
 * positions and names-only mode. A later edit is made while the Vault is open, and the test waits
 * for the host's change event before searching again, so what it sees is the watcher's update.
 * Refusals are checked in a table that separates structured Vault errors, which carry a code, from
 * plain-text argument rejections that name the argument.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "../../packages/vault-native/tests/temp_dir.h"
#include "host/headless_host.h"
#include "search/search_messages.h"

namespace tavo::desktop {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tavo::vault::testing::TempDir;

class SearchCommandsTest : public ::testing::Test {
 protected:
  TempDir data_folder{"tavo-search-cmd-data"};
  TempDir vault_folder{"tavo-search-cmd-vault"};
  // Initialised from vault_folder at construction; members are initialised in declaration order,
  // so vault_folder must stay declared above this line.
  std::string vault_root = vault_folder.path();
  std::unique_ptr<HeadlessHost> host =
      std::make_unique<HeadlessHost>(DataHomeEnvironment{data_folder.path(), std::nullopt});

  // Resetting here stops the host, and any background build or watching it runs, while the
  // temporary folders still exist.
  void TearDown() override { host.reset(); }

  Answer call(std::string_view command, Json args) {
    // An empty optional means the host has no such command; the EXPECT records that as a failure,
    // and the fallback Answer with ok false lets the test go on.
    auto answer = host->call(command, std::move(args));
    EXPECT_TRUE(answer.has_value()) << command;
    return answer.value_or(Answer{false, "unknown command"});
  }

  void write(const std::string& path, const std::string& text) {
    // Creating the parent folders first lets nested paths such as one/two/three/... be written;
    // trunc makes a second write replace the whole file.
    fs::create_directories(fs::path(vault_root + "/" + path).parent_path());
    std::ofstream(vault_root + "/" + path, std::ios::trunc) << text;
  }

  std::string open_vault() {
    Answer opened = call("vault_open", {{"root", vault_root}, {"adoptIfPlain", true}});
    EXPECT_TRUE(opened.ok) << opened.value.dump();
    return opened.value["descriptor"]["vaultId"].get<std::string>();
  }

  // Waits until the background build has read the Vault; the build is never awaited by
  // vault_open itself.
  Json settled_status(const std::string& id) {
    Json status;
    // Polls every 20 ms for up to 20 s. On timeout it returns the last status read, so the
    // caller's checks report the unsettled values instead of hanging.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline) {
      Answer answer = call("vault_search_status", {{"vaultId", id}});
      EXPECT_TRUE(answer.ok) << answer.value.dump();
      status = answer.value;
      // Settled means no build is running and no changes are queued.
      if (!status["building"].get<bool>() && status["pending"] == 0) break;
      std::this_thread::sleep_for(20ms);
    }
    return status;
  }

  std::vector<std::string> found(const std::string& id, const std::string& query) {
    Answer answer = call("vault_search", {{"vaultId", id}, {"query", query}});
    EXPECT_TRUE(answer.ok) << answer.value.dump();
    std::vector<std::string> paths;
    for (const auto& hit : answer.value["hits"]) paths.push_back(hit["path"].get<std::string>());
    return paths;
  }

  void wait_for_change_event(const std::string& path) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
      // Looks through each event returned by host->events(), whatever its name, for a paths list
      // that holds exactly this relative path.
      for (const auto& [name, payload] : host->events())
        for (const auto& reported : payload["paths"])
          if (reported == path) return;
      std::this_thread::sleep_for(20ms);
    }
    // FAIL returns only from this helper, so the calling test carries on.
    FAIL() << "no change event for " << path;
  }
};

TEST_F(SearchCommandsTest, AnOpenedVaultIsIndexedAndFollowsTheWatcher) {
  write("one/two/three/field notes.md", "---\ntavo_id: x\n---\n# Field\n\nThe osprey dives.\n");
  write("board.canvas", R"({"nodes":[{"id":"a","type":"text","text":"osprey nest"}]})");
  const std::string id = open_vault();
  Json status = settled_status(id);
  // Both the Markdown file and the canvas count as documents.
  EXPECT_EQ(status["documents"], 2);
  EXPECT_FALSE(status["building"].get<bool>());

  // The upper-case query finds the lower-case osprey in both files, so matching ignores case.
  Answer answer = call("vault_search", {{"vaultId", id}, {"query", "OSPREY"}, {"limit", 10}});
  ASSERT_TRUE(answer.ok) << answer.value.dump();
  EXPECT_EQ(answer.value["namesOnly"], false);
  ASSERT_EQ(answer.value["hits"].size(), 2u);
  Json document_hit;
  for (const auto& hit : answer.value["hits"])
    if (hit["kind"] == "markdown") document_hit = hit;
  ASSERT_FALSE(document_hit.is_null()) << answer.value.dump();
  EXPECT_EQ(document_hit["path"], "one/two/three/field notes.md");
  EXPECT_EQ(document_hit["title"], "Field");
  EXPECT_EQ(document_hit["line"], 6);
  EXPECT_EQ(document_hit["snippet"], "The osprey dives.");
  // ranges index into the snippet: osprey starts at 4 in "The osprey dives." and ends before 10.
  // location is the byte span in the whole file: 4 + 11 + 4 + 8 + 1 bytes of earlier lines, plus
  // "The ", gives 32, and 32 + 6 gives 38.
  EXPECT_EQ(document_hit["ranges"].dump(), "[[4,10]]");
  EXPECT_EQ(document_hit["location"].dump(), "[32,38]");
  EXPECT_EQ(document_hit["private"], false);

  // An outside edit: the search made right after the change event already sees it.
  write("one/two/three/field notes.md", "# Field\n\nA heron waits.\n");
  wait_for_change_event("one/two/three/field notes.md");
  // The new word is found and the old phrase is gone, so the index replaced the document's entry
  // rather than adding a second one.
  EXPECT_EQ(found(id, "heron"), std::vector<std::string>{"one/two/three/field notes.md"});
  EXPECT_EQ(found(id, "osprey dives"), std::vector<std::string>{});

  // This two-letter query is answered in names-only mode, with hits on the name field. Of the two
  // files, only field notes.md has a name containing fi.
  Answer names = call("vault_search", {{"vaultId", id}, {"query", "fi"}});
  ASSERT_TRUE(names.ok);
  EXPECT_EQ(names.value["namesOnly"], true);
  ASSERT_EQ(names.value["hits"].size(), 1u);
  EXPECT_EQ(names.value["hits"][0]["field"], "name");

  // After closing, the id no longer resolves, so search refuses with vault_unavailable.
  call("vault_close", {{"vaultId", id}});
  Answer closed = call("vault_search", {{"vaultId", id}, {"query", "heron"}});
  ASSERT_FALSE(closed.ok);
  EXPECT_EQ(closed.value["code"], "vault_unavailable");
}

TEST_F(SearchCommandsTest, RefusalsAreVaultErrorsOrArgumentTexts) {
  const std::string id = open_vault();
  struct Case {
    const char* command;
    Json args;
    const char* code;  // empty: a plain-text argument rejection naming this argument
    const char* argument;
  } cases[] = {
      {"vault_search", {{"vaultId", "never-opened"}, {"query", "abc"}}, "vault_unavailable", ""},
      {"vault_search_status", {{"vaultId", "never-opened"}}, "vault_unavailable", ""},
      {"vault_search", {{"vaultId", id}, {"query", "abc"}, {"limit", 201}}, "path_invalid", ""},
      {"vault_search", {{"vaultId", id}, {"query", std::string(1001, 'q')}}, "path_invalid", ""},
      {"vault_search", {{"vaultId", id}}, "", "query"},
      {"vault_search", {{"vaultId", id}, {"query", "abc"}, {"limit", -3}}, "", "limit"},
      {"vault_search_status", Json::object(), "", "vaultId"},
  };
  // Well-formed but out-of-range values (limit 201, a 1001-character query) come back as
  // structured path_invalid errors. A missing argument or a negative limit comes back as an
  // argument text instead.
  for (const auto& c : cases) {
    Answer answer = call(c.command, c.args);
    // The argument dump is cut to 80 characters so the 1001-character query does not flood the
    // failure message.
    ASSERT_FALSE(answer.ok) << c.command << " " << c.args.dump().substr(0, 80);
    if (std::string_view(c.code).empty()) {
      ASSERT_TRUE(answer.value.is_string()) << answer.value.dump();
      EXPECT_NE(answer.value.get<std::string>().find(c.argument), std::string::npos);
    } else {
      EXPECT_EQ(answer.value["code"], c.code) << answer.value.dump();
    }
  }
  // Called again to check the detail sentence, which the table does not look at.
  Answer limited = call("vault_search", {{"vaultId", id}, {"query", "abc"}, {"limit", 201}});
  EXPECT_EQ(limited.value["detail"], std::string(vault::kSearchLimitTooLarge));
}

}  // namespace
}  // namespace tavo::desktop
