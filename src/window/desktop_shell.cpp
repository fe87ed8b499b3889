/*
 * Implements the shell's lifecycle around one GLib main loop. build sets the program identity,
 * starts GTK, registers the asset scheme, creates the bridge and the main window, and, when
 * WebDriver asked for it, allows automation before running the setup hook. run serves the loop
 * until an exit request gets past the run event hook. Bridge calls go to route, which tries the
 * built-in window operations before the dispatcher. emit and request_exit queue their work on the
 * default main context, so it runs from the loop.
 */
#include "desktop_shell.h"

#include <unistd.h>
#include <cstdio>
#include <cstdlib>

#include "asset_scheme.h"

namespace tavo::desktop {
namespace {

// Allocated once in build and owned by the signal connection, whose destroy notify deletes it.
struct AutomationTarget {
  WebKitWebView* view;
  std::string name;
  std::string version;
};

// Every view WebDriver asks for is the one main view; no further window is ever created.
WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer data) {
  return static_cast<AutomationTarget*>(data)->view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto* target = static_cast<AutomationTarget*>(data);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, target->name.c_str());
  unsigned major = 0, minor = 0, micro = 0;
  // sscanf stops at the first part it cannot read, and unread parts stay 0: "2.5" gives 2.5.0.
  std::sscanf(target->version.c_str(), "%u.%u.%u", &major, &minor, &micro);
  webkit_application_info_set_version(info, major, minor, micro);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), data);
}

}  // namespace

bool automation_requested() { return std::getenv("WEBKIT_INSPECTOR_SERVER") != nullptr; }

DesktopShell::DesktopShell() {
  // The hooks capture this; window_hooks_ is a member, so it outlives the window as
  // create_main_window requires.
  window_hooks_.hold_close = [this] { return hold_close(); };
  window_hooks_.destroyed = [this] {
    main_ = MainWindow{};
    // The last window is gone: that is an application exit request.
    request_exit(0);
  };
}

DesktopShell::~DesktopShell() {
  destroy_window();
  if (loop_) g_main_loop_unref(loop_);
}

std::expected<void, std::string> DesktopShell::build(AppContext context) {
  context_.emplace(std::move(context));
  const AppConfig& app = *context_->config;
  // The program name names the web view's own storage folder (local storage) beside the
  // application data directory: $XDG_DATA_HOME/<identifier>/.
  const std::string identifier(app.identifier);
  const std::string product(app.product_name);
  // Set before gtk_init_check so that GTK starts with the identifier as the program name.
  g_set_prgname(identifier.c_str());
  g_set_application_name(product.c_str());
  if (!gtk_init_check(nullptr, nullptr))
    return std::unexpected(std::string("cannot open a display"));
  // The identifier is also the desktop entry's name and StartupWMClass: with it as both
  // parts of the windows' class (and, through the program name, as the Wayland application
  // id) the desktop files the window under the menu entry and shows its icon. Set after
  // GTK's start-up, which would replace it with the capitalised program name.
  gdk_set_program_class(identifier.c_str());

  WebKitWebContext* web_context = webkit_web_context_get_default();
  register_asset_scheme(web_context, *context_);
  const bool automated = automation_requested();
  content_ = adopt(webkit_user_content_manager_new());
  const std::string origin = std::string(app.asset_scheme) + "://" + std::string(app.asset_host);
  // The origin check runs on every message, so calls are refused whenever the view has navigated
  // away from the asset origin.
  bridge_.emplace(
      content_.get(), origin, [this, origin] { return showing_origin(origin); },
      [this](BridgeCall call, Responder& responder) { route(std::move(call), responder); });
  // Created after the bridge, so the bridge script is already in the content manager when the page
  // starts loading.
  main_ = create_main_window(app.window, web_context, content_.get(), automated,
                             context_->page_uri.c_str(), window_hooks_);
  // route passes these limits to every window operation.
  limits_.min = app.window.min_inner_size;
  if (automated) {
    webkit_web_context_set_automation_allowed(web_context, TRUE);
    auto* target =
        new AutomationTarget{main_.view, std::string(app.program_name), std::string(app.version)};
    g_signal_connect_data(
        web_context, "automation-started", G_CALLBACK(on_automation_started), target,
        [](gpointer data, GClosure*) { delete static_cast<AutomationTarget*>(data); },
        GConnectFlags{});
  }
  if (setup_hook_) {
    // A failing setup hook's error is returned as is; the window already exists and is destroyed
    // later by run or the destructor.
    if (auto setup = setup_hook_(state_, *this); !setup) return setup;
  }
  return {};
}

