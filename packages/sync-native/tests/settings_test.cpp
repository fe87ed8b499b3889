// A Vault's sync settings: what the writer types is checked and normalised, and the
// settings file round-trips, refuses damage and bad Vault ids, and never holds a password.
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../vault-native/tests/temp_dir.h"
#include "settings/sync_settings.h"

namespace tavo::sync {
namespace {

using vault::testing::TempDir;

constexpr std::string_view kAskServer = settings_messages::kServerAddress;
constexpr std::string_view kAskHttps = settings_messages::kPlainHttp;
constexpr std::string_view kAskUser = settings_messages::kUserName;
constexpr std::string_view kNoParent = settings_messages::kParentFolder;
constexpr std::string_view kAskInterval = settings_messages::kInterval;

SyncSettings typed(std::string server, std::string folder = "/Notes") {
  SyncSettings settings;
  settings.server_address = std::move(server);
  settings.user_name = "anna";
  settings.remote_folder = std::move(folder);
  settings.device_name = "Desk";
  return settings;
}

std::string read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void write_bytes(const std::string& path, std::string_view bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

struct AddressCase {
  std::string typed;
  std::string normalised;  // empty when refused
  std::string_view refusal = {};
};

TEST(SyncSettingsNormalise, ServerAddresses) {
  const std::vector<AddressCase> cases = {
      {"https://example.com/dav", "https://example.com/dav/"},
      {"  https://Example.COM/dav/  ", "https://example.com/dav/"},
      {"https://example.com", "https://example.com/"},
      {"HTTPS://example.com:443/remote.php/dav", "https://example.com/remote.php/dav/"},
      {"https://example.com:8443/dav", "https://example.com:8443/dav/"},
      {"https://[2001:db8::1]/dav", "https://[2001:db8::1]/dav/"},
      // Plain http only to this computer.
      {"http://127.0.0.1:8080/dav", "http://127.0.0.1:8080/dav/"},
      {"http://127.45.3.9/", "http://127.45.3.9/"},
      {"http://localhost/dav", "http://localhost/dav/"},
      {"http://LocalHost:9000", "http://localhost:9000/"},
      {"http://[::1]:8080/x", "http://[::1]:8080/x/"},
      {"", "", kAskServer},
      {"   ", "", kAskServer},
      {"example.com/dav", "", kAskServer},
      {"ftp://example.com/", "", kAskServer},
      {"https://", "", kAskServer},
      {"https:///dav", "", kAskServer},
      {"https://example.com/dav?token=1", "", kAskServer},
      {"https://example.com/dav#top", "", kAskServer},
      {"https://anna:hunter2@example.com/dav", "", kAskServer},
      {"http://example.com/dav", "", kAskHttps},
      {"http://10.0.0.7/dav", "", kAskHttps},
      {"http://128.0.0.1/", "", kAskHttps},
      {"http://localhost.example.com/", "", kAskHttps},
      {"http://[::2]/", "", kAskHttps},
      {"http://[2001:db8::1]/", "", kAskHttps},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    auto result = normalise_settings(typed(c.typed));
    if (c.normalised.empty()) {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error(), c.refusal);
      EXPECT_EQ(result.error().find("hunter2"), std::string::npos);
    } else {
      ASSERT_TRUE(result.has_value()) << result.error();
      EXPECT_EQ(result->server_address, c.normalised);
    }
  }
}

TEST(SyncSettingsNormalise, RemoteFolders) {
  const std::vector<std::pair<std::string, std::string>> good = {
      {"", "/"},
      {"/", "/"},
      {"  ", "/"},
      {"Notes", "/Notes"},
      {"/Notes/Work/", "/Notes/Work"},
      {"\\Notes\\Work\\", "/Notes/Work"},
      {"//Notes///Work//", "/Notes/Work"},
      {"  /Notes/  ", "/Notes"},
      {"/Notes/./Work", "/Notes/Work"},
      {"/a..b/c..", "/a..b/c.."},
      {"/Mes notes/Été", "/Mes notes/Été"},
  };
  for (const auto& [folder, normalised] : good) {
    SCOPED_TRACE(folder);
    auto result = normalise_settings(typed("https://example.com/dav", folder));
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(result->remote_folder, normalised);
  }
  for (std::string folder : {"..", "../Notes", "/Notes/../Other", "\\Notes\\..\\Other", "/a/.."}) {
    SCOPED_TRACE(folder);
    auto result = normalise_settings(typed("https://example.com/dav", folder));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), kNoParent);
  }
}

