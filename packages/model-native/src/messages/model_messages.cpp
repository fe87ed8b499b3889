/*
 * Builds the writer-facing sentences that need a value, by splicing a host, model name, HTTP
 * status or number of seconds into fixed text. The sentences without a value are constants in the
 * header.
 */
#include "model_messages.h"

namespace tavo::model::messages {

std::string unreachable(std::string_view host) {
  return "Wisp could not reach the model at " + std::string(host) + ".";
}

std::string model_not_found(std::string_view model) {
  return "The model " + std::string(model) + " is not on this server.";
}

// The number is written as given, with no plural handling: 30 gives "try again in 30 seconds."
std::string busy(std::int64_t seconds) {
  return "The model service is busy; try again in " + std::to_string(seconds) + " seconds.";
}

std::string refused_question(long status) {
  return "The model server refused the question (HTTP " + std::to_string(status) + ").";
}

std::string server_failed(long status) {
  return "The model server failed (HTTP " + std::to_string(status) + "). You can ask again.";
}

std::string not_compatible(std::string_view host) {
  return "The server at " + std::string(host) + " does not answer like a chat-completions server.";
}

std::string no_key(std::string_view host) {
  return "Wisp has no API key for " + std::string(host) + ". Add one in Settings.";
}

std::string ready(std::string_view model, std::string_view host) {
  return std::string(model) + " at " + std::string(host) + " is ready.";
}

std::string connection_broke(std::string_view host) {
  return "The connection to " + std::string(host) + " broke before the answer finished.";
}

// The detail is appended as it is, with no full stop added, so it must end its own sentence.
std::string settings_not_saved(std::string_view detail) {
  return "TAVO could not save Wisp's settings: " + std::string(detail);
}

}  // namespace tavo::model::messages