int DesktopShell::run(RequestHook run_event_hook) {
  run_event_hook_ = std::move(run_event_hook);
  loop_ = g_main_loop_new(nullptr, FALSE);
  g_main_loop_run(loop_);
  // The destroyed hook fires here, but request_exit then returns false because the loop has
  // stopped.
  destroy_window();
  return exit_code_;
}

void DesktopShell::route(BridgeCall call, Responder& responder) {
  // An empty result means the command is not a window operation, so the call falls through to the
  // dispatcher.
  if (auto answer = run_window_operation(call.command, call.args, main_.window, limits_)) {
    if (answer->ok) {
      responder.resolve(std::move(answer->value));
    } else {
      responder.reject(std::move(answer->value));
    }
    return;
  }
  if (dispatcher_.dispatch(call.command, std::move(call.args), responder)) return;
  // Neither a granted built-in nor a program command: refused before any handler runs.
  responder.reject("The command " + call.command + " was not found.");
}

void DesktopShell::present(const std::string& startup_id) {
  if (!main_.window) return;
  if (!startup_id.empty()) gtk_window_set_startup_id(main_.window, startup_id.c_str());
  gtk_window_present(main_.window);
}

bool DesktopShell::showing_origin(const std::string& origin) const {
  const char* uri = main_.view ? webkit_web_view_get_uri(main_.view) : nullptr;
  if (!uri) return false;
  std::string_view shown(uri);
  return shown.starts_with(origin) && shown.size() > origin.size() && shown[origin.size()] == '/';
}

bool DesktopShell::hold_close() {
  // Without a window event hook, every close goes ahead.
  if (!window_event_hook_) return false;
  return window_event_hook_(state_, *this) == RequestDecision::HoldBack;
}

void DesktopShell::emit(std::string_view event, const Json& payload) {
  struct Event {
    DesktopShell* shell;
    std::string name;
    Json payload;
  };
  // The payload is copied into a heap Event, which the destroy notify deletes after the callback
  // runs.
  auto* pending = new Event{this, std::string(event), payload};
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        auto* event = static_cast<Event*>(data);
        // The window may be gone by the time the loop runs this, so the view is checked again.
        if (event->shell->main_.view)
          WebBridge::emit(event->shell->main_.view, event->name, event->payload);
        return G_SOURCE_REMOVE;
      },
      pending, [](gpointer data) { delete static_cast<Event*>(data); });
}

bool DesktopShell::request_exit(int code) {
  // Returns false before run starts and after the loop has quit, so an exit queued then is
  // dropped.
  if (!loop_ || !g_main_loop_is_running(loop_)) return false;
  struct Request {
    DesktopShell* shell;
    int code;
  };
  // Handled from the loop, after the current call has been answered.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        auto* request = static_cast<Request*>(data);
        request->shell->exit_requested(request->code);
        return G_SOURCE_REMOVE;
      },
      new Request{this, code}, [](gpointer data) { delete static_cast<Request*>(data); });
  return true;
}

void DesktopShell::exit_requested(int code) {
  // HoldBack keeps the loop running and leaves exit_code_ unchanged.
  if (run_event_hook_ && run_event_hook_(state_, *this) == RequestDecision::HoldBack) return;
  exit_code_ = code;
  g_main_loop_quit(loop_);
}

void DesktopShell::end_now(int code) {
  // Skips the loop and every hook; stdio is flushed by hand because _exit does not flush it.
  destroy_window();
  std::fflush(nullptr);
  _exit(code);
}

void DesktopShell::destroy_window() {
  if (main_.window) {
    GtkWidget* window = GTK_WIDGET(main_.window);
    // main_ is cleared before the destroy, so the destroyed hook and emit see no window, and a
    // second call does nothing.
    main_ = MainWindow{};
    gtk_widget_destroy(window);
  }
}

}  // namespace tavo::desktop
