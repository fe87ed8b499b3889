// Reading a document for the editor (its text, content hash and identity) and the cheaper
// status question whether the file on disk is still the version the editor holds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "../error.h"
#include "../platform/document_files.h"
#include "vault_location.h"

namespace tavo::vault {

inline constexpr std::string_view kFolderNotDocument = "That path is a folder, not a document";
inline constexpr std::string_view kReadingDocumentContext = "while reading a document";
inline constexpr std::string_view kNotUtf8Prefix =
    "The document is not valid UTF-8 and cannot be opened as Markdown (";
inline constexpr std::string_view kNotUtf8Suffix = ")";

// The path as the Studio names it: every `\` replaced by `/`.
std::string normalise_relative_path(std::string_view path);

// Reads a resolved document with the metadata of exactly those bytes. A folder fails with
// path_invalid; any other failure with "while reading a document". Errors carry `path`.
Result<platform::FileWithStat> read_document_file(const std::string& resolved,
                                                  const std::string& path);

// Where the first invalid UTF-8 sequence starts, described as a decoder would
// ("invalid utf-8 sequence of 1 bytes from index 7"); nullopt for valid text.
std::optional<std::string> describe_invalid_utf8(std::string_view bytes);

struct DocumentReadResult {
  std::string vault_id;
  std::optional<std::string> tavo_id;
  std::string relative_path;
  std::string content;
  std::string content_hash;
  std::uint64_t modified_at = 0;  // ms since the epoch
  std::uint64_t byte_size = 0;
};

struct DocumentStatusResult {
  std::string vault_id;
  std::string relative_path;
  bool exists = false;
  std::optional<std::string> content_hash;
  std::uint64_t modified_at = 0;
  std::uint64_t byte_size = 0;
  std::optional<bool> changed_externally;  // only when an expected hash was given
};

nlohmann::ordered_json to_json(const DocumentReadResult& result);
nlohmann::ordered_json to_json(const DocumentStatusResult& result);

// Takes no save lock: a save replaces the file in one rename, so a read sees the complete
// old or the complete new file.
Result<DocumentReadResult> vault_read_document(const VaultLocation& vault, std::string_view path);
Result<DocumentStatusResult> vault_document_status(const VaultLocation& vault,
                                                   std::string_view path,
                                                   const std::optional<std::string>& expected_hash);

}  // namespace tavo::vault
