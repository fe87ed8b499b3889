// Document identity: the `tavo_id` key of a Markdown document's frontmatter block, the small
// reader that finds it without a YAML parser, and giving an identity to a new document.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error.h"

namespace tavo::vault {

inline constexpr std::string_view kIdentityKey = "tavo_id";
inline constexpr std::string_view kIdentityPrefix = "doc_";
inline constexpr std::size_t kIdentityLength = 40;

// Reader messages for a block that breaks the rules.
inline constexpr std::string_view kFrontmatterNeverClosed =
    "The frontmatter block opened but never closed";
inline constexpr std::string_view kFrontmatterTabIndent =
    "The frontmatter block indents with a tab, which YAML forbids";
inline constexpr std::string_view kFrontmatterNotAKeySuffix =
    " is not a YAML key at the top level of the block";
inline constexpr std::string_view kFrontmatterDuplicateIdentity =
    "\"tavo_id\" appears more than once";
inline constexpr std::string_view kFrontmatterInvalidIdentity =
    "\"tavo_id\" is not a valid TAVO document id";

// Refusals of giving an identity.
inline constexpr std::string_view kIdentityNotLocated =
    "This document declares an identity TAVO could not locate to fill. Nothing was created, "
    "and the text is unchanged.";
inline constexpr std::string_view kUnsafeFrontmatterPrefix =
    "This document's frontmatter is not something TAVO can safely add an identity to (";
inline constexpr std::string_view kUnsafeFrontmatterSuffix =
    "). Nothing was created, and the text is unchanged.";
inline constexpr std::string_view kUnparsedFrontmatterReason = "it could not be parsed";

inline constexpr std::string_view kUntitledDocument = "Untitled";

enum class FrontmatterState { None, Parsed, Invalid };

struct FrontmatterReading {
  FrontmatterState state = FrontmatterState::None;
  // Top-level keys in order of appearance (as far as the reader got for an invalid block).
  std::vector<std::string> keys;
  // Only in state Parsed, and only when the block declares a non-empty identity.
  std::optional<std::string> identity;
  // Only in state Invalid: what is wrong with the block.
  std::optional<std::string> message;
};

// Never fails: a block that breaks the rules gives state Invalid with a message.
FrontmatterReading read_frontmatter(std::string_view text);
// The identity the text declares; none for a missing or invalid block.
std::optional<std::string> document_identity_of(std::string_view text);

// "doc_" + a lower-case version-7 UUID, exactly 40 bytes.
bool is_valid_identity(std::string_view value);
std::string new_document_identity();

// Only Markdown documents carry identities: names ending in ".md", any letter case.
bool is_markdown_path(std::string_view path);

// The text to store for a new Markdown document created with `text`. Refusals carry code
// unsupported_filesystem and `path` as given; nothing is written by the caller then.
Result<std::string> give_identity(std::string_view text, std::string_view path);
// The same with the identity chosen by the caller (used only when one must be added).
Result<std::string> give_identity_with(std::string_view text, std::string_view path,
                                       std::string_view identity);
// Fills the first top-level `tavo_id:` line with an empty value inside the block.
Result<std::string> fill_empty_identity(std::string_view text, std::string_view path,
                                        std::string_view identity);

// The text of a new Markdown document created without text: a block with a new identity
// and a first-level heading naming the file (its stem, or "Untitled").
std::string new_document_text(std::string_view path);
std::string new_document_text_with(std::string_view path, std::string_view identity);
// The file name of a Vault path without its extension, invalid UTF-8 replaced.
std::string document_title(std::string_view path);

}  // namespace tavo::vault
