/*
 * Carries out the page's window calls on a GTK window by looking each call name up in a fixed
 * table of operations that share one signature: name, JSON arguments, window and the remembered
 * size limits. run_window_operation first asks window_operation_granted whether the name is
 * reachable, then finds its table entry, and checks for a missing window only after a match.
 * Argument readers turn bad input into a rejected Answer whose message names both the argument and
 * the call. Min and max limits live in the caller's WindowLimits, so changing one re-sends both to
 * GTK.
 */
#include "window_operations.h"

#include <array>
#include <expected>
#include <string>
#include <utility>

#include "interface_permissions.h"

namespace tavo::desktop {
namespace {

Answer ok(Json value = nullptr) { return Answer{true, std::move(value)}; }

Answer argument_error(std::string_view name, std::string_view argument, std::string_view what) {
  return Answer{false, Json("The argument " + std::string(argument) + " of " + std::string(name) +
                            " must be " + std::string(what) + ".")};
}

// Accepts any JSON number from 1 to 1,000,000, and the cast drops any fraction, so 2.7 gives 2.
// The negated range test also rejects NaN, because every comparison with NaN is false.
std::optional<int> positive_integer(const Json& args, const char* key) {
  auto it = args.find(key);
  if (it == args.end() || !it->is_number()) return std::nullopt;
  double value = it->get<double>();
  if (!(value >= 1 && value <= 1'000'000)) return std::nullopt;
  return static_cast<int>(value);
}

// {width, height} in logical pixels; for the limits, null removes the limit.
std::expected<std::optional<WindowSize>, Answer> read_size(std::string_view name, const Json& args,
                                                           bool nullable) {
  // The nullable form reads args["size"]. A missing or null value gives an empty optional, which
  // means no limit. An object is read again without nullable, so
  // {"size":{"width":400,"height":300}} yields 400×300.
  if (nullable) {
    auto it = args.find("size");
    if (it == args.end() || it->is_null()) return std::optional<WindowSize>{};
    if (!it->is_object()) return std::unexpected(argument_error(name, "size", "an object or null"));
    return read_size(name, *it, false);
  }
  auto width = positive_integer(args, "width");
  if (!width) return std::unexpected(argument_error(name, "width", "a positive number"));
  auto height = positive_integer(args, "height");
  if (!height) return std::unexpected(argument_error(name, "height", "a positive number"));
  return std::optional<WindowSize>(WindowSize{*width, *height});
}

// Answers false until the widget is realized, because before then there is no GdkWindow to query.
bool has_state(GtkWindow* window, GdkWindowState state) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  return gdk && (gdk_window_get_state(gdk) & state) != 0;
}

// Drags need the pointer's screen position; the page's mouse-down has no GTK event here.
bool pointer_position(GtkWindow* window, int& x, int& y) {
  GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(GTK_WIDGET(window)));
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return false;
  // Gives the default seat's pointer position in root-window coordinates, which the GTK drag calls
  // below expect.
  gdk_device_get_position(pointer, nullptr, &x, &y);
  return true;
}

// Direction names must match exactly and are case-sensitive.
constexpr std::array<std::pair<std::string_view, GdkWindowEdge>, 8> kEdges{{
    {"North", GDK_WINDOW_EDGE_NORTH},
    {"South", GDK_WINDOW_EDGE_SOUTH},
    {"East", GDK_WINDOW_EDGE_EAST},
    {"West", GDK_WINDOW_EDGE_WEST},
    {"NorthEast", GDK_WINDOW_EDGE_NORTH_EAST},
    {"NorthWest", GDK_WINDOW_EDGE_NORTH_WEST},
    {"SouthEast", GDK_WINDOW_EDGE_SOUTH_EAST},
    {"SouthWest", GDK_WINDOW_EDGE_SOUTH_WEST},
}};

Answer start_resize_dragging(std::string_view name, const Json& args, GtkWindow* window) {
  auto it = args.find("direction");
  if (it != args.end() && it->is_string()) {
    for (const auto& [direction, edge] : kEdges) {
      // An unknown string matches no entry, leaves the loop and gets the error at the end.
      if (direction != it->get_ref<const std::string&>()) continue;
      int x = 0, y = 0;
      // Without a pointer the call still answers ok; it simply starts no drag.
      if (pointer_position(window, x, y)) {
        gtk_window_begin_resize_drag(window, edge, 1, x, y, GDK_CURRENT_TIME);
      }
      return ok();
    }
  }
  return argument_error(name, "direction", "one of the eight compass directions");
}

// `which` selects either min or max. The other limit keeps its stored value and is applied again
// together with the new one.
Answer set_limit(std::string_view name, const Json& args, GtkWindow* window, WindowLimits& limits,
                 std::optional<WindowSize> WindowLimits::*which) {
  auto size = read_size(name, args, true);
  if (!size) return size.error();
  // The stored limits are updated before they are applied, so the remembered state and the GTK
  // hints agree.
  limits.*which = *size;
  apply_window_limits(window, limits);
  return ok();
}

Answer inner_size(GtkWindow* window) {
  int width = 0, height = 0;
  // gtk_window_get_size reports logical pixels, and the scale factor converts them to device
  // pixels. At scale 2, an 800×600 window answers 1600×1200.
  gtk_window_get_size(window, &width, &height);
  int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window));
  Json size = Json::object();
  size["width"] = width * scale;
  size["height"] = height * scale;
  return ok(std::move(size));
}

}  // namespace

