/*
 * Runs one scheduler thread per Vault, each deciding from freshly loaded settings when its next
 * sync is due and sleeping on a condition variable until then, until a request, or until a stop.
 * The first sync_now or vault_opened call with enabled settings starts the thread through ensure.
 * note_changed and sync_now set fields under the Vault's own mutex and then notify it. halt and
 * halt_soon take the Vault out of the map and stop its thread. After each run the loop records
 * success or failure, and publish builds a status record from the settings, the live state and the
 * stored attention, then passes it to the emitter. mutex_ guards only the two containers.
 */
#include "sync_service.h"

#include <algorithm>
#include <filesystem>

#include "sync_setup.h"

namespace tavo::desktop {
namespace {

using Clock = std::chrono::steady_clock;

// Waits after a failure the network or server may recover from: 30 s, doubling, at most
// 5 minutes.
std::chrono::seconds retry_delay(int failures) {
  // Doubles from 30 s once per failure after the first, stopping once it reaches 300. For example,
  // 1 failure gives 30 s, 3 give 120 s, and 5 give 480 s, which min cuts to 300 s. Zero or
  // negative counts give 30 s.
  int seconds = 30;
  for (int i = 1; i < failures && seconds < 300; ++i) seconds *= 2;
  return std::chrono::seconds(std::min(seconds, 300));
}

// Steady-clock points have no meaning as dates, so the delay is added to the wall clock from
// sync::now_ms to get the milliseconds reported as retryAt.
std::int64_t wall_ms_after(Clock::duration delay) {
  return sync::now_ms() + std::chrono::duration_cast<std::chrono::milliseconds>(delay).count();
}

}  // namespace

// State shared between a Vault's scheduler thread and the service's callers. vault_id and location
// are set in ensure before the thread starts. The scheduling, progress and failure fields are read
// and written under mutex.
struct SyncService::VaultSync {
  std::string vault_id;
  vault::VaultLocation location;
  std::mutex mutex;
  std::condition_variable_any wake;
  // Set by sync_now and cleared when the loop either takes the run or drops the request.
  bool now_requested = false;
  // A deletion choice waiting for the next run, which consumes it.
  std::optional<sync::DeletionChoice> choice;
  // The end of the quiet period after the latest change. Each note_changed pushes it later, and
  // each run clears it.
  std::optional<Clock::time_point> change_due;
  Clock::time_point last_run{};
  // While false, the next pass makes a sync due at once, which gives the sync when the Vault
  // opens.
  bool ran_once = false;
  bool syncing = false;
  sync::SyncProgress progress;
  std::optional<sync::SyncFailure> failure;
  int failures_in_row = 0;
  // Wall-clock milliseconds. It is set only after a retryable failure and also marks, for the
  // loop, that a retry is scheduled.
  std::optional<std::int64_t> retry_at_ms;
  std::jthread thread;
};

SyncService::SyncService(std::string app_data_dir, Emitter emit)
    : app_data_dir_(std::move(app_data_dir)), emit_(std::move(emit)) {}

// Takes both containers under the lock, then asks every thread to stop before joining any, so the
// threads wind down together. Joining happens outside mutex_ because a stopping thread's publish
// locks mutex_.
SyncService::~SyncService() {
  std::map<std::string, std::shared_ptr<VaultSync>> vaults;
  std::vector<std::shared_ptr<VaultSync>> stopping;
  {
    std::lock_guard lock(mutex_);
    vaults.swap(vaults_);
    stopping.swap(stopping_);
  }
  // States in stopping_ came from halt_soon, already told to stop; they are joined here with the
  // rest.
  for (auto& [id, state] : vaults) stopping.push_back(state);
  for (auto& state : stopping) {
    state->thread.request_stop();
    state->wake.notify_all();
  }
  for (auto& state : stopping) {
    if (state->thread.joinable()) state->thread.join();
  }
}

std::shared_ptr<SyncService::VaultSync> SyncService::ensure(const vault::VaultLocation& vault) {
  std::lock_guard lock(mutex_);
  // operator[] inserts an empty pointer for a new id, so a thread is created once per id. A later
  // call for the same id returns the existing state and keeps its first location.
  auto& state = vaults_[vault.vault_id];
  if (!state) {
    state = std::make_shared<VaultSync>();
    state->vault_id = vault.vault_id;
    state->location = vault;
    // The lambda holds its own shared_ptr, so the state outlives its removal from vaults_ until
    // the thread ends. `this` must outlive the thread, which the destructor's joins ensure.
    state->thread = std::jthread([this, state](std::stop_token stop) { loop(state, stop); });
  }
  return state;
}

void SyncService::vault_opened(const vault::VaultLocation& vault) {
  auto settings = sync::load_sync_settings(app_data_dir_, vault.vault_id);
  // A failed load, absent settings or disabled sync leaves the Vault without a scheduler.
  if (settings && *settings && (*settings)->enabled) ensure(vault);
}

void SyncService::vault_closed(const std::string& vault_id) { halt(vault_id); }

// Does not join, so it can run on a thread that must not block. The state is parked in stopping_
// so the destructor can join it.
void SyncService::halt_soon(const std::string& vault_id) {
  std::lock_guard lock(mutex_);
  auto found = vaults_.find(vault_id);
  if (found == vaults_.end()) return;
  found->second->thread.request_stop();
  found->second->wake.notify_all();
  stopping_.push_back(found->second);
  vaults_.erase(found);
}

// The entry is erased before the join, and the join happens outside mutex_, because the stopping
// thread's publish locks mutex_. This must not run on the Vault's own scheduler thread, which
// would be joining itself.
void SyncService::halt(const std::string& vault_id) {
  std::shared_ptr<VaultSync> state;
  {
    std::lock_guard lock(mutex_);
    auto found = vaults_.find(vault_id);
    if (found == vaults_.end()) return;
    state = found->second;
    vaults_.erase(found);
  }
  state->thread.request_stop();
  state->wake.notify_all();
  state->thread.join();
}

// Ignored for Vaults without a scheduler. Edits every 2 s keep moving change_due 4 s ahead, so the
// sync waits until 4 s pass with no change.
void SyncService::note_changed(const std::string& vault_id) {
  std::shared_ptr<VaultSync> state;
  {
    std::lock_guard lock(mutex_);
    auto found = vaults_.find(vault_id);
    if (found == vaults_.end()) return;
    state = found->second;
  }
  {
    std::lock_guard lock(state->mutex);
    // A sync's own writes come back as changes too; the sync that follows finds nothing
    // to do and costs one listing.
    state->change_due = Clock::now() + kChangeDelay;
  }
  state->wake.notify_all();
}

// ensure starts a scheduler whatever the settings. The loop then drops the request when no
// settings are stored, or when they are paused and no deletion choice was given; otherwise it runs
// even if enabled is false.
void SyncService::sync_now(const vault::VaultLocation& vault,
                           std::optional<sync::DeletionChoice> choice) {
  auto state = ensure(vault);
  {
    std::lock_guard lock(state->mutex);
    state->now_requested = true;
    // A request without a choice leaves an earlier choice that is still waiting in place.
    if (choice) state->choice = choice;
  }
  state->wake.notify_all();
}

// Settings are reloaded on every pass, so changes made elsewhere take effect at the next wake. For
// example, with a 15-minute interval, a last run at T and 2 retryable failures in a row, the sync
// is due at T+60 s, or sooner if change_due is earlier.
void SyncService::loop(std::shared_ptr<VaultSync> state, std::stop_token stop) {
  const std::string& app_data_dir = app_data_dir_;
  while (!stop.stop_requested()) {
    auto stored = sync::load_sync_settings(app_data_dir, state->vault_id);
    std::optional<sync::SyncSettings> settings =
        stored && *stored ? std::optional(**stored) : std::nullopt;
    std::optional<sync::DeletionChoice> choice;
    {
      std::unique_lock lock(state->mutex);
      bool active = settings && settings->enabled && !settings->paused;
      Clock::time_point due = Clock::time_point::max();
      if (active) {
        due = state->ran_once ? state->last_run + std::chrono::minutes(settings->interval_minutes)
                              : Clock::now();
        if (state->change_due) due = std::min(due, *state->change_due);
        // The retry delay is recomputed from failures_in_row against the steady clock; retry_at_ms
        // only marks that a retry applies.
        if (state->failure && state->failure->retryable && state->retry_at_ms) {
          due = std::min(due, state->last_run + retry_delay(state->failures_in_row));
        }
      }
      if (!state->now_requested) {
        if (due == Clock::time_point::max()) {
          // The stop_token overload of condition_variable_any also returns on request_stop. When
          // it returns, continue reloads the settings before deciding again.
          state->wake.wait(lock, stop, [&] { return state->now_requested; });
          continue;  // settings may have changed; look again
        }
        if (Clock::now() < due) {
          // This returns on a request, a stop or the deadline. After a timeout, continue
          // recomputes due, finds it has passed and falls through to run.
          state->wake.wait_until(lock, stop, due, [&] { return state->now_requested; });
          continue;
        }
      }
      // The request is dropped here; a waiting choice stays for a later run.
      if (!settings || (settings->paused && !state->choice)) {
        state->now_requested = false;
        continue;
      }
      state->now_requested = false;
      // The run about to start covers the pending changes, so their timer is cleared.
      state->change_due.reset();
      choice = std::exchange(state->choice, std::nullopt);
      state->syncing = true;
      // Cleared so status does not show the previous run's counts.
      state->progress = {};
    }
    // Called with state->mutex released, because status locks that same non-recursive mutex.
    publish(state->vault_id);
    auto password = stored_password(*settings);
    // Starts as a no-password failure, so a missing password is recorded and counted like any
    // other failed run.
    sync::SyncOutcome<sync::SyncReport> result = std::unexpected(sync::failures::no_password());
    if (password) {
      auto last_publish = Clock::now();
      // Progress is stored on every callback but published at most about every 150 ms. The last
      // callback returns true once a stop is requested, which lets run_sync end early.
      sync::SyncContext context{
          state->location,
          *settings,
          *password,
          choice,
          [&](const sync::SyncProgress& progress) {
            {
              std::lock_guard lock(state->mutex);
              state->progress = progress;
            }
            if (Clock::now() - last_publish > std::chrono::milliseconds(150)) {
              last_publish = Clock::now();
              publish(state->vault_id);
            }
          },
          {},
          [&stop] { return stop.stop_requested(); }};
      result = sync::run_sync(context);
    }
    {
      std::lock_guard lock(state->mutex);
      state->syncing = false;
      state->ran_once = true;
      state->last_run = Clock::now();
      // A stopped run keeps the earlier failure and counters unchanged.
      if (!result && result.error().code == sync::failure_codes::kStopped) {
        // Halted on purpose (the Vault closes, sync stops): nothing went wrong.
      } else if (result) {
        state->failure.reset();
        state->failures_in_row = 0;
        state->retry_at_ms.reset();
      } else {
        state->failure = result.error();
        ++state->failures_in_row;
        // The retry uses the new count: a third failure in a row schedules 120 s from now. A
        // non-retryable failure leaves no retry time, so the loop waits for the interval or a
        // request.
        state->retry_at_ms = result.error().retryable
                                 ? std::optional(wall_ms_after(retry_delay(state->failures_in_row)))
                                 : std::nullopt;
      }
    }
    // Publishes again so the page sees syncing end and the outcome.
    publish(state->vault_id);
  }
}

// Without a running scheduler, only the stored settings and attention contribute. The phase is
// checked in this order: syncing, paused, attention, offline, then idle. So a non-retryable
// failure shows as attention, while a retryable one with nothing else pending shows as offline
// with retryAt.
nlohmann::ordered_json SyncService::status(const std::string& vault_id,
                                           const std::optional<std::string>& root) {
  const std::string& app_data_dir = app_data_dir_;
  auto stored = sync::load_sync_settings(app_data_dir, vault_id);
  std::optional<sync::SyncSettings> settings =
      stored && *stored ? std::optional(**stored) : std::nullopt;
  std::shared_ptr<VaultSync> state;
  {
    std::lock_guard lock(mutex_);
    if (auto found = vaults_.find(vault_id); found != vaults_.end()) state = found->second;
  }
  bool syncing = false;
  sync::SyncProgress progress;
  std::optional<sync::SyncFailure> failure;
  std::optional<std::int64_t> retry_at;
  if (state) {
    std::lock_guard lock(state->mutex);
    syncing = state->syncing;
    progress = state->progress;
    failure = state->failure;
    retry_at = state->retry_at_ms;
  }
  sync::Attention attention = sync::read_attention(app_data_dir, vault_id);
  // A live failure takes precedence; the stored one is used only when none is live.
  if (!failure) failure = attention.failure;
  nlohmann::ordered_json items = nlohmann::ordered_json::array();
  for (const sync::ConflictCopy& conflict : attention.conflicts) {
    // Settled once the writer has moved the copy away (to the Trash, after a review).
    if (!root || !std::filesystem::exists(*root + "/" + conflict.copy_path)) continue;
    items.push_back(
        {{"id", "conflict:" + conflict.copy_path},
         {"kind", "conflict"},
         {"path", conflict.path},
         {"copyPath", conflict.copy_path},
         {"message", "Both machines changed " + conflict.path + ". The other version was kept as " +
                         conflict.copy_path + "."}});
  }
  if (!attention.missing_on_server.empty()) {
    items.push_back(
        {{"id", "deletions"},
         {"kind", "deletions"},
         {"count", attention.missing_on_server.size()},
         {"message", sync::deletion_guard_message(attention.missing_on_server.size())}});
  }
  // Retryable failures produce no item; they show only through the offline phase.
  if (failure && !failure->retryable) {
    items.push_back({{"id", "failure:" + failure->code},
                     {"kind", "failure"},
                     {"code", failure->code},
                     {"message", failure->message},
                     {"canCreateFolder", failure->can_create_folder}});
  }
  std::string phase = "off";
  if (settings && settings->enabled) {
    if (syncing)
      phase = "syncing";
    else if (settings->paused)
      phase = "paused";
    else if (!items.empty())
      phase = "attention";
    else if (failure && failure->retryable)
      phase = "offline";
    else
      phase = "idle";
  }
  nlohmann::ordered_json out;
  out["vaultId"] = vault_id;
  // True whenever settings are stored, even when sync is disabled.
  out["configured"] = settings.has_value();
  out["enabled"] = settings ? settings->enabled : false;
  out["paused"] = settings ? settings->paused : false;
  out["phase"] = phase;
  // A timestamp of 0 or less is reported as null.
  out["lastSyncedAt"] = settings && settings->last_synced_at > 0
                            ? nlohmann::ordered_json(settings->last_synced_at)
                            : nlohmann::ordered_json(nullptr);
  out["progress"] = syncing
                        ? nlohmann::ordered_json{{"done", progress.done}, {"total", progress.total}}
                        : nlohmann::ordered_json(nullptr);
  out["retryAt"] = phase == "offline" && retry_at ? nlohmann::ordered_json(*retry_at)
                                                  : nlohmann::ordered_json(nullptr);
  out["attention"] = std::move(items);
  return out;
}

// The root comes from the running scheduler's location. Once a Vault has been halted it is absent,
// so its conflicts drop out of the record. The lock is released before status, which locks mutex_
// again.
void SyncService::publish(const std::string& vault_id) {
  std::optional<std::string> root;
  {
    std::lock_guard lock(mutex_);
    if (auto found = vaults_.find(vault_id); found != vaults_.end()) {
      root = found->second->location.root;
    }
  }
  if (emit_) emit_(kSyncProgressEvent, status(vault_id, root));
}

}  // namespace tavo::desktop
