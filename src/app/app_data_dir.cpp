#include "app_data_dir.h"

#include <cstdlib>

namespace tavo::desktop {
namespace {

bool usable_absolute(const std::optional<std::string>& value) {
  return value.has_value() && !value->empty() && value->front() == '/';
}

std::string strip_trailing_slashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

std::expected<std::string, std::string> resolve_app_data_dir(const DataHomeEnvironment& env,
                                                             std::string_view identifier,
                                                             std::string_view data_folder) {
  std::string base;
  // A relative XDG_DATA_HOME is invalid by the base-directory rules and must be ignored,
  // otherwise the data would land wherever the program happened to be started.
  if (usable_absolute(env.xdg_data_home)) {
    base = strip_trailing_slashes(*env.xdg_data_home);
  } else if (usable_absolute(env.home)) {
    base = strip_trailing_slashes(*env.home) + "/.local/share";
  } else {
    return std::unexpected(std::string("neither XDG_DATA_HOME nor HOME names an absolute folder"));
  }
  if (base == "/") base.clear();
  return base + "/" + std::string(identifier) + "/" + std::string(data_folder);
}

DataHomeEnvironment read_data_home_environment() {
  DataHomeEnvironment env;
  if (const char* value = std::getenv("XDG_DATA_HOME")) env.xdg_data_home = value;
  if (const char* value = std::getenv("HOME")) env.home = value;
  return env;
}

}  // namespace tavo::desktop
