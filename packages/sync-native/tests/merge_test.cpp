/*
 * Tests the pure merge-side helpers: the three-way line merge, the names given to conflict copies,
 * and the fresh identity a Markdown conflict copy receives. The merge cases form a table that
 * every test runs with ours and theirs swapped, so a clean result must not depend on which side is
 * which. Large and random documents check that edits on the two sides merge when at least one
 * unchanged line separates them and fail as a whole once any pair touches. The conflict-name tests
 * pin the local time zone through `LocalZone`, because the copy name carries the local minute, and
 * pass a predicate that answers which names are already taken. The identity tests check that only
 * the frontmatter's declared identity changes, byte for byte.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "frontmatter.h"
#include "merge/conflict_names.h"
#include "merge/line_merge.h"
#include "paths.h"

namespace tavo::sync {
namespace {

// ---------------------------------------------------------------------------------------
// Three-way line merge

struct MergeCase {
  const char* name;
  std::string base, ours, theirs;
  bool clean;
  // Empty when the merge is not clean, since the merge result then carries no text.
  std::string merged;  // expected when clean
};

std::vector<MergeCase> merge_cases() {
  const std::string abcde = "a\nb\nc\nd\ne\n";
  // Only lines that differ from the base count as edits; a change that ends its line with CRLF
  // instead of LF is an edit too, and a last line without a newline is a line of its own.
  return {
      {"only ours changed", abcde, "a\nB\nc\nd\ne\n", abcde, true, "a\nB\nc\nd\ne\n"},
      {"only theirs changed", abcde, abcde, "a\nb\nc\nD\ne\n", true, "a\nb\nc\nD\ne\n"},
      {"identical change on both", abcde, "a\nX\nc\nd\ne\n", "a\nX\nc\nd\ne\n", true,
       "a\nX\nc\nd\ne\n"},
      {"identical change plus a separate one", abcde, "a\nX\nc\nd\nE\n", "a\nX\nc\nd\ne\n", true,
       "a\nX\nc\nd\nE\n"},
      {"start and end", abcde, "A\nb\nc\nd\ne\n", "a\nb\nc\nd\nE\n", true, "A\nb\nc\nd\nE\n"},
      {"middle and end", abcde, "a\nb\nC\nd\ne\n", "a\nb\nc\nd\nE\n", true, "a\nb\nC\nd\nE\n"},
      {"insertions at different places", abcde, "a\nnew1\nb\nc\nd\ne\n", "a\nb\nc\nd\nnew2\ne\n",
       true, "a\nnew1\nb\nc\nd\nnew2\ne\n"},
      {"insert at start and append at end", abcde, "top\na\nb\nc\nd\ne\n",
       "a\nb\nc\nd\ne\nbottom\n", true, "top\na\nb\nc\nd\ne\nbottom\n"},
      {"same line changed differently", abcde, "a\nb\nOURS\nd\ne\n", "a\nb\nTHEIRS\nd\ne\n", false,
       ""},
      {"overlapping ranges", abcde, "a\nX\nY\nd\ne\n", "a\nb\nZ\nW\ne\n", false, ""},
      {"identical change overlapped by a wider one", abcde, "a\nX\nc\nd\ne\n", "a\nX\nY\nd\ne\n",
       false, ""},
      {"adjacent lines", abcde, "a\nB\nc\nd\ne\n", "a\nb\nC\nd\ne\n", false, ""},
      {"one unchanged line between edits", abcde, "a\nB\nc\nd\ne\n", "a\nb\nc\nD\ne\n", true,
       "a\nB\nc\nD\ne\n"},
      {"different insertions at the same place", abcde, "a\nb\nours\nc\nd\ne\n",
       "a\nb\ntheirs\nc\nd\ne\n", false, ""},
      {"identical insertions at the same place", abcde, "a\nb\nnew\nc\nd\ne\n",
       "a\nb\nnew\nc\nd\ne\n", true, "a\nb\nnew\nc\nd\ne\n"},
      {"insertion right after an edited line", abcde, "a\nB\nc\nd\ne\n", "a\nb\nnew\nc\nd\ne\n",
       false, ""},
      {"deletion against an edit of the same line", abcde, "a\nb\nd\ne\n", "a\nb\nC\nd\ne\n", false,
       ""},
      {"deletion against a distant edit", abcde, "a\nc\nd\ne\n", "a\nb\nc\nd\nE\n", true,
       "a\nc\nd\nE\n"},
      {"both delete the same line", abcde, "a\nb\nd\ne\n", "a\nb\nd\ne\n", true, "a\nb\nd\ne\n"},
      {"same deletion plus a distant edit", abcde, "a\nb\nd\ne\n", "A\nb\nd\ne\n", true,
       "A\nb\nd\ne\n"},
      {"one side empties the document", abcde, "", "a\nb\nc\nd\nE\n", false, ""},
      {"CRLF kept", "a\r\nb\r\nc\r\nd\r\ne\r\n", "a\r\nB\r\nc\r\nd\r\ne\r\n",
       "a\r\nb\r\nc\r\nd\r\nE\r\n", true, "a\r\nB\r\nc\r\nd\r\nE\r\n"},
      {"mixed endings kept per line", "a\r\nb\nc\r\nd\ne\r\n", "a\r\nB\r\nc\r\nd\ne\r\n",
       "a\r\nb\nc\r\nd\nE\n", true, "a\r\nB\r\nc\r\nd\nE\n"},
      {"ending change is a change", abcde, "a\nb\r\nc\nd\ne\n", "a\nb\nc\nd\nE\n", true,
       "a\nb\r\nc\nd\nE\n"},
      {"ending change overlaps an edit", abcde, "a\nb\r\nc\nd\ne\n", "a\nB\nc\nd\ne\n", false, ""},
      {"ours appends after a last line without newline", "a\nb\nc", "a\nb\nc\nd", "A\nb\nc", true,
       "A\nb\nc\nd"},
      {"single line without newline, ours appends", "a", "a\nb", "a", true, "a\nb"},
      {"both append different text after a last line without newline", "a\nb\nc", "a\nb\nc\nd",
       "a\nb\nc\ne", false, ""},
      {"theirs adds the final newline, ours edits the start", "a\nb\nc", "A\nb\nc", "a\nb\nc\n",
       true, "A\nb\nc\n"},
      {"ours drops the final newline, theirs edits the start", "a\nb\nc\n", "a\nb\nc", "A\nb\nc\n",
       true, "A\nb\nc"},
      {"edit of a last line without newline against an append", "a\nb\nc", "a\nb\nC", "a\nb\nc\nd",
       false, ""},
      {"empty base, different new texts", "", "hello\n", "world\n", false, ""},
      {"empty base, same new text", "", "hello\nworld", "hello\nworld", true, "hello\nworld"},
      {"empty base, one side new", "", "", "fresh\n", true, "fresh\n"},
      {"blank lines shift alignment", "a\n\nb\n\nc\n", "a\n\nB\n\nc\n", "a\n\nb\n\nc\n\nd\n", true,
       "a\n\nB\n\nc\n\nd\n"},
  };
}

TEST(LineMerge, CasesMergeTheSameWhicheverSideIsOurs) {
  for (const MergeCase& test : merge_cases()) {
    SCOPED_TRACE(test.name);
    // Each case runs as written and with the sides swapped, so the merge must give the same clean
    // flag and text whichever side is called ours.
    for (bool swapped : {false, true}) {
      SCOPED_TRACE(swapped ? "sides swapped" : "as written");
      const LineMerge result = swapped ? merge_lines(test.base, test.theirs, test.ours)
                                       : merge_lines(test.base, test.ours, test.theirs);
      EXPECT_EQ(result.clean, test.clean);
      // A failed merge must leave the text empty rather than a partial result.
      EXPECT_EQ(result.text, test.clean ? test.merged : "");
    }
  }
}

// Lines "line <i>\n" for i in [0, count).
std::vector<std::string> numbered_lines(int count) {
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) lines.push_back("line " + std::to_string(i) + "\n");
  return lines;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line;
  return text;
}

TEST(LineMerge, LargeDocumentWithScatteredEditsOnBothSides) {
  const std::vector<std::string> base = numbered_lines(12000);
  std::vector<std::string> ours = base, theirs = base, expected = base;
  for (int i = 0; i < 12000; ++i) {
    if (i % 100 == 10) ours[i] = expected[i] = "ours " + std::to_string(i) + "\n";
    if (i % 100 == 60) theirs[i] = expected[i] = "theirs " + std::to_string(i) + "\n";
  }
  // Structural changes far from each other: ours inserts a block, theirs deletes one.
  const std::vector<std::string> block = {"inserted 1\n", "inserted 2\n", "\n"};
  ours.insert(ours.begin() + 5000, block.begin(), block.end());
  theirs.erase(theirs.begin() + 9030, theirs.begin() + 9040);
  // The expected text is erased first: erasing at 9030 after inserting three lines at 5000 would
  // hit indices shifted by three.
  expected.erase(expected.begin() + 9030, expected.begin() + 9040);
  expected.insert(expected.begin() + 5000, block.begin(), block.end());

  const LineMerge result = merge_lines(joined(base), joined(ours), joined(theirs));
  ASSERT_TRUE(result.clean);
  EXPECT_EQ(result.text, joined(expected));

  // One clash anywhere in the document makes the whole merge an overlap.
  theirs[7010] = "theirs too\n";
  EXPECT_FALSE(merge_lines(joined(base), joined(ours), joined(theirs)).clean);
}

TEST(LineMerge, LargeDocumentsRewrittenOnBothSidesAreAnOverlap) {
  const std::vector<std::string> base = numbered_lines(20000);
  std::vector<std::string> ours, theirs;
  for (int i = 0; i < 20000; ++i) {
    ours.push_back("ours " + std::to_string(i) + "\n");
    // Ours rewrites every line; theirs rewrites them too, alternating blank lines and new text, so
    // no unchanged line is left to separate the edits.
    theirs.push_back(i % 2 ? "theirs " + std::to_string(i) + "\n" : "\n");
  }
  const LineMerge result = merge_lines(joined(base), joined(ours), joined(theirs));
  EXPECT_FALSE(result.clean);
  EXPECT_TRUE(result.text.empty());
}

// Random documents with edits placed on each side: where every edit of one side is at
// least one unchanged line away from every edit of the other, the merge is clean and holds
// both sides' edits; once a pair of edits touches, it is an overlap.
TEST(LineMerge, SeparatedRandomEditsMergeAndTouchingOnesDoNot) {
  std::mt19937 random(20240305);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // Between 30 and 69 lines per round, with a fixed seed so every run sees the same documents.
    const int count = 30 + static_cast<int>(random() % 40);
    const std::vector<std::string> base = numbered_lines(count);
    // Each base line is owned by nobody (0), ours (1) or theirs (2); ownership changes
    // only across a line owned by nobody, so the two sides' edits never touch.
    std::vector<int> owner(count, 0);
    int last = 0;
    for (int i = 0; i < count; ++i) {
      const int pick = static_cast<int>(random() % 6);
      // `pick` is 0 to 5: values below 4 leave the line to nobody, 4 gives it to ours and 5 to
      // theirs.
      owner[i] = pick < 4 ? 0 : pick - 3;
      // A line that would pass straight from one side's ownership to the other's is given to
      // nobody, so an unchanged line always lies between the two sides' edits.
      if (owner[i] != 0 && last != 0 && last != owner[i]) owner[i] = 0;
      last = owner[i];
    }
    std::vector<std::string> ours, theirs, expected;
    std::vector<int> kinds(count);
    for (int i = 0; i < count; ++i) {
      // Kind 0 replaces the line, kind 1 deletes it (an empty `changed`), kind 2 inserts an edit
      // line before it and keeps it.
      const int kind = kinds[i] = static_cast<int>(random() % 3);  // replace, delete, insert
      const std::string edited = "edit " + std::to_string(round) + " " + std::to_string(i) + "\n";
      std::vector<std::string> changed;
      if (kind == 0) changed = {edited};
      if (kind == 2) changed = {edited, base[i]};
      for (auto* side : {&ours, &theirs}) {
        const bool edits = owner[i] == (side == &ours ? 1 : 2);
        if (edits)
          side->insert(side->end(), changed.begin(), changed.end());
        else
          side->push_back(base[i]);
      }
      // The expected text takes every owned line's edit, since in a clean merge both sides' edits
      // survive.
      if (owner[i] != 0)
        expected.insert(expected.end(), changed.begin(), changed.end());
      else
        expected.push_back(base[i]);
    }
    const LineMerge result = merge_lines(joined(base), joined(ours), joined(theirs));
    ASSERT_TRUE(result.clean);
    ASSERT_EQ(result.text, joined(expected));

    // Theirs now also rewrites the line after one ours replaced or deleted.
    for (int i = 0; i + 1 < count; ++i) {
      // Looks for a line that ours replaced or deleted, followed by a line nobody edited; a line
      // ours inserted before is skipped.
      if (owner[i] != 1 || kinds[i] == 2 || owner[i + 1] != 0) continue;
      std::vector<std::string> clashing = theirs;
      // theirs holds base lines one for one where it did not edit; find line i + 1.
      auto at = std::find(clashing.begin(), clashing.end(), base[i + 1]);
      ASSERT_NE(at, clashing.end());
      *at = "clash\n";
      // Theirs now edits the line right next to ours' edit, which the merge must treat as a clash,
      // as in the adjacent-lines case.
      EXPECT_FALSE(merge_lines(joined(base), joined(ours), joined(clashing)).clean);
      break;
    }
  }
}

// ---------------------------------------------------------------------------------------
// Conflict copy names

TEST(ConflictNames, DeviceNamesBecomeSafeInsideAFileName) {
  const struct {
    std::string given, safe;
  } cases[] = {
      {"Laptop", "Laptop"},
      {"Zoë's MacBook Pro", "Zoë's MacBook Pro"},
      {"home/work\\pc", "home-work-pc"},
      {"C:*?\"<>|", "C-------"},
      {"  Work   \t PC  ", "Work PC"},
      {"line\nbreak", "line break"},
      {"bell\x07"
       "del\x7F"
       "c1\xC2\x81",
       "bell-del-c1-"},
      {"name...", "name"},
      {"name. . ", "name"},
      {"", "device"},
      {"   ", "device"},
      {"...", "device"},
      {". .", "device"},
      {"bad\xFFutf8", "bad\xEF\xBF\xBDutf8"},
      {std::string(100, 'x'), std::string(64, 'x')},
      {std::string(63, 'x') + "é", std::string(63, 'x')},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.given);
    // Per the cases: slashes, backslashes, forbidden characters and control characters each become
    // '-', whitespace runs become one space, trailing dots and spaces go, a name with nothing left
    // becomes "device", invalid UTF-8 becomes U+FFFD, and the result is cut to 64 bytes.
    const std::string safe = safe_device_name(test.given);
    EXPECT_EQ(safe, test.safe);
    // However the device is named, the sanitized name must also parse as a vault path.
    EXPECT_TRUE(vault::parse_vault_path(safe).has_value());
  }
}

// Pins the local time zone for one test and puts the old one back afterwards.
class LocalZone {
 public:
  // Remembers any existing TZ, since an unset TZ must be restored as unset rather than as an empty
  // value.
  explicit LocalZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    setenv("TZ", zone, 1);
    // `tzset` makes the C library reread TZ, so local time conversions follow the new zone at
    // once.
    tzset();
  }
  ~LocalZone() {
    if (old_)
      setenv("TZ", old_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  std::optional<std::string> old_;
};

std::chrono::system_clock::time_point utc(int y, unsigned mo, unsigned d, int h, int mi, int s) {
  using namespace std::chrono;
  // `sys_days` counts in UTC, so this builds an exact instant that does not depend on the local
  // zone.
  return sys_days{year{y} / month{mo} / day{d}} + hours{h} + minutes{mi} + seconds{s};
}

// A taken-name check that reports every name as free, so the copy gets the plain name with no
// counter.
bool nothing_taken(const std::string&) { return false; }

TEST(ConflictNames, CopyNamesSitBesideTheFileWithDeviceAndLocalMinute) {
  LocalZone zone("UTC0");
  // 14:07:59 appears as 1407 in the names: the seconds are dropped, not rounded up.
  const auto when = utc(2024, 3, 5, 14, 7, 59);
  const struct {
    const char* path;
    // The marker goes before the last extension only: notes.tar.gz gives "notes.tar (conflict
    // ...).gz"; a name with no extension, or a dotted folder or leading-dot name such as
    // ".hidden", gets it at the end.
    const char* copy;
  } cases[] = {
      {"notes.md", "notes (conflict Laptop 2024-03-05 1407).md"},
      {"Projects/Novel/chapter 1.md",
       "Projects/Novel/chapter 1 (conflict Laptop 2024-03-05 1407).md"},
      {"backup/notes.tar.gz", "backup/notes.tar (conflict Laptop 2024-03-05 1407).gz"},
      {"README", "README (conflict Laptop 2024-03-05 1407)"},
      {"folder.d/Makefile", "folder.d/Makefile (conflict Laptop 2024-03-05 1407)"},
      {".hidden", ".hidden (conflict Laptop 2024-03-05 1407)"},
      {"cfg/.hidden.md", "cfg/.hidden (conflict Laptop 2024-03-05 1407).md"},
      {"a\\b\\photo.JPG", "a\\b\\photo (conflict Laptop 2024-03-05 1407).JPG"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.path);
    const std::string copy = conflict_copy_path(test.path, "Laptop", when, nothing_taken);
    EXPECT_EQ(copy, test.copy);
    EXPECT_TRUE(vault::parse_vault_path(copy).has_value());
  }
}

TEST(ConflictNames, TheMinuteIsLocalTime) {
  // 23:45 UTC on 31 December: IST-5:30 is five and a half hours ahead, giving 05:15 the next day
  // and year; PST8 is eight hours behind, giving 15:45 the same day.
  const auto when = utc(2024, 12, 31, 23, 45, 0);
  {
    LocalZone zone("IST-5:30");
    EXPECT_EQ(conflict_copy_path("n.md", "pc", when, nothing_taken),
              "n (conflict pc 2025-01-01 0515).md");
  }
  {
    LocalZone zone("PST8");
    EXPECT_EQ(conflict_copy_path("n.md", "pc", when, nothing_taken),
              "n (conflict pc 2024-12-31 1545).md");
  }
}

TEST(ConflictNames, TakenNamesGetTheNextCounterBeforeTheExtension) {
  LocalZone zone("UTC0");
  const auto when = utc(2024, 3, 5, 9, 3, 0);
  const std::set<std::string> existing = {
      "docs/plan (conflict pc 2024-03-05 0903).md",
      "docs/plan (conflict pc 2024-03-05 0903) 2.md",
      "docs/plan (conflict pc 2024-03-05 0903) 4.md",
  };
  std::vector<std::string> asked;
  // The check is asked for the plain name, then counters from 2 upwards, and the first free one
  // wins: 3 here, even though 4 is also taken; 4 is never asked about.
  const std::string copy =
      conflict_copy_path("docs/plan.md", "pc", when, [&](const std::string& p) {
        asked.push_back(p);
        return existing.contains(p);
      });
  EXPECT_EQ(copy, "docs/plan (conflict pc 2024-03-05 0903) 3.md");
  EXPECT_EQ(asked, (std::vector<std::string>{"docs/plan (conflict pc 2024-03-05 0903).md",
                                             "docs/plan (conflict pc 2024-03-05 0903) 2.md",
                                             "docs/plan (conflict pc 2024-03-05 0903) 3.md"}));

  const std::string bare = conflict_copy_path("Makefile", "pc", when, [](const std::string& p) {
    return p == "Makefile (conflict pc 2024-03-05 0903)";
  });
  // A name without extension puts the counter at the very end.
  EXPECT_EQ(bare, "Makefile (conflict pc 2024-03-05 0903) 2");
}

TEST(ConflictNames, HostileDeviceNamesStillGiveValidVaultPaths) {
  LocalZone zone("UTC0");
  const std::string devices[] = {"a/b",  "..",   "C:\\",     "CON", "x*y?z",   "\"<q>\"", "p|q",
                                 "end.", "end ", "\t\x01\n", "",    "nul.txt", ". . ."};
  for (const std::string& device : devices) {
    SCOPED_TRACE(device);
    for (const char* path : {"notes.md", "sub/dir/.env", "x"}) {
      const std::string copy =
          conflict_copy_path(path, device, utc(2024, 1, 2, 3, 4, 5), nothing_taken);
      const auto segments = vault::parse_vault_path(copy);
      ASSERT_TRUE(segments.has_value()) << copy;
      // The copy stays in the file's own folder.
      EXPECT_EQ(segments->size(), vault::parse_vault_path(path)->size()) << copy;
    }
  }
}

// ---------------------------------------------------------------------------------------
// A conflict copy's own identity

constexpr std::string_view kOldId = "doc_01890a5d-ac96-774b-bcce-b302099a8057";
constexpr std::string_view kOtherId = "doc_01890a5d-ac96-774b-bcce-b302099a8058";

// The new identity, after checking that the copy differs from `text` only in the
// identity's 40 bytes at `text.find(kOldId)`.
std::string replaced_identity(const std::string& text, const std::string& copy) {
  // `find` returns the first occurrence; in every case below that is the frontmatter declaration,
  // because the look-alike carries a different identity and the body mention comes later.
  const std::size_t at = text.find(kOldId);
  EXPECT_NE(at, std::string::npos);
  EXPECT_EQ(copy.size(), text.size());
  // Returns an empty string when the checks cannot apply, so the caller's identity checks fail
  // instead of reading out of range.
  if (at == std::string::npos || copy.size() != text.size()) return {};
  EXPECT_EQ(copy.substr(0, at), text.substr(0, at));
  EXPECT_EQ(copy.substr(at + kOldId.size()), text.substr(at + kOldId.size()));
  return copy.substr(at, kOldId.size());
}

TEST(FreshIdentity, DeclaredIdentityIsReplacedAndNothingElse) {
  const std::string id(kOldId);
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"plain", "---\ntavo_id: " + id + "\ntitle: Plan\n---\n\n# Plan\n"},
      {"CRLF", "---\r\ntitle: Plan\r\ntavo_id: " + id + "\r\n---\r\n\r\nBody\r\n"},
      {"quoted, trailing blanks", "---\ntags:\n  - a\ntavo_id: '" + id + "'  \n---\nx"},
      {"nested look-alike first",
       "---\nmeta:\n  tavo_id: " + std::string(kOtherId) + "\ntavo_id: " + id + "\n---\n"},
      {"identity in the body too", "---\ntavo_id: " + id + "\n---\nSee " + id + " above.\n"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    // The upper-case PLAN.MD path shows the Markdown extension is matched without regard to case.
    for (const char* path : {"notes/plan.md", "PLAN.MD"}) {
      const std::string copy = with_fresh_identity(path, test.text);
      const std::string fresh = replaced_identity(test.text, copy);
      EXPECT_TRUE(vault::is_valid_identity(fresh)) << fresh;
      EXPECT_NE(fresh, kOldId);
      EXPECT_EQ(vault::document_identity_of(copy), fresh);
      // The body mention is the writer's text, not the declaration.
      if (test.text.ends_with(" above.\n")) {
        EXPECT_NE(copy.find("See " + id), std::string::npos);
      }
      if (test.text.find(kOtherId) != std::string::npos) {
        EXPECT_NE(copy.find(kOtherId), std::string::npos);
      }
    }
  }
  // Each copy gets its own identity.
  const std::string text = cases[0].text;
  // Two calls on the same text must give two different identities.
  EXPECT_NE(with_fresh_identity("a.md", text), with_fresh_identity("a.md", text));
}

TEST(FreshIdentity, FilesWithoutADeclaredIdentityComeBackUnchanged) {
  const std::string id(kOldId);
  const struct {
    const char* name;
    const char* path;
    std::string text;
  } cases[] = {
      {"no frontmatter", "a.md", "# Title\n\ntavo_id: " + id + "\n"},
      {"frontmatter without identity", "a.md", "---\ntitle: x\n---\nbody\n"},
      {"empty identity", "a.md", "---\ntavo_id:\n---\nbody\n"},
      {"duplicate identity", "a.md", "---\ntavo_id: " + id + "\ntavo_id: " + id + "\n---\n"},
      {"invalid identity", "a.md", "---\ntavo_id: doc_nope\n---\n"},
      {"never closed", "a.md", "---\ntavo_id: " + id + "\n"},
      {"not Markdown", "a.txt", "---\ntavo_id: " + id + "\n---\n"},
      {"Markdown-like name", "a.mdx", "---\ntavo_id: " + id + "\n---\n"},
      {"binary", "image.png", std::string("\x89PNG\r\n\x1a\n\0\0", 10)},
      {"empty", "a.md", ""},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    // Each of these inputs must come back byte for byte: no frontmatter, no valid single
    // declaration, an unclosed block, a non-Markdown name, binary or empty content.
    EXPECT_EQ(with_fresh_identity(test.path, test.text), test.text);
  }
}

}  // namespace
}  // namespace tavo::sync
