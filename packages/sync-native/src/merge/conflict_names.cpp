#include "merge/conflict_names.h"

#include <ctime>
#include <optional>

#include "frontmatter.h"
#include "unicode_text.h"

namespace tavo::sync {

namespace {

constexpr std::string_view kForbiddenInNames = "/\\:*?\"<>|";
constexpr std::string_view kFallbackDeviceName = "device";
// Long enough for any real host name, short enough that the copy's name stays well inside
// the 255 bytes file systems allow for one name.
constexpr std::size_t kDeviceNameLimit = 64;

bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

void drop_trailing_blanks_and_dots(std::string& text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '.')) text.pop_back();
}

std::string local_minute(std::chrono::system_clock::time_point when) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[32];
  const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H%M", &local);
  return std::string(text, length);
}

struct PathParts {
  std::string_view folder;  // with its trailing separator, or empty
  std::string_view stem;
  std::string_view extension;  // with its dot, or empty
};

PathParts split_path(std::string_view path) {
  const std::size_t separator = path.find_last_of("/\\");
  const std::size_t name_start = separator == std::string_view::npos ? 0 : separator + 1;
  const std::string_view name = path.substr(name_start);
  const std::size_t dot = name.rfind('.');
  // A leading dot names a hidden file; it does not start an extension.
  if (dot == std::string_view::npos || dot == 0) return {path.substr(0, name_start), name, {}};
  return {path.substr(0, name_start), name.substr(0, dot), name.substr(dot)};
}

// Where the value of the block's top-level identity line starts. Only called for a text
// whose block the frontmatter reader accepted, so the block opens on the first line and
// its first left-margin `tavo_id:` line is the declaration.
std::optional<std::size_t> identity_offset(std::string_view text, std::string_view identity) {
  std::size_t start = text.find('\n');
  while (start != std::string_view::npos && start + 1 < text.size()) {
    ++start;
    const std::size_t lf = text.find('\n', start);
    std::string_view line = text.substr(start, lf == std::string_view::npos ? lf : lf - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.starts_with("---") && line.find_first_not_of(" \t", 3) == std::string_view::npos) {
      return std::nullopt;
    }
    const std::string key = std::string(vault::kIdentityKey) + ":";
    if (line.starts_with(key)) {
      const std::size_t at = line.find(identity, key.size());
      if (at == std::string_view::npos) return std::nullopt;
      return start + at;
    }
    start = lf;
  }
  return std::nullopt;
}

}  // namespace

std::string safe_device_name(std::string_view device_name) {
  const std::string valid = vault::to_valid_utf8(device_name);
  std::string safe;
  bool pending_blank = false;
  for (std::size_t offset = 0; offset < valid.size();) {
    const vault::DecodedCodePoint point = vault::decode_utf8_at(valid, offset);
    const std::string_view bytes = std::string_view(valid).substr(offset, point.length);
    offset += point.length;
    if (vault::is_unicode_whitespace(point.value)) {
      pending_blank = true;
      continue;
    }
    const bool forbidden =
        is_control(point.value) ||
        (bytes.size() == 1 && kForbiddenInNames.find(bytes[0]) != std::string_view::npos);
    const std::string_view piece = forbidden ? std::string_view("-") : bytes;
    const bool blank_first = pending_blank && !safe.empty();
    if (safe.size() + (blank_first ? 1 : 0) + piece.size() > kDeviceNameLimit) break;
    if (blank_first) safe.push_back(' ');
    pending_blank = false;
    safe.append(piece);
  }
  drop_trailing_blanks_and_dots(safe);
  return safe.empty() ? std::string(kFallbackDeviceName) : safe;
}

std::string conflict_copy_path(std::string_view relative_path, std::string_view device_name,
                               std::chrono::system_clock::time_point when,
                               const std::function<bool(const std::string&)>& taken) {
  const PathParts parts = split_path(relative_path);
  std::string head(parts.folder);
  head.append(parts.stem)
      .append(" (conflict ")
      .append(safe_device_name(device_name))
      .append(" ")
      .append(local_minute(when))
      .append(")");
  std::string candidate = head + std::string(parts.extension);
  for (unsigned counter = 2; taken && taken(candidate); ++counter) {
    candidate = head + " " + std::to_string(counter) + std::string(parts.extension);
  }
  return candidate;
}

std::string with_fresh_identity(std::string_view relative_path, std::string_view bytes) {
  std::string copy(bytes);
  if (!vault::is_markdown_path(relative_path)) return copy;
  const std::optional<std::string> identity = vault::document_identity_of(bytes);
  if (!identity) return copy;
  const std::optional<std::size_t> at = identity_offset(bytes, *identity);
  if (!at) return copy;
  // Identities have one fixed length, so the rest of the file keeps its byte offsets too.
  copy.replace(*at, identity->size(), vault::new_document_identity());
  return copy;
}

}  // namespace tavo::sync
