/*
 * Tests folder listing and whole-Vault scanning on a real Vault built by LibraryTest. The list and
 * scan helpers record a failure with the error detail and fall back to an empty result. Tests pin
 * entry order, the kind derived from each name, sizes and times, where the control directory is
 * hidden, path normalisation, refusals and repair of names that are not UTF-8. They also pin the
 * JSON layout and how a scan limit decides truncation.
 */
#include "operations/listing.h"

#include <gtest/gtest.h>

#include "library_support.h"

namespace tavo::vault {
namespace {

using testing::LibraryTest;
using testing::paths_of;
using testing::set_modified;
using Strings = std::vector<std::string>;

class ListingTest : public LibraryTest {
 protected:
  FolderListing list(std::optional<std::string_view> path = std::nullopt) {
    auto listing = vault_list_folder(vault, path);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
    // returning void.
    EXPECT_TRUE(listing) << (listing ? "" : listing.error().detail.value_or(""));
    return listing ? *listing : FolderListing{};
  }
  ScanResult scan(std::optional<std::uint64_t> limit = std::nullopt) {
    auto result = vault_scan(vault, limit);
    EXPECT_TRUE(result) << (result ? "" : result.error().detail.value_or(""));
    return result ? *result : ScanResult{};
  }
};

TEST_F(ListingTest, SortsFoldersFirstThenByTheBytesOfTheName) {
  file("b.md");
  file("A.md");
  folder("z");
  folder("B");
  // Folders come before files, then byte order puts uppercase before lowercase, so B precedes z
  // and A.md precedes b.md.
  EXPECT_EQ(paths_of(list().entries), (Strings{"B", "z", "A.md", "b.md"}));
}

TEST_F(ListingTest, ClassifiesByExtensionInAsciiLowerCaseAndListsLinksUnfollowed) {
  struct Case {
    const char* name;
    const char* kind;
  };
  // The kind comes from the last extension, matched without case. A dot-leading name still has an
  // extension, but a bare .md or trailing dot does not. Links are unsupported-link whatever they
  // point at, and a folder named like a file stays a folder.
  const Case cases[] = {
      {"README.MD", "markdown"},        {"notes.markdown", "markdown"},
      {".draft.md", "markdown"},        {"Board.canvas", "canvas"},
      {"photo.JPEG", "image"},          {"icon.svg", "image"},
      {"shot.HEIF", "image"},           {"scan.Pdf", "pdf"},
      {"archive.tar.gz", "other-file"}, {".md", "other-file"},
      {"noext", "other-file"},          {"ends.", "other-file"},
      {"x.md", "unsupported-link"},     {"to-folder", "unsupported-link"},
      {"chapter.md", "folder"},
  };
  for (const char* name :
       {"README.MD", "notes.markdown", ".draft.md", "Board.canvas", "photo.JPEG", "icon.svg",
        "shot.HEIF", "scan.Pdf", "archive.tar.gz", ".md", "noext", "ends."}) {
    file(name, "12345");
  }
  folder("chapter.md");
  link("README.MD", "x.md");
  link("chapter.md", "to-folder");

  const auto entries = list().entries;
  // Equal counts plus a lookup for every name show there are no extra entries.
  ASSERT_EQ(entries.size(), std::size(cases));
  for (const auto& c : cases) {
    auto found = std::ranges::find(entries, std::string(c.name), &LibraryEntry::name);
    ASSERT_NE(found, entries.end()) << c.name;
    EXPECT_EQ(wire_name(found->kind), c.kind) << c.name;
    // Only regular files report their five bytes; folders and links report 0.
    const bool is_file =
        std::string_view(c.kind) != "folder" && std::string_view(c.kind) != "unsupported-link";
    EXPECT_EQ(found->byte_size, is_file ? 5u : 0u) << c.name;
    const bool is_link = std::string_view(c.kind) == "unsupported-link";
    EXPECT_EQ(found->issue.has_value(), is_link) << c.name;
    if (is_link) {
      EXPECT_EQ(*found->issue, kUnsupportedLinkIssue);
    }
  }
}

TEST_F(ListingTest, EntryRecordCarriesTimeSizeAndTheIssueOnlyForLinks) {
  file("Notes/a.md", "hello");
  // Seconds 1,700,000,000 plus 123,456,789 ns become modifiedAt 1700000000123: milliseconds with
  // the sub-millisecond part dropped.
  set_modified(at("Notes/a.md"), 1'700'000'000, 123'456'789);
  file("Notes/old.md");
  // One day before the epoch, which the listing clamps to 0.
  set_modified(at("Notes/old.md"), -86'400);
  link("a.md", "Notes/link.md");

  const auto entries = list("Notes").entries;
  ASSERT_EQ(entries.size(), 3u);
  // Entries sort as a.md, link.md, old.md; the issue key is omitted for a regular file.
  EXPECT_EQ(to_json(entries[0]).dump(),
            R"({"path":"Notes/a.md","name":"a.md","kind":"markdown","byteSize":5,)"
            R"("modifiedAt":1700000000123})");
  EXPECT_EQ(entries[1].path, "Notes/link.md");
  EXPECT_EQ(to_json(entries[1])["issue"], kUnsupportedLinkIssue);
  EXPECT_EQ(entries[2].path, "Notes/old.md");
  EXPECT_EQ(entries[2].modified_at, 0u) << "times before the epoch read as 0";
}

TEST_F(ListingTest, HidesTheControlDirectoryInTheRootOnly) {
  file("Notes/.tavo/x.md");
  file(".hidden");
  file(".tavo-tmp-1-2-3");
  // Only the root's .tavo is hidden: other dot names, including a .tavo- prefix, are listed, and
  // Notes/.tavo shows up as a folder.
  EXPECT_EQ(paths_of(list().entries), (Strings{"Notes", ".hidden", ".tavo-tmp-1-2-3"}));
  const auto notes = list("Notes").entries;
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].path, "Notes/.tavo");
  EXPECT_EQ(notes[0].kind, EntryKind::Folder);
}

TEST_F(ListingTest, ListsABackslashPathWithSlashesAndAnswersTheFolderPath) {
  file("Notes/Sub/c.md");
  // Backslashes are turned into slashes, both in the answered folder path and in each entry path.
  auto listing = list("Notes\\Sub");
  EXPECT_EQ(listing.vault_id, vault.vault_id);
  EXPECT_EQ(listing.path, "Notes/Sub");
  EXPECT_EQ(paths_of(listing.entries), (Strings{"Notes/Sub/c.md"}));
  EXPECT_EQ(to_json(listing).dump(), R"({"vaultId":")" + vault.vault_id +
                                         R"(","path":"Notes/Sub","entries":[)" +
                                         to_json(listing.entries[0]).dump() + "]}");

