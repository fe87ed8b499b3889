#include "search_commands.h"

#include <set>

#include "command_support.h"
#include "search/search_messages.h"

namespace tavo::desktop {

namespace {

constexpr std::size_t kDefaultSearchLimit = 50;

}  // namespace

// One Vault's index and the work waiting for it. `update` serialises every change to the
// index: the background job holds it while it works, and a search only borrows it when free.
struct SearchIndexes::VaultSearch {
  vault::VaultLocation vault;
  std::mutex update;

  std::mutex state;  // guards everything below
  std::shared_ptr<vault::SearchIndex> index;
  std::optional<vault::VaultError> open_failure;
  bool whole_vault = true;  // a full walk is owed (first build, or the watcher lost track)
  std::set<std::string> paths;
  bool scheduled = false;
  bool stopped = false;
};

namespace {

using VaultSearch = SearchIndexes::VaultSearch;

// Opens the index when it is not open yet; the caller holds `update`.
vault::Result<std::shared_ptr<vault::SearchIndex>> opened_index(VaultSearch& search) {
  {
    std::lock_guard lock(search.state);
    if (search.index) return search.index;
  }
  auto opened = vault::SearchIndex::open(search.vault);
  std::lock_guard lock(search.state);
  if (!opened) {
    search.open_failure = opened.error();
    return std::unexpected(opened.error());
  }
  search.open_failure.reset();
  search.index = std::move(*opened);
  return search.index;
}

// Takes in everything owed to the index; the caller holds `update`. Failures are left for
// the next report or search to retry: the index is derived data and never blocks the Vault.
void run_owed_updates(VaultSearch& search) {
  auto index = opened_index(search);
  if (!index) return;
  for (;;) {
    bool whole = false;
    std::vector<std::string> paths;
    {
      std::lock_guard lock(search.state);
      if (search.stopped) return;
      whole = search.whole_vault;
      search.whole_vault = false;
      paths.assign(search.paths.begin(), search.paths.end());
      search.paths.clear();
      if (!whole && paths.empty()) return;
    }
    auto done = whole ? (*index)->sync_all() : (*index)->sync_paths(paths);
    if (!done) {
      std::lock_guard lock(search.state);
      search.whole_vault = true;
      return;
    }
  }
}

}  // namespace

SearchIndexes::~SearchIndexes() {
  std::lock_guard lock(mutex_);
  for (auto& [id, search] : searches_) {
    std::lock_guard stop(search->state);
    search->stopped = true;
    if (search->index) search->index->abandon();
  }
}

void SearchIndexes::schedule(const std::shared_ptr<VaultSearch>& search) {
  {
    std::lock_guard lock(search->state);
    if (search->scheduled || search->stopped) return;
    search->scheduled = true;
  }
  pool_.submit([search] {
    std::lock_guard update(search->update);
    {
      std::lock_guard lock(search->state);
      search->scheduled = false;
    }
    run_owed_updates(*search);
  });
}

void SearchIndexes::start(const vault::VaultLocation& vault) {
  auto search = std::make_shared<VaultSearch>();
  search->vault = vault;
  {
    std::lock_guard lock(mutex_);
    if (auto old = searches_.find(vault.vault_id); old != searches_.end()) {
      std::lock_guard stop(old->second->state);
      old->second->stopped = true;
      if (old->second->index) old->second->index->abandon();
    }
    searches_[vault.vault_id] = search;
  }
  schedule(search);
}

void SearchIndexes::stop(const std::string& vault_id) {
  std::shared_ptr<VaultSearch> search;
  {
    std::lock_guard lock(mutex_);
    auto found = searches_.find(vault_id);
    if (found == searches_.end()) return;
    search = std::move(found->second);
    searches_.erase(found);
  }
  std::lock_guard lock(search->state);
  search->stopped = true;
  if (search->index) search->index->abandon();
}

void SearchIndexes::note_changed_event(const nlohmann::ordered_json& payload) {
  const auto id = payload.find("vaultId");
  const auto paths = payload.find("paths");
  if (id == payload.end() || !id->is_string() || paths == payload.end() || !paths->is_array())
    return;
  std::shared_ptr<VaultSearch> search;
  {
    std::lock_guard lock(mutex_);
    auto found = searches_.find(id->get<std::string>());
    if (found == searches_.end()) return;
    search = found->second;
  }
  {
    std::lock_guard lock(search->state);
    if (paths->empty()) search->whole_vault = true;
    for (const auto& path : *paths)
      if (path.is_string()) search->paths.insert(path.get<std::string>());
  }
  schedule(search);
}

std::shared_ptr<VaultSearch> SearchIndexes::find_or_start(const vault::VaultLocation& vault) {
  {
    std::lock_guard lock(mutex_);
    auto found = searches_.find(vault.vault_id);
    if (found != searches_.end() && found->second->vault.root == vault.root) return found->second;
  }
  start(vault);
  std::lock_guard lock(mutex_);
  return searches_[vault.vault_id];
}

vault::Result<vault::SearchAnswer> SearchIndexes::search(const vault::VaultLocation& vault,
                                                         std::string_view query,
                                                         std::size_t limit) {
  if (auto valid = vault::check_search_request(query, limit); !valid) {
    return std::unexpected(valid.error());
  }
  auto search = find_or_start(vault);
  std::shared_ptr<vault::SearchIndex> index;
  if (std::unique_lock update(search->update, std::try_to_lock); update.owns_lock()) {
    // Idle: take in what the watcher has reported, so a search right after a change event
    // sees the change. A first build still owed is left to the background job.
    bool whole = false;
    std::vector<std::string> paths;
    {
      std::lock_guard lock(search->state);
      whole = search->whole_vault;
      paths.assign(search->paths.begin(), search->paths.end());
      if (!whole) search->paths.clear();
    }
    auto opened = opened_index(*search);
    if (!opened) return std::unexpected(opened.error());
    index = *opened;
    if (!whole && !paths.empty()) (void)index->sync_paths(paths);
  } else {
    std::lock_guard lock(search->state);
    index = search->index;
  }
  if (!index) {
    // The background job is opening the index right now: answer from nothing rather than
    // wait for it; the status says a build is running.
    return vault::SearchAnswer{std::string(query), false, {}};
  }
  return index->search(query, limit);
}

vault::Result<vault::SearchStatus> SearchIndexes::status(const vault::VaultLocation& vault) {
  auto search = find_or_start(vault);
  std::lock_guard lock(search->state);
  if (search->open_failure) return std::unexpected(*search->open_failure);
  if (!search->index) return vault::SearchStatus{0, 0, true, false};
  vault::SearchStatus status = search->index->status();
  if (search->scheduled || search->whole_vault) status.building = true;
  status.pending += search->paths.size();
  return status;
}

void register_search_commands(Dispatcher& dispatcher) {
  dispatcher.add(
      "vault_search", ExecutionClass::Worker,
      [](const Json& json, CommandContext& context, Responder& responder) {
        Arguments args("vault_search", json);
        TAVO_READ_ARGUMENT(vault_id, args.text("vaultId"));
        TAVO_READ_ARGUMENT(query, args.text("query"));
        TAVO_READ_ARGUMENT(limit, args.optional_count("limit"));
        auto& indexes = context.state.get<SearchIndexes>();
        answer_for_vault(
            context, responder, *vault_id,
            "The search did not complete: ", [&](const vault::VaultLocation& vault) {
              return as_json(indexes.search(
                  vault, *query, static_cast<std::size_t>(limit->value_or(kDefaultSearchLimit))));
            });
      });

  dispatcher.add(
      "vault_search_status", ExecutionClass::Worker,
      [](const Json& json, CommandContext& context, Responder& responder) {
        Arguments args("vault_search_status", json);
        TAVO_READ_ARGUMENT(vault_id, args.text("vaultId"));
        auto& indexes = context.state.get<SearchIndexes>();
        answer_for_vault(
            context, responder, *vault_id, "The search status could not be read: ",
            [&](const vault::VaultLocation& vault) { return as_json(indexes.status(vault)); });
      });
}

}  // namespace tavo::desktop
