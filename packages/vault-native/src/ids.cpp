/*
 * Builds identifiers and timestamp text. Random bytes from the platform's secure source get UUID
 * version and variant bits and are printed as 36 lower-case hex-and-hyphen characters. Epoch
 * seconds are split with std::chrono calendar types into a UTC date and time. Version-7 ids put
 * the big-endian millisecond clock first, so their text sorts by creation millisecond.
 */
#include "ids.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <span>

#include "platform/system.h"

namespace tavo::vault {

namespace {

std::string format_uuid(const std::array<std::uint8_t, 16>& b) {
  char text[37];
  std::snprintf(text, sizeof text,
                "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0],
                b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13],
                b[14], b[15]);
  // snprintf writes 36 characters plus the terminator into the 37-byte buffer, and the string
  // takes exactly those 36.
  return std::string(text, 36);
}

}  // namespace

std::string uuid_v7_from(std::uint64_t unix_ms, const std::uint8_t (&random)[10]) {
  std::array<std::uint8_t, 16> b{};
  // Big-endian low 48 bits: 0x010203040506 gives bytes 01 02 03 04 05 06, and any higher bits are
  // dropped.
  for (int i = 0; i < 6; ++i) b[i] = static_cast<std::uint8_t>(unix_ms >> (8 * (5 - i)));
  for (int i = 0; i < 10; ++i) b[6 + i] = random[i];
  // Keeps the low four random bits of byte 6, and the next line keeps the low six of byte 8.
  b[6] = static_cast<std::uint8_t>(0x70 | (b[6] & 0x0f));  // version 7
  b[8] = static_cast<std::uint8_t>(0x80 | (b[8] & 0x3f));  // RFC 9562 variant
  return format_uuid(b);
}

std::string new_uuid_v7() {
  std::uint8_t random[10];
  platform::secure_random(std::span<std::uint8_t>(random, sizeof random));
  // Nanoseconds divided by one million give milliseconds.
  return uuid_v7_from(platform::system_time_ns() / 1'000'000, random);
}

std::string new_uuid_v4() {
  std::array<std::uint8_t, 16> b{};
  platform::secure_random(b);
  b[6] = static_cast<std::uint8_t>(0x40 | (b[6] & 0x0f));
  b[8] = static_cast<std::uint8_t>(0x80 | (b[8] & 0x3f));
  return format_uuid(b);
}

std::string format_utc_time(std::int64_t unix_seconds) {
  // Times before the epoch print as 1970-01-01T00:00:00Z.
  if (unix_seconds < 0) unix_seconds = 0;
  using namespace std::chrono;
  sys_seconds instant{seconds{unix_seconds}};
  auto day = floor<days>(instant);
  year_month_day ymd{day};
  hh_mm_ss<seconds> tod{instant - day};
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02ld:%02ld:%02lldZ", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<long>(tod.hours().count()), static_cast<long>(tod.minutes().count()),
                static_cast<long long>(tod.seconds().count()));
  return text;
}

std::string current_utc_time() { return format_utc_time(platform::system_time_seconds()); }

}  // namespace tavo::vault
