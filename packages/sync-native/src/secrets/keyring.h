// Sync passwords in the desktop's keyring (the freedesktop Secret Service, through
// libsecret), and the fallback of keeping one in memory for this run only.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace tavo::sync {

// One password per server address and user name.
struct SecretKey {
  std::string server_address;
  std::string user_name;
};

struct KeyringFailure {
  bool unavailable = false;  // no Secret Service answered (or it is locked and cannot ask)
  std::string message;       // what libsecret said
};

template <class T>
using KeyringResult = std::expected<T, KeyringFailure>;

// Never prompts: a keyring that would need an unlock prompt counts as unavailable.
KeyringResult<void> keyring_store(const SecretKey& key, std::string_view password);
KeyringResult<std::optional<std::string>> keyring_lookup(const SecretKey& key);
KeyringResult<void> keyring_clear(const SecretKey& key);

// Passwords the writer chose to keep for this run only, in this process's memory.
void session_password_store(const SecretKey& key, std::string_view password);
std::optional<std::string> session_password_lookup(const SecretKey& key);
void session_password_clear(const SecretKey& key);

}  // namespace tavo::sync
