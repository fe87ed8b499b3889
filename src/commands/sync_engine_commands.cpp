// The commands that drive the sync engine from the Studio: setup, the connection test,
// browsing the server's folders, start, stop, forget, sync now, pause, resume, status,
// the deletion guard's choice and the history. Failures reject with {code, message}.
#include "command_support.h"
#include "engine/sync_records.h"
#include "settings/sync_settings.h"
#include "sync/sync_service.h"
#include "sync/sync_setup.h"
#include "sync_state/base_cache.h"
#include "sync_state/store.h"
#include "webdav/webdav_client.h"

namespace tavo::desktop {
namespace {

using sync::SyncFailure;

// Every rejection made by add_sync_task has this two-field shape; the can-create-folder flag only
// appears in the connection test's resolved answer.
Json failure_json(const SyncFailure& failure) {
  return Json{{"code", failure.code}, {"message", failure.message}};
}

// The root under which the sync settings, state, cache, history and attention files are addressed
// by Vault id.
const std::string& data_dir(CommandContext& context) { return registry_of(context).app_data_dir(); }

SyncService& service_of(CommandContext& context) { return context.state.get<SyncService>(); }

// The Vault's root is passed only when the registry's lookup finds one, otherwise nullopt, so a
// status can be answered for a Vault that is not open.
Json status_of(CommandContext& context, const std::string& vault_id) {
  auto root = registry_of(context).lookup(vault_id);
  return Json(service_of(context).status(vault_id, root ? std::optional(*root) : std::nullopt));
}

// Syncing needs the Vault open in this window.
std::expected<vault::VaultLocation, SyncFailure> open_vault(CommandContext& context,
                                                            const std::string& vault_id) {
  // A Vault the registry cannot locate fails as a local I/O failure, so the commands that start a
  // run reject instead of syncing a closed Vault.
  auto vault = registry_of(context).locate(vault_id);
  if (!vault) return std::unexpected(sync::failures::local_io("the Vault", "it is not open."));
  return *vault;
}

// Folds a failed read and a read that found no settings into the same nullopt, so callers treat an
// unreadable settings file as not configured.
std::optional<sync::SyncSettings> load(CommandContext& context, const std::string& vault_id) {
  auto stored = sync::load_sync_settings(data_dir(context), vault_id);
  return stored && *stored ? std::optional(**stored) : std::nullopt;
}

// The settings a connection test or a folder browse uses: what the form holds, with the
// stored password when the form leaves it empty.
struct Connection {
  // Normalised from the form's server, user and folder.
  sync::SyncSettings settings;
  // The password the client sends: the form's, or the stored one.
  std::string password;
};

std::expected<Connection, SyncFailure> connection_from(const Json& json, CommandContext& context,
                                                       const std::string& vault_id,
                                                       const std::string& folder) {
  // The device name is filled with a fixed text; the form's own device name is not read here.
  sync::SyncSettings wanted;
  wanted.server_address = json.value("serverAddress", "");
  wanted.user_name = json.value("userName", "");
  wanted.remote_folder = folder;
  wanted.device_name = "this machine";
  auto normal = sync::normalise_settings(wanted);
  if (!normal) return std::unexpected(sync::failures::invalid_settings(normal.error()));
  std::optional<std::string> password;
  // Only a string counts as a given password; a missing field or any other type leaves it unset.
  if (auto given = json.find("password"); given != json.end() && given->is_string()) {
    password = given->get<std::string>();
  }
  // The stored password is reused only when the stored server address and user name equal the
  // normalised ones. Example: an empty field with the same server and user uses the stored
  // password; a different user does not.
  if (!password || password->empty()) {
    auto stored = load(context, vault_id);
    if (stored && stored->server_address == normal->server_address &&
        stored->user_name == normal->user_name) {
      password = stored_password(*stored);
    }
  }
  // no_password is returned only when the field was absent or not a string and nothing stored
  // matched; a given empty text with no stored match goes on as an empty password.
  if (!password) return std::unexpected(sync::failures::no_password());
  return Connection{*normal, *password};
}

// Runs `work` with the Vault id read, on the pool for waiting work.
template <class Work>
void add_sync_task(Dispatcher& dispatcher, const char* name, ExecutionClass execution, Work work) {
  // The whole argument object is passed to work with the Vault id already read; a value resolves,
  // a failure rejects through failure_json. Each command picks its own execution class.
  dispatcher.add(name, execution,
                 [name, work](const Json& json, CommandContext& context, Responder& responder) {
                   Arguments args(name, json);
                   TAVO_READ_ARGUMENT(vault_id, args.text("vaultId"));
                   std::expected<Json, SyncFailure> result = work(json, context, *vault_id);
                   if (!result) {
                     responder.reject(failure_json(result.error()));
                   } else {
                     responder.resolve(std::move(*result));
                   }
                 });
}

// Load, change, save, then read a fresh status. With no settings the change is never applied and
// nothing is saved; a save failure rejects as a local I/O failure.
std::expected<Json, SyncFailure> change_settings(
    CommandContext& context, const std::string& vault_id,
    const std::function<void(sync::SyncSettings&)>& change) {
  auto settings = load(context, vault_id);
  if (!settings) return std::unexpected(sync::failures::not_configured());
  change(*settings);
  if (auto saved = sync::save_sync_settings(data_dir(context), vault_id, *settings); !saved) {
    return std::unexpected(sync::failures::local_io("the sync settings", saved.error()));
  }
  return status_of(context, vault_id);
}

}  // namespace

void register_sync_engine_commands(Dispatcher& dispatcher) {
  add_sync_task(dispatcher, "sync_settings_read", ExecutionClass::Task,
                [](const Json&, CommandContext& context,
                   const std::string& vault_id) -> std::expected<Json, SyncFailure> {
                  // An unconfigured Vault gives setup_json nullopt, so this read resolves for any
                  // Vault id.
                  return Json(setup_json(load(context, vault_id)));
                });

  add_sync_task(
      dispatcher, "sync_settings_write", ExecutionClass::Task,
      [](const Json& json, CommandContext& context,
         const std::string& vault_id) -> std::expected<Json, SyncFailure> {
        auto previous = load(context, vault_id);
        // Starting from the previous settings keeps the fields the form does not send; server,
        // user, folder and device name are overwritten, with empty texts or "/" when missing.
        sync::SyncSettings wanted = previous.value_or(sync::SyncSettings{});
        wanted.server_address = json.value("serverAddress", "");
        wanted.user_name = json.value("userName", "");
        wanted.remote_folder = json.value("remoteFolder", "/");
        wanted.device_name = json.value("deviceName", "");
        if (auto minutes = json.find("intervalMinutes");
            minutes != json.end() && minutes->is_number_integer()) {
          wanted.interval_minutes = minutes->get<int>();
        }
        auto normal = sync::normalise_settings(wanted);
        if (!normal) return std::unexpected(sync::failures::invalid_settings(normal.error()));
        auto given = json.find("password");
        // Anything other than "session", including a missing field, keeps the password in the
        // keyring.
        bool in_keyring = json.value("keepPassword", "keyring") != "session";
        // A new password is kept for the normalised server and user before the settings are saved;
        // if keeping it fails, the settings are not saved either.
        if (given != json.end() && given->is_string() && !given->get<std::string>().empty()) {
          if (auto kept = keep_password(*normal, given->get<std::string>(), in_keyring); !kept) {
            return std::unexpected(kept.error());
          }
        } else if (previous && (previous->server_address != normal->server_address ||
                                previous->user_name != normal->user_name)) {
          // The stored password belongs to the old server or user.
          if (auto old = stored_password(*previous)) {
            // The old password is kept again under the new server or user, in the place it was
            // kept before. Example: user name changed with an empty password field copies the old
            // password to the new user.
            if (auto kept = keep_password(*normal, *old, password_place(*previous) == "keyring");
                !kept) {
              return std::unexpected(kept.error());
            }
          }
        }
        // Saved only after the password handling succeeded; the answer shows the normalised
        // settings.
        if (auto saved = sync::save_sync_settings(data_dir(context), vault_id, *normal); !saved) {
          return std::unexpected(sync::failures::local_io("the sync settings", saved.error()));
        }
        return Json(setup_json(*normal));
      });

  add_sync_task(dispatcher, "sync_test_connection", ExecutionClass::Task,
                [](const Json& json, CommandContext& context,
                   const std::string& vault_id) -> std::expected<Json, SyncFailure> {
                  // A failure resolves rather than rejects, so the form can show the code, message
                  // and whether the folder can be created; failures from building the connection
                  // and from the server share this answer.
                  auto connection =
                      connection_from(json, context, vault_id, json.value("remoteFolder", "/"));
                  std::optional<SyncFailure> failure;
                  if (!connection) {
                    failure = connection.error();
                  } else {
                    sync::WebDavClient client(sync::synced_location(connection->settings),
                                              connection->settings.user_name, connection->password);
                    if (auto checked = client.check_folder(); !checked) failure = checked.error();
                  }
                  if (failure) {
                    return Json{{"ok", false},
                                {"code", failure->code},
                                {"message", failure->message},
                                {"canCreateFolder", failure->can_create_folder}};
                  }
                  return Json{{"ok", true},
                              {"code", "ok"},
                              {"message", "TAVO reached the folder on the server."},
                              {"canCreateFolder", false}};
                });

  add_sync_task(dispatcher, "sync_remote_folders", ExecutionClass::Task,
                [](const Json& json, CommandContext& context,
                   const std::string& vault_id) -> std::expected<Json, SyncFailure> {
                  // The folder to browse defaults to "/" and becomes the connection's remote
                  // folder, so listing with an empty path lists inside it.
                  std::string folder = json.value("folder", "/");
                  auto connection = connection_from(json, context, vault_id, folder);
                  if (!connection) return std::unexpected(connection.error());
                  sync::WebDavClient client(sync::synced_location(connection->settings),
                                            connection->settings.user_name, connection->password);
                  auto names = client.list_folders("");
                  if (!names) return std::unexpected(names.error());
                  // The normalised folder is returned so the form shows the path the listing was
                  // made for.
                  return Json{{"folder", connection->settings.remote_folder}, {"folders", *names}};
                });

  add_sync_task(dispatcher, "sync_create_remote_folder", ExecutionClass::Task,
                [](const Json& json, CommandContext& context,
                   const std::string& vault_id) -> std::expected<Json, SyncFailure> {
                  auto connection =
                      connection_from(json, context, vault_id, json.value("folder", "/"));
                  if (!connection) return std::unexpected(connection.error());
                  sync::WebDavClient client(sync::synced_location(connection->settings),
                                            connection->settings.user_name, connection->password);
                  // The folder built from the form's settings is created on the server; success
                  // answers an empty object.
                  if (auto made = client.make_synced_folder(); !made) {
                    return std::unexpected(made.error());
                  }
                  return Json::object();
                });

  add_sync_task(dispatcher, "sync_start", ExecutionClass::Immediate,
                [](const Json&, CommandContext& context,
                   const std::string& vault_id) -> std::expected<Json, SyncFailure> {
                  // Enabled and unpaused are saved before the Vault is checked, so a closed Vault
                  // still leaves sync enabled while the command rejects.
                  auto status = change_settings(context, vault_id, [](sync::SyncSettings& s) {
                    s.enabled = true;
                    s.paused = false;
                  });
                  if (!status) return status;
                  auto vault = open_vault(context, vault_id);
                  if (!vault) return std::unexpected(vault.error());
                  // The status is read after requesting the run, so the answer reflects the run
                  // just asked for.
                  service_of(context).sync_now(*vault);
                  return status_of(context, vault_id);
                });

  add_sync_task(dispatcher, "sync_stop", ExecutionClass::Task,
                [](const Json&, CommandContext& context,
                   const std::string& vault_id) -> std::expected<Json, SyncFailure> {
                  (void)change_settings(context, vault_id,
                                        [](sync::SyncSettings& s) { s.enabled = false; });
                  // The change_settings result is discarded, so a Vault with no or unsaveable
                  // settings is still halted and the command always resolves with the status.
                  service_of(context).halt(vault_id);
                  return status_of(context, vault_id);
                });

  add_sync_task(dispatcher, "sync_forget", ExecutionClass::Task,
                [](const Json&, CommandContext& context,
                   const std::string& vault_id) -> std::expected<Json, SyncFailure> {
                  // Running work is halted before its files are removed. The password is forgotten
                  // first because it is found through the stored settings; every removal's result
                  // is ignored, so forgetting always resolves.
                  service_of(context).halt(vault_id);
                  if (auto settings = load(context, vault_id)) forget_password(*settings);
                  (void)sync::remove_sync_settings(data_dir(context), vault_id);
                  (void)vault::sync_state_reset(data_dir(context), vault_id);
                  (void)vault::sync_cache_clear(data_dir(context), vault_id);
                  // An empty attention value is written for the Vault.
                  sync::write_attention(data_dir(context), vault_id, {});
                  return status_of(context, vault_id);
                });

  add_sync_task(dispatcher, "sync_now", ExecutionClass::Immediate,
                [](const Json&, CommandContext& context,
                   const std::string& vault_id) -> std::expected<Json, SyncFailure> {
                  auto settings = load(context, vault_id);
                  // A run needs saved settings with sync enabled; missing or disabled settings
                  // both reject as not configured. The paused flag is not checked here.
                  if (!settings || !settings->enabled) {
                    return std::unexpected(sync::failures::not_configured());
                  }
                  auto vault = open_vault(context, vault_id);
                  if (!vault) return std::unexpected(vault.error());
                  service_of(context).sync_now(*vault);
                  return status_of(context, vault_id);
                });

  add_sync_task(dispatcher, "sync_pause", ExecutionClass::Immediate,
                [](const Json&, CommandContext& context, const std::string& vault_id) {
                  // Only the paused flag is saved; halt is not called, and the answer is the fresh
                  // status.
                  return change_settings(context, vault_id,
                                         [](sync::SyncSettings& s) { s.paused = true; });
                });

  add_sync_task(dispatcher, "sync_resume", ExecutionClass::Immediate,
                [](const Json&, CommandContext& context,
                   const std::string& vault_id) -> std::expected<Json, SyncFailure> {
                  // Clearing pause is saved first, then a run is requested for the open Vault, as
                  // sync_start does.
                  auto status = change_settings(context, vault_id,
                                                [](sync::SyncSettings& s) { s.paused = false; });
                  if (!status) return status;
                  auto vault = open_vault(context, vault_id);
                  if (!vault) return std::unexpected(vault.error());
                  service_of(context).sync_now(*vault);
                  return status_of(context, vault_id);
                });

  add_sync_task(dispatcher, "sync_status", ExecutionClass::Immediate,
                [](const Json&, CommandContext& context, const std::string& vault_id)
                    -> std::expected<Json, SyncFailure> { return status_of(context, vault_id); });

  add_sync_task(dispatcher, "sync_resolve_deletions", ExecutionClass::Immediate,
                [](const Json& json, CommandContext& context,
                   const std::string& vault_id) -> std::expected<Json, SyncFailure> {
                  std::string choice = json.value("choice", "");
                  // The choice must be exactly one of the two texts; anything else, including a
                  // missing field, rejects before the Vault is checked.
                  if (choice != "restore" && choice != "delete-here") {
                    return std::unexpected(
                        sync::failures::invalid_settings("Choose “restore” or “delete-here”."));
                  }
                  auto vault = open_vault(context, vault_id);
                  if (!vault) return std::unexpected(vault.error());
                  // "restore" maps to RestoreOnServer and "delete-here", the only other accepted
                  // text, to DeleteHere; the choice travels with this one run request.
                  service_of(context).sync_now(*vault, choice == "restore"
                                                           ? sync::DeletionChoice::RestoreOnServer
                                                           : sync::DeletionChoice::DeleteHere);
                  return status_of(context, vault_id);
                });

  add_sync_task(dispatcher, "sync_history", ExecutionClass::Immediate,
                [](const Json&, CommandContext& context,
                   const std::string& vault_id) -> std::expected<Json, SyncFailure> {
                  // A Vault with no history answers an empty entries array rather than failing.
                  Json entries = Json::array();
                  for (const auto& entry : sync::read_history(data_dir(context), vault_id)) {
                    entries.push_back(sync::to_json(entry));
                  }
                  return Json{{"entries", std::move(entries)}};
                });
}

}  // namespace tavo::desktop
