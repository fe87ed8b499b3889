// The program's managed state: one instance per type, created while the application is
// built and looked up by type by the command dispatcher and the hooks until the process ends.
#pragma once

#include <memory>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <utility>

namespace tavo::desktop {

// Filled on the main thread before the event loop runs and only read afterwards, so lookups
// from worker threads need no lock. The objects themselves guard their own contents.
class ManagedState {
 public:
  // Creates the one instance of T. Managing a type twice is a programming error.
  template <class T, class... Args>
  T& manage(Args&&... args) {
    auto object = std::make_shared<T>(std::forward<Args>(args)...);
    T& ref = *object;
    insert(std::type_index(typeid(T)), std::move(object), typeid(T).name());
    return ref;
  }

  template <class T>
  T* find() const {
    auto it = objects_.find(std::type_index(typeid(T)));
    return it == objects_.end() ? nullptr : static_cast<T*>(it->second.get());
  }

  // A state missing when a hook or command needs it means the start-up sequence was not
  // followed; the program cannot continue safely and stops.
  template <class T>
  T& get() const {
    if (T* object = find<T>()) return *object;
    missing(typeid(T).name());
  }

 private:
  void insert(std::type_index key, std::shared_ptr<void> object, std::string_view type_name);
  [[noreturn]] static void missing(std::string_view type_name);

  std::unordered_map<std::type_index, std::shared_ptr<void>> objects_;
};

}  // namespace tavo::desktop
