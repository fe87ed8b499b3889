#include "setup_hook.h"

#include "commands/search_commands.h"
#include "operations/vault_registry.h"
#include "sync/sync_service.h"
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
  // The search indexes hear of every change before the page does, so a search the page
  // makes in answer to the event already sees it.
  auto& search = state.manage<SearchIndexes>();
  // Sync hears of changes too: it syncs a few seconds after they settle.
  auto& sync = state.manage<SyncService>(
      *directory,
      [&app](std::string_view event, const nlohmann::ordered_json& payload) {
        app.emit(event, payload);
      });
  state.manage<VaultWatchers>(
      [&app, &search, &sync](std::string_view event, const nlohmann::ordered_json& payload) {
        if (event == kVaultChangedEvent) {
          search.note_changed_event(payload);
          if (auto id = payload.find("vaultId"); id != payload.end() && id->is_string()) {
            sync.note_changed(id->get<std::string>());
          }
        }
        app.emit(event, payload);
      });
  return {};
}

}  // namespace tavo::desktop
