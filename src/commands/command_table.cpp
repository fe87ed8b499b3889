/*
 * Registers the program's commands on one dispatcher by calling each area's registration function
 * in turn; the dispatcher aborts when a name is added twice, so each command must come from
 * exactly one of these calls.
 */
#include "command_table.h"

#include "catalogue/catalogue_setting.h"
#include "command_support.h"
#include "exit/editor_exit.h"
#include "search_commands.h"
#include "update/updates.h"
#include "wisp_model_commands.h"

namespace tavo::desktop {

void register_program_commands(Dispatcher& dispatcher) {
  register_editor_exit_command(dispatcher);
  register_update_commands(dispatcher);
  register_vault_lifecycle_commands(dispatcher);
  register_vault_document_commands(dispatcher);
  register_vault_entry_commands(dispatcher);
  register_sync_commands(dispatcher);
  register_sync_engine_commands(dispatcher);
  register_search_commands(dispatcher);
  register_system_commands(dispatcher);
  register_catalogue_command(dispatcher);
  register_wisp_model_commands(dispatcher);
}

}  // namespace tavo::desktop
