// vault_create, vault_open, vault_close and vault_retire: immediate commands that also
// start and stop the Vault's change watcher.
#include "command_support.h"
#include "operations/lifecycle.h"
#include "search_commands.h"
#include "sync/sync_service.h"
#include "watcher/vault_watchers.h"

namespace tavo::desktop {

namespace {

// The watcher needs the canonical root as the registry holds it (the descriptor's root
// is the displayable form). A watcher that cannot start leaves the Vault open without
// change events.
void start_watcher(CommandContext& context, const vault::VaultOpenResult& opened) {
  const std::string& vault_id = opened.descriptor.vault_id;
  auto root = registry_of(context).lookup(vault_id);
  if (!root) return;
  (void)context.state.get<VaultWatchers>().start(vault_id, *root);
  // The search index is read in the background; opening never waits for it.
  if (auto* search = context.state.find<SearchIndexes>()) {
    if (auto vault = registry_of(context).locate(vault_id)) search->start(*vault);
  }
  // Opening a Vault with sync on starts its syncing.
  if (auto* sync = context.state.find<SyncService>()) {
    if (auto vault = registry_of(context).locate(vault_id)) sync->vault_opened(*vault);
  }
}

void answer_opened(CommandContext& context, Responder& responder,
                   vault::Result<vault::VaultOpenResult> opened) {
  if (!opened) {
    responder.reject(vault::to_json(opened.error()));
    return;
  }
  start_watcher(context, *opened);
  responder.resolve(vault::to_json(*opened));
}

}  // namespace

void register_vault_lifecycle_commands(Dispatcher& dispatcher) {
  dispatcher.add("vault_create", ExecutionClass::Immediate,
                 [](const Json& json, CommandContext& context, Responder& responder) {
                   Arguments args("vault_create", json);
                   TAVO_READ_ARGUMENT(root, args.text("root"));
                   TAVO_READ_ARGUMENT(known_roots, args.optional_text_list("knownRoots"));
                   answer_opened(context, responder,
                                 vault::vault_create(registry_of(context), *root, *known_roots));
                 });

  dispatcher.add("vault_open", ExecutionClass::Immediate,
                 [](const Json& json, CommandContext& context, Responder& responder) {
                   Arguments args("vault_open", json);
                   TAVO_READ_ARGUMENT(root, args.text("root"));
                   TAVO_READ_ARGUMENT(adopt, args.boolean("adoptIfPlain"));
                   TAVO_READ_ARGUMENT(known_roots, args.optional_text_list("knownRoots"));
                   answer_opened(
                       context, responder,
                       vault::vault_open(registry_of(context), *root, *adopt, *known_roots));
                 });

  dispatcher.add("vault_close", ExecutionClass::Immediate,
                 [](const Json& json, CommandContext& context, Responder& responder) {
                   Arguments args("vault_close", json);
                   TAVO_READ_ARGUMENT(vault_id, args.text("vaultId"));
                   auto& watchers = context.state.get<VaultWatchers>();
                   if (auto* search = context.state.find<SearchIndexes>()) search->stop(*vault_id);
                   if (auto* sync = context.state.find<SyncService>()) sync->halt_soon(*vault_id);
                   answer(responder, vault::vault_close(registry_of(context), *vault_id,
                                                        [&watchers](const std::string& id) {
                                                          watchers.stop(id);
                                                        }));
                 });

  dispatcher.add("vault_retire", ExecutionClass::Immediate,
                 [](const Json& json, CommandContext& context, Responder& responder) {
                   Arguments args("vault_retire", json);
                   TAVO_READ_ARGUMENT(root, args.text("root"));
                   TAVO_READ_ARGUMENT(vault_id, args.text("vaultId"));
                   answer(responder, vault::vault_retire(registry_of(context), *root, *vault_id));
                 });
}

}  // namespace tavo::desktop
