// The sync state store of one Vault: reading the whole state, applying a batch of changes
// all or nothing, and resetting it. Every call opens its own connection and closes it.
#pragma once

#include <string>

#include "command_error.h"
#include "records.h"

namespace tavo::vault {

// Every row of the three tables in one snapshot; `rebuilt` when this call had to recreate
// a damaged database.
SyncResult<SyncSnapshot> sync_state_read(const std::string& app_data_dir,
                                         const std::string& vault_id);

// One deferred transaction: the vault state (merged), entry upserts, commit upserts, then
// the removals. The first failing statement rolls everything back (write_failed).
SyncResult<void> sync_state_apply(const std::string& app_data_dir, const std::string& vault_id,
                                  const SyncApply& input);

// Deletes the database file; a missing file is success. The base cache and the device id
// are left alone.
SyncResult<void> sync_state_reset(const std::string& app_data_dir, const std::string& vault_id);

}  // namespace tavo::vault
