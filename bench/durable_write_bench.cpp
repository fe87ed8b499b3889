// The durable write against the bare sequence it is built from (write a temporary file,
// fsync, rename, fsync the folder), for the same bytes in the same run. The difference is
// what the read-back and the bookkeeping cost.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "operations/durable_write.h"
#include "ratio_reporter.h"

namespace {

// Creates one unique folder under /var/tmp with mkdtemp on the first call and returns that same
// path on every later call, aborting the program if the folder cannot be made.
std::string bench_folder() {
  static const std::string folder = [] {
    std::string pattern = "/var/tmp/tavo-bench-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
  }();
  return folder;
}

// Writes to target + ".tmp" and loops because write may return a short count; a return of zero or
// less aborts. The file is fsynced and closed before the rename, so the bytes are on disk before
// the name points at them. The folder is fsynced after the rename so that the rename itself lasts,
// which means the target must sit directly in bench_folder().
void bare_write(const std::string& target, const std::string& bytes) {
  const std::string temporary = target + ".tmp";
  int fd = ::open(temporary.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) std::abort();
  std::size_t written = 0;
  while (written < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n <= 0) std::abort();
    written += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) std::abort();
  if (::rename(temporary.c_str(), target.c_str()) != 0) std::abort();
  int dir = ::open(bench_folder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0 || ::fsync(dir) != 0) std::abort();
  ::close(dir);
}

// Each iteration overwrites the same target with range(0) bytes of 'x'. For example, 100
// iterations at 4096 bytes report 409,600 bytes processed.
void BM_bare_write(benchmark::State& state) {
  const std::string bytes(static_cast<std::size_t>(state.range(0)), 'x');
  const std::string target = bench_folder() + "/bare.md";
  for (auto _ : state) bare_write(target, bytes);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void BM_write_file(benchmark::State& state) {
  const std::string bytes(static_cast<std::size_t>(state.range(0)), 'x');
  const std::string target = bench_folder() + "/durable.md";
  for (auto _ : state) {
    if (!tavo::vault::write_file(target, bytes)) std::abort();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

// The sizes are 4096, 65536 and 1048576 bytes, and the labels in main follow them by index.
constexpr std::int64_t kSizes[] = {4 << 10, 64 << 10, 1 << 20};

}  // namespace

BENCHMARK(BM_bare_write)->Arg(kSizes[0])->Arg(kSizes[1])->Arg(kSizes[2])->MinTime(0.2);
BENCHMARK(BM_write_file)->Arg(kSizes[0])->Arg(kSizes[1])->Arg(kSizes[2])->MinTime(0.2);

int main(int argc, char** argv) {
  tavo::bench::RatioReporter reporter;
  tavo::bench::run_interleaved(argc, argv, reporter);
  const char* labels[] = {"4 KiB", "64 KiB", "1 MiB"};
  // Each name has the form "BM_write_file/4096" and matches the reporter's key of function name,
  // "/" and argument.
  for (int i = 0; i < 3; ++i) {
    const std::string arg = std::to_string(kSizes[i]);
    reporter.print_ratio("BM_write_file/" + arg, "BM_bare_write/" + arg, labels[i]);
  }
  // This overload reports errors through the error code instead of throwing.
  std::error_code ignored;
  std::filesystem::remove_all(bench_folder(), ignored);
  return 0;
}
