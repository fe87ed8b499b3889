// One TAVO per desktop session: the application's name on the session bus (GApplication),
// the files and activations a later start hands to the running one, and that hand-over.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gio/gio.h>

#include "gobject_ptr.h"

namespace tavo::desktop {

// A file a later start asked for: its local path, or, when it named no local file, the
// address it gave.
struct HandedFile {
  std::optional<std::string> path;
  std::string address;
};

struct InstanceHandlers {
  // Files handed over, with the launcher's start-up notification id ("" when none).
  std::function<void(std::vector<HandedFile> files, const std::string& startup_id)> open;
  // A later start without files: the window comes forward.
  std::function<void(const std::string& startup_id)> activate;
};

class SingleInstance {
 public:
  enum class Role {
    // No session bus, or a run that must not share: this process is on its own.
    Alone,
    // Owns the name: later starts hand their files to this process.
    Primary,
    // Another TAVO owns the name: this process hands its files over and ends.
    Remote,
  };

  // Claims the application id on the session bus. Without a reachable session bus nothing
  // is tried (a bus would otherwise be started for it). With `may_hand_over` false (a run
  // driven by automation) the process never becomes Remote: it is Primary when the name is
  // free and Alone otherwise.
  static SingleInstance claim(std::string_view application_id, bool may_hand_over);

  Role role() const { return role_; }
  // Primary only: the handlers run on the main loop, from when the loop runs.
  void listen(InstanceHandlers handlers);
  // Remote only: hands the files (absolute paths) to the running TAVO, or brings its window
  // forward when there are none. The error text when the message could not be sent.
  std::optional<std::string> hand_over(const std::vector<std::string>& paths);

  SingleInstance(SingleInstance&&) noexcept = default;
  SingleInstance& operator=(SingleInstance&&) noexcept = default;
  ~SingleInstance();

 private:
  SingleInstance() = default;

  Role role_ = Role::Alone;
  GObjectPtr<GApplication> application_;
  std::unique_ptr<InstanceHandlers> handlers_;
};

// Whether a session bus can be reached without starting one: DBUS_SESSION_BUS_ADDRESS, or
// the bus socket in XDG_RUNTIME_DIR.
bool session_bus_reachable();

}  // namespace tavo::desktop
