// One sync of a Vault with its folder on a WebDAV server: the local scan, the remote
// listing and the recorded state compared entry by entry, every step journalled before
// its request is sent, conflicts kept as copies, deletions guarded.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "../settings/sync_settings.h"
#include "operations/vault_location.h"
#include "sync_failure.h"
#include "sync_records.h"

namespace tavo::sync {

struct SyncProgress {
  std::size_t done = 0;
  std::size_t total = 0;
};

// What the writer chose for files the server stopped listing.
enum class DeletionChoice { RestoreOnServer, DeleteHere };

struct SyncContext {
  vault::VaultLocation vault;
  SyncSettings settings;
  std::string password;
  std::optional<DeletionChoice> deletion_choice;
  std::function<void(const SyncProgress&)> on_progress;
  // Called with the name of each step just before it happens ("queued", "uploading", …).
  std::function<void(std::string_view step)> on_step;
  // Asked between batches of requests: a sync told to stop ends there (failure "stopped"),
  // with everything done so far recorded.
  std::function<bool()> stop_requested;
};

struct SyncReport {
  std::size_t uploaded = 0;
  std::size_t downloaded = 0;
  std::size_t merged = 0;
  std::size_t conflicts = 0;
  std::size_t deleted_remote = 0;
  std::size_t trashed_local = 0;
  std::size_t moved = 0;
  std::size_t restored = 0;
  std::size_t redone = 0;   // steps an interrupted earlier sync had left in the queue
  std::size_t guarded = 0;  // files the server stopped listing (sync paused, nothing deleted)
  std::vector<HistoryEntry> history;
  bool needs_attention() const { return conflicts > 0 || guarded > 0; }
};

// The steps `on_step` names, in the order a sync reaches them.
inline constexpr std::string_view kSyncSteps[] = {
    "listed",    "queued",   "folders",  "downloading", "applying", "conflict-copy",
    "uploading", "uploaded", "deleting", "trashing",    "moving",   "recorded"};

// Runs one sync; two of one Vault never run at once (a lock file beside its state, so
// this holds across processes too). The settings' last synced location and time are
// updated in the settings file when it finishes.
SyncOutcome<SyncReport> run_sync(const SyncContext& context);

// Which files merge line by line (documents and plain text; boards and JSON when the
// merge still parses as JSON).
bool is_mergeable_path(std::string_view path);

}  // namespace tavo::sync
