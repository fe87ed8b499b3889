// Saving a document from the editor: a compare-and-swap on the content hash, an identity
// check, and a journalled durable replacement that recovery can always settle.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "../error.h"
#include "vault_location.h"

namespace tavo::vault {

inline constexpr std::string_view kDocumentNoLongerExists =
    "The document no longer exists on disk. It may have been moved or deleted outside TAVO.";
inline constexpr std::string_view kChangedOnDiskPrefix =
    "The document changed on disk since it was opened. Expected";
inline constexpr std::string_view kIdentityDiffers =
    "The content being saved carries a different tavo_id than the document it would replace.";
inline constexpr std::string_view kCommittedMetadataContext = "while reading committed metadata";
// The command layer's prefix when the save worker itself does not complete.
inline constexpr std::string_view kSaveIncompletePrefix = "The save did not complete: ";

// "… Expected <expected>, found <found>."
std::string changed_on_disk_message(std::string_view expected, std::string_view found);

struct SaveDocumentInput {
  std::string relative_path;  // `\` and `/` both separate
  std::optional<std::string> tavo_id;
  std::string expected_base_hash;
  std::string markdown;  // stored as its UTF-8 bytes, unchanged
  std::string operation_id;
};

struct SaveDocumentResult {
  std::string vault_id;
  std::optional<std::string> tavo_id;
  std::string relative_path;
  std::string content_hash;
  std::uint64_t modified_at = 0;  // ms since the epoch
  std::uint64_t byte_size = 0;
  std::string operation_id;
};

// Reads the input record; on failure, the name of the first member that is missing or of
// the wrong type (`tavoId` may be absent or null).
std::expected<SaveDocumentInput, std::string> save_input_from_json(const nlohmann::json& value);
nlohmann::ordered_json to_json(const SaveDocumentResult& result);

// Test builds name the step boundaries as fail points, in order: "save.locked",
// "save.checked", "save.staged", "save.previous_state_written", "save.record_prepared",
// "save.replaced", "save.verified", "save.metadata_read", "save.record_committed",
// "save.previous_state_removed", "save.cleaned_up"; "save.metadata" and "document.read"
// fail their step with the errno the action returns.
//
// Blocks the calling thread for the file-system work; saves of one document are
// serialised by the process-wide document lock table, other documents run in parallel.
Result<SaveDocumentResult> vault_save_document(const VaultLocation& vault,
                                               const SaveDocumentInput& input);

}  // namespace tavo::vault
