// The application configuration compiled into the program: product facts, the one main
// window, the update settings and the start-up failure texts. Read once at start-up.
#pragma once

#include <cstddef>
#include <string_view>

namespace tavo::desktop {

struct WindowSize {
  int width = 0;
  int height = 0;
};

// The main window as the system creates it. Position, theme, background colour, user
// agent and data directory are deliberately left to the system.
struct WindowConfig {
  std::string_view label = "main";
  std::string_view page = "index.html";
  std::string_view title = "TAVO";
  WindowSize inner_size{1280, 800};
  WindowSize min_inner_size{960, 600};
  bool resizable = true;
  bool decorated = true;
  bool transparent = true;
  bool file_drops = true;
};

// The update service keeps its endpoint and key configured even though this build offers
// no updates, so a later build only has to add the fetching.
struct UpdaterSettings {
  std::string_view endpoint = "https://updates.tavo.studio/desktop/updates/latest.json";
  // Base64 of a minisign public-key file (comment line naming the key id, then the key).
  std::string_view public_key =
      "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgNzg5REZEOTE5Q0Y5NEE2MgpSV1JpU3Zt"
      "Y2tmMmRlQmVlSlZZZW9GVk96d0RxL3hzV0lYbVNSTWtxUERNenZMREs0d284N1U4eQo=";
};

struct AppConfig {
  std::string_view product_name = "TAVO";
  std::string_view version = "0.1.0";
  // The executable's name; a WebDriver session asks for it as its browser name.
  std::string_view program_name = "tavo";
  // Names the per-user data folder and the web view's own storage folder.
  std::string_view identifier = "studio.tavo.desktop";
  // The folder below the identifier folder that holds the Vault data.
  std::string_view data_folder = "tavo";
  // The scheme the embedded interface is served on; the page origin is "tavo://localhost".
  std::string_view asset_scheme = "tavo";
  std::string_view asset_host = "localhost";
  WindowConfig window;
  UpdaterSettings updater;
};

inline constexpr AppConfig kAppConfig{};

// The start-up thread builds the context with this stack, whatever the platform default is.
inline constexpr std::size_t kStartupThreadStackBytes = 8 * 1024 * 1024;

inline constexpr std::string_view kStartupThreadFailureText =
    "unable to create thread with 8MiB stack";
inline constexpr std::string_view kBuildFailureText = "error while building TAVO Desktop";
inline constexpr std::string_view kHandOverFailureText =
    "tavo: the files could not be handed to the running TAVO: ";
inline constexpr std::string_view kNoDataDirectoryText = "no app-local data directory: ";

}  // namespace tavo::desktop
