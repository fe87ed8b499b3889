/*
 * Builds the sync commands' failure records, either from explicit text or from a VaultError, whose
 * kind name stands in for any detail, and turns them into JSON.
 */
#include "command_error.h"

namespace tavo::vault {

CommandError command_error(std::string_view code, std::string message) {
  return CommandError{std::string(code), std::move(message)};
}

CommandError command_error(std::string_view code, const VaultError& cause) {
  return CommandError{std::string(code), std::string(debug_name(cause.code))};
}

nlohmann::ordered_json to_json(const CommandError& error) {
  // ordered_json keeps insertion order, so code always comes before message.
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["code"] = error.code;
  out["message"] = error.message;
  return out;
}

}  // namespace tavo::vault
