/*
 * Builds every SyncFailure the engine returns, each from a code in failure_codes, the sentence
 * shown to the writer and a retryable flag, all through `make`. Retryable failures are no_room,
 * unreachable, locked, server_error, gone, stopped, listing_incomplete and already_running, where
 * waiting may change the outcome; every other one keeps the default of false. Only folder_missing
 * sets can_create_folder. deletion_guard_message gives the guard's pause sentence, choosing
 * singular or plural wording from the count.
 */
#include "sync_failure.h"

namespace tavo::sync::failures {
namespace {

// can_create_folder always starts false; a builder that needs it sets it on the returned value.
SyncFailure make(std::string_view code, std::string message, bool retryable = false) {
  return SyncFailure{std::string(code), std::move(message), retryable, false};
}

}  // namespace

SyncFailure unauthorized() {
  return make(failure_codes::kUnauthorized, "The server refused the user name or password.");
}
SyncFailure forbidden(std::string_view name) {
  return make(failure_codes::kForbidden,
              "The server does not allow TAVO to change " + std::string(name) + ".");
}
// The flag lets the caller offer to create the missing folder instead of only reporting it.
SyncFailure folder_missing(std::string_view folder) {
  SyncFailure failure = make(failure_codes::kFolderMissing, "The folder " + std::string(folder) +
                                                                " does not exist on the server.");
  failure.can_create_folder = true;
  return failure;
}
SyncFailure not_webdav() {
  return make(failure_codes::kNotWebDav, "This address does not answer as a WebDAV server.");
}
SyncFailure certificate(std::string_view reason) {
  return make(
      failure_codes::kCertificate,
      "This computer does not trust the server's certificate: " + std::string(reason) + ".");
}
SyncFailure no_room(std::string_view name) {
  return make(failure_codes::kNoRoom, "The server has no room left for " + std::string(name) + ".",
              true);
}
SyncFailure unreachable() {
  return make(failure_codes::kUnreachable, "The server cannot be reached. TAVO will try again.",
              true);
}
SyncFailure locked(std::string_view name) {
  return make(failure_codes::kLocked,
              std::string(name) + " is locked on the server. TAVO will try again.", true);
}
// The HTTP status is shown as a number, so 503 gives "(status 503)".
SyncFailure server_error(long status) {
  return make(failure_codes::kServerError,
              "The server could not carry out a request (status " + std::to_string(status) +
                  "). Nothing was lost; TAVO will try again.",
              true);
}
SyncFailure gone(std::string_view name) {
  return make(failure_codes::kGone,
              std::string(name) + " is no longer on the server. TAVO will look again.", true);
}
SyncFailure stopped() {
  return make(failure_codes::kStopped, "Sync was stopped; what it had done is kept.", true);
}
SyncFailure listing_incomplete(std::string_view why) {
  return make(failure_codes::kListingIncomplete,
              "The server's list of files arrived incomplete (" + std::string(why) +
                  "). Nothing was changed; TAVO will try again.",
              true);
}
// The reason is appended unchanged, so callers supply its closing punctuation, as the scan does
// with error.message() + ".".
SyncFailure local_io(std::string_view name, std::string_view reason) {
  return make(failure_codes::kLocalIo, "TAVO could not update " + std::string(name) +
                                           " on this computer: " + std::string(reason));
}
// Retryable because the other sync releases its lock file when it ends.
SyncFailure already_running() {
  return make(failure_codes::kAlreadyRunning, "This Vault is already being synced.", true);
}
SyncFailure vault_open() {
  return make(failure_codes::kVaultOpen,
              "TAVO has this Vault open. Sync it from the open window, or close the Vault first.");
}
SyncFailure not_configured() {
  return make(failure_codes::kNotConfigured, "Sync is not set up for this Vault.");
}
SyncFailure no_password() {
  return make(failure_codes::kNoPassword,
              "TAVO has no password for this server. Enter it in the sync settings.");
}
SyncFailure invalid_settings(std::string message) {
  return make(failure_codes::kInvalidSettings, std::move(message));
}
SyncFailure keyring_unavailable() {
  return make(failure_codes::kKeyringUnavailable,
              "No keyring answered, so the password cannot be kept.");
}

}  // namespace tavo::sync::failures

namespace tavo::sync {

// A count of 1 gives "no longer lists 1 file that was synced before", and 3 gives "3 files that
// were".
std::string deletion_guard_message(std::size_t count) {
  return "The server no longer lists " + std::to_string(count) +
         (count == 1 ? " file that was" : " files that were") +
         " synced before. Nothing has been deleted.";
}

}  // namespace tavo::sync
