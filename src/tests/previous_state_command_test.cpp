// Reading the preserved previous bytes of an interrupted save through the dispatcher: the
// bytes come back exactly, and an operation id that is not a plain identifier of a kept
// record is refused before any path is built from it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../../packages/vault-native/tests/temp_dir.h"
#include "content_hash.h"
#include "host/headless_host.h"
#include "operations/operation_records.h"

namespace tavo::desktop {
namespace {

namespace fs = std::filesystem;
using tavo::vault::testing::TempDir;

class PreviousStateCommandTest : public ::testing::Test {
 protected:
  TempDir data_folder{"tavo-previous-data"};
  TempDir vault_folder{"tavo-previous-vault"};
  std::unique_ptr<HeadlessHost> host =
      std::make_unique<HeadlessHost>(DataHomeEnvironment{data_folder.path(), std::nullopt});
  std::string vault_id;

  void SetUp() override {
    Answer opened = call("vault_open", {{"root", vault_folder.path()}, {"adoptIfPlain", true}});
    ASSERT_TRUE(opened.ok) << opened.value.dump();
    vault_id = opened.value["descriptor"]["vaultId"].get<std::string>();
    fs::create_directories(vault_folder.path() + "/Notes");
  }

  void TearDown() override { host.reset(); }

  Answer call(std::string_view command, Json args) {
    auto answer = host->call(command, std::move(args));
    EXPECT_TRUE(answer.has_value()) << command;
    return answer.value_or(Answer{false, "unknown command"});
  }

  // The Vault as the core addresses it; the application data folder is the one that holds
  // this Vault's recovery folders, made when it was opened.
  vault::VaultLocation location() const {
    for (const auto& entry : fs::recursive_directory_iterator(data_folder.path())) {
      if (entry.path().filename() == vault_id && entry.path().parent_path().filename() == "vaults")
        return {vault_id, vault_folder.path(), entry.path().parent_path().parent_path().string()};
    }
    ADD_FAILURE() << "no data folder for the Vault";
    return {};
  }

  void write_document(const std::string& relative, const std::string& bytes) const {
    std::ofstream(vault_folder.path() + "/" + relative, std::ios::binary) << bytes;
  }

  // What a save leaves when it stops after its record was prepared: the record in phase
  // `prepared` and, when it kept one, the previous bytes beside it.
  void leave_interrupted_save(const std::string& operation_id, const std::string& target,
                              const std::string& previous, const std::string& saved,
                              bool with_previous_state) const {
    const auto vault = location();
    vault::OperationRecord record;
    record.operation_id = operation_id;
    record.target = target;
    record.base_hash = vault::content_hash(previous);
    record.new_hash = vault::content_hash(saved);
    record.created_at = "2026-01-02T03:04:05Z";
    record.temp_name = ".a.md.tavo-tmp";
    record.has_previous_state = with_previous_state;
    if (with_previous_state) {
      ASSERT_TRUE(vault::write_previous_state(vault, operation_id, previous).has_value());
    }
    ASSERT_TRUE(vault::write_record(vault, record).has_value());
  }
};

TEST_F(PreviousStateCommandTest, ADivergedSaveAnswersItsPreviousBytesExactly) {
  const std::string previous = "---\r\ntitle: Kept\r\n---\r\nfirst line\r\n\r\nno final break";
  leave_interrupted_save("op-17-1", "Notes/a.md", previous, "what the save wrote", true);
  write_document("Notes/a.md", "changed by another program\n");

  Answer recovered = call("vault_recover", {{"vaultId", vault_id}});
  ASSERT_TRUE(recovered.ok) << recovered.value.dump();
  ASSERT_EQ(recovered.value["findings"].size(), 1u);
  EXPECT_EQ(recovered.value["findings"][0]["outcome"], "diverged-requires-choice");

  Answer read =
      call("vault_read_previous_state", {{"vaultId", vault_id}, {"operationId", "op-17-1"}});
  ASSERT_TRUE(read.ok) << read.value.dump();
  EXPECT_EQ(read.value, Json(previous));

  // Reading changes nothing: the next recovery reports the same save again.
  Answer again = call("vault_recover", {{"vaultId", vault_id}});
  ASSERT_TRUE(again.ok);
  EXPECT_EQ(again.value["requiresAttention"], 1);
}

TEST_F(PreviousStateCommandTest, ARecordWithoutPreviousBytesAnswersNull) {
  leave_interrupted_save("op-18-1", "Notes/b.md", "before", "after", false);
  Answer read =
      call("vault_read_previous_state", {{"vaultId", vault_id}, {"operationId", "op-18-1"}});
  ASSERT_TRUE(read.ok) << read.value.dump();
  EXPECT_EQ(read.value, Json(nullptr));
}

TEST_F(PreviousStateCommandTest, PreviousBytesThatAreNotTextAreRefused) {
  leave_interrupted_save("op-20-1", "Notes/d.md", std::string("caf\xe9\r\n"), "after", true);
  Answer read =
      call("vault_read_previous_state", {{"vaultId", vault_id}, {"operationId", "op-20-1"}});
  ASSERT_FALSE(read.ok);
  ASSERT_TRUE(read.value.is_object()) << read.value.dump();
  EXPECT_EQ(read.value["code"], "unsupported_filesystem");
}

TEST_F(PreviousStateCommandTest, OperationIdsThatAreNotKeptRecordsAreRefused) {
  // A file one folder up from the previous states: a path built from "../x" would reach it.
  leave_interrupted_save("op-19-1", "Notes/c.md", "before", "after", true);
  const auto vault = location();
  std::ofstream(vault::recovery_dir(vault) + "/x.bin") << "outside the previous states";

  struct Case {
    const char* id;
    const char* code;
  } cases[] = {
      {"../x", "path_invalid"},        {"", "path_invalid"},
      {"op/19-1", "path_invalid"},     {"..", "path_invalid"},
      {"op-19-1.bin", "path_invalid"}, {"op-19-1\\x", "path_invalid"},
      {"op-unknown", "not_found"},
  };
  for (const auto& c : cases) {
    Answer read = call("vault_read_previous_state", {{"vaultId", vault_id}, {"operationId", c.id}});
    ASSERT_FALSE(read.ok) << c.id << ": " << read.value.dump();
    ASSERT_TRUE(read.value.is_object()) << c.id << ": " << read.value.dump();
    EXPECT_EQ(read.value["code"], c.code) << c.id;
  }
}

TEST_F(PreviousStateCommandTest, ArgumentsAndTheVaultAreCheckedFirst) {
  Answer missing = call("vault_read_previous_state", {{"vaultId", vault_id}});
  ASSERT_FALSE(missing.ok);
  ASSERT_TRUE(missing.value.is_string());
  EXPECT_NE(missing.value.get<std::string>().find("operationId"), std::string::npos);

  Answer closed =
      call("vault_read_previous_state", {{"vaultId", "never-opened"}, {"operationId", "op-1-1"}});
  ASSERT_FALSE(closed.ok);
  EXPECT_EQ(closed.value["code"], "vault_unavailable");
}

}  // namespace
}  // namespace tavo::desktop
