// One pass of the engine: what both sides and the recorded state hold, the deletion
// guard, the plan entry by entry, and the moves, deletions and folders that follow it.
#include <filesystem>
#include <functional>

#include "content_hash.h"
#include "frontmatter.h"
#include "operations/entries.h"
#include "sync_pass.h"
#include "sync_state/remote_change.h"
#include "sync_state/store.h"

namespace tavo::sync::detail {

// Only file entries count: a folder at that path or an absent path gives nullptr.
const LocalItem* SyncPass::local_file(const std::string& path) const {
  auto found = local_.find(path);
  return found != local_.end() && !found->second.is_folder ? &found->second : nullptr;
}

// The same rule for the remote listing; the pointer stays valid while remote_ is not changed.
const RemoteItem* SyncPass::remote_file(const std::string& path) const {
  auto found = remote_.find(path);
  return found != remote_.end() && !found->second.is_folder ? &found->second : nullptr;
}

// Before the first pass against a folder nothing recorded is trusted: both sides merge.
const SyncEntryRow* SyncPass::tracked_file(const std::string& path) const {
  // Returning nullptr on a first pass sends every path into make_plan's untracked branch, where
  // both sides are merged and nothing is deleted.
  if (first_) return nullptr;
  auto found = rows_.find(path);
  return found != rows_.end() && found->second.kind == "file" ? &found->second : nullptr;
}

// Reads the recorded rows before scanning, because their sizes, times and hashes become the
// `known` map that spares the scan from rereading unchanged files; then lists the server, dropping
// excluded paths.
SyncOutcome<void> SyncPass::load_sides() {
  auto snapshot = vault::sync_state_read(app(), vault_id());
  if (!snapshot)
    return std::unexpected(failures::local_io("the sync state", snapshot.error().message));
  // Each commit left pending by an interrupted sync is kept in journalled_ and counted as redone;
  // this pass's ordinary comparison of both sides performs its work again.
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
    // emplace keeps the first listed item if the server lists a path twice.
    remote_.emplace(std::move(path), std::move(item));
  }
  step("listed");
  return {};
}

// Counts tracked files still here but no longer listed on the server. The pause is triggered when
// the server lists no file at all, when more than a fifth of tracked files are missing, or when
// over 50 are: with 100 tracked, 21 missing gives 105 > 100 and pauses, while 20 gives 100 and
// does not, so those 20 are planned as server-side deletions.
SyncOutcome<bool> SyncPass::deletion_guard(std::set<std::string>& restored) {
  std::vector<std::string> missing;
  std::size_t tracked = 0;
  bool any_remote_file = false;
  for (const auto& [path, item] : remote_) any_remote_file |= !item.is_folder;
  for (const auto& [path, row] : rows_) {
    if (row.kind != "file") continue;
    ++tracked;
    if (!remote_file(path) && local_file(path)) missing.push_back(path);
  }
  bool suspicious =
      !missing.empty() && (!any_remote_file || missing.size() * 5 > tracked || missing.size() > 50);
  if (suspicious) {
    // With no choice given, the missing list goes to attention, the report counts them as guarded,
    // and true makes run return before anything is planned.
    if (!context_.deletion_choice) {
      attention_.missing_on_server = missing;
      report_.guarded = missing.size();
      if (!journalled_.empty()) (void)settle({}, {});
      return true;
    }
    // The missing paths' rows are settled away and the paths noted in `restored`, which make_plan
    // uses to label their uploads; with DeleteHere nothing is done here and planning treats them
    // like any file the server stopped listing.
    if (*context_.deletion_choice == DeletionChoice::RestoreOnServer) {
      // Forget that they were ever synced: they go up again as new files.
      if (auto settled = settle({}, missing); !settled) return std::unexpected(settled.error());
      restored.insert(missing.begin(), missing.end());
    }
  }
  return false;
}

