// The update commands of this build: updates_check answers the fixed "not offered" status
// and updates_install refuses, both without any network access.
#pragma once

#include <string_view>

#include "app/app_config.h"
#include "commands/dispatcher.h"

namespace tavo::desktop {

inline constexpr std::string_view kUpdatesCheckCommand = "updates_check";
inline constexpr std::string_view kUpdatesInstallCommand = "updates_install";
inline constexpr std::string_view kUpdatesNotOfferedMessage =
    "This build of TAVO does not receive updates.";

// The updater service's own state: its configured settings, kept for a build that fetches.
struct UpdaterService {
  UpdaterSettings settings;
};

// {"state": "unavailable", "currentVersion": …, "problem": "notOffered", "message": …}
Json not_offered_status(std::string_view current_version);

void register_update_commands(Dispatcher& dispatcher);

}  // namespace tavo::desktop
