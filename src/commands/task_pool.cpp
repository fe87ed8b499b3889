/*
 * Runs submitted jobs on a fixed set of jthreads that share one mutex-guarded FIFO deque. submit
 * appends a job and wakes one worker. Each worker waits on the condition variable with its own
 * stop token, takes the front job under the lock and runs it with the lock released. The
 * destructor requests stop on every thread, joins them all, then destroys whatever is still
 * queued.
 */
#include "task_pool.h"

namespace tavo::desktop {

TaskPool::TaskPool(std::size_t threads) {
  threads_.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) {
    // The lambda captures this, so the pool must outlive its threads; the destructor joins them
    // before any member is destroyed.
    threads_.emplace_back([this](std::stop_token stop) { work(stop); });
  }
}

TaskPool::~TaskPool() {
  // Stop is requested on every thread before any join, so no join waits on a worker that has not
  // yet been told to stop.
  for (auto& thread : threads_) thread.request_stop();
  threads_.clear();  // joins
  // Leftover jobs are swapped out under the lock and destroyed when this local goes out of scope,
  // after the lock is released.
  std::deque<Job> dropped;
  {
    std::lock_guard lock(mutex_);
    dropped.swap(queue_);
  }
}

void TaskPool::submit(Job job) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(job));
  }
  ready_.notify_one();
}

void TaskPool::work(std::stop_token stop) {
  while (true) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      // The stop-token wait returns the predicate's value, so it gives false only when stop was
      // requested and the queue is empty, and the worker then returns.
      if (!ready_.wait(lock, stop, [this] { return !queue_.empty(); })) return;
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    // The job runs outside the lock, so other workers and submit are not blocked while it runs.
    job();
  }
}

}  // namespace tavo::desktop
