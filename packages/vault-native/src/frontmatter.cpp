/*
 * Finds and reads a Markdown document's leading frontmatter block line by line without a YAML
 * parser, and rewrites text so it carries a tavo_id identity. LineCursor splits the text into
 * lines, reading CRLF like LF. locate_block gathers the lines between the opening fence and the
 * first closing fence. read_frontmatter classifies the block as None, Parsed or Invalid and
 * collects the top-level keys and the identity. give_identity_with acts on that reading: it
 * prepends a new block, keeps an existing identity, fills an empty tavo_id line, inserts a line
 * after the opening fence, or refuses an invalid block.
 */
#include "frontmatter.h"

#include "ids.h"
#include "unicode_text.h"

namespace tavo::vault {

namespace {

constexpr std::string_view kFence = "---";

// One line of the text: where it starts, its length without the line end, and whether
// one carriage return before the line feed was set aside (so CRLF reads like LF).
struct Line {
  std::size_t start = 0;
  std::size_t length = 0;
  bool has_cr = false;

  // Offsets refer to the text the cursor walked, so a Line must only be applied to that same text.
  std::string_view in(std::string_view text) const { return text.substr(start, length); }
  // Lets an inserted line repeat the opening fence's line ending, so CRLF files stay CRLF.
  std::string_view end_marker() const { return has_cr ? "\r\n" : "\n"; }
};

class LineCursor {
 public:
  explicit LineCursor(std::string_view text) : text_(text) {}

  // The next line, or none once the text is used up. A text without a line feed is one
  // line; a text ending in a line feed ends with an empty line.
  std::optional<Line> next() {
    // Example: "a\r\nb\n" yields "a" (has_cr), "b", an empty line at offset 5, and then none.
    if (done_) return std::nullopt;
    const std::size_t lf = text_.find('\n', offset_);
    const std::size_t end = lf == std::string_view::npos ? text_.size() : lf;
    Line line{offset_, end - offset_, false};
    // Only a CR directly before the LF, or at the very end of the text, is set aside; a CR
    // elsewhere stays in the line.
    if (line.length > 0 && text_[end - 1] == '\r') {
      --line.length;
      line.has_cr = true;
    }
    if (lf == std::string_view::npos) {
      done_ = true;
    } else {
      offset_ = lf + 1;
    }
    return line;
  }

