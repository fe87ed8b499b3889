#include "recovery.h"

#include "../content_hash.h"
#include "../failpoints.h"
#include "../paths.h"
#include "../platform/fs.h"
#include "document_locks.h"
#include "operation_records.h"

namespace tavo::vault {

namespace {

// The content hash of the record's document now, or nullopt when it cannot be resolved or
// read for any reason.
std::optional<std::string> disk_hash_of(const VaultLocation& vault, const std::string& target) {
  auto resolved = resolve_existing(vault.root, target);
  if (!resolved) return std::nullopt;
  auto bytes = platform::read_whole_file(*resolved);
  if (!bytes) return std::nullopt;
  return content_hash(*bytes);
}

RecoveryOutcome decide(const OperationRecord& record, const std::optional<std::string>& disk) {
  if (!disk) return RecoveryOutcome::Detached;
  if (record.phase == OperationPhase::Committed) return RecoveryOutcome::AlreadyCommitted;
  if (*disk == record.new_hash) return RecoveryOutcome::CompletedBeforeCrash;
  if (*disk == record.base_hash) return RecoveryOutcome::NeverReplaced;
  return RecoveryOutcome::DivergedRequiresChoice;
}

}  // namespace

std::string_view outcome_name(RecoveryOutcome outcome) {
  switch (outcome) {
    case RecoveryOutcome::Detached:
      return "detached";
    case RecoveryOutcome::AlreadyCommitted:
      return "already-committed";
    case RecoveryOutcome::CompletedBeforeCrash:
      return "completed-before-crash";
    case RecoveryOutcome::NeverReplaced:
      return "never-replaced";
    case RecoveryOutcome::DivergedRequiresChoice:
      return "diverged-requires-choice";
  }
  return "detached";
}

bool is_settled(RecoveryOutcome outcome) {
  return outcome == RecoveryOutcome::AlreadyCommitted ||
         outcome == RecoveryOutcome::CompletedBeforeCrash ||
         outcome == RecoveryOutcome::NeverReplaced;
}

nlohmann::ordered_json to_json(const RecoveryFinding& finding) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["operationId"] = finding.operation_id;
  out["relativePath"] = finding.relative_path;
  out["outcome"] = outcome_name(finding.outcome);
  out["previousStateBytes"] = finding.previous_state_bytes
                                  ? nlohmann::ordered_json(*finding.previous_state_bytes)
                                  : nlohmann::ordered_json(nullptr);
  out["baseHash"] = finding.base_hash;
  out["newHash"] = finding.new_hash;
  out["diskHash"] = finding.disk_hash ? nlohmann::ordered_json(*finding.disk_hash)
                                      : nlohmann::ordered_json(nullptr);
  return out;
}

nlohmann::ordered_json to_json(const RecoveryResult& result) {
  nlohmann::ordered_json findings = nlohmann::ordered_json::array();
  for (const auto& finding : result.findings) findings.push_back(to_json(finding));
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["vaultId"] = result.vault_id;
  out["findings"] = std::move(findings);
  out["resolved"] = result.resolved;
  out["requiresAttention"] = result.requires_attention;
  return out;
}

Result<RecoveryResult> vault_recover(const VaultLocation& vault) {
  if (auto valid = check_identifier(kVaultIdLabel, vault.vault_id); !valid) {
    return std::unexpected(valid.error());
  }
  auto listed = list_records(vault);
  if (!listed) return std::unexpected(listed.error());
  RecoveryResult result;
  result.vault_id = vault.vault_id;
  for (const auto& listed_record : *listed) {
    // A save holds its document's lock from before it writes its record until it deletes
    // it (or fails and leaves it), so under the lock a record belongs to a save that is no
    // longer running. Waiting is bounded by that save, and recovery never holds a second
    // lock while it waits, so it cannot deadlock with saves or remote changes.
    DocumentLock lock = lock_document(vault.vault_id, listed_record.record.target);
    (void)TAVO_FAIL_POINT("recovery.locked");
    auto current = read_record(listed_record.file_path);
    if (!current) return std::unexpected(current.error());
    if (!*current) continue;  // its save finished and cleaned up while recovery waited
    const OperationRecord& record = **current;
    RecoveryFinding finding{
        record.operation_id, record.target,   RecoveryOutcome::Detached,         std::nullopt,
        record.base_hash,    record.new_hash, disk_hash_of(vault, record.target)};
    finding.outcome = decide(record, finding.disk_hash);
    auto previous = read_previous_state(vault, record.operation_id);
    if (!previous) return std::unexpected(previous.error());
    if (*previous) finding.previous_state_bytes = (*previous)->size();
    if (is_settled(finding.outcome)) {
      discard_operation(vault, record.operation_id);
      ++result.resolved;
    } else {
      ++result.requires_attention;
    }
    result.findings.push_back(std::move(finding));
  }
  return result;
}

}  // namespace tavo::vault
