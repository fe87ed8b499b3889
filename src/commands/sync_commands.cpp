// The sync commands: immediate, they need no open Vault (the sync files are addressed by
// the Vault id under the application data directory) and reject with a CommandError.
#include "command_support.h"
#include "sync_state/base_cache.h"
#include "sync_state/device_id.h"
#include "sync_state/records.h"
#include "sync_state/store.h"

namespace tavo::desktop {

namespace {

// The sync files live under the application data directory the Vault registry reports, so these
// commands address them by Vault id without an open Vault.
const std::string& data_dir(CommandContext& context) {
  return registry_of(context).app_data_dir();
}

// The commands whose only argument is the Vault id.
template <class Operation>
void add_vault_sync_command(Dispatcher& dispatcher, const char* name, Operation operation) {
  // name is captured as a plain pointer and used again on every call, so it must outlive the
  // dispatcher; the string literals passed below do.
  dispatcher.add(name, ExecutionClass::Immediate,
                 [name, operation](const Json& json, CommandContext& context,
                                   Responder& responder) {
                   Arguments args(name, json);
                   TAVO_READ_ARGUMENT(vault_id, args.text("vaultId"));
                   // The operation's result, value or error, is handed to answer unchanged; each
                   // operation therefore returns a result answer can turn into a resolve or a
                   // reject.
                   answer(responder, operation(data_dir(context), *vault_id));
                 });
}

}  // namespace

void register_sync_commands(Dispatcher& dispatcher) {
  dispatcher.add("sync_device_id", ExecutionClass::Immediate,
                 [](const Json&, CommandContext& context, Responder& responder) {
                   // sync_device_id reads no arguments; whatever object is passed is ignored.
                   answer(responder, vault::sync_device_id(data_dir(context)));
                 });

  add_vault_sync_command(dispatcher, "sync_state_read",
                         [](const std::string& dir, const std::string& id)
                             -> vault::SyncResult<Json> {
                           // The snapshot is converted to JSON inside the operation so answer
                           // receives a JSON value; a read failure is passed on unchanged.
                           auto snapshot = vault::sync_state_read(dir, id);
                           if (!snapshot) return std::unexpected(snapshot.error());
                           return Json(vault::to_json(*snapshot));
                         });
  // Reset and clear already take the data directory and the Vault id, so the functions are passed
  // directly.
  add_vault_sync_command(dispatcher, "sync_state_reset", &vault::sync_state_reset);
  add_vault_sync_command(dispatcher, "sync_cache_clear", &vault::sync_cache_clear);

  dispatcher.add("sync_state_apply", ExecutionClass::Immediate,
                 [](const Json& json, CommandContext& context, Responder& responder) {
                   Arguments args("sync_state_apply", json);
                   TAVO_READ_ARGUMENT(vault_id, args.text("vaultId"));
                   TAVO_READ_ARGUMENT(raw_input, args.value("input"));
                   // The input is parsed before any file is touched; a parse failure rejects
                   // naming the input argument and nothing is applied.
                   auto input = vault::parse_sync_apply(plain_json(*raw_input));
                   if (!input) {
                     responder.reject(args.invalid("input", input.error()));
                     return;
                   }
                   answer(responder,
                               vault::sync_state_apply(data_dir(context), *vault_id, *input));
                 });

  dispatcher.add("sync_cache_read", ExecutionClass::Immediate,
                 [](const Json& json, CommandContext& context, Responder& responder) {
                   Arguments args("sync_cache_read", json);
                   TAVO_READ_ARGUMENT(vault_id, args.text("vaultId"));
                   TAVO_READ_ARGUMENT(hash, args.text("contentHash"));
                   auto cached = vault::sync_cache_read(data_dir(context), *vault_id, *hash);
                   // Three outcomes: a read failure rejects with the error as JSON, a hash with no
                   // cached entry resolves null rather than failing, and a hit resolves the bytes
                   // in their JSON form.
                   if (!cached) {
                     responder.reject(vault::to_json(cached.error()));
                   } else if (!*cached) {
                     responder.resolve(nullptr);
                   } else {
                     responder.resolve(Json(vault::cache_bytes_to_json(**cached)));
                   }
                 });

  dispatcher.add("sync_cache_write", ExecutionClass::Immediate,
                 [](const Json& json, CommandContext& context, Responder& responder) {
                   Arguments args("sync_cache_write", json);
                   TAVO_READ_ARGUMENT(vault_id, args.text("vaultId"));
                   TAVO_READ_ARGUMENT(hash, args.text("contentHash"));
                   TAVO_READ_ARGUMENT(raw_bytes, args.value("bytes"));
                   // The bytes are decoded from JSON before writing; a decoding failure rejects
                   // naming the bytes argument, and nothing is written.
                   auto bytes = vault::cache_bytes_from_json(plain_json(*raw_bytes));
                   if (!bytes) {
                     responder.reject(args.invalid("bytes", bytes.error()));
                     return;
                   }
                   answer(responder,
                               vault::sync_cache_write(data_dir(context), *vault_id, *hash, *bytes));
                 });
}

}  // namespace tavo::desktop
