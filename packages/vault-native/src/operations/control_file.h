// The control file `.tavo/vault.json` that makes a folder a Vault, and the README beside
// it: their exact bytes, writing them at creation and reading the control file back.
#pragma once

#include <cstdint>
#include <string>

#include "../error.h"

namespace tavo::vault {

inline constexpr std::string_view kVaultFormat = "tavo-vault";
inline constexpr std::uint32_t kSupportedSchemaVersion = 1;
inline constexpr std::string_view kControlFileRelative = ".tavo/vault.json";
inline constexpr std::string_view kReadmeRelative = ".tavo/README.md";

struct ControlRecord {
  std::string format;
  std::string vault_id;
  std::string created_at;
  std::uint32_t schema_version = kSupportedSchemaVersion;
};

// True when <folder>/.tavo/vault.json exists and is a file (links followed).
bool is_vault(const std::string& folder);
ControlRecord new_control_record();
// The exact six-line bytes of vault.json.
std::string format_control_file(const ControlRecord& record);
std::string_view vault_readme_text();

Status write_control(const std::string& root, const ControlRecord& record);
Result<ControlRecord> read_control(const std::string& root);

}  // namespace tavo::vault
