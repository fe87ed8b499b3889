// What the window's commands and `tavo sync` share around the engine: the password of a
// Vault's server (the keyring, or this run's memory), a sync run with its context, and
// the status and setup records the Studio reads.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/sync_engine.h"
#include "settings/sync_settings.h"

namespace tavo::desktop {

// The password kept for these settings: this run's memory first, then the keyring.
std::optional<std::string> stored_password(const sync::SyncSettings& settings);
// Where the password for these settings is kept: "keyring", "session" or "none".
std::string password_place(const sync::SyncSettings& settings);
// Keeps a password: "keyring" (the failure is keyring_unavailable when none answers) or
// "session" (this run only).
sync::SyncOutcome<void> keep_password(const sync::SyncSettings& settings,
                                      const std::string& password, bool in_keyring);
void forget_password(const sync::SyncSettings& settings);

// The Studio's setup record (see the sync commands).
nlohmann::ordered_json setup_json(const std::optional<sync::SyncSettings>& settings);
std::string host_name();

}  // namespace tavo::desktop
