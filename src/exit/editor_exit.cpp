/*
 * Both the close hook and the exit hook proceed only once the EditorExit flag is set; until then
 * each request emits the request event and is held back. confirm_exit sets the flag, answers the
 * page, then asks the app to exit, and logs and ends the process at once when that request is not
 * delivered.
 */
#include "editor_exit.h"

#include <cstdio>
#include <string>

namespace tavo::desktop {
namespace {

RequestDecision hold_unless_confirmed(EditorExit& exit, AppHandle& app) {
  if (exit.confirmed.load()) return RequestDecision::Proceed;
  // Every held request asks again; the page decides each time and there is no time-out.
  app.emit(kRequestEditorExitEvent, nullptr);
  return RequestDecision::HoldBack;
}

void confirm_exit(const Json&, CommandContext& context, Responder& responder) {
  context.state.get<EditorExit>().confirmed.exchange(true);
  responder.resolve(nullptr);
  // The flag is set before the exit is requested, so the exit hook this triggers proceeds instead
  // of holding back again.
  if (!context.app.request_exit(0)) {
    std::fprintf(stderr, "%s\n", std::string(kExitUndeliverableLog).c_str());
    context.app.end_now(0);
  }
}

}  // namespace

RequestDecision on_close_requested(EditorExit& exit, AppHandle& app) {
  return hold_unless_confirmed(exit, app);
}

RequestDecision on_exit_requested(EditorExit& exit, AppHandle& app) {
  return hold_unless_confirmed(exit, app);
}

void register_editor_exit_command(Dispatcher& dispatcher) {
  dispatcher.add(std::string(kConfirmExitCommand), ExecutionClass::Immediate, confirm_exit);
}

}  // namespace tavo::desktop
