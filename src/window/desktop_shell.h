// The desktop shell on GTK and WebKitGTK: the event loop, the web context with the asset
// scheme and WebDriver automation, the main window, the bridge and the exit path.
#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "app/app_context.h"
#include "app/managed_state.h"
#include "exit/editor_exit.h"
#include "gobject_ptr.h"
#include "main_window.h"
#include "web_bridge.h"
#include "window_operations.h"

namespace tavo::desktop {

// WebKitWebDriver starts the program with WEBKIT_INSPECTOR_SERVER set; WebKit itself opens
// the remote-inspection server for it. Automation is never switched on otherwise.
bool automation_requested();

class DesktopShell final : public AppHandle {
 public:
  // Decides a close or exit request from the managed state.
  using RequestHook = std::function<RequestDecision(ManagedState&, AppHandle&)>;
  using SetupHook = std::function<std::expected<void, std::string>(ManagedState&, AppHandle&)>;

  DesktopShell();
  ~DesktopShell() override;
  DesktopShell(const DesktopShell&) = delete;
  DesktopShell& operator=(const DesktopShell&) = delete;

  ManagedState& state() { return state_; }
  Dispatcher& dispatcher() { return dispatcher_; }
  void install_window_event_hook(RequestHook hook) { window_event_hook_ = std::move(hook); }
  void install_setup_hook(SetupHook hook) { setup_hook_ = std::move(hook); }

  // Opens the display, creates the web context, the main window (which starts loading the
  // page) and runs the setup hook, all before the event loop handles any call.
  std::expected<void, std::string> build(AppContext context);
  // Runs the event loop until an exit that the hook lets through; the exit code.
  int run(RequestHook run_event_hook);
  // Brings the main window forward, finishing the launcher's start-up notification when one
  // is given (a later start handed its files over).
  void present(const std::string& startup_id);

  const AppConfig& config() const override { return *context_->config; }
  void emit(std::string_view event, const Json& payload) override;
  bool request_exit(int code) override;
  void end_now(int code) override;

 private:
  void route(BridgeCall call, Responder& responder);
  bool showing_origin(const std::string& origin) const;
  bool hold_close();
  void exit_requested(int code);
  void destroy_window();

  ManagedState state_;
  Dispatcher dispatcher_{*this, state_};
  RequestHook window_event_hook_;
  RequestHook run_event_hook_;
  SetupHook setup_hook_;
  std::optional<AppContext> context_;
  GMainLoop* loop_ = nullptr;
  GObjectPtr<WebKitUserContentManager> content_;
  std::optional<WebBridge> bridge_;
  MainWindowHooks window_hooks_;
  MainWindow main_;
  WindowLimits limits_;
  int exit_code_ = 0;
};

}  // namespace tavo::desktop
