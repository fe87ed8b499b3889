// The Vault search index over 50,000 Markdown documents of about 2 KB (250 folders), each
// against the bare work it stands in for, in the same run:
//  - the first indexing against only reading the same files;
//  - a one-word query over the index against `grep -rlF` of the same word over the folder;
//  - the update after one document changed against reading and hashing that one file (and it
//    must have read one file and rewritten one row).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "content_hash.h"
#include "operations/listing.h"
#include "platform/fs.h"
#include "ratio_reporter.h"
#include "search/search_index.h"

namespace {

namespace fs = std::filesystem;
using tavo::vault::SearchIndex;
using tavo::vault::VaultLocation;

constexpr int kFolders = 250;
constexpr int kDocuments = 50'000;
constexpr std::size_t kDocumentBytes = 2'000;
// In every 1,000th document only, so the query has a few dozen answers, as a real one would.
constexpr const char* kRareWord = "quillwort";
const std::string kVaultId = "0190aaaa-bbbb-7ccc-8ddd-eeeeffff5ea7";

const std::string& bench_folder() {
  static const std::string folder = [] {
    std::string pattern = "/var/tmp/tavo-search-bench-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
  }();
  return folder;
}

std::string vault_root() { return bench_folder() + "/Vault"; }
// The first-indexing samples delete and rebuild their index; the query and update samples use
// one built once in a data folder of their own, so the two never meet.
VaultLocation location(const std::string& data = "data") {
  return {kVaultId, vault_root(), bench_folder() + "/" + data};
}
std::string document_path(int i) {
  return "Folder " + std::to_string(i % kFolders) + "/note " + std::to_string(i) + ".md";
}

// Prose from a vocabulary of made-up words (a fixed generator, so every run reads the same
// Vault): varied enough that the trigram index is as large as for real writing.
std::string document_text(int index, std::uint64_t& seed) {
  static const char* kSyllables[] = {"ka", "lo",  "mir", "sen", "ta",  "vul", "rhe", "dom",
                                     "pi", "nas", "gor", "ei",  "tul", "bra", "zen", "fo"};
  std::string text = "# Note " + std::to_string(index) + "\n\n";
  while (text.size() < kDocumentBytes) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    const int syllables = 1 + static_cast<int>((seed >> 33) % 4);
    for (int s = 0; s < syllables; ++s) text += kSyllables[(seed >> (40 + 4 * s)) % 16];
    text += (seed >> 60) == 0 ? ".\n" : " ";
  }
  if (index % 1000 == 7) text += std::string("\nThe ") + kRareWord + " grows here.\n";
  return text;
}

void build_vault() {
  for (int f = 0; f < kFolders; ++f)
    fs::create_directories(vault_root() + "/Folder " + std::to_string(f));
  std::uint64_t seed = 42;
  for (int i = 0; i < kDocuments; ++i) {
    std::ofstream(vault_root() + "/" + document_path(i), std::ios::binary)
        << document_text(i, seed);
  }
}

void remove_index() {
  const std::string file = bench_folder() + "/data/vaults/" + kVaultId + "/search.sqlite";
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) fs::remove(file + suffix);
}

// The bare work of a first indexing: find the documents and read every byte of them.
void BM_read_every_document(benchmark::State& state) {
  for (auto _ : state) {
    auto scan = tavo::vault::vault_scan(location(), 1'000'000);
    if (!scan) std::abort();
    std::size_t bytes = 0;
    for (const auto& entry : scan->entries) {
      if (entry.kind != tavo::vault::EntryKind::Markdown) continue;
      auto text = tavo::vault::platform::read_whole_file(vault_root() + "/" + entry.path);
      if (!text) std::abort();
      bytes += text->size();
    }
    benchmark::DoNotOptimize(bytes);
  }
}

void BM_first_indexing(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    remove_index();
    state.ResumeTiming();
    auto index = SearchIndex::open(location());
    if (!index) std::abort();
    auto built = (*index)->sync_all();
    if (!built || built->rows_written != kDocuments) std::abort();
  }
}