TEST(SyncSettingsNormalise, UserNameIntervalAndDeviceName) {
  for (std::string user : {"", "   ", "\t\n"}) {
    SyncSettings settings = typed("https://example.com/");
    settings.user_name = user;
    auto result = normalise_settings(settings);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), kAskUser);
  }
  SyncSettings padded = typed("https://example.com/");
  padded.user_name = "  anna  ";
  padded.device_name = "  Desk upstairs ";
  auto trimmed = normalise_settings(padded);
  ASSERT_TRUE(trimmed.has_value()) << trimmed.error();
  EXPECT_EQ(trimmed->user_name, "anna");
  EXPECT_EQ(trimmed->device_name, "Desk upstairs");

  for (int minutes : {0, -5, 1441, 100000}) {
    SyncSettings settings = typed("https://example.com/");
    settings.interval_minutes = minutes;
    auto result = normalise_settings(settings);
    ASSERT_FALSE(result.has_value()) << minutes;
    EXPECT_EQ(result.error(), kAskInterval);
  }
  for (int minutes : {1, 5, 1440}) {
    SyncSettings settings = typed("https://example.com/");
    settings.interval_minutes = minutes;
    auto result = normalise_settings(settings);
    ASSERT_TRUE(result.has_value()) << minutes;
    EXPECT_EQ(result->interval_minutes, minutes);
  }

  std::array<char, 256> host{};
  ASSERT_EQ(::gethostname(host.data(), host.size() - 1), 0);
  SyncSettings unnamed = typed("https://example.com/");
  unnamed.device_name = "   ";
  auto named = normalise_settings(unnamed);
  ASSERT_TRUE(named.has_value()) << named.error();
  EXPECT_EQ(named->device_name, std::string(host.data()));
  EXPECT_FALSE(named->device_name.empty());
}

TEST(SyncSettingsNormalise, SyncedLocationJoinsAddressAndFolder) {
  auto nested = normalise_settings(typed("https://example.com/dav", "Notes/Work"));
  ASSERT_TRUE(nested.has_value());
  EXPECT_EQ(synced_location(*nested), "https://example.com/dav/Notes/Work/");
  auto root = normalise_settings(typed("https://example.com/dav", "/"));
  ASSERT_TRUE(root.has_value());
  EXPECT_EQ(synced_location(*root), "https://example.com/dav/");
}

class SyncSettingsFile : public ::testing::Test {
 protected:
  TempDir app_data{"tavo-sync-settings"};
  const std::string vault_id = "vault-1";

  std::string file() const { return app_data / "vaults/vault-1/sync-settings.json"; }

  SyncSettings saved_settings() const {
    SyncSettings settings = normalise_settings(typed("https://example.com/dav", "/Notes")).value();
    settings.interval_minutes = 15;
    settings.enabled = true;
    settings.paused = true;
    settings.last_synced_location = "https://example.com/dav/Notes/";
    settings.last_synced_at = 1'765'000'000'123;
    return settings;
  }
};

TEST_F(SyncSettingsFile, RoundTripsEveryFieldInAFreshAppDataFolder) {
  const SyncSettings settings = saved_settings();
  ASSERT_TRUE(save_sync_settings(app_data.path(), vault_id, settings).has_value());

  auto loaded = load_sync_settings(app_data.path(), vault_id);
  ASSERT_TRUE(loaded.has_value()) << loaded.error();
  ASSERT_TRUE(loaded->has_value());
  EXPECT_EQ(**loaded, settings);

  const auto stored = nlohmann::ordered_json::parse(read_bytes(file()));
  std::vector<std::string> keys;
  for (const auto& item : stored.items()) keys.push_back(item.key());
  EXPECT_EQ(keys,
            (std::vector<std::string>{"schema_version", "server_address", "user_name",
                                      "remote_folder", "device_name", "interval_minutes", "enabled",
                                      "paused", "last_synced_location", "last_synced_at"}));
  EXPECT_EQ(stored["schema_version"], 1);

  SyncSettings changed = settings;
  changed.paused = false;
  changed.remote_folder = "/";
  ASSERT_TRUE(save_sync_settings(app_data.path(), vault_id, changed).has_value());
  EXPECT_EQ(load_sync_settings(app_data.path(), vault_id).value(), changed);
}

TEST_F(SyncSettingsFile, NeverHoldsAPassword) {
  // The password lives in the keyring only: the struct has no field for it, and an
  // address carrying one is refused before anything could be written.
  SyncSettings with_credentials = typed("https://anna:Sesam-42@example.com/dav");
  auto refused = normalise_settings(with_credentials);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().find("Sesam-42"), std::string::npos);

  ASSERT_TRUE(save_sync_settings(app_data.path(), vault_id, saved_settings()).has_value());
  const std::string bytes = read_bytes(file());
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(bytes.find("password"), std::string::npos) << bytes;
  EXPECT_EQ(bytes.find("Sesam-42"), std::string::npos) << bytes;
}

