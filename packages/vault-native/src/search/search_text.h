// What the search index reads out of a Vault file (a document's text without its
// frontmatter, a board's card texts, a title) and how a query is found again in a text:
// case-insensitive substring ranges in UTF-8 bytes, snippets around them and Private spans.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tavo::vault {

inline constexpr std::string_view kSearchKindMarkdown = "markdown";
inline constexpr std::string_view kSearchKindCanvas = "canvas";

// The privacy markers the editor writes into a document's text.
inline constexpr std::string_view kPrivateDocumentMarker = "<!--tavo:private:v1:document-->";
inline constexpr std::string_view kPrivateStartMarker = "<!--tavo:private:v1:start-->";
inline constexpr std::string_view kPrivateEndMarker = "<!--tavo:private:v1:end-->";

// The searchable part of one file. For a document, `body` is the text after the
// frontmatter block and `body_offset`/`body_line` say where it starts in the file (bytes,
// and the number of lines before it), so a match can be named by its place in the file.
struct SearchableText {
  std::string title;
  std::string body;
  std::size_t body_offset = 0;
  std::size_t body_line = 0;
};

// `bytes` must be the whole file; invalid UTF-8 is replaced so the index holds only text.
SearchableText markdown_searchable_text(std::string_view path, std::string_view bytes);
// The texts of a board's text cards and group labels, one paragraph each; a board that is
// not valid JSON is searchable by its name only.
SearchableText canvas_searchable_text(std::string_view path, std::string_view bytes);

// A half-open range of UTF-8 byte offsets.
struct ByteRange {
  std::size_t start = 0;
  std::size_t end = 0;
  bool operator==(const ByteRange&) const = default;
};

// Number of code points of a UTF-8 text (invalid bytes count one each).
std::size_t code_point_count(std::string_view text);

// Every non-overlapping occurrence of `query` in `text`, compared code point by code point
// in lower case, at most `limit` of them. Ranges always lie on code point boundaries.
std::vector<ByteRange> find_matches(std::string_view text, std::string_view query,
                                    std::size_t limit);

// Zero-based line of a byte offset.
std::size_t line_of_offset(std::string_view text, std::size_t offset);

// The privacy comments of a document's text (editor metadata, never the writer's words), in
// order: every comment beginning "<!--tavo:private", well-formed or not.
std::vector<ByteRange> privacy_comments(std::string_view text);

// Like find_matches, but only in the writer's words: a match never lies in or across a
// privacy comment.
std::vector<ByteRange> find_text_matches(std::string_view text,
                                         const std::vector<ByteRange>& comments,
                                         std::string_view query, std::size_t limit);

// A short excerpt of the line holding `focus`, cut on code point boundaries, with "…" where
// the line was shortened; `ranges` are the matches inside it, relative to the excerpt. The
// privacy `comments` never appear: the excerpt is the line's text without them (Private text
// itself is the writer's own and shows like any other).
struct Snippet {
  std::string text;
  std::vector<ByteRange> ranges;
};
Snippet make_snippet(std::string_view text, ByteRange focus, const std::vector<ByteRange>& matches,
                     const std::vector<ByteRange>& comments);

// Whether a range lies in Private text: the whole document is marked Private, or the range
// meets a span between a start and an end marker.
bool is_private_range(std::string_view text, ByteRange range);

}  // namespace tavo::vault
