/*
 * Keeps one process-wide, mutex-guarded registry from fail point name to action. set and clear_all
 * change it, and hit runs the action stored under a name or returns 0 when there is none.
 */
#include "failpoints.h"

#include <map>
#include <mutex>

namespace tavo::vault::failpoints {

namespace {

std::mutex& registry_mutex() {
  static std::mutex mutex;
  return mutex;
}

// std::less<> lets find look up a string_view without building a std::string.
std::map<std::string, Action, std::less<>>& registry() {
  static std::map<std::string, Action, std::less<>> actions;
  return actions;
}

}  // namespace

void set(std::string name, Action action) {
  std::lock_guard lock(registry_mutex());
  registry()[std::move(name)] = std::move(action);
}

void clear_all() {
  std::lock_guard lock(registry_mutex());
  registry().clear();
}

int hit(std::string_view name) {
  Action action;
  {
    std::lock_guard lock(registry_mutex());
    auto found = registry().find(name);
    if (found == registry().end()) return 0;
    // The action is copied and run after the lock is released, so it may call set or clear_all
    // itself without deadlocking.
    action = found->second;
  }
  return action();
}

}  // namespace tavo::vault::failpoints
