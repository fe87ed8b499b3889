// The content-addressed cache of base versions for one Vault: blobs named by their own
// content hash under `<app data>/vaults/<vaultId>/sync-cache/bases/`, checked on every read.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "command_error.h"

namespace tavo::vault {

// "sha256:" and 64 hexadecimal digits of either case. Only lower-case keys can ever match
// a computed hash, so an upper-case key is accepted here but never finds or stores bytes.
bool is_cache_key(std::string_view key);

// The cached bytes, or nullopt on a miss. A blob whose bytes no longer hash to its key is
// deleted and reported as a miss.
SyncResult<std::optional<std::string>> sync_cache_read(const std::string& app_data_dir,
                                                       const std::string& vault_id,
                                                       std::string_view content_hash);
// Refuses bytes that do not hash to the key (hash_mismatch); nothing is written then.
SyncResult<void> sync_cache_write(const std::string& app_data_dir, const std::string& vault_id,
                                  std::string_view content_hash, std::string_view bytes);
// Deletes the Vault's whole `sync-cache` folder; a missing folder is success.
SyncResult<void> sync_cache_clear(const std::string& app_data_dir, const std::string& vault_id);

// Bytes on the command boundary: a JSON array of integers 0 to 255.
nlohmann::json cache_bytes_to_json(std::string_view bytes);
std::expected<std::string, std::string> cache_bytes_from_json(const nlohmann::json& value);

}  // namespace tavo::vault
