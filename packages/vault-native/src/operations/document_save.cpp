/*
 * Saves new Markdown over an existing document as a journalled compare-and-swap. Under the
 * document's lock it reads and hashes the current file and checks the caller's base hash and
 * identity. It then stages the new text, preserves the old bytes with a prepared record, and
 * confirms the file is still the base version. Next it replaces the file, verifies it and marks
 * the record committed before removing the journal files. A failed confirmation discards the
 * journal entry; a failure from the replacement onwards leaves the prepared record and preserved
 * bytes in place.
 */
#include "document_save.h"

#include "../content_hash.h"
#include "../failpoints.h"
#include "../frontmatter.h"
#include "../ids.h"
#include "../paths.h"
#include "../platform/document_files.h"
#include "../platform/fs.h"
#include "document_locks.h"
#include "document_read.h"
#include "durable_write.h"
#include "operation_records.h"

namespace tavo::vault {

namespace {

VaultError changed_on_disk(std::string_view expected, std::string_view found,
                           const std::string& path) {
  return VaultError::make(VaultErrorCode::ExternalModification,
                          changed_on_disk_message(expected, found), path);
}

Result<std::string> resolve_document(const VaultLocation& vault, const std::string& path) {
  auto resolved = resolve_existing(vault.root, path);
  // Only NotFound is reworded to say the document no longer exists, because a save expects an
  // existing document; other resolve errors pass through unchanged.
  if (!resolved && resolved.error().code == VaultErrorCode::NotFound) {
    return std::unexpected(
        VaultError::make(VaultErrorCode::NotFound, std::string(kDocumentNoLongerExists), path));
  }
  return resolved;
}

// Compare-and-swap on the content hash, then the identity: when both the editor and the
// new text name an identity, they must be the same document.
Status check_versions(const SaveDocumentInput& input, const std::string& path,
                      const std::string& base_hash, const std::optional<std::string>& identity) {
  // Example: the editor read a version hashing to A and the disk now hashes to B, so the save
  // fails with ExternalModification naming both.
  if (base_hash != input.expected_base_hash) {
    return std::unexpected(changed_on_disk(input.expected_base_hash, base_hash, path));
  }
  // The identity is taken from the new text, not from the file on disk, and a missing identity on
  // either side skips the check.
  if (input.tavo_id && identity && *input.tavo_id != *identity) {
    return std::unexpected(
        VaultError::make(VaultErrorCode::IdentityCollision, std::string(kIdentityDiffers), path));
  }
  return {};
}

// Preserves the bytes being replaced, then writes the record in phase prepared. A record
// that cannot be written takes the preserved bytes with it: nothing half-journalled stays.
Result<OperationRecord> journal(const VaultLocation& vault, const SaveDocumentInput& input,
                                const std::string& path, const std::string& previous_bytes,
                                const std::string& base_hash, const std::string& new_hash,
                                const std::string& temp_name) {
  if (auto kept = write_previous_state(vault, input.operation_id, previous_bytes); !kept) {
    return std::unexpected(kept.error());
  }
  (void)TAVO_FAIL_POINT("save.previous_state_written");
  OperationRecord record;
  record.operation_id = input.operation_id;
  record.target = path;
  record.base_hash = base_hash;
  record.new_hash = new_hash;
  record.phase = OperationPhase::Prepared;
  record.created_at = current_utc_time();
  record.temp_name = temp_name;
  record.has_previous_state = true;
  if (auto written = write_record(vault, record); !written) {
    discard_operation(vault, input.operation_id);
    return std::unexpected(written.error());
  }
  return record;
}

// The file was read before the journal was written; an outside program may have rewritten
// it since. Replacing it then would silently drop that program's bytes, which the journal
// never saw, so the save stands back unless the content is still the base version.
Status confirm_still_base(const std::string& resolved, const std::string& path,
                          const platform::FileStat& read_stat, const std::string& base_hash,
                          const std::string& expected) {
  auto now = platform::stat_file(resolved);
  // Unchanged metadata is taken to mean unchanged content, which saves a second read; otherwise,
  // including when stat fails, the file is read and hashed again.
  if (now && now->same_version_as(read_stat)) return {};
  auto again = read_document_file(resolved, path);
  if (!again) {
    if (again.error().code == VaultErrorCode::NotFound) {
      return std::unexpected(
          VaultError::make(VaultErrorCode::NotFound, std::string(kDocumentNoLongerExists), path));
    }
    return std::unexpected(again.error());
  }
  const std::string found = content_hash(again->bytes);
  // A change that touches only the metadata passes; different bytes fail with the caller's
  // expected hash and the hash found now.
  if (found != base_hash) return std::unexpected(changed_on_disk(expected, found, path));
  return {};
}

Result<platform::FileStat> committed_metadata(const std::string& resolved) {
  if (int injected = TAVO_FAIL_POINT("save.metadata")) {
    return std::unexpected(
        VaultError::from_system(SystemError{injected, {}}, kCommittedMetadataContext));
  }
  auto info = platform::stat_file(resolved);
  if (!info) {
    return std::unexpected(VaultError::from_system(info.error(), kCommittedMetadataContext));
  }
  return *info;
}

// The save is complete once the record says committed; the clean-up may fail or be cut
// short without harm (recovery reports such a record as already committed).
void clean_up(const VaultLocation& vault, const std::string& operation_id) {
  (void)platform::remove_file(previous_state_path(vault, operation_id));
  (void)TAVO_FAIL_POINT("save.previous_state_removed");
  (void)platform::remove_file(record_path(vault, operation_id));
}

Status check_identifiers(const VaultLocation& vault, const SaveDocumentInput& input) {
  if (auto valid = check_identifier(kVaultIdLabel, vault.vault_id); !valid) return valid;
  return check_identifier(kOperationIdLabel, input.operation_id);
}

}  // namespace

// Example: expected abc and found def give the prefix followed by " abc, found def.".
std::string changed_on_disk_message(std::string_view expected, std::string_view found) {
  return std::string(kChangedOnDiskPrefix) + " " + std::string(expected) + ", found " +
         std::string(found) + ".";
}

Result<SaveDocumentResult> vault_save_document(const VaultLocation& vault,
                                               const SaveDocumentInput& input) {
  // Identifiers become file names in the journal: refuse bad ones before anything is touched.
  if (auto valid = check_identifiers(vault, input); !valid) return std::unexpected(valid.error());
  const std::string path = normalise_relative_path(input.relative_path);
  // The lock lives until the function returns, so a second save of the same path waits through
  // every step below, clean-up included.
  DocumentLock lock = lock_document(vault.vault_id, path);
  (void)TAVO_FAIL_POINT("save.locked");

  auto resolved = resolve_document(vault, path);
  if (!resolved) return std::unexpected(resolved.error());
  auto current = read_document_file(*resolved, path);
  if (!current) return std::unexpected(current.error());
  const std::string base_hash = content_hash(current->bytes);
  const std::optional<std::string> identity = document_identity_of(input.markdown);
  if (auto checked = check_versions(input, path, base_hash, identity); !checked) {
    return std::unexpected(checked.error());
  }
  const std::string new_hash = content_hash(input.markdown);
  (void)TAVO_FAIL_POINT("save.checked");

  // Staging comes before journalling because the record must carry the staged file's temporary
  // name.
  auto staged = stage(*resolved, input.markdown);
  if (!staged) return std::unexpected(staged.error());
  (void)TAVO_FAIL_POINT("save.staged");
  auto record =
      journal(vault, input, path, current->bytes, base_hash, new_hash, staged->temporary_name());
  if (!record) return std::unexpected(record.error());
  (void)TAVO_FAIL_POINT("save.record_prepared");
  // Runs after the record is prepared, which narrows the window in which an outside write could be
  // lost; on failure the journal entry is discarded and the document is left untouched.
  if (auto same =
          confirm_still_base(*resolved, path, current->stat, base_hash, input.expected_base_hash);
      !same) {
    discard_operation(vault, input.operation_id);
    return std::unexpected(same.error());
  }

  // From here on a failure returns without discarding, so the prepared record and the preserved
  // old bytes stay on disk.
  if (auto committed = commit(std::move(*staged), true); !committed) {
    return std::unexpected(committed.error());
  }
  (void)TAVO_FAIL_POINT("save.replaced");
  // Checks the replaced file against input.markdown, and its errors gain the Vault path here.
  if (auto verified = verify(*resolved, input.markdown); !verified) {
    return std::unexpected(std::move(verified.error()).with_path(path));
  }
  (void)TAVO_FAIL_POINT("save.verified");
  auto metadata = committed_metadata(*resolved);
  if (!metadata) return std::unexpected(metadata.error());
  (void)TAVO_FAIL_POINT("save.metadata_read");

  // Reuses the prepared record with only the phase changed, so the ids, hashes and temporary name
  // stay identical.
  record->phase = OperationPhase::Committed;
  if (auto rewritten = write_record(vault, *record); !rewritten) {
    return std::unexpected(rewritten.error());
  }
  (void)TAVO_FAIL_POINT("save.record_committed");
  clean_up(vault, input.operation_id);
  (void)TAVO_FAIL_POINT("save.cleaned_up");

  // The hash and identity describe the new text, while the time and size come from the stat taken
  // after the replacement.
  return SaveDocumentResult{
      vault.vault_id, identity,          path, new_hash, metadata->modified_ms(),
      metadata->size, input.operation_id};
}

std::expected<SaveDocumentInput, std::string> save_input_from_json(const nlohmann::json& value) {
  // Returns the name of the first field that is missing or of the wrong type, checked in this
  // order; "input" means the value was not an object.
  if (!value.is_object()) return std::unexpected(std::string("input"));
  // Empty strings are accepted, since only presence and type are checked.
  auto text = [&](const char* name, std::string& out) {
    auto found = value.find(name);
    if (found == value.end() || !found->is_string()) return false;
    out = found->get<std::string>();
    return true;
  };
  SaveDocumentInput input;
  if (!text("relativePath", input.relative_path))
    return std::unexpected(std::string("relativePath"));
  // tavoId may be absent or null, and both mean no identity; any other non-string value fails.
  if (auto found = value.find("tavoId"); found != value.end() && !found->is_null()) {
    if (!found->is_string()) return std::unexpected(std::string("tavoId"));
    input.tavo_id = found->get<std::string>();
  }
  if (!text("expectedBaseHash", input.expected_base_hash)) {
    return std::unexpected(std::string("expectedBaseHash"));
  }
  if (!text("markdown", input.markdown)) return std::unexpected(std::string("markdown"));
  if (!text("operationId", input.operation_id)) return std::unexpected(std::string("operationId"));
  return input;
}

nlohmann::ordered_json to_json(const SaveDocumentResult& result) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["vaultId"] = result.vault_id;
  out["tavoId"] =
      result.tavo_id ? nlohmann::ordered_json(*result.tavo_id) : nlohmann::ordered_json(nullptr);
  out["relativePath"] = result.relative_path;
  out["contentHash"] = result.content_hash;
  out["modifiedAt"] = result.modified_at;
  out["byteSize"] = result.byte_size;
  out["operationId"] = result.operation_id;
  return out;
}

}  // namespace tavo::vault
