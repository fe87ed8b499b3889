/*
 * Reads and writes the two JSON files the engine keeps in a Vault's sync folder: a capped log of
 * what sync did, and an attention record of conflict copies, deletion-guard paths and the last
 * failure. Every path comes from file_in_vault_dir, and each reader falls back to an empty result
 * when the folder, the file or its shape is missing or wrong. A damaged file therefore reads as no
 * data rather than as an error. append_history reads the whole log back, extends it, trims it and
 * rewrites it. write_attention replaces its file whole, and neither writer reports a failed write.
 */
#include "sync_records.h"

#include <chrono>
#include <fstream>
#include <sstream>

#include "sync_state/device_id.h"
#include "sync_state/sync_folder.h"

namespace tavo::sync {
namespace {

using nlohmann::json;

// Parsing runs with exceptions off, so malformed text gives a discarded value, which becomes
// nullopt here rather than a throw.
std::optional<json> read_json(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  auto value = json::parse(text.str(), nullptr, false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

// Yields nullopt when the per-Vault sync directory cannot be prepared; every caller treats that as
// nothing to read, or nowhere to write.
std::optional<std::string> file_in_vault_dir(const std::string& app_data_dir,
                                             const std::string& vault_id, std::string_view name) {
  auto dir = vault::prepare_sync_vault_dir(app_data_dir, vault_id);
  if (!dir) return std::nullopt;
  return *dir + "/" + std::string(name);
}

// A missing member and a member of another type both read as an empty string, so a partly damaged
// entry still loads with blanks instead of being dropped.
std::string text_member(const json& object, const char* name) {
  auto found = object.find(name);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Only integers count: a missing member, or a number stored as 1.5, reads as 0.
std::int64_t int_member(const json& object, const char* name) {
  auto found = object.find(name);
  return found != object.end() && found->is_number_integer() ? found->get<std::int64_t>() : 0;
}

}  // namespace

// Wall-clock time, so values follow any change to the system clock and are not guaranteed to
// increase.
std::int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// ordered_json keeps the keys in the order at, action, path, detail when written.
nlohmann::ordered_json to_json(const HistoryEntry& entry) {
  return {
      {"at", entry.at}, {"action", entry.action}, {"path", entry.path}, {"detail", entry.detail}};
}

std::vector<HistoryEntry> read_history(const std::string& app_data_dir,
                                       const std::string& vault_id) {
  std::vector<HistoryEntry> entries;
  auto path = file_in_vault_dir(app_data_dir, vault_id, "sync-history.json");
  if (!path) return entries;
  auto value = read_json(*path);
  if (!value || !value->is_array()) return entries;
  // Items that are not objects are skipped; object items keep defaults for any field they lack.
  for (const json& item : *value) {
    if (!item.is_object()) continue;
    entries.push_back({int_member(item, "at"), text_member(item, "action"),
                       text_member(item, "path"), text_member(item, "detail")});
  }
  // The file holds the oldest entry first, so reversing gives the newest-first order callers get.
  std::reverse(entries.begin(), entries.end());
  return entries;
}

void append_history(const std::string& app_data_dir, const std::string& vault_id,
                    const std::vector<HistoryEntry>& added) {
  if (added.empty()) return;
  auto path = file_in_vault_dir(app_data_dir, vault_id, "sync-history.json");
  if (!path) return;
  auto entries = read_history(app_data_dir, vault_id);
  // read_history answers newest first, so reversing restores file order and the added entries land
  // after the newest.
  std::reverse(entries.begin(), entries.end());
  entries.insert(entries.end(), added.begin(), added.end());
  // Keeps only the newest kHistoryLimit entries. For example, 995 stored plus 10 added makes 1005,
  // so the first 5, which are the oldest, are erased.
  if (entries.size() > kHistoryLimit) {
    entries.erase(entries.begin(),
                  entries.begin() + static_cast<std::ptrdiff_t>(entries.size() - kHistoryLimit));
  }
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (const HistoryEntry& entry : entries) out.push_back(to_json(entry));
  // The history is a convenience for the writer; failing to keep it never fails a sync.
  (void)vault::sync_write_file(*path, out.dump());
}

Attention read_attention(const std::string& app_data_dir, const std::string& vault_id) {
  Attention attention;
  auto path = file_in_vault_dir(app_data_dir, vault_id, "sync-attention.json");
  if (!path) return attention;
  auto value = read_json(*path);
  if (!value || !value->is_object()) return attention;
  // Each of the three members is read on its own; a missing or mistyped member leaves its default
  // in place.
  if (auto found = value->find("conflicts"); found != value->end() && found->is_array()) {
    for (const json& item : *found) {
      if (!item.is_object()) continue;
      attention.conflicts.push_back(
          {text_member(item, "path"), text_member(item, "copy_path"), int_member(item, "at")});
    }
  }
  if (auto found = value->find("missing_on_server"); found != value->end() && found->is_array()) {
    for (const json& item : *found) {
      // Entries that are not strings are dropped.
      if (item.is_string()) attention.missing_on_server.push_back(item.get<std::string>());
    }
  }
  if (auto found = value->find("failure"); found != value->end() && found->is_object()) {
    SyncFailure failure;
    failure.code = text_member(*found, "code");
    failure.message = text_member(*found, "message");
    // A missing key reads as false.
    failure.retryable = found->value("retryable", false);
    failure.can_create_folder = found->value("can_create_folder", false);
    // A failure without a code counts as no failure at all.
    if (!failure.code.empty()) attention.failure = failure;
  }
  return attention;
}

void write_attention(const std::string& app_data_dir, const std::string& vault_id,
                     const Attention& attention) {
  auto path = file_in_vault_dir(app_data_dir, vault_id, "sync-attention.json");
  if (!path) return;
  nlohmann::ordered_json out;
  out["conflicts"] = nlohmann::ordered_json::array();
  for (const ConflictCopy& conflict : attention.conflicts) {
    out["conflicts"].push_back(
        {{"path", conflict.path}, {"copy_path", conflict.copy_path}, {"at", conflict.at}});
  }
  // Written even when empty, since an empty list is what marks that there is no deletion-guard
  // pause.
  out["missing_on_server"] = attention.missing_on_server;
  if (attention.failure) {
    out["failure"] = {{"code", attention.failure->code},
                      {"message", attention.failure->message},
                      {"retryable", attention.failure->retryable},
                      {"can_create_folder", attention.failure->can_create_folder}};
  } else {
    // The key is written as null rather than left out; read_attention accepts only an object, so
    // null reads back as no failure.
    out["failure"] = nullptr;
  }
  (void)vault::sync_write_file(*path, out.dump());
}

}  // namespace tavo::sync
