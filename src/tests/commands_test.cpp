#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "../../packages/vault-native/tests/temp_dir.h"
#include "content_hash.h"
#include "host/headless_host.h"

namespace tavo::desktop {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tavo::vault::testing::TempDir;

class CommandsTest : public ::testing::Test {
 protected:
  TempDir data_folder{"tavo-commands-data"};
  TempDir vault_folder{"tavo-commands-vault"};
  std::string data_home = data_folder.path();
  std::string vault_root = vault_folder.path();
  std::unique_ptr<HeadlessHost> host =
      std::make_unique<HeadlessHost>(DataHomeEnvironment{data_home, std::nullopt});

  void TearDown() override { host.reset(); }

  Answer call(std::string_view command, Json args = Json::object()) {
    auto answer = host->call(command, std::move(args));
    EXPECT_TRUE(answer.has_value()) << command;
    return answer.value_or(Answer{false, "unknown command"});
  }

  Json resolved(std::string_view command, Json args = Json::object()) {
    Answer answer = call(command, std::move(args));
    EXPECT_TRUE(answer.ok) << command << ": " << answer.value.dump();
    return answer.value;
  }

  std::string open_plain_vault() {
    Json opened = resolved("vault_open", {{"root", vault_root}, {"adoptIfPlain", true}});
    EXPECT_EQ(opened["origin"], "adopted");
    return opened["descriptor"]["vaultId"].get<std::string>();
  }
};

TEST_F(CommandsTest, ArgumentsAreCheckedInOrderBeforeAnythingRuns) {
  struct Case {
    const char* command;
    Json args;
    const char* names;  // the argument the rejection text must name
  } cases[] = {
      {"vault_open", {{"root", "/nowhere"}}, "adoptIfPlain"},
      {"vault_open", {{"root", "/nowhere"}, {"adoptIfPlain", "yes"}}, "adoptIfPlain"},
      {"vault_open", {{"adoptIfPlain", true}}, "root"},
      {"vault_create", {{"root", "/x"}, {"knownRoots", {1, 2}}}, "knownRoots"},
      {"vault_scan", {{"vaultId", "v"}, {"maxEntries", -1}}, "maxEntries"},
      {"vault_read_document", {{"vaultId", "v"}}, "path"},
      {"vault_save_document", {{"vaultId", "v"}, {"input", {{"relativePath", 1}}}}, "input"},
      {"vault_export", {{"vaultId", "v"}, {"destination", "/x"}, {"mode", "zip"}}, "mode"},
      {"secure_storage_set", {{"key", "k"}}, "value"},
      {"browser_open_external", Json::object(), "url"},
  };
  for (const auto& c : cases) {
    Answer answer = call(c.command, c.args);
    ASSERT_FALSE(answer.ok) << c.command;
    ASSERT_TRUE(answer.value.is_string()) << c.command << ": " << answer.value.dump();
    const std::string text = answer.value.get<std::string>();
    EXPECT_NE(text.find(c.names), std::string::npos) << text;
    EXPECT_NE(text.find(c.command), std::string::npos) << text;
  }
  EXPECT_FALSE(fs::exists(vault_root + "/.tavo")) << "nothing ran";
}

TEST_F(CommandsTest, CommandsOnAVaultThatIsNotOpenAreRefusedWithTheId) {
  Answer scan = call("vault_scan", {{"vaultId", "never-opened"}});
  ASSERT_FALSE(scan.ok);
  EXPECT_EQ(scan.value.dump(),
            R"({"code":"vault_unavailable","detail":"No Vault with id never-opened is open"})");
  EXPECT_EQ(resolved("vault_close", {{"vaultId", "never-opened"}}), Json(nullptr));

  // The sync files are addressed by id alone: no open Vault is needed.
  Json snapshot = resolved("sync_state_read", {{"vaultId", "never-opened"}});
  EXPECT_TRUE(snapshot.is_object());
  Answer bad_id = call("sync_state_read", {{"vaultId", "../x"}});
  ASSERT_FALSE(bad_id.ok);
  EXPECT_EQ(bad_id.value["code"], "invalid_vault_id");
  EXPECT_TRUE(bad_id.value.contains("message"));
}

TEST_F(CommandsTest, AVaultIsOpenedEditedSavedListedAndClosedThroughTheCommands) {
  const std::string id = open_plain_vault();
  Json reopened = resolved("vault_open", {{"root", vault_root}, {"adoptIfPlain", false}});
  EXPECT_EQ(reopened["origin"], "opened");
  EXPECT_EQ(reopened["descriptor"]["vaultId"], id);

  Json created = resolved("vault_create_document", {{"vaultId", id}, {"path", "Notes/a.md"}});
  EXPECT_EQ(created["kind"], "markdown");
  Json read = resolved("vault_read_document", {{"vaultId", id}, {"path", "Notes/a.md"}});
  const std::string original = read["content"].get<std::string>();
  EXPECT_EQ(read["contentHash"], vault::content_hash(original));

  const std::string edited = original + "More words.\n";
  Json saved = resolved(
      "vault_save_document",
      {{"vaultId", id},
       {"input",
        {{"relativePath", "Notes/a.md"}, {"tavoId", read["tavoId"]},
         {"expectedBaseHash", read["contentHash"]}, {"markdown", edited},
         {"operationId", "op-1-0"}}}});
  EXPECT_EQ(saved["contentHash"], vault::content_hash(edited));
  std::ifstream file(vault_root + "/Notes/a.md", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), edited);

