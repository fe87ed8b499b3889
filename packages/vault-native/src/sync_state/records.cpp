/*
 * Converts the sync state's records between JSON and the structs in records.h. MemberReader wraps
 * one JSON object and records the first problem it meets in an error string shared by every reader
 * of one parse. This lets parse_sync_apply read the whole nested batch in one pass and fail with
 * one message naming the bad member by path, such as input.entries[2].byteSize. The to_json
 * overloads go the other way, using ordered_json so members come out in a fixed order and empty
 * optionals become null.
 */
#include "records.h"

#include <limits>

namespace tavo::vault {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Reads the members of one JSON object. The first unusable member is remembered and every
// later read answers a default, so a record is checked in one pass and refused as a whole.
class MemberReader {
 public:
  // The error is held by reference. The readers for vaultState and for each array element share it
  // with the top-level reader, so the first failure anywhere stops every later read.
  MemberReader(const json& object, std::string where, std::optional<std::string>& error)
      : object_(object), where_(std::move(where)), error_(error) {
    // A non-object fails as a whole, for example "input.vaultState must be an object", and find
    // then returns null for every member.
    if (!object_.is_object()) fail_whole("must be an object");
  }

  // A missing or non-string member records a failure and yields an empty string, which is
  // discarded once parse_sync_apply sees the error.
  std::string text(const char* name) {
    const json* value = required(name);
    if (value == nullptr) return {};
    if (!value->is_string()) {
      fail(name, "must be a string");
      return {};
    }
    return value->get<std::string>();
  }

  bool boolean(const char* name) {
    const json* value = required(name);
    if (value == nullptr) return false;
    if (!value->is_boolean()) {
      fail(name, "must be a boolean");
      return false;
    }
    return value->get<bool>();
  }

  std::int64_t integer(const char* name) {
    const json* value = required(name);
    return value == nullptr ? 0 : as_integer(name, *value);
  }

  // Absent and null both become nullopt, for row fields where absence has no "keep the stored
  // value" meaning.
  std::optional<std::string> nullable_text(const char* name) {
    return optional_text(name).value_or(std::nullopt);
  }

  // There are three outcomes: the outer nullopt when the member is absent (or after an earlier
  // failure), the inner nullopt for null, and a value for a string.
  OptionalMember<std::string> optional_text(const char* name) {
    const json* value = find(name);
    if (value == nullptr) return std::nullopt;
    if (value->is_null()) return std::optional<std::string>();
    if (!value->is_string()) {
      fail(name, "must be a string or null");
      return std::nullopt;
    }
    return std::optional<std::string>(value->get<std::string>());
  }

  OptionalMember<std::int64_t> optional_integer(const char* name) {
    const json* value = find(name);
    if (value == nullptr) return std::nullopt;
    if (value->is_null()) return std::optional<std::int64_t>();
    // A present but unusable number yields an engaged 0 here, but the recorded error makes the
    // whole parse fail.
    return std::optional<std::int64_t>(as_integer(name, *value));
  }

  const json* find(const char* name) const {
    // Returns null once any error is recorded, which is what makes every later read answer its
    // default.
    if (error_ || !object_.is_object()) return nullptr;
    auto found = object_.find(name);
    return found == object_.end() ? nullptr : &*found;
  }

  const std::string& where() const { return where_; }
  bool failed() const { return error_.has_value(); }

 private:
  // Only required members treat absence as a failure; optional ones go through find alone.
  const json* required(const char* name) {
    const json* value = find(name);
    if (value == nullptr && !error_) fail(name, "is missing");
    return value;
  }

  std::int64_t as_integer(const char* name, const json& value) {
    // nlohmann stores parsed non-negative integers as unsigned, so most values take the second
    // branch. 9223372036854775808 (2^63), floats such as 1.0, and strings are refused.
    if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
    if (value.is_number_unsigned() &&
        value.get<std::uint64_t>() <=
            static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return static_cast<std::int64_t>(value.get<std::uint64_t>());
    }
    fail(name, "must be a 64-bit integer");
    return 0;
  }

