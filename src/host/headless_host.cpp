/*
 * Builds a HeadlessHost: the constructor manages the same state as the program, builds the
 * dispatcher over it, registers every command, then runs the setup hook and ignores its failure.
 * call dispatches with a responder that fulfils a shared promise and waits up to sixty seconds for
 * it. emit, request_exit and end_now only record into lists guarded by one mutex, which the test
 * reads back as copies.
 */
#include "headless_host.h"

#include <chrono>
#include <future>

#include "app/setup_hook.h"
#include "commands/command_table.h"
#include "exit/editor_exit.h"
#include "services/system_services.h"
#include "update/updates.h"

namespace tavo::desktop {

HeadlessHost::HeadlessHost(const DataHomeEnvironment& env) {
  state_.manage<BrowserService>(BrowserService{browser_});
  state_.manage<EditorExit>();
  state_.manage<FolderPickerService>(FolderPickerService{picker_});
  state_.manage<UpdaterService>(UpdaterService{kAppConfig.updater});
  dispatcher_.emplace(*this, state_);
  register_program_commands(*dispatcher_);
  // A host whose setup hook failed still answers the commands that do not need its state.
  (void)run_setup_hook(state_, *this, kAppConfig, env);
}

HeadlessHost::~HeadlessHost() { dispatcher_.reset(); }

std::optional<Answer> HeadlessHost::call(std::string_view command, Json args) {
  // The promise is shared with the responder so that an answer arriving after the wait has given
  // up still has a live promise to set.
  auto promise = std::make_shared<std::promise<Answer>>();
  auto future = promise->get_future();
  Responder responder([promise](Answer answer) { promise->set_value(std::move(answer)); });
  if (!dispatcher_->dispatch(command, std::move(args), responder)) return std::nullopt;
  // Generous bound so a lost answer fails the test instead of hanging it.
  if (future.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    return Answer{false, Json("no answer from the headless host")};
  }
  return future.get();
}

void HeadlessHost::emit(std::string_view event, const Json& payload) {
  std::lock_guard lock(mutex_);
  events_.emplace_back(std::string(event), payload);
}

bool HeadlessHost::request_exit(int code) {
  std::lock_guard lock(mutex_);
  // After set_exit_deliverable(false) nothing is recorded and false is returned, which sends
  // confirm_exit to end_now; that path shows up in ended_with.
  if (!exit_deliverable_) return false;
  exit_requests_.push_back(code);
  return true;
}

void HeadlessHost::end_now(int code) {
  std::lock_guard lock(mutex_);
  ended_with_ = code;
}

void HeadlessHost::set_exit_deliverable(bool deliverable) {
  std::lock_guard lock(mutex_);
  exit_deliverable_ = deliverable;
}

std::vector<std::pair<std::string, Json>> HeadlessHost::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

std::vector<int> HeadlessHost::exit_requests() const {
  std::lock_guard lock(mutex_);
  return exit_requests_;
}

std::optional<int> HeadlessHost::ended_with() const {
  std::lock_guard lock(mutex_);
  return ended_with_;
}

}  // namespace tavo::desktop
