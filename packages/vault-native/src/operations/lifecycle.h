// Creating, opening, closing and retiring Vaults: the checks before a folder becomes an
// open Vault, registration with its lock, and what the Studio learns about the Vault.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "../error.h"
#include "vault_registry.h"

namespace tavo::vault {

struct VaultDescriptor {
  std::string vault_id;  // exactly as stored in the control file
  std::string name;      // the root's final name (the whole root when it has none)
  std::string root;      // the canonical root, bytes that are not UTF-8 replaced
  std::uint32_t schema_version = 1;
  std::string created_at;  // exactly as stored

  bool operator==(const VaultDescriptor&) const = default;
};

enum class VaultOrigin { Created, Opened, Adopted };
// "created", "opened" or "adopted".
std::string_view origin_text(VaultOrigin origin);

struct VaultOpenResult {
  VaultDescriptor descriptor;
  VaultOrigin origin = VaultOrigin::Opened;
};

// {"vaultId", "name", "root", "schemaVersion", "createdAt"} in this order.
nlohmann::ordered_json to_json(const VaultDescriptor& descriptor);
// {"descriptor", "origin"} in this order.
nlohmann::ordered_json to_json(const VaultOpenResult& result);

// The commands below run on the caller's thread and answer once. After a successful create
// or open the caller starts the Vault's change watcher; what the watcher start reports does
// not change the answer (the Vault is open and registered either way).

// Makes a plain folder a Vault and opens it (origin "created").
Result<VaultOpenResult> vault_create(VaultRegistry& registry, std::string_view root,
                                     std::span<const std::string> known_roots = {});
// Opens a Vault folder ("opened"), or, with adopt_if_plain, makes a plain folder one
// ("adopted"). Never runs recovery.
Result<VaultOpenResult> vault_open(VaultRegistry& registry, std::string_view root,
                                   bool adopt_if_plain,
                                   std::span<const std::string> known_roots = {});

// Called with the Vault id before the Vault is unregistered, so the command layer can stop
// and forget the Vault's watcher while the Vault is still registered.
using StopWatcher = std::function<void(const std::string& vault_id)>;
// Closing an id that is not open succeeds; only an unusable registry fails.
Status vault_close(VaultRegistry& registry, const std::string& vault_id,
                   const StopWatcher& stop_watcher = {});

// Turns a Vault folder that is not open anywhere back into a plain folder: the control
// file gets a second name `.tavo/vault-retired-<uuid v4>.json`, then `vault.json` is deleted.
Status vault_retire(VaultRegistry& registry, std::string_view root, const std::string& vault_id);

}  // namespace tavo::vault
