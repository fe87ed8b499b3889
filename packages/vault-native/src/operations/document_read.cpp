/*
 * Reads a document's bytes together with their file metadata and rejects text that is not
 * well-formed UTF-8 by checking each byte sequence against the standard UTF-8 ranges. It then
 * derives the hash, identity and normalised path the editor receives. The status query reads and
 * hashes the same way but skips the UTF-8 check and turns a missing file into a result instead of
 * an error. Both results become ordered JSON with camelCase keys, and missing optional values
 * become null.
 */
#include "document_read.h"

#include <algorithm>
#include <cerrno>

#include "../content_hash.h"
#include "../failpoints.h"
#include "../frontmatter.h"
#include "../paths.h"

namespace tavo::vault {

namespace {

bool in_range(unsigned char byte, unsigned char low, unsigned char high) {
  return byte >= low && byte <= high;
}

// The allowed range of the second byte of a sequence led by `lead` (RFC 3629 table).
std::pair<unsigned char, unsigned char> second_byte_range(unsigned char lead) {
  // E0 and F0 narrow the range to forbid overlong forms, ED forbids the UTF-16 surrogate range,
  // and F4 caps code points at U+10FFFF.
  switch (lead) {
    case 0xE0:
      return {0xA0, 0xBF};
    case 0xED:
      return {0x80, 0x9F};
    case 0xF0:
      return {0x90, 0xBF};
    case 0xF4:
      return {0x80, 0x8F};
    default:
      return {0x80, 0xBF};
  }
}

std::size_t sequence_width(unsigned char lead) {
  if (lead < 0x80) return 1;
  // C0 and C1 could only encode overlong ASCII and F5 and above lie past U+10FFFF, so these get
  // width 0, like stray continuation bytes 80 to BF.
  if (in_range(lead, 0xC2, 0xDF)) return 2;
  if (in_range(lead, 0xE0, 0xEF)) return 3;
  if (in_range(lead, 0xF0, 0xF4)) return 4;
  return 0;
}

std::string invalid_sequence(std::size_t length, std::size_t index) {
  return "invalid utf-8 sequence of " + std::to_string(length) + " bytes from index " +
         std::to_string(index);
}

nlohmann::ordered_json optional_text(const std::optional<std::string>& value) {
  return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

}  // namespace

std::string normalise_relative_path(std::string_view path) {
  std::string out(path);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

std::optional<std::string> describe_invalid_utf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    const std::size_t width = sequence_width(lead);
    if (width == 0) return invalid_sequence(1, i);
    for (std::size_t k = 1; k < width; ++k) {
      // Example: "ab" followed by a lone C3 ends before its second byte and gives an incomplete
      // sequence from index 2.
      if (i + k >= bytes.size())
        return "incomplete utf-8 byte sequence from index " + std::to_string(i);
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      auto [low, high] =
          k == 1 ? second_byte_range(lead) : std::pair<unsigned char, unsigned char>{0x80, 0xBF};
      // The reported length counts the bytes accepted before the bad one: E0 80 fails at k 1 and
      // gives a sequence of 1 bytes from index 0.
      if (!in_range(next, low, high)) return invalid_sequence(k, i);
    }
    i += width;
  }
  return std::nullopt;
}

Result<platform::FileWithStat> read_document_file(const std::string& resolved,
                                                  const std::string& path) {
  // A nonzero TAVO_FAIL_POINT result is treated as that system error number and follows the same
  // path as a real read failure.
  if (int injected = TAVO_FAIL_POINT("document.read")) {
    return std::unexpected(
        VaultError::from_system(SystemError{injected, {}}, kReadingDocumentContext)
            .with_path(path));
  }
  auto file = platform::read_file_with_stat(resolved);
  if (!file) {
    // A folder yields path_invalid instead of a system error, so the caller sees a path problem.
    if (file.error().number == EISDIR) {
      return std::unexpected(VaultError::invalid(std::string(kFolderNotDocument), path));
    }
    return std::unexpected(
        VaultError::from_system(file.error(), kReadingDocumentContext).with_path(path));
  }
  return std::move(*file);
}

nlohmann::ordered_json to_json(const DocumentReadResult& result) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["vaultId"] = result.vault_id;
  out["tavoId"] = optional_text(result.tavo_id);
  out["relativePath"] = result.relative_path;
  out["content"] = result.content;
  out["contentHash"] = result.content_hash;
  out["modifiedAt"] = result.modified_at;
  out["byteSize"] = result.byte_size;
  return out;
}

nlohmann::ordered_json to_json(const DocumentStatusResult& result) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["vaultId"] = result.vault_id;
  out["relativePath"] = result.relative_path;
  out["exists"] = result.exists;
  out["contentHash"] = optional_text(result.content_hash);
  out["modifiedAt"] = result.modified_at;
  out["byteSize"] = result.byte_size;
  out["changedExternally"] = result.changed_externally
                                 ? nlohmann::ordered_json(*result.changed_externally)
                                 : nlohmann::ordered_json(nullptr);
  return out;
}

Result<DocumentReadResult> vault_read_document(const VaultLocation& vault, std::string_view path) {
  const std::string requested(path);
  auto resolved = resolve_existing(vault.root, requested);
  if (!resolved) return std::unexpected(resolved.error());
  auto file = read_document_file(*resolved, requested);
  if (!file) return std::unexpected(file.error());
  // Validation runs before anything is derived, so undecodable bytes get no hash or identity.
  if (auto invalid = describe_invalid_utf8(file->bytes)) {
    return std::unexpected(VaultError::make(
        VaultErrorCode::UnsupportedFilesystem,
        std::string(kNotUtf8Prefix) + *invalid + std::string(kNotUtf8Suffix), requested));
  }
  DocumentReadResult result;
  result.vault_id = vault.vault_id;
  result.tavo_id = document_identity_of(file->bytes);
  result.relative_path = normalise_relative_path(path);
  result.content_hash = content_hash(file->bytes);
  result.modified_at = file->stat.modified_ms();
  result.byte_size = file->stat.size;
  // The bytes are moved last because the identity and hash above still read file->bytes.
  result.content = std::move(file->bytes);
  return result;
}

Result<DocumentStatusResult> vault_document_status(
    const VaultLocation& vault, std::string_view path,
    const std::optional<std::string>& expected_hash) {
  const std::string requested(path);
  DocumentStatusResult result;
  result.vault_id = vault.vault_id;
  result.relative_path = normalise_relative_path(path);
  auto resolved = resolve_existing(vault.root, requested);
  if (!resolved) {
    // Only NotFound becomes a result. With an expected hash, a vanished file counts as changed
    // externally; without one, changed_externally stays unset.
    if (resolved.error().code != VaultErrorCode::NotFound) return std::unexpected(resolved.error());
    if (expected_hash) result.changed_externally = true;
    return result;
  }
  auto file = read_document_file(*resolved, requested);
  if (!file) return std::unexpected(file.error());
  result.exists = true;
  result.content_hash = content_hash(file->bytes);
  result.modified_at = file->stat.modified_ms();
  result.byte_size = file->stat.size;
  // Only the hash decides, so a file with a new modification time but the same bytes is not
  // reported as changed.
  if (expected_hash) result.changed_externally = *expected_hash != *result.content_hash;
  return result;
}

}  // namespace tavo::vault
