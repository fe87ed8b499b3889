// The application handle that commands and hooks receive: the configuration, event
// emission and the exit request. The window transport and the headless host implement it.
#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

#include "app/app_config.h"

namespace tavo::desktop {

class AppHandle {
 public:
  virtual ~AppHandle() = default;

  virtual const AppConfig& config() const = 0;
  // Sends a named event with a JSON payload to every listener of the page. Failures are
  // not reported: an event nobody receives changes nothing on the native side.
  virtual void emit(std::string_view event, const nlohmann::ordered_json& payload) = 0;
  // Asks the event loop to exit with the code; the exit hook still decides. False when the
  // request cannot be delivered (the loop is not running).
  virtual bool request_exit(int code) = 0;
  // Cleans up the windows and ends the process at once, for when no exit request can be
  // delivered. Does not return in the program.
  virtual void end_now(int code) = 0;
};

}  // namespace tavo::desktop
