// Process-level facts the library needs from the operating system: the process id,
// the wall clock and a secure random source.
#pragma once

#include <cstdint>
#include <span>

namespace tavo::vault::platform {

long process_id();
// Nanoseconds since the Unix epoch; 0 when the clock reads earlier than the epoch.
std::uint64_t system_time_ns();
// Seconds since the Unix epoch; 0 when the clock reads earlier than the epoch.
std::int64_t system_time_seconds();
// Fills the buffer from the kernel's secure random source (getrandom). Blocks only
// before the kernel's pool is first initialised.
void secure_random(std::span<std::uint8_t> out);

}  // namespace tavo::vault::platform
