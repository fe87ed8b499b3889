/*
 * Checks how the application data folder is derived from the data-home and home variables, and
 * that the setup hook records that path without creating it. It also checks that the hook fails
 * with a stated reason when neither variable is usable. Finally, the application context must
 * build from the embedded studio assets and refuse an asset table that lacks its entry page.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/app_context.h"
#include "app/app_data_dir.h"
#include "app/setup_hook.h"
#include "host/headless_host.h"
#include "studio_assets/content_policy.h"
#include "studio_assets/embedded_assets.h"

namespace tavo::desktop {
namespace {

TEST(AppDataDir, FollowsTheBaseDirectoryRules) {
  struct Case {
    const char* name;
    DataHomeEnvironment env;
    const char* expected;
  };
  // Only an absolute XDG_DATA_HOME is used; otherwise the home folder plus .local/share is used.
  // Repeated trailing slashes are dropped, so "/data//" gives /data/id.app/tavo, and "/" gives
  // /id.app/tavo.
  const Case cases[] = {
      {"XDG_DATA_HOME wins", {"/data", "/home/w"}, "/data/id.app/tavo"},
      {"trailing slashes", {"/data//", "/home/w"}, "/data/id.app/tavo"},
      {"relative XDG_DATA_HOME is ignored",
       {"data", "/home/w"},
       "/home/w/.local/share/id.app/tavo"},
      {"empty XDG_DATA_HOME is ignored", {"", "/home/w"}, "/home/w/.local/share/id.app/tavo"},
      {"unset XDG_DATA_HOME", {std::nullopt, "/home/w/"}, "/home/w/.local/share/id.app/tavo"},
      {"root as data home", {"/", std::nullopt}, "/id.app/tavo"},
  };
  for (const Case& c : cases) {
    auto dir = resolve_app_data_dir(c.env, "id.app", "tavo");
    ASSERT_TRUE(dir.has_value()) << c.name;
    EXPECT_EQ(*dir, c.expected) << c.name;
  }
  // When neither value is absolute, including a relative home folder, no directory is resolved.
  for (const DataHomeEnvironment& env :
       {DataHomeEnvironment{std::nullopt, std::nullopt}, DataHomeEnvironment{"", ""},
        DataHomeEnvironment{"rel", "also-rel"}}) {
    EXPECT_FALSE(resolve_app_data_dir(env, "id.app", "tavo").has_value());
  }
}

TEST(SetupHook, ComputesTheDirectoryWithoutCreatingIt) {
  const auto home = std::filesystem::temp_directory_path() / "tavo-setup-test-not-created";
  // Removed first so that the exists check below proves the host did not create it.
  std::filesystem::remove_all(home);
  HeadlessHost host({home.string(), std::nullopt});
  const auto& dir = host.state().get<AppDataDirectory>();
  EXPECT_EQ(dir.path, home.string() + "/" + std::string(kAppConfig.identifier) + "/tavo");
  EXPECT_FALSE(std::filesystem::exists(home));
}

TEST(SetupHook, FailsWithTheReasonWhenThereIsNoDataFolder) {
  HeadlessHost host({std::nullopt, std::nullopt});
  ManagedState state;
  // A fresh ManagedState is passed so the final check can show that the hook stored nothing when
  // it failed.
  auto result = run_setup_hook(state, host, kAppConfig, {std::nullopt, std::nullopt});
  ASSERT_FALSE(result.has_value());
  EXPECT_TRUE(result.error().starts_with(kNoDataDirectoryText)) << result.error();
  // The error is longer than the fixed text, so a reason follows it.
  EXPECT_GT(result.error().size(), kNoDataDirectoryText.size());
  EXPECT_EQ(state.find<AppDataDirectory>(), nullptr);
}

TEST(AppContext, BuildsFromTheEmbeddedStudio) {
  auto context = build_app_context(kAppConfig, studio_assets(), studio_inline_script_hashes());
  ASSERT_TRUE(context.has_value()) << context.error();
  EXPECT_EQ(context->page_uri, "tavo://localhost/index.html");
  EXPECT_EQ(context->page_policy, content_security_policy(studio_inline_script_hashes()));
  EXPECT_TRUE(context->assets.serve("/index.html").has_value());
}

TEST(AppContext, RefusesATableWithoutTheEntryPage) {
  // An empty asset table and no script hashes.
  auto context = build_app_context(kAppConfig, {}, {});
  ASSERT_FALSE(context.has_value());
  EXPECT_NE(context.error().find("/index.html"), std::string::npos);
}

}  // namespace
}  // namespace tavo::desktop
