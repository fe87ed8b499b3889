// One comparison of a Vault, its server folder and the recorded sync state, and the work
// that follows from it: the engine's inner pass, shared by the files that carry it out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "../webdav/webdav_client.h"
#include "local_scan.h"
#include "sync_engine.h"
#include "sync_state/records.h"

namespace tavo::sync::detail {

using vault::SyncEntryRow;

// Requests go out in batches of this many; the state is settled after each batch.
inline constexpr std::size_t kBatch = 64;
// … and of at most about this many bytes, so large attachments are held a few at a time.
inline constexpr std::int64_t kBatchBytes = 32 * 1024 * 1024;
// Bases kept for merging: text of a size a writer types.
inline constexpr std::size_t kMaxCachedBase = 8 * 1024 * 1024;

std::string lower_extension(std::string_view path);
bool is_json_path(std::string_view path);
std::string parent_of(std::string_view path);

struct UploadJob {
  std::string path;
  std::string bytes;  // read from the Vault when its batch goes out, unless given
  bool loaded = true;
  WriteCondition condition;
  // When set, the server's copy must still hash to this just before the write (servers
  // whose ETags cannot make the write conditional).
  std::optional<std::string> precheck_hash;
  std::string action = "uploaded";
};

struct DownloadJob {
  std::string path;
  std::optional<std::string> local_hash;  // what the Vault holds now (none: nothing there)
  std::optional<std::string> base_hash;   // the version both sides last agreed on
  bool compare = false;                   // both sides may have changed: look before writing
  std::string action = "downloaded";
};

// Consecutive [begin, end) ranges of at most kBatch items and about kBatchBytes each (one
// larger item goes alone).
std::vector<std::pair<std::size_t, std::size_t>> batches(const std::vector<std::int64_t>& sizes);

// What one pass decided to do.
struct Plan {
  struct Move {
    std::string from, to;
  };
  std::vector<Move> moves;
  std::vector<UploadJob> uploads;
  std::vector<DownloadJob> downloads;
  std::vector<std::pair<std::string, std::string>> trash;  // path, hash
  std::vector<std::pair<std::string, WriteCondition>> remote_deletes;
  std::vector<std::string> dropped;  // rows of files gone from both sides
};

class SyncPass {
 public:
  SyncPass(const SyncContext& context, WebDavClient& client, SyncReport& report,
           Attention& attention, bool honours)
      : context_(context),
        client_(client),
        report_(report),
        attention_(attention),
        honours_(honours) {}

  // One comparison of both sides and what follows from it; true when another pass is
  // needed (the server changed while this one ran).
  SyncOutcome<bool> run(bool first);

 private:
  SyncOutcome<void> load_sides();
  // True when the listing lost so many tracked files that this pass stops (paused for
  // the writer); `restored` gets the files the writer chose to put back on the server.
  SyncOutcome<bool> deletion_guard(std::set<std::string>& restored);
  Plan make_plan(const std::set<std::string>& restored);
  void plan_upload(Plan& plan, const std::string& path, const SyncEntryRow* row,
                   std::string action);
  SyncOutcome<void> sync_folders();
  SyncOutcome<void> run_moves(const std::vector<Plan::Move>& moves);
  SyncOutcome<void> run_remote_deletes(
      const std::vector<std::pair<std::string, WriteCondition>>& deletes);
  SyncOutcome<void> run_trash(const std::vector<std::pair<std::string, std::string>>& trash);
  SyncOutcome<void> remove_emptied_folders();

  const LocalItem* local_file(const std::string& path) const;
  const RemoteItem* remote_file(const std::string& path) const;
  const SyncEntryRow* tracked_file(const std::string& path) const;

  const std::string& app() const { return context_.vault.app_data_dir; }
  const std::string& vault_id() const { return context_.vault.vault_id; }
  bool stopping() const { return context_.stop_requested && context_.stop_requested(); }
  void step(std::string_view name) const {
    if (context_.on_step) context_.on_step(name);
  }
  void progress() const {
    if (context_.on_progress) context_.on_progress({done_, total_});
  }
  void note(std::string action, const std::string& path, std::string detail = {}) {
    report_.history.push_back({now_ms(), std::move(action), path, std::move(detail)});
  }

  SyncOutcome<void> journal(const std::vector<std::string>& paths, std::string_view kind);
  SyncOutcome<void> settle(std::vector<SyncEntryRow> upserts, std::vector<std::string> removals);
  SyncEntryRow row_for(const std::string& path, const std::string& hash,
                       const std::string& fingerprint, std::string_view bytes) const;
  void cache_base(const std::string& path, const std::string& hash, std::string_view bytes) const;

  SyncOutcome<void> make_remote_folders(const std::set<std::string>& folders);
  SyncOutcome<void> run_downloads(std::vector<DownloadJob> jobs);
  SyncOutcome<void> run_uploads(std::vector<UploadJob> jobs);
  SyncOutcome<void> resolve_both_changed(const DownloadJob& job, std::string remote_bytes,
                                         const std::string& fingerprint,
                                         std::vector<UploadJob>& uploads,
                                         std::vector<SyncEntryRow>& upserts);
  SyncOutcome<std::optional<std::string>> apply_local(const std::string& path,
                                                      const std::optional<std::string>& expected,
                                                      std::string_view bytes);

  const SyncContext& context_;
  WebDavClient& client_;
  SyncReport& report_;
  Attention& attention_;
  bool honours_ = false;
  bool first_ = false;
  bool again_ = false;
  std::size_t done_ = 0;
  std::size_t total_ = 0;
  std::map<std::string, SyncEntryRow> rows_;
  std::map<std::string, LocalItem> local_;
  std::map<std::string, RemoteItem> remote_;
  std::vector<std::string> journalled_;
  // Files to move to the Trash because the server deleted them, by their hash, so that a
  // download of the same bytes under another name becomes a move instead.
  std::multimap<std::string, std::string> trash_by_hash_;
  std::set<std::string> trash_pending_;
  std::set<std::string> planned_names_;
};

}  // namespace tavo::sync::detail
