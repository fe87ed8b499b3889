// The Library's two walks over a 50,000-entry Vault (folders five deep, mixed kinds, some
// links), each against the bare work it is built from, in the same run:
//  - vault_scan against a plain readdir + statx walk of the same tree;
//  - vault_export (plain content) against `cp -r` of the same Vault.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "operations/control_file.h"
#include "operations/export.h"
#include "operations/listing.h"
#include "ratio_reporter.h"

namespace {

namespace fs = std::filesystem;
using tavo::vault::VaultLocation;

constexpr int kFanOut = 4;
constexpr int kDepth = 5;
constexpr std::uint64_t kEntries = 50'000;

const std::string& bench_folder() {
  static const std::string folder = [] {
    std::string pattern = "/var/tmp/tavo-library-bench-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
  }();
  return folder;
}

std::string vault_root() { return bench_folder() + "/Vault"; }

void collect_folders(const std::string& folder, int depth, std::vector<std::string>& out) {
  out.push_back(folder);
  if (depth == kDepth) return;
  for (int i = 0; i < kFanOut; ++i) {
    const std::string sub = folder + "/Folder " + std::to_string(i);
    fs::create_directory(sub);
    collect_folders(sub, depth + 1, out);
  }
}

// 1,365 folders and 48,636 files and links spread over them round robin: Markdown,
// Canvas, images, PDFs and other files of 200 to 2,000 bytes, and every 50th a link.
void build_vault() {
  const std::string root = vault_root();
  fs::create_directories(root);
  if (!tavo::vault::write_control(root, tavo::vault::new_control_record())) std::abort();
  std::vector<std::string> folders;
  collect_folders(root, 0, folders);
  const char* extensions[] = {".md", ".canvas", ".png", ".pdf", ".txt", ".MD", ".jpeg"};
  const std::uint64_t items = kEntries - (folders.size() - 1);
  for (std::uint64_t i = 0; i < items; ++i) {
    const std::string& folder = folders[i % folders.size()];
    const std::string path = folder + "/item " + std::to_string(i) + extensions[i % 7];
    if (i % 50 == 49) {
      fs::create_symlink("../elsewhere", path);
      continue;
    }
    std::ofstream(path, std::ios::binary) << std::string(200 + (i * 37) % 1800, 'x');
  }
}

struct BareEntry {
  std::string name;
  std::uint16_t mode;
  std::uint64_t size;
  std::int64_t modified_s;
};

// The same walk done with nothing but the system calls: one readdir pass and one statx
// per entry, without following links, keeping what the Library keeps.
std::vector<BareEntry> bare_walk(const std::string& root) {
  std::vector<BareEntry> entries;
  std::vector<std::string> stack{root};
  while (!stack.empty()) {
    const std::string folder = std::move(stack.back());
    stack.pop_back();
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) std::abort();
    while (const dirent* raw = ::readdir(dir)) {
      const std::string_view name(raw->d_name);
      if (name == "." || name == ".." || (folder == root && name == ".tavo")) continue;
      struct statx st {};
      if (::statx(::dirfd(dir), raw->d_name, AT_SYMLINK_NOFOLLOW,
                  STATX_TYPE | STATX_SIZE | STATX_MTIME, &st) != 0) {
        std::abort();
      }
      entries.push_back({std::string(name), st.stx_mode, st.stx_size, st.stx_mtime.tv_sec});
      if (S_ISDIR(st.stx_mode)) stack.push_back(folder + "/" + std::string(name));
    }
    ::closedir(dir);
  }
  return entries;
}

void BM_readdir_statx_walk(benchmark::State& state) {
  for (auto _ : state) {
    auto entries = bare_walk(vault_root());
    if (entries.size() != kEntries) std::abort();
    benchmark::DoNotOptimize(entries);
  }
}

void BM_vault_scan(benchmark::State& state) {
  const VaultLocation vault{"bench", vault_root(), ""};
  for (auto _ : state) {
    auto scan = tavo::vault::vault_scan(vault, kEntries);
    if (!scan || scan->entries.size() != kEntries || scan->truncated) std::abort();
    benchmark::DoNotOptimize(scan);
  }
}

std::string fresh_destination() {
  static int counter = 0;
  return bench_folder() + "/export-" + std::to_string(counter++);
}

void BM_cp_r(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    const std::string destination = fresh_destination();
    fs::create_directory(destination);
    const std::string command = "cp -r '" + vault_root() + "' '" + destination + "/Vault'";
    state.ResumeTiming();
    if (std::system(command.c_str()) != 0) std::abort();
    state.PauseTiming();
    fs::remove_all(destination);
    state.ResumeTiming();
  }
}

void BM_vault_export_plain(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    const std::string destination = fresh_destination();
    state.ResumeTiming();
    auto result =
        tavo::vault::vault_export(vault_root(), destination, tavo::vault::ExportMode::PlainContent);
    if (!result) std::abort();
    state.PauseTiming();
    fs::remove_all(destination);
    state.ResumeTiming();
  }
}

BENCHMARK(BM_readdir_statx_walk)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_vault_scan)->Unit(benchmark::kMillisecond)->UseRealTime();
// Copies take seconds each: one copy per sample, five samples each.
BENCHMARK(BM_cp_r)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5);
BENCHMARK(BM_vault_export_plain)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
  build_vault();
  tavo::bench::RatioReporter reporter;
  tavo::bench::run_interleaved(argc, argv, reporter);
  // The console reporter ends its table with a colour reset; a line of its own keeps that
  // escape off the start of the first ratio line.
  std::printf("\n");
  reporter.print_ratio("BM_vault_scan", "BM_readdir_statx_walk", "50,000 entries");
  reporter.print_ratio("BM_vault_export_plain", "BM_cp_r", "50,000 entries");
  std::error_code ignored;
  fs::remove_all(bench_folder(), ignored);
  return 0;
}
