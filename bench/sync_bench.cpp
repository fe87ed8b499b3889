// The sync state store against plain SQLite: 10,000 entry rows applied in one call (and read
// back in one call), beside the same rows inserted (and selected) with the SQLite C API in one
// transaction, in the same run. The difference is what opening, checking, upserting and
// the record types cost.
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "ratio_reporter.h"
#include "sync_state/store.h"

namespace {

using tavo::vault::SyncApply;
using tavo::vault::SyncEntryRow;

// Sets both how many rows are generated and the count every read-back must return.
constexpr int kRows = 10'000;
const std::string kVaultId = "0190aaaa-bbbb-7ccc-8ddd-eeeeffff0b0b";

std::string bench_folder() {
  static const std::string folder = [] {
    std::string pattern = "/var/tmp/tavo-bench-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
  }();
  return folder;
}

std::string store_app_data() { return bench_folder() + "/store"; }
std::string plain_file() { return bench_folder() + "/plain.sqlite"; }

// Builds the rows once and hands out the same vector afterwards, so their strings live until exit.
// The SQLITE_STATIC bindings below rely on that.
const std::vector<SyncEntryRow>& rows() {
  static const std::vector<SyncEntryRow> made = [] {
    std::vector<SyncEntryRow> out;
    out.reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
      // Paths not in insertion order, so reading back in path order uses the index.
      int scrambled = (i * 7919) % kRows;
      SyncEntryRow row;
      row.entry_id = "entry-" + std::to_string(i);
      // Even rows get a logical id, every tenth row is marked deleted, and every third row gets a
      // revision and a base hash equal to its own hash. base_path is never set.
      if (i % 2 == 0) row.logical_id = "doc_0190aaaa-bbbb-7ccc-8ddd-" + std::to_string(100000 + i);
      row.relative_path = "Notes/Folder " + std::to_string(scrambled % 50) + "/Document " +
                          std::to_string(scrambled) + ".md";
      row.kind = "markdown";
      // 1000000 + i keeps seven digits, so every hash is 72 characters long and unique to its row.
      row.content_hash = "sha256:" + std::string(58, 'a') + std::to_string(1000000 + i);
      row.byte_size = 1000 + i;
      row.modified_at = 1'700'000'000'000 + i;
      row.deleted_locally = i % 10 == 0;
      if (i % 3 == 0) row.remote_revision_id = "rev-" + std::to_string(i);
      if (i % 3 == 0) row.base_content_hash = row.content_hash;
      out.push_back(std::move(row));
    }
    return out;
  }();
  return made;
}

// Treats OK, DONE and ROW as success and aborts on anything else, using the connection's message
// when there is a handle and the code's generic text otherwise.
void check(int code, sqlite3* db) {
  if (code != SQLITE_OK && code != SQLITE_DONE && code != SQLITE_ROW) {
    std::fprintf(stderr, "sqlite: %s\n", db ? sqlite3_errmsg(db) : sqlite3_errstr(code));
    std::abort();
  }
}

// The eleven columns follow the row's fields in order, which the positional ?1–?11 insert and the
// column indices in plain_select depend on. The path index serves the ORDER BY of the select.
constexpr const char* kPlainSchema =
    "CREATE TABLE IF NOT EXISTS sync_entry_state (entry_id TEXT PRIMARY KEY, logical_id TEXT, "
    "relative_path TEXT NOT NULL, kind TEXT NOT NULL, content_hash TEXT NOT NULL, "
    "byte_size INTEGER NOT NULL, modified_at INTEGER NOT NULL, deleted_locally INTEGER NOT NULL, "
    "remote_revision_id TEXT, base_content_hash TEXT, base_path TEXT);"
    "CREATE INDEX IF NOT EXISTS sync_entry_by_path ON sync_entry_state (relative_path);";

// Opens or creates the file without applying any schema, so fresh_plain_database must have run
// first.
sqlite3* open_plain() {
  sqlite3* db = nullptr;
  check(sqlite3_open_v2(plain_file().c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr),
        db);
  return db;
}