std::unique_ptr<SearchIndex>& built_index() {
  static std::unique_ptr<SearchIndex> index = [] {
    auto opened = SearchIndex::open(location("data-built"));
    if (!opened || !(*opened)->sync_all()) std::abort();
    return std::move(*opened);
  }();
  return index;
}

void BM_grep_word(benchmark::State& state) {
  const std::string command =
      std::string("grep -rlF ") + kRareWord + " '" + vault_root() + "' > /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) std::abort();
  }
}

void BM_search_word(benchmark::State& state) {
  auto& index = built_index();
  for (auto _ : state) {
    auto answer = index->search(kRareWord, 200);
    if (!answer || answer->hits.size() != kDocuments / 1000) std::abort();
    benchmark::DoNotOptimize(answer);
  }
}

// One document rewritten (size and time move), then the update the watcher's report causes.
void BM_update_after_one_change(benchmark::State& state) {
  auto& index = built_index();
  const std::string path = document_path(123);
  static int round = 0;  // across runs of this function too: every write is new text
  for (auto _ : state) {
    state.PauseTiming();
    ++round;
    std::ofstream(vault_root() + "/" + path, std::ios::binary | std::ios::trunc)
        << "# Changed\n\nRound " << round << " of the rewritten note.\n"
        << std::string(round % 2 == 0 ? 40 : 80, '.');
    state.ResumeTiming();
    auto report = index->sync_paths({path});
    if (!report || report->files_read != 1 || report->rows_written != 1) {
      std::fprintf(stderr, "the update did not read one file and rewrite one row: %s\n",
                   report ? (std::to_string(report->files_read) + " read, " +
                             std::to_string(report->rows_written) + " written")
                                .c_str()
                          : report.error().detail.value_or("failed").c_str());
      std::abort();
    }
  }
}

void BM_read_and_hash_one_document(benchmark::State& state) {
  const std::string file = vault_root() + "/" + document_path(123);
  for (auto _ : state) {
    auto text = tavo::vault::platform::read_whole_file(file);
    if (!text) std::abort();
    benchmark::DoNotOptimize(tavo::vault::content_hash(*text));
  }
}

// A first indexing takes seconds: one per sample, three samples of each side.
BENCHMARK(BM_read_every_document)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3);
BENCHMARK(BM_first_indexing)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3);
BENCHMARK(BM_grep_word)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_search_word)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_update_after_one_change)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_read_and_hash_one_document)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The query takes a small fraction of grep's time, too small for two decimals: this reporter
// also prints that ratio with three significant digits.
class PreciseRatioReporter : public tavo::bench::RatioReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
        medians_[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
    RatioReporter::ReportRuns(runs);
  }

  void print_precise_ratio(const std::string& subject, const std::string& baseline,
                           const std::string& label) const {
    auto s = medians_.find(subject);
    auto b = medians_.find(baseline);
    if (s == medians_.end() || b == medians_.end() || b->second <= 0) return;
    std::printf("ratio %s / %s [%s, three significant digits]: %.3g\n", subject.c_str(),
                baseline.c_str(), label.c_str(), s->second / b->second);
  }

 private:
  std::map<std::string, double> medians_;
};

}  // namespace

int main(int argc, char** argv) {
  build_vault();
  PreciseRatioReporter reporter;
  tavo::bench::run_interleaved(argc, argv, reporter);
  std::printf("\n");
  reporter.print_ratio("BM_first_indexing", "BM_read_every_document", "50,000 documents of ~2 KB");
  reporter.print_ratio("BM_search_word", "BM_grep_word", "one word, 50,000 documents");
  reporter.print_precise_ratio("BM_search_word", "BM_grep_word", "one word, 50,000 documents");
  reporter.print_ratio("BM_update_after_one_change", "BM_read_and_hash_one_document",
                       "one file read, one row rewritten");
  built_index().reset();
  std::error_code ignored;
  fs::remove_all(bench_folder(), ignored);
  return 0;
}
