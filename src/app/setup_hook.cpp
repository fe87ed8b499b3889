#include "setup_hook.h"

#include "operations/vault_registry.h"
#include "watcher/vault_watchers.h"

namespace tavo::desktop {

std::expected<void, std::string> run_setup_hook(ManagedState& state, AppHandle& app,
                                                const AppConfig& config,
                                                const DataHomeEnvironment& env) {
  auto directory = resolve_app_data_dir(env, config.identifier, config.data_folder);
  if (!directory) return std::unexpected(std::string(kNoDataDirectoryText) + directory.error());
  state.manage<AppDataDirectory>(AppDataDirectory{*directory});
  // The registry of open Vaults, then the empty set of change watchers emitting through `app`.
  state.manage<vault::VaultRegistry>(*directory);
  state.manage<VaultWatchers>([&app](std::string_view event, const nlohmann::ordered_json& payload) {
    app.emit(event, payload);
  });
  return {};
}

}  // namespace tavo::desktop
