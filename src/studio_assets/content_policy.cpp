/*
 * Builds the pages' Content-Security-Policy header and finds the inline scripts whose hashes it
 * must admit. inline_scripts scans HTML with a small tag reader, not a full parser: it skips
 * comments, reads the attributes of each script start tag, and keeps the bodies of scripts that
 * have no src and a JavaScript-like type. sha256_source turns a body into a hash source, and
 * content_security_policy joins the fixed directives with those sources.
 */
#include "content_policy.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include <openssl/evp.h>
#include <openssl/sha.h>

namespace tavo::desktop {
namespace {

// The cast through unsigned char keeps bytes above 127 out of std::tolower's negative, undefined
// range.
char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return lower(x) == lower(y); });
}

// from is clamped to the text length, so a start past the end gives npos instead of an iterator
// past the end.
std::size_t find_ignoring_case(std::string_view text, std::string_view needle, std::size_t from) {
  auto it = std::search(text.begin() + static_cast<std::ptrdiff_t>(std::min(from, text.size())),
                        text.end(), needle.begin(), needle.end(),
                        [](char x, char y) { return lower(x) == lower(y); });
  return it == text.end() ? std::string_view::npos : static_cast<std::size_t>(it - text.begin());
}

struct ScriptTag {
  bool has_src = false;
  std::optional<std::string> type;
  std::size_t end = 0;  // index just past '>'
};

// Reads the attributes of a start tag from just after its name up to and including '>'.
std::optional<ScriptTag> read_script_tag(std::string_view html, std::size_t pos) {
  // Each pass skips whitespace and stray slashes, stops at '>', or else reads one attribute name
  // and its optional value.
  ScriptTag tag;
  while (pos < html.size()) {
    while (pos < html.size() && (space(html[pos]) || html[pos] == '/')) ++pos;
    // Running out of input before '>' means the tag is unterminated, and no tag is returned.
    if (pos >= html.size()) return std::nullopt;
    if (html[pos] == '>') {
      tag.end = pos + 1;
      return tag;
    }
    std::size_t name_start = pos;
    while (pos < html.size() && !space(html[pos]) && html[pos] != '=' && html[pos] != '>' &&
           html[pos] != '/')
      ++pos;
    std::string_view name = html.substr(name_start, pos - name_start);
    std::string value;
    while (pos < html.size() && space(html[pos])) ++pos;
    // An attribute without '=' keeps an empty value, so a bare "type" counts as present with the
    // type "".
    if (pos < html.size() && html[pos] == '=') {
      ++pos;
      while (pos < html.size() && space(html[pos])) ++pos;
      // A quoted value ends at the next matching quote and may contain spaces or '>'; a quote that
      // never closes abandons the tag.
      if (pos < html.size() && (html[pos] == '"' || html[pos] == '\'')) {
        char quote = html[pos++];
        std::size_t close = html.find(quote, pos);
        if (close == std::string_view::npos) return std::nullopt;
        value = std::string(html.substr(pos, close - pos));
        pos = close + 1;
      } else {
        // An unquoted value runs up to whitespace or '>', so a '/' stays inside it: <script
        // type=module/> has the type "module/".
        std::size_t start = pos;
        while (pos < html.size() && !space(html[pos]) && html[pos] != '>') ++pos;
        value = std::string(html.substr(start, pos - start));
      }
    }
    // Names compare without regard to case; if type appears twice, the last value is kept.
    if (equals_ignoring_case(name, "src")) tag.has_src = true;
    if (equals_ignoring_case(name, "type")) tag.type = value;
  }
  return std::nullopt;
}

// A missing type is governed. Otherwise only the part before ';' is compared, lower-cased with all
// whitespace removed: "Text/JavaScript; charset=utf-8" gives "text/javascript" and is governed,
// while "application/json" is not.
bool governed_type(const std::optional<std::string>& type) {
  if (!type) return true;
  std::string essence;
  for (char c : *type) {
    if (c == ';') break;
    if (!space(c)) essence.push_back(lower(c));
  }
  static constexpr std::string_view kTypes[] = {
      "",
      "module",
      "importmap",
      "text/javascript",
      "application/javascript",
      "application/ecmascript",
      "application/x-ecmascript",
      "application/x-javascript",
      "text/ecmascript",
      "text/jscript",
      "text/livescript",
      "text/x-ecmascript",
      "text/x-javascript",
  };
  return std::ranges::find(kTypes, essence) != std::end(kTypes);
}

}  // namespace