// Picks how the upload guards against a concurrent change: MustNotExist when the server has no
// such file, MustMatch on a strong ETag when conditions are honoured, and otherwise a hash of the
// recorded bytes to check first, which is absent for a file with no row.
void SyncPass::plan_upload(Plan& plan, const std::string& path, const SyncEntryRow* row,
                           std::string action) {
  UploadJob job{path, {}, false, {}, std::nullopt, std::move(action)};
  const RemoteItem* remote = remote_file(path);
  if (!remote) {
    job.condition = {WriteCondition::Kind::MustNotExist, {}};
  } else if (honours_ && is_strong_etag(remote->etag)) {
    job.condition = {WriteCondition::Kind::MustMatch, remote->etag};
  } else {
    job.precheck_hash = row ? std::optional<std::string>(row->content_hash) : std::nullopt;
  }
  plan.uploads.push_back(std::move(job));
}

// Plans over the union of file paths from the scan, the listing and the recorded rows; renames are
// found first and their paths skipped, then each remaining path is decided by comparing both sides
// with its row.
Plan SyncPass::make_plan(const std::set<std::string>& restored) {
  Plan plan;
  std::set<std::string> paths;
  for (const auto& [path, item] : local_)
    if (!item.is_folder) paths.insert(path);
  for (const auto& [path, item] : remote_)
    if (!item.is_folder) paths.insert(path);
  for (const auto& [path, row] : rows_)
    if (row.kind == "file") paths.insert(path);

  // Renames made here: a tracked file gone from its place, unchanged on the server, and an
  // untracked file with its exact bytes elsewhere.
  std::set<std::string> handled;
  // A rename is recognised only when the tracked file is gone here, still unchanged on the server,
  // and an untracked local file absent from the server has exactly its recorded hash.
  if (!first_) {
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
      plan.moves.push_back({path, *chosen});
      handled.insert(path);
      handled.insert(*chosen);
      // Removing the chosen path keeps one new file from being matched to two rows.
      candidates->second.erase(chosen);
    }
  }

  for (const std::string& path : paths) {
    if (handled.contains(path)) continue;
    const LocalItem* here = local_file(path);
    const RemoteItem* there = remote_file(path);
    const SyncEntryRow* row = tracked_file(path);
    // Untracked, or a first pass: present on both sides means a download carrying the local hash
    // and any old recorded hash; present on one side means copying it across; present on neither
    // means the row is dropped.
    if (!row) {
      auto any_row = rows_.find(path);
      std::optional<std::string> old_base;
      if (any_row != rows_.end() && any_row->second.kind == "file") {
        old_base = any_row->second.content_hash;
      }
      if (here && there) {
        plan.downloads.push_back({path, here->hash, old_base, true});
      } else if (here) {
        plan_upload(plan, path, nullptr, restored.contains(path) ? "restored" : "uploaded");
      } else if (there) {
        plan.downloads.push_back({path, std::nullopt, std::nullopt, false});
      } else {
        plan.dropped.push_back(path);
      }
      continue;
    }
    // An empty fingerprint means the server revision is unknown, so the remote side counts as
    // changed and the bytes are compared.
    const std::string& fingerprint = row->remote_revision_id.value_or("");
    bool local_changed = !here || here->hash != row->content_hash;
    bool remote_changed =
        !there || fingerprint.empty() || remote_fingerprint(*there) != fingerprint;
    if (!local_changed && !remote_changed) continue;
    if (local_changed && !remote_changed) {
      if (!here) {
        // A deletion with no usable ETag gets the empty condition, which run_remote_deletes
        // answers by fetching and comparing the server's bytes first.
        plan.remote_deletes.emplace_back(
            path, honours_ && is_strong_etag(there->etag)
                      ? WriteCondition{WriteCondition::Kind::MustMatch, there->etag}
                      : WriteCondition{});
      } else {
        plan_upload(plan, path, row, "uploaded");
      }
    } else if (!local_changed) {
      if (!there) {
        // The trash maps let a later step withdraw this path from trashing; run_trash acts only on
        // paths still in trash_pending_.
        plan.trash.emplace_back(path, row->content_hash);
        trash_by_hash_.emplace(row->content_hash, path);
        trash_pending_.insert(path);
      } else {
        // An unknown fingerprint (after a move, or a read-back another writer won) may
        // hide the same bytes: compare before writing anything.
        plan.downloads.push_back({path, here->hash, row->content_hash, fingerprint.empty()});
      }
    } else if (!here && !there) {
      plan.dropped.push_back(path);
    } else if (!here) {
      // Deleted here, changed there: the edit wins and comes back.
      plan.downloads.push_back({path, std::nullopt, row->content_hash, false, "restored"});
    } else if (!there) {
      // Changed here, deleted there: the edit wins and goes up again.
      plan_upload(plan, path, nullptr, "restored");
    } else {
      plan.downloads.push_back({path, here->hash, row->content_hash, true});
    }
  }

  return plan;
}

