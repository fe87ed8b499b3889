// A transport without a window: the real dispatcher, command table and managed state,
// with calls made from C++ and events and exit requests recorded. Used by the tests.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/app_data_dir.h"
#include "commands/dispatcher.h"
#include "headless_services.h"

namespace tavo::desktop {

class HeadlessHost final : public AppHandle {
 public:
  // Manages the state in the program's order and runs the setup hook with this environment.
  explicit HeadlessHost(const DataHomeEnvironment& env);
  ~HeadlessHost() override;

  // Calls a command and waits for its answer; nullopt when the name is unknown.
  std::optional<Answer> call(std::string_view command, Json args = Json::object());

  const AppConfig& config() const override { return kAppConfig; }
  void emit(std::string_view event, const Json& payload) override;
  bool request_exit(int code) override;
  void end_now(int code) override;

  // Whether request_exit reaches a running event loop (false simulates a loop that ended).
  void set_exit_deliverable(bool deliverable);
  std::vector<std::pair<std::string, Json>> events() const;
  std::vector<int> exit_requests() const;
  std::optional<int> ended_with() const;
  ManagedState& state() { return state_; }
  QueuedFolderPicker& picker() { return *picker_; }
  RecordingBrowserOpener& browser() { return *browser_; }
  Dispatcher& dispatcher() { return *dispatcher_; }

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, Json>> events_;
  std::vector<int> exit_requests_;
  std::optional<int> ended_with_;
  bool exit_deliverable_ = true;
  std::shared_ptr<QueuedFolderPicker> picker_ = std::make_shared<QueuedFolderPicker>();
  std::shared_ptr<RecordingBrowserOpener> browser_ = std::make_shared<RecordingBrowserOpener>();
  ManagedState state_;
  std::optional<Dispatcher> dispatcher_;
};

}  // namespace tavo::desktop
