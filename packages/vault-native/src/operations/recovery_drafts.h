// Recovery drafts: the editor's unsaved text of a document with the hash of the disk version
// it was based on, one compact JSON file per document under the Vault's `recovery/drafts/`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "../error.h"
#include "vault_location.h"

namespace tavo::vault {

namespace draft_messages {
inline constexpr std::string_view kDraftKeyLabel = "draft key";
inline constexpr std::string_view kSerializingPrefix = "while serializing a recovery draft: ";
inline constexpr std::string_view kWhileListing = "while listing recovery drafts";
inline constexpr std::string_view kWhileReading = "while reading a recovery draft";
inline constexpr std::string_view kWhileDiscarding = "while discarding a draft";
inline constexpr std::string_view kUnreadablePrefix = "The recovery draft at ";
inline constexpr std::string_view kUnreadableMiddle = " could not be read: ";
}  // namespace draft_messages

inline constexpr std::int64_t kDraftSchemaVersion = 1;

struct RecoveryDraft {
  std::int64_t schema_version = kDraftSchemaVersion;
  std::string vault_id;
  std::optional<std::string> tavo_id;  // left out of the JSON when none was supplied
  std::string relative_path;           // `/`-separated
  std::string base_content_hash;
  std::string recovery_content_hash;  // of the UTF-8 bytes of `markdown`
  std::string markdown;
  std::string saved_at;  // RFC 3339 UTC, whole seconds

  bool operator==(const RecoveryDraft&) const = default;
};

// 64 lower-case hex digits: the SHA-256 of the path's bytes, exactly as passed.
std::string draft_key(std::string_view relative_path);

// Normalises the path (`\` to `/`), stamps the hash and time, and replaces any earlier draft
// of the same document durably. Returns what was stored.
Result<RecoveryDraft> write_recovery_draft(const VaultLocation& vault, std::string_view path,
                                           std::optional<std::string> tavo_id,
                                           std::string base_content_hash, std::string markdown);
// Every draft, sorted by relativePath in byte order. One unreadable draft file fails the
// whole listing with recovery_required, naming the file.
Result<std::vector<RecoveryDraft>> list_recovery_drafts(const VaultLocation& vault);
// The key is taken from the path as passed (not normalised); a missing draft is success.
Status discard_recovery_draft(const VaultLocation& vault, std::string_view path);

// Members in order: schemaVersion, vaultId, tavoId (only when present), relativePath,
// baseContentHash, recoveryContentHash, markdown, savedAt. Compact on disk.
nlohmann::ordered_json to_json(const RecoveryDraft& draft);
// Unknown members are ignored; a missing `tavoId` (or null) means none.
std::expected<RecoveryDraft, std::string> parse_recovery_draft(std::string_view text);

}  // namespace tavo::vault
