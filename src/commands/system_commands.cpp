// The commands outside the Vault: platform facts, the external browser, the folder picker
// and the secure-storage placeholders.
#include "command_support.h"
#include "operations/folder_picker.h"
#include "services/external_link.h"
#include "services/system_services.h"
#include "sync_state/command_error.h"

namespace tavo::desktop {

namespace {

// The one message all three secure_storage_* commands reject with.
constexpr std::string_view kSecureStorageMessage =
    "Secure storage is not available on this platform yet";

// Chosen at compile time from the target's predefined macros. RISC-V counts only when it is
// 64-bit, and any other target gives "unknown".
constexpr std::string_view built_architecture() {
#if defined(__x86_64__)
  return "x86_64";
#elif defined(__aarch64__)
  return "aarch64";
#elif defined(__riscv) && __riscv_xlen == 64
  return "riscv64";
#elif defined(__i386__)
  return "x86";
#else
  return "unknown";
#endif
}

// Wraps the fixed message in a command error with code "unsupported_platform" and rejects with its
// JSON form.
void reject_secure_storage(Responder& responder) {
  responder.reject(
      vault::to_json(vault::command_error("unsupported_platform", std::string(kSecureStorageMessage))));
}

// All three commands read their arguments and then reject in the same way, whatever the arguments
// hold.
void register_secure_storage(Dispatcher& dispatcher) {
  dispatcher.add("secure_storage_get", ExecutionClass::Immediate,
                 [](const Json& json, CommandContext&, Responder& responder) {
                   Arguments args("secure_storage_get", json);
                   // The key is read but never used; the reply does not depend on it.
                   TAVO_READ_ARGUMENT(key, args.text("key"));
                   reject_secure_storage(responder);
                 });
  dispatcher.add("secure_storage_set", ExecutionClass::Immediate,
                 [](const Json& json, CommandContext&, Responder& responder) {
                   Arguments args("secure_storage_set", json);
                   TAVO_READ_ARGUMENT(key, args.text("key"));
                   // The value is read and not used, like the key.
                   TAVO_READ_ARGUMENT(value, args.text("value"));
                   reject_secure_storage(responder);
                 });
  dispatcher.add("secure_storage_delete", ExecutionClass::Immediate,
                 [](const Json& json, CommandContext&, Responder& responder) {
                   Arguments args("secure_storage_delete", json);
                   TAVO_READ_ARGUMENT(key, args.text("key"));
                   reject_secure_storage(responder);
                 });
}

}  // namespace

// An empty product name falls back to "TAVO" and an empty version to "0.0.0". The os field is
// always "linux", and arch comes from the compile-time check above.
static Json platform_info_json(const AppConfig& config) {
  Json info;
  info["appName"] = config.product_name.empty() ? "TAVO" : std::string(config.product_name);
  info["appVersion"] = config.version.empty() ? "0.0.0" : std::string(config.version);
  info["os"] = "linux";
  info["arch"] = built_architecture();
  return info;
}

void register_system_commands(Dispatcher& dispatcher) {
  dispatcher.add("platform_info", ExecutionClass::Immediate,
                 [](const Json&, CommandContext& context, Responder& responder) {
                   // The arguments are ignored; the answer is built from the app configuration
                   // each time.
                   responder.resolve(platform_info_json(context.app.config()));
                 });

  dispatcher.add("browser_open_external", ExecutionClass::Immediate,
                 [](const Json& json, CommandContext& context, Responder& responder) {
                   Arguments args("browser_open_external", json);
                   TAVO_READ_ARGUMENT(url, args.text("url"));
                   // The URL is checked before any browser is involved; if the check fails, its
                   // error text is the rejection.
                   auto address = checked_web_address(*url);
                   if (!address) {
                     responder.reject(std::string(address.error()));
                     return;
                   }
                   // A false return from the opener is rejected with kBrowserNotOpened. Only a
                   // successful open resolves, and it resolves with null.
                   if (!context.state.get<BrowserService>().opener->open(*address)) {
                     responder.reject(std::string(kBrowserNotOpened));
                     return;
                   }
                   responder.resolve(nullptr);
                 });

  // The picker answers later on the main loop; the responder travels with the reply.
  dispatcher.add("vault_pick_directory", ExecutionClass::Task,
                 [](const Json&, CommandContext& context, Responder& responder) {
                   // The responder is moved into a shared_ptr so the picker callback can hold it
                   // after this handler returns.
                   auto shared = std::make_shared<Responder>(std::move(responder));
                   vault::vault_pick_directory(
                       *context.state.get<FolderPickerService>().picker,
                       [shared](vault::PickResult picked) {
                         // The result is an error, an empty value or a chosen folder: an error
                         // rejects, an empty value resolves null, and a chosen folder resolves
                         // with its value.
                         if (!picked) {
                           shared->reject(vault::to_json(picked.error()));
                         } else if (!*picked) {
                           shared->resolve(nullptr);
                         } else {
                           shared->resolve(**picked);
                         }
                       });
                 });

  // The secure-storage placeholders are registered last, after the platform, browser and picker
  // commands.
  register_secure_storage(dispatcher);
}

}  // namespace tavo::desktop
