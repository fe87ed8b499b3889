// Opening a plain folder of 50,000 entries with adoption (nesting walk, writability probe,
// control files, lock) against a bare recursive readdir + lstat walk of the same tree in
// the same run. The walk is most of the work, so the ratio shows what the checks add.
#include <dirent.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "operations/lifecycle.h"
#include "ratio_reporter.h"

namespace {

namespace fs = std::filesystem;

// 50 folders × (1 + 9 subfolders × (1 + 110 files)) = 50,000 entries in all.
constexpr int kTopFolders = 50;
constexpr int kSubfolders = 9;
constexpr int kFilesPerSubfolder = 110;

const std::string& bench_folder() {
  static const std::string folder = [] {
    std::string pattern = "/var/tmp/tavo-bench-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
  }();
  return folder;
}

const std::string& plain_tree() {
  static const std::string root = [] {
    const std::string path = bench_folder() + "/plain";
    for (int t = 0; t < kTopFolders; ++t) {
      for (int s = 0; s < kSubfolders; ++s) {
        const std::string sub = path + "/part" + std::to_string(t) + "/chapter" + std::to_string(s);
        fs::create_directories(sub);
        for (int f = 0; f < kFilesPerSubfolder; ++f) {
          std::ofstream(sub + "/note" + std::to_string(f) + ".md") << "# Note\n";
        }
      }
    }
    return path;
  }();
  return root;
}

// The baseline: every entry read and lstat'ed, every real folder entered.
std::size_t bare_walk(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) std::abort();
  std::size_t entries = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    ++entries;
    const std::string path = folder + "/" + name;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) std::abort();
    if (S_ISDIR(st.st_mode)) entries += bare_walk(path);
  }
  ::closedir(dir);
  return entries;
}

void readdir_walk_50k(benchmark::State& state) {
  const std::string& root = plain_tree();
  for (auto _ : state) {
    if (bare_walk(root) != 50'000) std::abort();
  }
}

void vault_open_adopt_50k(benchmark::State& state) {
  const std::string& root = plain_tree();
  tavo::vault::VaultRegistry registry(bench_folder() + "/app-data");
  for (auto _ : state) {
    auto opened = tavo::vault::vault_open(registry, root, true);
    if (!opened) std::abort();
    // Back to a plain folder of exactly 50,000 entries for the next round.
    state.PauseTiming();
    if (!tavo::vault::vault_close(registry, opened->descriptor.vault_id)) std::abort();
    fs::remove_all(root + "/.tavo");
    state.ResumeTiming();
  }
}

}  // namespace

BENCHMARK(readdir_walk_50k)->Unit(benchmark::kMillisecond);
BENCHMARK(vault_open_adopt_50k)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  plain_tree();  // built once, outside every measurement
  tavo::bench::RatioReporter reporter;
  tavo::bench::run_interleaved(argc, argv, reporter);
  reporter.print_ratio("vault_open_adopt_50k", "readdir_walk_50k", "plain folder, 50,000 entries");
  std::error_code ignored;
  fs::remove_all(bench_folder(), ignored);
  return 0;
}
