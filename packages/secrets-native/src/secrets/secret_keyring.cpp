#include "secret_keyring.h"

#include <libsecret/secret.h>
#include <strings.h>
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

namespace tavo::secrets {
namespace {

// A bus that accepts the connection but never answers must not hold the caller (a sync, a
// command, the window) hostage.
constexpr auto kKeyringDeadline = std::chrono::seconds(kKeyringDeadlineSeconds);

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct HashTableUnref {
  void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
using HashTablePtr = std::unique_ptr<GHashTable, HashTableUnref>;

struct SchemaUnref {
  void operator()(SecretSchema* schema) const { secret_schema_unref(schema); }
};
using SchemaPtr = std::unique_ptr<SecretSchema, SchemaUnref>;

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

// The schema names the attributes (all strings) and is matched on lookup, so two kinds of
// secret with the same attribute values never meet.
SchemaPtr schema_of(const SecretKey& key) {
  HashTablePtr names(g_hash_table_new(g_str_hash, g_str_equal));
  for (const auto& [name, value] : key.attributes) {
    g_hash_table_insert(names.get(), const_cast<char*>(name.c_str()),
                        GINT_TO_POINTER(SECRET_SCHEMA_ATTRIBUTE_STRING));
  }
  return SchemaPtr(secret_schema_newv(key.schema.c_str(), SECRET_SCHEMA_NONE, names.get()));
}

// Borrows the key's strings: the table must not outlive the key.
HashTablePtr attributes_of(const SecretKey& key) {
  HashTablePtr table(g_hash_table_new(g_str_hash, g_str_equal));
  for (const auto& [name, value] : key.attributes) {
    g_hash_table_insert(table.get(), const_cast<char*>(name.c_str()),
                        const_cast<char*>(value.c_str()));
  }
  return table;
}

// libsecret would raise an unlock prompt for a locked item the call touches; instead such
// an item makes the keyring count as unavailable.
KeyringResult<void> refuse_locked_items(SecretService* service, const SecretSchema* schema,
                                        GHashTable* attributes, const Deadline& deadline) {
  ErrorHolder error;
  GList* items = secret_service_search_sync(service, schema, attributes, SECRET_SEARCH_ALL,
                                            deadline.get(), error.out());
  if (error.get() != nullptr) return std::unexpected(failure_from(error.get(), deadline));
  bool locked = false;
  for (GList* item = items; item != nullptr; item = item->next) {
    if (secret_item_get_locked(SECRET_ITEM(item->data))) locked = true;
  }
  g_list_free_full(items, g_object_unref);
  if (locked) return std::unexpected(unavailable("the keyring is locked"));
  return {};
}

// A new secret goes into the default collection; a missing one would be created and a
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

// The copy libsecret reads the secret from is wiped once the call is over.
class SecretCopy {
 public:
  explicit SecretCopy(std::string_view secret) : text_(secret) {}
  SecretCopy(const SecretCopy&) = delete;
  SecretCopy& operator=(const SecretCopy&) = delete;
  ~SecretCopy() { ::explicit_bzero(text_.data(), text_.size()); }
  const char* c_str() const { return text_.c_str(); }

 private:
  std::string text_;
};

}  // namespace

KeyringResult<void> keyring_store(const SecretKey& key, std::string_view label,
                                  std::string_view secret) {
  Deadline deadline;
  auto service = connect_service(deadline);
  if (!service) return std::unexpected(service.error());
  if (auto open = require_open_default_collection(service->get(), deadline); !open) return open;

  const SchemaPtr schema = schema_of(key);
  const HashTablePtr attributes = attributes_of(key);
  const SecretCopy copy(secret);
  const std::string label_text(label);
  ErrorHolder error;
  const gboolean stored =
      secret_password_storev_sync(schema.get(), attributes.get(), SECRET_COLLECTION_DEFAULT,
                                  label_text.c_str(), copy.c_str(), deadline.get(), error.out());
  if (!stored) return std::unexpected(failure_from(error.get(), deadline));
  return {};
}

KeyringResult<std::optional<std::string>> keyring_lookup(const SecretKey& key) {
  Deadline deadline;
  auto service = connect_service(deadline);
  if (!service) return std::unexpected(service.error());
  const SchemaPtr schema = schema_of(key);
  const HashTablePtr attributes = attributes_of(key);
  if (auto open = refuse_locked_items(service->get(), schema.get(), attributes.get(), deadline);
      !open) {
    return std::unexpected(open.error());
  }

  ErrorHolder error;
  gchar* found =
      secret_password_lookupv_sync(schema.get(), attributes.get(), deadline.get(), error.out());
  if (error.get() != nullptr) {
    secret_password_free(found);
    return std::unexpected(failure_from(error.get(), deadline));
  }
  if (found == nullptr) return std::optional<std::string>();
  std::optional<std::string> secret(found);
  secret_password_free(found);
  return secret;
}

KeyringResult<void> keyring_clear(const SecretKey& key) {
  Deadline deadline;
  auto service = connect_service(deadline);
  if (!service) return std::unexpected(service.error());
  const SchemaPtr schema = schema_of(key);
  const HashTablePtr attributes = attributes_of(key);
  if (auto open = refuse_locked_items(service->get(), schema.get(), attributes.get(), deadline);
      !open) {
    return open;
  }

  // Nothing to clear answers FALSE without an error: not a failure.
  ErrorHolder error;
  secret_password_clearv_sync(schema.get(), attributes.get(), deadline.get(), error.out());
  if (error.get() != nullptr) return std::unexpected(failure_from(error.get(), deadline));
  return {};
}

namespace {

std::mutex& session_mutex() {
  static std::mutex mutex;
  return mutex;
}

std::map<SecretKey, std::string>& session_secrets() {
  static std::map<SecretKey, std::string> secrets;
  return secrets;
}

}  // namespace

void session_secret_store(const SecretKey& key, std::string_view secret) {
  std::lock_guard lock(session_mutex());
  auto& secrets = session_secrets();
  if (auto found = secrets.find(key); found != secrets.end()) {
    ::explicit_bzero(found->second.data(), found->second.size());
  }
  secrets.insert_or_assign(key, std::string(secret));
}

std::optional<std::string> session_secret_lookup(const SecretKey& key) {
  std::lock_guard lock(session_mutex());
  const auto& secrets = session_secrets();
  auto found = secrets.find(key);
  if (found == secrets.end()) return std::nullopt;
  return found->second;
}

void session_secret_clear(const SecretKey& key) {
  std::lock_guard lock(session_mutex());
  auto& secrets = session_secrets();
  auto found = secrets.find(key);
  if (found == secrets.end()) return;
  ::explicit_bzero(found->second.data(), found->second.size());
  secrets.erase(found);
}

}  // namespace tavo::secrets
