#include "opener.h"

#include "glib_holders.h"

namespace tavo::vault::platform {

// The two steps GIO's default-application launch takes, done apart so that "nothing can
// open this" and "it could not be started" stay distinguishable. The launch spawns the
// application detached from this process and returns at once: nothing here waits for the
// application, however long it runs.
std::expected<void, OpenFailure> open_with_default_application(const std::string& path) {
  GObjectHolder<GFile> file(g_file_new_for_path(path.c_str()));
  ErrorSlot lookup_error;
  GObjectHolder<GAppInfo> app(
      g_file_query_default_handler(file.get(), nullptr, lookup_error.out()));
  if (!app) return std::unexpected(OpenFailure::NoApplication);

  GList files{file.get(), nullptr, nullptr};
  ErrorSlot launch_error;
  if (!g_app_info_launch(app.get(), &files, nullptr, launch_error.out())) {
    return std::unexpected(OpenFailure::LaunchFailed);
  }
  return {};
}

}  // namespace tavo::vault::platform
