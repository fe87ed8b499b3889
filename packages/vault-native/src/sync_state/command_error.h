// The failure record of the sync commands (`code`, then `message`), its codes, and the one
// way a VaultError or a database failure becomes such a record.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "../error.h"

namespace tavo::vault {

struct CommandError {
  std::string code;
  std::string message;

  bool operator==(const CommandError&) const = default;
};

template <class T>
using SyncResult = std::expected<T, CommandError>;

namespace sync_codes {
inline constexpr std::string_view kInvalidVaultId = "invalid_vault_id";
inline constexpr std::string_view kStorageUnavailable = "storage_unavailable";
inline constexpr std::string_view kOpenFailed = "open_failed";
inline constexpr std::string_view kMigrateFailed = "migrate_failed";
inline constexpr std::string_view kReadFailed = "read_failed";
inline constexpr std::string_view kWriteFailed = "write_failed";
inline constexpr std::string_view kResetFailed = "reset_failed";
inline constexpr std::string_view kInvalidHash = "invalid_hash";
inline constexpr std::string_view kHashMismatch = "hash_mismatch";
}  // namespace sync_codes

namespace sync_messages {
inline constexpr std::string_view kInvalidHash = "a cache key is sha256:<64 hex characters>";
inline constexpr std::string_view kHashMismatch = "those bytes are not the state that hash names";
}  // namespace sync_messages

CommandError command_error(std::string_view code, std::string message);
// The sync layer reports a VaultError by the upper-camel-case name of its kind only
// ("PathInvalid", "PermissionDenied", …).
CommandError command_error(std::string_view code, const VaultError& cause);

// {"code": …, "message": …}
nlohmann::ordered_json to_json(const CommandError& error);

}  // namespace tavo::vault
