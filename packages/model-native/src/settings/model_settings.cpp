/*
 * Keeps the model settings as JSON in the application data folder, and checks them on the way in
 * and on the way out. load_model_settings reads the file and parses it with exceptions off, then
 * settings_from_json builds the settings. Each route keeps only the fields that pass their checks,
 * and the stored mode survives only if its own route passes them all. normalise_settings applies
 * the same checks to settings typed by the user, but it refuses outright when the chosen route
 * fails. save_model_settings creates the folder first, then writes to_json's output through
 * vault::write_file.
 */
#include "model_settings.h"

#include <cerrno>

#include "operations/durable_write.h"
#include "platform/fs.h"

namespace tavo::model {
namespace {

// settings_from_json returns the defaults whole for any other value, and also when the field is
// absent.
constexpr int kSchemaVersion = 1;

// A missing or non-string member becomes "", which then goes through the same address and model
// checks as any text the user typed.
std::string string_member(const nlohmann::ordered_json& object, const char* name) {
  auto found = object.find(name);
  if (found == object.end() || !found->is_string()) return {};
  return found->get<std::string>();
}

// Gives an empty RouteSettings when the member is absent or is not an object.
RouteSettings route_member(const nlohmann::ordered_json& object, const char* name) {
  auto found = object.find(name);
  if (found == object.end() || !found->is_object()) return {};
  return RouteSettings{string_member(*found, "address"), string_member(*found, "model")};
}

// A route not in use: each field kept when it passes its check, else its default.
RouteSettings lenient(const RouteSettings& wanted, Route route, const RouteSettings& fallback) {
  // Starting from the fallback means each field that fails keeps its own default, separately from
  // the other field. An address that passes is stored as its parsed base, not as it was typed.
  RouteSettings kept = fallback;
  if (auto address = parse_address(wanted.address, route)) kept.address = address->base;
  if (auto model = check_model_name(wanted.model)) kept.model = *model;
  return kept;
}

// The address is checked before the model, so when both fail the caller sees the address's error.
std::expected<RouteSettings, std::string> strict(const RouteSettings& wanted, Route route) {
  auto address = parse_address(wanted.address, route);
  if (!address) return std::unexpected(address.error());
  auto model = check_model_name(wanted.model);
  if (!model) return std::unexpected(model.error());
  return RouteSettings{address->base, *model};
}

std::string settings_path(const std::string& app_data_dir) {
  return app_data_dir + "/" + std::string(kSettingsFileName);
}

}  // namespace

// WrittenInAdvance breaks out to the return after the switch. That return is also the result for
// any value outside the three enumerators.
std::string_view mode_name(Mode mode) {
  switch (mode) {
    case Mode::ThisComputer:
      return "this_computer";
    case Mode::Service:
      return "service";
    case Mode::WrittenInAdvance:
      break;
  }
  return "written_in_advance";
}

// Matches are exact and case-sensitive, and anything else gives nullopt; settings_from_json reads
// nullopt as WrittenInAdvance.
std::optional<Mode> mode_from_name(std::string_view name) {
  if (name == "written_in_advance") return Mode::WrittenInAdvance;
  if (name == "this_computer") return Mode::ThisComputer;
  if (name == "service") return Mode::Service;
  return std::nullopt;
}

std::optional<Route> route_of(Mode mode) {
  if (mode == Mode::ThisComputer) return Route::ThisComputer;
  if (mode == Mode::Service) return Route::Service;
  return std::nullopt;
}

std::expected<ModelSettings, std::string> normalise_settings(const ModelSettings& wanted) {
  const ModelSettings defaults;
  ModelSettings settings;
  settings.mode = wanted.mode;
  settings.this_computer =
      lenient(wanted.this_computer, Route::ThisComputer, defaults.this_computer);
  settings.service = lenient(wanted.service, Route::Service, defaults.service);
  // Only a mode with a route is checked strictly. The strict result overwrites the lenient one for
  // that route, so a failure refuses everything even though the other route never can.
  if (auto route = route_of(wanted.mode)) {
    auto chosen = strict(wanted.route_settings(*route), *route);
    if (!chosen) return std::unexpected(chosen.error());
    (*route == Route::ThisComputer ? settings.this_computer : settings.service) = *chosen;
  }
  return settings;
}

nlohmann::ordered_json to_json(const ModelSettings& settings) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["schemaVersion"] = kSchemaVersion;
  out["mode"] = mode_name(settings.mode);
  out["thisComputer"] = {{"address", settings.this_computer.address},
                         {"model", settings.this_computer.model}};
  out["service"] = {{"address", settings.service.address}, {"model", settings.service.model}};
  return out;
}

ModelSettings settings_from_json(const nlohmann::ordered_json& value) {
  const ModelSettings defaults;
  if (!value.is_object()) return defaults;
  if (auto version = value.find("schemaVersion");
      version == value.end() || *version != kSchemaVersion) {
    return defaults;
  }
  ModelSettings settings;
  // A mode whose route no longer passes its checks reads as answers written in advance.
  const Mode mode = mode_from_name(string_member(value, "mode")).value_or(Mode::WrittenInAdvance);
  settings.this_computer =
      lenient(route_member(value, "thisComputer"), Route::ThisComputer, defaults.this_computer);
  settings.service = lenient(route_member(value, "service"), Route::Service, defaults.service);
  // The raw stored route is checked, not the lenient copy. If it fails, mode stays
  // WrittenInAdvance, while that route's passing fields are still kept.
  if (auto route = route_of(mode)) {
    const RouteSettings stored =
        route_member(value, *route == Route::ThisComputer ? "thisComputer" : "service");
    if (strict(stored, *route)) settings.mode = mode;
  }
  return settings;
}

ModelSettings load_model_settings(const std::string& app_data_dir) {
  auto bytes = vault::platform::read_whole_file(settings_path(app_data_dir));
  if (!bytes) return ModelSettings{};
  // With allow_exceptions false, bad JSON yields a discarded value, which is not an object, so
  // settings_from_json returns the defaults.
  return settings_from_json(nlohmann::ordered_json::parse(*bytes, nullptr, false));
}

std::expected<void, std::string> save_model_settings(const std::string& app_data_dir,
                                                     const ModelSettings& settings) {
  if (auto made = vault::platform::create_directories(app_data_dir); !made) {
    return std::unexpected(vault::system_text(made.error()));
  }
  const std::string text =
      to_json(settings).dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) +
      "\n";
  if (auto written = vault::write_file(settings_path(app_data_dir), text); !written) {
    const auto& error = written.error();
    // Prefers the error's detail text, and falls back to its wire code name.
    return std::unexpected(error.detail.value_or(std::string(vault::wire_code(error.code))));
  }
  return {};
}

}  // namespace tavo::model
