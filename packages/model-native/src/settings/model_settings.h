// Wisp's model settings (`wisp-model.json` in the application data directory): where answers
// come from, and each route's address and model. No secret is ever kept here.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "model_address.h"

namespace tavo::model {

enum class Mode { WrittenInAdvance, ThisComputer, Service };

std::string_view mode_name(Mode mode);  // "written_in_advance", "this_computer", "service"
std::optional<Mode> mode_from_name(std::string_view name);
// The route a mode answers through; none for answers written in advance.
std::optional<Route> route_of(Mode mode);

struct RouteSettings {
  std::string address;
  std::string model;

  bool operator==(const RouteSettings&) const = default;
};

struct ModelSettings {
  Mode mode = Mode::WrittenInAdvance;
  RouteSettings this_computer{std::string(kDefaultThisComputerAddress), ""};
  RouteSettings service;

  const RouteSettings& route_settings(Route route) const {
    return route == Route::ThisComputer ? this_computer : service;
  }
  bool operator==(const ModelSettings&) const = default;
};

inline constexpr std::string_view kSettingsFileName = "wisp-model.json";

// The chosen route's address and model must pass their checks (the error is the sentence
// naming the field). The other route keeps what passes and falls back to its default for
// what does not, so a half-filled form for a route not in use is never a refusal.
std::expected<ModelSettings, std::string> normalise_settings(const ModelSettings& wanted);

// A missing, unreadable or damaged file reads as the defaults; each field on its own.
ModelSettings load_model_settings(const std::string& app_data_dir);
// Written durably (stage, rename, read back); the folder is made when missing.
std::expected<void, std::string> save_model_settings(const std::string& app_data_dir,
                                                     const ModelSettings& settings);

nlohmann::ordered_json to_json(const ModelSettings& settings);
ModelSettings settings_from_json(const nlohmann::ordered_json& value);

}  // namespace tavo::model
