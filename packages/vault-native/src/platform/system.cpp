/*
 * Thin wrappers for the process id, the wall clock clamped at the epoch, and kernel random bytes.
 */
#include "system.h"

#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <sys/random.h>
#include <unistd.h>

namespace tavo::vault::platform {

long process_id() { return static_cast<long>(::getpid()); }

std::uint64_t system_time_ns() {
  auto since = std::chrono::system_clock::now().time_since_epoch();
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
  return ns < 0 ? 0 : static_cast<std::uint64_t>(ns);
}

std::int64_t system_time_seconds() {
  auto since = std::chrono::system_clock::now().time_since_epoch();
  auto s = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  return s < 0 ? 0 : static_cast<std::int64_t>(s);
}

void secure_random(std::span<std::uint8_t> out) {
  std::size_t filled = 0;
  while (filled < out.size()) {
    // getrandom can fill less than asked, so the loop continues from where the last call stopped
    // until the span is full; with flags 0 it waits for the pool to be ready.
    ssize_t n = ::getrandom(out.data() + filled, out.size() - filled, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      // getrandom cannot fail otherwise on a kernel that has it; there is no weaker fallback.
      std::abort();
    }
    filled += static_cast<std::size_t>(n);
  }
}

}  // namespace tavo::vault::platform
