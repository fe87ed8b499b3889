// The one main window (label "main"): a GTK window holding the WebKit web view that shows
// the Studio, configured from the compiled-in window settings.
#pragma once

#include <functional>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "app/app_config.h"

namespace tavo::desktop {

struct MainWindow {
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
};

struct MainWindowHooks {
  // A close request (title bar, keyboard, the page); true holds the close back.
  std::function<bool()> hold_close;
  // The window is gone.
  std::function<void()> destroyed;
};

// Creates and shows the window and starts loading page_uri. `automated` marks the view as
// driven by a WebDriver session; it can only be set while the view is constructed. The
// hooks must outlive the window.
MainWindow create_main_window(const WindowConfig& config, WebKitWebContext* web_context,
                              WebKitUserContentManager* content, bool automated,
                              const char* page_uri, MainWindowHooks& hooks);

}  // namespace tavo::desktop