  void fail(const char* name, std::string_view problem) {
    // Builds the path, member and problem, for example "input.entries[0].kind must be a string"; a
    // later failure never overwrites the first.
    if (!error_) error_ = where_ + "." + name + " " + std::string(problem);
  }
  void fail_whole(std::string_view problem) {
    if (!error_) error_ = where_ + " " + std::string(problem);
  }

  const json& object_;
  std::string where_;
  std::optional<std::string>& error_;
};

// The four optional members keep absent, null and value apart; every other member is required.
SyncVaultStateWrite read_vault_state(MemberReader& in) {
  SyncVaultStateWrite state;
  state.vault_id = in.text("vaultId");
  state.enabled = in.boolean("enabled");
  state.paused = in.boolean("paused");
  state.baseline_taken = in.boolean("baselineTaken");
  state.rescan_required = in.boolean("rescanRequired");
  state.updated_at = in.integer("updatedAt");
  state.remote_vault_id = in.optional_text("remoteVaultId");
  state.pull_cursor = in.optional_integer("pullCursor");
  state.account_id = in.optional_text("accountId");
  state.enabled_at = in.optional_integer("enabledAt");
  return state;
}

// Nullable members collapse absent and null into nullopt; the text, integer and boolean members
// are required.
SyncEntryRow read_entry(MemberReader& in) {
  SyncEntryRow row;
  row.entry_id = in.text("entryId");
  row.logical_id = in.nullable_text("logicalId");
  row.relative_path = in.text("relativePath");
  row.kind = in.text("kind");
  row.content_hash = in.text("contentHash");
  row.byte_size = in.integer("byteSize");
  row.modified_at = in.integer("modifiedAt");
  row.deleted_locally = in.boolean("deletedLocally");
  row.remote_revision_id = in.nullable_text("remoteRevisionId");
  row.base_content_hash = in.nullable_text("baseContentHash");
  row.base_path = in.nullable_text("basePath");
  return row;
}

// payload must be a string and is carried as received.
PendingCommitRow read_commit(MemberReader& in) {
  PendingCommitRow row;
  row.client_commit_id = in.text("clientCommitId");
  row.entry_id = in.text("entryId");
  row.created_at = in.integer("createdAt");
  row.operation_kind = in.text("operationKind");
  row.state = in.text("state");
  row.attempt_count = in.integer("attemptCount");
  row.payload = in.text("payload");
  return row;
}

// Reads an optional array member element by element with `read_one`.
template <class T, class ReadOne>
std::vector<T> read_array(MemberReader& in, const char* name, std::optional<std::string>& error,
                          ReadOne read_one) {
  // Absent or null arrays give an empty vector. A non-array writes its own message because
  // MemberReader's fail is private, and the loop stops at the first element that sets the shared
  // error.
  std::vector<T> out;
  const json* array = in.find(name);
  if (array == nullptr || array->is_null()) return out;
  if (!array->is_array()) {
    error = in.where() + "." + name + " must be an array";
    return out;
  }
  out.reserve(array->size());
  for (std::size_t i = 0; i < array->size() && !error; ++i) {
    // Each element's path ends in its index, for example input.commits[3], so a nested failure
    // names the exact row.
    out.push_back(read_one((*array)[i], in.where() + "." + name + "[" + std::to_string(i) + "]"));
  }
  return out;
}

template <class T>
ordered_json nullable(const std::optional<T>& value) {
  // An engaged optional becomes its value, and an empty one becomes JSON null.
  return value ? ordered_json(*value) : ordered_json(nullptr);
}

}  // namespace

