/*
 * Runs `tavo sync` from the command line. It parses the options, finds the app data directory,
 * then opens and locks the Vault through the registry. Next it loads the sync settings, or writes
 * them when --setup is given. Finally it either prints the status or runs one sync and prints the
 * report. Exit code 2 means misuse or settings that don't normalise. Exit code 1 means a failure
 * or something that needs attention, and 0 means the work is done with nothing outstanding.
 */
#include "sync_cli.h"

#include <csignal>
#include <optional>
#include <string>

#include "app/app_config.h"
#include "app/app_data_dir.h"
#include "engine/sync_engine.h"
#include "ids.h"
#include "operations/lifecycle.h"
#include "operations/vault_registry.h"
#include "sync_setup.h"

namespace tavo::desktop {
namespace {

// Written by the signal handler and read by the sync's stop callback; volatile sig_atomic_t keeps
// that shared write well defined.
volatile std::sig_atomic_t stop_signalled = 0;
void note_stop(int) { stop_signalled = 1; }

// Filled by parse. choice and device_name stay empty unless given, so a missing device name keeps
// the stored one.
struct SyncOptions {
  bool setup = false;
  bool status = false;
  bool password_stdin = false;
  std::optional<sync::DeletionChoice> choice;
  std::string server;
  std::string user;
  std::string remote_folder;
  std::optional<std::string> device_name;
  std::string vault_folder;
};

void say(std::FILE* stream, const std::string& text) { std::fputs((text + "\n").c_str(), stream); }

// Prints the problem and the usage line to err and returns 2, the misuse exit code.
int misuse(std::FILE* err, const std::string& text) {
  say(err, "tavo sync: " + text);
  std::fputs("Usage: tavo sync [options] VAULT-FOLDER (see 'tavo --help')\n", err);
  return 2;
}

// Returns the first problem as text, or nothing when the arguments can be used. Options and the
// folder may come in any order: "--status Notes" and "Notes --status" parse alike.
std::optional<std::string> parse(std::span<const std::string_view> args, SyncOptions& options) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    // Takes the next argument as the option's value and moves i past it. The value is taken even
    // if it starts with "-", so "--user --status" sets the user to "--status".
    auto value = [&](std::string& into) -> bool {
      if (i + 1 >= args.size()) return false;
      into = std::string(args[++i]);
      return true;
    };
    if (arg == "--setup") {
      options.setup = true;
      if (!value(options.server)) return "--setup needs the server address";
    } else if (arg == "--user") {
      if (!value(options.user)) return "--user needs a name";
    } else if (arg == "--remote-folder") {
      if (!value(options.remote_folder)) return "--remote-folder needs a path";
    } else if (arg == "--device-name") {
      std::string name;
      if (!value(name)) return "--device-name needs a name";
      options.device_name = name;
    } else if (arg == "--password-stdin") {
      options.password_stdin = true;
    } else if (arg == "--status") {
      options.status = true;
    } else if (arg == "--restore-on-server") {
      // When both deletion choices are given, the later one wins.
      options.choice = sync::DeletionChoice::RestoreOnServer;
    } else if (arg == "--delete-here") {
      options.choice = sync::DeletionChoice::DeleteHere;
    } else if (arg.starts_with("-")) {
      return "unknown option '" + std::string(arg) + "'";
    } else if (options.vault_folder.empty()) {
      options.vault_folder = std::string(arg);
    } else {
      return "only one Vault folder can be synced at a time";
    }
  }
  if (options.vault_folder.empty()) return "name the Vault folder to sync";
  // --setup needs all three of server, user and remote folder; the server comes as the value of
  // --setup itself.
  if (options.setup && (options.user.empty() || options.remote_folder.empty())) {
    return "--setup needs --user and --remote-folder";
  }
  return std::nullopt;
}

// Reads up to the first newline or the end of input, and drops a trailing carriage return so that
// a CRLF line gives the same password.
std::string read_password(std::FILE* in) {
  std::string password;
  int c;
  while ((c = std::fgetc(in)) != EOF && c != '\n') password.push_back(static_cast<char>(c));
  if (!password.empty() && password.back() == '\r') password.pop_back();
  return password;
}

// Prints the stored settings and any recorded attention items, then returns 1 if a conflict, a
// guarded deletion or a failed last sync is recorded, and 0 otherwise.
int print_status(std::FILE* out, const std::string& data_dir, const std::string& vault_id,
                 const sync::SyncSettings& settings) {
  say(out, "Server: " + sync::synced_location(settings));
  say(out, "User: " + settings.user_name);
  say(out, "This machine: " + settings.device_name);
  // Paused wins over enabled when both are set.
  say(out, std::string("Sync: ") + (settings.paused ? "paused" : settings.enabled ? "on" : "off"));
  if (settings.last_synced_at > 0) {
    // last_synced_at is in milliseconds; dividing by 1000 gives the seconds passed to
    // format_utc_time.
    say(out, "Last synced: " + vault::format_utc_time(settings.last_synced_at / 1000));
  } else {
    say(out, "Last synced: never");
  }
  sync::Attention attention = sync::read_attention(data_dir, vault_id);
  bool needs = false;
  for (const auto& conflict : attention.conflicts) {
    say(out, "Needs attention: " + conflict.path + " has a conflict copy, " + conflict.copy_path);
    needs = true;
  }
  if (!attention.missing_on_server.empty()) {
    say(out,
        "Needs attention: " + sync::deletion_guard_message(attention.missing_on_server.size()));
    needs = true;
  }
  if (attention.failure) {
    say(out, "Last sync failed: " + attention.failure->message);
    needs = true;
  }
  return needs ? 1 : 0;
}

