// Runs one piece of start-up work on a thread of its own with a fixed stack size and waits
// for it, so deep recursion while building the context does not depend on the main stack.
#pragma once

#include <cstddef>
#include <functional>

namespace tavo::desktop {

// False when the thread cannot be created (the work then has not run).
bool run_on_startup_thread(std::size_t stack_bytes, std::move_only_function<void()> work);

}  // namespace tavo::desktop
