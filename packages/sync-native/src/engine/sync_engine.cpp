#include "sync_engine.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <filesystem>
#include <set>

#include "content_hash.h"
#include "frontmatter.h"
#include "ids.h"
#include "operations/entries.h"
#include "sync_state/base_cache.h"
#include "sync_state/remote_change.h"
#include "sync_state/store.h"
#include "sync_state/sync_folder.h"
#include "../merge/conflict_names.h"
#include "../merge/line_merge.h"
#include "../webdav/webdav_client.h"
#include "local_scan.h"

namespace tavo::sync {
namespace {

using vault::SyncEntryRow;

constexpr std::size_t kBatch = 64;
constexpr int kMaxPasses = 4;
// Bases kept for merging: text of a size a writer types.
constexpr std::size_t kMaxCachedBase = 8 * 1024 * 1024;

std::string lower_extension(std::string_view path) {
  auto slash = path.rfind('/');
  auto dot = path.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  std::string ext(path.substr(dot + 1));
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

bool is_json_path(std::string_view path) {
  auto ext = lower_extension(path);
  return ext == "canvas" || ext == "json";
}

std::string parent_of(std::string_view path) {
  auto slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash));
}

// The holder of the per-Vault sync lock (`sync.lock` beside the state).
class SyncLock {
 public:
  static SyncOutcome<SyncLock> acquire(const std::string& dir) {
    int fd = ::open((dir + "/sync.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return std::unexpected(failures::local_io("the sync lock", "it could not be opened."));
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);
      return std::unexpected(failures::already_running());
    }
    return SyncLock(fd);
  }
  SyncLock(SyncLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  SyncLock(const SyncLock&) = delete;
  ~SyncLock() {
    if (fd_ >= 0) ::close(fd_);
  }

 private:
  explicit SyncLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

struct UploadJob {
  std::string path;
  std::string bytes;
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
};

class SyncPass {
 public:
  SyncPass(const SyncContext& context, WebDavClient& client, SyncReport& report, Attention& attention,
           bool honours)
      : context_(context), client_(client), report_(report), attention_(attention),
        honours_(honours) {}

  // One comparison of both sides and what follows from it; true when another pass is
  // needed (the server changed while this one ran).
  SyncOutcome<bool> run(bool first);

 private:
  const std::string& app() const { return context_.vault.app_data_dir; }
  const std::string& vault_id() const { return context_.vault.vault_id; }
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

SyncEntryRow SyncPass::row_for(const std::string& path, const std::string& hash,
                               const std::string& fingerprint, std::string_view bytes) const {
  SyncEntryRow row;
  row.entry_id = path;
  row.relative_path = path;
  row.kind = "file";
  row.content_hash = hash;
  row.base_content_hash = hash;
  row.remote_revision_id = fingerprint;
  row.byte_size = static_cast<std::int64_t>(bytes.size());
  if (vault::is_markdown_path(path)) row.logical_id = vault::document_identity_of(bytes);
  struct stat info {};
  if (::lstat((context_.vault.root + "/" + path).c_str(), &info) == 0 &&
      info.st_size == row.byte_size) {
    row.modified_at = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 +
                      info.st_mtim.tv_nsec;
  }
  return row;
}

void SyncPass::cache_base(const std::string& path, const std::string& hash,
                          std::string_view bytes) const {
  if (is_mergeable_path(path) && bytes.size() <= kMaxCachedBase) {
    (void)vault::sync_cache_write(app(), vault_id(), hash, bytes);
  }
}

SyncOutcome<void> SyncPass::journal(const std::vector<std::string>& paths, std::string_view kind) {
  if (paths.empty()) return {};
  vault::SyncApply apply;
  const auto created = now_ms();
  for (const std::string& path : paths) {
    vault::PendingCommitRow commit;
    commit.client_commit_id = vault::new_uuid_v4();
    commit.entry_id = path;
    commit.created_at = created;
    commit.operation_kind = std::string(kind);
    commit.state = "sent";
    commit.attempt_count = 1;
    commit.payload = nlohmann::json{{"path", path}}.dump();
    journalled_.push_back(commit.client_commit_id);
    apply.commits.push_back(std::move(commit));
  }
  step("queued");
  if (auto written = vault::sync_state_apply(app(), vault_id(), apply); !written) {
    return std::unexpected(failures::local_io("the sync state", written.error().message));
  }
  return {};
}

SyncOutcome<void> SyncPass::settle(std::vector<SyncEntryRow> upserts,
                                   std::vector<std::string> removals) {
  vault::SyncApply apply;
  apply.entries = std::move(upserts);
  apply.remove_entry_ids = std::move(removals);
  apply.remove_commit_ids = std::exchange(journalled_, {});
  for (const SyncEntryRow& row : apply.entries) rows_[row.relative_path] = row;
  for (const std::string& id : apply.remove_entry_ids) rows_.erase(id);
  if (auto written = vault::sync_state_apply(app(), vault_id(), apply); !written) {
    return std::unexpected(failures::local_io("the sync state", written.error().message));
  }
  return {};
}

SyncOutcome<std::optional<std::string>> SyncPass::apply_local(
    const std::string& path, const std::optional<std::string>& expected, std::string_view bytes) {
  vault::RemoteExpectation expectation;
  if (expected) {
    expectation.path = path;
    expectation.content_hash = *expected;
  }
  vault::RemoteTarget target{path, vault::base64_encode(bytes)};
  auto outcome = vault::apply_remote_change(context_.vault, expectation, target);
  if (!outcome) {
    return std::unexpected(
        failures::local_io(path, outcome.error().detail.value_or("the file could not be written.")));
  }
  // Diverged: the writer changed the file meanwhile; the next sync looks again.
  if (outcome->kind == vault::RemoteOutcome::Kind::Diverged) {
    again_ = true;
    return std::optional<std::string>();
  }
  return outcome->content_hash;
}

SyncOutcome<void> SyncPass::make_remote_folders(const std::set<std::string>& folders) {
  std::set<std::string> needed;
  for (const std::string& folder : folders) {
    for (std::string at = folder; !at.empty(); at = parent_of(at)) {
      auto found = remote_.find(at);
      if (found != remote_.end() && found->second.is_folder) break;
      needed.insert(at);
    }
  }
  if (needed.empty()) return {};
  std::vector<std::string> ordered(needed.begin(), needed.end());
  std::sort(ordered.begin(), ordered.end(), [](const std::string& a, const std::string& b) {
    return std::count(a.begin(), a.end(), '/') < std::count(b.begin(), b.end(), '/') ||
           (std::count(a.begin(), a.end(), '/') == std::count(b.begin(), b.end(), '/') && a < b);
  });
  step("folders");
  std::vector<SyncEntryRow> rows;
  for (const std::string& folder : ordered) {
    if (auto made = client_.make_folder(folder); !made) return std::unexpected(made.error());
    remote_[folder] = RemoteItem{folder, true, 0, {}, {}};
    SyncEntryRow row;
    row.entry_id = folder;
    row.relative_path = folder;
    row.kind = "folder";
    rows.push_back(std::move(row));
  }
  return settle(std::move(rows), {});
}

SyncOutcome<void> SyncPass::resolve_both_changed(const DownloadJob& job, std::string remote_bytes,
                                                 const std::string& fingerprint,
                                                 std::vector<UploadJob>& uploads,
                                                 std::vector<SyncEntryRow>& upserts) {
  const std::string remote_hash = vault::content_hash(remote_bytes);
  if (job.local_hash && remote_hash == *job.local_hash) {
    // Both sides hold the same bytes already.
    upserts.push_back(row_for(job.path, remote_hash, fingerprint, remote_bytes));
    cache_base(job.path, remote_hash, remote_bytes);
    return {};
  }
  auto local_bytes = read_vault_file(context_.vault.root, job.path);
  if (!local_bytes) return std::unexpected(local_bytes.error());
  if (vault::content_hash(*local_bytes) != *job.local_hash) {
    again_ = true;  // the writer is changing it right now; look again next time
    return {};
  }
  if (job.base_hash && remote_hash == *job.base_hash) {
    // Only the server's fingerprint changed, not its bytes: this side's edit goes up.
    uploads.push_back({job.path, std::move(*local_bytes), {}, remote_hash, "uploaded"});
    return {};
  }
  std::optional<std::string> base;
  if (job.base_hash) {
    auto cached = vault::sync_cache_read(app(), vault_id(), *job.base_hash);
    if (cached && *cached) base = **cached;
  } else {
    base = std::string();  // new on both sides: nothing in common to start from
  }
  if (base && is_mergeable_path(job.path)) {
    LineMerge merge = merge_lines(*base, *local_bytes, remote_bytes);
    bool usable = merge.clean;
    if (usable && is_json_path(job.path)) {
      usable = !nlohmann::json::parse(merge.text, nullptr, false).is_discarded();
    }
    if (usable) {
      step("applying");
      auto written = apply_local(job.path, job.local_hash, merge.text);
      if (!written) return std::unexpected(written.error());
      if (!*written) return {};
      note("merged", job.path, "Changes from both machines were combined.");
      ++report_.merged;
      cache_base(job.path, remote_hash, remote_bytes);
      uploads.push_back({job.path, std::move(merge.text), {}, remote_hash, "merged"});
      return {};
    }
  }
  // Overlapping changes: this machine's file stays as it is; the server's version is
  // kept beside it, and both go to the server.
  auto taken = [&](const std::string& candidate) {
    return local_.contains(candidate) || remote_.contains(candidate) ||
           planned_names_.contains(candidate);
  };
  std::string copy = conflict_copy_path(job.path, context_.settings.device_name,
                                        std::chrono::system_clock::now(), taken);
  planned_names_.insert(copy);
  std::string copy_bytes = with_fresh_identity(copy, remote_bytes);
  step("conflict-copy");
  auto written = apply_local(copy, std::nullopt, copy_bytes);
  if (!written) return std::unexpected(written.error());
  if (!*written) return {};
  local_[copy] = LocalItem{false, static_cast<std::int64_t>(copy_bytes.size()), 0, **written};
  note("conflict", job.path, "The other version was kept as " + copy + ".");
  ++report_.conflicts;
  attention_.conflicts.push_back({job.path, copy, now_ms()});
  cache_base(job.path, remote_hash, remote_bytes);
  uploads.push_back({copy, std::move(copy_bytes), {WriteCondition::Kind::MustNotExist, {}},
                     std::nullopt, "uploaded"});
  uploads.push_back({job.path, std::move(*local_bytes), {}, remote_hash, "uploaded"});
  return {};
}

SyncOutcome<void> SyncPass::run_downloads(std::vector<DownloadJob> jobs) {
  std::vector<UploadJob> follow_up;
  for (std::size_t start = 0; start < jobs.size(); start += kBatch) {
    std::vector<DownloadJob> batch(jobs.begin() + static_cast<std::ptrdiff_t>(start),
                                   jobs.begin() + static_cast<std::ptrdiff_t>(
                                                      std::min(jobs.size(), start + kBatch)));
    std::vector<std::string> paths;
    for (const DownloadJob& job : batch) paths.push_back(job.path);
    if (auto queued = journal(paths, "download"); !queued) return queued;
    step("downloading");
    auto results = client_.get_all(paths);
    std::vector<SyncEntryRow> upserts;
    std::vector<std::string> removals;
    std::optional<SyncFailure> failure;
    for (std::size_t i = 0; i < batch.size(); ++i) {
      const DownloadJob& job = batch[i];
      ++done_;
      if (!results[i]) {
        // A file that vanished since the listing is looked at again next pass.
        if (results[i].error().code == failure_codes::kServerError &&
            results[i].error().message.find("404") != std::string::npos) {
          again_ = true;
          continue;
        }
        failure = results[i].error();
        break;
      }
      Downloaded& got = *results[i];
      const std::string hash = vault::content_hash(got.bytes);
      if (job.compare) {
        if (auto done = resolve_both_changed(job, std::move(got.bytes), got.fingerprint,
                                             follow_up, upserts);
            !done) {
          failure = done.error();
          break;
        }
        continue;
      }
      // A new file with the bytes of one the server deleted is that file, renamed.
      if (!job.local_hash) {
        auto [first_match, last_match] = trash_by_hash_.equal_range(hash);
        auto moved = std::find_if(first_match, last_match, [&](const auto& entry) {
          return trash_pending_.contains(entry.second);
        });
        if (moved != last_match) {
          step("moving");
          vault::RemoteExpectation expectation{moved->second, hash};
          vault::RemoteTarget target{job.path, vault::base64_encode(got.bytes)};
          auto outcome = vault::apply_remote_change(context_.vault, expectation, target);
          if (outcome && outcome->kind == vault::RemoteOutcome::Kind::Applied) {
            note("moved", job.path, "Renamed from " + moved->second + ".");
            ++report_.moved;
            removals.push_back(moved->second);
            upserts.push_back(row_for(job.path, hash, got.fingerprint, got.bytes));
            trash_pending_.erase(moved->second);
            continue;
          }
        }
      }
      step("applying");
      auto written = apply_local(job.path, job.local_hash, got.bytes);
      if (!written) {
        failure = written.error();
        break;
      }
      if (!*written) continue;
      note(job.base_hash || !rows_.contains(job.path) ? "downloaded" : "restored", job.path);
      ++report_.downloaded;
      cache_base(job.path, hash, got.bytes);
      upserts.push_back(row_for(job.path, hash, got.fingerprint, got.bytes));
    }
    progress();
    if (auto settled = settle(std::move(upserts), std::move(removals)); !settled) return settled;
    if (failure) return std::unexpected(*failure);
  }
  if (!follow_up.empty()) {
    total_ += follow_up.size();
    return run_uploads(std::move(follow_up));
  }
  return {};
}

SyncOutcome<void> SyncPass::run_uploads(std::vector<UploadJob> jobs) {
  std::set<std::string> folders;
  for (const UploadJob& job : jobs) {
    if (auto parent = parent_of(job.path); !parent.empty()) folders.insert(parent);
  }
  if (auto made = make_remote_folders(folders); !made) return made;
  for (std::size_t start = 0; start < jobs.size(); start += kBatch) {
    std::vector<UploadJob> batch(
        std::make_move_iterator(jobs.begin() + static_cast<std::ptrdiff_t>(start)),
        std::make_move_iterator(jobs.begin() +
                                static_cast<std::ptrdiff_t>(std::min(jobs.size(), start + kBatch))));
    std::vector<std::string> paths;
    for (const UploadJob& job : batch) paths.push_back(job.path);
    if (auto queued = journal(paths, "upload"); !queued) return queued;

    // Writes the server cannot make conditional: its copy must still be the one this
    // machine last saw, just before the write.
    std::vector<std::string> prechecked;
    for (const UploadJob& job : batch) {
      if (job.precheck_hash) prechecked.push_back(job.path);
    }
    std::set<std::string> skipped;
    if (!prechecked.empty()) {
      auto now = client_.get_all(prechecked);
      std::size_t k = 0;
      for (const UploadJob& job : batch) {
        if (!job.precheck_hash) continue;
        auto& result = now[k++];
        if (!result) {
          if (result.error().retryable && result.error().code != failure_codes::kServerError) {
            return std::unexpected(result.error());
          }
          skipped.insert(job.path);
          again_ = true;
        } else if (vault::content_hash(result->bytes) != *job.precheck_hash) {
          skipped.insert(job.path);
          again_ = true;
        }
      }
    }
    std::vector<PutRequest> puts;
    std::vector<const UploadJob*> sent;
    for (const UploadJob& job : batch) {
      if (skipped.contains(job.path)) continue;
      puts.push_back({job.path, &job.bytes, job.condition});
      sent.push_back(&job);
    }
    step("uploading");
    auto results = client_.put_all(puts);
    step("uploaded");
    std::vector<SyncEntryRow> upserts;
    std::vector<std::string> verify;
    std::vector<const UploadJob*> verify_jobs;
    std::optional<SyncFailure> failure;
    for (std::size_t i = 0; i < sent.size(); ++i) {
      const UploadJob& job = *sent[i];
      ++done_;
      if (!results[i]) {
        failure = results[i].error();
        continue;
      }
      if (results[i]->precondition_failed) {
        again_ = true;  // the server changed meanwhile: plan this entry again
        continue;
      }
      const std::string hash = vault::content_hash(job.bytes);
      bool conditional = job.condition.kind != WriteCondition::Kind::None && honours_;
      if (conditional && is_strong_etag(results[i]->etag)) {
        upserts.push_back(row_for(job.path, hash, remote_fingerprint(results[i]->etag, "", 0),
                                  job.bytes));
        note(job.action, job.path);
        ++report_.uploaded;
        cache_base(job.path, hash, job.bytes);
      } else {
        // Read back what the server now holds: a race lost to another writer shows here.
        verify.push_back(job.path);
        verify_jobs.push_back(&job);
      }
    }
    if (!verify.empty()) {
      auto back = client_.get_all(verify);
      for (std::size_t i = 0; i < verify.size(); ++i) {
        const UploadJob& job = *verify_jobs[i];
        if (!back[i]) {
          if (!failure) failure = back[i].error();
          continue;
        }
        const std::string hash = vault::content_hash(job.bytes);
        if (vault::content_hash(back[i]->bytes) == hash) {
          upserts.push_back(row_for(job.path, hash, back[i]->fingerprint, job.bytes));
          note(job.action, job.path);
          ++report_.uploaded;
          cache_base(job.path, hash, job.bytes);
        } else {
          // Another writer's version landed after ours: keep the old base so the next
          // pass sees both sides changed and keeps both versions.
          again_ = true;
          if (auto row = rows_.find(job.path); row != rows_.end()) {
            SyncEntryRow unknown = row->second;
            unknown.remote_revision_id = std::string();
            upserts.push_back(std::move(unknown));
          }
        }
      }
    }
    progress();
    if (auto settled = settle(std::move(upserts), {}); !settled) return settled;
    if (failure) return std::unexpected(*failure);
  }
  return {};
}


SyncOutcome<bool> SyncPass::run(bool first) {
  auto snapshot = vault::sync_state_read(app(), vault_id());
  if (!snapshot) return std::unexpected(failures::local_io("the sync state", snapshot.error().message));
  for (const vault::PendingCommitRow& commit : snapshot->commits) {
    // Steps an interrupted sync had announced: comparing both sides again redoes them.
    journalled_.push_back(commit.client_commit_id);
    ++report_.redone;
  }
  std::map<std::string, KnownHash> known;
  for (const SyncEntryRow& row : snapshot->entries) {
    rows_[row.relative_path] = row;
    if (row.kind == "file") {
      known[row.relative_path] = {row.byte_size, row.modified_at, row.content_hash};
    }
  }
  auto scanned = scan_vault(context_.vault.root, known);
  if (!scanned) return std::unexpected(scanned.error());
  local_ = std::move(*scanned);
  auto listed = client_.list_tree();
  if (!listed) return std::unexpected(listed.error());
  for (RemoteItem& item : *listed) {
    if (is_excluded_path(item.path)) continue;
    std::string path = item.path;
    remote_.emplace(std::move(path), std::move(item));
  }
  step("listed");

  auto local_file = [&](const std::string& path) -> const LocalItem* {
    auto found = local_.find(path);
    return found != local_.end() && !found->second.is_folder ? &found->second : nullptr;
  };
  auto remote_file = [&](const std::string& path) -> const RemoteItem* {
    auto found = remote_.find(path);
    return found != remote_.end() && !found->second.is_folder ? &found->second : nullptr;
  };
  auto tracked_file = [&](const std::string& path) -> const SyncEntryRow* {
    if (first) return nullptr;
    auto found = rows_.find(path);
    return found != rows_.end() && found->second.kind == "file" ? &found->second : nullptr;
  };

  // The deletion guard: a listing that lost many tracked files is not trusted to delete.
  std::set<std::string> restored;
  if (!first) {
    std::vector<std::string> missing;
    std::size_t tracked = 0;
    bool any_remote_file = false;
    for (const auto& [path, item] : remote_) any_remote_file |= !item.is_folder;
    for (const auto& [path, row] : rows_) {
      if (row.kind != "file") continue;
      ++tracked;
      if (!remote_file(path) && local_file(path)) missing.push_back(path);
    }
    bool suspicious = !missing.empty() && (!any_remote_file || missing.size() * 5 > tracked ||
                                           missing.size() > 50);
    if (suspicious) {
      if (!context_.deletion_choice) {
        attention_.missing_on_server = missing;
        report_.guarded = missing.size();
        if (!journalled_.empty()) (void)settle({}, {});
        return false;
      }
      if (*context_.deletion_choice == DeletionChoice::RestoreOnServer) {
        // Forget that they were ever synced: they go up again as new files.
        if (auto settled = settle({}, missing); !settled) return std::unexpected(settled.error());
        restored.insert(missing.begin(), missing.end());
      }
    }
  }

  std::set<std::string> paths;
  for (const auto& [path, item] : local_) if (!item.is_folder) paths.insert(path);
  for (const auto& [path, item] : remote_) if (!item.is_folder) paths.insert(path);
  for (const auto& [path, row] : rows_) if (row.kind == "file") paths.insert(path);

  // Renames made here: a tracked file gone from its place, unchanged on the server, and an
  // untracked file with its exact bytes elsewhere.
  struct Move { std::string from, to; };
  std::vector<Move> moves;
  std::set<std::string> handled;
  if (!first) {
    std::map<std::string, std::vector<std::string>> untracked_by_hash;
    for (const auto& [path, item] : local_) {
      if (!item.is_folder && !rows_.contains(path) && !remote_.contains(path)) {
        untracked_by_hash[item.hash].push_back(path);
      }
    }
    for (const auto& [path, row] : rows_) {
      const RemoteItem* remote = remote_file(path);
      if (row.kind != "file" || local_file(path) || !remote ||
          remote_fingerprint(*remote) != row.remote_revision_id.value_or("")) {
        continue;
      }
      auto candidates = untracked_by_hash.find(row.content_hash);
      if (candidates == untracked_by_hash.end() || candidates->second.empty()) continue;
      // Several files with those bytes: the one with the same document identity wins.
      auto chosen = candidates->second.begin();
      if (row.logical_id) {
        for (auto it = candidates->second.begin(); it != candidates->second.end(); ++it) {
          auto bytes = read_vault_file(context_.vault.root, *it);
          if (bytes && vault::document_identity_of(*bytes) == row.logical_id) chosen = it;
        }
      }
      moves.push_back({path, *chosen});
      handled.insert(path);
      handled.insert(*chosen);
      candidates->second.erase(chosen);
    }
  }

  std::vector<UploadJob> uploads;
  std::vector<DownloadJob> downloads;
  std::vector<std::pair<std::string, std::string>> trash;  // path, hash
  std::vector<std::pair<std::string, WriteCondition>> remote_deletes;
  std::vector<std::string> dropped;
  auto condition_for = [&](const std::string& path, const SyncEntryRow* row,
                           UploadJob& job) {
    const RemoteItem* remote = remote_file(path);
    if (!remote) {
      job.condition = {WriteCondition::Kind::MustNotExist, {}};
    } else if (honours_ && is_strong_etag(remote->etag)) {
      job.condition = {WriteCondition::Kind::MustMatch, remote->etag};
    } else {
      job.condition = {};
      job.precheck_hash = row ? std::optional<std::string>(row->content_hash) : std::nullopt;
    }
  };
  auto plan_upload = [&](const std::string& path, const SyncEntryRow* row, std::string action) {
    auto bytes = read_vault_file(context_.vault.root, path);
    if (!bytes) return;
    UploadJob job{path, std::move(*bytes), {}, std::nullopt, std::move(action)};
    condition_for(path, row, job);
    uploads.push_back(std::move(job));
  };

  for (const std::string& path : paths) {
    if (handled.contains(path)) continue;
    const LocalItem* here = local_file(path);
    const RemoteItem* there = remote_file(path);
    const SyncEntryRow* row = tracked_file(path);
    if (!row) {
      auto any_row = rows_.find(path);
      std::optional<std::string> old_base;
      if (any_row != rows_.end() && any_row->second.kind == "file") {
        old_base = any_row->second.content_hash;
      }
      if (here && there) {
        downloads.push_back({path, here->hash, old_base, true});
      } else if (here) {
        plan_upload(path, nullptr, restored.contains(path) ? "restored" : "uploaded");
      } else if (there) {
        downloads.push_back({path, std::nullopt, std::nullopt, false});
      } else {
        dropped.push_back(path);
      }
      continue;
    }
    const std::string& fingerprint = row->remote_revision_id.value_or("");
    bool local_changed = !here || here->hash != row->content_hash;
    bool remote_changed = !there || fingerprint.empty() || remote_fingerprint(*there) != fingerprint;
    if (!local_changed && !remote_changed) continue;
    if (local_changed && !remote_changed) {
      if (!here) {
        remote_deletes.emplace_back(
            path, honours_ && is_strong_etag(there->etag)
                      ? WriteCondition{WriteCondition::Kind::MustMatch, there->etag}
                      : WriteCondition{});
      } else {
        plan_upload(path, row, "uploaded");
      }
    } else if (!local_changed) {
      if (!there) {
        trash.emplace_back(path, row->content_hash);
        trash_by_hash_.emplace(row->content_hash, path);
        trash_pending_.insert(path);
      } else {
        // An unknown fingerprint (after a move, or a read-back another writer won) may
        // hide the same bytes: compare before writing anything.
        downloads.push_back({path, here->hash, row->content_hash, fingerprint.empty()});
      }
    } else if (!here && !there) {
      dropped.push_back(path);
    } else if (!here) {
      // Deleted here, changed there: the edit wins and comes back.
      downloads.push_back({path, std::nullopt, row->content_hash, false});
    } else if (!there) {
      // Changed here, deleted there: the edit wins and goes up again.
      plan_upload(path, nullptr, "restored");
    } else {
      downloads.push_back({path, here->hash, row->content_hash, true});
    }
  }

  total_ = uploads.size() + downloads.size() + trash.size() + remote_deletes.size() + moves.size();
  progress();

  // Folders first, so files have a place on either side.
  std::set<std::string> remote_folders_needed;
  std::vector<SyncEntryRow> folder_rows;
  std::vector<std::string> folder_drops;
  for (const auto& [path, item] : local_) {
    if (!item.is_folder) continue;
    auto there = remote_.find(path);
    bool tracked = !first && rows_.contains(path);
    if (there != remote_.end() && there->second.is_folder) {
      if (!rows_.contains(path)) {
        SyncEntryRow row;
        row.entry_id = path;
        row.relative_path = path;
        row.kind = "folder";
        folder_rows.push_back(std::move(row));
      }
    } else if (!tracked) {
      remote_folders_needed.insert(path);
    }
  }
  if (auto made = make_remote_folders(remote_folders_needed); !made) return std::unexpected(made.error());
  for (const auto& [path, item] : remote_) {
    if (!item.is_folder || local_.contains(path)) continue;
    if (!first && rows_.contains(path)) continue;  // deleted here: handled below
    std::error_code ignored;
    std::filesystem::create_directories(context_.vault.root + "/" + path, ignored);
    SyncEntryRow row;
    row.entry_id = path;
    row.relative_path = path;
    row.kind = "folder";
    folder_rows.push_back(std::move(row));
  }
  if (auto settled = settle(std::move(folder_rows), std::move(dropped)); !settled) {
    return std::unexpected(settled.error());
  }

  if (!moves.empty()) {
    std::vector<std::string> from;
    for (const Move& move : moves) from.push_back(move.from);
    if (auto queued = journal(from, "move"); !queued) return std::unexpected(queued.error());
    std::vector<SyncEntryRow> upserts;
    std::vector<std::string> removals;
    std::set<std::string> parents;
    for (const Move& move : moves) {
      if (auto parent = parent_of(move.to); !parent.empty()) parents.insert(parent);
    }
    if (auto made = make_remote_folders(parents); !made) return std::unexpected(made.error());
    step("moving");
    for (const Move& move : moves) {
      ++done_;
      auto moved = client_.move(move.from, move.to);
      if (!moved) return std::unexpected(moved.error());
      if (!*moved) {
        again_ = true;
        continue;
      }
      SyncEntryRow row = rows_[move.from];
      row.entry_id = move.to;
      row.relative_path = move.to;
      // The server may give the moved file a new ETag; the next sync compares bytes.
      row.remote_revision_id = std::string();
      const LocalItem& item = local_[move.to];
      row.modified_at = item.modified_ns;
      row.byte_size = item.size;
      upserts.push_back(std::move(row));
      removals.push_back(move.from);
      note("moved", move.to, "Renamed from " + move.from + ".");
      ++report_.moved;
    }
    if (auto settled = settle(std::move(upserts), std::move(removals)); !settled) {
      return std::unexpected(settled.error());
    }
  }

  if (auto fetched = run_downloads(std::move(downloads)); !fetched) {
    return std::unexpected(fetched.error());
  }
  if (auto sent = run_uploads(std::move(uploads)); !sent) return std::unexpected(sent.error());

  if (!remote_deletes.empty()) {
    std::vector<std::string> targets;
    for (const auto& [path, condition] : remote_deletes) targets.push_back(path);
    if (auto queued = journal(targets, "delete"); !queued) return std::unexpected(queued.error());
    step("deleting");
    std::vector<std::string> removals;
    for (const auto& [path, condition] : remote_deletes) {
      ++done_;
      if (condition.kind == WriteCondition::Kind::None) {
        // No usable ETag: the server's copy must still be the synced one.
        auto now = client_.get_all({path});
        auto row = rows_.find(path);
        if (!now.front() || row == rows_.end() ||
            vault::content_hash(now.front()->bytes) != row->second.content_hash) {
          again_ = true;
          continue;
        }
      }
      auto removed = client_.remove(path, condition);
      if (!removed) return std::unexpected(removed.error());
      if (!*removed) {
        again_ = true;
        continue;
      }
      removals.push_back(path);
      note("deleted", path, "Deleted on this computer; removed from the server.");
      ++report_.deleted_remote;
    }
    if (auto settled = settle({}, std::move(removals)); !settled) return std::unexpected(settled.error());
  }

  if (!trash.empty()) {
    std::vector<std::string> targets;
    for (const auto& [path, hash] : trash) {
      if (trash_pending_.contains(path)) targets.push_back(path);
    }
    if (auto queued = journal(targets, "trash"); !queued) return std::unexpected(queued.error());
    step("trashing");
    std::vector<std::string> removals;
    for (const auto& [path, hash] : trash) {
      ++done_;
      if (!trash_pending_.contains(path)) continue;  // moved instead
      vault::RemoteExpectation expectation{path, hash};
      vault::RemoteTarget target{path, std::nullopt};
      auto outcome = vault::apply_remote_change(context_.vault, expectation, target);
      if (!outcome) return std::unexpected(failures::local_io(path, outcome.error().detail.value_or("")));
      if (outcome->kind == vault::RemoteOutcome::Kind::Diverged) {
        again_ = true;
        continue;
      }
      removals.push_back(path);
      note("deleted", path, "Deleted on another machine; moved to the Trash here.");
      ++report_.trashed_local;
    }
    if (auto settled = settle({}, std::move(removals)); !settled) return std::unexpected(settled.error());
  }

  // Folders deleted on one side go on the other once nothing is left in them there.
  if (!first) {
    std::vector<std::string> removals;
    auto has_children = [](const auto& items, const std::string& folder) {
      auto it = items.lower_bound(folder + "/");
      return it != items.end() && it->first.starts_with(folder + "/");
    };
    for (auto it = rows_.rbegin(); it != rows_.rend(); ++it) {
      const auto& [path, row] = *it;
      if (row.kind != "folder") continue;
      bool here = local_.contains(path);
      bool there = remote_.contains(path);
      if (here && !there && !has_children(local_, path)) {
        if (vault::vault_trash_entry(context_.vault.root, path)) removals.push_back(path);
      } else if (!here && there && !has_children(remote_, path)) {
        auto removed = client_.remove(path, {});
        if (removed && *removed) removals.push_back(path);
      } else if (!here && !there) {
        removals.push_back(path);
      }
    }
    if (auto settled = settle({}, std::move(removals)); !settled) return std::unexpected(settled.error());
  }
  if (!journalled_.empty()) {
    if (auto settled = settle({}, {}); !settled) return std::unexpected(settled.error());
  }
  step("recorded");
  return again_;
}

}  // namespace

bool is_mergeable_path(std::string_view path) {
  auto ext = lower_extension(path);
  return ext == "md" || ext == "markdown" || ext == "txt" || ext == "canvas" || ext == "json";
}

}  // namespace tavo::sync

namespace tavo::sync {

SyncOutcome<SyncReport> run_sync(const SyncContext& context) {
  auto dir = vault::prepare_sync_vault_dir(context.vault.app_data_dir, context.vault.vault_id);
  if (!dir) return std::unexpected(failures::local_io("the sync state", dir.error().message));
  auto lock = SyncLock::acquire(*dir);
  if (!lock) return std::unexpected(lock.error());

  const std::string location = synced_location(context.settings);
  auto snapshot = vault::sync_state_read(context.vault.app_data_dir, context.vault.vault_id);
  if (!snapshot) return std::unexpected(failures::local_io("the sync state", snapshot.error().message));
  // Against a folder never synced with from here (or after the address changed) nothing is
  // deleted on either side: both are merged.
  bool first = !snapshot->vault_state || !snapshot->vault_state->baseline_taken ||
               snapshot->vault_state->remote_vault_id.value_or("") != location;

  WebDavClient client(location, context.settings.user_name, context.password);
  SyncReport report;
  Attention attention = read_attention(context.vault.app_data_dir, context.vault.vault_id);
  attention.missing_on_server.clear();
  attention.failure.reset();

  auto finish = [&](std::optional<SyncFailure> failure) {
    attention.failure = failure;
    write_attention(context.vault.app_data_dir, context.vault.vault_id, attention);
    append_history(context.vault.app_data_dir, context.vault.vault_id, report.history);
  };

  if (auto checked = client.check_folder(); !checked) {
    finish(checked.error());
    return std::unexpected(checked.error());
  }
  auto honours = client.honours_conditions();
  if (!honours) {
    finish(honours.error());
    return std::unexpected(honours.error());
  }
  SyncContext pass_context = context;
  for (int pass = 0; pass < kMaxPasses; ++pass) {
    SyncPass sync_pass(pass_context, client, report, attention, *honours);
    auto again = sync_pass.run(first);
    if (!again) {
      finish(again.error());
      return std::unexpected(again.error());
    }
    if (report.guarded > 0) break;
    // The baseline is taken once a first pass has finished: from then on deletions count.
    if (first) {
      vault::SyncApply apply;
      vault::SyncVaultStateWrite state;
      state.vault_id = context.vault.vault_id;
      state.enabled = true;
      state.baseline_taken = true;
      state.updated_at = now_ms();
      state.remote_vault_id = std::optional<std::string>(location);
      state.account_id = std::optional<std::string>(context.settings.user_name);
      apply.vault_state = state;
      if (auto written = vault::sync_state_apply(context.vault.app_data_dir, context.vault.vault_id,
                                                 apply);
          !written) {
        auto failure = failures::local_io("the sync state", written.error().message);
        finish(failure);
        return std::unexpected(failure);
      }
      first = false;
    }
    pass_context.deletion_choice.reset();
    if (!*again) break;
  }
  finish(std::nullopt);
  if (report.guarded == 0) {
    auto stored = load_sync_settings(context.vault.app_data_dir, context.vault.vault_id);
    if (stored && *stored) {
      SyncSettings settings = **stored;
      settings.last_synced_location = location;
      settings.last_synced_at = now_ms();
      (void)save_sync_settings(context.vault.app_data_dir, context.vault.vault_id, settings);
    }
  }
  return report;
}

}  // namespace tavo::sync
