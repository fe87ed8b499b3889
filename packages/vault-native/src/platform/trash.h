// The desktop's trash (the freedesktop.org Trash through GIO): hands one item over so that
// the writer can restore it from the system's trash later.
#pragma once

#include <expected>
#include <string>

namespace tavo::vault::platform {

// Moves the item at an absolute path into the user's trash. A failure answers the trash
// facility's own description of it.
std::expected<void, std::string> move_to_trash(const std::string& path);

}  // namespace tavo::vault::platform
