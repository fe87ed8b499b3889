/*
 * Keeps one mutex per lock key in a process-wide map that only grows, so callers naming the same
 * key contend on the same mutex. entry_for finds or creates the mutex under the table's guard and
 * returns a stable reference. The lock functions then block on that mutex after the guard is
 * released, and a DocumentLock frees its locks when it is destroyed.
 */
#include "document_locks.h"

#include <algorithm>
#include <memory>
#include <unordered_map>

namespace tavo::vault {

namespace {

struct LockTable {
  std::mutex guard;
  // unique_ptr keeps each mutex at one address while the map rehashes.
  std::unordered_map<std::string, std::unique_ptr<std::mutex>> entries;
};

LockTable& table() {
  static LockTable instance;
  return instance;
}

std::mutex& entry_for(const std::string& key) {
  LockTable& locks = table();
  std::lock_guard guard(locks.guard);
  auto& slot = locks.entries[key];
  if (!slot) slot = std::make_unique<std::mutex>();
  return *slot;
}

}  // namespace

std::string document_lock_key(std::string_view vault_id, std::string_view relative_path) {
  std::string key(vault_id);
  key.push_back('\0');
  key.append(relative_path);
  // Only the path part is rewritten, starting at the NUL; backslashes inside the Vault id stay.
  std::replace(key.begin() + static_cast<std::ptrdiff_t>(vault_id.size()), key.end(), '\\', '/');
  return key;
}

DocumentLock lock_document(std::string_view vault_id, std::string_view relative_path) {
  DocumentLock lock;
  lock.held_.emplace_back(entry_for(document_lock_key(vault_id, relative_path)));
  return lock;
}

DocumentLock lock_documents(std::string_view vault_id, std::string_view first_path,
                            std::string_view second_path) {
  std::string first = document_lock_key(vault_id, first_path);
  std::string second = document_lock_key(vault_id, second_path);
  if (second < first) std::swap(first, second);
  DocumentLock lock;
  lock.held_.emplace_back(entry_for(first));
  if (second != first) lock.held_.emplace_back(entry_for(second));
  return lock;
}

}  // namespace tavo::vault
