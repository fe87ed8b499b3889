// Commands on documents and their recovery data: read, status, save, recover, remote
// changes and recovery drafts.
#include "command_support.h"
#include "operations/document_read.h"
#include "operations/document_save.h"
#include "operations/operation_records.h"
#include "operations/recovery.h"
#include "operations/recovery_drafts.h"
#include "paths.h"
#include "sync_state/remote_change.h"
#include "unicode_text.h"

namespace tavo::desktop {

namespace {

using vault::VaultLocation;

// Both reads run as Immediate and pass an empty prefix to answer_for_vault.
void register_reads(Dispatcher& dispatcher) {
  dispatcher.add("vault_read_document", ExecutionClass::Immediate,
                 [](const Json& json, CommandContext& context, Responder& responder) {
                   Arguments args("vault_read_document", json);
                   TAVO_READ_ARGUMENT(vault_id, args.text("vaultId"));
                   TAVO_READ_ARGUMENT(path, args.text("path"));
                   // answer_for_vault gets the Vault id, a prefix and a lambda that runs the
                   // operation on the Vault's location. as_json turns the operation's result into
                   // the reply.
                   answer_for_vault(context, responder, *vault_id, "",
                                    [&](const VaultLocation& vault) {
                                      return as_json(vault::vault_read_document(vault, *path));
                                    });
                 });

  dispatcher.add("vault_document_status", ExecutionClass::Immediate,
                 [](const Json& json, CommandContext& context, Responder& responder) {
                   Arguments args("vault_document_status", json);
                   TAVO_READ_ARGUMENT(vault_id, args.text("vaultId"));
                   TAVO_READ_ARGUMENT(path, args.text("path"));
                   // expectedHash may be absent; the optional is passed through to
                   // vault_document_status unchanged.
                   TAVO_READ_ARGUMENT(expected, args.optional_text("expectedHash"));
                   answer_for_vault(
                       context, responder, *vault_id, "", [&](const VaultLocation& vault) {
                         return as_json(vault::vault_document_status(vault, *path, *expected));
                       });
                 });
}

void register_save_and_recovery(Dispatcher& dispatcher) {
  dispatcher.add("vault_save_document", ExecutionClass::Worker,
                 [](const Json& json, CommandContext& context, Responder& responder) {
                   Arguments args("vault_save_document", json);
                   TAVO_READ_ARGUMENT(vault_id, args.text("vaultId"));
                   // The input is taken as a raw value and converted with plain_json before it is
                   // parsed. A parse failure is rejected through args.invalid, naming "input",
                   // before the Vault is looked up.
                   TAVO_READ_ARGUMENT(raw_input, args.value("input"));
                   auto input = vault::save_input_from_json(plain_json(*raw_input));
                   if (!input) {
                     responder.reject(args.invalid("input", input.error()));
                     return;
                   }
                   // Saves pass vault::kSaveIncompletePrefix to answer_for_vault, where the reads
                   // pass an empty string.
                   answer_for_vault(context, responder, *vault_id, vault::kSaveIncompletePrefix,
                                    [&](const VaultLocation& vault) {
                                      return as_json(vault::vault_save_document(vault, *input));
                                    });
                 });

  // Needs only the Vault id. Its lambda captures nothing and passes kRecoveryIncompletePrefix.
  dispatcher.add("vault_recover", ExecutionClass::Worker,
                 [](const Json& json, CommandContext& context, Responder& responder) {
                   Arguments args("vault_recover", json);
                   TAVO_READ_ARGUMENT(vault_id, args.text("vaultId"));
                   answer_for_vault(context, responder, *vault_id,
                                    vault::kRecoveryIncompletePrefix,
                                    [](const VaultLocation& vault) {
                                      return as_json(vault::vault_recover(vault));
                                    });
                 });

  dispatcher.add(
      "vault_apply_remote_change", ExecutionClass::Worker,
      [](const Json& json, CommandContext& context, Responder& responder) {
        Arguments args("vault_apply_remote_change", json);
        TAVO_READ_ARGUMENT(vault_id, args.text("vaultId"));
        // The expectation is read and parsed before the target is read at all, so a bad
        // expectation is rejected without the target being looked at.
        TAVO_READ_ARGUMENT(raw_expectation, args.value("expectation"));
        auto expectation = vault::parse_remote_expectation(plain_json(*raw_expectation));
        if (!expectation) {
          responder.reject(args.invalid("expectation", expectation.error()));
          return;
        }
        TAVO_READ_ARGUMENT(raw_target, args.value("target"));
        // The target is parsed the same way, and its failure names "target".
        auto target = vault::parse_remote_target(plain_json(*raw_target));
        if (!target) {
          responder.reject(args.invalid("target", target.error()));
          return;
        }
        // The operation runs only once both parts have parsed.
        answer_for_vault(context, responder, *vault_id, "The remote change did not complete: ",
                         [&](const VaultLocation& vault) {
                           return as_json(
                               vault::apply_remote_change(vault, *expectation, *target));
                         });
      });
}

// The operation id and a final period are appended, giving for id "abc" the message "No
// interrupted save has the operation id abc.".
constexpr std::string_view kNoSuchOperation = "No interrupted save has the operation id ";
constexpr std::string_view kPreviousStateNotText =
    "The preserved previous bytes of this save are not UTF-8 text.";

// The bytes an interrupted save preserved from before it, as text; null when the record kept
// none. The id comes from the Studio, so it is tested as an identifier before any path is built
// from it, and only a save that still has its record is answered.
vault::Result<Json> previous_state_json(const VaultLocation& vault,
                                        const std::string& operation_id) {
  // The id is checked before record_path builds any path from it; a failing check returns that
  // check's error.
  if (auto valid = vault::check_identifier(vault::kOperationIdLabel, operation_id); !valid) {
    return std::unexpected(valid.error());
  }
  // read_record gives either an error or an optional record, and an empty optional becomes a
  // NotFound error.
  auto record = vault::read_record(vault::record_path(vault, operation_id));
  if (!record) return std::unexpected(record.error());
  if (!*record) {
    return std::unexpected(vault::VaultError::make(
        vault::VaultErrorCode::NotFound, std::string(kNoSuchOperation) + operation_id + "."));
  }
  // A record that kept no previous state answers null instead of failing.
  if (!(*record)->has_previous_state) return Json(nullptr);
  // Even when the record says state was kept, missing bytes answer null rather than an error.
  auto bytes = vault::read_previous_state(vault, operation_id);
  if (!bytes) return std::unexpected(bytes.error());
  if (!*bytes) return Json(nullptr);
  // Bytes that are not valid UTF-8 fail with UnsupportedFilesystem and kPreviousStateNotText,
  // because the reply carries text.
  if (!vault::is_valid_utf8(**bytes)) {
    return std::unexpected(vault::VaultError::make(vault::VaultErrorCode::UnsupportedFilesystem,
                                                   std::string(kPreviousStateNotText)));
  }
  // The bytes are moved into the JSON string.
  return Json(std::move(**bytes));
}

void register_previous_state_read(Dispatcher& dispatcher) {
  dispatcher.add("vault_read_previous_state", ExecutionClass::Worker,
                 [](const Json& json, CommandContext& context, Responder& responder) {
                   Arguments args("vault_read_previous_state", json);
                   TAVO_READ_ARGUMENT(vault_id, args.text("vaultId"));
                   TAVO_READ_ARGUMENT(operation_id, args.text("operationId"));
                   // This read goes through previous_state_json rather than as_json, because that
                   // helper already builds the JSON or the error.
                   answer_for_vault(context, responder, *vault_id,
                                    "The preserved previous version could not be read: ",
                                    [&](const VaultLocation& vault) {
                                      return previous_state_json(vault, *operation_id);
                                    });
                 });
}

// An error from the listing passes through unchanged. Otherwise each draft becomes one element in
// the listing's order, so no drafts gives an empty array.
vault::Result<Json> draft_list_json(vault::Result<std::vector<vault::RecoveryDraft>> drafts) {
  if (!drafts) return std::unexpected(drafts.error());
  Json list = Json::array();
  for (const auto& draft : *drafts) list.push_back(vault::to_json(draft));
  return list;
}

void register_drafts(Dispatcher& dispatcher) {
  dispatcher.add("vault_write_recovery_draft", ExecutionClass::Worker,
                 [](const Json& json, CommandContext& context, Responder& responder) {
                   Arguments args("vault_write_recovery_draft", json);
                   TAVO_READ_ARGUMENT(vault_id, args.text("vaultId"));
                   TAVO_READ_ARGUMENT(path, args.text("path"));
                   // tavoId is the only optional argument here; the other four are required.
                   TAVO_READ_ARGUMENT(tavo_id, args.optional_text("tavoId"));
                   TAVO_READ_ARGUMENT(base_hash, args.text("baseContentHash"));
                   TAVO_READ_ARGUMENT(markdown, args.text("markdown"));
                   answer_for_vault(context, responder, *vault_id,
                                    "The recovery draft was not written: ",
                                    [&](const VaultLocation& vault) {
                                      return as_json(vault::write_recovery_draft(
                                          vault, *path, *tavo_id, *base_hash, *markdown));
                                    });
                 });

  dispatcher.add("vault_list_recovery_drafts", ExecutionClass::Worker,
                 [](const Json& json, CommandContext& context, Responder& responder) {
                   Arguments args("vault_list_recovery_drafts", json);
                   TAVO_READ_ARGUMENT(vault_id, args.text("vaultId"));
                   answer_for_vault(context, responder, *vault_id,
                                    "The recovery drafts could not be listed: ",
                                    [](const VaultLocation& vault) {
                                      // The listing is taken from list_recovery_drafts and shaped
                                      // into an array by draft_list_json.
                                      return draft_list_json(vault::list_recovery_drafts(vault));
                                    });
                 });

  dispatcher.add("vault_discard_recovery_draft", ExecutionClass::Worker,
                 [](const Json& json, CommandContext& context, Responder& responder) {
                   Arguments args("vault_discard_recovery_draft", json);
                   TAVO_READ_ARGUMENT(vault_id, args.text("vaultId"));
                   TAVO_READ_ARGUMENT(path, args.text("path"));
                   answer_for_vault(context, responder, *vault_id,
                                    "The recovery draft was not discarded: ",
                                    [&](const VaultLocation& vault) {
                                      // The discard result goes to answer_for_vault as it is, with
                                      // no as_json step.
                                      return vault::discard_recovery_draft(vault, *path);
                                    });
                 });
}

}  // namespace

// Registers the reads, then save and recovery, then the previous-state read, then the drafts.
void register_vault_document_commands(Dispatcher& dispatcher) {
  register_reads(dispatcher);
  register_save_and_recovery(dispatcher);
  register_previous_state_read(dispatcher);
  register_drafts(dispatcher);
}

}  // namespace tavo::desktop
