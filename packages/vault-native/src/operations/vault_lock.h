// The inter-process lock of one open Vault: an exclusive lock on
// `<app data>/vaults/<vaultId>/vault.lock`, held for as long as the Vault is open here.
#pragma once

#include <string>

#include "../error.h"
#include "../platform/fs.h"

namespace tavo::vault {

inline constexpr std::string_view kVaultLockFileName = "vault.lock";
// The recovery folders below `<app data>/vaults/<vaultId>/`, created whenever the lock is taken.
inline constexpr std::string_view kRecoveryOperationsRelative = "recovery/operations";
inline constexpr std::string_view kRecoveryPreviousRelative = "recovery/previous";
inline constexpr std::string_view kRecoveryDraftsRelative = "recovery/drafts";

// Holds the lock while it lives; destroying it unlocks and closes the handle. The lock
// file is keyed by the Vault id rather than kept in the Vault folder, so two copies of one
// Vault can never be open in two processes, whatever volume the Vault lives on. The file
// stays empty and is never deleted.
class VaultLock {
 public:
  // check_identifier, the recovery folders, then a non-blocking exclusive lock.
  // Held elsewhere: vault_locked; no lock support: unsupported_filesystem (path: the id).
  static Result<VaultLock> acquire(const std::string& app_data_dir, const std::string& vault_id);

  VaultLock(VaultLock&&) noexcept = default;
  VaultLock& operator=(VaultLock&& other) noexcept;
  VaultLock(const VaultLock&) = delete;
  VaultLock& operator=(const VaultLock&) = delete;
  ~VaultLock();

  const std::string& vault_id() const { return vault_id_; }
  const std::string& lock_path() const { return lock_path_; }

 private:
  VaultLock(platform::FileDescriptor fd, std::string lock_path, std::string vault_id);
  void release();

  platform::FileDescriptor fd_;
  std::string lock_path_;
  std::string vault_id_;
};

}  // namespace tavo::vault