  Answer stale = call("vault_save_document",
                      {{"vaultId", id},
                       {"input",
                        {{"relativePath", "Notes/a.md"}, {"tavoId", read["tavoId"]},
                         {"expectedBaseHash", read["contentHash"]}, {"markdown", "lost?"},
                         {"operationId", "op-1-1"}}}});
  ASSERT_FALSE(stale.ok);
  EXPECT_EQ(stale.value["code"], "external_modification");

  Json status = resolved("vault_document_status", {{"vaultId", id},
                                                   {"path", "Notes/a.md"},
                                                   {"expectedHash", read["contentHash"]}});
  EXPECT_EQ(status["changedExternally"], true);

  Json root_listing = resolved("vault_list_folder", {{"vaultId", id}});
  EXPECT_EQ(resolved("vault_list_folder", {{"vaultId", id}, {"path", nullptr}}), root_listing);
  EXPECT_EQ(resolved("vault_list_folder", {{"vaultId", id}, {"path", ""}}), root_listing);
  Json scan = resolved("vault_scan", {{"vaultId", id}, {"maxEntries", 10}});
  EXPECT_EQ(scan["truncated"], false);

  Json draft = resolved("vault_write_recovery_draft", {{"vaultId", id},
                                                        {"path", "Notes/a.md"},
                                                        {"baseContentHash", saved["contentHash"]},
                                                        {"markdown", "unsaved"}});
  EXPECT_EQ(draft["markdown"], "unsaved");
  EXPECT_EQ(resolved("vault_list_recovery_drafts", {{"vaultId", id}}).size(), 1u);
  resolved("vault_discard_recovery_draft", {{"vaultId", id}, {"path", "Notes/a.md"}});
  EXPECT_EQ(resolved("vault_list_recovery_drafts", {{"vaultId", id}}).size(), 0u);
  EXPECT_EQ(resolved("vault_recover", {{"vaultId", id}})["resolved"], 0);

  EXPECT_EQ(resolved("vault_read_entry_bytes", {{"vaultId", id}, {"relativePath", "none.md"}}),
            Json(nullptr));
  {
    std::ofstream(vault_root + "/big.png").close();
    fs::resize_file(vault_root + "/big.png", 3ull << 30);  // sparse: nothing to read on disk
    Json refused = resolved("vault_read_entry_bytes",
                            {{"vaultId", id}, {"relativePath", "big.png"}, {"maxBytes", 30000000}});
    EXPECT_EQ(refused, Json({{"tooLarge", true}, {"byteSize", 3ull << 30}}));
    EXPECT_EQ(resolved("vault_read_entry_bytes",
                       {{"vaultId", id}, {"relativePath", "Notes/a.md"}, {"maxBytes", 30000000}}),
              resolved("vault_read_entry_bytes", {{"vaultId", id}, {"relativePath", "Notes/a.md"}}));
    fs::remove(vault_root + "/big.png");
  }

