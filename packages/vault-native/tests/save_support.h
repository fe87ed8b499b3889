// Fixtures for the document save, read and recovery tests: a Vault folder and an
// application data folder side by side in one temporary folder, and helpers to look at
// what a save leaves behind.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "operations/document_save.h"
#include "operations/operation_records.h"
#include "operations/recovery.h"
#include "operations/vault_location.h"
#include "test_support.h"

namespace tavo::vault::testing {

inline constexpr std::string_view kDocVaultId = "0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b";

// `<folder>/vault` as the Vault root and `<folder>/app` as the application data directory.
VaultLocation vault_in(const std::string& folder, std::string_view vault_id = kDocVaultId);

// Deterministic text of exactly `bytes` bytes (lines of words, LF-terminated); `variant`
// makes two texts of the same size differ everywhere.
std::string sample_text(std::size_t bytes, char variant);

// Names in a folder that may not exist (empty then), sorted.
std::vector<std::string> names_or_empty(const std::string& folder);

SaveDocumentInput save_input(std::string_view path, std::string_view markdown,
                             std::string_view expected_hash, std::string_view operation_id);

class DocumentTest : public ::testing::Test {
 protected:
  TempDir temp;
  VaultLocation vault = vault_in(temp.path());

  void SetUp() override;
  void TearDown() override;

  std::string doc(std::string_view relative) const {
    return vault.root + "/" + std::string(relative);
  }
  // What the recovery folders hold: record names and preserved-state names.
  std::vector<std::string> records() const { return names_or_empty(operations_dir(vault)); }
  std::vector<std::string> previous_states() const {
    return names_or_empty(previous_states_dir(vault));
  }
};

class SaveTest : public DocumentTest {
 protected:
  // Writes `text` at `path` and answers a save input that replaces it with `markdown`.
  SaveDocumentInput existing(std::string_view path, std::string_view text,
                             std::string_view markdown, std::string_view op = "op-1");
  // Nothing of a save is left anywhere: no record, no preserved bytes, no temporary file.
  void expect_no_traces(const std::string& folder);
};

}  // namespace tavo::vault::testing
