// Small UTF-8 routines for texts the library reads from documents and the file system:
// Unicode White_Space recognition and trimming, and lossy repair of invalid UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tavo::vault {

// One decoded code point and the number of bytes it took. Invalid or truncated
// sequences decode as a single byte with `valid` false, so a scan always advances.
struct DecodedCodePoint {
  char32_t value = 0;
  std::size_t length = 1;
  bool valid = false;
};

DecodedCodePoint decode_utf8_at(std::string_view text, std::size_t offset);

// The Unicode White_Space property (U+0009–U+000D, U+0020, U+0085, U+00A0, U+1680,
// U+2000–U+200A, U+2028, U+2029, U+202F, U+205F, U+3000).
bool is_unicode_whitespace(char32_t code_point);

// Byte offset of the first code point that is not White_Space (text.size() when none).
std::size_t skip_unicode_whitespace(std::string_view text);
bool is_all_unicode_whitespace(std::string_view text);
// Empty, or nothing but White_Space.
inline bool is_blank_text(std::string_view text) { return is_all_unicode_whitespace(text); }
std::string_view trim_unicode_whitespace(std::string_view text);

// The length of the longest prefix that is valid UTF-8 (text.size() for valid text).
std::size_t valid_utf8_prefix(std::string_view text);
inline bool is_valid_utf8(std::string_view text) { return valid_utf8_prefix(text) == text.size(); }

// Replaces every maximal invalid subsequence by U+FFFD; valid text is returned unchanged.
std::string to_valid_utf8(std::string_view text);

}  // namespace tavo::vault
