// Identifiers and instants shared by every record the library writes: version-4 and
// version-7 UUIDs from the secure random source, and RFC 3339 UTC times in whole seconds.
#pragma once

#include <cstdint>
#include <string>

namespace tavo::vault {

// Canonical lower-case hyphenated 36-character form.
std::string new_uuid_v7();
std::string new_uuid_v4();
// Builds a version-7 UUID for a given millisecond timestamp and random bytes (for tests).
std::string uuid_v7_from(std::uint64_t unix_ms, const std::uint8_t (&random)[10]);

// "YYYY-MM-DDTHH:MM:SSZ".
std::string format_utc_time(std::int64_t unix_seconds);
std::string current_utc_time();

}  // namespace tavo::vault
