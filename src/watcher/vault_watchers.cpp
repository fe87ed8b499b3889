/*
 * Keeps one watcher per Vault id. Each entry pairs a DirectoryWatch with a Channel that its sink
 * fills from the platform thread. A detached worker drains the channel, converts paths to
 * Vault-relative form and emits them once the channel stays quiet. Ending an entry destroys the
 * watch first, which joins its thread, then closes the channel so the worker returns. A mutex
 * guards the entry list, and platform watchers are ended outside it.
 */
#include "vault_watchers.h"

#include <condition_variable>
#include <deque>
#include <set>
#include <thread>

#include "directory_watch.h"
#include "paths.h"
#include "unicode_text.h"

namespace tavo::desktop {

namespace {

// The notification channel between a platform watcher and its worker thread.
class Channel {
 public:
  enum class Wait { Received, TimedOut, Closed };

  void send(WatchNotification notification) {
    {
      std::lock_guard lock(mutex_);
      // Late sends after a close are dropped, so nothing queues for a worker that has already
      // returned.
      if (closed_) return;
      queue_.push_back(std::move(notification));
    }
    ready_.notify_one();
  }

  void close() {
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
    }
    ready_.notify_one();
  }

  // Queued notifications are taken before a close is noticed.
  Wait receive(std::chrono::milliseconds timeout, WatchNotification& out) {
    std::unique_lock lock(mutex_);
    // Each call waits a full timeout afresh, so every notification restarts the quiet period. With
    // a 250 ms period, changes arriving every 100 ms are emitted only after they stop.
    ready_.wait_for(lock, timeout, [&] { return !queue_.empty() || closed_; });
    if (!queue_.empty()) {
      out = std::move(queue_.front());
      queue_.pop_front();
      return Wait::Received;
    }
    return closed_ ? Wait::Closed : Wait::TimedOut;
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<WatchNotification> queue_;
  bool closed_ = false;
};

nlohmann::ordered_json changed_payload(const std::string& vault_id,
                                       const std::set<std::string>& paths) {
  nlohmann::ordered_json payload;
  payload["vaultId"] = vault_id;
  payload["paths"] = nlohmann::ordered_json::array();
  for (const auto& path : paths) payload["paths"].push_back(path);
  return payload;
}

void run_worker(std::shared_ptr<Channel> channel, EventEmitter emitter, std::string vault_id,
                std::string root, std::chrono::milliseconds quiet_period) {
  std::set<std::string> pending;  // byte order, no duplicates
  WatchNotification notification;
  for (;;) {
    switch (channel->receive(quiet_period, notification)) {
      case Channel::Wait::Received:
        if (auto* change = std::get_if<WatchChange>(&notification)) {
          for (const auto& path : change->absolute_paths) {
            if (auto relative = vault_relative_form(root, path)) pending.insert(*relative);
          }
        } else {
          // A failure is passed on at once as a change with no paths, and whatever is pending
          // stays pending.
          emitter(kVaultChangedEvent, changed_payload(vault_id, {}));
        }
        break;
      case Channel::Wait::TimedOut:
        if (!pending.empty()) {
          emitter(kVaultChangedEvent, changed_payload(vault_id, pending));
          pending.clear();
        }
        break;
      case Channel::Wait::Closed:
        return;  // whatever is pending is dropped with the watcher
    }
  }
}

}  // namespace

struct VaultWatchers::Entry {
  std::string vault_id;
  std::shared_ptr<Channel> channel;
  std::unique_ptr<DirectoryWatch> watch;

  ~Entry() {
    watch.reset();  // joins the platform thread: nothing more is sent
    channel->close();
  }
};

std::optional<std::string> vault_relative_form(std::string_view root, std::string_view path) {
  if (!vault::is_inside(root, path)) return std::nullopt;
  // rest begins after the root. With root /v and path /v/a//b, when is_inside accepts them, rest
  // is /a//b, the names are a and b, and the result is a/b.
  std::string_view rest = path.substr(std::min(path.size(), root.size()));
  std::vector<std::string_view> names;
  std::size_t start = 0;
  // The condition is <= so the name after the last separator is split off. Empty names from
  // repeated or trailing separators are skipped.
  while (start <= rest.size()) {
    std::size_t end = rest.find('/', start);
    if (end == std::string_view::npos) end = rest.size();
    if (end > start) names.push_back(rest.substr(start, end - start));
    start = end + 1;
  }
  if (names.empty()) return std::nullopt;
  if (names.front() == vault::kControlDirectoryName) return std::nullopt;
  std::string joined;
  for (auto name : names) {
    if (name == "." || name == "..") return std::nullopt;
    // A name that to_valid_utf8 would alter is rejected rather than reported in repaired form.
    if (vault::to_valid_utf8(name) != name) return std::nullopt;
    if (!joined.empty()) joined.push_back('/');
    joined.append(name);
  }
  return joined;
}

VaultWatchers::VaultWatchers(EventEmitter emitter, std::chrono::milliseconds quiet_period)
    : emitter_(std::move(emitter)), quiet_period_(quiet_period) {}

VaultWatchers::~VaultWatchers() {
  std::lock_guard lock(mutex_);
  // Clearing ends each platform watcher and closes each channel; the detached workers then return
  // by themselves.
  entries_.clear();
}

vault::Status VaultWatchers::start(const std::string& vault_id, const std::string& root) {
  // Stopping first leaves at most one entry per id. If the new watch then fails, the id has no
  // watcher at all.
  stop(vault_id);
  auto channel = std::make_shared<Channel>();
  auto watch = DirectoryWatch::start(
      root, [channel](WatchNotification notification) { channel->send(std::move(notification)); });
  if (!watch) return std::unexpected(watch.error());
  // The worker is never joined: it ends by itself once its channel is closed and drained.
  std::thread(run_worker, channel, emitter_, vault_id, root, quiet_period_).detach();
  auto entry = std::make_unique<Entry>();
  entry->vault_id = vault_id;
  entry->channel = std::move(channel);
  entry->watch = std::move(*watch);
  std::lock_guard lock(mutex_);
  entries_.push_back(std::move(entry));
  return {};
}

void VaultWatchers::stop(const std::string& vault_id) {
  std::vector<std::unique_ptr<Entry>> removed;
  {
    std::lock_guard lock(mutex_);
    for (auto it = entries_.begin(); it != entries_.end();) {
      if ((*it)->vault_id == vault_id) {
        removed.push_back(std::move(*it));
        it = entries_.erase(it);
      } else {
        ++it;
      }
    }
  }
  // Destroying entries joins platform threads; doing that under the lock would stall start, stop
  // and running_count meanwhile.
  removed.clear();  // ends the platform watchers outside the lock
}

std::size_t VaultWatchers::running_count() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

}  // namespace tavo::desktop
