#include "search_text.h"

#include <glib.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "../frontmatter.h"
#include "../unicode_text.h"

namespace tavo::vault {

namespace {

constexpr std::string_view kEllipsis = "…";
// Every privacy comment the editor writes begins so; any other comment beginning so is broken
// privacy metadata, which is hidden all the same.
constexpr std::string_view kPrivateCommentPrefix = "<!--tavo:private";
constexpr std::string_view kCommentEnd = "-->";
// How much of a line a snippet shows before the match and in all, in bytes; enough for a
// sentence of context in the results list, small enough to keep answers light.
constexpr std::size_t kSnippetLead = 48;
constexpr std::size_t kSnippetLength = 160;
// A title is the first level-one heading near the top; further down it is a section.
constexpr std::size_t kTitleSearchLines = 40;

struct FoldedText {
  std::vector<char32_t> code_points;
  std::vector<std::size_t> offsets;  // byte offset of each code point, plus the end
};

char32_t fold(char32_t value) { return static_cast<char32_t>(g_unichar_tolower(value)); }

FoldedText fold_text(std::string_view text) {
  FoldedText folded;
  folded.code_points.reserve(text.size());
  folded.offsets.reserve(text.size() + 1);
  std::size_t offset = 0;
  while (offset < text.size()) {
    const DecodedCodePoint decoded = decode_utf8_at(text, offset);
    folded.offsets.push_back(offset);
    folded.code_points.push_back(decoded.valid ? fold(decoded.value) : 0xFFFD);
    offset += decoded.length;
  }
  folded.offsets.push_back(text.size());
  return folded;
}

// The end of a frontmatter block ("---" on the first line up to the next "---" line):
// the byte offset just after its closing line, or 0 when the text has none.
std::size_t frontmatter_end(std::string_view text) {
  auto line_end = [&](std::size_t from) {
    const std::size_t newline = text.find('\n', from);
    return newline == std::string_view::npos ? text.size() : newline;
  };
  auto is_fence = [&](std::size_t from, std::size_t to) {
    std::string_view line = text.substr(from, to - from);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line == "---";
  };
  std::size_t end = line_end(0);
  if (!is_fence(0, end)) return 0;
  for (std::size_t start = end + 1; start < text.size(); start = end + 1) {
    end = line_end(start);
    if (is_fence(start, end)) return end < text.size() ? end + 1 : end;
  }
  return 0;  // never closed: the whole text is body
}

std::string heading_title(std::string_view body) {
  std::size_t start = 0;
  for (std::size_t line = 0; line < kTitleSearchLines && start < body.size(); ++line) {
    std::size_t end = body.find('\n', start);
    if (end == std::string_view::npos) end = body.size();
    std::string_view text = body.substr(start, end - start);
    if (text.starts_with("# ")) {
      std::string_view title = trim_unicode_whitespace(text.substr(2));
      if (!title.empty()) return std::string(title);
    }
    start = end + 1;
  }
  return {};
}

// Moves a byte offset back to the start of the code point it falls in.
std::size_t boundary_at_or_before(std::string_view text, std::size_t offset) {
  offset = std::min(offset, text.size());
  while (offset > 0 && offset < text.size() &&
         (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80)
    --offset;
  return offset;
}

bool meets(const ByteRange& a, const ByteRange& b) { return a.start < b.end && b.start < a.end; }

bool meets_any(const std::vector<ByteRange>& ranges, const ByteRange& range) {
  return std::any_of(ranges.begin(), ranges.end(),
                     [&](const ByteRange& other) { return meets(other, range); });
}

}  // namespace

SearchableText markdown_searchable_text(std::string_view path, std::string_view bytes) {
  const std::string text = to_valid_utf8(bytes);
  SearchableText result;
  result.body_offset = frontmatter_end(text);
  result.body_line = static_cast<std::size_t>(std::count(
      text.begin(), text.begin() + static_cast<std::ptrdiff_t>(result.body_offset), '\n'));
  result.body = text.substr(result.body_offset);
  result.title = heading_title(result.body);
  if (result.title.empty()) result.title = document_title(path);
  return result;
}

SearchableText canvas_searchable_text(std::string_view path, std::string_view bytes) {
  SearchableText result;
  result.title = document_title(path);
  const auto board = nlohmann::json::parse(bytes, nullptr, /*allow_exceptions=*/false);
  if (!board.is_object()) return result;
  const auto nodes = board.find("nodes");
  if (nodes == board.end() || !nodes->is_array()) return result;
  for (const auto& node : *nodes) {
    if (!node.is_object()) continue;
    for (const char* field : {"text", "label"}) {
      const auto value = node.find(field);
      if (value == node.end() || !value->is_string()) continue;
      const std::string& text = value->get_ref<const std::string&>();
      if (text.empty()) continue;
      if (!result.body.empty()) result.body.append("\n\n");
      result.body.append(to_valid_utf8(text));
    }
  }
  return result;
}

std::size_t code_point_count(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t offset = 0; offset < text.size(); ++count)
    offset += decode_utf8_at(text, offset).length;
  return count;
}

std::vector<ByteRange> find_matches(std::string_view text, std::string_view query,
                                    std::size_t limit) {
  std::vector<ByteRange> ranges;
  const FoldedText needle = fold_text(query);
  if (needle.code_points.empty() || limit == 0) return ranges;
  const FoldedText haystack = fold_text(text);
  const auto& cps = haystack.code_points;
  const std::size_t n = needle.code_points.size();
  std::size_t index = 0;
  while (index + n <= cps.size() && ranges.size() < limit) {
    if (std::equal(needle.code_points.begin(), needle.code_points.end(),
                   cps.begin() + static_cast<std::ptrdiff_t>(index))) {
      ranges.push_back({haystack.offsets[index], haystack.offsets[index + n]});
      index += n;
    } else {
      ++index;
    }
  }
  return ranges;
}

std::size_t line_of_offset(std::string_view text, std::size_t offset) {
  offset = std::min(offset, text.size());
  return static_cast<std::size_t>(
      std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

std::vector<ByteRange> privacy_comments(std::string_view text) {
  std::vector<ByteRange> comments;
  for (std::size_t at = text.find(kPrivateCommentPrefix); at != std::string_view::npos;
       at = text.find(kPrivateCommentPrefix, comments.back().end)) {
    std::size_t end = text.find(kCommentEnd, at + kPrivateCommentPrefix.size());
    if (end != std::string_view::npos) {
      end += kCommentEnd.size();
    } else {
      // A comment never closed is broken metadata; its own line is enough to keep it unseen.
      end = text.find('\n', at);
      if (end == std::string_view::npos) end = text.size();
    }
    comments.push_back({at, end});
  }
  return comments;
}

std::vector<ByteRange> find_text_matches(std::string_view text,
                                         const std::vector<ByteRange>& comments,
                                         std::string_view query, std::size_t limit) {
  if (comments.empty()) return find_matches(text, query, limit);
  // The comments are blanked out rather than their matches dropped afterwards: the limit then
  // counts only matches in the writer's words, and nothing matches across a comment. Blanking
  // keeps every byte in place, so the ranges hold for the text itself.
  std::string blanked(text);
  for (const ByteRange& comment : comments)
    std::fill(blanked.begin() + static_cast<std::ptrdiff_t>(comment.start),
              blanked.begin() + static_cast<std::ptrdiff_t>(comment.end), '\0');
  std::vector<ByteRange> matches = find_matches(blanked, query, limit);
  // Only a query holding NUL characters can still meet a blanked comment.
  std::erase_if(matches, [&](const ByteRange& match) { return meets_any(comments, match); });
  return matches;
}

Snippet make_snippet(std::string_view text, ByteRange focus, const std::vector<ByteRange>& matches,
                     const std::vector<ByteRange>& comments) {
  std::size_t line_start =
      focus.start == 0 ? std::string_view::npos : text.rfind('\n', focus.start - 1);
  line_start = line_start == std::string_view::npos ? 0 : line_start + 1;
  std::size_t line_end = text.find('\n', focus.end);
  if (line_end == std::string_view::npos) line_end = text.size();
  if (line_end > line_start && text[line_end - 1] == '\r') --line_end;

  // The line without its privacy comments. Each piece starts on a code point boundary (a line
  // start or just after a comment), so moving a cut back to a boundary never leaves its piece.
  std::vector<ByteRange> open;
  std::size_t at = line_start;
  for (const ByteRange& stretch : comments) {
    if (stretch.end <= at) continue;
    if (stretch.start >= line_end) break;
    if (stretch.start > at) open.push_back({at, stretch.start});
    at = std::max(at, stretch.end);
  }
  if (at < line_end) open.push_back({at, line_end});

  // Cuts measured in the pieces only: `count` bytes back from `pos`, or forward from it.
  auto back = [&](std::size_t pos, std::size_t count) {
    for (auto piece = open.rbegin(); piece != open.rend(); ++piece) {
      if (piece->start >= pos) continue;
      const std::size_t stop = std::min(pos, piece->end);
      if (stop - piece->start >= count) return stop - count;
      count -= stop - piece->start;
    }
    return line_start;
  };
  auto forward = [&](std::size_t pos, std::size_t count) {
    for (const ByteRange& piece : open) {
      if (piece.end <= pos) continue;
      const std::size_t begin = std::max(pos, piece.start);
      if (piece.end - begin >= count) return begin + count;
      count -= piece.end - begin;
    }
    return line_end;
  };
  const std::size_t from = boundary_at_or_before(text, back(focus.start, kSnippetLead));
  std::size_t to = forward(from, kSnippetLength);
  if (to < line_end) to = std::max(focus.end, boundary_at_or_before(text, to));
  to = std::min(to, line_end);

  // A cut line reads "…" where it was cut; the comments are simply left out.
  Snippet snippet;
  if (from > line_start) snippet.text.append(kEllipsis);
  for (const ByteRange& piece : open) {
    const std::size_t start = std::max(piece.start, from);
    const std::size_t end = std::min(piece.end, to);
    if (start >= end) continue;
    const std::size_t shift = snippet.text.size();
    snippet.text.append(text.substr(start, end - start));
    for (const ByteRange& match : matches) {
      if (match.start < start || match.end > end) continue;
      snippet.ranges.push_back({match.start - start + shift, match.end - start + shift});
    }
  }
  if (to < line_end) snippet.text.append(kEllipsis);
  return snippet;
}

bool is_private_range(std::string_view text, ByteRange range) {
  if (text.find(kPrivateDocumentMarker) != std::string_view::npos) return true;
  std::size_t search = 0;
  for (;;) {
    const std::size_t start = text.find(kPrivateStartMarker, search);
    if (start == std::string_view::npos || start >= range.end) return false;
    std::size_t end = text.find(kPrivateEndMarker, start);
    end = end == std::string_view::npos ? text.size() : end + kPrivateEndMarker.size();
    if (end > range.start) return true;
    search = end;
  }
}

}  // namespace tavo::vault
