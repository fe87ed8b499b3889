// Fixtures for the Vault lifecycle tests: a temporary work folder with its own application
// data directory and registry, control files written by hand, and a second real process.
#pragma once

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "operations/lifecycle.h"
#include "test_support.h"

namespace tavo::vault::testing {

inline constexpr std::string_view kSampleVaultId = "0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b";
inline constexpr std::string_view kSampleCreatedAt = "2026-12-13T09:05:07Z";

// Makes `folder` a Vault by writing the control file directly (no registry involved).
void write_vault_control(const std::string& folder, std::string_view vault_id = kSampleVaultId);

struct ProbeResult {
  int exit_code = -1;
  std::string output;  // the JSON line the probe printed
};

// Runs the probe program in a child process: it opens `root` with a registry of its own
// on `app_data_dir`, prints the answer and exits (releasing whatever it held).
ProbeResult open_in_other_process(const std::string& app_data_dir, const std::string& root,
                                  const std::string& output_file);

class LifecycleTest : public ::testing::Test {
 protected:
  TempDir temp;
  // Laid out like `$XDG_DATA_HOME/<application identifier>/tavo`.
  std::string app_data = temp / "xdg-data/studio.tavo.test/tavo";
  VaultRegistry registry{app_data};

  // A fresh plain folder below the work folder.
  std::string folder(std::string_view relative) const;
  std::string lock_file(std::string_view vault_id) const;
};

}  // namespace tavo::vault::testing
