#include "keyring.h"

#include <libsecret/secret.h>
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <utility>

namespace tavo::sync {
namespace {

// A keyring call that has not finished by then is abandoned: a bus that accepts the
// connection but never answers must not hold a sync (or the window) hostage.
constexpr auto kKeyringDeadline = std::chrono::seconds(5);

constexpr const char* kServerAttribute = "server";
constexpr const char* kUserAttribute = "user";

const SecretSchema* sync_schema() {
  static const SecretSchema schema = [] {
    SecretSchema made{};
    made.name = "app.tavo.Sync";
    made.flags = SECRET_SCHEMA_NONE;
    made.attributes[0] = {kServerAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING};
    made.attributes[1] = {kUserAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING};
    return made;
  }();
  return &schema;
}

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct HashTableUnref {
  void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};

class ErrorHolder {
 public:
  ErrorHolder() = default;
  ErrorHolder(const ErrorHolder&) = delete;
  ErrorHolder& operator=(const ErrorHolder&) = delete;
  ~ErrorHolder() { g_clear_error(&error_); }
  GError** out() { return &error_; }
  const GError* get() const { return error_; }

 private:
  GError* error_ = nullptr;
};

// A cancellable that cancels itself when the deadline passes. The watcher thread ends as
// soon as the call it guards returns.
class Deadline {
 public:
  Deadline()
      : cancellable_(g_cancellable_new()), watcher_([this](std::stop_token stop) {
          std::unique_lock lock(mutex_);
          wake_.wait_for(lock, stop, kKeyringDeadline, [] { return false; });
          if (!stop.stop_requested()) g_cancellable_cancel(cancellable_.get());
        }) {}
  Deadline(const Deadline&) = delete;
  Deadline& operator=(const Deadline&) = delete;

  GCancellable* get() const { return cancellable_.get(); }
  bool expired() const { return g_cancellable_is_cancelled(cancellable_.get()) != FALSE; }

