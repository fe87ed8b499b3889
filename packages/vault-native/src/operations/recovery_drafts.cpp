/*
 * Stores one editor draft per document in the Vault's drafts folder so unsaved Markdown survives a
 * crash. The file name is a key taken from the content hash of the document's relative path, so a
 * new draft for the same path replaces the old one. write_recovery_draft fills the record, hashes
 * the Markdown, and writes compact camelCase JSON through the durable write. list_recovery_drafts
 * reads every draft back strictly and orders them by path. discard_recovery_draft deletes one by
 * path.
 */
#include "recovery_drafts.h"

#include <algorithm>
#include <cerrno>

#include "../content_hash.h"
#include "../ids.h"
#include "../paths.h"
#include "../platform/directory.h"
#include "../platform/document_files.h"
#include "../platform/fs.h"
#include "durable_write.h"
#include "operation_records.h"

namespace tavo::vault {

namespace {

namespace messages = draft_messages;

constexpr std::string_view kDraftExtension = "json";

// Write normalises separators before hashing, so "notes\\a.md" and "notes/a.md" give the same key
// and file.
std::string normalise_separators(std::string_view path) {
  std::string out(path);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

// The text after the last dot of a name that is more than a dot file.
bool has_draft_extension(std::string_view name) {
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  return name.substr(dot + 1) == kDraftExtension;
}

// Both the Vault id and the key must pass the identifier rule before either becomes part of a
// path.
Result<std::string> draft_path(const VaultLocation& vault, std::string_view key) {
  if (auto valid = check_identifier(kVaultIdLabel, vault.vault_id); !valid) {
    return std::unexpected(valid.error());
  }
  if (auto valid = check_identifier(messages::kDraftKeyLabel, key); !valid) {
    return std::unexpected(valid.error());
  }
  return drafts_dir(vault) + "/" + std::string(key) + "." + std::string(kDraftExtension);
}

std::optional<std::string> take_text(const nlohmann::json& doc, const char* name,
                                     std::string& out) {
  auto found = doc.find(name);
  if (found == doc.end()) return "the member \"" + std::string(name) + "\" is missing";
  if (!found->is_string()) return "the member \"" + std::string(name) + "\" is not a string";
  out = found->get<std::string>();
  return std::nullopt;
}

std::optional<std::string> read_members(const nlohmann::json& doc, RecoveryDraft& draft) {
  if (!doc.is_object()) return "a recovery draft must be a JSON object";
  auto version = doc.find("schemaVersion");
  if (version == doc.end()) return "the member \"schemaVersion\" is missing";
  if (!version->is_number_integer()) return "the member \"schemaVersion\" is not an integer";
  // Any integer is accepted and stored; no version value is rejected here.
  draft.schema_version = version->get<std::int64_t>();
  // An absent tavoId and a JSON null both leave it unset, matching to_json, which omits it when
  // unset.
  if (auto tavo_id = doc.find("tavoId"); tavo_id != doc.end() && !tavo_id->is_null()) {
    if (!tavo_id->is_string()) return "the member \"tavoId\" is not a string";
    draft.tavo_id = tavo_id->get<std::string>();
  }
  // The six required text members are checked in this order; the first missing or non-string one
  // is the reason returned.
  std::pair<const char*, std::string*> texts[] = {
      {"vaultId", &draft.vault_id},
      {"relativePath", &draft.relative_path},
      {"baseContentHash", &draft.base_content_hash},
      {"recoveryContentHash", &draft.recovery_content_hash},
      {"markdown", &draft.markdown},
      {"savedAt", &draft.saved_at},
  };
  for (auto& [name, out] : texts) {
    if (auto problem = take_text(doc, name, *out)) return problem;
  }
  return std::nullopt;
}

VaultError unreadable_draft(const std::string& file, const std::string& reason) {
  return VaultError::make(VaultErrorCode::RecoveryRequired,
                          std::string(messages::kUnreadablePrefix) + file +
                              std::string(messages::kUnreadableMiddle) + reason);
}

}  // namespace

// The hash prefix is stripped, so the key is just the digest part of the path's content hash.
std::string draft_key(std::string_view relative_path) {
  return content_hash(relative_path).substr(kContentHashPrefix.size());
}

nlohmann::ordered_json to_json(const RecoveryDraft& draft) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["schemaVersion"] = draft.schema_version;
  out["vaultId"] = draft.vault_id;
  if (draft.tavo_id) out["tavoId"] = *draft.tavo_id;
  out["relativePath"] = draft.relative_path;
  out["baseContentHash"] = draft.base_content_hash;
  out["recoveryContentHash"] = draft.recovery_content_hash;
  out["markdown"] = draft.markdown;
  out["savedAt"] = draft.saved_at;
  return out;
}

std::expected<RecoveryDraft, std::string> parse_recovery_draft(std::string_view text) {
  nlohmann::json doc;
  try {
    doc = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    // Only the parser's own message is kept; unreadable_draft adds the file name around it.
    return std::unexpected(std::string(e.what()));
  }
  RecoveryDraft draft;
  if (auto problem = read_members(doc, draft)) return std::unexpected(*problem);
  return draft;
}

Result<RecoveryDraft> write_recovery_draft(const VaultLocation& vault, std::string_view path,
                                           std::optional<std::string> tavo_id,
                                           std::string base_content_hash, std::string markdown) {
  // This also checks the Vault id and creates the drafts folder before any file is written there.
  if (auto ready = ensure_recovery_directories(vault); !ready)
    return std::unexpected(ready.error());
  RecoveryDraft draft;
  draft.vault_id = vault.vault_id;
  draft.tavo_id = std::move(tavo_id);
  draft.relative_path = normalise_separators(path);
  draft.base_content_hash = std::move(base_content_hash);
  draft.recovery_content_hash = content_hash(markdown);
  draft.markdown = std::move(markdown);
  // Overwriting replaces the earlier draft of the same path, so each path has at most one draft on
  // disk.
  draft.saved_at = current_utc_time();

  auto file = draft_path(vault, draft_key(draft.relative_path));
  if (!file) return std::unexpected(file.error());
  std::string bytes;
  try {
    // Compact dump with no indentation; it throws only on text it cannot encode, such as invalid
    // UTF-8 in the Markdown, which becomes unknown_io.
    bytes = to_json(draft).dump();
  } catch (const nlohmann::json::exception& e) {
    return std::unexpected(VaultError::make(VaultErrorCode::UnknownIo,
                                            std::string(messages::kSerializingPrefix) + e.what()));
  }
  if (auto written = write_file(*file, bytes); !written) return std::unexpected(written.error());
  return draft;
}

Result<std::vector<RecoveryDraft>> list_recovery_drafts(const VaultLocation& vault) {
  if (auto valid = check_identifier(kVaultIdLabel, vault.vault_id); !valid) {
    return std::unexpected(valid.error());
  }
  const std::string folder = drafts_dir(vault);
  auto entries = platform::list_directory(folder);
  if (!entries) {
    // A missing drafts folder means no draft was ever written, so the result is empty rather than
    // an error.
    if (entries.error().number == ENOENT) return std::vector<RecoveryDraft>{};
    return std::unexpected(VaultError::from_system(entries.error(), messages::kWhileListing));
  }
  std::vector<RecoveryDraft> drafts;
  for (const auto& entry : *entries) {
    const std::string& name = entry.name;
    if (!has_draft_extension(name)) continue;
    const std::string file = folder + "/" + name;
    auto text = platform::read_whole_file(file);
    if (!text)
      return std::unexpected(VaultError::from_system(text.error(), messages::kWhileReading));
    auto draft = parse_recovery_draft(*text);
    // A single unparsable draft fails the whole listing with recovery_required naming that file.
    if (!draft) return std::unexpected(unreadable_draft(file, draft.error()));
    drafts.push_back(std::move(*draft));
  }
  // Drafts are sorted by the bytes of their relative path. The stable sort keeps directory order
  // for equal paths.
  std::stable_sort(drafts.begin(), drafts.end(),
                   [](const RecoveryDraft& a, const RecoveryDraft& b) {
                     return a.relative_path < b.relative_path;
                   });
  return drafts;
}

Status discard_recovery_draft(const VaultLocation& vault, std::string_view path) {
  auto file = draft_path(vault, draft_key(path));
  if (!file) return std::unexpected(file.error());
  // A missing file counts as success, so discarding twice, or discarding a path that never had a
  // draft, returns normally.
  if (auto removed = platform::remove_file(*file); !removed && removed.error().number != ENOENT) {
    return std::unexpected(VaultError::from_system(removed.error(), messages::kWhileDiscarding));
  }
  return {};
}

}  // namespace tavo::vault
