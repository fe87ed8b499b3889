/*
 * Test helpers that give each simulated machine its own data directory, registry, Vault and saved
 * sync settings, then run the real sync through run_sync. Machine edits files directly in its
 * Vault root, and files() reads them back while skipping .tavo. That lets comparisons with
 * server_files, which reads the server's storage straight from disk, cover user files only.
 * trashed_contents reads the Trash under the tests' own data home, which main sets as
 * XDG_DATA_HOME before any test runs.
 */
#include "engine_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "operations/lifecycle.h"
#include "webdav/webdav_client.h"

namespace tavo::sync::testing {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The tests' own data home, so the Trash they fill is theirs (set before GLib reads it).
vault::testing::TempDir& data_home() {
  // The directory is static, so one home lives for the whole run and every Machine shares it.
  static vault::testing::TempDir home("tavo-sync-home");
  return home;
}

}  // namespace

Machine::Machine(std::string name, const std::string& server_url, const std::string& remote_folder,
                 const WebDavServer& server)
    : name_(std::move(name)), data_("tavo-sync-data"), folder_("tavo-sync-vault") {
  // Each Machine owns its registry and Vault; a creation failure throws, which fails the test that
  // built it.
  registry_ = std::make_unique<vault::VaultRegistry>(data_.path());
  auto created = vault::vault_create(*registry_, folder_.path());
  if (!created) throw std::runtime_error("the test Vault could not be made");
  location_ = *registry_->locate(created->descriptor.vault_id);
  settings_.server_address = server_url;
  settings_.user_name = server.user();
  settings_.remote_folder = remote_folder;
  settings_.device_name = name_;
  settings_.enabled = true;
  password_ = server.password();
  // The normalised form is what gets stored and used; a rejection throws with its message.
  auto normal = normalise_settings(settings_);
  if (!normal) throw std::runtime_error(normal.error());
  settings_ = *normal;
  (void)save_sync_settings(data_.path(), location_.vault_id, settings_);
}

void Machine::use_address(const std::string& server_url) {
  settings_.server_address = server_url;
  // The result is dereferenced without a check, so the new address must normalise.
  settings_ = *normalise_settings(settings_);
}

SyncOutcome<SyncReport> Machine::sync(std::optional<DeletionChoice> choice,
                                      std::function<void(std::string_view)> on_step,
                                      std::function<bool()> stop_requested) {
  // A fresh context is built from the current fields on each call, so an address changed by
  // use_address applies to the next sync.
  SyncContext context{
      location_, settings_, password_, choice, {}, std::move(on_step), std::move(stop_requested)};
  return run_sync(context);
}

void Machine::write(const std::string& path, const std::string& bytes) const {
  fs::path target = fs::path(root()) / path;
  fs::create_directories(target.parent_path());
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::optional<std::string> Machine::read(const std::string& path) const {
  fs::path target = fs::path(root()) / path;
  if (!fs::is_regular_file(target)) return std::nullopt;
  return read_file(target);
}

void Machine::remove(const std::string& path) const { fs::remove(fs::path(root()) / path); }

void Machine::rename(const std::string& from, const std::string& to) const {
  fs::create_directories((fs::path(root()) / to).parent_path());
  fs::rename(fs::path(root()) / from, fs::path(root()) / to);
}

std::map<std::string, std::string> Machine::files() const {
  std::map<std::string, std::string> out;
  for (auto it = fs::recursive_directory_iterator(root()); it != fs::recursive_directory_iterator();
       ++it) {
    std::string relative = fs::relative(it->path(), root()).string();
    // Only the top-level .tavo is matched, and recursion into it is stopped so nothing inside it
    // is compared.
    if (relative == ".tavo") {
      it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file()) out[relative] = read_file(it->path());
  }
  return out;
}

std::map<std::string, std::string> server_files(const WebDavServer& server,
                                                const std::string& remote_folder) {
  std::map<std::string, std::string> out;
  // remote_folder starts with '/', which is dropped so it joins under data_root instead of
  // replacing it.
  fs::path base = fs::path(server.data_root()) / remote_folder.substr(1);
  if (!fs::exists(base)) return out;
  for (auto& entry : fs::recursive_directory_iterator(base)) {
    if (entry.is_regular_file())
      out[fs::relative(entry.path(), base).string()] = read_file(entry.path());
  }
  return out;
}

std::set<std::string> trashed_contents() {
  std::set<std::string> out;
  fs::path trash = fs::path(data_home().path()) / "Trash" / "files";
  if (!fs::exists(trash)) return out;
  for (auto& entry : fs::recursive_directory_iterator(trash)) {
    if (entry.is_regular_file()) out.insert(read_file(entry.path()));
  }
  return out;
}

std::string fresh_remote_folder() {
  static std::atomic<int> counter{0};
  // The pid plus the counter keeps folders distinct both within one run and across runs sharing a
  // server.
  return "/vault-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
}

void make_remote_folder(const WebDavServer& server, const std::string& remote_folder) {
  // The folder URL ends in '/', and make_synced_folder creates each missing level.
  WebDavClient client(server.base_url() + remote_folder.substr(1) + "/", server.user(),
                      server.password());
  if (!client.make_synced_folder()) throw std::runtime_error("the remote folder was not made");
}

}  // namespace tavo::sync::testing

// Set before any test runs so that Trash moves land under data_home(), which trashed_contents
// reads.
int main(int argc, char** argv) {
  ::setenv("XDG_DATA_HOME", tavo::sync::testing::data_home().path().c_str(), 1);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
