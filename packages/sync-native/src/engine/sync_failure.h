// How a sync fails: a code for programs, a sentence for the writer (every sentence of the
// engine is made here, in one place), and whether waiting and trying again can help.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace tavo::sync {

namespace failure_codes {
inline constexpr std::string_view kUnauthorized = "unauthorized";
inline constexpr std::string_view kForbidden = "forbidden";
inline constexpr std::string_view kFolderMissing = "folder_missing";
inline constexpr std::string_view kNotWebDav = "not_webdav";
inline constexpr std::string_view kCertificate = "certificate";
inline constexpr std::string_view kNoRoom = "no_room";
inline constexpr std::string_view kUnreachable = "unreachable";
inline constexpr std::string_view kLocked = "locked";
inline constexpr std::string_view kServerError = "server_error";
inline constexpr std::string_view kGone = "gone";
inline constexpr std::string_view kStopped = "stopped";
inline constexpr std::string_view kListingIncomplete = "listing_incomplete";
inline constexpr std::string_view kLocalIo = "local_io";
inline constexpr std::string_view kAlreadyRunning = "already_running";
inline constexpr std::string_view kVaultOpen = "vault_open";
inline constexpr std::string_view kNotConfigured = "not_configured";
inline constexpr std::string_view kNoPassword = "no_password";
inline constexpr std::string_view kInvalidSettings = "invalid_settings";
inline constexpr std::string_view kKeyringUnavailable = "keyring_unavailable";
}  // namespace failure_codes

struct SyncFailure {
  std::string code;
  std::string message;
  bool retryable = false;          // the network or the server may get better by itself
  bool can_create_folder = false;  // the synced folder is missing and may be made

  bool operator==(const SyncFailure&) const = default;
};

template <class T>
using SyncOutcome = std::expected<T, SyncFailure>;

namespace failures {
SyncFailure unauthorized();
SyncFailure forbidden(std::string_view name);
SyncFailure folder_missing(std::string_view folder);
SyncFailure not_webdav();
SyncFailure certificate(std::string_view reason);
SyncFailure no_room(std::string_view name);
SyncFailure unreachable();
SyncFailure locked(std::string_view name);
SyncFailure server_error(long status);
SyncFailure gone(std::string_view name);
SyncFailure stopped();
SyncFailure listing_incomplete(std::string_view why);
SyncFailure local_io(std::string_view name, std::string_view reason);
SyncFailure already_running();
SyncFailure vault_open();
SyncFailure not_configured();
SyncFailure no_password();
SyncFailure invalid_settings(std::string message);
SyncFailure keyring_unavailable();
}  // namespace failures

// The deletion guard's pause.
std::string deletion_guard_message(std::size_t count);

}  // namespace tavo::sync