// Local folders already on the server get a row when they had none; untracked local folders
// missing there are created on the server, and untracked server folders missing here are created
// locally. Tracked folders missing on one side are left to remove_emptied_folders.
SyncOutcome<void> SyncPass::sync_folders() {
  // Folders first, so files have a place on either side.
  std::set<std::string> remote_folders_needed;
  std::vector<SyncEntryRow> folder_rows;
  for (const auto& [path, item] : local_) {
    if (!item.is_folder) continue;
    auto there = remote_.find(path);
    bool tracked = !first_ && rows_.contains(path);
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
  if (auto made = make_remote_folders(remote_folders_needed); !made) return made;
  for (const auto& [path, item] : remote_) {
    if (!item.is_folder || local_.contains(path)) continue;
    if (!first_ && rows_.contains(path)) continue;  // deleted here: handled below
    std::error_code ignored;
    std::filesystem::create_directories(context_.vault.root + "/" + path, ignored);
    SyncEntryRow row;
    row.entry_id = path;
    row.relative_path = path;
    row.kind = "folder";
    folder_rows.push_back(std::move(row));
  }
  return settle(std::move(folder_rows), {});
}

// Journals every source path before any request, makes the destinations' parent folders on the
// server, then moves each file. A refused move sets again_ and leaves its row in place; a done one
// moves the row with its hash and takes the local size and time.
SyncOutcome<void> SyncPass::run_moves(const std::vector<Plan::Move>& moves) {
  if (moves.empty()) return {};
  std::vector<std::string> from;
  for (const Plan::Move& move : moves) from.push_back(move.from);
  if (auto queued = journal(from, "move"); !queued) return queued;
  std::vector<SyncEntryRow> upserts;
  std::vector<std::string> removals;
  std::set<std::string> parents;
  for (const Plan::Move& move : moves) {
    if (auto parent = parent_of(move.to); !parent.empty()) parents.insert(parent);
  }
  if (auto made = make_remote_folders(parents); !made) return made;
  step("moving");
  for (const Plan::Move& move : moves) {
    // done_ counts every item reached, including refused ones, so progress reaches total_.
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
  return settle(std::move(upserts), std::move(removals));
}

// Journals every target first. A delete without an ETag condition goes ahead only if the server's
// current bytes still hash to the recorded value; otherwise, or when the server refuses the
// request, the path is skipped and again_ is set.
SyncOutcome<void> SyncPass::run_remote_deletes(
    const std::vector<std::pair<std::string, WriteCondition>>& deletes) {
  if (deletes.empty()) return {};
  std::vector<std::string> targets;
  for (const auto& [path, condition] : deletes) targets.push_back(path);
  if (auto queued = journal(targets, "delete"); !queued) return queued;
  step("deleting");
  std::vector<std::string> removals;
  for (const auto& [path, condition] : deletes) {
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
  return settle({}, std::move(removals));
}

// Only paths still in trash_pending_ are journalled and trashed. apply_remote_change checks the
// local file against the recorded hash; a Diverged outcome means it was edited here, so it is kept
// and another pass is asked for.
SyncOutcome<void> SyncPass::run_trash(
    const std::vector<std::pair<std::string, std::string>>& trash) {
  if (trash.empty()) return {};
  std::vector<std::string> targets;
  for (const auto& [path, hash] : trash) {
    if (trash_pending_.contains(path)) targets.push_back(path);
  }
  if (auto queued = journal(targets, "trash"); !queued) return queued;
  step("trashing");
  std::vector<std::string> removals;
  for (const auto& [path, hash] : trash) {
    ++done_;
    if (!trash_pending_.contains(path)) continue;  // moved instead
    vault::RemoteExpectation expectation{path, hash};
    vault::RemoteTarget target{path, std::nullopt};
    auto outcome = vault::apply_remote_change(context_.vault, expectation, target);
    if (!outcome)
      return std::unexpected(failures::local_io(path, outcome.error().detail.value_or("")));
    if (outcome->kind == vault::RemoteOutcome::Kind::Diverged) {
      again_ = true;
      continue;
    }
    removals.push_back(path);
    note("deleted", path, "Deleted on another machine; moved to the Trash here.");
    ++report_.trashed_local;
  }
  return settle({}, std::move(removals));
}

// Folders deleted on one side go on the other once nothing is left in them there.
SyncOutcome<void> SyncPass::remove_emptied_folders() {
  // On a first pass no folder row is trusted, so nothing is removed.
  if (first_) return {};
  std::vector<std::string> removals;
  // Relies on sorted keys: for folder "a" with keys "a", "a/x.md" and "ab", lower_bound("a/")
  // lands on "a/x.md", which starts with "a/".
  auto has_children = [](const auto& items, const std::string& folder) {
    auto it = items.lower_bound(folder + "/");
    return it != items.end() && it->first.starts_with(folder + "/");
  };
  // Rows are visited in reverse path order, deeper paths before the folders that hold them.
  for (auto it = rows_.rbegin(); it != rows_.rend(); ++it) {
    const auto& [path, row] = *it;
    if (row.kind != "folder") continue;
    bool here = local_.contains(path);
    bool there = remote_.contains(path);
    if (here && !there && !has_children(local_, path)) {
      if (vault::vault_trash_entry(context_.vault.root, path)) removals.push_back(path);
    } else if (!here && there && !has_children(remote_, path)) {
      // An unconditional remove; a failed or refused removal only keeps the row for a later sync.
      auto removed = client_.remove(path, {});
      if (removed && *removed) removals.push_back(path);
    } else if (!here && !there) {
      removals.push_back(path);
    }
  }
  return settle({}, std::move(removals));
}

// Loads both sides, runs the deletion guard except on a first pass, plans, then runs each phase in
// order, checking for a stop before every one. Returns whether another pass is wanted; a paused
// guard returns false so no pass follows.
SyncOutcome<bool> SyncPass::run(bool first) {
  first_ = first;
  if (auto loaded = load_sides(); !loaded) return std::unexpected(loaded.error());
  std::set<std::string> restored;
  if (!first_) {
    auto paused = deletion_guard(restored);
    if (!paused) return std::unexpected(paused.error());
    if (*paused) return false;
  }
  Plan plan = make_plan(restored);
  // Folder creation and dropped rows are not counted, only file steps.
  total_ = plan.uploads.size() + plan.downloads.size() + plan.trash.size() +
           plan.remote_deletes.size() + plan.moves.size();
  progress();
  // Folders come first so moved and downloaded files have a place; moves precede downloads and
  // uploads, and empty folders are removed last, after their files have gone.
  const std::function<SyncOutcome<void>()> phases[] = {
      [&] { return sync_folders(); },
      [&] { return settle({}, std::move(plan.dropped)); },
      [&] { return run_moves(plan.moves); },
      [&] { return run_downloads(std::move(plan.downloads)); },
      [&] { return run_uploads(std::move(plan.uploads)); },
      [&] { return run_remote_deletes(plan.remote_deletes); },
      [&] { return run_trash(plan.trash); },
      [&] { return remove_emptied_folders(); },
  };
  for (const auto& phase : phases) {
    if (stopping()) return std::unexpected(failures::stopped());
    if (auto done = phase(); !done) return std::unexpected(done.error());
  }
  // An empty settle is made when commits from an interrupted sync were redone.
  if (!journalled_.empty()) {
    if (auto settled = settle({}, {}); !settled) return std::unexpected(settled.error());
  }
  step("recorded");
  // again_ is set whenever a move, delete or trash step was refused or found the file changed.
  return again_;
}

}  // namespace tavo::sync::detail
