// The application context built on the start-up thread: the configuration, the indexed
// asset table and the page policy assembled from the built pages' inline-script hashes.
#pragma once

#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "app_config.h"
#include "studio_assets/asset_table.h"

namespace tavo::desktop {

struct AppContext {
  const AppConfig* config = nullptr;
  AssetTable assets;
  // The Content-Security-Policy header value sent with every page.
  std::string page_policy;
  // The page URI the main window loads: "<scheme>://<host>/<page>".
  std::string page_uri;
};

std::expected<AppContext, std::string> build_app_context(
    const AppConfig& config, std::span<const EmbeddedAsset> assets,
    std::span<const std::string> inline_script_hashes, std::string_view connect_origin = {});

}  // namespace tavo::desktop
