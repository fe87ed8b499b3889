/*
 * Keeps each PickerReply's callback in a single live owner: moves hand it over, and a reply that
 * is overwritten or destroyed while still holding one reports that the picker closed, so the
 * waiting caller always hears.
 */
#include "folder_picker.h"

namespace tavo::vault {

PickerReply& PickerReply::operator=(PickerReply&& other) noexcept {
  if (this != &other) {
    if (deliver_) failed(kPickerClosedReason);
    deliver_ = std::exchange(other.deliver_, nullptr);
  }
  return *this;
}

PickerReply::~PickerReply() {
  if (deliver_) failed(kPickerClosedReason);
}

void PickerReply::failed(std::string_view reason) {
  answer(std::unexpected(VaultError::make(
      VaultErrorCode::VaultUnavailable, std::string(kPickerNoChoicePrefix) + std::string(reason))));
}

void PickerReply::answer(PickResult result) {
  // Only the first answer counts; the reply is spent afterwards.
  if (!deliver_) return;
  // The callback is taken out before it runs, so a second answer made from inside the callback
  // finds the reply spent.
  Deliver deliver = std::exchange(deliver_, nullptr);
  deliver(std::move(result));
}

void vault_pick_directory(FolderPicker& picker, PickerReply::Deliver deliver) {
  picker.pick_folder(PickerReply(std::move(deliver)));
}

}  // namespace tavo::vault
