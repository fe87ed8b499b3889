/*
 * Keeps a full-text index of the Vault's Markdown and canvas files in a SQLite database with an
 * FTS5 trigram table, and answers searches from it. open creates the database, or deletes and
 * recreates it when it fails its schema or integrity check. A sync compares the files on disk
 * under a prefix with the stored rows by size, time and content hash, then deletes, touches or
 * rewrites rows in batched transactions. search matches the quoted query in the FTS table and
 * turns body matches into hits with snippets; short queries match only file names. Queries and
 * writes after construction hold mutex_.
 */
#include "search_index.h"

#include <sqlite3.h>
#include <cerrno>
#include <map>
#include <set>

#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include "../content_hash.h"
#include "../operations/listing.h"
#include "../paths.h"
#include "../platform/directory.h"
#include "../platform/document_files.h"
#include "../platform/fs.h"
#include "../unicode_text.h"
#include "search_messages.h"

namespace tavo::vault {

namespace {

// Stored in search_schema; a file holding another number is deleted and rebuilt by open.
constexpr std::int64_t kSearchSchemaVersion = 1;
// Milliseconds SQLite waits on a lock held by another connection before failing as busy.
constexpr int kSearchBusyTimeoutMs = 5000;
// Files read and written per transaction: large enough that commits are cheap, small enough
// that a search waiting for the connection waits briefly and progress moves visibly.
constexpr std::size_t kBatchSize = 256;
// Caps both the body matches taken from one document and the name matches found in one file name.
constexpr std::size_t kMatchesPerDocument = 20;
// The side files SQLite keeps next to the database; a rebuild removes them too, so no old journal
// is applied to the new file.
constexpr const char* kJournalSuffixes[] = {"-journal", "-wal", "-shm"};

// IF NOT EXISTS makes the batch harmless on a database that already has the tables. search_text's
// rowid is set to the document's id, which joins the two tables; the trigram tokenizer matches
// substrings of at least three characters.
constexpr const char* kSchemaBatch = R"sql(
BEGIN;
CREATE TABLE IF NOT EXISTS search_schema (version INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS search_documents (
  id INTEGER PRIMARY KEY,
  path TEXT NOT NULL UNIQUE,
  kind TEXT NOT NULL,
  title TEXT NOT NULL,
  content_hash TEXT NOT NULL,
  byte_size INTEGER NOT NULL,
  modified_at INTEGER NOT NULL,
  body_offset INTEGER NOT NULL,
  body_line INTEGER NOT NULL
);
CREATE VIRTUAL TABLE IF NOT EXISTS search_text USING fts5(name, body, tokenize = 'trigram');
COMMIT;
)sql";

VaultError database_error(std::string_view context, const std::exception& fault) {
  return VaultError::make(VaultErrorCode::UnknownIo, std::string(context) + ": " + fault.what());
}

// A healthy database answers exactly one row, "ok"; damage is reported as one or more rows
// describing it, so both the count and the text are checked.
bool quick_check_passes(SQLite::Database& db) {
  SQLite::Statement check(db, "PRAGMA quick_check");
  int rows = 0;
  bool ok = false;
  while (check.executeStep()) {
    ++rows;
    ok = check.getColumn(0).getString() == "ok";
  }
  return rows == 1 && ok;
}

// Gives a connection the schema; false when the file holds another version of it, which
// is treated like damage (the index is rebuilt rather than migrated: it is derived data).
bool prepare_schema(SQLite::Database& db) {
  // WAL lets searches read while a sync commits; NORMAL syncs less often than FULL, giving up
  // durability of the latest commits, which derived data can afford.
  db.exec("PRAGMA journal_mode = WAL");
  db.exec("PRAGMA synchronous = NORMAL");
  db.exec(kSchemaBatch);
  SQLite::Statement query(db, "SELECT version FROM search_schema LIMIT 1");
  // The first row decides; a new database has none, so the current version is written and the
  // schema counts as matching.
  if (query.executeStep()) return query.getColumn(0).getInt64() == kSearchSchemaVersion;
  SQLite::Statement insert(db, "INSERT INTO search_schema (version) VALUES (?1)");
  insert.bind(1, kSearchSchemaVersion);
  insert.exec();
  return true;
}

std::optional<SQLite::Database> open_checked(const std::string& path) {
  try {
    SQLite::Database db(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE, kSearchBusyTimeoutMs);
    // Any SQLite exception, such as a file that is not a database, becomes nullopt like a failed
    // check, so open rebuilds instead of failing.
    if (!prepare_schema(db) || !quick_check_passes(db)) return std::nullopt;
    return db;
  } catch (const SQLite::Exception&) {
    return std::nullopt;
  }
}

// Results are ignored because any of these files may be missing.
void remove_database_files(const std::string& path) {
  (void)platform::remove_file(path);
  for (const char* suffix : kJournalSuffixes) (void)platform::remove_file(path + suffix);
}

std::string file_name_of(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

bool is_searchable(EntryKind kind) {
  return kind == EntryKind::Markdown || kind == EntryKind::Canvas;
}

std::string_view kind_text(EntryKind kind) {
  return kind == EntryKind::Canvas ? kSearchKindCanvas : kSearchKindMarkdown;
}

// Quoted as one FTS5 string (inner double quotes doubled), so nothing the writer types can
// become query syntax; the text is then bound as a parameter, never spliced into SQL.
std::string fts_string(std::string_view query) {
  // Example: the query ab"c becomes "ab""c", one phrase for MATCH.
  std::string quoted = "\"";
  for (char c : query) {
    if (c == '"') quoted.push_back('"');
    quoted.push_back(c);
  }
  quoted.push_back('"');
  return quoted;
}

nlohmann::ordered_json range_json(const ByteRange& range) {
  return nlohmann::ordered_json::array({range.start, range.end});
}

}  // namespace

struct SearchIndex::Candidate {
  std::string path;
  EntryKind kind = EntryKind::Markdown;
  std::uint64_t size = 0;
  std::uint64_t modified_at = 0;
};

// id is negated during a sync to mark rows found on disk, and restored before it is used.
struct SearchIndex::StoredRow {
  std::int64_t id = 0;
  std::uint64_t size = 0;
  std::uint64_t modified_at = 0;
  std::string hash;
};

nlohmann::ordered_json to_json(const SearchAnswer& answer) {
  nlohmann::ordered_json hits = nlohmann::ordered_json::array();
  for (const SearchHit& hit : answer.hits) {
    nlohmann::ordered_json item;
    item["path"] = hit.path;
    item["kind"] = hit.kind;
    item["title"] = hit.title;
    item["field"] = hit.field;
    item["line"] = hit.line ? nlohmann::ordered_json(*hit.line) : nlohmann::ordered_json(nullptr);
    item["location"] = hit.location ? range_json(*hit.location) : nlohmann::ordered_json(nullptr);
    item["snippet"] = hit.snippet;
    item["ranges"] = nlohmann::ordered_json::array();
    for (const ByteRange& range : hit.ranges) item["ranges"].push_back(range_json(range));
    item["private"] = hit.is_private;
    hits.push_back(std::move(item));
  }
  nlohmann::ordered_json json;
  json["query"] = answer.query;
  json["namesOnly"] = answer.names_only;
  json["hits"] = std::move(hits);
  return json;
}

nlohmann::ordered_json to_json(const SearchStatus& status) {
  nlohmann::ordered_json json;
  json["documents"] = status.documents;
  json["pending"] = status.pending;
  json["building"] = status.building;
  json["rebuilt"] = status.rebuilt;
  json["revision"] = status.revision;
  return json;
}

SearchIndex::SearchIndex(VaultLocation vault, std::string file_path, SQLite::Database db,
                         bool rebuilt)
    : vault_(std::move(vault)),
      file_path_(std::move(file_path)),
      db_(std::move(db)),
      rebuilt_(rebuilt) {
  // documents_ starts from the stored row count and each sync then keeps it in step.
  SQLite::Statement count(db_, "SELECT count(*) FROM search_documents");
  if (count.executeStep()) documents_ = static_cast<std::uint64_t>(count.getColumn(0).getInt64());
}

Result<std::unique_ptr<SearchIndex>> SearchIndex::open(const VaultLocation& vault) {
  if (auto valid = check_identifier("Vault id", vault.vault_id); !valid) {
    return std::unexpected(valid.error());
  }
  const std::string folder = vault_data_dir(vault);
  if (auto made = platform::create_directories(folder); !made) {
    return std::unexpected(VaultError::from_system(made.error(), kSearchIndexOpenContext));
  }
  const std::string path = join_path(folder, kSearchDatabaseName);
  bool rebuilt = false;
  auto db = open_checked(path);
  // A database that cannot be opened, has another schema version or fails quick_check is deleted
  // with its side files and created empty; rebuilt is then reported through status.
  if (!db) {
    remove_database_files(path);
    rebuilt = true;
    try {
      db.emplace(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE, kSearchBusyTimeoutMs);
      if (!prepare_schema(*db)) throw SQLite::Exception("the new index has an unknown schema");
    } catch (const SQLite::Exception& fault) {
      return std::unexpected(database_error(kSearchIndexOpenContext, fault));
    }
  }
  try {
    // The constructor counts rows and can throw, so it sits inside the try as well.
    return std::unique_ptr<SearchIndex>(new SearchIndex(vault, path, std::move(*db), rebuilt));
  } catch (const SQLite::Exception& fault) {
    return std::unexpected(database_error(kSearchIndexOpenContext, fault));
  }
}

SearchStatus SearchIndex::status() const {
  return SearchStatus{documents_.load(), pending_.load(), syncing_.load() > 0, rebuilt_,
                      revision_.load()};
}

// An empty prefix walks from the Vault root and compares against every stored row.
Result<SearchSyncReport> SearchIndex::sync_all() { return sync_subtree(""); }

Result<SearchSyncReport> SearchIndex::sync_paths(const std::vector<std::string>& paths) {
  SearchSyncReport total;
  // A folder's walk covers everything under it, so paths inside a folder that is also
  // named are left to that walk.
  std::set<std::string> sorted(paths.begin(), paths.end());
  std::string covering;
  for (const std::string& path : sorted) {
    if (!covering.empty() && path.starts_with(covering + "/")) continue;
    if (!parse_vault_path(path) || path.empty()) continue;
    auto report = sync_subtree(path);
    // The first failing subtree ends the call, and the counts of subtrees already synced are not
    // returned.
    if (!report) return report;
    total.files_read += report->files_read;
    total.rows_written += report->rows_written;
    total.rows_removed += report->rows_removed;
    covering = path;
  }
  return total;
}

Result<SearchSyncReport> SearchIndex::sync_subtree(const std::string& prefix) {
  // Counts running syncs for status's building flag; the destructor decrements on every return,
  // including an early error or an exception.
  struct Busy {
    std::atomic<int>& count;
    explicit Busy(std::atomic<int>& c) : count(c) { ++count; }
    ~Busy() { --count; }
  } busy(syncing_);

  // What is on disk now under the prefix (a file, a folder's whole tree, or nothing).
  std::vector<Candidate> candidates;
  bool named_file = false;
  const std::string top = prefix.empty() ? vault_.root : join_path(vault_.root, prefix);
  std::vector<std::pair<std::string, std::string>> folders;  // (absolute, Vault path)
  if (prefix.empty()) {
    folders.emplace_back(top, "");
  } else if (auto item = platform::describe_item(top)) {
    if (item->type == platform::EntryType::Directory) {
      folders.emplace_back(top, prefix);
    } else if (item->type == platform::EntryType::File) {
      const EntryKind kind = kind_for_file_name(file_name_of(prefix));
      if (is_searchable(kind))
        candidates.push_back({prefix, kind, item->size, modified_at_from(item->modified_ms)});
      named_file = true;
    }
  } else if (item.error().number != ENOENT && item.error().number != ENOTDIR) {
    return std::unexpected(
        VaultError::from_system(item.error(), kListingContext).with_path(prefix));
  }
  FolderEntries listing;
  // Depth-first walk with an explicit stack: each subfolder found is pushed with its absolute and
  // Vault paths and listed on a later pass.
  while (!folders.empty()) {
    auto [folder, folder_path] = std::move(folders.back());
    folders.pop_back();
    // A folder that cannot be listed ends the sync before the index is touched.
    if (auto read = listing.read(folder, folder_path); !read) return std::unexpected(read.error());
    for (std::size_t i = 0; i < listing.size(); ++i) {
      LibraryEntry& entry = listing[i];
      if (entry.kind == EntryKind::Folder) {
        folders.emplace_back(std::move(listing.absolute_path(i)), entry.path);
      } else if (is_searchable(entry.kind)) {
        candidates.push_back({entry.path, entry.kind, entry.byte_size, entry.modified_at});
      }
    }
  }

  // What the index holds under the prefix.
  std::map<std::string, StoredRow> stored;
  try {
    std::lock_guard lock(mutex_);
    SQLite::Statement query(db_, prefix.empty()
                                     ? "SELECT path, id, byte_size, modified_at, content_hash "
                                       "FROM search_documents"
                                     : "SELECT path, id, byte_size, modified_at, content_hash "
                                       "FROM search_documents WHERE path = ?1 OR "
                                       "(path >= ?2 AND path < ?3)");
    // The first test takes the prefix itself when it is a file. Example: prefix "notes" matches
    // "notes" and every path from "notes/" up to, not including, "notes0".
    if (!prefix.empty()) {
      // Everything under "p/" sorts between "p/" and "p0" ('0' follows '/').
      query.bind(1, prefix);
      query.bind(2, prefix + "/");
      query.bind(3, prefix + "0");
    }
    while (query.executeStep()) {
      stored.emplace(query.getColumn(0).getString(),
                     StoredRow{query.getColumn(1).getInt64(),
                               static_cast<std::uint64_t>(query.getColumn(2).getInt64()),
                               static_cast<std::uint64_t>(query.getColumn(3).getInt64()),
                               query.getColumn(4).getString()});
    }
  } catch (const SQLite::Exception& fault) {
    return std::unexpected(database_error(kSearchIndexWriteContext, fault));
  }

  std::vector<const Candidate*> changed;
  for (const Candidate& candidate : candidates) {
    auto row = stored.find(candidate.path);
    // A file the watcher named is always read: two writes of the same size within one tick
    // of the file system's clock leave size and time as they were. Its hash still decides
    // whether its row is rewritten.
    if (row == stored.end() || named_file || row->second.size != candidate.size ||
        row->second.modified_at != candidate.modified_at) {
      changed.push_back(&candidate);
    }
    // A seen row stores -id - 1, which stays negative even for id 0; example: id 5 becomes -6, and
    // the loop below restores -(-6 + 1) = 5. Rows still non-negative were not found on disk and go
    // into gone.
    if (row != stored.end()) row->second.id = -row->second.id - 1;  // seen: keep it
  }
  std::vector<std::int64_t> gone;
  for (const auto& [path, row] : stored)
    if (row.id >= 0) gone.push_back(row.id);
  for (auto& [path, row] : stored)
    if (row.id < 0) row.id = -(row.id + 1);

  SearchSyncReport report;
  // pending_ counts files still to read; it drops by each committed batch, by the remainder when
  // abandoned, or to 0 on a database error.
  pending_ += changed.size();
  struct Written {
    const Candidate* candidate;
    std::string hash;
    std::optional<SearchableText> text;  // none: only the size and time moved
  };
  try {
    // Rows whose files are gone are deleted first, from both tables, in a transaction of their
    // own.
    if (!gone.empty()) {
      std::lock_guard lock(mutex_);
      SQLite::Transaction transaction(db_);
      SQLite::Statement remove_document(db_, "DELETE FROM search_documents WHERE id = ?1");
      SQLite::Statement remove_text(db_, "DELETE FROM search_text WHERE rowid = ?1");
      for (std::int64_t id : gone) {
        remove_document.bind(1, id);
        remove_document.exec();
        remove_document.reset();
        remove_text.bind(1, id);
        remove_text.exec();
        remove_text.reset();
      }
      transaction.commit();
      report.rows_removed += gone.size();
      documents_ -= gone.size();
      ++revision_;
    }
    // Each batch's files are read and hashed without the lock, and mutex_ is taken only for the
    // batch's write transaction, so a search waits for at most one batch's writes.
    for (std::size_t begin = 0; begin < changed.size(); begin += kBatchSize) {
      // abandoned_ is checked between batches only; a batch already begun is finished and
      // committed.
      if (abandoned_) {
        pending_ -= changed.size() - begin;
        break;
      }
      const std::size_t end = std::min(changed.size(), begin + kBatchSize);
      std::vector<Written> batch;
      std::vector<std::int64_t> vanished;
      for (std::size_t i = begin; i < end; ++i) {
        const Candidate& candidate = *changed[i];
        auto read = platform::read_file_with_stat(join_path(vault_.root, candidate.path));
        ++report.files_read;
        auto row = stored.find(candidate.path);
        // A file that cannot be read now, for example one deleted after the walk, loses its row if
        // it has one; a new file that fails is simply not indexed.
        if (!read) {
          if (row != stored.end()) vanished.push_back(row->second.id);
          continue;
        }
        Written written{&candidate, content_hash(read->bytes), std::nullopt};
        // Unchanged content only refreshes the stored size and time through touch; text is
        // extracted only when the row is missing or the hash is new.
        if (row == stored.end() || row->second.hash != written.hash) {
          written.text = candidate.kind == EntryKind::Canvas
                             ? canvas_searchable_text(candidate.path, read->bytes)
                             : markdown_searchable_text(candidate.path, read->bytes);
        }
        batch.push_back(std::move(written));
      }
      std::lock_guard lock(mutex_);
      SQLite::Transaction transaction(db_);
      SQLite::Statement touch(db_,
                              "UPDATE search_documents SET byte_size = ?2, modified_at = ?3 "
                              "WHERE path = ?1");
      SQLite::Statement upsert(
          db_,
          "INSERT INTO search_documents (path, kind, title, content_hash, byte_size, "
          "modified_at, body_offset, body_line) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8) "
          "ON CONFLICT(path) DO UPDATE SET kind = ?2, title = ?3, content_hash = ?4, "
          "byte_size = ?5, modified_at = ?6, body_offset = ?7, body_line = ?8 RETURNING id");
      SQLite::Statement replace_text(
          db_, "INSERT OR REPLACE INTO search_text (rowid, name, body) VALUES (?1, ?2, ?3)");
      SQLite::Statement remove_document(db_, "DELETE FROM search_documents WHERE id = ?1");
      SQLite::Statement remove_text(db_, "DELETE FROM search_text WHERE rowid = ?1");
      for (const Written& written : batch) {
        const Candidate& candidate = *written.candidate;
        if (!written.text) {
          touch.bind(1, candidate.path);
          touch.bind(2, static_cast<std::int64_t>(candidate.size));
          touch.bind(3, static_cast<std::int64_t>(candidate.modified_at));
          touch.exec();
          touch.reset();
          continue;
        }
        const bool existed = stored.contains(candidate.path);
        upsert.bind(1, candidate.path);
        upsert.bind(2, std::string(kind_text(candidate.kind)));
        upsert.bind(3, written.text->title);
        upsert.bind(4, written.hash);
        upsert.bind(5, static_cast<std::int64_t>(candidate.size));
        upsert.bind(6, static_cast<std::int64_t>(candidate.modified_at));
        upsert.bind(7, static_cast<std::int64_t>(written.text->body_offset));
        upsert.bind(8, static_cast<std::int64_t>(written.text->body_line));
        // RETURNING answers the row's id for an inserted and an updated row alike, and that id
        // becomes the FTS rowid so the two tables stay joined.
        if (!upsert.executeStep()) throw SQLite::Exception("the document row was not written");
        const std::int64_t id = upsert.getColumn(0).getInt64();
        upsert.reset();
        replace_text.bind(1, id);
        replace_text.bind(2, file_name_of(candidate.path));
        replace_text.bind(3, written.text->body);
        replace_text.exec();
        replace_text.reset();
        ++report.rows_written;
        // Only a path with no stored row adds to documents_; rewriting an existing row leaves the
        // count alone.
        if (!existed) ++documents_;
      }
      for (std::int64_t id : vanished) {
        remove_document.bind(1, id);
        remove_document.exec();
        remove_document.reset();
        remove_text.bind(1, id);
        remove_text.exec();
        remove_text.reset();
        ++report.rows_removed;
        --documents_;
      }
      // Touches, rewrites and removals of the batch commit together; if anything throws first, the
      // Transaction destructor rolls them back and the catch below reports it.
      transaction.commit();
      pending_ -= end - begin;
      // revision_ rises once per committed transaction, so a caller can tell that results may have
      // changed.
      ++revision_;
    }
  } catch (const SQLite::Exception& fault) {
    pending_ = 0;
    return std::unexpected(database_error(kSearchIndexWriteContext, fault));
  }
  return report;
}

// Limits are checked on the raw input, before invalid UTF-8 is replaced.
Status check_search_request(std::string_view query, std::size_t limit) {
  if (limit > kSearchHitLimit) {
    return std::unexpected(VaultError::invalid(std::string(kSearchLimitTooLarge)));
  }
  if (query.size() > kSearchQueryMaxBytes) {
    return std::unexpected(VaultError::invalid(std::string(kSearchQueryTooLong)));
  }
  return {};
}

Result<SearchAnswer> SearchIndex::search(std::string_view query, std::size_t limit) {
  if (auto valid = check_search_request(query, limit); !valid) {
    return std::unexpected(valid.error());
  }
  // Invalid UTF-8 is replaced so matching and the code point count work on valid text;
  // answer.query shows the text actually searched.
  const std::string text = to_valid_utf8(query);
  SearchAnswer answer;
  answer.query = text;
  // A blank query or a limit of 0 answers no hits rather than an error.
  if (is_blank_text(text) || limit == 0) return answer;
  // Queries shorter than kSearchTextMinCodePoints only match file names, by scanning every stored
  // path.
  if (code_point_count(text) < kSearchTextMinCodePoints) return search_names(text, limit);

  struct Row {
    std::string path, kind, title, body;
    std::size_t body_offset = 0, body_line = 0;
  };
  std::vector<Row> rows;
  try {
    std::lock_guard lock(mutex_);
    // bm25 weighs a name match four times a body match; lower scores come first, ties fall back to
    // path order, and at most limit documents are fetched.
    SQLite::Statement select(
        db_,
        "SELECT d.path, d.kind, d.title, d.body_offset, d.body_line, t.body "
        "FROM search_text t JOIN search_documents d ON d.id = t.rowid "
        "WHERE search_text MATCH ?1 ORDER BY bm25(search_text, 4.0, 1.0), d.path LIMIT ?2");
    select.bind(1, fts_string(text));
    select.bind(2, static_cast<std::int64_t>(limit));
    while (select.executeStep()) {
      rows.push_back({select.getColumn(0).getString(), select.getColumn(1).getString(),
                      select.getColumn(2).getString(), select.getColumn(5).getString(),
                      static_cast<std::size_t>(select.getColumn(3).getInt64()),
                      static_cast<std::size_t>(select.getColumn(4).getInt64())});
    }
  } catch (const SQLite::Exception& fault) {
    return std::unexpected(database_error(kSearchIndexContext, fault));
  }

  for (const Row& row : rows) {
    // A document yields one hit per body match, up to kMatchesPerDocument, and the total stops at
    // limit, so later rows may add nothing.
    if (answer.hits.size() >= limit) break;
    const bool board = row.kind == kSearchKindCanvas;
    // Computed once per document and shared by matching and every snippet made from it.
    const auto comments = privacy_comments(row.body);
    const auto matches = find_text_matches(row.body, comments, text, kMatchesPerDocument);
    // A row FTS matched but the body comparison did not is tried against its file name, giving at
    // most one name hit.
    if (matches.empty()) {
      const std::string name = file_name_of(row.path);
      const auto in_name = find_matches(name, text, kMatchesPerDocument);
      if (in_name.empty()) continue;  // the index and this comparison fold case differently
      answer.hits.push_back({row.path, row.kind, row.title, "name", std::nullopt, std::nullopt,
                             name, in_name, false});
      continue;
    }
    for (const ByteRange& match : matches) {
      if (answer.hits.size() >= limit) break;
      Snippet snippet = make_snippet(row.body, match, matches, comments);
      SearchHit hit{row.path,
                    row.kind,
                    row.title,
                    "text",
                    std::nullopt,
                    std::nullopt,
                    std::move(snippet.text),
                    std::move(snippet.ranges),
                    is_private_range(row.body, match)};
      // Boards get no line or location. For Markdown, body_offset moves a body match to file
      // bytes; example: body_offset 40 and a match at 3..8 give location 43..48.
      if (!board) {
        hit.line = row.body_line + line_of_offset(row.body, match.start) + 1;
        hit.location = ByteRange{row.body_offset + match.start, row.body_offset + match.end};
      }
      answer.hits.push_back(std::move(hit));
    }
  }
  return answer;
}

Result<SearchAnswer> SearchIndex::search_names(std::string_view query, std::size_t limit) {
  SearchAnswer answer;
  answer.query = std::string(query);
  answer.names_only = true;
  try {
    std::lock_guard lock(mutex_);
    SQLite::Statement select(db_, "SELECT path, kind, title FROM search_documents ORDER BY path");
    // Scans documents in path order and stops once limit hits are collected, so name hits come
    // sorted by path.
    while (select.executeStep() && answer.hits.size() < limit) {
      std::string path = select.getColumn(0).getString();
      std::string name = file_name_of(path);
      auto ranges = find_matches(name, query, kMatchesPerDocument);
      if (ranges.empty()) continue;
      answer.hits.push_back({std::move(path), select.getColumn(1).getString(),
                             select.getColumn(2).getString(), "name", std::nullopt, std::nullopt,
                             std::move(name), std::move(ranges), false});
    }
  } catch (const SQLite::Exception& fault) {
    return std::unexpected(database_error(kSearchIndexContext, fault));
  }
  return answer;
}

}  // namespace tavo::vault
