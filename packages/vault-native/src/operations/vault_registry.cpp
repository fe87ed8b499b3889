/*
 * Keeps the per-process map from Vault id to open root and its VaultLock, and routes every map
 * access through guarded, which holds the one mutex and turns any escaping exception into a
 * lasting poisoned state. lookup and locate only read the map. register_vault checks the same id
 * first, then overlap with each open root, and only then acquires the lock and inserts. unregister
 * extracts the node so that the lock is destroyed after the mutex is released, and lock acquires a
 * VaultLock without touching the map or the mutex.
 */
#include "vault_registry.h"

#include <stdexcept>

#include "../failpoints.h"
#include "../paths.h"
#include "../unicode_text.h"
#include "lifecycle_messages.h"

namespace tavo::vault {

namespace messages = lifecycle_messages;

// guarded returns this both for an already poisoned registry and for a fault caught during work,
// so callers see one error for either case.
VaultError registry_unavailable() {
  return VaultError::make(VaultErrorCode::VaultUnavailable,
                          std::string(messages::kRegistryUnavailable));
}

VaultRegistry::VaultRegistry(std::string app_data_dir) : app_data_dir_(std::move(app_data_dir)) {}

template <class T, class Work>
Result<T> VaultRegistry::guarded(Work&& work) const {
  std::lock_guard guard(mutex_);
  // No member shown here clears the flag, so once it is set every later guarded call fails before
  // work runs.
  if (poisoned_) return std::unexpected(registry_unavailable());
  try {
    // work returns a Result itself, so its expected errors pass through unchanged; only a thrown
    // exception poisons the registry.
    return work();
  } catch (...) {
    // The map may be half-changed; refusing every later use is the only safe answer.
    poisoned_ = true;
    return std::unexpected(registry_unavailable());
  }
}

bool VaultRegistry::usable() const {
  std::lock_guard guard(mutex_);
  return !poisoned_;
}

Result<std::string> VaultRegistry::lookup(const std::string& vault_id) const {
  // The root is returned by value, so the caller holds no reference into the map once the mutex is
  // released.
  return guarded<std::string>([&]() -> Result<std::string> {
    auto found = vaults_.find(vault_id);
    if (found == vaults_.end()) {
      return std::unexpected(VaultError::make(VaultErrorCode::VaultUnavailable,
                                              std::string(messages::kNotOpenPrefix) + vault_id +
                                                  std::string(messages::kNotOpenSuffix)));
    }
    return found->second.root;
  });
}

Result<VaultLocation> VaultRegistry::locate(const std::string& vault_id) const {
  // Reuses lookup for its locking and its not-open error, then pairs the root with the id and
  // app_data_dir_, which no member changes after construction.
  auto root = lookup(vault_id);
  if (!root) return std::unexpected(root.error());
  return VaultLocation{vault_id, std::move(*root), app_data_dir_};
}

Status VaultRegistry::register_vault(const std::string& vault_id, const std::string& root) {
  return guarded<void>([&]() -> Status {
    // When the fail point returns non-zero, the throw escapes work inside guarded and the registry
    // becomes unusable.
    if (TAVO_FAIL_POINT("registry.register") != 0) {
      throw std::runtime_error("fault while registering a Vault");
    }
    if (auto found = vaults_.find(vault_id); found != vaults_.end()) {
      const std::string& registered = found->second.root;
      // Exact text is tried before the component comparison: "/v/a/" and "/v/a" differ as strings,
      // but same_path sees {"/","v","a"} for both, so registering again changes nothing.
      if (registered == root || same_path(registered, root)) return {};
      return std::unexpected(VaultError::make(VaultErrorCode::IdentityCollision,
                                              std::string(messages::kCollisionPrefix) + vault_id +
                                                  std::string(messages::kCollisionMiddle) +
                                                  to_valid_utf8(registered) +
                                                  std::string(messages::kCollisionSuffix)));
    }
    // Containment is tested both ways, so a root nested inside an open Vault and a root enclosing
    // one are both refused; another id at an equal root is refused too, since is_inside holds for
    // equal paths.
    for (const auto& [id, open] : vaults_) {
      if (is_inside(open.root, root) || is_inside(root, open.root)) {
        return std::unexpected(VaultError::make(VaultErrorCode::AlreadyExists,
                                                std::string(messages::kOverlapsOpenVault),
                                                to_valid_utf8(open.root)));
      }
    }
    // The lock is taken last and while the mutex is held, so a refused registration never takes it
    // and two registrations of one id cannot both acquire it.
    auto lock = VaultLock::acquire(app_data_dir_, vault_id);
    if (!lock) return std::unexpected(lock.error());
    // Ownership of the VaultLock moves into the map entry.
    vaults_.emplace(vault_id, OpenVault{root, std::move(*lock)});
    return {};
  });
}

Status VaultRegistry::unregister(const std::string& vault_id) {
  // The entry (and with it the lock) is destroyed after the mutex is released.
  decltype(vaults_)::node_type removed;
  Status status = guarded<void>([&]() -> Status {
    // Extracting a missing id yields an empty node, so unregistering an id that is not open
    // succeeds and removes nothing.
    removed = vaults_.extract(vault_id);
    return {};
  });
  return status;
}

Result<VaultLock> VaultRegistry::lock(const std::string& vault_id) const {
  // Uses neither the mutex nor the map, so it does not check whether the id is registered.
  return VaultLock::acquire(app_data_dir_, vault_id);
}

}  // namespace tavo::vault