std::expected<SyncApply, std::string> parse_sync_apply(const json& input) {
  std::optional<std::string> error;
  MemberReader in(input, "input", error);
  SyncApply apply;
  // An absent or null vaultState leaves apply.vault_state empty, which means the stored state is
  // kept.
  if (const json* state = in.find("vaultState"); state != nullptr && !state->is_null()) {
    MemberReader state_in(*state, "input.vaultState", error);
    apply.vault_state = read_vault_state(state_in);
  }
  apply.entries =
      read_array<SyncEntryRow>(in, "entries", error, [&](const json& v, std::string at) {
        MemberReader row(v, std::move(at), error);
        return read_entry(row);
      });
  apply.commits =
      read_array<PendingCommitRow>(in, "commits", error, [&](const json& v, std::string at) {
        MemberReader row(v, std::move(at), error);
        return read_commit(row);
      });
  // Ids are plain strings checked without a MemberReader, but they still respect the
  // first-error-wins rule.
  auto read_id = [&](const json& v, const std::string& at) {
    if (!v.is_string()) {
      if (!error) error = at + " must be a string";
      return std::string();
    }
    return v.get<std::string>();
  };
  apply.remove_entry_ids = read_array<std::string>(in, "removeEntryIds", error, read_id);
  apply.remove_commit_ids = read_array<std::string>(in, "removeCommitIds", error, read_id);
  // On any error the partly filled batch is dropped, so a caller gets either the whole batch or
  // the message.
  if (error) return std::unexpected(*error);
  return apply;
}

ordered_json to_json(const SyncVaultState& state) {
  ordered_json out = ordered_json::object();
  out["vaultId"] = state.vault_id;
  out["enabled"] = state.enabled;
  out["paused"] = state.paused;
  out["baselineTaken"] = state.baseline_taken;
  out["rescanRequired"] = state.rescan_required;
  out["updatedAt"] = state.updated_at;
  out["remoteVaultId"] = nullable(state.remote_vault_id);
  // pull_cursor is written as a number, never null, because SyncVaultState always carries one.
  out["pullCursor"] = state.pull_cursor;
  out["accountId"] = nullable(state.account_id);
  out["enabledAt"] = nullable(state.enabled_at);
  return out;
}

ordered_json to_json(const SyncEntryRow& row) {
  ordered_json out = ordered_json::object();
  out["entryId"] = row.entry_id;
  out["logicalId"] = nullable(row.logical_id);
  out["relativePath"] = row.relative_path;
  out["kind"] = row.kind;
  out["contentHash"] = row.content_hash;
  out["byteSize"] = row.byte_size;
  out["modifiedAt"] = row.modified_at;
  out["deletedLocally"] = row.deleted_locally;
  out["remoteRevisionId"] = nullable(row.remote_revision_id);
  out["baseContentHash"] = nullable(row.base_content_hash);
  out["basePath"] = nullable(row.base_path);
  return out;
}

ordered_json to_json(const PendingCommitRow& row) {
  ordered_json out = ordered_json::object();
  out["clientCommitId"] = row.client_commit_id;
  out["entryId"] = row.entry_id;
  out["createdAt"] = row.created_at;
  out["operationKind"] = row.operation_kind;
  out["state"] = row.state;
  out["attemptCount"] = row.attempt_count;
  out["payload"] = row.payload;
  return out;
}

ordered_json to_json(const SyncSnapshot& snapshot) {
  ordered_json out = ordered_json::object();
  // schemaVersion is the compiled constant, not a value read from the database.
  out["schemaVersion"] = kSyncSchemaVersion;
  out["rebuilt"] = snapshot.rebuilt;
  out["vaultState"] = snapshot.vault_state ? to_json(*snapshot.vault_state) : ordered_json(nullptr);
  ordered_json entries = ordered_json::array();
  for (const auto& row : snapshot.entries) entries.push_back(to_json(row));
  out["entries"] = std::move(entries);
  ordered_json commits = ordered_json::array();
  for (const auto& row : snapshot.commits) commits.push_back(to_json(row));
  out["commits"] = std::move(commits);
  return out;
}

}  // namespace tavo::vault
