// The per-process registry of open Vaults: Vault id → canonical root and its VaultLock,
// plus the application data directory every per-Vault record lives under.
#pragma once

#include <mutex>
#include <string>
#include <unordered_map>

#include "../error.h"
#include "vault_location.h"
#include "vault_lock.h"

namespace tavo::vault {

// One mutex guards the map and is held only for map work and registration (which takes the
// VaultLock under it, so two registrations never race for one id); no file of a Vault is
// touched under it. If a holder ever fails while holding it, the registry becomes unusable
// and every operation answers vault_unavailable from then on.
class VaultRegistry {
 public:
  explicit VaultRegistry(std::string app_data_dir);
  VaultRegistry(const VaultRegistry&) = delete;
  VaultRegistry& operator=(const VaultRegistry&) = delete;

  const std::string& app_data_dir() const { return app_data_dir_; }

  // A copy of the open Vault's root; vault_unavailable "No Vault with id … is open".
  Result<std::string> lookup(const std::string& vault_id) const;
  // The same lookup as the value later operations take.
  Result<VaultLocation> locate(const std::string& vault_id) const;

  // Same id at the same root: nothing changes. Same id elsewhere: identity_collision.
  // Overlapping another open Vault: already_exists. Then the lock is taken and the entry added.
  Status register_vault(const std::string& vault_id, const std::string& root);
  // Removes the entry and releases its lock; an id that is not open is not an error.
  Status unregister(const std::string& vault_id);
  // Takes the Vault's lock without registering it (used by retirement).
  Result<VaultLock> lock(const std::string& vault_id) const;

  bool usable() const;

 private:
  struct OpenVault {
    std::string root;
    VaultLock lock;
  };

  // Runs `work` under the mutex. A fault escaping it marks the registry unusable.
  template <class T, class Work>
  Result<T> guarded(Work&& work) const;

  std::string app_data_dir_;
  mutable std::mutex mutex_;
  mutable bool poisoned_ = false;
  std::unordered_map<std::string, OpenVault> vaults_;
};

VaultError registry_unavailable();

}  // namespace tavo::vault
