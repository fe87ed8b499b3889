#include "commands/dispatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "host/headless_host.h"

namespace tavo::desktop {
namespace {

DataHomeEnvironment test_environment() {
  return {std::filesystem::temp_directory_path().string() + "/tavo-dispatcher-test", std::nullopt};
}

TEST(Responder, DeliversTheFirstAnswerOnly) {
  std::vector<Answer> delivered;
  {
    Responder responder([&](Answer answer) { delivered.push_back(std::move(answer)); });
    EXPECT_FALSE(responder.answered());
    EXPECT_TRUE(responder.resolve(1));
    EXPECT_TRUE(responder.answered());
    EXPECT_FALSE(responder.resolve(2));
    EXPECT_FALSE(responder.reject("late"));
  }
  ASSERT_EQ(delivered.size(), 1u);
  EXPECT_EQ(delivered[0], (Answer{true, 1}));
}

TEST(Responder, AnswersWithTheFallbackWhenDroppedOrReplaced) {
  std::vector<Answer> first, second;
  {
    Responder a([&](Answer answer) { first.push_back(std::move(answer)); });
    Responder b([&](Answer answer) { second.push_back(std::move(answer)); });
    a = std::move(b);  // a's own call is abandoned here
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0], (Answer{false, Json(std::string(kUnansweredText))}));
    Responder moved = std::move(a);  // moving does not answer
    EXPECT_TRUE(second.empty());
  }
  ASSERT_EQ(second.size(), 1u);
  EXPECT_FALSE(second[0].ok);
  EXPECT_EQ(first.size(), 1u);
}

class DispatcherTest : public ::testing::Test {
 protected:
  HeadlessHost host{test_environment()};
};

TEST_F(DispatcherTest, UnknownNamesAreLeftToTheTransport) {
  for (const char* name :
       {"updates_Check", "UPDATES_CHECK", "updates_check ", "", "window:close"}) {
    EXPECT_FALSE(host.call(name).has_value()) << name;
  }
}

TEST_F(DispatcherTest, ArgumentsMustBeAnObject) {
  for (const Json& args : {Json::array(), Json(3), Json("x"), Json(true)}) {
    auto answer = host.call("updates_check", args);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, (Answer{false, Json(arguments_not_object_text("updates_check"))}));
  }
  auto null_args = host.call("updates_check", nullptr);
  ASSERT_TRUE(null_args.has_value());
  EXPECT_TRUE(null_args->ok);
}

TEST_F(DispatcherTest, EveryCallIsAnsweredExactlyOnce) {
  std::atomic<int> second_answer_taken{-1};
  host.dispatcher().add("test_twice", ExecutionClass::Immediate,
                        [&](const Json&, CommandContext&, Responder& responder) {
                          responder.resolve("first");
                          second_answer_taken = responder.reject("second") ? 1 : 0;
                        });
  host.dispatcher().add("test_silent_task", ExecutionClass::Task,
                        [](const Json&, CommandContext&, Responder&) {});
  host.dispatcher().add("test_silent_worker", ExecutionClass::Worker,
                        [](const Json&, CommandContext&, Responder&) {});
  host.dispatcher().add(
      "test_throws", ExecutionClass::Worker,
      [](const Json&, CommandContext&, Responder&) { throw std::runtime_error("broken input"); });
  host.dispatcher().add("test_later", ExecutionClass::Immediate,
                        [](const Json& args, CommandContext&, Responder& responder) {
                          std::thread([responder = std::move(responder), args]() mutable {
                            responder.resolve(args);
                          }).detach();
                        });

  EXPECT_EQ(host.call("test_twice"), (Answer{true, "first"}));
  EXPECT_EQ(second_answer_taken, 0);
  for (const char* name : {"test_silent_task", "test_silent_worker"}) {
    EXPECT_EQ(host.call(name), (Answer{false, Json(std::string(kUnansweredText))})) << name;
  }
  auto thrown = host.call("test_throws");
  ASSERT_TRUE(thrown.has_value());
  EXPECT_FALSE(thrown->ok);
  EXPECT_EQ(thrown->value, "The command test_throws failed: broken input");
  EXPECT_EQ(host.call("test_later", Json{{"x", 1}}), (Answer{true, Json{{"x", 1}}}));
}

TEST_F(DispatcherTest, BackgroundCommandsRunConcurrently) {
  // Two tasks that each wait for the other prove the task pool runs them side by side: a
  // serial pool would leave both waiting and the calls unanswered.
  std::atomic<int> arrived{0};
  host.dispatcher().add("test_rendezvous", ExecutionClass::Task,
                        [&](const Json&, CommandContext&, Responder& responder) {
                          arrived.fetch_add(1);
                          // Bounded so a serial pool fails the test instead of hanging it.
                          auto give_up =
                              std::chrono::steady_clock::now() + std::chrono::seconds(30);
                          while (arrived.load() < 2 && std::chrono::steady_clock::now() < give_up) {
                            std::this_thread::yield();
                          }
                          responder.resolve(arrived.load() >= 2);
                        });
  std::optional<Answer> other;
  std::thread caller([&] { other = host.call("test_rendezvous"); });
  auto answer = host.call("test_rendezvous");
  caller.join();
  EXPECT_EQ(answer, (Answer{true, true}));
  EXPECT_EQ(other, (Answer{true, true}));
}

}  // namespace
}  // namespace tavo::desktop
