/*
 * Sends one path to the desktop trash through g_file_trash, answering GIO's own error message on
 * failure.
 */
#include "trash.h"

#include "glib_holders.h"

namespace tavo::vault::platform {

std::expected<void, std::string> move_to_trash(const std::string& path) {
  GObjectHolder<GFile> file(g_file_new_for_path(path.c_str()));
  ErrorSlot error;
  if (g_file_trash(file.get(), nullptr, error.out())) return {};
  return std::unexpected(message_of(error.take(), "the trash gave no reason"));
}

}  // namespace tavo::vault::platform
