// The installation's sync device id: a version-4 UUID kept in `sync-device-id` directly in
// the application data directory, made on first request and shared by every Vault.
#pragma once

#include <string>

#include "command_error.h"

namespace tavo::vault {

// The stored id (surrounding white space removed); a missing, unreadable or blank file is
// replaced by a new id (write_failed when it cannot be written).
SyncResult<std::string> sync_device_id(const std::string& app_data_dir);

// The sync layer's own durable write: stage and replace, without reading back. A failure
// is write_failed named by the VaultError kind.
SyncResult<void> sync_write_file(const std::string& target, std::string_view bytes);

}  // namespace tavo::vault
