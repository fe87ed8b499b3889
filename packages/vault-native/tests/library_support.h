// Fixtures for the Library tests: a real Vault folder (with its control file) inside a
// per-test temporary folder, and small helpers to set file times and read entry lists.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "operations/listing.h"
#include "operations/vault_location.h"
#include "test_support.h"

namespace tavo::vault::testing {

class LibraryTest : public ::testing::Test {
 protected:
  LibraryTest();

  TempDir temp;
  // The Vault lives one level down, so that its parent is a temporary folder too.
  std::string root = temp / "Vault";
  VaultLocation vault{"0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b", root, ""};

  std::string at(std::string_view relative) const { return root + "/" + std::string(relative); }
  void file(std::string_view relative, std::string_view bytes = "") const;
  void folder(std::string_view relative) const;
  void link(std::string_view target, std::string_view relative) const;
};

// Sets the last-write time of an item (not following a final link).
void set_modified(const std::string& path, std::int64_t seconds, long nanoseconds = 0);

std::vector<std::string> paths_of(const std::vector<LibraryEntry>& entries);
std::vector<std::string> names_of(const std::vector<LibraryEntry>& entries);

}  // namespace tavo::vault::testing
