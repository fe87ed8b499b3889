/*
 * Keeps one process-wide observer behind a mutex and turns each trace call into an IoEvent handed
 * to it; with no observer set a report does nothing.
 */
#include "io_trace.h"

#include <mutex>

namespace tavo::vault::platform::io_trace {

namespace {

std::mutex& observer_mutex() {
  static std::mutex mutex;
  return mutex;
}

Observer& current_observer() {
  static Observer observer;
  return observer;
}

// The observer runs while the lock is held, so reports are serialised, and an observer that
// reports or sets an observer itself would deadlock on this non-recursive mutex.
void report(const IoEvent& event) {
  std::lock_guard lock(observer_mutex());
  if (current_observer()) current_observer()(event);
}

}  // namespace

void set_observer(Observer observer) {
  std::lock_guard lock(observer_mutex());
  current_observer() = std::move(observer);
}

void clear_observer() { set_observer(nullptr); }

void directory_created(const std::string& path) {
  report(IoEvent{IoKind::DirectoryCreated, path, {}, -1, {}});
}

void file_created(const std::string& path, int fd) {
  report(IoEvent{IoKind::FileCreated, path, {}, fd, {}});
}

// bytes points into the writer's buffer and is valid only for the duration of the observer's call.
void file_written(int fd, std::string_view bytes) {
  report(IoEvent{IoKind::FileWritten, {}, {}, fd, bytes});
}

void file_synced(int fd) { report(IoEvent{IoKind::FileSynced, {}, {}, fd, {}}); }

void renamed(const std::string& from, const std::string& to) {
  report(IoEvent{IoKind::Renamed, from, to, -1, {}});
}

void removed(const std::string& path) { report(IoEvent{IoKind::Removed, path, {}, -1, {}}); }

void directory_synced(const std::string& path) {
  report(IoEvent{IoKind::DirectorySynced, path, {}, -1, {}});
}

}  // namespace tavo::vault::platform::io_trace
