/*
 * Keeps each Vault's save journal under the application data directory: operation records and
 * preserved previous bytes, each named by operation id. `ensure_recovery_directories` must succeed
 * before anything is written, and write_record and write_previous_state call it first. Records are
 * written as fixed-order JSON through the durable write and parsed back strictly. `list_records`
 * and `read_record` turn any unusable file into a recovery_required error instead of skipping it.
 * A process-wide set of flushed folders lets only the first save per Vault in a process pay for
 * the directory flushes.
 */
#include "operation_records.h"

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <set>

#include <nlohmann/json.hpp>

#include "../failpoints.h"
#include "../paths.h"
#include "../platform/directory.h"
#include "../platform/document_files.h"
#include "../platform/fs.h"
#include "durable_write.h"

namespace tavo::vault {

namespace {

constexpr std::string_view kRecordExtension = "json";
// Appended as is, with its dot, unlike kRecordExtension, which record_path joins with a separate
// ".".
constexpr std::string_view kPreviousStateExtension = ".bin";

// Rust-style extension: the text after the last dot of a name that is more than a dot file.
bool has_record_extension(const std::string& name) {
  // "a.json" gives "json" and matches; ".json" (dot at 0), "a.json.tmp" ("tmp") and "a." ("") do
  // not.
  auto dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return false;
  return std::string_view(name).substr(dot + 1) == kRecordExtension;
}

bool is_directory(const std::string& path) {
  auto info = platform::query(path);
  return info && info->type == platform::EntryType::Directory;
}

// A reason for an unusable member, or nullopt when it is present with the right type.
std::optional<std::string> take_string(const nlohmann::json& doc, const char* name,
                                       std::string& out) {
  auto found = doc.find(name);
  if (found == doc.end()) return "the member \"" + std::string(name) + "\" is missing";
  if (!found->is_string()) return "the member \"" + std::string(name) + "\" is not a string";
  out = found->get<std::string>();
  return std::nullopt;
}

// The integer test comes first, so 1.0 is rejected as "not an integer". Any other integer, such as
// 2, gives "schema version 2 is not one this version of TAVO knows".
std::optional<std::string> take_schema_version(const nlohmann::json& doc, int& out) {
  auto found = doc.find("schema_version");
  if (found == doc.end()) return "the member \"schema_version\" is missing";
  if (!found->is_number_integer()) return "the member \"schema_version\" is not an integer";
  if (*found != kRecordSchemaVersion) {
    return "schema version " + found->dump() + " is not one this version of TAVO knows";
  }
  out = kRecordSchemaVersion;
  return std::nullopt;
}

std::optional<std::string> take_bool(const nlohmann::json& doc, const char* name, bool& out) {
  auto found = doc.find(name);
  if (found == doc.end()) return "the member \"" + std::string(name) + "\" is missing";
  if (!found->is_boolean()) return "the member \"" + std::string(name) + "\" is not a boolean";
  out = found->get<bool>();
  return std::nullopt;
}

std::optional<std::string> take_phase(const nlohmann::json& doc, OperationPhase& out) {
  std::string text;
  if (auto reason = take_string(doc, "phase", text)) return reason;
  // Only the two exact lowercase spellings phase_name writes are accepted; "Prepared" or "done"
  // are reasons, not defaults.
  if (text == phase_name(OperationPhase::Prepared)) {
    out = OperationPhase::Prepared;
  } else if (text == phase_name(OperationPhase::Committed)) {
    out = OperationPhase::Committed;
  } else {
    return "the phase \"" + text + "\" is neither \"prepared\" nor \"committed\"";
  }
  return std::nullopt;
}

// Members are checked in this fixed order and the first problem found is the only reason returned.
// A record that fails part way leaves `record` partly filled, and callers discard it.
std::optional<std::string> record_members(const nlohmann::json& doc, OperationRecord& record) {
  if (auto r = take_schema_version(doc, record.schema_version)) return r;
  if (auto r = take_string(doc, "operation_id", record.operation_id)) return r;
  if (auto r = take_string(doc, "kind", record.kind)) return r;
  if (record.kind != kSaveKind) return "the kind \"" + record.kind + "\" is not \"save\"";
  if (auto r = take_string(doc, "target", record.target)) return r;
  if (auto r = take_string(doc, "base_hash", record.base_hash)) return r;
  if (auto r = take_string(doc, "new_hash", record.new_hash)) return r;
  if (auto r = take_phase(doc, record.phase)) return r;
  if (auto r = take_string(doc, "created_at", record.created_at)) return r;
  if (auto r = take_string(doc, "temp_name", record.temp_name)) return r;
  if (auto r = take_bool(doc, "has_previous_state", record.has_previous_state)) return r;
  return std::nullopt;
}

// The code is recovery_required rather than an I/O error, so one bad record stops the caller
// instead of being skipped silently.
VaultError unreadable_record(const std::string& file, const std::string& reason) {
  return VaultError::make(
      VaultErrorCode::RecoveryRequired,
      std::string(kUnreadableRecordPrefix) + file + std::string(kUnreadableRecordMiddle) + reason);
}

// Makes the recovery folders survive a power cut: a folder's entry is only durable once the
// folder that holds it has been flushed.
void flush_folder_chain(const VaultLocation& vault) {
  const std::string data_dir = vault_data_dir(vault);
  // The chain runs from the recovery folder up to the parent of the app data directory, which
  // covers every folder that create_directories may have just made. An empty parent is skipped,
  // and flush failures are ignored, as this flush only adds durability.
  for (const std::string& folder : {recovery_dir(vault), data_dir, parent_path(data_dir),
                                    vault.app_data_dir, parent_path(vault.app_data_dir)}) {
    if (!folder.empty()) (void)platform::sync_directory(folder);
  }
}

// Recovery folders this process has flushed. Whoever created them (an older version, the
// Vault lock) may not have flushed them, so the first use in a process does it once; every
// later save skips the extra flushes.
struct DurableFolders {
  std::mutex mutex;
  std::set<std::string, std::less<>> folders;
};

DurableFolders& durable_folders() {
  // A function-local static, so it is built once on first use without a data race; the mutex
  // guards the set across threads.
  static DurableFolders instance;
  return instance;
}

bool known_durable(const std::string& folder) {
  auto& known = durable_folders();
  std::lock_guard lock(known.mutex);
  return known.folders.contains(folder);
}

void remember_durable(const std::string& folder) {
  auto& known = durable_folders();
  std::lock_guard lock(known.mutex);
  known.folders.insert(folder);
}

}  // namespace

std::string_view phase_name(OperationPhase phase) {
  return phase == OperationPhase::Prepared ? "prepared" : "committed";
}

std::string recovery_dir(const VaultLocation& vault) { return vault_data_dir(vault) + "/recovery"; }
std::string operations_dir(const VaultLocation& vault) {
  return recovery_dir(vault) + "/operations";
}
std::string previous_states_dir(const VaultLocation& vault) {
  return recovery_dir(vault) + "/previous";
}
std::string drafts_dir(const VaultLocation& vault) { return recovery_dir(vault) + "/drafts"; }

std::string record_path(const VaultLocation& vault, std::string_view operation_id) {
  return operations_dir(vault) + "/" + std::string(operation_id) + "." +
         std::string(kRecordExtension);
}

std::string previous_state_path(const VaultLocation& vault, std::string_view operation_id) {
  return previous_states_dir(vault) + "/" + std::string(operation_id) +
         std::string(kPreviousStateExtension);
}

// Builds a location with only the id and app data directory, which are all the recovery paths use.
Status ensure_recovery_directories(const std::string& app_data_dir, const std::string& vault_id) {
  return ensure_recovery_directories(VaultLocation{vault_id, {}, app_data_dir});
}

Status ensure_recovery_directories(const VaultLocation& vault) {
  // The id is checked before any path is built from it, so no folder is made for a rejected id.
  if (auto valid = check_identifier(kVaultIdLabel, vault.vault_id); !valid) return valid;
  const std::string folders[] = {operations_dir(vault), previous_states_dir(vault),
                                 drafts_dir(vault)};
  // The fast path needs both conditions: the folders exist, and this process has already flushed
  // them. Folders left by another process are still flushed once here.
  if (std::all_of(std::begin(folders), std::end(folders), is_directory) &&
      known_durable(recovery_dir(vault))) {
    return {};
  }
  for (const auto& folder : folders) {
    // The folders are created with every missing ancestor, and creating ones that already exist is
    // expected to succeed. A failure returns before anything is remembered, so the next call tries
    // again.
    if (auto created = platform::create_directories(folder); !created) {
      return std::unexpected(VaultError::from_system(created.error(), kRecoveryDirectoryContext));
    }
  }
  flush_folder_chain(vault);
  // The folder is remembered only after the flush, so a failed create never marks it durable.
  remember_durable(recovery_dir(vault));
  return {};
}

Result<std::string> serialize_record(const OperationRecord& record) {
  // ordered_json keeps insertion order, which fixes the member order of the file form.
  nlohmann::ordered_json doc = nlohmann::ordered_json::object();
  doc["schema_version"] = record.schema_version;
  doc["operation_id"] = record.operation_id;
  doc["kind"] = record.kind;
  doc["target"] = record.target;
  doc["base_hash"] = record.base_hash;
  doc["new_hash"] = record.new_hash;
  doc["phase"] = phase_name(record.phase);
  doc["created_at"] = record.created_at;
  doc["temp_name"] = record.temp_name;
  doc["has_previous_state"] = record.has_previous_state;
  try {
    // Two-space indentation and no trailing newline. dump throws only for text it cannot encode,
    // such as invalid UTF-8 in a member, and that becomes unknown_io.
    return doc.dump(2);
  } catch (const nlohmann::json::exception& e) {
    return std::unexpected(VaultError::make(VaultErrorCode::UnknownIo,
                                            std::string(kSerializingRecordPrefix) + e.what()));
  }
}

// Plain json is used because lookups are by key, so member order in the file does not matter and
// unknown members are never read.
std::expected<OperationRecord, std::string> parse_record(std::string_view text) {
  nlohmann::json doc;
  try {
    doc = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    return std::unexpected(std::string("it is not valid JSON (") + e.what() + ")");
  }
  if (!doc.is_object()) return std::unexpected(std::string("it is not a JSON object"));
  OperationRecord record;
  if (auto reason = record_members(doc, record)) return std::unexpected(*reason);
  return record;
}

Status write_record(const VaultLocation& vault, const OperationRecord& record) {
  // The folders come first because the durable write needs its target folder. The id is then
  // checked before it becomes part of a file name.
  if (auto ready = ensure_recovery_directories(vault); !ready) return ready;
  if (auto valid = check_identifier(kOperationIdLabel, record.operation_id); !valid) return valid;
  auto text = serialize_record(record);
  if (!text) return std::unexpected(text.error());
  return write_file(record_path(vault, record.operation_id), *text);
}

Status write_previous_state(const VaultLocation& vault, std::string_view operation_id,
                            std::string_view bytes) {
  if (auto ready = ensure_recovery_directories(vault); !ready) return ready;
  if (auto valid = check_identifier(kOperationIdLabel, operation_id); !valid) return valid;
  return write_file(previous_state_path(vault, operation_id), bytes);
}

// The preserved bytes go first. A cut between the two deletions then leaves the record, which
// list_records still finds, rather than bytes no record refers to.
void discard_operation(const VaultLocation& vault, std::string_view operation_id) {
  (void)platform::remove_file(previous_state_path(vault, operation_id));
  (void)platform::remove_file(record_path(vault, operation_id));
}

Result<std::vector<ListedRecord>> list_records(const VaultLocation& vault) {
  const std::string folder = operations_dir(vault);
  auto entries = platform::list_directory(folder);
  if (!entries) {
    // A missing operations folder means no save has journalled yet, so the result is an empty
    // list, not an error.
    if (entries.error().number == ENOENT) return std::vector<ListedRecord>{};
    return std::unexpected(VaultError::from_system(entries.error(), kListingRecordsContext));
  }
  std::vector<std::string> files;
  for (const auto& entry : *entries) {
    const std::string& name = entry.name;
    if (!has_record_extension(name)) continue;
    std::string file = folder + "/" + name;
    // Only regular files count, so a folder named "x.json" is passed over.
    auto info = platform::query(file);
    if (info && info->type == platform::EntryType::File) files.push_back(std::move(file));
  }
  // All paths share one folder, so this sorts by the bytes of the file names and gives a stable
  // processing order.
  std::sort(files.begin(), files.end());
  (void)TAVO_FAIL_POINT("records.listed");
  std::vector<ListedRecord> records;
  for (auto& file : files) {
    auto record = read_record(file);
    if (!record) return std::unexpected(record.error());
    // Null means the file was deleted after listing, for example by a save that finished; it is
    // skipped. Any other failure ends the whole listing.
    if (!*record) continue;
    records.push_back(ListedRecord{std::move(file), std::move(**record)});
  }
  return records;
}

Result<std::optional<OperationRecord>> read_record(const std::string& file) {
  auto text = platform::read_whole_file(file);
  if (!text) {
    // ENOENT is the only error reported as "gone"; every other read failure becomes an error.
    if (text.error().number == ENOENT) return std::optional<OperationRecord>{};
    return std::unexpected(VaultError::from_system(text.error(), kReadingRecordContext));
  }
  auto record = parse_record(*text);
  if (!record) return std::unexpected(unreadable_record(file, record.error()));
  return std::optional<OperationRecord>(std::move(*record));
}

Result<std::optional<std::string>> read_previous_state(const VaultLocation& vault,
                                                       std::string_view operation_id) {
  // Unlike read_record, which takes a full path, this builds the path from the id, so the id is
  // checked first.
  if (auto valid = check_identifier(kOperationIdLabel, operation_id); !valid) {
    return std::unexpected(valid.error());
  }
  auto bytes = platform::read_whole_file(previous_state_path(vault, operation_id));
  if (!bytes) {
    if (bytes.error().number == ENOENT) return std::optional<std::string>{};
    return std::unexpected(VaultError::from_system(bytes.error(), kReadingPreviousStateContext));
  }
  return std::optional<std::string>(std::move(*bytes));
}

}  // namespace tavo::vault
