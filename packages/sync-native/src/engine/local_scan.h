// What the Vault holds now, as the sync engine compares it: every file and folder outside
// `.tavo/` and the temporary files of writes, with each file's content hash.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "../engine/sync_failure.h"

namespace tavo::sync {

struct LocalItem {
  bool is_folder = false;
  std::int64_t size = 0;
  std::int64_t modified_ns = 0;
  std::string hash;  // files only
};

// What a previous scan learnt of a file: when its size and modification time are still
// these, its hash is taken as known instead of reading the file again.
struct KnownHash {
  std::int64_t size = 0;
  std::int64_t modified_ns = 0;
  std::string hash;
};

// Paths are Vault-relative with "/". Symbolic links are left out (they are not the
// writer's files here and may point outside the Vault).
SyncOutcome<std::map<std::string, LocalItem>> scan_vault(
    const std::string& root, const std::map<std::string, KnownHash>& known);

// Is this Vault-relative path one sync never touches?
bool is_excluded_path(std::string_view relative_path);

// The bytes of one Vault file.
SyncOutcome<std::string> read_vault_file(const std::string& root, const std::string& relative);

}  // namespace tavo::sync
