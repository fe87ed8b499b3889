// The platform's recursive folder watcher on inotify: one watch per folder below a root,
// folders created later are added as they appear, and every change or failure is handed
// to a callback from the watcher's own thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "error.h"

namespace tavo::desktop {

struct WatchChange {
  std::vector<std::string> absolute_paths;
};
struct WatchFailure {
  std::string reason;
};
using WatchNotification = std::variant<WatchChange, WatchFailure>;

class DirectoryWatch {
 public:
  using Sink = std::function<void(WatchNotification)>;

  // Watches `root` and every folder below it (links are not entered; the top-level
  // control directory is left out, its changes are never reported anyway). Fails with the
  // system's reason when inotify cannot be set up or the root cannot be watched.
  static vault::Result<std::unique_ptr<DirectoryWatch>> start(const std::string& root, Sink sink);

  DirectoryWatch(const DirectoryWatch&) = delete;
  DirectoryWatch& operator=(const DirectoryWatch&) = delete;
  // Ends the watcher: no notification reaches the sink once this returns.
  ~DirectoryWatch();

  struct State;

 private:
  explicit DirectoryWatch(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace tavo::desktop
