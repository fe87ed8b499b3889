/*
 * Builds the AppContext the shell starts from. It indexes the embedded assets around the
 * configured page, derives the page policy from the inline-script hashes and connect origin, and
 * forms the page URI.
 */
#include "app_context.h"

#include "studio_assets/content_policy.h"

namespace tavo::desktop {

std::expected<AppContext, std::string> build_app_context(
    const AppConfig& config, std::span<const EmbeddedAsset> assets,
    std::span<const std::string> inline_script_hashes, std::string_view connect_origin) {
  auto table = AssetTable::build(assets, config.window.page);
  if (!table) return std::unexpected(table.error());
  AppContext context;
  context.config = &config;
  context.assets = std::move(*table);
  context.page_policy = content_security_policy(inline_script_hashes, connect_origin);
  context.page_uri = std::string(config.asset_scheme) + "://" + std::string(config.asset_host) +
                     "/" + std::string(config.window.page);
  return context;
}

}  // namespace tavo::desktop
