// The program's start-up sequence: hands the files to a TAVO already running, or assembles
// the shell, the managed state, the hooks and the command dispatcher and runs the event loop.
#pragma once

#include <string>
#include <vector>

namespace tavo::desktop {

// Returns the process exit code once the event loop has ended (or at once, when the files
// went to the running TAVO). Stops the program with the start-up failure texts when the
// application cannot be built.
int run(const std::vector<std::string>& files);

}  // namespace tavo::desktop
