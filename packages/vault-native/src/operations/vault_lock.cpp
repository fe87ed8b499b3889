/*
 * Takes and holds the per-Vault inter-process lock. acquire validates the id, creates the recovery
 * folders under the Vault's data directory, opens the lock file and tries a non-blocking exclusive
 * lock. A VaultLock owning the descriptor is built only when that lock succeeds. release unlocks
 * and closes the descriptor; it runs from the destructor and before a move assignment takes over
 * another lock.
 */
#include "vault_lock.h"

#include "../paths.h"
#include "../platform/file_lock.h"
#include "lifecycle_messages.h"
#include "vault_location.h"

namespace tavo::vault {

namespace messages = lifecycle_messages;

VaultLock::VaultLock(platform::FileDescriptor fd, std::string lock_path, std::string vault_id)
    : fd_(std::move(fd)), lock_path_(std::move(lock_path)), vault_id_(std::move(vault_id)) {}

// The self-assignment guard stops release from dropping the very lock that is being assigned.
VaultLock& VaultLock::operator=(VaultLock&& other) noexcept {
  if (this != &other) {
    release();
    fd_ = std::move(other.fd_);
    lock_path_ = std::move(other.lock_path_);
    vault_id_ = std::move(other.vault_id_);
  }
  return *this;
}

VaultLock::~VaultLock() { release(); }

void VaultLock::release() {
  // An invalid descriptor means nothing is held, so there is nothing to unlock or close.
  if (!fd_.valid()) return;
  platform::unlock(fd_.get());
  (void)fd_.close();
}

Result<VaultLock> VaultLock::acquire(const std::string& app_data_dir, const std::string& vault_id) {
  // The id becomes a folder name, so it must be a safe identifier before anything is created.
  if (auto checked = check_identifier("Vault id", vault_id); !checked) {
    return std::unexpected(checked.error());
  }
  const std::string data_dir = vault_data_dir(app_data_dir, vault_id);
  // The recovery folders are created before the lock is tried, so they exist even when locking
  // then fails.
  for (std::string_view relative :
       {kRecoveryOperationsRelative, kRecoveryPreviousRelative, kRecoveryDraftsRelative}) {
    if (auto made = platform::create_directories(join_path(data_dir, relative)); !made) {
      return std::unexpected(
          VaultError::from_system(made.error(), messages::kWhilePreparingRecovery));
    }
  }

  // The lock file sits in the per-id data directory, not in the Vault folder.
  std::string lock_path = join_path(data_dir, kVaultLockFileName);
  auto fd = platform::open_lock_file(lock_path);
  if (!fd) {
    return std::unexpected(
        VaultError::from_system(fd.error(), messages::kWhileOpeningLock).with_path(vault_id));
  }
  // On failure the descriptor closes as `fd` goes out of scope, before the error is returned.
  auto outcome = platform::try_lock_exclusive(fd->get());
  // An error from the attempt means the filesystem cannot lock. A lock held by another process is
  // a separate, successful outcome checked next.
  if (!outcome) {
    return std::unexpected(VaultError::make(
        VaultErrorCode::UnsupportedFilesystem,
        std::string(messages::kLockUnsupportedPrefix) + system_text(outcome.error()), vault_id));
  }
  if (*outcome == platform::LockOutcome::HeldElsewhere) {
    return std::unexpected(VaultError::make(VaultErrorCode::VaultLocked,
                                            std::string(messages::kVaultLocked), vault_id));
  }
  return VaultLock(std::move(*fd), std::move(lock_path), vault_id);
}

}  // namespace tavo::vault
