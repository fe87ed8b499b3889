// Sync inside the window: one scheduler thread per open Vault with sync on, syncing when
// the Vault opens, a few seconds after changes settle, every few minutes and on request,
// and telling the page where it stands through the `sync://progress` event.
#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/sync_engine.h"
#include "operations/vault_location.h"

namespace tavo::desktop {

inline constexpr std::string_view kSyncProgressEvent = "sync://progress";

class SyncService {
 public:
  using Emitter = std::function<void(std::string_view event, const nlohmann::ordered_json&)>;
  // How long changes must be quiet before they are synced.
  static constexpr auto kChangeDelay = std::chrono::seconds(4);

  SyncService(std::string app_data_dir, Emitter emit);
  ~SyncService();
  SyncService(const SyncService&) = delete;
  SyncService& operator=(const SyncService&) = delete;

  // The service never looks Vaults up itself: whoever calls hands it the open Vault's
  // location, so it holds nothing of the registry's.
  void vault_opened(const vault::VaultLocation& vault);
  void vault_closed(const std::string& vault_id);
  void note_changed(const std::string& vault_id);

  // The status record (see the sync commands); `root` is the open Vault's root, used to
  // leave out conflict copies the writer has already moved away.
  nlohmann::ordered_json status(const std::string& vault_id,
                                const std::optional<std::string>& root);
  // Wakes the Vault's scheduler for a sync now (starting it when sync is on).
  void sync_now(const vault::VaultLocation& vault,
                std::optional<sync::DeletionChoice> choice = std::nullopt);
  // Stops the scheduler; a running sync ends after its current batch of requests, so this
  // waits at most for that batch.
  void halt(const std::string& vault_id);
  // The same without waiting, for the window's own thread: the scheduler is told to stop
  // and is joined later (by the next halt or when the service goes).
  void halt_soon(const std::string& vault_id);

 private:
  struct VaultSync;
  std::shared_ptr<VaultSync> ensure(const vault::VaultLocation& vault);
  void loop(std::shared_ptr<VaultSync> state, std::stop_token stop);
  void publish(const std::string& vault_id);

  const std::string app_data_dir_;
  Emitter emit_;
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<VaultSync>> vaults_;
  std::vector<std::shared_ptr<VaultSync>> stopping_;
};

}  // namespace tavo::desktop
