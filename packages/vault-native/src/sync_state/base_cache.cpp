/*
 * Stores and fetches base-version blobs for one Vault, each named by its own content hash.
 * locate_blob checks the key and turns it into a path under the Vault's bases folder, so read and
 * write share one key check and one naming rule. A read re-hashes what it finds and drops a blob
 * that no longer matches. A write refuses bytes whose hash differs from the key, and clear removes
 * the whole cache folder. Two helpers convert bytes to and from the JSON integer arrays used at
 * the command boundary.
 */
#include "base_cache.h"

#include <algorithm>

#include "../content_hash.h"
#include "../paths.h"
#include "../platform/fs.h"
#include "../platform/remove_tree.h"
#include "device_id.h"
#include "sync_folder.h"

namespace tavo::vault {

namespace {

constexpr std::size_t kHexDigits = 64;

// Takes a plain char so it can be handed straight to std::all_of over a string_view, with no
// unsigned-char cast.
bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The key is checked before the Vault folder is prepared, and the check lets only hex digits reach
// the file name, so no separator or dot can enter the path. For example, "sha256:" plus 64 digits
// names a file called by those 64 digits.
SyncResult<std::string> locate_blob(const std::string& app_data_dir, const std::string& vault_id,
                                    std::string_view key) {
  if (!is_cache_key(key)) {
    return std::unexpected(
        command_error(sync_codes::kInvalidHash, std::string(sync_messages::kInvalidHash)));
  }
  auto vault_dir = prepare_sync_vault_dir(app_data_dir, vault_id);
  if (!vault_dir) return std::unexpected(vault_dir.error());
  return join_path(join_path(*vault_dir, kSyncBasesRelative),
                   key.substr(kContentHashPrefix.size()));
}

}  // namespace

bool is_cache_key(std::string_view key) {
  // The length is checked first, so the prefix test and substr below see exactly prefix plus 64
  // characters; an empty key fails here.
  if (key.size() != kContentHashPrefix.size() + kHexDigits) return false;
  if (!key.starts_with(kContentHashPrefix)) return false;
  std::string_view digits = key.substr(kContentHashPrefix.size());
  return std::all_of(digits.begin(), digits.end(), is_hex_digit);
}

SyncResult<std::optional<std::string>> sync_cache_read(const std::string& app_data_dir,
                                                       const std::string& vault_id,
                                                       std::string_view content_hash) {
  auto blob = locate_blob(app_data_dir, vault_id, content_hash);
  if (!blob) return std::unexpected(blob.error());
  // A file that cannot be read, including one that does not exist, is a miss rather than an error.
  auto bytes = platform::read_whole_file(*blob);
  if (!bytes) return std::optional<std::string>();
  if (vault::content_hash(*bytes) != content_hash) {
    // A damaged blob must never be served; dropping it lets the engine fetch the base again.
    (void)platform::remove_file(*blob);
    return std::optional<std::string>();
  }
  return std::optional<std::string>(std::move(*bytes));
}

SyncResult<void> sync_cache_write(const std::string& app_data_dir, const std::string& vault_id,
                                  std::string_view content_hash, std::string_view bytes) {
  // The key check runs before the hash comparison, so a malformed key reports invalid_hash even
  // when the bytes are also wrong.
  auto blob = locate_blob(app_data_dir, vault_id, content_hash);
  if (!blob) return std::unexpected(blob.error());
  if (vault::content_hash(bytes) != content_hash) {
    return std::unexpected(
        command_error(sync_codes::kHashMismatch, std::string(sync_messages::kHashMismatch)));
  }
  // Goes through the sync layer's stage-and-replace write, the same one the device id uses.
  return sync_write_file(*blob, bytes);
}

SyncResult<void> sync_cache_clear(const std::string& app_data_dir, const std::string& vault_id) {
  auto vault_dir = sync_vault_dir(app_data_dir, vault_id);
  if (!vault_dir) return std::unexpected(vault_dir.error());
  // Removes the whole cache folder, not only the bases under it; a failure is reset_failed
  // carrying the system error text.
  if (auto removed = platform::remove_tree(join_path(*vault_dir, kSyncCacheFolder)); !removed) {
    return std::unexpected(command_error(sync_codes::kResetFailed, system_text(removed.error())));
  }
  return {};
}

nlohmann::json cache_bytes_to_json(std::string_view bytes) {
  nlohmann::json out = nlohmann::json::array();
  // The cast through unsigned char makes byte 0xFF come out as 255, not -1.
  for (char byte : bytes) out.push_back(static_cast<unsigned char>(byte));
  return out;
}

std::expected<std::string, std::string> cache_bytes_from_json(const nlohmann::json& value) {
  if (!value.is_array()) return std::unexpected("bytes must be an array of byte values");
  std::string bytes;
  bytes.reserve(value.size());
  for (const auto& element : value) {
    // Floats, strings and out-of-range numbers are refused; for example [104, 105] gives two
    // bytes, while [256], [-1] or [1.5] fail.
    if (!element.is_number_integer() || element.get<std::int64_t>() < 0 ||
        element.get<std::int64_t>() > 255) {
      return std::unexpected("bytes must hold integers from 0 to 255");
    }
    bytes.push_back(static_cast<char>(element.get<std::int64_t>()));
  }
  return bytes;
}

}  // namespace tavo::vault
