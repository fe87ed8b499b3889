/*
 * Implements the sync test helpers: where a Vault's database lives, a raw connection for arranging
 * files, and a JSON-driven apply that goes through the command's own parser.
 */
#include "sync_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "sync_state/store.h"

namespace tavo::vault::testing {

std::string sync_database_file(const std::string& app_data_dir, const std::string& vault_id) {
  return app_data_dir + "/vaults/" + vault_id + "/sync.sqlite";
}

SQLite::Database open_raw(const std::string& path) {
  return SQLite::Database(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
}

SyncResult<void> apply_json(const std::string& app_data_dir, const std::string& json,
                            const std::string& vault_id) {
  auto input = parse_sync_apply(nlohmann::json::parse(json));
  EXPECT_TRUE(input) << input.error();
  // A parse failure is both a test failure and a returned error with code test, so callers'
  // assertions fail instead of nothing being applied.
  if (!input) return std::unexpected(CommandError{"test", input.error()});
  return sync_state_apply(app_data_dir, vault_id, *input);
}

std::string entry_json(const std::string& id, const std::string& path) {
  // Id and path are spliced in without escaping, so they must be text that needs no JSON escapes.
  return R"({"entryId":")" + id + R"(","logicalId":null,"relativePath":")" + path +
         R"(","kind":"markdown","contentHash":"sha256:)" + std::string(64, 'c') +
         R"(","byteSize":12,"modifiedAt":1700000000000,"deletedLocally":false,)"
         R"("remoteRevisionId":null,"baseContentHash":null,"basePath":null})";
}

}  // namespace tavo::vault::testing
