// The sync state's records as the command boundary carries them: the vault state, entry and
// pending-commit rows, the batch an apply takes and the snapshot a read answers, with JSON.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tavo::vault {

// A member of an apply that may be absent ("keep the stored value"), null or a value.
template <class T>
using OptionalMember = std::optional<std::optional<T>>;

// The vault state as stored and read back.
struct SyncVaultState {
  std::string vault_id;
  bool enabled = false;
  bool paused = false;
  bool baseline_taken = false;
  bool rescan_required = false;
  std::int64_t updated_at = 0;
  std::optional<std::string> remote_vault_id;
  std::int64_t pull_cursor = 0;
  std::optional<std::string> account_id;
  std::optional<std::int64_t> enabled_at;

  bool operator==(const SyncVaultState&) const = default;
};

// The vault state as an apply sends it: the four optional members keep their presence.
struct SyncVaultStateWrite {
  std::string vault_id;
  bool enabled = false;
  bool paused = false;
  bool baseline_taken = false;
  bool rescan_required = false;
  std::int64_t updated_at = 0;
  OptionalMember<std::string> remote_vault_id;
  OptionalMember<std::int64_t> pull_cursor;
  OptionalMember<std::string> account_id;
  OptionalMember<std::int64_t> enabled_at;
};

struct SyncEntryRow {
  std::string entry_id;
  std::optional<std::string> logical_id;
  std::string relative_path;
  std::string kind;
  std::string content_hash;
  std::int64_t byte_size = 0;
  std::int64_t modified_at = 0;
  bool deleted_locally = false;
  std::optional<std::string> remote_revision_id;
  std::optional<std::string> base_content_hash;
  std::optional<std::string> base_path;

  bool operator==(const SyncEntryRow&) const = default;
};

struct PendingCommitRow {
  std::string client_commit_id;
  std::string entry_id;
  std::int64_t created_at = 0;
  std::string operation_kind;
  std::string state;
  std::int64_t attempt_count = 0;
  std::string payload;  // opaque text; never parsed here

  bool operator==(const PendingCommitRow&) const = default;
};

struct SyncApply {
  std::optional<SyncVaultStateWrite> vault_state;  // nullopt: leave the stored state alone
  std::vector<SyncEntryRow> entries;
  std::vector<PendingCommitRow> commits;
  std::vector<std::string> remove_entry_ids;
  std::vector<std::string> remove_commit_ids;
};

inline constexpr std::int64_t kSyncSchemaVersion = 3;

struct SyncSnapshot {
  bool rebuilt = false;
  std::optional<SyncVaultState> vault_state;
  std::vector<SyncEntryRow> entries;      // by relative_path
  std::vector<PendingCommitRow> commits;  // by created_at, then client_commit_id
};

// Reads an apply batch member by member; the error text names the first unusable member.
// Absent arrays count as empty and an absent `vaultState` as null.
std::expected<SyncApply, std::string> parse_sync_apply(const nlohmann::json& input);

nlohmann::ordered_json to_json(const SyncVaultState& state);
nlohmann::ordered_json to_json(const SyncEntryRow& row);
nlohmann::ordered_json to_json(const PendingCommitRow& row);
// Members in order: schemaVersion, rebuilt, vaultState, entries, commits.
nlohmann::ordered_json to_json(const SyncSnapshot& snapshot);

}  // namespace tavo::vault
