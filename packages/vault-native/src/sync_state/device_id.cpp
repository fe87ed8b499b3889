/*
 * Keeps the installation's device id in one file in the application data directory. It also
 * provides the stage-then-commit write that the sync layer uses for that file and for cached
 * blobs.
 */
#include "device_id.h"

#include "../ids.h"
#include "../operations/durable_write.h"
#include "../paths.h"
#include "../platform/fs.h"
#include "../unicode_text.h"
#include "sync_folder.h"

namespace tavo::vault {

SyncResult<void> sync_write_file(const std::string& target, std::string_view bytes) {
  auto staged = stage(target, bytes);
  if (!staged) return std::unexpected(command_error(sync_codes::kWriteFailed, staged.error()));
  if (auto committed = commit(std::move(*staged), true); !committed) {
    return std::unexpected(command_error(sync_codes::kWriteFailed, committed.error()));
  }
  return {};
}

SyncResult<std::string> sync_device_id(const std::string& app_data_dir) {
  const std::string path = join_path(app_data_dir, kDeviceIdFileName);
  // Text that to_valid_utf8 would alter, text that is blank after trimming, and a file that cannot
  // be read are all discarded and replaced.
  if (auto stored = platform::read_whole_file(path); stored && to_valid_utf8(*stored) == *stored) {
    std::string_view id = trim_unicode_whitespace(*stored);
    if (!id.empty()) return std::string(id);
  }
  // A new id is returned only after it has been written, so later calls read the same id back.
  std::string id = new_uuid_v4();
  if (auto written = sync_write_file(path, id); !written) return std::unexpected(written.error());
  return id;
}

}  // namespace tavo::vault