std::string content_security_policy(std::span<const std::string> script_hashes,
                                    std::string_view connect_origin) {
  std::string policy;
  // Directives come out in kPageDirectives order, joined by "; ", and connect-src is inserted
  // right after default-src when an origin is given.
  for (const PolicyDirective& directive : kPageDirectives) {
    if (!policy.empty()) policy += "; ";
    policy += directive.name;
    policy += ' ';
    policy += directive.sources;
    if (directive.name == "default-src" && !connect_origin.empty()) {
      policy += "; ";
      policy += kConnectDirective;
      policy += " 'self' ";
      policy += connect_origin;
    }
    // Each hash is wrapped in single quotes: the hash "sha256-abc" adds " 'sha256-abc'" to
    // script-src.
    if (directive.name == kScriptDirective) {
      for (const std::string& hash : script_hashes) {
        policy += " '";
        policy += hash;
        policy += '\'';
      }
    }
  }
  return policy;
}

std::vector<std::string_view> inline_scripts(std::string_view html) {
  std::vector<std::string_view> scripts;
  std::size_t pos = 0;
  // Every '<' is examined in turn; anything that is not a comment or a script start only moves the
  // scan on by one character.
  while ((pos = html.find('<', pos)) != std::string_view::npos) {
    // A comment is skipped whole, so a script inside it is never collected; a comment that never
    // closes ends the scan.
    if (html.substr(pos, 4) == "<!--") {
      std::size_t close = html.find("-->", pos + 4);
      if (close == std::string_view::npos) break;
      pos = close + 3;
      continue;
    }
    constexpr std::string_view kOpen = "<script";
    // "<script" must be followed by whitespace, '>' or '/', so "<scripts>" is not taken; the
    // bounds check also rejects "<script" at the very end of the text.
    bool is_script = equals_ignoring_case(html.substr(pos, kOpen.size()), kOpen) &&
                     pos + kOpen.size() < html.size() &&
                     (space(html[pos + kOpen.size()]) || html[pos + kOpen.size()] == '>' ||
                      html[pos + kOpen.size()] == '/');
    if (!is_script) {
      ++pos;
      continue;
    }
    auto tag = read_script_tag(html, pos + kOpen.size());
    // A malformed start tag stops the scan, and the scripts found so far are returned.
    if (!tag) break;
    // The body runs to the next "</script" in any letter case, or to the end of the text if none
    // follows.
    std::size_t close = find_ignoring_case(html, "</script", tag->end);
    std::size_t body_end = close == std::string_view::npos ? html.size() : close;
    if (!tag->has_src && governed_type(tag->type)) {
      scripts.push_back(html.substr(tag->end, body_end - tag->end));
    }
    // Scanning resumes at the closing tag, so markup inside a script body is never read as tags.
    pos = body_end;
  }
  return scripts;
}

// Hashes the exact bytes given, with no trimming or newline changes, so the body must be passed
// exactly as it stands in the page.
std::string sha256_source(std::string_view script) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(script.data()), script.size(), digest);
  // Base64 of the 32-byte digest takes 4 * ((32 + 2) / 3) = 44 characters, plus one for the NUL
  // that EVP_EncodeBlock writes.
  unsigned char encoded[4 * ((SHA256_DIGEST_LENGTH + 2) / 3) + 1];
  // EVP_EncodeBlock returns the encoded length without the NUL, and that length bounds the string
  // built from the buffer.
  int length = EVP_EncodeBlock(encoded, digest, SHA256_DIGEST_LENGTH);
  return "sha256-" +
         std::string(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(length));
}

}  // namespace tavo::desktop
