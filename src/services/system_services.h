// Managed-state holders for the system services commands reach: the default browser and
// the folder picker. The desktop fills them with GIO/GTK, the headless host with its own.
#pragma once

#include <memory>

#include "external_link.h"
#include "operations/folder_picker.h"

namespace tavo::desktop {

struct BrowserService {
  std::shared_ptr<BrowserOpener> opener;
};

struct FolderPickerService {
  std::shared_ptr<vault::FolderPicker> picker;
};

}  // namespace tavo::desktop
