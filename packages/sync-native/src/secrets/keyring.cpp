#include "keyring.h"

namespace tavo::sync {
namespace {

// The schema and attribute names passwords were always stored under; changing them would
// lose every password kept so far.
secrets::SecretKey filed_as(const SecretKey& key) {
  return secrets::SecretKey{"app.tavo.Sync",
                            {{"server", key.server_address}, {"user", key.user_name}}};
}

}  // namespace

KeyringResult<void> keyring_store(const SecretKey& key, std::string_view password) {
  return secrets::keyring_store(
      filed_as(key), "TAVO sync: " + key.user_name + " at " + key.server_address, password);
}

KeyringResult<std::optional<std::string>> keyring_lookup(const SecretKey& key) {
  return secrets::keyring_lookup(filed_as(key));
}

KeyringResult<void> keyring_clear(const SecretKey& key) {
  return secrets::keyring_clear(filed_as(key));
}

void session_password_store(const SecretKey& key, std::string_view password) {
  secrets::session_secret_store(filed_as(key), password);
}

std::optional<std::string> session_password_lookup(const SecretKey& key) {
  return secrets::session_secret_lookup(filed_as(key));
}

void session_password_clear(const SecretKey& key) { secrets::session_secret_clear(filed_as(key)); }

}  // namespace tavo::sync
