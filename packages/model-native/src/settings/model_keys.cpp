/*
 * Keeps and finds a model service's API key, filed under the address's base, either in the desktop
 * keyring or for this run only. A copy kept for this run is found before the keyring's, and
 * storing in the keyring clears it. Keys are checked so they can travel in a header line.
 */
#include "model_keys.h"

namespace tavo::model {
namespace {

constexpr std::size_t kMaxKeyBytes = 4096;

secrets::SecretKey filed_as(const ModelAddress& address) {
  // One entry per base, so two addresses that differ only in path hold separate keys.
  return secrets::SecretKey{"app.tavo.WispModelKey", {{"address", address.base}}};
}

}  // namespace

std::string_view key_place_name(KeyPlace place) {
  switch (place) {
    case KeyPlace::Keyring:
      return "keyring";
    case KeyPlace::ThisRun:
      return "this_run";
    case KeyPlace::None:
      break;
  }
  return "none";
}

bool key_is_acceptable(std::string_view key) {
  if (key.empty() || key.size() > kMaxKeyBytes) return false;
  // The key travels in a header line: a line break would let it add headers of its own.
  for (char c : key) {
    const auto byte = static_cast<unsigned char>(c);
    // Only control bytes are refused; non-ASCII bytes pass.
    if (byte < 0x20 || byte == 0x7f) return false;
  }
  return true;
}

std::optional<std::string> stored_key(const ModelAddress& address) {
  if (auto kept = secrets::session_secret_lookup(filed_as(address))) return kept;
  auto found = secrets::keyring_lookup(filed_as(address));
  if (!found) return std::nullopt;
  return *found;
}

KeyPlace key_place(const ModelAddress& address) {
  if (secrets::session_secret_lookup(filed_as(address))) return KeyPlace::ThisRun;
  auto found = secrets::keyring_lookup(filed_as(address));
  // A failed lookup and an absent key both give None.
  return found && *found ? KeyPlace::Keyring : KeyPlace::None;
}

secrets::KeyringResult<void> keep_key(const ModelAddress& address, std::string_view key,
                                      KeyPlace place) {
  // Any place other than Keyring, None included, stores the key for this run.
  if (place != KeyPlace::Keyring) {
    secrets::session_secret_store(filed_as(address), key);
    return {};
  }
  auto stored =
      secrets::keyring_store(filed_as(address), "TAVO Wisp: API key for " + address.base, key);
  // On a keyring failure, any copy kept for this run is left as it was.
  if (!stored) return stored;
  // Clearing the run copy lets later lookups reach the keyring's value.
  secrets::session_secret_clear(filed_as(address));
  return {};
}

void forget_key(const ModelAddress& address) {
  secrets::session_secret_clear(filed_as(address));
  (void)secrets::keyring_clear(filed_as(address));
}

}  // namespace tavo::model
