// What the main window's page may call besides the program's own commands: the window's
// built-in operations the Studio uses. Everything else is refused before any handler runs.
#pragma once

#include <algorithm>
#include <array>
#include <string_view>

namespace tavo::desktop {

// Events (listen, unlisten, emit) are served inside the page by the bridge script and never
// reach native code, so only the window operations are listed.
inline constexpr std::array<std::string_view, 16> kGrantedWindowOperations{
    "window:minimize",        "window:maximize",       "window:unmaximize",
    "window:toggle_maximize", "window:is_maximized",   "window:is_fullscreen",
    "window:set_fullscreen",  "window:set_size",       "window:set_min_size",
    "window:set_max_size",    "window:start_dragging", "window:start_resize_dragging",
    "window:scale_factor",    "window:inner_size",     "window:close",
    "window:title",
};

constexpr bool window_operation_granted(std::string_view name) {
  return std::ranges::find(kGrantedWindowOperations, name) != kGrantedWindowOperations.end();
}

}  // namespace tavo::desktop
