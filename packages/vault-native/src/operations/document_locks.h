// The process-wide table of per-document locks that serialises every change to one
// document (saves, remote changes); keyed by Vault id, NUL and the normalised path.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace tavo::vault {

// Vault id, a NUL character, then the Vault path with every `\` replaced by `/`.
// Case-sensitive: paths written differently are different documents here.
std::string document_lock_key(std::string_view vault_id, std::string_view relative_path);

// Holds one or two document locks until it goes away.
class DocumentLock {
 public:
  DocumentLock() = default;
  DocumentLock(DocumentLock&&) noexcept = default;
  DocumentLock& operator=(DocumentLock&&) noexcept = default;
  DocumentLock(const DocumentLock&) = delete;
  DocumentLock& operator=(const DocumentLock&) = delete;

 private:
  friend DocumentLock lock_document(std::string_view, std::string_view);
  friend DocumentLock lock_documents(std::string_view, std::string_view, std::string_view);
  std::vector<std::unique_lock<std::mutex>> held_;
};

// Blocks until the document is free. Entries are created on first use and kept for the
// life of the process; the table's own lock is held only to find or insert an entry.
DocumentLock lock_document(std::string_view vault_id, std::string_view relative_path);

// Two documents of one Vault (a move from one path to another). The locks are taken in
// ascending byte order of their keys, so two callers locking the same pair in opposite
// roles can never deadlock; one path given twice is locked once.
DocumentLock lock_documents(std::string_view vault_id, std::string_view first_path,
                            std::string_view second_path);

}  // namespace tavo::vault
