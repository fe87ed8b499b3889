// The sync commands through the real dispatcher, against a real Apache mod_dav server:
// setup and its refusals, the connection test's sentences, browsing and making folders,
// starting, the progress event, pausing, the history and forgetting.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "../../packages/vault-native/tests/temp_dir.h"
#include "host/headless_host.h"
#include "webdav_server.h"

namespace tavo::desktop {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tavo::vault::testing::TempDir;

class SyncCommandsTest : public ::testing::Test {
 protected:
  // One Apache server is shared by all tests in this file and started on first use. Each test uses
  // its own remote folder, named per test and suffixed with the process id.
  static sync::testing::WebDavServer& server() {
    static auto shared = sync::testing::WebDavServer::start(sync::testing::ServerKind::Apache);
    return *shared;
  }

  TempDir data_folder{"tavo-sync-cmd-data"};
  TempDir vault_folder{"tavo-sync-cmd-vault"};
  std::unique_ptr<HeadlessHost> host =
      std::make_unique<HeadlessHost>(DataHomeEnvironment{data_folder.path(), std::nullopt});
  std::string vault_id;

  void SetUp() override {
    // Written before opening, so the Vault has one file to upload once sync starts.
    std::ofstream(vault_folder / "hello.md") << "hello\n";
    Answer opened = call("vault_open", {{"root", vault_folder.path()}, {"adoptIfPlain", true}});
    ASSERT_TRUE(opened.ok) << opened.value.dump();
    vault_id = opened.value["descriptor"]["vaultId"].get<std::string>();
  }
  void TearDown() override { host.reset(); }

  Answer call(std::string_view command, Json args) {
    auto answer = host->call(command, std::move(args));
    EXPECT_TRUE(answer.has_value()) << command;
    return answer.value_or(Answer{false, "unknown command"});
  }

  // Only the remote folder and the password vary between calls; the device name, the five-minute
  // interval and keyring keeping are fixed.
  Json form(const std::string& folder, const std::string& password) {
    return {{"vaultId", vault_id},         {"serverAddress", server().base_url()},
            {"userName", server().user()}, {"remoteFolder", folder},
            {"deviceName", "Desk"},        {"intervalMinutes", 5},
            {"password", password},        {"keepPassword", "keyring"}};
  }

  // Keeps the settings with the password in the keyring, or for this run where no
  // keyring answers (as on a machine without a desktop session).
  void set_up(const std::string& folder) {
    Answer written = call("sync_settings_write", form(folder, server().password()));
    // keyring_unavailable is the only refusal retried, and only with keepPassword set to session;
    // any other failure falls through to the ASSERT.
    if (!written.ok && written.value["code"] == "keyring_unavailable") {
      EXPECT_EQ(written.value["message"], "No keyring answered, so the password cannot be kept.");
      Json session = form(folder, server().password());
      session["keepPassword"] = "session";
      written = call("sync_settings_write", session);
    }
    ASSERT_TRUE(written.ok) << written.value.dump();
    EXPECT_NE(written.value["passwordKept"], "none");
    // The answer must never echo the password it was given.
    EXPECT_EQ(written.value.dump().find(server().password()), std::string::npos);
  }

  // The last `sync://progress` status once `done` holds for it.
  Json wait_for_status(const std::function<bool(const Json&)>& done) {
    // Polls every 20 ms for up to 30 s, checking each listed event in order and returning the
    // first one that matches. On timeout it records a failure and returns an empty Json.
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < deadline) {
      for (const auto& [name, payload] : host->events()) {
        if (name == "sync://progress" && payload["vaultId"] == vault_id && done(payload)) {
          return payload;
        }
      }
      std::this_thread::sleep_for(20ms);
    }
    ADD_FAILURE() << "no such status";
    return Json();
  }
};

TEST_F(SyncCommandsTest, SettingsAreCheckedAndNothingIsSentBeforeStarting) {
  Answer fresh = call("sync_settings_read", {{"vaultId", vault_id}});
  ASSERT_TRUE(fresh.ok);
  EXPECT_FALSE(fresh.value["configured"].get<bool>());
  EXPECT_FALSE(fresh.value["defaultDeviceName"].get<std::string>().empty());

  Json bad = form("/notes", "pw");
  // A non-HTTP address is refused as invalid_settings.
  bad["serverAddress"] = "ftp://example.org/";
  Answer refused = call("sync_settings_write", bad);
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.value["code"], "invalid_settings");

  std::string folder = "/commands-" + std::to_string(::getpid());
  fs::create_directories(fs::path(server().data_root()) / folder.substr(1));
  set_up(folder);
  // Saving the settings sends nothing: the folder on the server stays empty.
  EXPECT_TRUE(fs::is_empty(fs::path(server().data_root()) / folder.substr(1)));
  // phase off: saving the settings does not start syncing.
  Answer status = call("sync_status", {{"vaultId", vault_id}});
  ASSERT_TRUE(status.ok);
  EXPECT_EQ(status.value["phase"], "off");
}

