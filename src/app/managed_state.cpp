/*
 * Stops the process, with a message on standard error, when a type is managed twice or looked up
 * but never managed.
 */
#include "managed_state.h"

#include <cstdio>
#include <cstdlib>

namespace tavo::desktop {

void ManagedState::insert(std::type_index key, std::shared_ptr<void> object,
                          std::string_view type_name) {
  if (!objects_.emplace(key, std::move(object)).second) {
    // %.*s prints exactly the view's length, since a string_view need not end in a NUL.
    std::fprintf(stderr, "TAVO: state %.*s is managed twice\n", static_cast<int>(type_name.size()),
                 type_name.data());
    std::abort();
  }
}

void ManagedState::missing(std::string_view type_name) {
  std::fprintf(stderr, "TAVO: state %.*s is not managed\n", static_cast<int>(type_name.size()),
               type_name.data());
  std::abort();
}

}  // namespace tavo::desktop