 private:
  GObjectPtr<GCancellable> cancellable_;
  std::mutex mutex_;
  std::condition_variable_any wake_;
  std::jthread watcher_;  // last: stopped and joined before the rest goes away
};

KeyringFailure unavailable(std::string message) { return KeyringFailure{true, std::move(message)}; }

// GDBus would try to autolaunch a session bus when none is named; a program that finds
// no bus must not start one of its own (nor wait for X11 to answer), so it stops here.
bool session_bus_named() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address != nullptr && *address != '\0') return true;
  const char* runtime_dir = std::getenv("XDG_RUNTIME_DIR");
  if (runtime_dir == nullptr || *runtime_dir == '\0') return false;
  struct stat info {};
  const std::string bus = std::string(runtime_dir) + "/bus";
  return ::stat(bus.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

// Whether a failure means "no keyring to talk to" (fall back to asking the writer) or a
// keyring that answered and refused.
bool means_unavailable(const GError* error) {
  return error->domain == G_DBUS_ERROR || error->domain == G_IO_ERROR ||
         (error->domain == SECRET_ERROR && error->code == SECRET_ERROR_IS_LOCKED);
}

KeyringFailure failure_from(const GError* error, const Deadline& deadline) {
  if (deadline.expired()) {
    return unavailable("the keyring did not answer within " +
                       std::to_string(kKeyringDeadline.count()) + " seconds");
  }
  std::string message = error->message != nullptr ? error->message : "unknown keyring error";
  const bool gone = means_unavailable(error);
  // A cached connection to a keyring that went away would fail the same way next time;
  // dropping it lets a restarted keyring be found.
  if (gone) secret_service_disconnect();
  return KeyringFailure{gone, std::move(message)};
}

KeyringResult<GObjectPtr<SecretService>> connect_service(const Deadline& deadline) {
  if (!session_bus_named()) {
    return std::unexpected(unavailable("no session bus is running, so there is no keyring"));
  }
  ErrorHolder error;
  SecretService* service =
      secret_service_get_sync(SECRET_SERVICE_NONE, deadline.get(), error.out());
  if (service == nullptr) return std::unexpected(failure_from(error.get(), deadline));
  return GObjectPtr<SecretService>(service);
}

GHashTable* key_attributes(const SecretKey& key) {
  return secret_attributes_build(sync_schema(), kServerAttribute, key.server_address.c_str(),
                                 kUserAttribute, key.user_name.c_str(), nullptr);
}

// libsecret would raise an unlock prompt for a locked item the call touches; instead such
// an item makes the keyring count as unavailable.
KeyringResult<void> refuse_locked_items(SecretService* service, const SecretKey& key,
                                        const Deadline& deadline) {
  std::unique_ptr<GHashTable, HashTableUnref> attributes(key_attributes(key));
  ErrorHolder error;
  GList* items = secret_service_search_sync(service, sync_schema(), attributes.get(),
                                            SECRET_SEARCH_ALL, deadline.get(), error.out());
  if (error.get() != nullptr) return std::unexpected(failure_from(error.get(), deadline));
  bool locked = false;
  for (GList* item = items; item != nullptr; item = item->next) {
    if (secret_item_get_locked(SECRET_ITEM(item->data))) locked = true;
  }
  g_list_free_full(items, g_object_unref);
  if (locked) return std::unexpected(unavailable("the keyring is locked"));
  return {};
}

// A new password goes into the default collection; a missing one would be created and a
// locked one unlocked, both through a prompt.
KeyringResult<void> require_open_default_collection(SecretService* service,
                                                    const Deadline& deadline) {
  ErrorHolder error;
  SecretCollection* found = secret_collection_for_alias_sync(
      service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, deadline.get(), error.out());
  if (found == nullptr) {
    if (error.get() != nullptr) return std::unexpected(failure_from(error.get(), deadline));
    return std::unexpected(unavailable("the keyring has no default collection"));
  }
  GObjectPtr<SecretCollection> collection(found);
  if (secret_collection_get_locked(collection.get())) {
    return std::unexpected(unavailable("the keyring is locked"));
  }
  return {};
}

std::string label_for(const SecretKey& key) {
  return "TAVO sync: " + key.user_name + " at " + key.server_address;
}

// The copy libsecret reads the password from is wiped once the call is over.
class PasswordCopy {
 public:
  explicit PasswordCopy(std::string_view password) : text_(password) {}
  PasswordCopy(const PasswordCopy&) = delete;
  PasswordCopy& operator=(const PasswordCopy&) = delete;
  ~PasswordCopy() { ::explicit_bzero(text_.data(), text_.size()); }
  const char* c_str() const { return text_.c_str(); }

 private:
  std::string text_;
};

}  // namespace

KeyringResult<void> keyring_store(const SecretKey& key, std::string_view password) {
  Deadline deadline;
  auto service = connect_service(deadline);
  if (!service) return std::unexpected(service.error());
  if (auto open = require_open_default_collection(service->get(), deadline); !open) return open;

  PasswordCopy secret(password);
  ErrorHolder error;
  const std::string label = label_for(key);
  const gboolean stored = secret_password_store_sync(
      sync_schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret.c_str(), deadline.get(),
      error.out(), kServerAttribute, key.server_address.c_str(), kUserAttribute,
      key.user_name.c_str(), nullptr);
  if (!stored) return std::unexpected(failure_from(error.get(), deadline));
  return {};
}

KeyringResult<std::optional<std::string>> keyring_lookup(const SecretKey& key) {
  Deadline deadline;
  auto service = connect_service(deadline);
  if (!service) return std::unexpected(service.error());
  if (auto open = refuse_locked_items(service->get(), key, deadline); !open) {
    return std::unexpected(open.error());
  }

  ErrorHolder error;
  gchar* found = secret_password_lookup_sync(sync_schema(), deadline.get(), error.out(),
                                             kServerAttribute, key.server_address.c_str(),
                                             kUserAttribute, key.user_name.c_str(), nullptr);
  if (error.get() != nullptr) {
    secret_password_free(found);
    return std::unexpected(failure_from(error.get(), deadline));
  }
  if (found == nullptr) return std::optional<std::string>();
  std::optional<std::string> password(found);
  secret_password_free(found);
  return password;
}

KeyringResult<void> keyring_clear(const SecretKey& key) {
  Deadline deadline;
  auto service = connect_service(deadline);
  if (!service) return std::unexpected(service.error());
  if (auto open = refuse_locked_items(service->get(), key, deadline); !open) return open;

  // Nothing to clear answers FALSE without an error: not a failure.
  ErrorHolder error;
  secret_password_clear_sync(sync_schema(), deadline.get(), error.out(), kServerAttribute,
                             key.server_address.c_str(), kUserAttribute, key.user_name.c_str(),
                             nullptr);
  if (error.get() != nullptr) return std::unexpected(failure_from(error.get(), deadline));
  return {};
}

namespace {

std::mutex& session_mutex() {
  static std::mutex mutex;
  return mutex;
}

std::map<std::pair<std::string, std::string>, std::string>& session_passwords() {
  static std::map<std::pair<std::string, std::string>, std::string> passwords;
  return passwords;
}

}  // namespace

void session_password_store(const SecretKey& key, std::string_view password) {
  std::lock_guard lock(session_mutex());
  session_passwords().insert_or_assign({key.server_address, key.user_name}, std::string(password));
}

std::optional<std::string> session_password_lookup(const SecretKey& key) {
  std::lock_guard lock(session_mutex());
  const auto& passwords = session_passwords();
  auto found = passwords.find({key.server_address, key.user_name});
  if (found == passwords.end()) return std::nullopt;
  return found->second;
}

void session_password_clear(const SecretKey& key) {
  std::lock_guard lock(session_mutex());
  auto& passwords = session_passwords();
  auto found = passwords.find({key.server_address, key.user_name});
  if (found == passwords.end()) return;
  ::explicit_bzero(found->second.data(), found->second.size());
  passwords.erase(found);
}

}  // namespace tavo::sync
