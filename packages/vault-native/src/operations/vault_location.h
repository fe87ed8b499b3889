// Where one open Vault lives: its id, its canonical root and the application data
// directory that holds its per-Vault records (`<app data>/vaults/<vaultId>/…`).
#pragma once

#include <string>

namespace tavo::vault {

struct VaultLocation {
  std::string vault_id;
  std::string root;           // canonical Vault root
  std::string app_data_dir;   // the application data directory ("…/tavo")
};

// `<app data>/vaults/<vaultId>`; the id must already satisfy the identifier rule.
inline std::string vault_data_dir(const std::string& app_data_dir, const std::string& vault_id) {
  return app_data_dir + "/vaults/" + vault_id;
}

inline std::string vault_data_dir(const VaultLocation& vault) {
  return vault_data_dir(vault.app_data_dir, vault.vault_id);
}

}  // namespace tavo::vault
