// What every Vault command shares: reading arguments with a plain-text rejection, finding
// the injected registry and watchers, and answering with a library result or error.
#pragma once

#include <exception>
#include <expected>
#include <string_view>

#include "arguments.h"
#include "dispatcher.h"
#include "error.h"
#include "operations/vault_location.h"
#include "operations/vault_registry.h"

namespace tavo::desktop {

// Reads one argument into `var`, or rejects the call with the argument's text and returns.
#define TAVO_READ_ARGUMENT(var, expression) \
  auto var = (expression);                  \
  if (!var) {                               \
    responder.reject(var.error());          \
    return;                                 \
  }

inline vault::VaultRegistry& registry_of(CommandContext& context) {
  return context.state.get<vault::VaultRegistry>();
}

// Converts to the JSON flavour the library's record readers take (a value copy; no
// text round trip, which would cost a save of a long document a second serialisation).
inline nlohmann::json plain_json(const Json& value) { return nlohmann::json(value); }

// Answers with a library result: the value, or the error record of whichever error type the
// library call reports (Vault errors, sync errors).
template <class T, class Error>
void answer(Responder& responder, std::expected<T, Error> result) {
  if (!result) {
    // Found by argument-dependent lookup beside each error type.
    responder.reject(to_json(result.error()));
  } else if constexpr (std::is_void_v<T>) {
    responder.resolve(nullptr);
  } else {
    responder.resolve(Json(std::move(*result)));
  }
}

// A library record result as the JSON an answer carries; a failure passes through unchanged.
// The record's `to_json` is found by argument-dependent lookup where the template is used,
// so each command file includes only the records it answers with.
template <class T>
vault::Result<Json> as_json(vault::Result<T> result) {
  if (!result) return std::unexpected(result.error());
  return Json(to_json(*result));
}

// Looks the Vault up (the registry lock is released before any file is touched), runs the
// operation and answers. An operation that does not return normally answers unknown_io
// with the command's prefix.
template <class Work>
void answer_for_vault(CommandContext& context, Responder& responder, const std::string& vault_id,
                      std::string_view fault_prefix, Work&& work) {
  auto vault = registry_of(context).locate(vault_id);
  if (!vault) {
    responder.reject(vault::to_json(vault.error()));
    return;
  }
  try {
    answer(responder, work(*vault));
  } catch (const std::exception& fault) {
    responder.reject(vault::to_json(vault::VaultError::make(
        vault::VaultErrorCode::UnknownIo, std::string(fault_prefix) + fault.what())));
  }
}

void register_vault_lifecycle_commands(Dispatcher& dispatcher);
void register_vault_document_commands(Dispatcher& dispatcher);
void register_vault_entry_commands(Dispatcher& dispatcher);
void register_sync_commands(Dispatcher& dispatcher);
void register_sync_engine_commands(Dispatcher& dispatcher);
void register_system_commands(Dispatcher& dispatcher);

}  // namespace tavo::desktop
