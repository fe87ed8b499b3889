// The system folder picker as the library sees it: an interface the desktop program
// implements with its own dialog, and the one-shot reply that shapes the picker's answer.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "../error.h"

namespace tavo::vault {

inline constexpr std::string_view kPickerNoChoicePrefix =
    "The folder picker did not return a choice: ";
inline constexpr std::string_view kPickerClosedReason = "the picker closed without answering";

// A chosen folder's path exactly as the picker gave it, nullopt when the writer cancelled,
// or vault_unavailable when the picker could not deliver an answer at all.
using PickResult = Result<std::optional<std::string>>;

// Carries the picker's single answer back. Whatever the picker does, the waiting caller
// hears exactly once: a reply dropped without an answer reports that the picker closed.
class PickerReply {
 public:
  using Deliver = std::function<void(PickResult)>;

  explicit PickerReply(Deliver deliver) : deliver_(std::move(deliver)) {}
  PickerReply(const PickerReply&) = delete;
  PickerReply& operator=(const PickerReply&) = delete;
  PickerReply(PickerReply&& other) noexcept : deliver_(std::exchange(other.deliver_, nullptr)) {}
  PickerReply& operator=(PickerReply&& other) noexcept;
  ~PickerReply();

  void chosen(std::string folder) { answer(std::optional<std::string>(std::move(folder))); }
  void cancelled() { answer(std::optional<std::string>()); }
  // The picker could not be shown or gave no usable answer; `reason` says why.
  void failed(std::string_view reason);

 private:
  void answer(PickResult result);
  Deliver deliver_;
};

class FolderPicker {
 public:
  virtual ~FolderPicker() = default;
  // Shows the picker and returns at once; the answer arrives later through `reply`.
  virtual void pick_folder(PickerReply reply) = 0;
};

// Asks the picker for one folder; `deliver` is called exactly once with the answer.
void vault_pick_directory(FolderPicker& picker, PickerReply::Deliver deliver);

}  // namespace tavo::vault
