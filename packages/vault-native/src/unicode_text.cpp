/*
 * Holds UTF-8 helpers built on decode_utf8_at, which decodes one code point or reports how many
 * bytes form an invalid sequence. The whitespace, prefix and repair functions all walk forward by
 * the returned length. That length is at least 1, so every loop makes progress even on broken
 * input.
 */
#include "unicode_text.h"

#include <cstdint>
#include <cstring>

namespace tavo::vault {

namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// Continuation bytes have the bit pattern 10xxxxxx.
bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The accepted range of the second byte for a given lead byte (RFC 3629 table), which
// rules out overlong forms, surrogates and values above U+10FFFF.
bool second_byte_fits(unsigned char lead, unsigned char second) {
  switch (lead) {
    case 0xE0:
      return second >= 0xA0 && second <= 0xBF;
    case 0xED:
      return second >= 0x80 && second <= 0x9F;
    case 0xF0:
      return second >= 0x90 && second <= 0xBF;
    case 0xF4:
      return second >= 0x80 && second <= 0x8F;
    default:
      return is_continuation(second);
  }
}

// Returns 0 for continuation bytes, for 0xC0 and 0xC1, whose two-byte forms are all overlong, and
// for 0xF5 through 0xFF.
std::size_t sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

}  // namespace

// The caller must keep offset below text.size(). Examples: C3 A9 gives 0xE9 with length 2; E0 80
// fails the second-byte check and gives invalid with length 1; a truncated E2 82 at the end gives
// invalid with length 2.
DecodedCodePoint decode_utf8_at(std::string_view text, std::size_t offset) {
  const auto lead = static_cast<unsigned char>(text[offset]);
  const std::size_t length = sequence_length(lead);
  if (length == 1) return {lead, 1, true};
  if (length == 0) return {0, 1, false};
  // Count how many bytes belong to the (possibly broken) sequence: the maximal subpart.
  std::size_t taken = 1;
  while (taken < length && offset + taken < text.size()) {
    const auto byte = static_cast<unsigned char>(text[offset + taken]);
    const bool fits = taken == 1 ? second_byte_fits(lead, byte) : is_continuation(byte);
    if (!fits) break;
    ++taken;
  }
  if (taken < length) return {0, taken, false};
  // The mask 0xFF >> (length + 1) keeps 5, 4 or 3 payload bits of the lead byte for lengths 2, 3
  // or 4.
  char32_t value = lead & (0xFF >> (length + 1));
  for (std::size_t i = 1; i < length; ++i) {
    value = (value << 6) | (static_cast<unsigned char>(text[offset + i]) & 0x3F);
  }
  return {value, length, true};
}

bool is_unicode_whitespace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Returns the byte offset of the first code point that is invalid or not whitespace.
std::size_t skip_unicode_whitespace(std::string_view text) {
  std::size_t offset = 0;
  while (offset < text.size()) {
    const DecodedCodePoint cp = decode_utf8_at(text, offset);
    if (!cp.valid || !is_unicode_whitespace(cp.value)) break;
    offset += cp.length;
  }
  return offset;
}

bool is_all_unicode_whitespace(std::string_view text) {
  return skip_unicode_whitespace(text) == text.size();
}

// Invalid bytes count as content, so they are kept; trailing whitespace is cut only after the last
// content code point.
std::string_view trim_unicode_whitespace(std::string_view text) {
  text.remove_prefix(skip_unicode_whitespace(text));
  // Scan forward, remembering where the last non-whitespace code point ended, because
  // UTF-8 cannot be decoded reliably from the end.
  std::size_t end = 0;
  std::size_t offset = 0;
  while (offset < text.size()) {
    const DecodedCodePoint cp = decode_utf8_at(text, offset);
    offset += cp.length;
    if (!cp.valid || !is_unicode_whitespace(cp.value)) end = offset;
  }
  return text.substr(0, end);
}

// Returns the length in bytes of the longest valid prefix. memcpy reads the eight bytes without an
// alignment requirement, and the mask tests the top bit of every byte at once.
std::size_t valid_utf8_prefix(std::string_view text) {
  std::size_t offset = 0;
  while (offset < text.size()) {
    // Names and texts are mostly ASCII: step over it eight bytes at a time, without decoding.
    if (std::uint64_t word = 0; offset + sizeof word <= text.size()) {
      std::memcpy(&word, text.data() + offset, sizeof word);
      if ((word & 0x8080808080808080ULL) == 0) {
        offset += sizeof word;
        continue;
      }
    }
    if (static_cast<unsigned char>(text[offset]) < 0x80) {
      ++offset;
      continue;
    }
    const DecodedCodePoint cp = decode_utf8_at(text, offset);
    if (!cp.valid) break;
    offset += cp.length;
  }
  return offset;
}

// Valid input is returned as an unchanged copy. Otherwise each invalid stretch that decode_utf8_at
// reports is replaced by a single kReplacementCharacter.
std::string to_valid_utf8(std::string_view text) {
  std::size_t offset = valid_utf8_prefix(text);
  if (offset == text.size()) return std::string(text);
  std::string out;
  out.reserve(text.size() + kReplacementCharacter.size());
  out.append(text.substr(0, offset));
  while (offset < text.size()) {
    const DecodedCodePoint cp = decode_utf8_at(text, offset);
    if (cp.valid) {
      out.append(text.substr(offset, cp.length));
    } else {
      out.append(kReplacementCharacter);
    }
    offset += cp.length;
  }
  return out;
}

}  // namespace tavo::vault
