#include "exit/editor_exit.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "host/headless_host.h"

namespace tavo::desktop {
namespace {

class EditorExitTest : public ::testing::Test {
 protected:
  HeadlessHost host{
      {std::filesystem::temp_directory_path().string() + "/tavo-exit-test", std::nullopt}};
  EditorExit& exit = host.state().get<EditorExit>();

  std::size_t exit_events() const {
    std::size_t count = 0;
    for (const auto& [name, payload] : host.events()) {
      EXPECT_EQ(name, kRequestEditorExitEvent);
      EXPECT_TRUE(payload.is_null());
      ++count;
    }
    return count;
  }
};

TEST_F(EditorExitTest, RequestsAreHeldBackAndAskedAgainEachTime) {
  using Hook = RequestDecision (*)(EditorExit&, AppHandle&);
  for (Hook hook : {&on_close_requested, &on_exit_requested}) {
    const std::size_t before = exit_events();
    EXPECT_EQ(hook(exit, host), RequestDecision::HoldBack);
    EXPECT_EQ(hook(exit, host), RequestDecision::HoldBack);
    EXPECT_EQ(exit_events(), before + 2);
  }
  EXPECT_FALSE(exit.confirmed);
  EXPECT_TRUE(host.exit_requests().empty());
}

TEST_F(EditorExitTest, ConfirmingSetsTheFlagAndExitsWithCodeZero) {
  EXPECT_EQ(host.call("editor_confirm_exit"), (Answer{true, nullptr}));
  EXPECT_TRUE(exit.confirmed);
  EXPECT_EQ(host.exit_requests(), std::vector<int>{0});
  EXPECT_FALSE(host.ended_with().has_value());

  // Released is final: further requests pass without asking the page.
  EXPECT_EQ(on_close_requested(exit, host), RequestDecision::Proceed);
  EXPECT_EQ(on_exit_requested(exit, host), RequestDecision::Proceed);
  EXPECT_EQ(exit_events(), 0u);

  // Confirming again is harmless.
  EXPECT_EQ(host.call("editor_confirm_exit", Json{{"ignored", true}}), (Answer{true, nullptr}));
  EXPECT_TRUE(exit.confirmed);
}

TEST_F(EditorExitTest, EndsTheProcessDirectlyWhenTheExitCannotBeDelivered) {
  host.set_exit_deliverable(false);
  EXPECT_EQ(host.call("editor_confirm_exit"), (Answer{true, nullptr}));
  EXPECT_TRUE(exit.confirmed);
  EXPECT_EQ(host.ended_with(), 0);
}

}  // namespace
}  // namespace tavo::desktop
