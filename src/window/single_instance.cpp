#include "single_instance.h"

#include <sys/stat.h>

#include <cstdlib>

namespace tavo::desktop {
namespace {

// GApplication with the launcher's start-up notification carried across: the start that
// hands over ends at once, so the running window must finish the notification (else the
// desktop shows a busy pointer until it gives up) and may use it to come forward.
struct TavoApplication {
  GApplication parent;
  char* startup_id;
};

struct TavoApplicationClass {
  GApplicationClass parent_class;
};

G_DEFINE_TYPE(TavoApplication, tavo_application, G_TYPE_APPLICATION)

void tavo_application_init(TavoApplication* self) { self->startup_id = nullptr; }

void tavo_application_finalize(GObject* object) {
  g_free(reinterpret_cast<TavoApplication*>(object)->startup_id);
  G_OBJECT_CLASS(tavo_application_parent_class)->finalize(object);
}

// In the start that hands over: what the launcher gave it (X11 and Wayland spell it apart).
void add_platform_data(GApplication* application, GVariantBuilder* builder) {
  if (auto chain = G_APPLICATION_CLASS(tavo_application_parent_class)->add_platform_data) {
    chain(application, builder);
  }
  for (const char* variable : {"XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') {
      g_variant_builder_add(builder, "{sv}", "desktop-startup-id", g_variant_new_string(value));
      break;
    }
  }
}

// In the running TAVO, just before "open" or "activate" is emitted.
void before_emit(GApplication* application, GVariant* platform_data) {
  if (auto chain = G_APPLICATION_CLASS(tavo_application_parent_class)->before_emit) {
    chain(application, platform_data);
  }
  auto* self = reinterpret_cast<TavoApplication*>(application);
  g_clear_pointer(&self->startup_id, g_free);
  const char* id = nullptr;
  if (g_variant_lookup(platform_data, "desktop-startup-id", "&s", &id)) {
    self->startup_id = g_strdup(id);
  }
}

void tavo_application_class_init(TavoApplicationClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = tavo_application_finalize;
  klass->parent_class.add_platform_data = add_platform_data;
  klass->parent_class.before_emit = before_emit;
}

std::string startup_id_of(GApplication* application) {
  const char* id = reinterpret_cast<TavoApplication*>(application)->startup_id;
  return id != nullptr ? id : "";
}

void on_open(GApplication* application, GFile** files, gint count, gchar*, gpointer data) {
  std::vector<HandedFile> handed;
  for (gint i = 0; i < count; ++i) {
    HandedFile file;
    GCharPtr uri(g_file_get_uri(files[i]));
    file.address = uri ? uri.get() : "";
    if (GCharPtr path{g_file_get_path(files[i])}) file.path = path.get();
    handed.push_back(std::move(file));
  }
  static_cast<InstanceHandlers*>(data)->open(std::move(handed), startup_id_of(application));
}

void on_activate(GApplication* application, gpointer data) {
  static_cast<InstanceHandlers*>(data)->activate(startup_id_of(application));
}

}  // namespace

bool session_bus_reachable() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address != nullptr && *address != '\0') return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || *runtime == '\0') return false;
  const std::string socket = std::string(runtime) + "/bus";
  struct stat info {};
  return ::stat(socket.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

SingleInstance SingleInstance::claim(std::string_view application_id, bool may_hand_over) {
  SingleInstance instance;
  const std::string id(application_id);
  if (!session_bus_reachable() || !g_application_id_is_valid(id.c_str())) return instance;
  auto application =
      adopt(G_APPLICATION(g_object_new(tavo_application_get_type(), "application-id", id.c_str(),
                                       "flags", G_APPLICATION_HANDLES_OPEN, nullptr)));
  GError* error = nullptr;
  if (!g_application_register(application.get(), nullptr, &error)) {
    // The bus refused the name: the program runs as it would without one.
    g_clear_error(&error);
    return instance;
  }
  // Without a connection GApplication registers as a local, non-unique application.
  if (g_application_get_dbus_connection(application.get()) == nullptr) return instance;
  const bool remote = g_application_get_is_remote(application.get());
  if (remote && !may_hand_over) return instance;
  instance.role_ = remote ? Role::Remote : Role::Primary;
  instance.application_ = std::move(application);
  return instance;
}

void SingleInstance::listen(InstanceHandlers handlers) {
  if (role_ != Role::Primary) return;
  handlers_ = std::make_unique<InstanceHandlers>(std::move(handlers));
  g_signal_connect(application_.get(), "open", G_CALLBACK(on_open), handlers_.get());
  g_signal_connect(application_.get(), "activate", G_CALLBACK(on_activate), handlers_.get());
}

std::optional<std::string> SingleInstance::hand_over(const std::vector<std::string>& paths) {
  if (role_ != Role::Remote) return std::string("no running TAVO to hand the files to");
  if (paths.empty()) {
    g_application_activate(application_.get());
  } else {
    std::vector<GObjectPtr<GFile>> owned;
    std::vector<GFile*> files;
    for (const std::string& path : paths) {
      owned.push_back(adopt(g_file_new_for_path(path.c_str())));
      files.push_back(owned.back().get());
    }
    g_application_open(application_.get(), files.data(), static_cast<gint>(files.size()), "");
  }
  // The message is only queued; it must have left before this process ends.
  GError* error = nullptr;
  if (!g_dbus_connection_flush_sync(g_application_get_dbus_connection(application_.get()), nullptr,
                                    &error)) {
    std::string text = error != nullptr ? error->message : "the session bus did not answer";
    g_clear_error(&error);
    return text;
  }
  return std::nullopt;
}

SingleInstance::~SingleInstance() {
  if (application_ && handlers_) {
    g_signal_handlers_disconnect_by_data(application_.get(), handlers_.get());
  }
}

}  // namespace tavo::desktop
