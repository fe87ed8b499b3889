/*
 * Checks the per-vault cache of base versions. sync_cache_write stores bytes under the app-data
 * folder, in a blob named by the key's hex digits, and refuses bytes whose hash is not the key.
 * sync_cache_read returns the bytes, or nullopt on a miss. sync_cache_clear removes the whole
 * sync-cache folder. The fixture rebuilds the expected blob path from a temporary app-data folder,
 * so tests can inspect and tamper with blobs directly. Key and vault-id checks come before any
 * file-system access, and the cache and the sync-state store are cleared independently.
 */
#include "sync_state/base_cache.h"

#include <algorithm>
#include <cctype>

#include <gtest/gtest.h>

#include "content_hash.h"
#include "sync_state/store.h"
#include "sync_support.h"

namespace tavo::vault {
namespace {

using testing::kSyncVaultId;
using testing::TempDir;

class BaseCacheTest : public ::testing::Test {
 protected:
  TempDir temp;
  // app_data is only a path inside temp and is not created here; a later test relies on refused
  // calls leaving it absent. It must be declared after temp, because members initialise in
  // declaration order and this line reads temp.
  std::string app_data = temp / "appdata";
  std::string bases = app_data + "/vaults/" + kSyncVaultId + "/sync-cache/bases";

  // substr(7) drops the seven-character "sha256:" prefix, so "sha256:<64 digits>" maps to
  // bases/<64 digits>.
  std::string blob_for(const std::string& key) const { return bases + "/" + key.substr(7); }
  // Any error fails the current test but still yields nullopt, so the caller's comparison runs and
  // reports too.
  std::optional<std::string> read(const std::string& key) {
    auto found = sync_cache_read(app_data, kSyncVaultId, key);
    EXPECT_TRUE(found) << found.error().code;
    return found ? *found : std::nullopt;
  }
};

TEST_F(BaseCacheTest, WrittenBytesAreReadBackFromABlobNamedByTheirDigits) {
  // The length argument keeps the embedded NUL; 4 + 1 + 7 + 1 gives 13 bytes, including a
  // non-UTF-8 0xFF.
  const std::string bytes("base\0version\xFF", 13);
  const std::string key = content_hash(bytes);
  // A key that was never written is a plain miss, not an error.
  EXPECT_EQ(read(key), std::nullopt);
  ASSERT_TRUE(sync_cache_write(app_data, kSyncVaultId, key, bytes));
  EXPECT_EQ(testing::list_names(bases), (std::vector<std::string>{key.substr(7)}));
  EXPECT_EQ(read(key), bytes);
  // Writing the same key again succeeds and leaves no temporary files behind in bases.
  ASSERT_TRUE(sync_cache_write(app_data, kSyncVaultId, key, bytes));
  EXPECT_EQ(read(key), bytes);
  EXPECT_TRUE(testing::temporary_leftovers(bases).empty());

  // Empty content is a real entry: the read gives an empty string, which differs from the nullopt
  // of a miss.
  const std::string empty_key = content_hash("");
  ASSERT_TRUE(sync_cache_write(app_data, kSyncVaultId, empty_key, ""));
  EXPECT_EQ(read(empty_key), std::string());
}

TEST_F(BaseCacheTest, BytesThatDoNotMatchTheirKeyAreRefusedAndNothingIsWritten) {
  const std::string key = content_hash("the real base");
  std::string upper = key;
  // Only the digits after the prefix are upper-cased, so the key keeps a valid shape.
  std::transform(upper.begin() + 7, upper.end(), upper.begin() + 7,
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  const CommandError mismatch{"hash_mismatch", "those bytes are not the state that hash names"};
  EXPECT_EQ(sync_cache_write(app_data, kSyncVaultId, key, "other bytes").error(), mismatch);
  // An upper-case key passes the format test but can never match a computed hash.
  EXPECT_EQ(sync_cache_write(app_data, kSyncVaultId, upper, "the real base").error(), mismatch);
  // Neither refused write created a blob under either name.
  EXPECT_EQ(read(upper), std::nullopt);
  EXPECT_FALSE(testing::exists(blob_for(key)));
  EXPECT_FALSE(testing::exists(blob_for(upper)));
}

TEST_F(BaseCacheTest, AnAlteredBlobIsDeletedByTheNextReadAndReportedAsAMiss) {
  const std::string key = content_hash("original");
  ASSERT_TRUE(sync_cache_write(app_data, kSyncVaultId, key, "original"));
  // Overwrites the blob behind the cache's back, so its bytes no longer hash to the key.
  testing::write_text(blob_for(key), "tampered");
  EXPECT_EQ(read(key), std::nullopt);
  EXPECT_FALSE(testing::exists(blob_for(key)));
  // The blob was deleted by the first read, so a repeat read is a clean miss rather than an error.
  EXPECT_EQ(read(key), std::nullopt);
}

TEST_F(BaseCacheTest, KeysAndVaultIdsAreCheckedBeforeAnythingIsTouched) {
  const CommandError invalid_hash{"invalid_hash", "a cache key is sha256:<64 hex characters>"};
  const std::string digits(64, 'a');
  // The keys are: bare digits, 63 digits, 65 digits, an upper-case prefix, 63 digits plus a
  // non-hex 'g', and empty.
  for (const std::string& key : std::vector<std::string>{
           digits, "sha256:" + digits.substr(1), "sha256:" + digits + "a", "SHA256:" + digits,
           "sha256:" + digits.substr(1) + "g", std::string()}) {
    EXPECT_EQ(sync_cache_read(app_data, kSyncVaultId, key).error(), invalid_hash) << key;
    EXPECT_EQ(sync_cache_write(app_data, kSyncVaultId, key, "x").error(), invalid_hash) << key;
  }
  const CommandError invalid_id{"invalid_vault_id", "PathInvalid"};
  const std::string key = content_hash("x");
  for (const std::string id : {"", "..", "a/b"}) {
    EXPECT_EQ(sync_cache_read(app_data, id, key).error(), invalid_id) << id;
    EXPECT_EQ(sync_cache_write(app_data, id, key, "x").error(), invalid_id) << id;
    EXPECT_EQ(sync_cache_clear(app_data, id).error(), invalid_id) << id;
  }
  // None of the refused calls created any folder.
  EXPECT_FALSE(testing::exists(app_data));
  // A file where the vaults folder belongs makes storage unusable, and that is reported as
  // storage_unavailable rather than a miss.
  testing::write_text(app_data + "/vaults", "in the way");
  EXPECT_EQ(sync_cache_read(app_data, kSyncVaultId, key).error().code, "storage_unavailable");
  EXPECT_EQ(sync_cache_write(app_data, kSyncVaultId, key, "x").error().code, "storage_unavailable");
}

TEST_F(BaseCacheTest, ClearRemovesTheCacheButNotTheStore) {
  // Clearing a vault that has no cache still succeeds.
  EXPECT_TRUE(sync_cache_clear(app_data, kSyncVaultId));
  ASSERT_TRUE(
      testing::apply_json(app_data, R"({"entries":[)" + testing::entry_json("e", "a") + "]}"));
  const std::string key = content_hash("x");
  ASSERT_TRUE(sync_cache_write(app_data, kSyncVaultId, key, "x"));
  ASSERT_TRUE(sync_cache_clear(app_data, kSyncVaultId));
  // Clearing removes the whole sync-cache folder, not just the blobs.
  EXPECT_FALSE(testing::exists(app_data + "/vaults/" + kSyncVaultId + "/sync-cache"));
  EXPECT_EQ(read(key), std::nullopt);
  auto snapshot = sync_state_read(app_data, kSyncVaultId);
  ASSERT_TRUE(snapshot);
  EXPECT_EQ(snapshot->entries.size(), 1u);
  // And resetting the store leaves the cache alone.
  ASSERT_TRUE(sync_cache_write(app_data, kSyncVaultId, key, "x"));
  ASSERT_TRUE(sync_state_reset(app_data, kSyncVaultId));
  EXPECT_EQ(read(key), "x");
}

// Each byte becomes an unsigned JSON integer from 0 to 255. Values out of range, fractions,
// strings and non-arrays are all refused.
TEST(CacheBytes, TravelAsArraysOfByteValues) {
  const std::string bytes("\x00\x7F\x80\xFF", 4);
  EXPECT_EQ(cache_bytes_to_json(bytes).dump(), "[0,127,128,255]");
  EXPECT_EQ(cache_bytes_from_json(cache_bytes_to_json(bytes)), bytes);
  EXPECT_EQ(cache_bytes_from_json(nlohmann::json::array()), std::string());
  for (const char* text : {"[256]", "[-1]", "[1.5]", R"(["a"])", "{}", "null"}) {
    EXPECT_FALSE(cache_bytes_from_json(nlohmann::json::parse(text))) << text;
  }
}

}  // namespace
}  // namespace tavo::vault
