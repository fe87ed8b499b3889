#include "gio_browser_opener.h"

#include <gio/gio.h>

namespace tavo::desktop {

bool GioBrowserOpener::open(const std::string& address) {
  // Launching returns as soon as the browser is started; nothing waits on the browser.
  GError* error = nullptr;
  gboolean opened = g_app_info_launch_default_for_uri(address.c_str(), nullptr, &error);
  if (error != nullptr) g_error_free(error);
  return opened != FALSE;
}

}  // namespace tavo::desktop
