/*
 * Tests the search index over a real temporary Vault and its data folder. Files are written, moved
 * or damaged on disk, then sync_all (a full walk) or sync_paths (the paths a watcher names) brings
 * the index up to date. Each test then checks the files read, rows written or removed, and the
 * hits, snippets, byte ranges and line numbers that search answers. The snippet tests call
 * privacy_comments, find_text_matches and make_snippet directly, with no index.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <tuple>

#include "operations/entries.h"
#include "operations/relocate.h"
#include "search/search_index.h"
#include "search/search_messages.h"
#include "temp_dir.h"

namespace tavo::vault {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

const std::string kVaultId = "0190aaaa-bbbb-7ccc-8ddd-eeeeffff0042";

class SearchIndexTest : public ::testing::Test {
 protected:
  TempDir data{"tavo-search-data"};
  TempDir root{"tavo-search-vault"};
  // The Vault and the application data live in two separate temporary folders, both removed with
  // the fixture.
  VaultLocation vault{kVaultId, root.path(), data.path()};

  void write(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(root / path).parent_path());
    // Binary and truncating, so a rewrite replaces every byte and no line endings are translated.
    std::ofstream(root / path, std::ios::binary | std::ios::trunc) << text;
  }

  // Moves the file's time so a rewrite within one clock tick is still noticed.
  void age(const std::string& path, int seconds) {
    // Moving the time back rather than sleeping makes the change visible to a size-and-time
    // comparison at once.
    fs::last_write_time(root / path,
                        fs::last_write_time(root / path) - std::chrono::seconds(seconds));
  }

  std::unique_ptr<SearchIndex> open_index() {
    auto index = SearchIndex::open(vault);
    EXPECT_TRUE(index.has_value()) << (index ? "" : index.error().detail.value_or(""));
    // Answers nullptr on failure, after logging the error detail, so each test can ASSERT on it.
    return index ? std::move(*index) : nullptr;
  }

  static std::set<std::string> paths_found(SearchIndex& index, std::string_view query) {
    // A limit of 200 is far above what any test writes. A set drops the extra hits one file can
    // produce, so only which files matched is compared.
    auto answer = index.search(query, 200);
    EXPECT_TRUE(answer.has_value());
    std::set<std::string> paths;
    if (answer)
      for (const auto& hit : answer->hits) paths.insert(hit.path);
    return paths;
  }
};

TEST_F(SearchIndexTest, TheIndexFollowsCreateRenameMoveTrashAndOutsideEdits) {
  write("notes/deep/er/alpha.md", "# Alpha\n\nThe heron stands in the reeds.\n");
  write("board.canvas", R"({"nodes":[{"id":"n1","type":"text","text":"a kingfisher card"},)"
                        R"({"id":"g","type":"group","label":"Riverbank"}],"edges":[]})");
  // Only the Markdown file and the canvas are counted among the two files read below.
  write("picture.png", "heron kingfisher");  // not searchable: its text is never read
  auto index = open_index();
  ASSERT_TRUE(index);
  auto first = index->sync_all();
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->files_read, 2u);
  EXPECT_EQ(index->status().documents, 2u);
  EXPECT_EQ(paths_found(*index, "heron"), std::set<std::string>{"notes/deep/er/alpha.md"});
  // Upper-case query, lower-case text: matching ignores case. The canvas's text card and its group
  // label are both indexed.
  EXPECT_EQ(paths_found(*index, "KINGFISHER"), std::set<std::string>{"board.canvas"});
  EXPECT_EQ(paths_found(*index, "riverbank"), std::set<std::string>{"board.canvas"});

  // Create: the path the watcher reports.
  ASSERT_TRUE(vault_create_document(root.path(), "drafts/beta.md", "A wren sings."));
  // The watcher reports the new folder as well as the file. Both are handed over, and the index
  // must not choke on the folder.
  ASSERT_TRUE(index->sync_paths({"drafts", "drafts/beta.md"}));
  EXPECT_EQ(paths_found(*index, "wren"), std::set<std::string>{"drafts/beta.md"});

  // Rename: old and new paths reported.
  ASSERT_TRUE(vault_rename_entry(root.path(), "drafts/beta.md", "gamma.md"));
  ASSERT_TRUE(index->sync_paths({"drafts/beta.md", "drafts/gamma.md"}));
  EXPECT_EQ(paths_found(*index, "wren"), std::set<std::string>{"drafts/gamma.md"});

  // Moving a folder reports only the folder: everything under it follows.
  ASSERT_TRUE(vault_move_entry(root.path(), "notes", "drafts"));
  // Only the two folder paths are named, yet the note three levels down must move with them.
  ASSERT_TRUE(index->sync_paths({"notes", "drafts/notes"}));
  EXPECT_EQ(paths_found(*index, "heron"), std::set<std::string>{"drafts/notes/deep/er/alpha.md"});

  // Trash.
  ASSERT_TRUE(vault_trash_entry(root.path(), "drafts/gamma.md"));
  ASSERT_TRUE(index->sync_paths({"drafts/gamma.md"}));
  EXPECT_TRUE(paths_found(*index, "wren").empty());

  // An outside edit: one file read, one row rewritten; the old word is gone.
  write("drafts/notes/deep/er/alpha.md", "# Alpha\n\nA cormorant dries its wings.\n");
  // Without the five seconds, a rewrite in the same clock tick could leave the recorded time
  // unchanged.
  age("drafts/notes/deep/er/alpha.md", 5);
  auto edit = index->sync_paths({"drafts/notes/deep/er/alpha.md"});
  ASSERT_TRUE(edit.has_value());
  EXPECT_EQ(edit->files_read, 1u);
  EXPECT_EQ(edit->rows_written, 1u);
  EXPECT_EQ(paths_found(*index, "cormorant"),
            std::set<std::string>{"drafts/notes/deep/er/alpha.md"});
  EXPECT_TRUE(paths_found(*index, "heron").empty());
  // Still two: the alpha note and the canvas, since the wren note went to the trash.
  EXPECT_EQ(index->status().documents, 2u);
}

TEST_F(SearchIndexTest, OnlyFilesWhoseSizeOrTimeMovedAreReadAndOnlyNewTextIsWritten) {
  write("a.md", "first words");
  write("b.md", "second words");
  auto index = open_index();
  ASSERT_TRUE(index && index->sync_all());

  auto again = index->sync_all();
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->files_read, 0u);
  EXPECT_EQ(again->rows_written, 0u);

  // The hash is unchanged, so the file is read but its row is kept.
  age("a.md", 3);  // time moved, bytes did not: read once, nothing rewritten
  auto touched = index->sync_all();
  ASSERT_TRUE(touched.has_value());
  EXPECT_EQ(touched->files_read, 1u);
  EXPECT_EQ(touched->rows_written, 0u);
  EXPECT_EQ(index->sync_all()->files_read, 0u) << "the new time was recorded";

  // Same size, same time (two writes within one clock tick): a walk cannot tell, but a file
  // the watcher names is read and its hash decides.
  const auto time = fs::last_write_time(root / "a.md");
  // "first words" and "fresh words" are both 11 bytes, and the old time is put back. The full walk
  // sees no difference; only naming the path forces a read and a hash comparison.
  write("a.md", "fresh words");
  fs::last_write_time(root / "a.md", time);
  EXPECT_EQ(index->sync_all()->files_read, 0u);
  auto named = index->sync_paths({"a.md"});
  ASSERT_TRUE(named.has_value());
  EXPECT_EQ(named->files_read, 1u);
  EXPECT_EQ(named->rows_written, 1u);
  EXPECT_EQ(paths_found(*index, "fresh"), std::set<std::string>{"a.md"});
  // Naming an unchanged file again reads it, but the equal hash writes no row.
  EXPECT_EQ(index->sync_paths({"a.md"})->rows_written, 0u) << "same hash: nothing rewritten";

  fs::remove(root / "b.md");
  auto removed = index->sync_all();
  ASSERT_TRUE(removed.has_value());
  EXPECT_EQ(removed->rows_removed, 1u);
  EXPECT_EQ(index->status().documents, 1u);
}

TEST_F(SearchIndexTest, ADamagedOrMissingIndexIsRebuiltFromTheVault) {
  write("deep/one/two/three.md", "the lighthouse keeper");
  {
    auto index = open_index();
    ASSERT_TRUE(index && index->sync_all());
    EXPECT_FALSE(index->status().rebuilt);
  }
  // The index lives at <data>/vaults/<vault id>/search.sqlite.
  const std::string file = data / ("vaults/" + kVaultId + "/search.sqlite");
  ASSERT_TRUE(fs::exists(file));
  // The -wal and -shm sidecars go first, so the 8192 bytes of 'x' are all that open can find.
  for (const char* suffix : {"-wal", "-shm"}) fs::remove(file + suffix);
  std::ofstream(file, std::ios::binary | std::ios::trunc) << std::string(8192, 'x');

  auto index = open_index();
  ASSERT_TRUE(index);
  EXPECT_TRUE(index->status().rebuilt);
  // A rebuilt index starts empty; only the sync that follows fills it from the Vault.
  EXPECT_EQ(index->status().documents, 0u);
  ASSERT_TRUE(index->sync_all());
  EXPECT_EQ(paths_found(*index, "lighthouse"), std::set<std::string>{"deep/one/two/three.md"});

  // The index is closed before its file is deleted.
  index.reset();
  fs::remove(file);
  auto fresh = open_index();
  ASSERT_TRUE(fresh && fresh->sync_all());
  EXPECT_EQ(paths_found(*fresh, "lighthouse").size(), 1u);
}

TEST_F(SearchIndexTest, ShortQueriesMatchNamesOnlyAndSaySo) {
  write("Ox notes.md", "nothing about it");
  write("other.md", "an ox in the text");
  write("box/inner.md", "x");
  auto index = open_index();
  ASSERT_TRUE(index && index->sync_all());

  // Two characters are too short for a text search. Only names are compared, and names_only tells
  // the caller so. "other.md" holds "ox" in its text, and "box" is a folder in "box/inner.md", yet
  // neither is a hit.
  auto answer = index->search("ox", 50);
  ASSERT_TRUE(answer.has_value());
  EXPECT_TRUE(answer->names_only);
  ASSERT_EQ(answer->hits.size(), 1u);
  EXPECT_EQ(answer->hits[0].path, "Ox notes.md");
  EXPECT_EQ(answer->hits[0].field, "name");
  // The range marks bytes 0 to 2 of the name, "Ox", in its own case.
  EXPECT_EQ(answer->hits[0].ranges, (std::vector<ByteRange>{{0, 2}}));

  // Five characters, spaces included, lift the query above the names-only length.
  auto longer = index->search("ox in", 50);
  ASSERT_TRUE(longer.has_value());
  EXPECT_FALSE(longer->names_only);
  ASSERT_EQ(longer->hits.size(), 1u);
  EXPECT_EQ(longer->hits[0].path, "other.md");

  // A blank query answers no hits rather than an error.
  auto blank = index->search("   ", 50);
  ASSERT_TRUE(blank.has_value());
  EXPECT_TRUE(blank->hits.empty());
}

TEST_F(SearchIndexTest, SnippetsRangesLinesAndLocationsAreExactOverMultiByteText) {
  const std::string frontmatter = "---\ntavo_id: doc_x\n---\n";
  const std::string body =
      "# Reise\n\nGrüße aus KÖLN, dann 東京の夜 und 🦉 Eule.\n"
      "Zweite Zeile: köln again.\n";
  write("reise.md", frontmatter + body);
  const std::string long_line(300, 'a');
  write("long.md", "ä" + long_line + " Zürich " + long_line);
  auto index = open_index();
  ASSERT_TRUE(index && index->sync_all());

  struct Case {
    const char* query;
    const char* path;
    std::size_t hits;
    // Lines are 1-based and counted in the whole file.
    std::size_t first_line;  // in the file, frontmatter included
  } cases[] = {
      {"köln", "reise.md", 2, 6},  // Unicode lower and upper case both match
      {"東京の", "reise.md", 1, 6},
      {"🦉 eu", "reise.md", 1, 6},  // a four-byte character inside the query
      {"zürich", "long.md", 1, 1},
  };
  const std::string file = frontmatter + body;
  for (const Case& c : cases) {
    auto answer = index->search(c.query, 50);
    ASSERT_TRUE(answer.has_value()) << c.query;
    ASSERT_EQ(answer->hits.size(), c.hits) << c.query;
    const SearchHit& hit = answer->hits[0];
    EXPECT_EQ(hit.path, c.path);
    EXPECT_EQ(hit.line, c.first_line) << c.query;
    ASSERT_FALSE(hit.ranges.empty()) << c.query;
    const ByteRange range = hit.ranges[0];
    const std::string shown = hit.snippet.substr(range.start, range.end - range.start);
    // Case folding may change byte lengths, so the marked text and the query are compared in code
    // points.
    EXPECT_EQ(code_point_count(shown), code_point_count(c.query)) << c.query;
    ASSERT_TRUE(hit.location.has_value());
    if (std::string_view(c.path) == "reise.md") {
      // The location is a byte range into the file, frontmatter included, and it holds the same
      // bytes the snippet marks. long.md is skipped because its snippet is cut.
      EXPECT_EQ(file.substr(hit.location->start, hit.location->end - hit.location->start), shown);
    }
  }
  // The long line is cut around the match, on character boundaries, with ellipses.
  auto zurich = index->search("zürich", 50);
  const SearchHit& cut = zurich->hits[0];
  EXPECT_TRUE(cut.snippet.starts_with("…"));
  EXPECT_TRUE(cut.snippet.ends_with("…"));
  // Each 300-byte run of 'a' alone would outgrow the limit, so the line must have been cut on both
  // sides.
  EXPECT_LT(cut.snippet.size(), 200u);
  EXPECT_EQ(cut.snippet.substr(cut.ranges[0].start, cut.ranges[0].end - cut.ranges[0].start),
            "Zürich");
  // The frontmatter is not searchable text.
  EXPECT_TRUE(paths_found(*index, "tavo_id").empty());
  // The title comes from the first heading, not from the file name.
  EXPECT_EQ(index->search("köln", 50)->hits[0].title, "Reise");
}

TEST_F(SearchIndexTest, QueriesAreLiteralTextWhateverTheyContain) {
  write("quotes.md", "She said \"hello there\" and left. Use a OR b; x*y NEAR(z).");
  write("plain.md", "hello there, hello again");
  auto index = open_index();
  ASSERT_TRUE(index && index->sync_all());
  struct Case {
    const char* query;
    std::set<std::string> paths;
  } cases[] = {
      {"\"hello there\"", {"quotes.md"}},
      {"hello there", {"quotes.md", "plain.md"}},
      {"a OR b", {"quotes.md"}},
      {"x*y", {"quotes.md"}},
      {"NEAR(z)", {"quotes.md"}},
      {"\"", {}},
      {"'); DROP TABLE search_documents; --", {}},
      {"hello AND again", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(paths_found(*index, c.query), c.paths) << c.query;
  EXPECT_EQ(index->status().documents, 2u);
}

TEST_F(SearchIndexTest, RefusalsAndPrivateText) {
  write("secret.md",
        "open words\n<!--tavo:private:v1:start-->hidden diary<!--tavo:private:v1:end-->\n");
  auto index = open_index();
  ASSERT_TRUE(index && index->sync_all());
  auto hidden = index->search("diary", 10);
  ASSERT_TRUE(hidden.has_value());
  ASSERT_EQ(hidden->hits.size(), 1u);
  // The match lies wholly inside the private span, so the hit carries is_private.
  EXPECT_TRUE(hidden->hits[0].is_private) << "the writer finds it, marked Private";
  EXPECT_FALSE(index->search("open words", 10)->hits[0].is_private);

  auto too_many = index->search("words", kSearchHitLimit + 1);
  ASSERT_FALSE(too_many.has_value());
  // An over-large limit and an over-long query are both refused with PathInvalid and told apart by
  // their detail text.
  EXPECT_EQ(too_many.error().code, VaultErrorCode::PathInvalid);
  EXPECT_EQ(too_many.error().detail, std::string(kSearchLimitTooLarge));
  auto too_long = index->search(std::string(kSearchQueryMaxBytes + 1, 'w'), 10);
  ASSERT_FALSE(too_long.has_value());
  EXPECT_EQ(too_long.error().detail, std::string(kSearchQueryTooLong));

  // The vault id becomes a folder name under the data folder, so a relative-path id is refused
  // before anything opens.
  auto bad_id = SearchIndex::open(VaultLocation{"../escape", root.path(), data.path()});
  ASSERT_FALSE(bad_id.has_value());
  EXPECT_EQ(bad_id.error().code, VaultErrorCode::PathInvalid);
}

// Snippets are drawn from a document's text around a match. Private text is the writer's own
// and shows like any other; the privacy comments around it never do.
TEST(SearchSnippetTest, PrivacyCommentsNeverShow) {
  const std::string start(kPrivateStartMarker);
  const std::string end(kPrivateEndMarker);
  const std::string long_a(300, 'a');
  struct Case {
    const char* name;
    std::string text;
    const char* query;
    // An index into find_text_matches' answer; ASSERT_GT below keeps it in range.
    std::size_t focus;  // which match the snippet is built around
    std::string snippet;
    std::vector<std::string> marked;
  } cases[] = {
      {"open text around a span",
       "open words " + start + "secret diary" + end + " more open",
       "open",
       0,
       "open words secret diary more open",
       {"open", "open"}},
      {"a match inside the span",
       "open words " + start + "secret diary" + end + " more open",
       "diary",
       0,
       "open words secret diary more open",
       {"diary"}},
      {"a span over several lines",
       "before " + start + "secret\nsecret" + end + " after\nnext",
       "secret",
       1,
       "secret after",
       {"secret"}},
      {"a span opening the line",
       start + "secret" + end + " tail",
       "tail",
       0,
       "secret tail",
       {"tail"}},
      {"a span never closed",
       "open " + start + "secret\nmore secret",
       "more",
       0,
       "more secret",
       {"more"}},
      {"stray and broken comments",
       "a " + end + " bbb <!--tavo:private:v9 odd--> ccc",
       "bbb",
       0,
       "a  bbb  ccc",
       {"bbb"}},
      {"a Private document",
       "all secret\nlines " + std::string(kPrivateDocumentMarker),
       "lines",
       0,
       "lines ",
       {"lines"}},
      {"a long line, cut around the match with the comments not counted",
       long_a + " " + start + "secret" + end + " Zürich " + long_a,
       "zürich",
       0,
       "…" + std::string(40, 'a') + " secret Zürich " + std::string(104, 'a') + "…",
       {"Zürich"}},
  };
  for (const Case& c : cases) {
    const auto comments = privacy_comments(c.text);
    // At most 20 matches are asked for.
    const auto matches = find_text_matches(c.text, comments, c.query, 20);
    ASSERT_GT(matches.size(), c.focus) << c.name;
    const Snippet snippet = make_snippet(c.text, matches[c.focus], matches, comments);
    EXPECT_EQ(snippet.text, c.snippet) << c.name;
    std::vector<std::string> marked;
    for (const ByteRange& range : snippet.ranges)
      marked.push_back(snippet.text.substr(range.start, range.end - range.start));
    EXPECT_EQ(marked, c.marked) << c.name;
  }
}

TEST(SearchSnippetTest, ThePrivacyCommentsAreNeverMatched) {
  const std::string text = "words " + std::string(kPrivateStartMarker) + "x" +
                           std::string(kPrivateEndMarker) + " tavo notes";
  const auto comments = privacy_comments(text);
  // Each query lies within the markers or spans a marker's edge, and none may match.
  for (const char* query : {"tavo:private", "private:v1", "-->", "words<!--", "x<!--tavo"})
    EXPECT_TRUE(find_text_matches(text, comments, query, 20).empty()) << query;
  const auto tavo = find_text_matches(text, comments, "tavo", 20);
  // The only "tavo" outside the markers is the word "tavo" in the open text.
  ASSERT_EQ(tavo.size(), 1u) << "only the writer's own word";
  EXPECT_EQ(text.substr(tavo[0].start, tavo[0].end - tavo[0].start), "tavo");
}

TEST_F(SearchIndexTest, APrivateMatchIsFoundAndMarkedWithoutItsMarkers) {
  write("diary.md", "Monday notes " + std::string(kPrivateStartMarker) + "the heron secret" +
                        std::string(kPrivateEndMarker) + " and the open heron\n");
  write("private.md",
        "# Whole\n\nheron in a private document\n" + std::string(kPrivateDocumentMarker) + "\n");
  auto index = open_index();
  ASSERT_TRUE(index && index->sync_all());
  auto answer = index->search("heron", 50);
  ASSERT_TRUE(answer.has_value());
  ASSERT_EQ(answer->hits.size(), 3u);
  // A multiset, because the order of hits is not checked and one diary line gives two hits with
  // the same snippet.
  std::multiset<std::tuple<std::string, bool, std::string>> shown;
  for (const SearchHit& hit : answer->hits) shown.insert({hit.path, hit.is_private, hit.snippet});
  // Both diary hits show the whole line with the markers removed. Only is_private tells the secret
  // heron from the open one.
  const std::string line = "Monday notes the heron secret and the open heron";
  const std::multiset<std::tuple<std::string, bool, std::string>> expected{
      {"diary.md", true, line},
      {"diary.md", false, line},
      {"private.md", true, "heron in a private document"},
  };
  EXPECT_EQ(shown, expected) << "the writer finds Private text, marked Private, without markers";
  EXPECT_TRUE(paths_found(*index, "tavo:private").empty());
}

}  // namespace
}  // namespace tavo::vault
