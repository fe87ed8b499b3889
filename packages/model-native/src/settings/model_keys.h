// API keys for model services: one per service address, in the desktop's keyring (schema
// "app.tavo.WispModelKey") or for this run only in memory. A key is only ever looked up by
// the address it was entered for, so a changed address has no key until one is entered.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "model_address.h"
#include "secrets/secret_keyring.h"

namespace tavo::model {

enum class KeyPlace { Keyring, ThisRun, None };

std::string_view key_place_name(KeyPlace place);  // "keyring", "this_run", "none"

// One line of text without control characters, at most 4096 bytes.
bool key_is_acceptable(std::string_view key);

// The key for a service address: this run's memory first, then the keyring. A keyring
// that does not answer counts as holding none.
std::optional<std::string> stored_key(const ModelAddress& address);
KeyPlace key_place(const ModelAddress& address);

// Keeps a key in the keyring (the failure says whether none answered) or for this run.
// A key put in the keyring replaces one kept for this run.
secrets::KeyringResult<void> keep_key(const ModelAddress& address, std::string_view key,
                                      KeyPlace place);
// Forgets the address's key in both places (the keyring on a best-effort basis).
void forget_key(const ModelAddress& address);

}  // namespace tavo::model
