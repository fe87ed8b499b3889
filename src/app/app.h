// The program's start-up sequence: assembles the shell, the managed state, the hooks and
// the command dispatcher, builds the application and runs its event loop.
#pragma once

namespace tavo::desktop {

// Returns the process exit code once the event loop has ended. Stops the program with the
// start-up failure texts when the application cannot be built.
int run();

}  // namespace tavo::desktop
