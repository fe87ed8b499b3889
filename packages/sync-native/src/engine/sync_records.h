// What the engine keeps beside a Vault's sync state for the writer: the history of what
// sync did (the last 1,000 entries, `sync-history.json`) and what needs their attention
// (`sync-attention.json`): conflict copies, the deletion guard's pause, the last failure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sync_failure.h"

namespace tavo::sync {

inline constexpr std::size_t kHistoryLimit = 1000;

struct HistoryEntry {
  std::int64_t at = 0;  // ms since the Unix epoch
  std::string action;   // uploaded, downloaded, merged, conflict, restored, deleted, moved
  std::string path;
  std::string detail;
};

struct ConflictCopy {
  std::string path;
  std::string copy_path;
  std::int64_t at = 0;
};

struct Attention {
  std::vector<ConflictCopy> conflicts;
  std::vector<std::string> missing_on_server;  // the deletion guard's paths; empty: no pause
  std::optional<SyncFailure> failure;
};

// Newest last in the file; `read_history` answers newest first.
std::vector<HistoryEntry> read_history(const std::string& app_data_dir,
                                       const std::string& vault_id);
void append_history(const std::string& app_data_dir, const std::string& vault_id,
                    const std::vector<HistoryEntry>& entries);

Attention read_attention(const std::string& app_data_dir, const std::string& vault_id);
void write_attention(const std::string& app_data_dir, const std::string& vault_id,
                     const Attention& attention);

nlohmann::ordered_json to_json(const HistoryEntry& entry);

std::int64_t now_ms();

}  // namespace tavo::sync
