// Removing a folder with everything in it, for caches the library may throw away whole.
// Links inside are removed as links; what they point to is never touched.
#pragma once

#include <string>

#include "fs.h"

namespace tavo::vault::platform {

// Deletes the item and, for a folder, everything below it. A missing item is success.
SysResult<void> remove_tree(const std::string& path);

}  // namespace tavo::vault::platform
