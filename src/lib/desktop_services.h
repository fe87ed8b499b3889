// The system services the commands reach through managed state on the desktop: the
// default browser (GIO's default-application launch) and the folder picker
// (GtkFileChooserNative in folder mode). Both answer on the main loop.
#pragma once

#include "external_link.h"
#include "operations/folder_picker.h"

namespace tavo::desktop {

class GioBrowserOpener final : public BrowserOpener {
 public:
  bool open(const std::string& address) override;
};

// Shows the system folder chooser (no title, start folder or filter of its own) on the main
// loop and answers its single choice; a dismissed chooser answers "cancelled".
class GtkFolderPicker final : public vault::FolderPicker {
 public:
  void pick_folder(vault::PickerReply reply) override;
};

}  // namespace tavo::desktop
