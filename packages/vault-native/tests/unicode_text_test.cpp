/*
 * Checks two text helpers. to_valid_utf8 must keep well-formed UTF-8 unchanged and put the
 * replacement sequence r in place of each broken sequence. The trimming helpers must strip
 * whitespace characters only from the ends, leaving invalid bytes and other characters in place.
 */
#include "unicode_text.h"

#include <gtest/gtest.h>

namespace tavo::vault {
namespace {

TEST(UnicodeTextTest, RepairsInvalidUtf8WithOneReplacementPerBrokenSequence) {
  const std::string r = "\xEF\xBF\xBD";
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {"plain", "plain"},
      {"Caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x93\x9D", "Caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x93\x9D"},
      {"a\xFF"
       "b",
       "a" + r + "b"},
      {"\xC3", r},      // truncated two-byte sequence
      {"\xE2\x80", r},  // truncated three-byte sequence: one replacement
      {"\xE2\x80"
       "x",
       r + "x"},
      {"\xC0\xAF", r + r},                  // overlong form
      {"\xED\xA0\x80", r + r + r},          // surrogate
      {"\xF4\x90\x80\x80", r + r + r + r},  // above U+10FFFF
      {"\x80\x80", r + r},                  // stray continuation bytes
  };
  // The input is streamed with any mismatch, so a failing case can be told apart from the others.
  for (const Case& c : cases) EXPECT_EQ(to_valid_utf8(c.in), c.out) << c.in;
}

TEST(UnicodeTextTest, TrimsUnicodeWhitespaceOnly) {
  EXPECT_EQ(trim_unicode_whitespace(" \t\xC2\xA0x y\xE3\x80\x80\r\n"), "x y");
  EXPECT_EQ(trim_unicode_whitespace("\xE2\x80\x8Bx"), "\xE2\x80\x8Bx");  // zero-width space
  EXPECT_EQ(trim_unicode_whitespace("\xFFx\xFF"), "\xFFx\xFF");
  EXPECT_EQ(trim_unicode_whitespace(" \xE2\x80\xA8 "), "");
  EXPECT_TRUE(is_all_unicode_whitespace("\xC2\x85\xE1\x9A\x80\xE2\x80\xAF"));
  // A lone lead byte is not whitespace, so the whole check fails rather than skipping it.
  EXPECT_FALSE(is_all_unicode_whitespace(" \xC2"));
}

}  // namespace
}  // namespace tavo::vault
