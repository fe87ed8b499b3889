/*
 * Keeps and finds a sync server's password, keyed by server address and user name, either in this
 * run's session memory or in the system keyring; the session copy is checked first. It also builds
 * the setup record, using defaults and the machine's host name when no settings are stored.
 */
#include "sync_setup.h"

#include <unistd.h>

#include "secrets/keyring.h"

namespace tavo::desktop {
namespace {

sync::SecretKey key_of(const sync::SyncSettings& settings) {
  return {settings.server_address, settings.user_name};
}

}  // namespace

std::optional<std::string> stored_password(const sync::SyncSettings& settings) {
  if (auto kept = sync::session_password_lookup(key_of(settings))) return kept;
  auto found = sync::keyring_lookup(key_of(settings));
  // Both tests must pass: the keyring lookup succeeded and a password was found. A keyring error
  // therefore reads as no password.
  if (found && *found) return **found;
  return std::nullopt;
}

std::string password_place(const sync::SyncSettings& settings) {
  if (sync::session_password_lookup(key_of(settings))) return "session";
  auto found = sync::keyring_lookup(key_of(settings));
  return found && *found ? "keyring" : "none";
}

sync::SyncOutcome<void> keep_password(const sync::SyncSettings& settings,
                                      const std::string& password, bool in_keyring) {
  if (!in_keyring) {
    sync::session_password_store(key_of(settings), password);
    return {};
  }
  // When the keyring store fails, any session password is left in place.
  if (auto stored = sync::keyring_store(key_of(settings), password); !stored) {
    return std::unexpected(sync::failures::keyring_unavailable());
  }
  // A password kept for this run only is replaced by the one in the keyring.
  sync::session_password_clear(key_of(settings));
  return {};
}

void forget_password(const sync::SyncSettings& settings) {
  // Both places are cleared, and a keyring failure is ignored.
  sync::session_password_clear(key_of(settings));
  (void)sync::keyring_clear(key_of(settings));
}

std::string host_name() {
  char name[256] = {};
  // One byte is held back so the name stays terminated even when gethostname truncates it. An
  // error or an empty name gives the fallback text.
  if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "This computer";
  return name;
}

nlohmann::ordered_json setup_json(const std::optional<sync::SyncSettings>& settings) {
  nlohmann::ordered_json out;
  out["configured"] = settings.has_value();
  out["serverAddress"] = settings ? settings->server_address : "";
  out["userName"] = settings ? settings->user_name : "";
  out["remoteFolder"] = settings ? settings->remote_folder : "/";
  out["deviceName"] = settings ? settings->device_name : host_name();
  out["intervalMinutes"] = settings ? settings->interval_minutes : sync::kDefaultIntervalMinutes;
  out["enabled"] = settings ? settings->enabled : false;
  out["paused"] = settings ? settings->paused : false;
  // Reports where the password is kept, never the password itself.
  out["passwordKept"] = settings ? password_place(*settings) : "none";
  out["defaultDeviceName"] = host_name();
  return out;
}

}  // namespace tavo::desktop
