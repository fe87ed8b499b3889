/*
 * Validates Vault-relative path text segment by segment and resolves it against a canonical Vault
 * root, refusing text that would leave the root or could not be stored on every platform.
 * parse_vault_path converts backslashes, rejects absolute and drive-letter forms and runs
 * check_segment on each piece. resolve_existing and resolve_new build on it: they canonicalize
 * through platform calls and then confirm containment with the purely textual is_inside.
 * resolve_new climbs to the nearest existing ancestor, canonicalizes only that ancestor and
 * re-appends the missing names. The remaining functions check identifiers, chosen roots and the
 * control directory, and join or split paths as strings.
 */
#include "paths.h"

#include <algorithm>
#include <array>

#include "platform/fs.h"
#include "unicode_text.h"

namespace tavo::vault {

namespace {

// Refused inside any segment; `/` and `\` never reach check_segment because parse_vault_path
// splits on both.
constexpr std::string_view kForbiddenCharacters = "\"*:<>?|";
// Compared with the lowercased stem before the first dot, so "CON.txt" and "lpt1.tar.gz" are both
// refused.
constexpr std::array<std::string_view, 22> kReservedStems = {
    "con",  "prn",  "aux",  "nul",  "com1", "com2", "com3", "com4", "com5", "com6", "com7",
    "com8", "com9", "lpt1", "lpt2", "lpt3", "lpt4", "lpt5", "lpt6", "lpt7", "lpt8", "lpt9"};

std::string quoted(std::string_view segment) { return "\"" + std::string(segment) + "\""; }

// C0 controls, DEL, and the C1 controls U+0080..U+009F (UTF-8: C2 80 .. C2 9F).
bool has_control_character(std::string_view segment) {
  for (std::size_t i = 0; i < segment.size(); ++i) {
    auto byte = static_cast<unsigned char>(segment[i]);
    if (byte < 0x20 || byte == 0x7F) return true;
    // Only the two-byte form C2 xx is tested; a C2 as the final byte has no second byte to check
    // and passes.
    if (byte == 0xC2 && i + 1 < segment.size()) {
      auto next = static_cast<unsigned char>(segment[i + 1]);
      if (next >= 0x80 && next <= 0x9F) return true;
    }
  }
  return false;
}

bool is_reserved_device_name(std::string_view segment) {
  // With no dot, find returns npos and substr keeps the whole segment; a leading dot gives an
  // empty stem, which matches no entry.
  std::string stem(segment.substr(0, segment.find('.')));
  // Lowers ASCII letters only; other bytes pass through unchanged.
  std::transform(stem.begin(), stem.end(), stem.begin(), [](char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return std::find(kReservedStems.begin(), kReservedStems.end(), stem) != kReservedStems.end();
}

// The order decides which error is reported: `..` is an escape rather than invalid, and `.` and
// `..` are caught before the trailing-period rule, which would also match them.
Status check_segment(std::string_view segment, const std::string& given) {
  if (segment == ".") {
    return std::unexpected(VaultError::invalid("A Vault path cannot contain a `.` segment", given));
  }
  if (segment == "..") {
    return std::unexpected(VaultError::escapes("A Vault path cannot traverse upwards", given));
  }
  if (segment.empty()) {
    return std::unexpected(
        VaultError::invalid("A Vault path cannot contain an empty segment", given));
  }
  if (has_control_character(segment)) {
    return std::unexpected(
        VaultError::invalid("A Vault path cannot contain control characters", given));
  }
  if (segment.find_first_of(kForbiddenCharacters) != std::string_view::npos) {
    return std::unexpected(VaultError::invalid(
        quoted(segment) + " contains a character not usable on every platform", given));
  }
  if (is_reserved_device_name(segment)) {
    return std::unexpected(
        VaultError::invalid(quoted(segment) + " is a reserved device name on Windows", given));
  }
  // Earlier checks guarantee that segment is non-empty, so back() is valid; "notes." and "draft "
  // are both refused.
  if (segment.back() == ' ' || segment.back() == '.') {
    return std::unexpected(VaultError::invalid(
        quoted(segment) + " ends with a space or a period, which Windows cannot store", given));
  }
  return {};
}

// Components of an absolute or relative path; "/" stands for the root itself.
std::vector<std::string_view> components(std::string_view path) {
  std::vector<std::string_view> parts;
  // A leading slash becomes its own "/" component, so an absolute path never equals a relative
  // one; repeated and trailing slashes add no components, e.g. "/a//b/" gives {"/","a","b"}.
  if (!path.empty() && path.front() == '/') parts.emplace_back("/");
  std::size_t start = 0;
  // The loop runs while start <= size so that the piece after the last slash is taken; afterwards
  // start is size+1 and the loop stops.
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

std::string final_name(std::string_view path) {
  auto parts = components(path);
  // Empty for an empty path or the root itself, which resolve_new reads as having climbed out of
  // everything.
  if (parts.empty() || parts.back() == "/") return {};
  return std::string(parts.back());
}

bool has_parent_reference(std::string_view path) {
  auto parts = components(path);
  return std::find(parts.begin(), parts.end(), "..") != parts.end();
}

}  // namespace

Result<std::vector<std::string>> parse_vault_path(std::string_view text) {
  const std::string given(text);
  if (text.empty()) {
    return std::unexpected(VaultError::invalid("A Vault path cannot be empty", given));
  }
  std::string normalised = given;
  // Backslashes are converted first, so `a\b` parses like "a/b" and `\x` is refused as absolute.
  std::replace(normalised.begin(), normalised.end(), '\\', '/');
  if (normalised.front() == '/') {
    return std::unexpected(
        VaultError::escapes("A Vault path must be relative, and this one is absolute", given));
  }
  char first = normalised[0];
  bool ascii_letter = (first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z');
  // A letter followed by a colon, such as "C:foo", is refused as a drive even when no separator
  // follows.
  if (normalised.size() >= 2 && normalised[1] == ':' && ascii_letter) {
    return std::unexpected(
        VaultError::escapes("A Vault path must be relative, and this one names a drive", given));
  }
  std::vector<std::string> segments;
  std::size_t start = 0;
  // Unlike components, this loop keeps empty pieces, so "a//b" or "a/" yields an empty segment
  // that check_segment rejects.
  for (;;) {
    std::size_t end = normalised.find('/', start);
    std::string_view segment =
        std::string_view(normalised).substr(start, end == std::string::npos ? end : end - start);
    if (auto checked = check_segment(segment, given); !checked) {
      return std::unexpected(checked.error());
    }
    segments.emplace_back(segment);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return segments;
}

std::string join_path(std::string_view base, std::string_view relative) {
  std::string joined(base);
  // A slash is added only when base lacks one: ("/", "a") gives "/a", ("/r", "a") gives "/r/a",
  // and an empty base gives "/a".
  if (joined.empty() || joined.back() != '/') joined.push_back('/');
  joined.append(relative);
  return joined;
}

std::string parent_path(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  auto slash = path.rfind('/');
  if (slash == std::string_view::npos || path == "/") return {};
  if (slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

namespace {

std::string join_segments(const std::string& root, const std::vector<std::string>& segments) {
  std::string joined = root;
  for (const auto& segment : segments) joined = join_path(joined, segment);
  return joined;
}

}  // namespace

Result<std::string> resolve_existing(const std::string& root, std::string_view text) {
  auto segments = parse_vault_path(text);
  if (!segments) return std::unexpected(segments.error());
  // Canonicalizing resolves links, so containment is checked on the real target; is_inside
  // compares components only, so this relies on root being canonical as well.
  auto canonical = platform::canonicalize(join_segments(root, *segments));
  if (!canonical) {
    return std::unexpected(VaultError::from_system(canonical.error(), "while resolving a Vault path")
                               .with_path(std::string(text)));
  }
  if (!is_inside(root, *canonical)) {
    return std::unexpected(
        VaultError::escapes("The resolved target is outside the Vault", std::string(text)));
  }
  return *canonical;
}

Result<std::string> resolve_new(const std::string& root, std::string_view text) {
  const std::string given(text);
  auto segments = parse_vault_path(text);
  if (!segments) return std::unexpected(segments.error());
  const std::string candidate = join_segments(root, *segments);
  // Starts from the parent because the final name need not exist; it is appended again from
  // segments at the end.
  std::string current = parent_path(candidate);
  if (current.empty()) {
    return std::unexpected(VaultError::invalid("A Vault path needs a parent", given));
  }
  std::vector<std::string> missing;
  // Climbs until an ancestor exists, recording each missing name; e.g. root "/r" and "a/b/c" with
  // only "/r" present: "/r/a/b" and "/r/a" are missing, so missing = {"b","a"} and current ends at
  // "/r".
  while (!platform::query(current)) {
    std::string name = final_name(current);
    std::string up = parent_path(current);
    // Reaching the top without finding an existing ancestor, not even the root, counts as leaving
    // the Vault.
    if (name.empty() || up.empty()) {
      return std::unexpected(
          VaultError::escapes("A Vault path must stay beneath the Vault root", given));
    }
    missing.push_back(std::move(name));
    current = std::move(up);
  }
  // Only the existing ancestor is canonicalized, so any link above the new item is resolved before
  // the containment check.
  auto canonical = platform::canonicalize(current);
  if (!canonical) {
    return std::unexpected(
        VaultError::from_system(canonical.error(), "while resolving a Vault path").with_path(given));
  }
  if (!is_inside(root, *canonical)) {
    return std::unexpected(VaultError::escapes("The resolved parent is outside the Vault", given));
  }
  std::string result = *canonical;
  // Names were collected deepest first, so they are re-appended in reverse: "/r" then "a", then
  // "b", and then the final "c".
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) result = join_path(result, *it);
  result = join_path(result, segments->back());
  if (has_parent_reference(result)) {
    return std::unexpected(VaultError::escapes("A Vault path cannot traverse upwards", given));
  }
  return result;
}

Status check_not_control(std::string_view text) {
  auto segments = parse_vault_path(text);
  if (!segments) return std::unexpected(segments.error());
  // On success the vector is never empty, so front() is valid; only the first segment is compared,
  // case-sensitively, so "notes/.tavo" passes.
  if (segments->front() == kControlDirectoryName) {
    return std::unexpected(
        VaultError::invalid(std::string(kControlDirectoryRefusal), std::string(text)));
  }
  return {};
}

bool is_inside(std::string_view root, std::string_view path) {
  auto root_parts = components(root);
  auto path_parts = components(path);
  // Containment is a component prefix: "/a/bc" is not inside "/a/b", and a path equal to the root
  // counts as inside.
  if (root_parts.size() > path_parts.size()) return false;
  return std::equal(root_parts.begin(), root_parts.end(), path_parts.begin());
}

// Ignores repeated and trailing slashes but nothing else: no case folding and no link resolution.
bool same_path(std::string_view a, std::string_view b) { return components(a) == components(b); }

Status check_identifier(std::string_view label, std::string_view text) {
  const std::string prefix = "A " + std::string(label);
  if (text.empty()) {
    return std::unexpected(VaultError::invalid(prefix + " cannot be empty"));
  }
  // Length is in bytes, which here equals characters, since only ASCII passes the test below: 128
  // is accepted and 129 refused.
  if (text.size() > 128) {
    return std::unexpected(VaultError::invalid(prefix + " is too long to be an identifier"));
  }
  // The dot forms get their own message, though the character test below would refuse them as
  // well.
  if (text == "." || text == "..") {
    return std::unexpected(VaultError::invalid(prefix + " cannot be a directory reference"));
  }
  bool allowed = std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '-' || c == '_';
  });
  if (!allowed) {
    return std::unexpected(
        VaultError::invalid(prefix + " may contain only letters, digits, '-' and '_'"));
  }
  return {};
}

Result<std::string> resolve_chosen_root(std::string_view text) {
  // Blank text reports VaultUnavailable, as if no folder had been chosen, rather than an invalid
  // path.
  if (is_blank_text(text)) {
    return std::unexpected(
        VaultError::make(VaultErrorCode::VaultUnavailable, "No folder was selected"));
  }
  // Only a leading slash counts as absolute; this text is not passed through parse_vault_path, so
  // backslashes are not converted.
  if (text.front() != '/') {
    return std::unexpected(
        VaultError::invalid("A Vault root must be an absolute path chosen through the picker"));
  }
  auto canonical = platform::canonicalize(std::string(text));
  if (!canonical) {
    return std::unexpected(
        VaultError::from_system(canonical.error(), "while resolving the selected folder"));
  }
  // The type is checked on the canonical path, after canonicalize has resolved the chosen text.
  auto info = platform::query(*canonical);
  if (!info || info->type != platform::EntryType::Directory) {
    return std::unexpected(
        VaultError::make(VaultErrorCode::VaultUnavailable, "The selected path is not a folder"));
  }
  return *canonical;
}

}  // namespace tavo::vault