void print_report(std::FILE* out, const sync::SyncReport& report) {
  for (const sync::HistoryEntry& entry : report.history) {
    say(out, entry.action + " " + entry.path + (entry.detail.empty() ? "" : " — " + entry.detail));
  }
  // Remote deletions and local trashings are reported together as a single deleted count.
  say(out, "Sync finished: " + std::to_string(report.uploaded) + " uploaded, " +
               std::to_string(report.downloaded) + " downloaded, " + std::to_string(report.merged) +
               " merged, " + std::to_string(report.conflicts) + " conflicts, " +
               std::to_string(report.moved) + " moved, " +
               std::to_string(report.deleted_remote + report.trashed_local) + " deleted.");
  if (report.redone > 0) {
    say(out, "An interrupted sync was finished (" + std::to_string(report.redone) + " steps).");
  }
  if (report.guarded > 0)
    say(out, "Needs attention: " + sync::deletion_guard_message(report.guarded));
  if (report.conflicts > 0) {
    say(out, "Needs attention: " + std::to_string(report.conflicts) +
                 " conflict copies were kept beside their files.");
  }
}

}  // namespace

int run_sync_command_line(std::span<const std::string_view> arguments, std::FILE* in,
                          std::FILE* out, std::FILE* err) {
  SyncOptions options;
  if (auto wrong = parse(arguments, options)) return misuse(err, *wrong);
  auto data_dir = resolve_app_data_dir(read_data_home_environment(), kAppConfig.identifier,
                                       kAppConfig.data_folder);
  if (!data_dir) {
    say(err, "tavo sync: no app-local data directory: " + data_dir.error());
    return 1;
  }
  std::optional<std::string> password;
  // The password is read before the Vault is opened, so standard input is used up even if a later
  // step fails.
  if (options.password_stdin) password = read_password(in);

  // Opening registers and locks the Vault: a Vault open in TAVO (or in another sync) is
  // refused here and never written beside it.
  vault::VaultRegistry registry(*data_dir);
  auto opened = vault::vault_open(registry, options.vault_folder, options.setup);
  if (!opened) {
    // A locked Vault gets the shared sync failure text; any other error prints its detail, or a
    // general line when it has none.
    if (opened.error().code == vault::VaultErrorCode::VaultLocked) {
      say(err, "tavo sync: " + sync::failures::vault_open().message);
    } else {
      say(err, "tavo sync: " + opened.error().detail.value_or("the Vault could not be opened."));
    }
    return 1;
  }
  const std::string vault_id = opened->descriptor.vault_id;
  auto location = registry.locate(vault_id);
  // The Vault was opened a moment ago, so an unknown location ends with code 1 and no message.
  if (!location) return 1;

  auto stored = sync::load_sync_settings(*data_dir, vault_id);
  if (!stored) {
    say(err, "tavo sync: " + stored.error());
    return 1;
  }
  // A Vault that was never set up has no stored settings; --setup then starts from the defaults.
  std::optional<sync::SyncSettings> settings = *stored;
  if (options.setup) {
    // --setup replaces the server, user and remote folder but keeps the other stored fields; the
    // device name falls back to the stored one and then to the host name.
    sync::SyncSettings wanted = settings.value_or(sync::SyncSettings{});
    wanted.server_address = options.server;
    wanted.user_name = options.user;
    wanted.remote_folder = options.remote_folder;
    if (options.device_name) wanted.device_name = *options.device_name;
    if (wanted.device_name.empty()) wanted.device_name = host_name();
    wanted.enabled = true;
    wanted.paused = false;
    auto normal = sync::normalise_settings(wanted);
    // Settings that don't normalise count as misuse, exit with 2, and nothing is saved.
    if (!normal) {
      say(err, "tavo sync: " + normal.error());
      return 2;
    }
    if (auto saved = sync::save_sync_settings(*data_dir, vault_id, *normal); !saved) {
      say(err, "tavo sync: " + saved.error());
      return 1;
    }
    settings = *normal;
    if (password) {
      // Keeping the password in the keyring is best effort; the password from standard input is
      // still used for this run.
      if (!keep_password(*settings, *password, true)) {
        say(err, "No keyring answered, so the password is used for this run only.");
      }
    }
  }
  if (!settings) {
    say(err, "tavo sync: " + sync::failures::not_configured().message);
    return 1;
  }
  // --status needs no password and never starts a sync.
  if (options.status) return print_status(out, *data_dir, vault_id, *settings);
  // A password read from standard input takes precedence over the stored one.
  if (!password) password = stored_password(*settings);
  if (!password) {
    say(err, "tavo sync: " + sync::failures::no_password().message);
    return 1;
  }
  // Ctrl-C or a service manager's stop ends the sync between two batches, recorded.
  std::signal(SIGINT, note_stop);
  // The handlers are installed only now, so a signal during setup still ends the process with the
  // default action.
  std::signal(SIGTERM, note_stop);
  sync::SyncContext context{
      *location, *settings, *password, options.choice, {}, {}, [] { return stop_signalled != 0; }};
  auto report = sync::run_sync(context);
  if (!report) {
    say(err, "tavo sync: " + report.error().message);
    return 1;
  }
  print_report(out, *report);
  // Returns 1 when the report needs attention, even though the sync itself succeeded.
  return report->needs_attention() ? 1 : 0;
}

}  // namespace tavo::desktop
