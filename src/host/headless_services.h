// The system services of the headless host: a folder picker that answers what a test
// queued (cancel when nothing is queued) and a browser opener that records addresses.
#pragma once

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "operations/folder_picker.h"
#include "services/external_link.h"

namespace tavo::desktop {

class QueuedFolderPicker final : public vault::FolderPicker {
 public:
  // nullopt answers as a cancelled picker.
  void queue_answer(std::optional<std::string> folder);
  void pick_folder(vault::PickerReply reply) override;

 private:
  std::mutex mutex_;
  std::deque<std::optional<std::string>> answers_;
};

class RecordingBrowserOpener final : public BrowserOpener {
 public:
  bool open(const std::string& address) override;
  void set_succeeds(bool succeeds);
  std::vector<std::string> opened() const;

 private:
  mutable std::mutex mutex_;
  bool succeeds_ = true;
  std::vector<std::string> opened_;
};

}  // namespace tavo::desktop