  EXPECT_EQ(list("").path, "") << "an empty path is the root";
  EXPECT_EQ(paths_of(list("").entries), (Strings{"Notes"}));
}

TEST_F(ListingTest, RefusesAFileAMissingPathAndAnEscapingPath) {
  file("Notes/a.md");
  // The error reports the path with slashes, not as given.
  auto not_folder = vault_list_folder(vault, "Notes\\a.md");
  ASSERT_FALSE(not_folder);
  EXPECT_EQ(not_folder.error(), VaultError::invalid(std::string(kNotAFolder), "Notes/a.md"));

  auto missing = vault_list_folder(vault, "Gone");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, VaultErrorCode::NotFound);
  EXPECT_EQ(missing.error().path, "Gone");

  // The link points at the temporary folder, which is the Vault root's parent, so following it
  // leaves the Vault.
  link(temp.path(), "out");
  auto escaping = vault_list_folder(vault, "out");
  ASSERT_FALSE(escaping);
  EXPECT_EQ(escaping.error().code, VaultErrorCode::PathEscapesVault);
}

TEST_F(ListingTest, ReplacesNamesThatAreNotUtf8) {
  // The 0xFF byte is not valid UTF-8 and is replaced by U+FFFD, encoded as EF BF BD; the .md
  // extension is still recognised.
  file("bad\xff.md");
  const auto entries = list().entries;
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "bad\xef\xbf\xbd.md");
  EXPECT_EQ(entries[0].path, entries[0].name);
  EXPECT_EQ(entries[0].kind, EntryKind::Markdown);
  // Dumping succeeds, showing the stored name is valid UTF-8.
  EXPECT_NO_THROW((void)to_json(entries[0]).dump());
}