TEST_F(SyncCommandsTest, TheConnectionTestAnswersWithTheEnginesSentences) {
  // This folder is never created beforehand, so the first test meets the missing-folder sentence,
  // which names the path under the server's /dav prefix.
  std::string missing = "/missing-" + std::to_string(::getpid());
  Json args = form(missing, server().password());
  Answer absent = call("sync_test_connection", args);
  // The command itself succeeds; the outcome of the connection test is in the answer's own ok
  // field and message.
  ASSERT_TRUE(absent.ok);
  EXPECT_FALSE(absent.value["ok"].get<bool>());
  EXPECT_EQ(absent.value["message"],
            "The folder /dav" + missing + "/ does not exist on the server.");
  EXPECT_TRUE(absent.value["canCreateFolder"].get<bool>());

  // The same form plus the folder to create.
  Json create = args;
  create["folder"] = missing;
  ASSERT_TRUE(call("sync_create_remote_folder", create).ok);
  Answer reached = call("sync_test_connection", args);
  EXPECT_TRUE(reached.value["ok"].get<bool>()) << reached.value.dump();

  Json browse = args;
  browse["folder"] = "/";
  // Listing the server root shows the new folder by its name without the leading slash.
  Answer folders = call("sync_remote_folders", browse);
  ASSERT_TRUE(folders.ok) << folders.value.dump();
  const auto& names = folders.value["folders"];
  EXPECT_NE(std::find(names.begin(), names.end(), missing.substr(1)), names.end());

  // The same form with a wrong password gives ok false and the same refusal sentence as the
  // command line.
  Json wrong = form(missing, "not the password");
  Answer refused = call("sync_test_connection", wrong);
  EXPECT_FALSE(refused.value["ok"].get<bool>());
  EXPECT_EQ(refused.value["message"], "The server refused the user name or password.");
}

TEST_F(SyncCommandsTest, StartingSyncsAndTellsThePageWhereItStands) {
  std::string folder = "/started-" + std::to_string(::getpid());
  fs::create_directories(fs::path(server().data_root()) / folder.substr(1));
  set_up(folder);
  Answer started = call("sync_start", {{"vaultId", vault_id}});
  ASSERT_TRUE(started.ok) << started.value.dump();
  // Waits for an idle status that also carries a last sync time, so the first run has finished
  // rather than not yet begun.
  Json idle = wait_for_status([](const Json& status) {
    return status["phase"] == "idle" && !status["lastSyncedAt"].is_null();
  });
  EXPECT_TRUE(idle["attention"].empty());
  // The upload reached the server's copy of the remote folder.
  EXPECT_TRUE(fs::exists(fs::path(server().data_root()) / folder.substr(1) / "hello.md"));

  Answer history = call("sync_history", {{"vaultId", vault_id}});
  ASSERT_TRUE(history.ok);
  ASSERT_FALSE(history.value["entries"].empty());
  // The first history entry records hello.md as uploaded.
  EXPECT_EQ(history.value["entries"][0]["action"], "uploaded");
  EXPECT_EQ(history.value["entries"][0]["path"], "hello.md");

  Answer paused = call("sync_pause", {{"vaultId", vault_id}});
  ASSERT_TRUE(paused.ok);
  EXPECT_EQ(paused.value["phase"], "paused");

  // Forgetting turns sync off and clears the settings, so configured reads false again.
  Answer forgotten = call("sync_forget", {{"vaultId", vault_id}});
  ASSERT_TRUE(forgotten.ok);
  EXPECT_EQ(forgotten.value["phase"], "off");
  EXPECT_FALSE(call("sync_settings_read", {{"vaultId", vault_id}}).value["configured"].get<bool>());
  // Forgetting keeps every file on both sides.
  EXPECT_TRUE(fs::exists(vault_folder / "hello.md"));
  EXPECT_TRUE(fs::exists(fs::path(server().data_root()) / folder.substr(1) / "hello.md"));
}

}  // namespace
}  // namespace tavo::desktop
