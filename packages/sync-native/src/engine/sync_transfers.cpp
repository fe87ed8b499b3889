// The transfers of a pass: journalling, settling rows, downloads applied through the
// Vault's checked remote change, uploads with their conditions and read-backs, and what
// happens when both sides changed (a merge or a conflict copy).
#include <sys/stat.h>

#include <algorithm>
#include <chrono>

#include "../merge/conflict_names.h"
#include "../merge/line_merge.h"
#include "content_hash.h"
#include "frontmatter.h"
#include "ids.h"
#include "sync_pass.h"
#include "sync_state/base_cache.h"
#include "sync_state/remote_change.h"
#include "sync_state/store.h"

namespace tavo::sync::detail {

// A range closes before item i when it already holds kBatch items, or when adding i would pass
// kBatchBytes. The i > begin test keeps an oversized item from closing an empty range, so it goes
// alone. With sizes of 20, 20 and 40 MiB, item 1 would make 40 MiB, which is over 32, so it closes
// [0,1). Item 2 would make 60 MiB and closes [1,2). The 40 MiB item ends up alone in [2,3). Empty
// input gives no ranges.
std::vector<std::pair<std::size_t, std::size_t>> batches(const std::vector<std::int64_t>& sizes) {
  std::vector<std::pair<std::size_t, std::size_t>> out;
  std::size_t begin = 0;
  std::int64_t bytes = 0;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    bool full = i - begin >= kBatch || (i > begin && bytes + sizes[i] > kBatchBytes);
    if (full) {
      out.emplace_back(begin, i);
      begin = i;
      bytes = 0;
    }
    bytes += sizes[i];
  }
  // Flushes the last open range; the guard means empty input yields nothing.
  if (begin < sizes.size()) out.emplace_back(begin, sizes.size());
  return out;
}

// Only a dot after the last slash counts. "notes.d/readme" gives "", "a/B.MD" gives "md", and
// ".canvas" gives "canvas".
std::string lower_extension(std::string_view path) {
  auto slash = path.rfind('/');
  auto dot = path.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  std::string ext(path.substr(dot + 1));
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

// Decides whether a clean merge must also parse as JSON before it may be written.
bool is_json_path(std::string_view path) {
  auto ext = lower_extension(path);
  return ext == "canvas" || ext == "json";
}

// Top-level paths yield an empty string, which callers use as the point to stop walking up.
std::string parent_of(std::string_view path) {
  auto slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash));
}

// Builds the row recorded once both sides agree. The content hash and the base hash are the same,
// so the next pass sees no change on either side. modified_at is taken from lstat only when the
// file's size on disk equals the bytes just handled; otherwise it keeps its default. The value is
// in nanoseconds, so 1 s and 5 ns gives 1000000005.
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
    row.modified_at =
        static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
  }
  return row;
}

// Only mergeable paths up to kMaxCachedBase become merge bases. A failed write is ignored; a later
// merge that finds no base takes the conflict-copy route instead.
void SyncPass::cache_base(const std::string& path, const std::string& hash,
                          std::string_view bytes) const {
  if (is_mergeable_path(path) && bytes.size() <= kMaxCachedBase) {
    (void)vault::sync_cache_write(app(), vault_id(), hash, bytes);
  }
}

// Each path becomes a "sent" pending commit with a fresh id held in journalled_ before its request
// goes out. settle removes exactly those ids, so commits left in the state mark a batch that never
// settled. Empty input writes nothing.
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
  if (auto written = vault::sync_state_apply(app(), vault_id(), apply); !written) {
    return std::unexpected(failures::local_io("the sync state", written.error().message));
  }
  step("queued");
  return {};
}

// Writes the batch's rows and drops the commit ids journalled since the last settle, all in one
// apply. rows_ is updated before the write, so the in-memory view follows the batch even if the
// write then fails.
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

// With an expected hash, the Vault file is replaced only if it still hashes to that value; without
// one, the expectation stays empty. The result is the written hash, an empty optional when the
// file diverged, or a failure.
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
    return std::unexpected(failures::local_io(
        path, outcome.error().detail.value_or("the file could not be written.")));
  }
  // Diverged: the writer changed the file meanwhile; the next sync looks again.
  if (outcome->kind == vault::RemoteOutcome::Kind::Diverged) {
    again_ = true;
    return std::optional<std::string>();
  }
  return outcome->content_hash;
}

// Walks each folder up toward the root and collects every ancestor, stopping at the first one
// already listed as a remote folder. Sorting by slash count, then by name, makes parents before
// children: "a/b", "c" and "a" become "a", "c", "a/b". Each folder made is added to remote_, so
// later calls stop at it.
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
    // Returns at the first failure without settling any rows for this call.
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

