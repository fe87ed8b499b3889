/*
 * Runs the line-based host. The constructor manages state in the program's order and reports a
 * failed setup hook on standard error but keeps serving. serve reads lines and skips blank ones;
 * handle_line turns each line into id, command and args and dispatches it with a responder that
 * writes {id, ok or err} and lowers the in-flight count. Events are written as {event, payload},
 * and each line is written whole under the output mutex and flushed. An exit request ends the
 * process at once.
 */
#include "stdio_host.h"

#include <cstdlib>
#include <string>

#include "app/setup_hook.h"
#include "commands/command_table.h"
#include "exit/editor_exit.h"
#include "services/gio_browser_opener.h"
#include "services/system_services.h"
#include "update/updates.h"

namespace tavo::desktop {

StdioHost::StdioHost(const DataHomeEnvironment& env, std::FILE* out) : out_(out) {
  // The program's order; the folder picker here has nothing to show and answers null.
  state_.manage<BrowserService>(BrowserService{std::make_shared<GioBrowserOpener>()});
  state_.manage<EditorExit>();
  state_.manage<FolderPickerService>(FolderPickerService{std::make_shared<QueuedFolderPicker>()});
  state_.manage<UpdaterService>(UpdaterService{kAppConfig.updater});
  dispatcher_.emplace(*this, state_);
  register_program_commands(*dispatcher_);
  if (auto setup = run_setup_hook(state_, *this, kAppConfig, env); !setup) {
    std::fprintf(stderr, "%s\n", setup.error().c_str());
  }
}

StdioHost::~StdioHost() { dispatcher_.reset(); }

void StdioHost::write_line(const Json& line) {
  // The replace handler puts a replacement character in place of invalid UTF-8 instead of
  // throwing, so any value can still be written.
  const std::string text = line.dump(-1, ' ', false, Json::error_handler_t::replace);
  std::lock_guard lock(output_mutex_);
  std::fputs(text.c_str(), out_);
  std::fputc('\n', out_);
  std::fflush(out_);
}

void StdioHost::emit(std::string_view event, const Json& payload) {
  Json line;
  line["event"] = event;
  line["payload"] = payload;
  write_line(line);
}

bool StdioHost::request_exit(int code) {
  // The exit is not handed back to a loop: the output is flushed and the process ends through
  // _Exit, so destructors do not run and unanswered calls are dropped.
  end_now(code);
  return true;
}

void StdioHost::end_now(int code) {
  {
    std::lock_guard lock(output_mutex_);
    std::fflush(out_);
  }
  std::_Exit(code);
}

void StdioHost::handle_line(const std::string& text) {
  Json call = Json::parse(text, nullptr, false);
  if (call.is_discarded() || !call.is_object() || !call.contains("command") ||
      !call["command"].is_string()) {
    Json line;
    // A malformed line still echoes its id when it was an object carrying one; otherwise the id is
    // null.
    line["id"] = call.is_object() && call.contains("id") ? call["id"] : Json(nullptr);
    line["err"] = "Each line must be a JSON object with a command name.";
    write_line(line);
    return;
  }
  Json id = call.contains("id") ? call["id"] : Json(nullptr);
  std::string command = call["command"].get<std::string>();
  Json args = call.contains("args") ? call["args"] : Json::object();
  {
    std::lock_guard lock(flight_mutex_);
    // The count is raised before dispatch, so an answer given during dispatch lowers a count that
    // already includes it.
    ++in_flight_;
  }
  Responder responder([this, id](Answer answer) {
    Json line;
    line["id"] = id;
    line[answer.ok ? "ok" : "err"] = std::move(answer.value);
    write_line(line);
    std::lock_guard lock(flight_mutex_);
    --in_flight_;
    all_answered_.notify_all();
  });
  if (!dispatcher_->dispatch(command, std::move(args), responder)) {
    // An unknown command is rejected through the same responder, so the in-flight count still
    // returns to zero.
    responder.reject("The command " + command + " was not found.");
  }
}

int StdioHost::serve(std::istream& in) {
  std::string text;
  while (std::getline(in, text)) {
    if (text.find_first_not_of(" \t\r") == std::string::npos) continue;
    handle_line(text);
  }
  std::unique_lock lock(flight_mutex_);
  // Once input ends, serve returns 0 only after every dispatched command has answered.
  all_answered_.wait(lock, [this] { return in_flight_ == 0; });
  return 0;
}

}  // namespace tavo::desktop