void apply_window_limits(GtkWindow* window, const WindowLimits& limits) {
  // The geometry starts zeroed, and only the fields named in the hint mask are used. With neither
  // limit set the mask is zero, so no size hint is given.
  GdkGeometry geometry{};
  int hints = 0;
  if (limits.min) {
    geometry.min_width = limits.min->width;
    geometry.min_height = limits.min->height;
    hints |= GDK_HINT_MIN_SIZE;
  }
  if (limits.max) {
    geometry.max_width = limits.max->width;
    geometry.max_height = limits.max->height;
    hints |= GDK_HINT_MAX_SIZE;
  }
  gtk_window_set_geometry_hints(window, nullptr, &geometry, static_cast<GdkWindowHints>(hints));
}

namespace {

using Operation = Answer (*)(std::string_view name, const Json& args, GtkWindow* window,
                             WindowLimits& limits);

Answer set_fullscreen(std::string_view name, const Json& args, GtkWindow* window, WindowLimits&) {
  auto it = args.find("fullscreen");
  if (it == args.end() || !it->is_boolean()) return argument_error(name, "fullscreen", "a bool");
  // The conditional is used only for its side effect: it picks which of the two GTK calls runs.
  it->get<bool>() ? gtk_window_fullscreen(window) : gtk_window_unfullscreen(window);
  return ok();
}

Answer set_size(std::string_view name, const Json& args, GtkWindow* window, WindowLimits&) {
  auto size = read_size(name, args, false);
  if (!size) return size.error();
  // With nullable false, a successful read always holds a value, so dereferencing the optional is
  // fine.
  gtk_window_resize(window, (*size)->width, (*size)->height);
  return ok();
}

Answer start_dragging(std::string_view, const Json&, GtkWindow* window, WindowLimits&) {
  int x = 0, y = 0;
  if (pointer_position(window, x, y)) gtk_window_begin_move_drag(window, 1, x, y, GDK_CURRENT_TIME);
  return ok();
}

Answer title(std::string_view, const Json&, GtkWindow* window, WindowLimits&) {
  const char* text = gtk_window_get_title(window);
  // GTK returns null for a window without a title, and that is passed to the page as JSON null.
  return ok(text ? Json(text) : Json(nullptr));
}

// Every granted name has its entry here; the permission list decides what is reachable.
const std::array<std::pair<std::string_view, Operation>, 16> kOperations{{
    {"window:minimize",
     [](std::string_view, const Json&, GtkWindow* w, WindowLimits&) {
       gtk_window_iconify(w);
       return ok();
     }},
    {"window:maximize",
     [](std::string_view, const Json&, GtkWindow* w, WindowLimits&) {
       gtk_window_maximize(w);
       return ok();
     }},
    {"window:unmaximize",
     [](std::string_view, const Json&, GtkWindow* w, WindowLimits&) {
       gtk_window_unmaximize(w);
       return ok();
     }},
    {"window:toggle_maximize",
     [](std::string_view, const Json&, GtkWindow* w, WindowLimits&) {
       // Reads the current state first, so one call flips it either way.
       gtk_window_is_maximized(w) ? gtk_window_unmaximize(w) : gtk_window_maximize(w);
       return ok();
     }},
    {"window:is_maximized",
     [](std::string_view, const Json&, GtkWindow* w, WindowLimits&) {
       // The cast turns the gboolean into a bool, so the page gets true or false rather than an
       // integer.
       return ok(static_cast<bool>(gtk_window_is_maximized(w)));
     }},
    {"window:is_fullscreen",
     [](std::string_view, const Json&, GtkWindow* w, WindowLimits&) {
       return ok(has_state(w, GDK_WINDOW_STATE_FULLSCREEN));
     }},
    {"window:set_fullscreen", set_fullscreen},
    {"window:set_size", set_size},
    {"window:set_min_size",
     [](std::string_view name, const Json& args, GtkWindow* w, WindowLimits& limits) {
       return set_limit(name, args, w, limits, &WindowLimits::min);
     }},
    {"window:set_max_size",
     [](std::string_view name, const Json& args, GtkWindow* w, WindowLimits& limits) {
       return set_limit(name, args, w, limits, &WindowLimits::max);
     }},
    {"window:start_dragging", start_dragging},
    {"window:start_resize_dragging",
     [](std::string_view name, const Json& args, GtkWindow* w, WindowLimits&) {
       return start_resize_dragging(name, args, w);
     }},
    {"window:scale_factor",
     [](std::string_view, const Json&, GtkWindow* w, WindowLimits&) {
       return ok(gtk_widget_get_scale_factor(GTK_WIDGET(w)));
     }},
    {"window:inner_size",
     [](std::string_view, const Json&, GtkWindow* w, WindowLimits&) { return inner_size(w); }},
    {"window:title", title},
    // Like the close button: the close hook decides.
    {"window:close",
     [](std::string_view, const Json&, GtkWindow* w, WindowLimits&) {
       // gtk_window_close emits delete-event just as the close button does, so the window's
       // handlers can still keep it open.
       gtk_window_close(w);
       return ok();
     }},
}};

}  // namespace

std::optional<Answer> run_window_operation(std::string_view name, const Json& args,
                                           GtkWindow* window, WindowLimits& limits) {
  // Names that are not granted give nullopt rather than an answer, so the caller can treat them as
  // not being window operations.
  if (!window_operation_granted(name)) return std::nullopt;
  for (const auto& [operation_name, operation] : kOperations) {
    if (operation_name == name) {
      // The missing window is reported only for known names; an unknown granted name falls through
      // to the message below.
      if (!window) return Answer{false, Json("The window is gone.")};
      return operation(name, args, window, limits);
    }
  }
  // Reached when the name is granted but has no entry in the table.
  return Answer{false, Json("The window operation " + std::string(name) + " is not available.")};
}

}  // namespace tavo::desktop
