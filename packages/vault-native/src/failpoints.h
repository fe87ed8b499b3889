// Named fail points inside multi-step writes, so tests can fail or kill the process at an
// exact step. Compiled in only when TAVO_FAIL_POINTS is defined (the test build of the
// library); elsewhere every fail point is the constant 0 and costs nothing.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace tavo::vault::failpoints {

// An action returns 0 to let the step go on, or an errno value the step then fails with.
using Action = std::function<int()>;

void set(std::string name, Action action);
void clear_all();
int hit(std::string_view name);

}  // namespace tavo::vault::failpoints

#ifdef TAVO_FAIL_POINTS
#define TAVO_FAIL_POINT(name) ::tavo::vault::failpoints::hit(name)
#else
#define TAVO_FAIL_POINT(name) 0
#endif
