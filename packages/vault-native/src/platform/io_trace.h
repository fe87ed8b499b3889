// A test-only view of the file system's changing calls: who created, wrote, flushed,
// renamed or removed what, so a test can replay them and keep only what reached the disk.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace tavo::vault::platform::io_trace {

enum class IoKind {
  DirectoryCreated,  // path
  FileCreated,       // path, fd
  FileWritten,       // fd, bytes (appended at the file's current end)
  FileSynced,        // fd
  Renamed,           // path -> other_path (replacing whatever was there)
  Removed,           // path
  DirectorySynced,   // path
};

struct IoEvent {
  IoKind kind = IoKind::FileCreated;
  std::string path;
  std::string other_path;
  int fd = -1;
  std::string_view bytes;
};

using Observer = std::function<void(const IoEvent&)>;

// One observer at a time; calls are serialised. Without an observer every report is a no-op.
void set_observer(Observer observer);
void clear_observer();

void directory_created(const std::string& path);
void file_created(const std::string& path, int fd);
void file_written(int fd, std::string_view bytes);
void file_synced(int fd);
void renamed(const std::string& from, const std::string& to);
void removed(const std::string& path);
void directory_synced(const std::string& path);

}  // namespace tavo::vault::platform::io_trace

// Reports are compiled only into the test build of the library (the one with fail points).
#ifdef TAVO_FAIL_POINTS
#define TAVO_IO_TRACE(call) ::tavo::vault::platform::io_trace::call
#else
#define TAVO_IO_TRACE(call) ((void)0)
#endif
