#include "search_text.h"

#include <glib.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "../frontmatter.h"
#include "../unicode_text.h"

namespace tavo::vault {

namespace {

constexpr std::string_view kEllipsis = "…";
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

Snippet make_snippet(std::string_view text, ByteRange focus,
                     const std::vector<ByteRange>& matches) {
  std::size_t line_start =
      focus.start == 0 ? std::string_view::npos : text.rfind('\n', focus.start - 1);
  line_start = line_start == std::string_view::npos ? 0 : line_start + 1;
  std::size_t line_end = text.find('\n', focus.end);
  if (line_end == std::string_view::npos) line_end = text.size();
  if (line_end > line_start && text[line_end - 1] == '\r') --line_end;

  std::size_t from = line_start;
  if (focus.start - line_start > kSnippetLead)
    from = boundary_at_or_before(text, focus.start - kSnippetLead);
  std::size_t to = line_end;
  if (to - from > kSnippetLength)
    to = std::max(focus.end, boundary_at_or_before(text, from + kSnippetLength));
  to = std::min(to, line_end);

  Snippet snippet;
  const bool cut_before = from > line_start;
  if (cut_before) snippet.text.append(kEllipsis);
  const std::size_t shift = snippet.text.size();
  snippet.text.append(text.substr(from, to - from));
  if (to < line_end) snippet.text.append(kEllipsis);
  for (const ByteRange& match : matches) {
    if (match.start < from || match.end > to) continue;
    snippet.ranges.push_back({match.start - from + shift, match.end - from + shift});
  }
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
