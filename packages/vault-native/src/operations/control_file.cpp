/*
 * Creates and reads back the Vault's control record. write_control makes the .tavo directory, adds
 * the README only when none is there, then writes the control file, whose text format_control_file
 * assembles by hand in a fixed key order. read_control parses that file with nlohmann::json and
 * checks each field in turn, so the first missing or malformed one decides the error. Every such
 * error carries the VaultUnavailable code except a failed file read. new_control_record supplies a
 * fresh version-7 id and the current UTC time for a new Vault.
 */
#include "control_file.h"

#include <cerrno>
#include <nlohmann/json.hpp>

#include "../ids.h"
#include "../paths.h"
#include "../platform/fs.h"
#include "../unicode_text.h"
#include "durable_write.h"

namespace tavo::vault {

namespace {

constexpr std::string_view kReadme =
    R"(# This is a TAVO Vault

This folder is a TAVO Vault. Your writing lives here as ordinary files that belong
to you. TAVO adds reliability and context around them, such as careful saving and
recovery of unsaved text, without taking ownership of your work.

## What is in this folder

- **Your documents are ordinary Markdown files.** Open, edit, copy and back them up
  with any tool you like, with or without TAVO installed.
- **Your images and attachments are ordinary files.** Nothing is wrapped in a
  container that only TAVO can read.
- **`.tavo/` holds TAVO's own records** such as this file and `vault.json`, which
  marks the folder as a Vault and records the version of its format.

## What you should know

- **`.tavo/` never holds the only copy of your writing.** Deleting it deletes none
  of your Markdown or assets, but it would remove records that only TAVO keeps,
  such as conversation sessions or history data.
- **Avoid editing `.tavo/` by hand while TAVO is running.**
- **These files are not encrypted by TAVO.** The Vault's files stay ordinary so
  that any tool can read them; encryption at rest is the business of your
  operating system.
- **TAVO's index and caches are not stored here.** They live in application data
  on this machine, may be deleted at any time, and are rebuilt from this folder.
)";

VaultError unavailable(std::string detail) {
  return VaultError::make(VaultErrorCode::VaultUnavailable, std::move(detail));
}

// Escapes text as one unindented JSON string literal with ensure_ascii off, so non-ASCII stays
// UTF-8, and invalid UTF-8 is replaced with U+FFFD instead of throwing; say"hi" becomes
// "say\"hi\"".
std::string json_string(const std::string& text) {
  return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// nlohmann prefixes its messages with "[json.exception.parse_error.N] "; the rest names
// the line and column.
std::string parse_problem(const nlohmann::json::parse_error& error) {
  // Only a leading bracketed tag is removed; a message without "] " comes back unchanged.
  std::string text = error.what();
  if (!text.empty() && text.front() == '[') {
    auto close = text.find("] ");
    if (close != std::string::npos) text.erase(0, close + 2);
  }
  return text;
}

Result<std::uint32_t> schema_version_of(const nlohmann::json& value) {
  const std::string unusable = ".tavo/vault.json has an unusable schema_version";
  // Floats, strings, booleans and null fail here; nlohmann counts unsigned values as integers too,
  // so the next check only acts on signed ones.
  if (!value.is_number_unsigned() && !value.is_number_integer()) {
    return std::unexpected(unavailable(unusable));
  }
  // A signed zero or negative value would wrap when read as uint64_t below, so it is rejected
  // before the conversion.
  if (value.is_number_integer() && !value.is_number_unsigned() && value.get<std::int64_t>() < 1) {
    return std::unexpected(unavailable(unusable));
  }
  auto number = value.get<std::uint64_t>();
  // Catches an unsigned 0. A value of 2 with kSupportedSchemaVersion at 1 gets the update message
  // instead of the generic one.
  if (number < 1) return std::unexpected(unavailable(unusable));
  if (number > kSupportedSchemaVersion) {
    return std::unexpected(unavailable(
        "This Vault was created by a newer version of TAVO (schema " + std::to_string(number) +
        "; this version supports " + std::to_string(kSupportedSchemaVersion) +
        "). Update TAVO to open it."));
  }
  return static_cast<std::uint32_t>(number);
}

}  // namespace

bool is_vault(const std::string& folder) {
  auto info = platform::query(join_path(folder, kControlFileRelative));
  // A failed query, a folder or any other non-file at that path all count as not a Vault.
  return info && info->type == platform::EntryType::File;
}

ControlRecord new_control_record() {
  return ControlRecord{std::string(kVaultFormat), new_uuid_v7(), current_utc_time(),
                       kSupportedSchemaVersion};
}

std::string format_control_file(const ControlRecord& record) {
  // Keys come in this fixed order, one per line with a two-space indent, and the text ends with a
  // newline; schema_version is a bare number, the others are quoted by json_string.
  return "{\n  \"format\": " + json_string(record.format) + ",\n  \"schema_version\": " +
         std::to_string(record.schema_version) + ",\n  \"vault_id\": " +
         json_string(record.vault_id) + ",\n  \"created_at\": " + json_string(record.created_at) +
         "\n}\n";
}

std::string_view vault_readme_text() { return kReadme; }

Status write_control(const std::string& root, const ControlRecord& record) {
  const std::string control_dir = join_path(root, kControlDirectoryName);
  if (auto created = platform::create_directories(control_dir); !created) {
    return std::unexpected(
        VaultError::from_system(created.error(), "while creating .tavo").with_path(".tavo"));
  }
  const std::string readme = join_path(root, kReadmeRelative);
  auto existing = platform::query(readme);
  // A missing README or a missing parent is the expected case; any other query failure stops here,
  // before the control file exists.
  if (!existing && existing.error().number != ENOENT && existing.error().number != ENOTDIR) {
    return std::unexpected(
        VaultError::from_system(existing.error(), "while checking the Vault README"));
  }
  // An existing README is left as it is, whatever it holds.
  if (!existing) {
    if (auto written = write_new_file(readme, kReadme); !written) {
      return std::unexpected(std::move(written.error()).with_path(std::string(kReadmeRelative)));
    }
  }
  // The control file is written last, so is_vault only reports a Vault once .tavo and its README
  // are in place.
  if (auto written = write_new_file(join_path(root, kControlFileRelative),
                                    format_control_file(record));
      !written) {
    return std::unexpected(
        std::move(written.error()).with_path(std::string(kControlFileRelative)));
  }
  return {};
}

Result<ControlRecord> read_control(const std::string& root) {
  auto bytes = platform::read_whole_file(join_path(root, kControlFileRelative));
  if (!bytes) {
    return std::unexpected(VaultError::from_system(bytes.error(), "while reading .tavo/vault.json")
                               .with_path(std::string(kControlFileRelative)));
  }
  nlohmann::json document;
  try {
    // Only parse_error is caught; it turns into a message naming the line and column.
    document = nlohmann::json::parse(*bytes);
  } catch (const nlohmann::json::parse_error& error) {
    return std::unexpected(unavailable(".tavo/vault.json is not valid JSON: " + parse_problem(error)));
  }
  if (!document.is_object()) {
    return std::unexpected(unavailable(".tavo/vault.json must contain a JSON object"));
  }
  auto format = document.find("format");
  std::string found_format =
      (format != document.end() && format->is_string()) ? format->get<std::string>() : "";
  // A missing or non-string format is compared as the empty string and so always fails, and it is
  // reported in quotes.
  if (found_format != kVaultFormat) {
    return std::unexpected(unavailable(
        ".tavo/vault.json is not a TAVO Vault control file (format: " + json_string(found_format) +
        ")"));
  }
  auto version = document.find("schema_version");
  if (version == document.end()) {
    return std::unexpected(unavailable(".tavo/vault.json has an unusable schema_version"));
  }
  auto schema = schema_version_of(*version);
  if (!schema) return std::unexpected(schema.error());
  auto vault_id = document.find("vault_id");
  if (vault_id == document.end() || !vault_id->is_string() ||
      is_blank_text(vault_id->get_ref<const std::string&>())) {
    return std::unexpected(unavailable(".tavo/vault.json has no usable vault_id"));
  }
  auto created_at = document.find("created_at");
  if (created_at == document.end() || !created_at->is_string() ||
      is_blank_text(created_at->get_ref<const std::string&>())) {
    return std::unexpected(unavailable(".tavo/vault.json has an unusable created_at"));
  }
  // format is filled from the constant because it has just been shown equal to it.
  return ControlRecord{std::string(kVaultFormat), vault_id->get<std::string>(),
                       created_at->get<std::string>(), *schema};
}

}  // namespace tavo::vault