TEST_F(ListingTest, ScanOfAnEmptyVaultHasNoEntriesAndZeroCounts) {
  const ScanResult result = scan();
  EXPECT_TRUE(result.entries.empty());
  EXPECT_FALSE(result.truncated);
  // folder_count includes the root even when empty, while counts cover only listed entries.
  EXPECT_EQ(result.folder_count, 1u);
  auto json = to_json(result);
  // Every kind is present with zero, keyed in alphabetical order, and the top-level key order is
  // pinned below.
  EXPECT_EQ(json["counts"].dump(),
            R"({"canvas":0,"folder":0,"image":0,"markdown":0,"other-file":0,"pdf":0,)"
            R"("unsupported-link":0})");
  Strings keys;
  for (const auto& [key, value] : json.items()) keys.push_back(key);
  EXPECT_EQ(keys,
            (Strings{"vaultId", "entries", "counts", "truncated", "folderCount", "durationMs"}));
}

TEST_F(ListingTest, ScanWalksDepthFirstInSortedBlocksWithoutEnteringLinks) {
  file("a.md");
  file("Notes/x.md");
  file("Notes/Sub/y.png");
  file("Notes/.tavo/t.md");
  file("Alpha/z.canvas");
  link("../Notes", "Alpha/linked");
  file("Alpha/doc.pdf");
  file("Alpha/data.csv");

  const ScanResult result = scan();
  // Each folder contributes one sorted block, and blocks follow the order the folders were
  // reached. Alpha/linked is listed but not entered, so Notes appears once.
  EXPECT_EQ(paths_of(result.entries),
            (Strings{"Alpha", "Notes", "a.md",  // root
                     "Alpha/data.csv", "Alpha/doc.pdf", "Alpha/linked", "Alpha/z.canvas",
                     "Notes/.tavo", "Notes/Sub", "Notes/x.md",  // Notes
                     "Notes/.tavo/t.md",                        // Notes/.tavo
                     "Notes/Sub/y.png"}));
  EXPECT_FALSE(result.truncated);
  // 5 is the root plus Alpha, Notes, Notes/.tavo and Notes/Sub; counts show 4 folders because the
  // root is not an entry.
  EXPECT_EQ(result.folder_count, 5u);
  EXPECT_EQ(to_json(result)["counts"].dump(),
            R"({"canvas":1,"folder":4,"image":1,"markdown":3,"other-file":1,"pdf":1,)"
            R"("unsupported-link":1})");
}

TEST_F(ListingTest, ScanStopsAtTheLimitOnlyWhenMoreEntriesRemain) {
  file("a.md");
  file("b.md");
  file("Full/x.md");
  folder("Zed");
  // Scan order: Full, Zed, a.md, b.md, Full/x.md; the empty Zed is listed after the last
  // entry, so reaching the limit there is not a truncation.
  struct Case {
    std::optional<std::uint64_t> limit;
    std::size_t returned;
    bool truncated;
  };
  // A limit equal to or above the five entries is no truncation. A limit of 0 still returns one
  // entry, so at least one is always returned when any exist.
  const Case cases[] = {
      {std::nullopt, 5, false},
      {5, 5, false},
      {6, 5, false},
      {4, 4, true},
      {1, 1, true},
      {0, 1, true},
  };
  for (const auto& c : cases) {
    const ScanResult result = scan(c.limit);
    const std::string label = c.limit ? std::to_string(*c.limit) : "absent";
    EXPECT_EQ(result.entries.size(), c.returned) << label;
    EXPECT_EQ(result.truncated, c.truncated) << label;
    std::uint64_t counted = 0;
    for (auto count : result.counts) counted += count;
    EXPECT_EQ(counted, result.entries.size()) << "counts describe the returned entries";
  }
  const ScanResult three = scan(3);
  EXPECT_EQ(paths_of(three.entries), (Strings{"Full", "Zed", "a.md"}));
  // Three is the root plus the two folders among the returned entries; Full's contents were not
  // reached.
  EXPECT_EQ(three.folder_count, 3u);
}

TEST_F(ListingTest, ScanWithZeroLimitOnAOneEntryVaultIsNotTruncated) {
  file("only.md");
  // Nothing remains after the single entry, so the zero limit does not count as truncation.
  const ScanResult result = scan(0);
  EXPECT_EQ(paths_of(result.entries), (Strings{"only.md"}));
  EXPECT_FALSE(result.truncated);
}

}  // namespace
}  // namespace tavo::vault
