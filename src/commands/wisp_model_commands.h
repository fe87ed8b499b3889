// The commands that let Wisp answer through a language model: its settings and API key,
// the model list and connection test, and starting and stopping an answer, whose events
// arrive as `wisp://stream`. Failures reject with {code, message}.
#pragma once

#include "dispatcher.h"

namespace tavo::desktop {

void register_wisp_model_commands(Dispatcher& dispatcher);

}  // namespace tavo::desktop
