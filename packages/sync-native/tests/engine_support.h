// Two machines for the engine tests: each a data folder and a Vault of its own, syncing one
// folder on a real server; and the checks that nothing either machine wrote was lost.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "engine/sync_engine.h"
#include "operations/vault_registry.h"
#include "temp_dir.h"
#include "webdav_server.h"

namespace tavo::sync::testing {

class Machine {
 public:
  // `server_url` is the WebDAV root; the Vault syncs with `remote_folder` below it.
  Machine(std::string name, const std::string& server_url, const std::string& remote_folder,
          const WebDavServer& server);

  SyncOutcome<SyncReport> sync(std::optional<DeletionChoice> choice = std::nullopt,
                               std::function<void(std::string_view)> on_step = {},
                               std::function<bool()> stop_requested = {});
  // Points this machine at another address (a fault proxy, say).
  void use_address(const std::string& server_url);

  void write(const std::string& path, const std::string& bytes) const;
  std::optional<std::string> read(const std::string& path) const;
  void remove(const std::string& path) const;
  void rename(const std::string& from, const std::string& to) const;
  // Every file of the Vault (outside .tavo) with its bytes.
  std::map<std::string, std::string> files() const;

  const vault::VaultLocation& location() const { return location_; }
  const std::string& root() const { return location_.root; }
  const std::string& name() const { return name_; }

 private:
  std::string name_;
  vault::testing::TempDir data_;
  vault::testing::TempDir folder_;
  std::unique_ptr<vault::VaultRegistry> registry_;
  vault::VaultLocation location_;
  SyncSettings settings_;
  std::string password_;
};

// The files of a server folder as they are on its disk.
std::map<std::string, std::string> server_files(const WebDavServer& server,
                                                const std::string& remote_folder);
// Every file that was put in the desktop's Trash during the tests, by content.
std::set<std::string> trashed_contents();
// A remote folder name no other test uses.
std::string fresh_remote_folder();
// Makes the remote folder on the server.
void make_remote_folder(const WebDavServer& server, const std::string& remote_folder);

}  // namespace tavo::sync::testing
