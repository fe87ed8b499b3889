// One change watcher per open Vault: folder notifications are turned into Vault-relative
// paths, coalesced over a 250 ms quiet period and emitted as `vault://changed`.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "error.h"

namespace tavo::desktop {

inline constexpr std::string_view kVaultChangedEvent = "vault://changed";

// Delivers an event to every listener of the interface; may be called from any thread.
using EventEmitter = std::function<void(std::string_view event, const nlohmann::ordered_json&)>;

// The Vault-relative text of a notified absolute path, or nothing when the path lies
// outside the root, is the root, is not valid UTF-8 or is inside the top-level `.tavo`.
std::optional<std::string> vault_relative_form(std::string_view root, std::string_view path);

class VaultWatchers {
 public:
  explicit VaultWatchers(EventEmitter emitter,
                         std::chrono::milliseconds quiet_period = std::chrono::milliseconds(250));
  ~VaultWatchers();
  VaultWatchers(const VaultWatchers&) = delete;
  VaultWatchers& operator=(const VaultWatchers&) = delete;

  // Replaces any watcher already running for the id.
  vault::Status start(const std::string& vault_id, const std::string& root);
  // Never fails; an id without a watcher is fine.
  void stop(const std::string& vault_id);
  std::size_t running_count() const;

  struct Entry;

 private:
  EventEmitter emitter_;
  std::chrono::milliseconds quiet_period_;
  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<Entry>> entries_;
};

}  // namespace tavo::desktop
