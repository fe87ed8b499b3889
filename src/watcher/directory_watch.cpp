/*
 * Watches a folder tree through inotify. start opens an inotify descriptor and an eventfd stop
 * descriptor, walks the tree adding one watch per folder, then launches a reader thread that polls
 * both descriptors. The reader turns each buffer of events into absolute paths, watches folders as
 * they appear and hands one change or failure to the sink. The descriptor-to-folder map is used by
 * start before the thread exists and by the reader afterwards. The destructor signals the stop
 * descriptor and joins the reader before State closes the descriptors.
 */
#include "directory_watch.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>
#include <unordered_map>

namespace tavo::desktop {

namespace {

// IN_DONT_FOLLOW and IN_ONLYDIR make a watch fail instead of following a link or landing on a
// file.
constexpr uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB |
                                IN_MOVED_FROM | IN_MOVED_TO | IN_DONT_FOLLOW | IN_ONLYDIR;

// The errno text followed by its number, e.g. "No such file or directory (os error 2)".
std::string errno_reason(int number) {
  return std::string(std::strerror(number)) + " (os error " + std::to_string(number) + ")";
}

}  // namespace

struct DirectoryWatch::State {
  std::string root;
  Sink sink;
  int inotify_fd = -1;
  int stop_fd = -1;
  std::unordered_map<int, std::string> folders;  // watch descriptor -> absolute folder
  std::thread reader;

  ~State() {
    if (inotify_fd >= 0) ::close(inotify_fd);
    if (stop_fd >= 0) ::close(stop_fd);
  }

  // Adds a watch on `folder` and every folder below it. Entries found below a folder that
  // appeared after the watcher started are reported too: they may have been created before
  // their folder's watch existed. Returns the errno of a failed watch on `folder` itself.
  int watch_tree(const std::string& folder, std::vector<std::string>* found) {
    std::vector<std::string> stack{folder};
    int first_error = 0;
    while (!stack.empty()) {
      std::string current = std::move(stack.back());
      stack.pop_back();
      // A failed watch skips only this folder; only the starting folder's errno is returned.
      int wd = ::inotify_add_watch(inotify_fd, current.c_str(), kWatchMask);
      if (wd < 0) {
        if (current == folder) first_error = errno;
        // An exhausted watch limit is reported through the sink rather than returned.
        if (errno == ENOSPC) report_failure("the folder watch limit was reached");
        continue;
      }
      folders[wd] = current;
      DIR* dir = ::opendir(current.c_str());
      if (dir == nullptr) continue;
      while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        std::string child = current + "/" + name;
        if (found != nullptr) found->push_back(child);
        // The control folder directly under the root is still listed as found, but it is never
        // watched or entered.
        if (current == root && name == ".tavo") continue;
        struct stat st {};
        if (::lstat(child.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) stack.push_back(child);
      }
      ::closedir(dir);
    }
    return first_error;
  }

  void report_failure(std::string reason) { sink(WatchFailure{std::move(reason)}); }

  void handle(const inotify_event& event, std::vector<std::string>& changed) {
    if (event.mask & IN_Q_OVERFLOW) {
      report_failure("too many changes at once; some were not seen");
      return;
    }
    if (event.mask & IN_IGNORED) {
      // The kernel dropped this watch; erasing it keeps a reused descriptor number from mapping to
      // a stale folder.
      folders.erase(event.wd);
      return;
    }
    auto folder = folders.find(event.wd);
    if (folder == folders.end()) return;
    std::string path = folder->second;
    // len is zero for events about the watched folder itself, so the path is then the folder.
    if (event.len > 0) path += "/" + std::string(event.name);
    changed.push_back(path);
    bool new_folder = (event.mask & IN_ISDIR) && (event.mask & (IN_CREATE | IN_MOVED_TO));
    if (new_folder && !(folder->second == root && std::strcmp(event.name, ".tavo") == 0)) {
      // Everything already inside the new folder is reported, since entries made before its watch
      // existed produce no events.
      watch_tree(path, &changed);
    }
  }

  void run() {
    alignas(inotify_event) char buffer[64 * 1024];
    pollfd fds[2] = {{inotify_fd, POLLIN, 0}, {stop_fd, POLLIN, 0}};
    for (;;) {
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        report_failure(errno_reason(errno));
        return;
      }
      // Activity on the stop descriptor ends the loop even when inotify events are waiting; those
      // are dropped.
      if (fds[1].revents != 0) return;
      ssize_t length = ::read(inotify_fd, buffer, sizeof buffer);
      if (length < 0) {
        if (errno == EINTR || errno == EAGAIN) continue;
        report_failure(errno_reason(errno));
        return;
      }
      std::vector<std::string> changed;
      for (ssize_t offset = 0; offset < length;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
        handle(*event, changed);
        // Each record is the fixed header plus len bytes of padded name: a 16-byte header with len
        // 16 advances the offset by 32.
        offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
      if (!changed.empty()) sink(WatchChange{std::move(changed)});
    }
  }
};

vault::Result<std::unique_ptr<DirectoryWatch>> DirectoryWatch::start(const std::string& root,
                                                                     Sink sink) {
  auto unavailable = [](int number) {
    return std::unexpected(vault::VaultError::make(
        vault::VaultErrorCode::VaultUnavailable,
        "This Vault could not be watched for changes: " + errno_reason(number)));
  };
  auto state = std::make_unique<State>();
  state->root = root;
  state->sink = std::move(sink);
  state->inotify_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (state->inotify_fd < 0) return unavailable(errno);
  state->stop_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (state->stop_fd < 0) return unavailable(errno);
  if (int failed = state->watch_tree(root, nullptr); failed != 0) return unavailable(failed);
  // The thread holds a raw pointer; the returned DirectoryWatch owns State and joins the thread
  // before State is freed.
  State* raw = state.get();
  state->reader = std::thread([raw] { raw->run(); });
  return std::unique_ptr<DirectoryWatch>(new DirectoryWatch(std::move(state)));
}

DirectoryWatch::DirectoryWatch(std::unique_ptr<State> state) : state_(std::move(state)) {}

DirectoryWatch::~DirectoryWatch() {
  std::uint64_t one = 1;
  (void)!::write(state_->stop_fd, &one, sizeof one);
  if (state_->reader.joinable()) state_->reader.join();
}

}  // namespace tavo::desktop