 private:
  std::string_view text_;
  std::size_t offset_ = 0;
  bool done_ = false;
};

// The block as found in the text: the opening fence line and the lines up to (not
// including) the closing fence; `closed` is false when no closing fence follows.
struct Block {
  Line opening;
  std::vector<Line> body;
  bool closed = false;
};

bool is_opening_fence(std::string_view line) {
  // After "---", the opening fence allows any Unicode whitespace but the closing fence allows only
  // spaces and tabs. "----" is therefore neither.
  return line.starts_with(kFence) && is_all_unicode_whitespace(line.substr(kFence.size()));
}

bool is_closing_fence(std::string_view line) {
  return line.starts_with(kFence) &&
         line.find_first_not_of(" \t", kFence.size()) == std::string_view::npos;
}

// The fence must be the very first line, so a BOM or a blank line before it means no block.
// Without a closing fence, every remaining line is body and closed stays false.
std::optional<Block> locate_block(std::string_view text) {
  LineCursor cursor(text);
  const std::optional<Line> first = cursor.next();
  if (!first || !is_opening_fence(first->in(text))) return std::nullopt;
  Block block{*first, {}, false};
  while (const std::optional<Line> line = cursor.next()) {
    if (is_closing_fence(line->in(text))) {
      block.closed = true;
      break;
    }
    block.body.push_back(*line);
  }
  return block;
}

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

bool is_valid_key(std::string_view key) {
  // Keys begin with an ASCII letter or '_' and continue with letters, digits, '-' or '_'.
  // "tavo_id" passes; "2x" and "a.b" fail.
  if (key.empty() || !(is_ascii_letter(key[0]) || key[0] == '_')) return false;
  for (char c : key.substr(1)) {
    if (!(is_ascii_letter(c) || is_ascii_digit(c) || c == '-' || c == '_')) return false;
  }
  return true;
}

struct KeyLine {
  std::string_view key;
  std::string_view value;  // everything after ": " (may start with further blanks)
};

// key ":" end-of-line, or key ":" " " value. "key:value" is not a key line.
std::optional<KeyLine> parse_key_line(std::string_view line) {
  // Splits at the first colon. "title: x" gives value "x", "tags:" gives an empty value, and
  // "url:http" and "a b: c" are rejected.
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view key = line.substr(0, colon);
  if (!is_valid_key(key)) return std::nullopt;
  const std::string_view rest = line.substr(colon + 1);
  if (rest.empty()) return KeyLine{key, rest};
  if (rest.front() != ' ') return std::nullopt;
  return KeyLine{key, rest.substr(1)};
}

std::string identity_value(std::string_view raw) {
  // Trims whitespace, then removes one pair of matching quotes, so "\"doc_x\"" becomes "doc_x"; a
  // lone or mismatched quote is kept.
  std::string_view value = trim_unicode_whitespace(raw);
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return std::string(value);
}

FrontmatterReading invalid_reading(std::vector<std::string> keys, std::string message) {
  return FrontmatterReading{FrontmatterState::Invalid, std::move(keys), std::nullopt,
                            std::move(message)};
}

}  // namespace

FrontmatterReading read_frontmatter(std::string_view text) {
  const std::optional<Block> block = locate_block(text);
  if (!block) return {};
  std::vector<std::string> keys;
  if (!block->closed) return invalid_reading(std::move(keys), std::string(kFrontmatterNeverClosed));

  // identity_lines counts every top-level tavo_id line so that duplicates can be refused; only the
  // first value is kept.
  std::size_t identity_lines = 0;
  std::string identity;
  for (const Line& line_ref : block->body) {
    const std::string_view line = line_ref.in(text);
    const std::size_t content = skip_unicode_whitespace(line);
    // Blank and comment lines are skipped before the indent check, so a tab-indented comment does
    // not make the block invalid.
    if (content == line.size() || line[content] == '#') continue;  // blank or comment
    const std::size_t indent = line.find_first_not_of(" \t");
    // A line indented by spaces counts as nested under the key above and is not checked further;
    // any tab in the indent makes the block Invalid.
    if (indent > 0) {
      if (line.substr(0, indent).find('\t') != std::string_view::npos) {
        return invalid_reading(std::move(keys), std::string(kFrontmatterTabIndent));
      }
      continue;  // nested content of the key above
    }
    // "- " at the left margin is skipped; "-x" falls through to parse_key_line and fails.
    if (line.starts_with("- ")) continue;  // sequence item at the left margin
    const std::optional<KeyLine> key_line = parse_key_line(line);
    if (!key_line) {
      // Example: the line "just text" gives the message "\"just text\" is not a YAML key at the
      // top level of the block", with keys holding those read so far.
      return invalid_reading(std::move(keys), "\"" + std::string(trim_unicode_whitespace(line)) +
                                                  "\"" + std::string(kFrontmatterNotAKeySuffix));
    }
    keys.emplace_back(key_line->key);
    if (key_line->key == kIdentityKey) {
      if (++identity_lines == 1) identity = identity_value(key_line->value);
    }
  }

  if (identity_lines > 1) {
    return invalid_reading(std::move(keys), std::string(kFrontmatterDuplicateIdentity));
  }
  // A tavo_id whose value is empty after trimming and unquoting still reads as Parsed without an
  // identity; give_identity_with later fills that line.
  if (identity_lines == 1 && !identity.empty()) {
    if (!is_valid_identity(identity)) {
      return invalid_reading(std::move(keys), std::string(kFrontmatterInvalidIdentity));
    }
    return FrontmatterReading{FrontmatterState::Parsed, std::move(keys), std::move(identity),
                              std::nullopt};
  }
  return FrontmatterReading{FrontmatterState::Parsed, std::move(keys), std::nullopt, std::nullopt};
}

std::optional<std::string> document_identity_of(std::string_view text) {
  return read_frontmatter(text).identity;
}

bool is_valid_identity(std::string_view value) {
  // The UUID part follows the 4-byte prefix. Counting within it, dashes sit at 8, 13, 18 and 23,
  // '7' at 14, '8'–'b' at 19, and lower-case hex everywhere else, so upper-case hex is refused.
  if (value.size() != kIdentityLength || !value.starts_with(kIdentityPrefix)) return false;
  const std::string_view uuid = value.substr(kIdentityPrefix.size());
  for (std::size_t i = 0; i < uuid.size(); ++i) {
    const char c = uuid[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return false;
    } else if (i == 14) {
      if (c != '7') return false;
    } else if (i == 19) {
      if (c != '8' && c != '9' && c != 'a' && c != 'b') return false;
    } else if (!is_ascii_digit(c) && !(c >= 'a' && c <= 'f')) {
      return false;
    }
  }
  return true;
}

std::string new_document_identity() { return std::string(kIdentityPrefix) + new_uuid_v7(); }

bool is_markdown_path(std::string_view path) {
  // "a.MD" and "notes.Md" match; "a.markdown" and "md" do not.
  if (path.size() < 3) return false;
  const std::string_view ending = path.substr(path.size() - 3);
  return ending[0] == '.' && (ending[1] == 'm' || ending[1] == 'M') &&
         (ending[2] == 'd' || ending[2] == 'D');
}

Result<std::string> give_identity(std::string_view text, std::string_view path) {
  return give_identity_with(text, path, new_document_identity());
}

Result<std::string> give_identity_with(std::string_view text, std::string_view path,
                                       std::string_view identity) {
  const FrontmatterReading reading = read_frontmatter(text);
  switch (reading.state) {
    case FrontmatterState::None:
      // The new block always uses LF; the caller's text follows untouched, BOM and all.
      return "---\ntavo_id: " + std::string(identity) + "\n---\n\n" + std::string(text);
    case FrontmatterState::Invalid: {
      const std::string reason =
          reading.message ? *reading.message : std::string(kUnparsedFrontmatterReason);
      return std::unexpected(VaultError::make(
          VaultErrorCode::UnsupportedFilesystem,
          std::string(kUnsafeFrontmatterPrefix) + reason + std::string(kUnsafeFrontmatterSuffix),
          std::string(path)));
    }
    case FrontmatterState::Parsed:
      break;
  }
  // Text that already declares a valid identity comes back unchanged, and the given identity is
  // not used.
  if (reading.identity) return std::string(text);
  bool declares_key = false;
  // Parsed without an identity while the key is present means a tavo_id line with an empty value,
  // so that line is filled in place instead of a second one being added.
  for (const std::string& key : reading.keys) declares_key = declares_key || key == kIdentityKey;
  if (declares_key) return fill_empty_identity(text, path, identity);

  // The block is located again because the reading keeps no line positions; it exists here because
  // the state is Parsed.
  const Line opening = locate_block(text)->opening;
  // Example: for "---\r\nx: 1\r\n---\r\n" the opening line has length 3 plus CRLF, so
  // after_opening is 5 and "tavo_id: <id>\r\n" goes in before "x: 1".
  const std::size_t after_opening = opening.start + opening.length + opening.end_marker().size();
  std::string out(text.substr(0, after_opening));
  out.append("tavo_id: ").append(identity).append(opening.end_marker());
  out.append(text.substr(after_opening));
  return out;
}

Result<std::string> fill_empty_identity(std::string_view text, std::string_view path,
                                        std::string_view identity) {
  const std::optional<Block> block = locate_block(text);
  if (block && block->closed) {
    for (const Line& line_ref : block->body) {
      const std::string_view line = line_ref.in(text);
      // Skips the same indented and sequence lines that read_frontmatter skips. The first
      // top-level tavo_id line is replaced up to its line ending, so quotes or blanks after the
      // colon are dropped.
      if (line.starts_with('\t') || line.starts_with(' ') || line.starts_with("- ")) continue;
      const std::optional<KeyLine> key_line = parse_key_line(line);
      if (!key_line || key_line->key != kIdentityKey) continue;
      std::string out(text.substr(0, line_ref.start));
      out.append("tavo_id: ").append(identity);
      out.append(text.substr(line_ref.start + line_ref.length));
      return out;
    }
  }
  // Reached when there is no block, the block is unclosed, or no top-level tavo_id line is found.
  return std::unexpected(VaultError::make(VaultErrorCode::UnsupportedFilesystem,
                                          std::string(kIdentityNotLocated), std::string(path)));
}

std::string document_title(std::string_view path) {
  while (!path.empty() && (path.back() == '/' || path.back() == '\\')) path.remove_suffix(1);
  const std::size_t separator = path.find_last_of("/\\");
  std::string_view name = separator == std::string_view::npos ? path : path.substr(separator + 1);
  if (name.empty() || name == "." || name == "..") return std::string(kUntitledDocument);
  // A leading dot does not start an extension (".md" is a stem of its own).
  const std::size_t dot = name.rfind('.');
  if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
  return to_valid_utf8(name);
}

std::string new_document_text(std::string_view path) {
  return new_document_text_with(path, new_document_identity());
}

std::string new_document_text_with(std::string_view path, std::string_view identity) {
  // Example: "ideas/Plan.md" gives the block with the identity, an empty line, and "# Plan"
  // followed by a line feed.
  return "---\ntavo_id: " + std::string(identity) + "\n---\n\n# " + document_title(path) + "\n";
}

}  // namespace tavo::vault
