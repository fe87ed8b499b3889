// Where the program keeps its per-user data: the XDG data folder, then the application
// identifier, then the data folder name. Only computed here; nothing is created.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace tavo::desktop {

// The two environment facts the XDG base-directory rules look at.
struct DataHomeEnvironment {
  std::optional<std::string> xdg_data_home;
  std::optional<std::string> home;
};

// $XDG_DATA_HOME when it is an absolute path, else $HOME/.local/share; then the identifier
// and the data folder. The error is the reason there is no such folder (the caller puts
// it after the "no app-local data directory: " text).
std::expected<std::string, std::string> resolve_app_data_dir(const DataHomeEnvironment& env,
                                                             std::string_view identifier,
                                                             std::string_view data_folder);

// The process's own environment.
DataHomeEnvironment read_data_home_environment();

}  // namespace tavo::desktop