// SQLITE_STATIC tells SQLite not to copy the text, so the string must outlive the step that uses
// it.
void bind_optional(sqlite3_stmt* statement, int index, const std::optional<std::string>& value) {
  if (value) {
    sqlite3_bind_text(statement, index, value->data(), static_cast<int>(value->size()),
                      SQLITE_STATIC);
  } else {
    sqlite3_bind_null(statement, index);
  }
}

void bind_text(sqlite3_stmt* statement, int index, const std::string& value) {
  sqlite3_bind_text(statement, index, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
}

// All 10,000 inserts share one transaction and one prepared statement, so there is a single
// commit. Because it is a plain INSERT, a second run on the same table would hit the primary key
// and abort, so the table must start empty.
void plain_insert() {
  sqlite3* db = open_plain();
  check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
  sqlite3_stmt* insert = nullptr;
  check(sqlite3_prepare_v2(db,
                           "INSERT INTO sync_entry_state VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, "
                           "?9, ?10, ?11)",
                           -1, &insert, nullptr),
        db);
  for (const SyncEntryRow& row : rows()) {
    bind_text(insert, 1, row.entry_id);
    bind_optional(insert, 2, row.logical_id);
    bind_text(insert, 3, row.relative_path);
    bind_text(insert, 4, row.kind);
    bind_text(insert, 5, row.content_hash);
    sqlite3_bind_int64(insert, 6, row.byte_size);
    sqlite3_bind_int64(insert, 7, row.modified_at);
    sqlite3_bind_int(insert, 8, row.deleted_locally ? 1 : 0);
    bind_optional(insert, 9, row.remote_revision_id);
    bind_optional(insert, 10, row.base_content_hash);
    bind_optional(insert, 11, row.base_path);
    check(sqlite3_step(insert), db);
    // Reset readies the statement for the next row. Old bindings would persist, but every
    // parameter is bound again for each row.
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
  sqlite3_close(db);
}

// Returns nullopt for SQL NULL. Otherwise it copies exactly column_bytes bytes, which are read
// after the text as SQLite requires.
std::optional<std::string> column_text(sqlite3_stmt* statement, int index) {
  if (sqlite3_column_type(statement, index) == SQLITE_NULL) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, index)),
                     static_cast<std::size_t>(sqlite3_column_bytes(statement, index)));
}

// SELECT * depends on the schema's column order. The columns dereferenced with * are NOT NULL. Any
// step result other than a row ends the loop, and the caller's size check then aborts.
std::vector<SyncEntryRow> plain_select() {
  sqlite3* db = open_plain();
  sqlite3_stmt* select = nullptr;
  check(sqlite3_prepare_v2(db, "SELECT * FROM sync_entry_state ORDER BY relative_path", -1, &select,
                           nullptr),
        db);
  std::vector<SyncEntryRow> out;
  while (sqlite3_step(select) == SQLITE_ROW) {
    SyncEntryRow& row = out.emplace_back();
    row.entry_id = *column_text(select, 0);
    row.logical_id = column_text(select, 1);
    row.relative_path = *column_text(select, 2);
    row.kind = *column_text(select, 3);
    row.content_hash = *column_text(select, 4);
    row.byte_size = sqlite3_column_int64(select, 5);
    row.modified_at = sqlite3_column_int64(select, 6);
    row.deleted_locally = sqlite3_column_int64(select, 7) != 0;
    row.remote_revision_id = column_text(select, 8);
    row.base_content_hash = column_text(select, 9);
    row.base_path = column_text(select, 10);
  }
  sqlite3_finalize(select);
  sqlite3_close(db);
  return out;
}

// Deletes any earlier file so each timed insert starts from an empty, freshly indexed table.
void fresh_plain_database() {
  std::filesystem::remove(plain_file());
  sqlite3* db = open_plain();
  check(sqlite3_exec(db, kPlainSchema, nullptr, nullptr, nullptr), db);
  sqlite3_close(db);
}

