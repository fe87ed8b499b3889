#include "remove_tree.h"

#include <filesystem>
#include <system_error>

namespace tavo::vault::platform {

SysResult<void> remove_tree(const std::string& path) {
  std::error_code error;
  // remove_all never follows symbolic links and treats a missing path as nothing to do.
  std::filesystem::remove_all(path, error);
  if (error) {
    if (error.category() == std::system_category() || error.category() == std::generic_category()) {
      return std::unexpected(SystemError{error.value(), {}});
    }
    return std::unexpected(SystemError{0, error.message()});
  }
  return {};
}

}  // namespace tavo::vault::platform
