// The folder picker the desktop offers the commands: GtkFileChooserNative in folder mode,
// shown and answered on the main loop.
#pragma once

#include "operations/folder_picker.h"

namespace tavo::desktop {

// Shows the system folder chooser (no title, start folder or filter of its own) on the main
// loop and answers its single choice; a dismissed chooser answers "cancelled".
class GtkFolderPicker final : public vault::FolderPicker {
 public:
  void pick_folder(vault::PickerReply reply) override;
};

}  // namespace tavo::desktop
