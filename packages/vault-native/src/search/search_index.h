// One Vault's full-text search index: `<app data>/vaults/<vaultId>/search.sqlite`, an FTS5
// table with the trigram tokenizer over every document's text and every board's card texts,
// keyed by Vault path with the size, time and content hash each file was read at. It is
// derived data: a damaged file is deleted and rebuilt, and losing it loses nothing.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <SQLiteCpp/Database.h>
#include <nlohmann/json.hpp>

#include "../error.h"
#include "../operations/vault_location.h"
#include "search_text.h"

namespace tavo::vault {

inline constexpr std::string_view kSearchDatabaseName = "search.sqlite";

// One place where the query was found.
struct SearchHit {
  std::string path;
  std::string kind;  // "markdown" or "canvas"
  std::string title;
  std::string field;                  // "text": inside the text; "name": in the file name
  std::optional<std::size_t> line;    // 1-based line in the file (documents only)
  std::optional<ByteRange> location;  // the match in the file's bytes (documents only)
  std::string snippet;
  std::vector<ByteRange> ranges;  // inside `snippet`, UTF-8 bytes
  bool is_private = false;        // the match lies in Private text
};

struct SearchAnswer {
  std::string query;
  bool names_only = false;  // the query was too short to search inside texts
  std::vector<SearchHit> hits;
};

nlohmann::ordered_json to_json(const SearchAnswer& answer);

struct SearchStatus {
  std::uint64_t documents = 0;  // files held by the index
  std::uint64_t pending = 0;    // files a running update still has to read
  bool building = false;
  bool rebuilt = false;        // the file was damaged and recreated empty when it was opened
  std::uint64_t revision = 0;  // grows whenever rows change, so a shown result can be refreshed
};

nlohmann::ordered_json to_json(const SearchStatus& status);

// What one update did, so callers and measurements can see that unchanged files cost nothing.
struct SearchSyncReport {
  std::uint64_t files_read = 0;
  std::uint64_t rows_written = 0;  // documents whose text was (re)written
  std::uint64_t rows_removed = 0;
};

// The refusals of a search request: more than 200 hits asked for, or an overlong query.
Status check_search_request(std::string_view query, std::size_t limit);

class SearchIndex {
 public:
  // Opens (creating when missing) and checks the index; a damaged file is rebuilt empty.
  static Result<std::unique_ptr<SearchIndex>> open(const VaultLocation& vault);
  SearchIndex(const SearchIndex&) = delete;
  SearchIndex& operator=(const SearchIndex&) = delete;

  // Brings the whole index in line with the Vault as a walk finds it now. Only files whose
  // size or time moved are read, and only those whose content hash then differs are
  // rewritten. Searches may run between its batches.
  Result<SearchSyncReport> sync_all();
  // The same for the given Vault paths: each may name a file (always read, its hash decides),
  // a folder (everything under it, by size and time) or nothing any more (its rows go).
  Result<SearchSyncReport> sync_paths(const std::vector<std::string>& paths);

  // Queries of three or more characters search names and texts, in rank order; shorter
  // ones match file names only. The query is always searched as one literal string.
  Result<SearchAnswer> search(std::string_view query, std::size_t limit);

  SearchStatus status() const;
  // Ends a running update at its next batch and makes later ones return at once: for a
  // Vault that is closing, whose index nobody will read again in this run.
  void abandon() { abandoned_ = true; }

  const std::string& file_path() const { return file_path_; }

 private:
  struct Candidate;
  struct StoredRow;
  SearchIndex(VaultLocation vault, std::string file_path, SQLite::Database db, bool rebuilt);

  Result<SearchSyncReport> sync_subtree(const std::string& prefix);
  Result<SearchAnswer> search_names(std::string_view query, std::size_t limit);

  VaultLocation vault_;
  std::string file_path_;
  mutable std::mutex mutex_;  // the connection; held only for database work, never file reads
  SQLite::Database db_;
  bool rebuilt_ = false;
  std::atomic<std::uint64_t> documents_{0};
  std::atomic<std::uint64_t> pending_{0};
  std::atomic<int> syncing_{0};
  std::atomic<bool> abandoned_{false};
  std::atomic<std::uint64_t> revision_{0};
};

}  // namespace tavo::vault
