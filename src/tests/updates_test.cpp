/*
 * Checks the update commands of a HeadlessHost whose data folder is under the system temporary
 * directory. A check answers with the same not-offered record whether or not it is forced. Install
 * always refuses with the not-offered message and leaves checking working. The UpdaterService
 * settings keep an https endpoint of a fixed shape and a key of a fixed length.
 */
#include "update/updates.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "host/headless_host.h"

namespace tavo::desktop {
namespace {

class UpdatesTest : public ::testing::Test {
 protected:
  HeadlessHost host{
      {std::filesystem::temp_directory_path().string() + "/tavo-updates-test", std::nullopt}};
};

TEST_F(UpdatesTest, CheckAnswersNotOfferedTheSameEveryTime) {
  auto first = host.call("updates_check");
  auto second = host.call("updates_check", Json{{"force", true}});
  ASSERT_TRUE(first.has_value());
  ASSERT_TRUE(first->ok);
  // Compares the whole optional Answer, so a forced check must not differ from a plain one in any
  // field.
  EXPECT_EQ(first, second);
  // Field order is part of the record: the state tag first.
  EXPECT_EQ(first->value.dump(),
            R"({"state":"unavailable","currentVersion":"0.1.0","problem":"notOffered",)"
            R"("message":"This build of TAVO does not receive updates."})");
}

TEST_F(UpdatesTest, InstallAlwaysRefusesWithText) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    // Repeating the install shows the refusal holds on every attempt, with no state changing in
    // between.
    EXPECT_EQ(host.call("updates_install"),
              (Answer{false, Json(std::string(kUpdatesNotOfferedMessage))}));
  }
  EXPECT_TRUE(host.call("updates_check")->ok);
}

TEST_F(UpdatesTest, KeepsTheUpdaterSettingsConfigured) {
  const UpdaterSettings& settings = host.state().get<UpdaterService>().settings;
  EXPECT_TRUE(settings.endpoint.starts_with("https://"));
  EXPECT_TRUE(settings.endpoint.ends_with("/desktop/updates/latest.json"));
  // Only the length of the key is checked, 152 characters, not its contents.
  EXPECT_EQ(settings.public_key.size(), 152u);
}

}  // namespace
}  // namespace tavo::desktop
