#include "main_window.h"

#include <string>

#include "window_operations.h"

namespace tavo::desktop {
namespace {

gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer data) {
  return static_cast<MainWindowHooks*>(data)->hold_close() ? TRUE : FALSE;
}

// window.close() from the page (and a WebDriver "close window") arrive here instead of as a
// delete event; they are close requests like any other.
void on_view_close(WebKitWebView* view, gpointer data) {
  if (!static_cast<MainWindowHooks*>(data)->hold_close()) {
    gtk_widget_destroy(gtk_widget_get_toplevel(GTK_WIDGET(view)));
  }
}

void on_destroy(GtkWidget*, gpointer data) { static_cast<MainWindowHooks*>(data)->destroyed(); }

// A transparent window needs a visual with an alpha channel; without a compositor the
// system has none and the window stays opaque.
void make_transparent(GtkWidget* window, WebKitWebView* view) {
  GdkScreen* screen = gtk_widget_get_screen(window);
  if (GdkVisual* visual = gdk_screen_get_rgba_visual(screen)) {
    gtk_widget_set_visual(window, visual);
  }
  gtk_widget_set_app_paintable(window, TRUE);
  GdkRGBA clear{0, 0, 0, 0};
  webkit_web_view_set_background_color(view, &clear);
}

WebKitWebView* create_view(WebKitWebContext* web_context, WebKitUserContentManager* content,
                           bool automated) {
  // The default settings already match the window table: page scripts on, no zoom keys.
  return WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context,
                                      "user-content-manager", content,
                                      "is-controlled-by-automation", automated, nullptr));
}

}  // namespace

MainWindow create_main_window(const WindowConfig& config, WebKitWebContext* web_context,
                              WebKitUserContentManager* content, bool automated,
                              const char* page_uri, MainWindowHooks& hooks) {
  MainWindow main;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  main.window = GTK_WINDOW(window);
  const std::string label(config.label);
  const std::string title(config.title);
  gtk_widget_set_name(window, label.c_str());
  gtk_window_set_role(main.window, label.c_str());
  gtk_window_set_title(main.window, title.c_str());
  gtk_window_set_default_size(main.window, config.inner_size.width, config.inner_size.height);
  gtk_window_set_resizable(main.window, config.resizable);
  gtk_window_set_decorated(main.window, config.decorated);
  // The rest of the window table, stated even where it is GTK's default: closable, shown in
  // the taskbar, not kept above or below others, focused when shown, placed by the system.
  gtk_window_set_deletable(main.window, TRUE);
  gtk_window_set_skip_taskbar_hint(main.window, FALSE);
  gtk_window_set_keep_above(main.window, FALSE);
  gtk_window_set_keep_below(main.window, FALSE);
  gtk_window_set_accept_focus(main.window, TRUE);
  gtk_window_set_focus_on_map(main.window, TRUE);
  gtk_window_set_position(main.window, GTK_WIN_POS_NONE);
  apply_window_limits(main.window, WindowLimits{config.min_inner_size, std::nullopt});

  main.view = create_view(web_context, content, automated);
  if (config.transparent) make_transparent(window, main.view);
  // Files dropped from the system reach the page as DOM drop events: the web view is a
  // drop target by default, which is what "file drops enabled" asks for.
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(main.view));

  g_signal_connect(window, "delete-event", G_CALLBACK(on_delete_event), &hooks);
  g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), &hooks);
  g_signal_connect(main.view, "close", G_CALLBACK(on_view_close), &hooks);

  webkit_web_view_load_uri(main.view, page_uri);
  gtk_widget_show_all(window);
  gtk_window_present(main.window);
  gtk_widget_grab_focus(GTK_WIDGET(main.view));
  return main;
}

}  // namespace tavo::desktop
