// A model of what a power cut leaves of a folder tree. While it lives, the library's
// creating, writing, flushing, renaming and removing calls under the tree are recorded
// (through the platform's test-only trace); a cut after any of them keeps only what an
// fsync had made durable by then: file bytes count once the file was flushed, and a name
// (created, renamed or removed) counts once the folder holding it was flushed.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/io_trace.h"

namespace tavo::vault::testing {

namespace io_trace = platform::io_trace;

class PowerCutModel {
 public:
  // Everything under `root` now counts as durable; recording starts.
  explicit PowerCutModel(std::string root);
  PowerCutModel(const PowerCutModel&) = delete;
  PowerCutModel& operator=(const PowerCutModel&) = delete;
  ~PowerCutModel();

  void stop();
  // A named moment between two calls (a step boundary of the operation under test).
  void mark(std::string_view label);

  // Entries recorded: calls and marks. A cut can fall after any prefix of them.
  std::size_t size() const;
  // The index of the first mark with this label (size() when there is none).
  std::size_t mark_index(std::string_view label) const;

  // Writes into the empty folder `destination` the tree as a cut after the first `count`
  // entries leaves it on disk.
  void materialize(std::size_t count, const std::string& destination) const;

 private:
  struct Entry {
    io_trace::IoKind kind = io_trace::IoKind::FileCreated;
    std::string path;
    std::string other_path;
    int fd = -1;
    std::string bytes;
    std::string mark;  // non-empty for marks
  };
  struct Snapshot {
    std::string relative;
    bool directory = false;
    std::string bytes;
  };

  void record(const io_trace::IoEvent& event);

  std::string root_;
  std::vector<Snapshot> initial_;
  mutable std::mutex mutex_;
  std::vector<Entry> entries_;
  bool recording_ = false;
};

}  // namespace tavo::vault::testing