TEST_F(SyncSettingsFile, MissingFileIsNoSettingsAndMakesNothing) {
  auto loaded = load_sync_settings(app_data.path(), vault_id);
  ASSERT_TRUE(loaded.has_value()) << loaded.error();
  EXPECT_FALSE(loaded->has_value());
  EXPECT_FALSE(std::filesystem::exists(app_data / "vaults"));
}

TEST_F(SyncSettingsFile, DamagedOrUnreadableFileIsAnError) {
  const std::vector<std::string> damaged = {
      "",
      "{\"schema_version\": 1,",
      "not json",
      "[]",
      "\"text\"",
      "{\"schema_version\": 2, \"user_name\": \"anna\"}",
      "{\"schema_version\": \"1\"}",
  };
  for (const auto& bytes : damaged) {
    SCOPED_TRACE(bytes);
    write_bytes(file(), bytes);
    auto loaded = load_sync_settings(app_data.path(), vault_id);
    ASSERT_FALSE(loaded.has_value());
    EXPECT_NE(loaded.error().find("sync-settings.json"), std::string::npos) << loaded.error();
  }

  std::filesystem::remove(file());
  std::filesystem::create_directories(file());  // a folder where the file belongs
  auto unreadable = load_sync_settings(app_data.path(), vault_id);
  ASSERT_FALSE(unreadable.has_value());
  EXPECT_NE(unreadable.error().find("os error"), std::string::npos) << unreadable.error();
}

TEST_F(SyncSettingsFile, EachBadFieldFallsBackToItsDefault) {
  write_bytes(file(), R"({
    "schema_version": 1,
    "server_address": "http://example.com/dav/",
    "user_name": 7,
    "remote_folder": "/Notes/../../etc",
    "device_name": "Laptop",
    "interval_minutes": 99999,
    "enabled": "yes",
    "paused": true,
    "last_synced_location": ["x"],
    "last_synced_at": -12,
    "unknown_member": 1
  })");
  auto loaded = load_sync_settings(app_data.path(), vault_id);
  ASSERT_TRUE(loaded.has_value()) << loaded.error();
  ASSERT_TRUE(loaded->has_value());
  const SyncSettings& settings = **loaded;
  EXPECT_EQ(settings.server_address, "");
  EXPECT_EQ(settings.user_name, "");
  EXPECT_EQ(settings.remote_folder, "/");
  EXPECT_EQ(settings.device_name, "Laptop");
  EXPECT_EQ(settings.interval_minutes, kDefaultIntervalMinutes);
  EXPECT_FALSE(settings.enabled);
  EXPECT_TRUE(settings.paused);
  EXPECT_EQ(settings.last_synced_location, "");
  EXPECT_EQ(settings.last_synced_at, 0);

  auto empty = settings_from_json(nlohmann::json::object());
  ASSERT_TRUE(empty.has_value());
  SyncSettings defaults;
  defaults.remote_folder = "/";
  EXPECT_EQ(*empty, defaults);
}

TEST_F(SyncSettingsFile, BadVaultIdIsRefusedAndNothingIsWritten) {
  for (const std::string& id :
       std::vector<std::string>{"", "..", "../escape", "a/b", "vault 1", std::string(129, 'a')}) {
    SCOPED_TRACE(id);
    auto saved = save_sync_settings(app_data.path(), id, saved_settings());
    ASSERT_FALSE(saved.has_value());
    EXPECT_NE(saved.error().find("invalid_vault_id"), std::string::npos) << saved.error();
    EXPECT_FALSE(load_sync_settings(app_data.path(), id).has_value());
    EXPECT_FALSE(remove_sync_settings(app_data.path(), id).has_value());
  }
  EXPECT_TRUE(std::filesystem::is_empty(app_data.path()));
}

TEST_F(SyncSettingsFile, RemoveForgetsTheSettings) {
  ASSERT_TRUE(save_sync_settings(app_data.path(), vault_id, saved_settings()).has_value());
  ASSERT_TRUE(remove_sync_settings(app_data.path(), vault_id).has_value());
  EXPECT_FALSE(std::filesystem::exists(file()));
  EXPECT_EQ(load_sync_settings(app_data.path(), vault_id).value(), std::nullopt);
  EXPECT_TRUE(remove_sync_settings(app_data.path(), vault_id).has_value());
}

}  // namespace
}  // namespace tavo::sync
