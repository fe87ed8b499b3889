// A Vault's sync settings, kept in the application data directory beside its sync state
// (`vaults/<vaultId>/sync-settings.json`), never in the Vault. The password is not here.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tavo::sync {

struct SyncSettings {
  std::string server_address;  // "https://host/dav/" (always ends in "/")
  std::string user_name;
  std::string remote_folder;  // "/Notes/Work" (begins with "/", no trailing "/", "/" for the root)
  std::string device_name;
  int interval_minutes = 5;
  bool enabled = false;  // "Start syncing" was chosen and "Stop syncing" not since
  bool paused = false;
  // The server address and folder the last finished sync ran against; empty before the
  // first. A sync whose address differs from it is a first sync (it merges, never deletes).
  std::string last_synced_location;
  std::int64_t last_synced_at = 0;  // ms since the Unix epoch; 0 never

  bool operator==(const SyncSettings&) const = default;
};

inline constexpr int kDefaultIntervalMinutes = 5;
inline constexpr int kMinIntervalMinutes = 1;
inline constexpr int kMaxIntervalMinutes = 1440;

// The refusals of normalise_settings, sentences shown to the writer as they are.
namespace settings_messages {
inline constexpr std::string_view kServerAddress =
    "Enter the server address, beginning with https://.";
// Basic authentication would send the password readable by anyone on the way.
inline constexpr std::string_view kPlainHttp =
    "Use an https:// address: over plain http the password would cross the network "
    "unprotected.";
inline constexpr std::string_view kUserName = "Enter the user name.";
inline constexpr std::string_view kParentFolder = "The folder on the server cannot contain “..”.";
inline constexpr std::string_view kInterval = "Sync every 1 to 1440 minutes.";
}  // namespace settings_messages

// The full address of the synced folder: server address + remote folder + "/".
std::string synced_location(const SyncSettings& settings);

// Checks and normalises what the writer typed. Errors are sentences for the writer:
// an address that is not http(s), a plain-http address that is not this computer (the
// password would cross the network in the clear), user name empty, a folder with "..",
// an interval outside its range.
std::expected<SyncSettings, std::string> normalise_settings(SyncSettings settings);

// nullopt when the Vault has no settings file; an unreadable or damaged file is an error.
std::expected<std::optional<SyncSettings>, std::string> load_sync_settings(
    const std::string& app_data_dir, const std::string& vault_id);
// Written durably (stage, rename); the Vault's data folder is made when missing.
std::expected<void, std::string> save_sync_settings(const std::string& app_data_dir,
                                                    const std::string& vault_id,
                                                    const SyncSettings& settings);
std::expected<void, std::string> remove_sync_settings(const std::string& app_data_dir,
                                                      const std::string& vault_id);

nlohmann::ordered_json to_json(const SyncSettings& settings);
std::expected<SyncSettings, std::string> settings_from_json(const nlohmann::json& value);

}  // namespace tavo::sync
