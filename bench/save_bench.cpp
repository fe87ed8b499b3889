// The document save against what it is built from, for the same bytes in the same run:
// (a) the bare durable write of the document alone, and (b) a SQLite transaction storing
// the bytes as a blob with journal_mode=DELETE and synchronous=FULL, the usual way to make
// one change durable. The difference to (a) is the journal: the preserved previous bytes,
// the record written twice and the checks. It also counts the fsync calls one save makes.
#include <sqlite3.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "content_hash.h"
#include "operations/document_save.h"
#include "operations/durable_write.h"
#include "operations/operation_records.h"
#include "ratio_reporter.h"

namespace {

using tavo::vault::VaultLocation;

// Every fsync and fdatasync of this process is counted: the library's calls to them bind
// to these definitions, which pass each call straight to the kernel.
std::atomic<int> flushes{0};

}  // namespace

extern "C" int fsync(int fd) {
  flushes.fetch_add(1);
  return static_cast<int>(::syscall(SYS_fsync, fd));
}

extern "C" int fdatasync(int fd) {
  flushes.fetch_add(1);
  return static_cast<int>(::syscall(SYS_fdatasync, fd));
}

namespace {

std::string bench_folder() {
  static const std::string folder = [] {
    std::string pattern = "/var/tmp/tavo-bench-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
  }();
  return folder;
}

const VaultLocation& vault() {
  static const VaultLocation location = [] {
    VaultLocation v{"0190aaaa-bbbb-7ccc-8ddd-eeeeffff5a5e", bench_folder() + "/vault",
                    bench_folder() + "/app"};
    std::filesystem::create_directories(v.root);
    if (!tavo::vault::ensure_recovery_directories(v)) std::abort();
    return v;
  }();
  return location;
}

// Two texts of one size that a loop alternates between, so every write changes the file.
std::string text(std::int64_t size, char variant) {
  std::string bytes(static_cast<std::size_t>(size), variant);
  for (std::size_t i = 79; i < bytes.size(); i += 80) bytes[i] = '\n';
  return bytes;
}

// Saves over one document; each save starts from the hash the previous one answered.
class Saver {
 public:
  Saver(std::int64_t size, const std::string& name)
      : path_(name + ".md"), texts_{text(size, 'a'), text(size, 'b')} {
    if (!tavo::vault::write_file(vault().root + "/" + path_, texts_[1])) std::abort();
    hash_ = tavo::vault::content_hash(texts_[1]);
  }
  void save_once() {
    auto input = tavo::vault::SaveDocumentInput{path_, std::nullopt, hash_, texts_[next_],
                                                "op-" + std::to_string(counter_++)};
    auto saved = tavo::vault::vault_save_document(vault(), input);
    if (!saved) std::abort();
    hash_ = saved->content_hash;
    next_ = 1 - next_;
  }

 private:
  std::string path_;
  std::string texts_[2];
  std::string hash_;
  int next_ = 0;
  long counter_ = 0;
};

void BM_vault_save_document(benchmark::State& state) {
  Saver saver(state.range(0), "saved-" + std::to_string(state.range(0)));
  for (auto _ : state) saver.save_once();
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void BM_durable_write(benchmark::State& state) {
  const std::string texts[] = {text(state.range(0), 'a'), text(state.range(0), 'b')};
  const std::string target = vault().root + "/written-" + std::to_string(state.range(0)) + ".md";
  int next = 0;
  for (auto _ : state) {
    if (!tavo::vault::write_file(target, texts[next])) std::abort();
    next = 1 - next;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void check(int code, sqlite3* db) {
  if (code != SQLITE_OK && code != SQLITE_DONE && code != SQLITE_ROW) {
    std::fprintf(stderr, "sqlite: %s\n", db ? sqlite3_errmsg(db) : sqlite3_errstr(code));
    std::abort();
  }
}

// One document row replaced in one transaction, durable when COMMIT returns.
class SqliteBlobStore {
 public:
  explicit SqliteBlobStore(std::int64_t size) {
    const std::string file = bench_folder() + "/blob-" + std::to_string(size) + ".sqlite";
    check(sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
          db_);
    check(sqlite3_exec(db_,
                       "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL;"
                       "CREATE TABLE IF NOT EXISTS documents (id INTEGER PRIMARY KEY, body BLOB);",
                       nullptr, nullptr, nullptr),
          db_);
    check(sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO documents (id, body) VALUES (1, ?)", -1,
                             &insert_, nullptr),
          db_);
  }
  SqliteBlobStore(const SqliteBlobStore&) = delete;
  SqliteBlobStore& operator=(const SqliteBlobStore&) = delete;
  ~SqliteBlobStore() {
    sqlite3_finalize(insert_);
    sqlite3_close(db_);
  }
  void store(const std::string& bytes) {
    check(sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr), db_);
    check(
        sqlite3_bind_blob(insert_, 1, bytes.data(), static_cast<int>(bytes.size()), SQLITE_STATIC),
        db_);
    check(sqlite3_step(insert_), db_);
    check(sqlite3_reset(insert_), db_);
    check(sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr), db_);
  }

 private:
  sqlite3* db_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
};

void BM_sqlite_blob_transaction(benchmark::State& state) {
  const std::string texts[] = {text(state.range(0), 'a'), text(state.range(0), 'b')};
  SqliteBlobStore store(state.range(0));
  int next = 0;
  for (auto _ : state) {
    store.store(texts[next]);
    next = 1 - next;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

constexpr std::int64_t kSizes[] = {10 << 10, 1 << 20};
constexpr const char* kLabels[] = {"10 KiB", "1 MiB"};

template <class Step>
int flushes_of(Step&& step) {
  step();  // the first call may create files and folders; count a steady-state one
  const int before = flushes.load();
  step();
  return flushes.load() - before;
}

void print_flush_counts() {
  Saver saver(kSizes[0], "counted");
  SqliteBlobStore store(kSizes[0]);
  const std::string bytes = text(kSizes[0], 'c');
  const std::string target = vault().root + "/counted-write.md";
  std::printf("fsync calls per vault_save_document: %d\n", flushes_of([&] { saver.save_once(); }));
  std::printf("fsync calls per durable write: %d\n",
              flushes_of([&] { (void)tavo::vault::write_file(target, bytes); }));
  std::printf("fsync calls per SQLite blob transaction: %d\n",
              flushes_of([&] { store.store(bytes); }));
}

}  // namespace

BENCHMARK(BM_vault_save_document)->Arg(kSizes[0])->Arg(kSizes[1])->MinTime(0.2)->UseRealTime();
BENCHMARK(BM_durable_write)->Arg(kSizes[0])->Arg(kSizes[1])->MinTime(0.2)->UseRealTime();
BENCHMARK(BM_sqlite_blob_transaction)->Arg(kSizes[0])->Arg(kSizes[1])->MinTime(0.2)->UseRealTime();

int main(int argc, char** argv) {
  print_flush_counts();
  tavo::bench::RatioReporter reporter;
  tavo::bench::run_interleaved(argc, argv, reporter);
  for (int i = 0; i < 2; ++i) {
    const std::string arg = std::to_string(kSizes[i]);
    reporter.print_ratio("BM_vault_save_document/" + arg, "BM_durable_write/" + arg, kLabels[i]);
    reporter.print_ratio("BM_vault_save_document/" + arg, "BM_sqlite_blob_transaction/" + arg,
                         kLabels[i]);
  }
  std::error_code ignored;
  std::filesystem::remove_all(bench_folder(), ignored);
  return 0;
}
