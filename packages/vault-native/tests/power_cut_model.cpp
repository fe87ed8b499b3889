/*
 * Replays the file calls recorded during a test onto an in-memory tree, then writes out what a
 * power cut after a chosen entry would have left on disk. The constructor snapshots the tree as
 * durable and installs a trace observer. record and mark then append entries under a mutex until
 * stop clears the observer. materialize rebuilds a Replay from the snapshot and applies the first
 * count entries in order, skipping marks. It writes only names and bytes that a folder or file
 * sync had made durable. Each node keeps a live and a synced name map, plus written and durable
 * bytes, and each pair meets only at a sync.
 */
#include "power_cut_model.h"

#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>

#include "test_support.h"

namespace tavo::vault::testing {

namespace fs = std::filesystem;
using io_trace::IoKind;

namespace {

// The replayed state: every file and folder with its live and its durable form.
class Replay {
 public:
  // Node 0 is the root folder; every other node is reached from it through name maps.
  explicit Replay(const std::string& root) : root_(root) { nodes_.push_back(Node(true)); }

  // Node ids are indices into nodes_ and are never reused, so a renamed or removed node stays
  // reachable through any synced map that still names it.
  int add(bool directory) {
    nodes_.push_back(Node(directory));
    return static_cast<int>(nodes_.size()) - 1;
  }

  // Something that was on disk before recording began: durable as it stands.
  void preload(const std::string& relative, bool directory, const std::string& bytes) {
    // split walks live names, so the parent must already be loaded, which the parents-first
    // snapshot order provides; value() throws otherwise.
    auto [parent, name] = split(root_ + "/" + relative).value();
    int id = add(directory);
    nodes_[id].data = nodes_[id].durable = bytes;
    // A preloaded name sits in both maps, so it survives a cut even when no sync was recorded.
    nodes_[parent].live[name] = nodes_[parent].synced[name] = id;
  }

  void apply(IoKind kind, const std::string& path, const std::string& other, int fd,
             const std::string& bytes) {
    switch (kind) {
      case IoKind::DirectoryCreated:
      case IoKind::FileCreated:
        // A new name goes into the live map only and becomes durable once its folder is synced.
        // Paths outside the root or under an unknown parent are ignored.
        if (auto place = split(path)) {
          int id = add(kind == IoKind::DirectoryCreated);
          nodes_[place->first].live[place->second] = id;
          // Linking the descriptor to the new node lets later writes and syncs find it; a reused
          // descriptor number simply points at the newer node.
          if (kind == IoKind::FileCreated) fds_[fd] = id;
        }
        break;
      case IoKind::FileWritten:
        // Writes append, so "ab" followed by "c" gives "abc". A write through a descriptor that no
        // FileCreated introduced is ignored.
        if (auto found = fds_.find(fd); found != fds_.end()) nodes_[found->second].data += bytes;
        break;
      case IoKind::FileSynced:
        if (auto found = fds_.find(fd); found != fds_.end()) {
          // Only the bytes written so far become durable; later writes stay in data until the next
          // sync.
          nodes_[found->second].durable = nodes_[found->second].data;
        }
        break;
      // Only the live name moves, replacing whatever the target name held. Example: create tmp in
      // a folder never synced since, write, sync the file, rename tmp to a.md. A cut before the
      // folder sync leaves neither name; after it, a.md holds the synced bytes.
      case IoKind::Renamed: {
        auto from = split(path);
        auto to = split(other);
        if (!from || !to) break;
        auto& source = nodes_[from->first].live;
        auto moved = source.find(from->second);
        if (moved == source.end()) break;
        int id = moved->second;
        source.erase(moved);
        nodes_[to->first].live[to->second] = id;
        break;
      }
      case IoKind::Removed:
        // Removal also touches only the live map, so a removed file still appears after a cut
        // until its folder is synced.
        if (auto place = split(path)) nodes_[place->first].live.erase(place->second);
        break;
      case IoKind::DirectorySynced:
        // A folder sync copies every live name at once, making that folder's creations, renames
        // and removals durable together; file bytes are untouched.
        if (auto id = find(path)) nodes_[*id].synced = nodes_[*id].live;
        break;
    }
  }

  // Walks synced names only and writes each file's durable bytes, so a file whose name was synced
  // but whose bytes never were comes out empty.
  void write_durable(int id, const std::string& folder) const {
    for (const auto& [name, child] : nodes_[id].synced) {
      const std::string path = folder + "/" + name;
      if (nodes_[child].directory) {
        fs::create_directory(path);
        write_durable(child, path);
      } else {
        write_text(path, nodes_[child].durable);
      }
    }
  }

