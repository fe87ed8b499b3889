#include "app.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "app_context.h"
#include "catalogue/catalogue_setting.h"
#include "commands/command_table.h"
#include "exit/editor_exit.h"
#include "services/gio_browser_opener.h"
#include "services/gtk_folder_picker.h"
#include "services/system_services.h"
#include "setup_hook.h"
#include "startup_thread.h"
#include "studio_assets/embedded_assets.h"
#include "update/updates.h"
#include "window/desktop_shell.h"

namespace tavo::desktop {
namespace {

[[noreturn]] void stop(std::string_view text) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
  std::exit(EXIT_FAILURE);
}

}  // namespace

int run() {
  // 1. The shell with its built-in services (events, window, web view, asset scheme).
  DesktopShell shell;
  // 2. The opener service: addresses open in the default browser.
  shell.state().manage<BrowserService>(BrowserService{std::make_shared<GioBrowserOpener>()});
  // 3. The close-consent flag, before any window exists.
  shell.state().manage<EditorExit>();
  // 4. The window-event hook: close requests wait for the interface's consent.
  shell.install_window_event_hook([](ManagedState& state, AppHandle& app) {
    return on_close_requested(state.get<EditorExit>(), app);
  });
  // 5. The dialog service: the system folder picker.
  shell.state().manage<FolderPickerService>(
      FolderPickerService{std::make_shared<GtkFolderPicker>()});
  // 6. The updater service with its configured settings.
  shell.state().manage<UpdaterService>(UpdaterService{kAppConfig.updater});
  // 7. The setup hook: the application data directory and the state that lives under it.
  shell.install_setup_hook([](ManagedState& state, AppHandle& app) {
    return run_setup_hook(state, app, kAppConfig, read_data_home_environment());
  });
  // 8. The command dispatcher with every program command, and the catalogue this build may
  //    reach (none unless the build configures one).
  register_program_commands(shell.dispatcher());
  const std::optional<std::string> catalogue =
      usable_catalogue_address(configured_catalogue_address());
  shell.state().manage<CatalogueService>(CatalogueService{catalogue});
  const std::string catalogue_origin_text =
      catalogue ? catalogue_origin(*catalogue).value_or("") : std::string();

  // 9. The context (configuration, asset table, page policy) on a thread with a known stack.
  std::optional<std::expected<AppContext, std::string>> context;
  if (!run_on_startup_thread(kStartupThreadStackBytes, [&context, &catalogue_origin_text] {
        context = build_app_context(kAppConfig, studio_assets(), studio_inline_script_hashes(),
                                    catalogue_origin_text);
      })) {
    stop(kStartupThreadFailureText);
  }
  if (!*context) stop(std::string(kBuildFailureText) + ": " + context->error());

  // 10. The application: display, web context, main window (starts loading the page), setup.
  if (auto built = shell.build(std::move(**context)); !built) {
    stop(std::string(kBuildFailureText) + ": " + built.error());
  }

  // 11. The event loop, with the run-event hook deciding exit requests.
  return shell.run([](ManagedState& state, AppHandle& app) {
    return on_exit_requested(state.get<EditorExit>(), app);
  });
}

}  // namespace tavo::desktop
