// A burst of 10,000 file writes in a watched Vault against the same burst in an unwatched
// folder, measured side by side: how much the watcher slows the writer, how many events the
// burst produces, and how long after the last write the event arrives.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "watcher/vault_watchers.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// An odd round count makes median() return the actual middle run: index 2 of the five sorted
// values.
constexpr int kFiles = 10'000;
constexpr int kRounds = 5;

// Each iteration opens, writes and closes a new file through a temporary stream, so the timing
// covers 10,000 separate file creations.
double write_burst(const std::string& folder) {
  auto start = Clock::now();
  for (int i = 0; i < kFiles; ++i) {
    std::ofstream(folder + "/file-" + std::to_string(i) + ".md") << "burst";
  }
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Takes the vector by value, so sorting leaves the caller's order untouched.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Shared between the watcher's callback and main: the mutex guards `times`, and `arrived` wakes
// main on the first event.
struct EventLog {
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<Clock::time_point> times;
};

}  // namespace

int main() {
  std::string pattern = "/var/tmp/tavo-watch-bench-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) return 1;
  const std::string base = pattern;
  EventLog log;
  // The callback ignores the Vault id and the payload; it records only when each event arrived.
  tavo::desktop::VaultWatchers watchers([&log](std::string_view, const nlohmann::ordered_json&) {
    std::lock_guard lock(log.mutex);
    log.times.push_back(Clock::now());
    log.arrived.notify_all();
  });

  std::vector<double> unwatched, watched, delays;
  std::vector<double> event_counts;
  for (int round = 0; round < kRounds; ++round) {
    const std::string plain = base + "/plain-" + std::to_string(round);
    const std::string vault = base + "/vault-" + std::to_string(round);
    fs::create_directories(plain);
    fs::create_directories(vault);
    unwatched.push_back(write_burst(plain));

    if (!watchers.start("bench", vault)) return 1;
    {
      // Clearing after start() means anything recorded before this round's burst is not counted.
      std::lock_guard lock(log.mutex);
      log.times.clear();
    }
    watched.push_back(write_burst(vault));
    auto last_write = Clock::now();
    std::unique_lock lock(log.mutex);
    // Gives up after 30 seconds; `times` then stays empty, so no delay is recorded, but a count of
    // 0 still is.
    log.arrived.wait_for(lock, std::chrono::seconds(30), [&] { return !log.times.empty(); });
    lock.unlock();
    // The lock is released while sleeping so the callback can keep appending.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));  // let any later event arrive
    lock.lock();
    if (!log.times.empty()) {
      // Measured to the last event received, not the first, because a burst can arrive as several
      // events.
      delays.push_back(
          std::chrono::duration<double, std::milli>(log.times.back() - last_write).count());
    }
    event_counts.push_back(static_cast<double>(log.times.size()));
    lock.unlock();
    watchers.stop("bench");
    fs::remove_all(plain);
    fs::remove_all(vault);
  }
  fs::remove_all(base);

  std::printf("burst of %d writes: unwatched %.1f ms, watched %.1f ms (medians of %d)\n", kFiles,
              median(unwatched), median(watched), kRounds);
  std::printf("events per burst (median): %.0f\n", median(event_counts));
  if (!delays.empty()) {
    std::printf("delay from last write to its event (median): %.0f ms\n", median(delays));
  }
  std::printf("ratio watched_burst / unwatched_burst [10,000 writes]: %.2f\n",
              median(watched) / median(unwatched));
  return 0;
}
