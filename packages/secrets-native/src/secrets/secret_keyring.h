// Secrets in the desktop's keyring (the freedesktop Secret Service, through libsecret), each
// filed under a schema and its attributes, and the fallback of keeping one for this run only.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavo::secrets {

// Where one secret is filed: the schema's name ("app.tavo.Sync") and its attributes. The
// same schema must always be given the same attribute names.
struct SecretKey {
  std::string schema;
  std::vector<std::pair<std::string, std::string>> attributes;  // name, value

  bool operator==(const SecretKey&) const = default;
  auto operator<=>(const SecretKey&) const = default;
};

struct KeyringFailure {
  bool unavailable = false;  // no Secret Service answered (or it is locked and cannot ask)
  std::string message;       // what libsecret said
};

template <class T>
using KeyringResult = std::expected<T, KeyringFailure>;

// A call that has not finished by then is abandoned (and counts as unavailable).
inline constexpr int kKeyringDeadlineSeconds = 5;

// Never prompts: a keyring that would need an unlock prompt counts as unavailable.
// `label` is what the desktop's keyring manager shows for the item.
KeyringResult<void> keyring_store(const SecretKey& key, std::string_view label,
                                  std::string_view secret);
KeyringResult<std::optional<std::string>> keyring_lookup(const SecretKey& key);
KeyringResult<void> keyring_clear(const SecretKey& key);

// Secrets the writer chose to keep for this run only, in this process's memory. They never
// reach the keyring, and the keyring's are never copied here.
void session_secret_store(const SecretKey& key, std::string_view secret);
std::optional<std::string> session_secret_lookup(const SecretKey& key);
void session_secret_clear(const SecretKey& key);

}  // namespace tavo::secrets
