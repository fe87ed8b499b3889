#include "app.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "app_context.h"
#include "catalogue/catalogue_setting.h"
#include "commands/command_table.h"
#include "exit/editor_exit.h"
#include "open_requests.h"
#include "services/gio_browser_opener.h"
#include "services/gtk_folder_picker.h"
#include "services/system_services.h"
#include "setup_hook.h"
#include "startup_thread.h"
#include "studio_assets/embedded_assets.h"
#include "update/updates.h"
#include "window/desktop_shell.h"
#include "window/single_instance.h"

namespace tavo::desktop {
namespace {

[[noreturn]] void stop(std::string_view text) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
  std::exit(EXIT_FAILURE);
}

std::filesystem::path working_folder() {
  std::error_code error;
  std::filesystem::path folder = std::filesystem::current_path(error);
  return error ? std::filesystem::path("/") : folder;
}

std::vector<OpenFile> check_all(const std::vector<std::string>& files,
                                const std::filesystem::path& folder) {
  std::vector<OpenFile> checked;
  for (const std::string& file : files) checked.push_back(check_open_file(file, folder));
  return checked;
}

std::vector<OpenFile> check_handed(std::vector<HandedFile> files) {
  std::vector<OpenFile> checked;
  for (HandedFile& file : files) {
    checked.push_back(file.path ? check_open_file(*file.path, "/")
                                : refuse_non_local(file.address));
  }
  return checked;
}

}  // namespace

int run(const std::vector<std::string>& files) {
  // 0. One TAVO per session: a start while another runs hands its files over and ends, so it
  //    never meets the running one's Vault lock. A run under automation is never handed over.
  const std::filesystem::path folder = working_folder();
  SingleInstance instance = SingleInstance::claim(kAppConfig.identifier, !automation_requested());
  if (instance.role() == SingleInstance::Role::Remote) {
    std::vector<std::string> paths;
    for (const std::string& file : files) {
      const std::filesystem::path given(file);
      paths.push_back((given.is_absolute() ? given : folder / given).string());
    }
    if (auto failed = instance.hand_over(paths)) stop(std::string(kHandOverFailureText) + *failed);
    return EXIT_SUCCESS;
  }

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
  //    reach (none unless the build configures one). The files named on the command line
  //    wait for the page; later ones come from the starts that hand theirs over.
  register_program_commands(shell.dispatcher());
  register_open_request_commands(shell.dispatcher());
  OpenRequests& requests = shell.state().manage<OpenRequests>();
  requests.add(check_all(files, folder));
  instance.listen(InstanceHandlers{
      .open =
          [&shell, &requests](std::vector<HandedFile> handed, const std::string& startup_id) {
            if (requests.add(check_handed(std::move(handed)))) {
              shell.emit(kOpenFilesEvent, Json::object());
            }
            shell.present(startup_id);
          },
      .activate = [&shell](const std::string& startup_id) { shell.present(startup_id); },
  });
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
