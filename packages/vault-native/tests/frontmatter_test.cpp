/*
 * Pins the frontmatter rules for Markdown documents. read_frontmatter finds a fenced block on the
 * first line, lists its top-level keys, extracts and validates the tavo_id identity, and stops at
 * the first rule a line breaks. give_identity adds or fills an identity while keeping every other
 * byte, and the new-document helpers build the starting text. The _with variants take a fixed
 * identity, so the exact bytes can be compared.
 */
#include "frontmatter.h"

#include <gtest/gtest.h>

namespace tavo::vault {
namespace {

// Identities are doc_ followed by 36 lower-case hex characters in hyphenated groups, 40 bytes in
// all. kOtherId differs from kId only in its variant digit.
constexpr std::string_view kId = "doc_01890a5d-ac96-7ab2-80e2-4536629c90d6";
constexpr std::string_view kOtherId = "doc_01890a5d-ac96-7ab2-b0e2-4536629c90d6";
constexpr std::string_view kNewId = "doc_0192f0c1-1e1f-7d2e-9a3b-0123456789ab";

std::string with_id(std::string_view before, std::string_view after) {
  return std::string(before) + std::string(kId) + std::string(after);
}

// Builds the message for a line that is not a key: the line with surrounding whitespace removed,
// in double quotes, followed by the fixed suffix. For example, "this is prose  " is quoted as
// "this is prose".
std::string not_a_key(std::string_view trimmed_line) {
  return "\"" + std::string(trimmed_line) + "\"" + std::string(kFrontmatterNotAKeySuffix);
}

// Invalid cases still list the keys collected before the failing line. The identity is set only
// when a valid top-level one was found.
struct ReadCase {
  std::string name;
  std::string text;
  FrontmatterState state;
  std::vector<std::string> keys;
  std::optional<std::string> identity;
  std::optional<std::string> message;
};

using S = FrontmatterState;
const std::string kBom = "\xEF\xBB\xBF";
const std::string kNbsp = "\xC2\xA0";

// The opening fence must be the first line, so a byte-order mark hides it. The opening fence may
// end in blanks, tabs or Unicode whitespace, while the closing fence accepts only blanks and tabs.
// A key may start with a letter or underscore but not a digit, and needs a colon followed by a
// space or the line end. Tab indentation is an error on nested lines, but not on comments or
// whitespace-only lines.
std::vector<ReadCase> read_cases() {
  // Identity values may be bare, or in matching quotes with blanks around them. An empty value or
  // empty quotes reads as no identity. A second top-level tavo_id is an error even when empty,
  // while other keys may repeat and an indented tavo_id is nested content. The value is judged
  // only after the lines are scanned, so a prose line is reported ahead of a bad identity.
  const std::string id(kId);
  return {
      {"no block", "# Title\n\ntext\n", S::None, {}, {}, {}},
      {"empty text", "", S::None, {}, {}, {}},
      {"fence not on first line", "\n---\na: b\n---\n", S::None, {}, {}, {}},
      {"byte-order mark before fence",
       kBom + with_id("---\ntavo_id: ", "\n---\n"),
       S::None,
       {},
       {},
       {}},
      {"opening fence with a letter after a blank", "--- x\na: b\n---\n", S::None, {}, {}, {}},
      {"simple block", "---\ntitle: A\n---\nbody\n", S::Parsed, {"title"}, {}, {}},
      {"empty block", "---\n---\n", S::Parsed, {}, {}, {}},
      {"trailing blanks and tabs on both fences",
       "---  \t\ntitle: A\n--- \t \nbody",
       S::Parsed,
       {"title"},
       {},
       {}},
      {"unicode whitespace after the opening fence",
       "---" + kNbsp + "\na: b\n---\n",
       S::Parsed,
       {"a"},
       {},
       {}},
      {"unicode whitespace does not close",
       "---\na: b\n---" + kNbsp + "\n",
       S::Invalid,
       {},
       {},
       std::string(kFrontmatterNeverClosed)},
      {"fence with a blank and a letter does not close",
       "---\na: b\n--- x\n",
       S::Invalid,
       {},
       {},
       std::string(kFrontmatterNeverClosed)},
      {"only an opening fence", "---", S::Invalid, {}, {}, std::string(kFrontmatterNeverClosed)},
      {"identity", with_id("---\ntavo_id: ", "\n---\n"), S::Parsed, {"tavo_id"}, id, {}},
      {"identity in double quotes",
       with_id("---\ntavo_id: \"", "\"\n---\n"),
       S::Parsed,
       {"tavo_id"},
       id,
       {}},
      {"identity in single quotes",
       with_id("---\ntavo_id: '", "'\n---\n"),
       S::Parsed,
       {"tavo_id"},
       id,
       {}},
      {"identity with extra blanks",
       with_id("---\ntavo_id:   ", "  \n---\n"),
       S::Parsed,
       {"tavo_id"},
       id,
       {}},
      {"mismatched quotes",
       with_id("---\ntavo_id: \"", "'\n---\n"),
       S::Invalid,
       {"tavo_id"},
       {},
       std::string(kFrontmatterInvalidIdentity)},
      {"upper-case digits",
       "---\ntavo_id: doc_01890A5D-ac96-7ab2-80e2-4536629c90d6\n---\n",
       S::Invalid,
       {"tavo_id"},
       {},
       std::string(kFrontmatterInvalidIdentity)},
      {"identity followed by a comment",
       with_id("---\ntavo_id: ", " # mine\n---\n"),
       S::Invalid,
       {"tavo_id"},
       {},
       std::string(kFrontmatterInvalidIdentity)},
      {"empty identity", "---\ntitle: A\ntavo_id:\n---\n", S::Parsed, {"title", "tavo_id"}, {}, {}},
      {"identity of empty quotes", "---\ntavo_id: ''\n---\n", S::Parsed, {"tavo_id"}, {}, {}},
      {"identity line with a tab after the colon",
       with_id("---\ntavo_id:\t", "\n---\n"),
       S::Invalid,
       {},
       {},
       not_a_key(with_id("tavo_id:\t", ""))},
      {"CRLF document",
       with_id("---\r\ntitle: A\r\ntavo_id: ", "\r\n---\r\nbody\r\n"),
       S::Parsed,
       {"title", "tavo_id"},
       id,
       {}},
      {"CRLF document without identity",
       "---\r\ntitle: A\r\n---\r\n",
       S::Parsed,
       {"title"},
       {},
       {}},
      {"tab in a nested line",
       "---\ntags:\n\t- a\n---\n",
       S::Invalid,
       {"tags"},
       {},
       std::string(kFrontmatterTabIndent)},
      {"tab after spaces in a nested line",
       "---\ntags:\n  \t- a\n---\n",
       S::Invalid,
       {"tags"},
       {},
       std::string(kFrontmatterTabIndent)},
      {"tab-indented comment is a comment", "---\n\t# note\na: b\n---\n", S::Parsed, {"a"}, {}, {}},
      {"whitespace-only line with a tab is skipped",
       "---\n \t \na: b\n---\n",
       S::Parsed,
       {"a"},
       {},
       {}},
      {"indented identity is nested content",
       with_id("---\nmeta:\n  tavo_id: ", "\n---\n"),
       S::Parsed,
       {"meta"},
       {},
       {}},
      {"indented identity does not count twice",
       with_id("---\nmeta:\n  tavo_id: x\ntavo_id: ", "\n---\n"),
       S::Parsed,
       {"meta", "tavo_id"},
       id,
       {}},
      {"duplicate identity",
       with_id("---\ntavo_id: ", "\ntavo_id: ") + "\n---\n",
       S::Invalid,
       {"tavo_id", "tavo_id"},
       {},
       std::string(kFrontmatterDuplicateIdentity)},
      {"duplicate empty identity",
       "---\ntavo_id:\ntavo_id: \n---\n",
       S::Invalid,
       {"tavo_id", "tavo_id"},
       {},
       std::string(kFrontmatterDuplicateIdentity)},
      {"duplicate other keys are fine", "---\na: 1\na: 2\n---\n", S::Parsed, {"a", "a"}, {}, {}},
      {"comments, blanks, sequence items and key shapes",
       "---\n# c\n" + kNbsp + "# c\n\n   \n- item\nkey-with_dash: v\n_under: x\nK9:\n---\n",
       S::Parsed,
       {"key-with_dash", "_under", "K9"},
       {},
       {}},
      {"prose line", "---\nthis is prose  \n---\n", S::Invalid, {}, {}, not_a_key("this is prose")},
      {"value without a blank after the colon",
       "---\nurl:http://x\n---\n",
       S::Invalid,
       {},
       {},
       not_a_key("url:http://x")},
      {"key starting with a digit", "---\n1a: b\n---\n", S::Invalid, {}, {}, not_a_key("1a: b")},
      {"key with a blank before the colon",
       "---\na : b\n---\n",
       S::Invalid,
       {},
       {},
       not_a_key("a : b")},
      {"hyphen without a blank", "---\n-item\n---\n", S::Invalid, {}, {}, not_a_key("-item")},
      {"line led by unicode whitespace",
       "---\n" + kNbsp + "a: b\n---\n",
       S::Invalid,
       {},
       {},
       not_a_key("a: b")},
      // The first rule that fails ends the reading.
      {"tab error before a later duplicate",
       "---\ntavo_id: x\n\tfoo\ntavo_id: y\n---\n",
       S::Invalid,
       {"tavo_id"},
       {},
       std::string(kFrontmatterTabIndent)},
      {"bad line before the identity check",
       "---\ntavo_id: bad\nprose\n---\n",
       S::Invalid,
       {"tavo_id"},
       {},
       not_a_key("prose")},
      {"body lines after the closing fence are not read",
       "---\na: b\n---\n\tprose: x\n",
       S::Parsed,
       {"a"},
       {},
       {}},
  };
}

// Each case also checks that document_identity_of agrees with the full reading's identity.
TEST(FrontmatterReaderTest, ReadsEveryDocumentInTheTable) {
  for (const ReadCase& c : read_cases()) {
    SCOPED_TRACE(c.name);
    const FrontmatterReading reading = read_frontmatter(c.text);
    EXPECT_EQ(reading.state, c.state);
    EXPECT_EQ(reading.keys, c.keys);
    EXPECT_EQ(reading.identity, c.identity);
    EXPECT_EQ(reading.message, c.message);
    EXPECT_EQ(document_identity_of(c.text), c.identity);
  }
}

// The cases accept version digit 7 with variant digits 8, 9, a and b, and reject variant c and
// version 4. The prefix must be exactly the lower-case doc_.
TEST(FrontmatterReaderTest, ValidatesIdentities) {
  struct Case {
    std::string value;
    bool valid;
  } cases[] = {
      {std::string(kId), true},
      {"doc_01890a5d-ac96-7ab2-90e2-4536629c90d6", true},
      {"doc_01890a5d-ac96-7ab2-a0e2-4536629c90d6", true},
      {std::string(kOtherId), true},
      {"doc_01890a5d-ac96-7ab2-c0e2-4536629c90d6", false},  // variant c
      {"doc_01890a5d-ac96-4ab2-80e2-4536629c90d6", false},  // version 4
      {"doc_01890A5D-ac96-7ab2-80e2-4536629c90d6", false},  // upper case
      {"doc_01890a5d-ac96-7ab2-80e2-4536629c90dg", false},  // not hex
      {"doc_01890a5d_ac96-7ab2-80e2-4536629c90d6", false},  // hyphen missing
      {"DOC_01890a5d-ac96-7ab2-80e2-4536629c90d6", false},
      {"id__01890a5d-ac96-7ab2-80e2-4536629c90d6", false},
      {"doc_01890a5d-ac96-7ab2-80e2-4536629c90d", false},    // 39 bytes
      {"doc_01890a5d-ac96-7ab2-80e2-4536629c90d6a", false},  // 41 bytes
      {"01890a5d-ac96-7ab2-80e2-4536629c90d6", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_valid_identity(c.value), c.valid) << c.value;
}

TEST(FrontmatterReaderTest, NewIdentitiesAreValidAndDistinct) {
  const std::string a = new_document_identity();
  const std::string b = new_document_identity();
  EXPECT_TRUE(is_valid_identity(a)) << a;
  EXPECT_TRUE(is_valid_identity(b)) << b;
  EXPECT_NE(a, b);
}

// The .md extension matches in any letter case, and a name that is only .md counts. md without a
// dot, or .mdx, does not.
TEST(FrontmatterReaderTest, OnlyMarkdownNamesCarryIdentities) {
  for (std::string_view yes : {"a.md", "Notes/Idea.MD", "x.Md", ".md"}) {
    EXPECT_TRUE(is_markdown_path(yes)) << yes;
  }
  for (std::string_view no : {"a.canvas", "md", "a.mdx", "a.m", "Notes/md", ""}) {
    EXPECT_FALSE(is_markdown_path(no)) << no;
  }
}

struct GiveCase {
  std::string name;
  std::string text;
  std::string expected;
};

std::vector<GiveCase> give_cases() {
  const std::string id(kId);
  const std::string fresh(kNewId);
  // With no block, the new block is prepended with LF endings and a blank line, so a byte-order
  // mark or CRLF text stays unchanged behind it. Inside an existing block, the identity line
  // becomes the first line after the opening fence and uses the block's own line ending. An empty
  // top-level tavo_id is filled in place, with its trailing blanks dropped, and a valid identity
  // leaves the text as it was.
  const std::string new_block = "---\ntavo_id: " + fresh + "\n---\n\n";
  return {
      {"no block", "Hello\n", new_block + "Hello\n"},
      {"empty text", "", new_block},
      {"byte-order mark stays behind the new block", kBom + "---\na: b\n---\n",
       new_block + kBom + "---\na: b\n---\n"},
      {"CRLF text without a block gets an LF block", "One\r\nTwo\r\n",
       new_block + "One\r\nTwo\r\n"},
      {"block without identity", "---\ntitle: A\n---\nBody\n",
       "---\ntavo_id: " + fresh + "\ntitle: A\n---\nBody\n"},
      {"CRLF block without identity", "---\r\ntitle: A\r\n---\r\nBody\r\n",
       "---\r\ntavo_id: " + fresh + "\r\ntitle: A\r\n---\r\nBody\r\n"},
      {"opening fence with trailing blanks", "---  \ntitle: A\n---\n",
       "---  \ntavo_id: " + fresh + "\ntitle: A\n---\n"},
      {"empty block", "---\n---\n", "---\ntavo_id: " + fresh + "\n---\n"},
      {"declared identity stays", with_id("---\ntavo_id: '", "'\n---\nx"),
       with_id("---\ntavo_id: '", "'\n---\nx")},
      {"empty identity filled in place, indented one left alone",
       "---\ntitle: A\ntavo_id:\nmeta:\n  tavo_id:\n---\nBody\n",
       "---\ntitle: A\ntavo_id: " + fresh + "\nmeta:\n  tavo_id:\n---\nBody\n"},
      {"empty CRLF identity with trailing blanks keeps CRLF",
       "---\r\ntavo_id:   \r\nb: c\r\n---\r\n", "---\r\ntavo_id: " + fresh + "\r\nb: c\r\n---\r\n"},
      {"identity of empty quotes is filled", "---\ntavo_id: \"\"\n---\n",
       "---\ntavo_id: " + fresh + "\n---\n"},
      {"empty identity as the last line without a line end", "---\ntavo_id:\n---",
       "---\ntavo_id: " + fresh + "\n---"},
  };
}

TEST(GiveIdentityTest, ProducesTheExactBytes) {
  for (const GiveCase& c : give_cases()) {
    SCOPED_TRACE(c.name);
    // Notes/a.md is the path that any refusal would carry.
    const Result<std::string> given = give_identity_with(c.text, "Notes/a.md", kNewId);
    ASSERT_TRUE(given.has_value()) << given.error().detail.value_or("");
    EXPECT_EQ(*given, c.expected);
  }
}

// give_identity draws its own identity, so the expected text is rebuilt from whatever the reader
// finds.
TEST(GiveIdentityTest, GeneratesAFreshIdentityTheReaderFinds) {
  const Result<std::string> given = give_identity("---\r\ntitle: A\r\n---\r\nBody", "a.md");
  ASSERT_TRUE(given.has_value());
  const std::optional<std::string> identity = document_identity_of(*given);
  ASSERT_TRUE(identity.has_value());
  EXPECT_TRUE(is_valid_identity(*identity));
  EXPECT_EQ(*given, "---\r\ntavo_id: " + *identity + "\r\ntitle: A\r\n---\r\nBody");
}

TEST(GiveIdentityTest, RefusesBlocksItCannotSafelyChange) {
  // Each reason the reader gives for an Invalid block becomes a refusal whose detail wraps that
  // reason in the fixed prefix and suffix, with the document path attached.
  const std::string prefix(kUnsafeFrontmatterPrefix);
  const std::string suffix(kUnsafeFrontmatterSuffix);
  struct Case {
    std::string text;
    std::string reason;
  } cases[] = {
      {"---\ntags:\n\t- a\n---\n", std::string(kFrontmatterTabIndent)},
      {"---\ntitle: A\n", std::string(kFrontmatterNeverClosed)},
      {"---\ntavo_id: doc_nope\n---\n", std::string(kFrontmatterInvalidIdentity)},
      {"---\ntavo_id:\ntavo_id:\n---\n", std::string(kFrontmatterDuplicateIdentity)},
      {"---\nprose\n---\n", not_a_key("prose")},
  };
  for (const Case& c : cases) {
    const Result<std::string> given = give_identity_with(c.text, "Notes/a.md", kNewId);
    ASSERT_FALSE(given.has_value()) << c.text;
    EXPECT_EQ(given.error(), VaultError::make(VaultErrorCode::UnsupportedFilesystem,
                                              prefix + c.reason + suffix, "Notes/a.md"));
    EXPECT_EQ(*given.error().detail,
              "This document's frontmatter is not something TAVO can safely add an identity to (" +
                  c.reason + "). Nothing was created, and the text is unchanged.");
  }
}

TEST(GiveIdentityTest, FillingRefusesWhenNoDeclaringLineIsInTheBlock) {
  // Only a top-level `tavo_id:` line inside the block may be filled; indented ones and
  // lines after the block are never touched.
  for (std::string_view text : {"---\nmeta:\n  tavo_id:\n---\n", "---\na: b\n---\ntavo_id:\n",
                                "no block\ntavo_id:\n", "---\ntavo_id:\n"}) {
    // A block that never closes is refused too. All four refusals share one message and keep the
    // given path.
    const Result<std::string> filled = fill_empty_identity(text, "a.md", kNewId);
    ASSERT_FALSE(filled.has_value()) << text;
    EXPECT_EQ(filled.error().code, VaultErrorCode::UnsupportedFilesystem);
    EXPECT_EQ(*filled.error().detail,
              "This document declares an identity TAVO could not locate to fill. Nothing was "
              "created, and the text is unchanged.");
    EXPECT_EQ(filled.error().path, "a.md");
  }
}

// The title is the file stem: the last component after / or \, with a trailing .md removed in
// either letter case. chapter.one keeps its inner dot, and a name that is only .md keeps it whole.
// A byte that is not valid UTF-8 becomes the replacement character U+FFFD, and an empty path gives
// Untitled.
TEST(NewDocumentTextTest, HeadsTheDocumentWithTheFileStem) {
  struct Case {
    std::string path;
    std::string title;
  } cases[] = {
      {"Notes/Idea.md", "Idea"},
      {"Idea.MD", "Idea"},
      {"Drafts/chapter.one.md", "chapter.one"},
      {"Notes\\Deep\\Plan.md", "Plan"},
      {"Notes/Ohne Endung", "Ohne Endung"},
      {".md", ".md"},
      {"Caf\xE9.md", "Caf\xEF\xBF\xBD"},
      {"", "Untitled"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(new_document_text_with(c.path, kNewId),
              "---\ntavo_id: " + std::string(kNewId) + "\n---\n\n# " + c.title + "\n")
        << c.path;
  }
  // new_document_text draws a fresh identity, and the heading comes from a.md's stem.
  const std::string fresh = new_document_text("a.md");
  const std::optional<std::string> identity = document_identity_of(fresh);
  ASSERT_TRUE(identity.has_value());
  EXPECT_EQ(fresh, "---\ntavo_id: " + *identity + "\n---\n\n# a\n");
}

}  // namespace
}  // namespace tavo::vault