// Resets the store for this vault and then reads it once; either failing aborts.
void fresh_store() {
  if (!tavo::vault::sync_state_reset(store_app_data(), kVaultId)) std::abort();
  if (!tavo::vault::sync_state_read(store_app_data(), kVaultId)) std::abort();
}

SyncApply entries_batch() {
  SyncApply batch;
  batch.entries = rows();
  return batch;
}

// The batch is copied outside the loop and the reset is paused, so only the apply call is timed.
void sync_state_apply_bench(benchmark::State& state) {
  const SyncApply batch = entries_batch();
  for (auto _ : state) {
    state.PauseTiming();
    fresh_store();
    state.ResumeTiming();
    if (!tavo::vault::sync_state_apply(store_app_data(), kVaultId, batch)) std::abort();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kRows);
}

void sqlite_insert_bench(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    fresh_plain_database();
    state.ResumeTiming();
    plain_insert();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kRows);
}

// Fills the store once; each iteration then reads back all 10,000 rows.
void sync_state_read_bench(benchmark::State& state) {
  fresh_store();
  if (!tavo::vault::sync_state_apply(store_app_data(), kVaultId, entries_batch())) std::abort();
  for (auto _ : state) {
    auto snapshot = tavo::vault::sync_state_read(store_app_data(), kVaultId);
    if (!snapshot || snapshot->entries.size() != kRows) std::abort();
    benchmark::DoNotOptimize(snapshot);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kRows);
}

void sqlite_select_bench(benchmark::State& state) {
  fresh_plain_database();
  plain_insert();
  for (auto _ : state) {
    auto selected = plain_select();
    if (selected.size() != kRows) std::abort();
    benchmark::DoNotOptimize(selected);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kRows);
}

// Remembers each benchmark's median so the ratio lines can name the pairs plainly.
class SyncRatioReporter : public tavo::bench::RatioReporter {
 public:
  // Keys by function name alone, which is enough here because these four benchmarks take no
  // arguments. The medians it keeps are separate from the base class's own map.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        medians_[run.run_name.function_name] = run.GetAdjustedRealTime();
      }
    }
    RatioReporter::ReportRuns(runs);
  }

  // If apply's median is 20 ms and insert's is 10 ms, this prints 2.00. A missing median or a
  // baseline of zero or less prints "not measured".
  void print(const std::string& subject, const std::string& baseline) const {
    auto s = medians_.find(subject);
    auto b = medians_.find(baseline);
    if (s == medians_.end() || b == medians_.end() || b->second <= 0) {
      std::printf("ratio %s / %s: not measured\n", subject.c_str(), baseline.c_str());
      return;
    }
    std::printf("ratio %s / %s: %.2f\n", subject.c_str(), baseline.c_str(), s->second / b->second);
  }

 private:
  std::map<std::string, double> medians_;
};

}  // namespace

int main(int argc, char** argv) {
  // Registration has to happen before run_interleaved initializes and runs the benchmarks. Real
  // time is used so that waits on disk count toward the measurement.
  benchmark::RegisterBenchmark("sync_state_apply", sync_state_apply_bench)->UseRealTime();
  benchmark::RegisterBenchmark("sqlite_insert", sqlite_insert_bench)->UseRealTime();
  benchmark::RegisterBenchmark("sync_state_read", sync_state_read_bench)->UseRealTime();
  benchmark::RegisterBenchmark("sqlite_select", sqlite_select_bench)->UseRealTime();
  SyncRatioReporter reporter;
  tavo::bench::run_interleaved(argc, argv, reporter);
  reporter.print("sync_state_apply", "sqlite_insert");
  reporter.print("sync_state_read", "sqlite_select");
  std::error_code ignored;
  std::filesystem::remove_all(bench_folder(), ignored);
  return 0;
}
