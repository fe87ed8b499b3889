// The setup hook: runs once on the main thread while the application is built and manages
// the state that needs the application data directory.
#pragma once

#include <expected>
#include <string>

#include "app_config.h"
#include "app_data_dir.h"
#include "commands/app_handle.h"
#include "managed_state.h"

namespace tavo::desktop {

// The application data directory as computed at start-up; never created here (the
// operations that write below it create what they need).
struct AppDataDirectory {
  std::string path;
};

// Resolves the application data directory and manages what depends on it; `app` is the
// handle the managed state may keep (to emit events). The error text is complete ("no
// app-local data directory: " and the reason); the application is then not built.
std::expected<void, std::string> run_setup_hook(ManagedState& state, AppHandle& app,
                                                const AppConfig& config,
                                                const DataHomeEnvironment& env);

}  // namespace tavo::desktop
