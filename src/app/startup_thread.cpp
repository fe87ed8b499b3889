/*
 * Runs the work on a thread created with the requested stack size and joins it before returning.
 */
#include "startup_thread.h"

#include <pthread.h>

namespace tavo::desktop {
namespace {

void* trampoline(void* argument) {
  (*static_cast<std::move_only_function<void()>*>(argument))();
  return nullptr;
}

}  // namespace

bool run_on_startup_thread(std::size_t stack_bytes, std::move_only_function<void()> work) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  bool created = false;
  pthread_t thread;
  if (pthread_attr_setstacksize(&attributes, stack_bytes) == 0 &&
      pthread_create(&thread, &attributes, trampoline, &work) == 0) {
    created = true;
    pthread_join(thread, nullptr);
  }
  pthread_attr_destroy(&attributes);
  return created;
}

}  // namespace tavo::desktop
