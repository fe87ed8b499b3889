// Commands on the Library: listing and scanning, creating, renaming, moving, trashing and
// opening entries, reading their bytes, exporting, and the assistant's threads.
#include <functional>

#include "command_support.h"
#include "operations/entries.h"
#include "operations/export.h"
#include "operations/listing.h"
#include "operations/relocate.h"
#include "operations/thread_store.h"

namespace tavo::desktop {

namespace {

using vault::VaultLocation;

// The prefix shared by the entry, thread and trash commands.
constexpr std::string_view kEntryFaultPrefix = "That operation did not complete: ";

// The commands whose arguments are a Vault id and one path: read both, then run the
// operation on the Vault's location.
using PathOperation =
    std::function<vault::Result<Json>(const VaultLocation&, const std::string& path)>;

// The handler captures by value. name and path_argument are raw pointers, so they must stay valid
// as long as the dispatcher holds the handler; every caller here passes string literals.
// path_argument only names which argument holds the path.
void add_path_command(Dispatcher& dispatcher, const char* name, const char* path_argument,
                      std::string_view fault_prefix, PathOperation operation) {
  dispatcher.add(name, ExecutionClass::Worker,
                 [=](const Json& json, CommandContext& context, Responder& responder) {
                   Arguments args(name, json);
                   TAVO_READ_ARGUMENT(vault_id, args.text("vaultId"));
                   TAVO_READ_ARGUMENT(path, args.text(path_argument));
                   answer_for_vault(context, responder, *vault_id, fault_prefix,
                                    [&](const VaultLocation& vault) {
                                      // The operation is called with the path read from the
                                      // argument that path_argument names.
                                      return operation(vault, *path);
                                    });
                 });
}

// Turns a Status into a null reply on success, or passes its error on.
vault::Result<Json> null_on_success(vault::Status status) {
  if (!status) return std::unexpected(status.error());
  return Json(nullptr);
}

void register_listing(Dispatcher& dispatcher) {
  dispatcher.add("vault_scan", ExecutionClass::Worker,
                 [](const Json& json, CommandContext& context, Responder& responder) {
                   Arguments args("vault_scan", json);
                   TAVO_READ_ARGUMENT(vault_id, args.text("vaultId"));
                   // maxEntries may be absent; the optional count goes to vault_scan as it is.
                   TAVO_READ_ARGUMENT(max_entries, args.optional_count("maxEntries"));
                   answer_for_vault(context, responder, *vault_id,
                                    "The Vault scan did not complete: ",
                                    [&](const VaultLocation& vault) {
                                      return as_json(vault::vault_scan(vault, *max_entries));
                                    });
                 });

  dispatcher.add("vault_list_folder", ExecutionClass::Immediate,
                 [](const Json& json, CommandContext& context, Responder& responder) {
                   Arguments args("vault_list_folder", json);
                   TAVO_READ_ARGUMENT(vault_id, args.text("vaultId"));
                   TAVO_READ_ARGUMENT(path, args.optional_text("path"));
                   answer_for_vault(
                       context, responder, *vault_id, "", [&](const VaultLocation& vault) {
                         std::optional<std::string_view> folder;
                         // An absent path and an empty path both leave folder unset, so "" and a
                         // missing argument list the same folder.
                         if (*path && !(*path)->empty()) folder = **path;
                         return as_json(vault::vault_list_folder(vault, folder));
                       });
                 });
}

void register_entry_changes(Dispatcher& dispatcher) {
  add_path_command(dispatcher, "vault_create_folder", "path", kEntryFaultPrefix,
                   [](const VaultLocation& vault, const std::string& path) {
                     // Only the Vault's root is passed, not its whole location.
                     return as_json(vault::vault_create_folder(vault.root, path));
                   });

  dispatcher.add("vault_create_document", ExecutionClass::Worker,
                 [](const Json& json, CommandContext& context, Responder& responder) {
                   Arguments args("vault_create_document", json);
                   TAVO_READ_ARGUMENT(vault_id, args.text("vaultId"));
                   TAVO_READ_ARGUMENT(path, args.text("path"));
                   TAVO_READ_ARGUMENT(contents, args.optional_text("contents"));
                   answer_for_vault(context, responder, *vault_id, kEntryFaultPrefix,
                                    [&](const VaultLocation& vault) {
                                      std::optional<std::string_view> text;
                                      // An absent contents leaves text unset, while an empty
                                      // string passes an empty view, so the two stay distinct.
                                      if (*contents) text = **contents;
                                      return as_json(
                                          vault::vault_create_document(vault.root, *path, text));
                                    });
                 });

  dispatcher.add("vault_rename_entry", ExecutionClass::Worker,
                 [](const Json& json, CommandContext& context, Responder& responder) {
                   Arguments args("vault_rename_entry", json);
                   TAVO_READ_ARGUMENT(vault_id, args.text("vaultId"));
                   TAVO_READ_ARGUMENT(path, args.text("path"));
                   TAVO_READ_ARGUMENT(new_name, args.text("newName"));
                   answer_for_vault(context, responder, *vault_id, kEntryFaultPrefix,
                                    [&](const VaultLocation& vault) {
                                      // The path and the new name go to vault_rename_entry with
                                      // the Vault's root.
                                      return as_json(
                                          vault::vault_rename_entry(vault.root, *path, *new_name));
                                    });
                 });

  dispatcher.add("vault_move_entry", ExecutionClass::Worker,
                 [](const Json& json, CommandContext& context, Responder& responder) {
                   Arguments args("vault_move_entry", json);
                   TAVO_READ_ARGUMENT(vault_id, args.text("vaultId"));
                   TAVO_READ_ARGUMENT(path, args.text("path"));
                   TAVO_READ_ARGUMENT(destination, args.text("destinationFolder"));
                   answer_for_vault(context, responder, *vault_id, kEntryFaultPrefix,
                                    [&](const VaultLocation& vault) {
                                      // The path and destinationFolder go to vault_move_entry with
                                      // the Vault's root.
                                      return as_json(
                                          vault::vault_move_entry(vault.root, *path, *destination));
                                    });
                 });

  add_path_command(dispatcher, "vault_trash_entry", "path", kEntryFaultPrefix,
                   [](const VaultLocation& vault, const std::string& path) {
                     // A successful trash answers null.
                     return null_on_success(vault::vault_trash_entry(vault.root, path));
                   });
}

void register_file_access(Dispatcher& dispatcher) {
  // This command uses its own prefix, not kEntryFaultPrefix, and answers null when the open
  // succeeds.
  add_path_command(dispatcher, "vault_open_resource", "path", "This file could not be opened: ",
                   [](const VaultLocation& vault, const std::string& path) {
                     return null_on_success(vault::vault_open_resource(vault.root, path));
                   });

  // With `maxBytes`, a file larger than that is not read: the answer is its size instead.
  dispatcher.add("vault_read_entry_bytes", ExecutionClass::Worker,
                 [](const Json& json, CommandContext& context, Responder& responder) {
                   Arguments args("vault_read_entry_bytes", json);
                   TAVO_READ_ARGUMENT(vault_id, args.text("vaultId"));
                   TAVO_READ_ARGUMENT(path, args.text("relativePath"));
                   TAVO_READ_ARGUMENT(max_bytes, args.optional_count("maxBytes"));
                   answer_for_vault(
                       context, responder, *vault_id, "The entry could not be read: ",
                       [&](const VaultLocation& vault) -> vault::Result<Json> {
                         // Without maxBytes the whole file is read. A read that fails resolves
                         // null instead of rejecting.
                         if (!*max_bytes) {
                           auto bytes = vault::vault_read_entry_bytes(vault.root, *path);
                           return bytes ? Json(*bytes) : Json(nullptr);
                         }
                         // With maxBytes, a failed read also resolves null. A result without
                         // base64 answers with tooLarge and byteSize, so a 5000-byte file with
                         // maxBytes 1000 gives {"tooLarge": true, "byteSize": 5000}.
                         auto read =
                             vault::vault_read_entry_bytes_within(vault.root, *path, **max_bytes);
                         if (!read) return Json(nullptr);
                         if (!read->base64)
                           return Json{{"tooLarge", true}, {"byteSize", read->byte_size}};
                         return Json(*read->base64);
                       });
                 });

  dispatcher.add("vault_export", ExecutionClass::Immediate,
                 [](const Json& json, CommandContext& context, Responder& responder) {
                   Arguments args("vault_export", json);
                   TAVO_READ_ARGUMENT(vault_id, args.text("vaultId"));
                   TAVO_READ_ARGUMENT(destination, args.text("destination"));
                   TAVO_READ_ARGUMENT(mode_text, args.text("mode"));
                   // The mode is checked before the Vault is looked up. Any text other than the
                   // two wire values is rejected with the message that lists them.
                   auto mode = vault::export_mode_from_wire(*mode_text);
                   if (!mode) {
                     responder.reject(args.invalid("mode", "it must be \"portable-vault\" or "
                                                           "\"plain-content\"."));
                     return;
                   }
                   // Export runs as Immediate and passes an empty prefix to answer_for_vault.
                   answer_for_vault(context, responder, *vault_id, "",
                                    [&](const VaultLocation& vault) {
                                      return as_json(
                                          vault::vault_export(vault.root, *destination, *mode));
                                    });
                 });
}

void register_threads(Dispatcher& dispatcher) {
  dispatcher.add("vault_write_thread", ExecutionClass::Worker,
                 [](const Json& json, CommandContext& context, Responder& responder) {
                   Arguments args("vault_write_thread", json);
                   TAVO_READ_ARGUMENT(vault_id, args.text("vaultId"));
                   TAVO_READ_ARGUMENT(thread_id, args.text("threadId"));
                   // The thread's JSON arrives as a text argument and is handed to write_thread as
                   // a string, not parsed here.
                   TAVO_READ_ARGUMENT(text, args.text("json"));
                   answer_for_vault(context, responder, *vault_id, kEntryFaultPrefix,
                                    [&](const VaultLocation& vault) {
                                      return vault::write_thread(vault.root, *thread_id, *text);
                                    });
                 });

  dispatcher.add("vault_list_threads", ExecutionClass::Worker,
                 [](const Json& json, CommandContext& context, Responder& responder) {
                   Arguments args("vault_list_threads", json);
                   TAVO_READ_ARGUMENT(vault_id, args.text("vaultId"));
                   answer_for_vault(context, responder, *vault_id, kEntryFaultPrefix,
                                    [](const VaultLocation& vault) -> vault::Result<Json> {
                                      auto threads = vault::list_threads(vault.root);
                                      if (!threads) return std::unexpected(threads.error());
                                      Json list = Json::array();
                                      for (const auto& t : *threads) list.push_back(to_json(t));
                                      return list;
                                    });
                 });

  // add_path_command reads the id from "threadId", so the id reaches the operation as its path
  // parameter.
  add_path_command(dispatcher, "vault_delete_thread", "threadId", kEntryFaultPrefix,
                   [](const VaultLocation& vault, const std::string& thread_id) {
                     return null_on_success(vault::delete_thread(vault.root, thread_id));
                   });
}

}  // namespace

// Registers listing, then entry changes, then file access, then threads.
void register_vault_entry_commands(Dispatcher& dispatcher) {
  register_listing(dispatcher);
  register_entry_changes(dispatcher);
  register_file_access(dispatcher);
  register_threads(dispatcher);
}

}  // namespace tavo::desktop
