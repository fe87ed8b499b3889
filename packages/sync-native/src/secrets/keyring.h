// Sync passwords in the desktop's keyring, filed per server address and user name, and the
// fallback of keeping one in memory for this run only (both through the secrets library).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "secrets/secret_keyring.h"

namespace tavo::sync {

// One password per server address and user name.
struct SecretKey {
  std::string server_address;
  std::string user_name;
};

using KeyringFailure = secrets::KeyringFailure;
template <class T>
using KeyringResult = secrets::KeyringResult<T>;

// Never prompts: a keyring that would need an unlock prompt counts as unavailable.
KeyringResult<void> keyring_store(const SecretKey& key, std::string_view password);
KeyringResult<std::optional<std::string>> keyring_lookup(const SecretKey& key);
KeyringResult<void> keyring_clear(const SecretKey& key);

// Passwords the writer chose to keep for this run only, in this process's memory.
void session_password_store(const SecretKey& key, std::string_view password);
std::optional<std::string> session_password_lookup(const SecretKey& key);
void session_password_clear(const SecretKey& key);

}  // namespace tavo::sync
