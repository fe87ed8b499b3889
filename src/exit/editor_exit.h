// The close-consent handshake: the EditorExit flag, the decisions of the close and exit
// hooks while it is unset, and the editor_confirm_exit command that sets it.
#pragma once

#include <atomic>
#include <string_view>

#include "commands/dispatcher.h"

namespace tavo::desktop {

inline constexpr std::string_view kRequestEditorExitEvent = "tavo:request-editor-exit";
inline constexpr std::string_view kConfirmExitCommand = "editor_confirm_exit";
// The one log entry of the program: the exit could not be handed to the event loop.
inline constexpr std::string_view kExitUndeliverableLog =
    "TAVO: the exit request could not be delivered to the event loop; ending the process";

// Managed before the window exists. Becomes true once, through editor_confirm_exit, and is
// never reset.
struct EditorExit {
  std::atomic<bool> confirmed{false};
};

enum class RequestDecision { Proceed, HoldBack };

// A window close request (title bar, keyboard, the page asking to close). While the flag is
// unset the close is held back and the page is asked through the request event.
RequestDecision on_close_requested(EditorExit& exit, AppHandle& app);
// An application exit request (every window gone, or an exit asked for in code).
RequestDecision on_exit_requested(EditorExit& exit, AppHandle& app);

void register_editor_exit_command(Dispatcher& dispatcher);

}  // namespace tavo::desktop
