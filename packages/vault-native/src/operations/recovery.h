// Settling interrupted saves: each remaining operation record is compared with the file on
// disk now, the cases that need no decision are cleaned up, and every case is reported.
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

// The command layer's prefix when the recovery worker itself does not complete.
inline constexpr std::string_view kRecoveryIncompletePrefix = "Recovery did not complete: ";

enum class RecoveryOutcome {
  Detached,                // the document cannot be read any more
  AlreadyCommitted,        // the save finished; only its clean-up was cut short
  CompletedBeforeCrash,    // the new bytes are in place
  NeverReplaced,           // the old bytes are still in place
  DivergedRequiresChoice,  // someone else changed the document since
};

// "detached", "already-committed", "completed-before-crash", "never-replaced",
// "diverged-requires-choice".
std::string_view outcome_name(RecoveryOutcome outcome);
// Settled outcomes need no decision: their record and preserved bytes are deleted.
bool is_settled(RecoveryOutcome outcome);

struct RecoveryFinding {
  std::string operation_id;
  std::string relative_path;
  RecoveryOutcome outcome = RecoveryOutcome::Detached;
  std::optional<std::uint64_t> previous_state_bytes;
  std::string base_hash;
  std::string new_hash;
  std::optional<std::string> disk_hash;
};

struct RecoveryResult {
  std::string vault_id;
  std::vector<RecoveryFinding> findings;  // in processing order
  std::uint64_t resolved = 0;
  std::uint64_t requires_attention = 0;
};

nlohmann::ordered_json to_json(const RecoveryFinding& finding);
nlohmann::ordered_json to_json(const RecoveryResult& result);

// Never writes to the Vault and never deletes temporary files. A failure ends recovery
// without a partial result; records already settled in this run stay deleted.
//
// Each record is settled under its document's lock from the table saves and remote changes
// share, one lock at a time: a record whose save is still running is waited for, then read
// again, so a save in flight is never mistaken for an interrupted one (its record is gone by
// then, or left behind by a failure and settled like any other). Test builds name the moment
// the lock is held as the fail point "recovery.locked".
Result<RecoveryResult> vault_recover(const VaultLocation& vault);

}  // namespace tavo::vault
