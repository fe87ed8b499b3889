#include "app/startup_thread.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <cstdint>
#include <thread>

#include "app/app_config.h"

namespace tavo::desktop {
namespace {

TEST(StartupThread, RunsTheWorkOnItsOwnThreadWithTheAskedStack) {
  std::size_t stack = 0;
  std::thread::id worker;
  ASSERT_TRUE(run_on_startup_thread(kStartupThreadStackBytes, [&] {
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_getattr_np(pthread_self(), &attributes), 0);
    pthread_attr_getstacksize(&attributes, &stack);
    pthread_attr_destroy(&attributes);
    worker = std::this_thread::get_id();
  }));
  // The work has finished when the call returns.
  EXPECT_NE(worker, std::thread::id{});
  EXPECT_NE(worker, std::this_thread::get_id());
  EXPECT_GE(stack, kStartupThreadStackBytes);
}

TEST(StartupThread, ReportsAThreadThatCannotBeCreated) {
  bool ran = false;
  // No system grants a stack this large (or this small): the thread is never created.
  for (std::size_t impossible : {SIZE_MAX / 2, std::size_t{1}}) {
    EXPECT_FALSE(run_on_startup_thread(impossible, [&] { ran = true; }));
  }
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace tavo::desktop
