// The texts of creating, opening, locking, closing and retiring Vaults, kept in one place
// so the operations and their tests share them. Folder names stand in ‘…’.
#pragma once

#include <string_view>

namespace tavo::vault::lifecycle_messages {

// Context phrases of system failures.
inline constexpr std::string_view kWhileCheckingWritable =
    "while checking that the folder is writable";
// Context phrases like these are passed to VaultError::from_system alongside the system failure
// they describe.
inline constexpr std::string_view kWhileOpeningLock = "while opening the Vault lock";
inline constexpr std::string_view kWhilePreparingRecovery =
    "while preparing TAVO's recovery directory";
// Retire uses this when the no-follow query on the control directory or on vault.json fails.
inline constexpr std::string_view kWhileCheckingVault = "while checking the Vault";
// Used when the hard link that keeps the control file under its retired name cannot be made.
inline constexpr std::string_view kWhilePreservingIdentity = "while preserving the Vault identity";
// Used when vault.json cannot be removed after its retired name has been created.
inline constexpr std::string_view kWhileRetiringIdentity = "while retiring the Vault identity";

// The registry.
inline constexpr std::string_view kRegistryUnavailable = "The Vault registry is unavailable";
inline constexpr std::string_view kNotOpenPrefix = "No Vault with id ";
inline constexpr std::string_view kNotOpenSuffix = " is open";
inline constexpr std::string_view kCollisionPrefix = "The Vault ";
inline constexpr std::string_view kCollisionMiddle = " is already open at ";
inline constexpr std::string_view kCollisionSuffix =
    ". A copied Vault keeps its identity; open one location at a time.";
inline constexpr std::string_view kOverlapsOpenVault =
    "This folder overlaps an open Vault. Disconnect that Vault and stop using it as a Vault first.";

// The lock.
inline constexpr std::string_view kVaultLocked =
    "This Vault is already open in another TAVO window or process. Close it there and try again.";
inline constexpr std::string_view kLockUnsupportedPrefix =
    "This filesystem does not support the lock TAVO needs to open a Vault safely: ";

// The known-roots and nesting checks.
inline constexpr std::string_view kOverlapsKnownPrefix = "This folder overlaps ‘";
inline constexpr std::string_view kOverlapsKnownSuffix =
    "’. Disconnect that Vault and stop using it as a Vault before changing its boundary.";
inline constexpr std::string_view kInsideVaultPrefix = "This folder is already inside ‘";
inline constexpr std::string_view kInsideVaultSuffix =
    "’. Open that Vault, or disconnect it and stop using it as a Vault first.";
inline constexpr std::string_view kContainsVaultPrefix = "This folder contains the Vault ‘";
inline constexpr std::string_view kContainsVaultSuffix =
    "’. Disconnect it and stop using it as a Vault before choosing this parent folder.";
inline constexpr std::string_view kTooLargeToCheck =
    "This folder is too large to check safely. Choose a smaller folder.";
inline constexpr std::string_view kCouldNotCheck =
    "This folder could not be checked. Check its access permissions, then try again.";

// Create, open and retire.
inline constexpr std::string_view kAlreadyAVault =
    "This folder is already a TAVO Vault. Open it instead.";
// Open returns this with VaultUnavailable when adopt_if_plain is false, with the resolved root
// attached.
inline constexpr std::string_view kNotAVault =
    "This folder is not a TAVO Vault. Choose Create new Vault to use it as one.";
// Returned with VaultLocked when the registry lookup still finds the id open, since retirement
// needs the Vault closed first.
inline constexpr std::string_view kDisconnectBeforeRetire =
    "Disconnect this Vault before changing its boundary.";
// Returned with VaultUnavailable when the control directory or vault.json is itself a symbolic
// link.
inline constexpr std::string_view kRecordsUseALink =
    "This Vault's records use a link. Its boundary cannot be changed here.";
// Returned with IdentityCollision when the id in the control file differs from the id passed to
// retire.
inline constexpr std::string_view kBelongsToOtherVault =
    "This folder now belongs to a different Vault. Open it again before making changes.";

}  // namespace tavo::vault::lifecycle_messages
