/*
 * Provides the test folder picker and browser opener, each guarding its state with its own mutex.
 * pick_folder gives queued answers in the order they were queued and cancels when the queue is
 * empty; open records an address only while it is set to succeed.
 */
#include "headless_services.h"

namespace tavo::desktop {

void QueuedFolderPicker::queue_answer(std::optional<std::string> folder) {
  std::lock_guard lock(mutex_);
  answers_.push_back(std::move(folder));
}

void QueuedFolderPicker::pick_folder(vault::PickerReply reply) {
  std::optional<std::string> answer;
  {
    std::lock_guard lock(mutex_);
    if (!answers_.empty()) {
      answer = std::move(answers_.front());
      answers_.pop_front();
    }
  }
  // The reply is given after the lock is released, so the mutex is never held while the reply
  // runs.
  if (answer) {
    reply.chosen(std::move(*answer));
  } else {
    reply.cancelled();
  }
}

bool RecordingBrowserOpener::open(const std::string& address) {
  std::lock_guard lock(mutex_);
  if (succeeds_) opened_.push_back(address);
  return succeeds_;
}

void RecordingBrowserOpener::set_succeeds(bool succeeds) {
  std::lock_guard lock(mutex_);
  succeeds_ = succeeds;
}

std::vector<std::string> RecordingBrowserOpener::opened() const {
  std::lock_guard lock(mutex_);
  return opened_;
}

}  // namespace tavo::desktop