// An upload of bytes this side holds, guarded by the server's copy still hashing to
// `server_hash` just before the write. (Spelled out member by member: GCC 12 sees the
// brace-initialised write condition as possibly uninitialised once optimised.)
UploadJob checked_upload(const std::string& path, std::string bytes,
                         const std::string& server_hash, std::string_view action) {
  UploadJob upload;
  upload.path = path;
  upload.bytes = std::move(bytes);
  upload.loaded = true;
  upload.precheck_hash = server_hash;
  upload.action = std::string(action);
  return upload;
}

// Cases are tried in order. Equal bytes are recorded as agreement. A local file that changed since
// the scan waits for the next pass. Server bytes equal to the base mean only this side edited, so
// the local file is uploaded. A clean merge, which must also be valid JSON for JSON files, is
// written locally and uploaded. Anything else gets a conflict copy. Uploads go to the caller's
// follow-up list and rows go to upserts.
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
  // The Vault file is read again so the checks below use its bytes as they are now, not as they
  // were at scan time.
  auto local_bytes = read_vault_file(context_.vault.root, job.path);
  if (!local_bytes) return std::unexpected(local_bytes.error());
  if (vault::content_hash(*local_bytes) != *job.local_hash) {
    again_ = true;  // the writer is changing it right now; look again next time
    return {};
  }
  if (job.base_hash && remote_hash == *job.base_hash) {
    // Only the server's fingerprint changed, not its bytes: this side's edit goes up.
    uploads.push_back(checked_upload(job.path, std::move(*local_bytes), remote_hash, "uploaded"));
    return {};
  }
  // base stays empty when the cached base cannot be read, so that file cannot merge and gets a
  // conflict copy. A file new on both sides merges against empty text.
  std::optional<std::string> base;
  if (job.base_hash) {
    auto cached = vault::sync_cache_read(app(), vault_id(), *job.base_hash);
    // Only a successful read that found the hash gives a base.
    if (cached && *cached) base = **cached;
  } else {
    base = std::string();  // new on both sides: nothing in common to start from
  }
  if (base && is_mergeable_path(job.path)) {
    LineMerge merge = merge_lines(*base, *local_bytes, remote_bytes);
    bool usable = merge.clean;
    // A clean line merge can still break JSON syntax, so .json and .canvas text must parse or the
    // conflict path is taken.
    if (usable && is_json_path(job.path)) {
      usable = !nlohmann::json::parse(merge.text, nullptr, false).is_discarded();
    }
    if (usable) {
      step("applying");
      auto written = apply_local(job.path, job.local_hash, merge.text);
      if (!written) return std::unexpected(written.error());
      // The Vault diverged: apply_local has already set again_, so nothing more happens to this
      // file this pass.
      if (!*written) return {};
      note("merged", job.path, "Changes from both machines were combined.");
      ++report_.merged;
      cache_base(job.path, remote_hash, remote_bytes);
      // Guarded by the server hash just fetched, so the merged upload is skipped if the server
      // changes yet again.
      uploads.push_back(checked_upload(job.path, std::move(merge.text), remote_hash, "merged"));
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
  // No expectation is given, so the copy is written as a new file.
  auto written = apply_local(copy, std::nullopt, copy_bytes);
  if (!written) return std::unexpected(written.error());
  if (!*written) return {};
  // Recorded in local_ so later conflicts see the name as taken.
  local_[copy] = LocalItem{false, static_cast<std::int64_t>(copy_bytes.size()), 0, **written};
  note("conflict", job.path, "The other version was kept as " + copy + ".");
  ++report_.conflicts;
  attention_.conflicts.push_back({job.path, copy, now_ms()});
  cache_base(job.path, remote_hash, remote_bytes);
  UploadJob copy_upload;
  copy_upload.path = copy;
  copy_upload.bytes = std::move(copy_bytes);
  // The copy may only create a file, never overwrite one that has appeared on the server under
  // that name.
  copy_upload.condition.kind = WriteCondition::Kind::MustNotExist;
  uploads.push_back(std::move(copy_upload));
  // This machine's version replaces the server's only if the server still holds the bytes just
  // fetched; the server's version survives as the copy.
  uploads.push_back(checked_upload(job.path, std::move(*local_bytes), remote_hash, "uploaded"));
  return {};
}

// Batches are sized by the listed remote size, or 0 for a path missing from the listing. Each
// batch is journalled, fetched in one call and handled job by job. It is settled before any
// failure is returned, so files already applied keep their rows. Uploads from both-changed
// resolution run only after every download batch and are added to total_.
SyncOutcome<void> SyncPass::run_downloads(std::vector<DownloadJob> jobs) {
  std::vector<UploadJob> follow_up;
  std::vector<std::int64_t> sizes;
  for (const DownloadJob& job : jobs) {
    auto found = remote_.find(job.path);
    sizes.push_back(found != remote_.end() ? found->second.size : 0);
  }
  for (auto [begin, end] : batches(sizes)) {
    if (stopping()) return std::unexpected(failures::stopped());
    std::vector<DownloadJob> batch(jobs.begin() + static_cast<std::ptrdiff_t>(begin),
                                   jobs.begin() + static_cast<std::ptrdiff_t>(end));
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
      // results lines up with paths index for index.
      if (!results[i]) {
        // A file that vanished since the listing is looked at again next pass.
        if (results[i].error().code == failure_codes::kGone) {
          again_ = true;
          continue;
        }
        failure = results[i].error();
        // Stops handling the batch; the jobs after this one are left unapplied.
        break;
      }
      Downloaded& got = *results[i];
      const std::string hash = vault::content_hash(got.bytes);
      if (job.compare) {
        if (auto done = resolve_both_changed(job, std::move(got.bytes), got.fingerprint, follow_up,
                                             upserts);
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
      note(job.action, job.path);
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

// Parent folders are made first. A job not yet loaded is sized by its scanned local size;
// otherwise, or when the scan lacks the path, it is sized by its bytes, so an unloaded, unscanned
// job counts as 0.
SyncOutcome<void> SyncPass::run_uploads(std::vector<UploadJob> jobs) {
  std::set<std::string> folders;
  for (const UploadJob& job : jobs) {
    if (auto parent = parent_of(job.path); !parent.empty()) folders.insert(parent);
  }
  if (auto made = make_remote_folders(folders); !made) return made;
  std::vector<std::int64_t> sizes;
  for (const UploadJob& job : jobs) {
    auto found = local_.find(job.path);
    sizes.push_back(job.loaded || found == local_.end()
                        ? static_cast<std::int64_t>(job.bytes.size())
                        : found->second.size);
  }
  for (auto [begin, end] : batches(sizes)) {
    if (stopping()) return std::unexpected(failures::stopped());
    std::vector<UploadJob> batch;
    for (std::size_t i = begin; i < end; ++i) {
      // The job is moved into the batch, leaving jobs[i] emptied; each index belongs to exactly
      // one batch.
      UploadJob& job = jobs[i];
      if (!job.loaded) {
        auto bytes = read_vault_file(context_.vault.root, job.path);
        if (!bytes) {
          again_ = true;  // gone since the scan: the next pass sees it as deleted
          continue;
        }
        job.bytes = std::move(*bytes);
        job.loaded = true;
      }
      batch.push_back(std::move(job));
    }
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
        // prechecked was built in batch order, so k pairs each result with its job.
        auto& result = now[k++];
        if (!result) {
          // Gone or refused since the listing: look at it again next pass; anything else
          // (the network, the login) ends this sync.
          if (result.error().code != failure_codes::kGone &&
              result.error().code != failure_codes::kServerError) {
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
      // PutRequest points at job.bytes and sent points into batch, so batch must stay unchanged
      // until these loops end; sent lines up with results.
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
        // The loop carries on so the batch's successes still get rows; the last failure seen is
        // the one returned after settling.
        continue;
      }
      if (results[i]->precondition_failed) {
        again_ = true;  // the server changed meanwhile: plan this entry again
        continue;
      }
      const std::string hash = vault::content_hash(job.bytes);
      // An upload is trusted without a read-back only when it was conditional, the server honours
      // conditions and it answered with a strong ETag.
      bool conditional = job.condition.kind != WriteCondition::Kind::None && honours_;
      if (conditional && is_strong_etag(results[i]->etag)) {
        upserts.push_back(
            row_for(job.path, hash, remote_fingerprint(results[i]->etag, "", 0), job.bytes));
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
          // A failure from the writes is not overwritten by one from the read-back.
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
          // The old row is kept with an empty remote revision, so the next pass sees the server
          // copy as changed against the old base. A path with no row gets nothing written.
          if (auto row = rows_.find(job.path); row != rows_.end()) {
            SyncEntryRow unknown = row->second;
            unknown.remote_revision_id = std::string();
            upserts.push_back(std::move(unknown));
          }
        }
      }
    }
    progress();
    // Settling comes before the failure is returned, so successful uploads in the batch are
    // recorded.
    if (auto settled = settle(std::move(upserts), {}); !settled) return settled;
    if (failure) return std::unexpected(*failure);
  }
  return {};
}

}  // namespace tavo::sync::detail
