// Exporting an open Vault into a new folder elsewhere, as a portable Vault (control file
// and README kept, so the copy is the same Vault) or as the writer's plain content.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "../error.h"

namespace tavo::vault {

inline constexpr std::string_view kNoUsableExportName =
    "This Vault's folder has no usable name to export under";
inline constexpr std::string_view kExportIntoItself =
    "A Vault cannot be exported into itself. Choose a folder outside it.";
inline constexpr std::string_view kExportFolderExistsSuffix =
    " already exists. Choose another folder.";
// A destination that is not an absolute path would land wherever the process happens to
// run; the picker always answers absolute paths.
inline constexpr std::string_view kExportDestinationNotAbsolute =
    "An export destination must be an absolute folder path chosen through the picker.";

inline constexpr std::string_view kCreateExportFolderContext = "while creating the export folder";
inline constexpr std::string_view kReadExportFolderContext = "while reading a folder to export";
inline constexpr std::string_view kListExportFolderContext = "while listing a folder";
inline constexpr std::string_view kCreateExportSubfolderContext =
    "while creating a folder in the export";
inline constexpr std::string_view kCreateExportControlContext =
    "while creating .tavo in the export";
inline constexpr std::string_view kReadControlContext = "while reading .tavo";
inline constexpr std::string_view kListControlContext = "while listing .tavo";
inline constexpr std::string_view kCopyIntoExportContext = "while copying a file into the export";

enum class ExportMode { PortableVault, PlainContent };
std::string_view wire_name(ExportMode mode);
std::optional<ExportMode> export_mode_from_wire(std::string_view wire);

enum class SkipReason { TavoDirectory, NotADurableRecord, UnsupportedLink };
std::string_view wire_name(SkipReason reason);

struct SkippedItem {
  std::string path;  // Vault path with `/` separators
  SkipReason reason = SkipReason::UnsupportedLink;

  bool operator==(const SkippedItem&) const = default;
};

struct ExportResult {
  std::string destination;  // the export folder that was created
  std::uint64_t files_copied = 0;
  std::uint64_t bytes_copied = 0;
  std::vector<SkippedItem> skipped;  // in the order the walk met them
};

nlohmann::ordered_json to_json(const ExportResult& result);

// Copies the Vault at `root` into `<destination>/<Vault folder name>`, which must not exist
// yet. The first failure ends the export; what was copied before it stays.
Result<ExportResult> vault_export(const std::string& root, std::string_view destination,
                                  ExportMode mode);

}  // namespace tavo::vault
