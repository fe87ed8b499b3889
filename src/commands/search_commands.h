// Finding text in a Vault from the program: one search index per open Vault, kept up to
// date in the background from the Vault walk and the change watcher's reports, and the
// `vault_search` and `vault_search_status` commands over it.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "dispatcher.h"
#include "operations/vault_location.h"
#include "search/search_index.h"
#include "task_pool.h"

namespace tavo::desktop {

class SearchIndexes {
 public:
  SearchIndexes() = default;
  SearchIndexes(const SearchIndexes&) = delete;
  SearchIndexes& operator=(const SearchIndexes&) = delete;
  ~SearchIndexes();

  // Queues opening the Vault's index and bringing it up to date; returns at once, so
  // opening a Vault never waits for its index.
  void start(const vault::VaultLocation& vault);
  // Forgets the Vault; an update already running finishes against the root it was given.
  void stop(const std::string& vault_id);
  // A `vault://changed` payload: its paths are re-read; an empty list re-checks everything.
  void note_changed_event(const nlohmann::ordered_json& payload);

  // Searches the Vault's index, first taking in changes already reported when no other
  // update is running. A Vault started before its index existed is started here.
  vault::Result<vault::SearchAnswer> search(const vault::VaultLocation& vault,
                                            std::string_view query, std::size_t limit);
  vault::Result<vault::SearchStatus> status(const vault::VaultLocation& vault);

  struct VaultSearch;

 private:
  std::shared_ptr<VaultSearch> find_or_start(const vault::VaultLocation& vault);
  void schedule(const std::shared_ptr<VaultSearch>& search);

  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<VaultSearch>, std::less<>> searches_;
  // One thread: indexing never takes more than one core from the writer, and the updates
  // of one Vault never overlap. Declared last, so its jobs end before the map goes.
  TaskPool pool_{1};
};

void register_search_commands(Dispatcher& dispatcher);

}  // namespace tavo::desktop