  EXPECT_EQ(resolved("vault_close", {{"vaultId", id}}), Json(nullptr));
  EXPECT_EQ(call("vault_scan", {{"vaultId", id}}).value["code"], "vault_unavailable");
}

TEST_F(CommandsTest, AnOpenVaultReportsOutsideChangesAndStopsReportingWhenClosed) {
  const std::string id = open_plain_vault();
  std::ofstream(vault_root + "/outside.md") << "written by another program";
  auto deadline = std::chrono::steady_clock::now() + 10s;
  std::vector<std::pair<std::string, Json>> events;
  while (std::chrono::steady_clock::now() < deadline) {
    events = host->events();
    if (!events.empty()) break;
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].first, "vault://changed");
  EXPECT_EQ(events[0].second.dump(),
            R"({"vaultId":")" + id + R"(","paths":["outside.md"]})");

  resolved("vault_close", {{"vaultId", id}});
  std::ofstream(vault_root + "/after-close.md") << "x";
  std::this_thread::sleep_for(800ms);
  EXPECT_EQ(host->events().size(), 1u);
}

TEST_F(CommandsTest, PlatformFactsAndSecureStoragePlaceholders) {
  Json info = resolved("platform_info");
  EXPECT_EQ(info["appName"], "TAVO");
  EXPECT_EQ(info["appVersion"], "0.1.0");
  EXPECT_EQ(info["os"], "linux");
  EXPECT_FALSE(info["arch"].get<std::string>().empty());
  EXPECT_EQ(info.begin().key(), "appName");

  for (const char* command : {"secure_storage_get", "secure_storage_delete"}) {
    Answer answer = call(command, {{"key", "k"}});
    ASSERT_FALSE(answer.ok);
    EXPECT_EQ(answer.value.dump(),
              R"({"code":"unsupported_platform","message":"Secure storage is not available on this platform yet"})");
  }
  EXPECT_EQ(call("secure_storage_set", {{"key", "k"}, {"value", "v"}}).value["code"],
            "unsupported_platform");
}

TEST_F(CommandsTest, OnlyPlainWebAddressesReachTheBrowser) {
  const std::pair<const char*, const char*> refusals[] = {
      {"mailto:someone@example.com", "Only HTTP and HTTPS web addresses can be opened."},
      {"ftp://example.com/file", "Only HTTP and HTTPS web addresses can be opened."},
      {"https://user@example.com/", "Only HTTP and HTTPS web addresses can be opened."},
      {"https://user:secret@example.com/", "Only HTTP and HTTPS web addresses can be opened."},
      {"file:///etc/passwd", "Only HTTP and HTTPS web addresses can be opened."},
      {"not a web address", "Invalid web address"},
      {"/relative/path", "Invalid web address"},
  };
  for (const auto& [url, text] : refusals) {
    Answer answer = call("browser_open_external", {{"url", url}});
    ASSERT_FALSE(answer.ok) << url;
    EXPECT_EQ(answer.value, Json(text)) << url;
  }
  EXPECT_TRUE(host->browser().opened().empty());

  EXPECT_EQ(resolved("browser_open_external", {{"url", "https://example.com"}}), Json(nullptr));
  EXPECT_EQ(resolved("browser_open_external", {{"url", "HTTP://example.com/a?b=1"}}),
            Json(nullptr));
  EXPECT_EQ(host->browser().opened(),
            (std::vector<std::string>{"https://example.com/", "http://example.com/a?b=1"}));

  host->browser().set_succeeds(false);
  EXPECT_EQ(call("browser_open_external", {{"url", "https://example.com"}}).value,
            Json("Your browser could not be opened."));
}

TEST_F(CommandsTest, TheFolderPickerAnswersTheChoiceOrNullWhenCancelled) {
  host->picker().queue_answer(vault_root);
  EXPECT_EQ(resolved("vault_pick_directory"), Json(vault_root));
  EXPECT_EQ(resolved("vault_pick_directory"), Json(nullptr));
}

}  // namespace
}  // namespace tavo::desktop
