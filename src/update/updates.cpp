/*
 * Answers both update commands without contacting anything. A check resolves with a fixed
 * not-offered status carrying the configured version, an install is rejected with the same
 * message, and registration binds both to the dispatcher as task-class commands.
 */
#include "updates.h"

#include <string>

namespace tavo::desktop {
namespace {

void check(const Json&, CommandContext& context, Responder& responder) {
  responder.resolve(not_offered_status(context.app.config().version));
}

void install(const Json&, CommandContext&, Responder& responder) {
  responder.reject(std::string(kUpdatesNotOfferedMessage));
}

}  // namespace

Json not_offered_status(std::string_view current_version) {
  Json status = Json::object();
  status["state"] = "unavailable";
  status["currentVersion"] = current_version;
  status["problem"] = "notOffered";
  status["message"] = kUpdatesNotOfferedMessage;
  return status;
}

void register_update_commands(Dispatcher& dispatcher) {
  dispatcher.add(std::string(kUpdatesCheckCommand), ExecutionClass::Task, check);
  dispatcher.add(std::string(kUpdatesInstallCommand), ExecutionClass::Task, install);
}

}  // namespace tavo::desktop
