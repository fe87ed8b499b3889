// The per-Vault recovery folders in the application data directory, the operation record a
// save journals itself with (its exact file form), the preserved previous bytes, and listing.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "../error.h"
#include "vault_location.h"

namespace tavo::vault {

inline constexpr std::string_view kRecoveryDirectoryContext =
    "while preparing TAVO's recovery directory";
inline constexpr std::string_view kListingRecordsContext = "while listing operation records";
inline constexpr std::string_view kReadingRecordContext = "while reading an operation record";
inline constexpr std::string_view kReadingPreviousStateContext =
    "while reading preserved previous state";
inline constexpr std::string_view kSerializingRecordPrefix =
    "while serializing an operation record: ";
inline constexpr std::string_view kUnreadableRecordPrefix = "The operation record at ";
inline constexpr std::string_view kUnreadableRecordMiddle = " could not be read: ";

inline constexpr std::string_view kOperationIdLabel = "operation id";
inline constexpr std::string_view kVaultIdLabel = "Vault id";

inline constexpr int kRecordSchemaVersion = 1;
inline constexpr std::string_view kSaveKind = "save";

enum class OperationPhase { Prepared, Committed };

// "prepared" / "committed".
std::string_view phase_name(OperationPhase phase);

struct OperationRecord {
  int schema_version = kRecordSchemaVersion;
  std::string operation_id;
  std::string kind{kSaveKind};
  std::string target;  // Vault-relative, `/`-separated
  std::string base_hash;
  std::string new_hash;
  OperationPhase phase = OperationPhase::Prepared;
  std::string created_at;  // RFC 3339 UTC, whole seconds
  std::string temp_name;   // diagnosis only
  bool has_previous_state = true;

  bool operator==(const OperationRecord&) const = default;
};

// `<app data>/vaults/<vaultId>/recovery` and the folders in it. The ids must already have
// passed the identifier rule.
std::string recovery_dir(const VaultLocation& vault);
std::string operations_dir(const VaultLocation& vault);
std::string previous_states_dir(const VaultLocation& vault);
std::string drafts_dir(const VaultLocation& vault);
std::string record_path(const VaultLocation& vault, std::string_view operation_id);
std::string previous_state_path(const VaultLocation& vault, std::string_view operation_id);

// Tests the Vault id, then creates `operations`, `previous` and `drafts` with every missing
// ancestor. The folders are made durable (their parents flushed) the first time this process
// uses them, so a record written into them cannot vanish with its folder in a power cut.
Status ensure_recovery_directories(const std::string& app_data_dir, const std::string& vault_id);
Status ensure_recovery_directories(const VaultLocation& vault);

// The file form: pretty-printed, two-space indentation, members in declaration order,
// no trailing line feed.
Result<std::string> serialize_record(const OperationRecord& record);
// Members in any order, unknown members ignored; a missing or mistyped member (or a value
// no save writes) gives the reason the record is unusable.
std::expected<OperationRecord, std::string> parse_record(std::string_view text);

// Ensure the folders, test the operation id, then the replacing durable write.
Status write_record(const VaultLocation& vault, const OperationRecord& record);
Status write_previous_state(const VaultLocation& vault, std::string_view operation_id,
                            std::string_view bytes);
// Deletes the previous state, then the record; every failure (a missing file too) is ignored.
void discard_operation(const VaultLocation& vault, std::string_view operation_id);

struct ListedRecord {
  std::string file_path;
  OperationRecord record;
};

// The `.json` files in `operations`, sorted by name; files that vanish meanwhile are skipped.
// An unusable record ends the listing with recovery_required naming the file.
Result<std::vector<ListedRecord>> list_records(const VaultLocation& vault);

// One record file read and parsed as the listing does; nullopt when it no longer exists.
Result<std::optional<OperationRecord>> read_record(const std::string& file);

// The preserved bytes, or nullopt when there are none.
Result<std::optional<std::string>> read_previous_state(const VaultLocation& vault,
                                                       std::string_view operation_id);

}  // namespace tavo::vault
