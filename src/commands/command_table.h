// The program's command table: every command the Studio may call, one registration each.
// The window's built-in operations are the shell's and are not listed here.
#pragma once

#include "dispatcher.h"

namespace tavo::desktop {

void register_program_commands(Dispatcher& dispatcher);

}  // namespace tavo::desktop
