// A small fixed pool of threads for the background commands, so a command that waits does
// not hold up the interface thread. Jobs left in the queue at shutdown are dropped.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tavo::desktop {

class TaskPool {
 public:
  using Job = std::move_only_function<void()>;

  explicit TaskPool(std::size_t threads);
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;
  // Stops taking jobs, lets running jobs finish and destroys queued ones unrun (their
  // responders then answer with the fallback rejection).
  ~TaskPool();

  void submit(Job job);

 private:
  void work(std::stop_token stop);

  std::mutex mutex_;
  std::condition_variable_any ready_;
  std::deque<Job> queue_;
  std::vector<std::jthread> threads_;
};

}  // namespace tavo::desktop
