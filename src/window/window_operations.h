// The window's built-in operations granted to the page (minimise, maximise, sizes, dragging,
// fullscreen, queries, close), carried out on the GTK window.
#pragma once

#include <optional>
#include <string_view>

#include <gtk/gtk.h>

#include "app/app_config.h"
#include "commands/dispatcher.h"

namespace tavo::desktop {

// The size limits in force; GTK takes both in one call, so both are remembered.
struct WindowLimits {
  std::optional<WindowSize> min;
  std::optional<WindowSize> max;
};

void apply_window_limits(GtkWindow* window, const WindowLimits& limits);

// Runs a granted operation and gives its answer; nullopt when the name is not one of them.
// "window:close" asks the window to close like its close button, so the close hook decides.
std::optional<Answer> run_window_operation(std::string_view name, const Json& args,
                                           GtkWindow* window, WindowLimits& limits);

}  // namespace tavo::desktop