 private:
  struct Node {
    explicit Node(bool is_directory) : directory(is_directory) {}
    bool directory = false;
    std::string data, durable;
    std::map<std::string, int> live, synced;
  };

  // The node of a folder or file by its absolute path, through live names.
  std::optional<int> find(const std::string& path) const {
    if (path == root_) return 0;
    // Only paths that start with root_ followed by a slash can resolve; anything else is outside
    // the model.
    if (path.rfind(root_ + "/", 0) != 0) return std::nullopt;
    int id = 0;
    for (const auto& part : fs::path(path.substr(root_.size() + 1))) {
      auto found = nodes_[id].live.find(part.string());
      if (found == nodes_[id].live.end()) return std::nullopt;
      id = found->second;
    }
    return id;
  }

  // The folder node holding a path, and the path's last name.
  std::optional<std::pair<int, std::string>> split(const std::string& path) const {
    // A path with no slash, a missing parent or a file as parent has no place in the tree, and
    // apply then ignores the event.
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return std::nullopt;
    auto parent = find(path.substr(0, slash));
    if (!parent || !nodes_[*parent].directory) return std::nullopt;
    return std::pair{*parent, path.substr(slash + 1)};
  }

  std::string root_;
  std::vector<Node> nodes_;
  // Descriptor numbers from FileCreated events, mapped to their nodes.
  std::map<int, int> fds_;
};

}  // namespace

PowerCutModel::PowerCutModel(std::string root) : root_(std::move(root)) {
  // Parents before children: a recursive walk lists a folder before its contents.
  for (const auto& entry : fs::recursive_directory_iterator(root_)) {
    // Links are skipped, so neither a link nor anything reached through it enters the durable
    // snapshot.
    if (entry.is_symlink()) continue;
    Snapshot item{fs::relative(entry.path(), root_).string(), entry.is_directory(), {}};
    if (!item.directory) item.bytes = read_text(entry.path().string());
    initial_.push_back(std::move(item));
  }
  // The flag is set before the observer is installed, so the first traced call is already kept.
  recording_ = true;
  io_trace::set_observer([this](const io_trace::IoEvent& event) { record(event); });
}

PowerCutModel::~PowerCutModel() { stop(); }

void PowerCutModel::stop() {
  // The observer is cleared before the flag drops under the lock; an event already in record
  // either finishes first or then finds recording_ false.
  io_trace::clear_observer();
  std::lock_guard lock(mutex_);
  recording_ = false;
}

void PowerCutModel::record(const io_trace::IoEvent& event) {
  std::lock_guard lock(mutex_);
  if (!recording_) return;
  // The event's bytes are copied into the entry, so the recording does not depend on the caller's
  // buffer.
  entries_.push_back(
      Entry{event.kind, event.path, event.other_path, event.fd, std::string(event.bytes), {}});
}

void PowerCutModel::mark(std::string_view label) {
  std::lock_guard lock(mutex_);
  if (recording_)
    entries_.push_back(Entry{IoKind::FileCreated, {}, {}, -1, {}, std::string(label)});
}

std::size_t PowerCutModel::size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

std::size_t PowerCutModel::mark_index(std::string_view label) const {
  std::lock_guard lock(mutex_);
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    // The first matching mark wins; with none, size() means a cut after every entry.
    if (entries_[i].mark == label) return i;
  }
  return entries_.size();
}

void PowerCutModel::materialize(std::size_t count, const std::string& destination) const {
  std::lock_guard lock(mutex_);
  // count may equal size(), meaning a cut after the whole recording; anything larger throws.
  if (count > entries_.size()) throw std::out_of_range("cut after the end of the recording");
  Replay replay(root_);
  // Each call starts a fresh replay, so one recording can be materialized at many cut points.
  for (const auto& item : initial_) replay.preload(item.relative, item.directory, item.bytes);
  for (std::size_t i = 0; i < count; ++i) {
    const Entry& e = entries_[i];
    if (e.mark.empty()) replay.apply(e.kind, e.path, e.other_path, e.fd, e.bytes);
  }
  // Only the contents of destination are created, so that folder must already exist.
  replay.write_durable(0, destination);
}

}  // namespace tavo::vault::testing
