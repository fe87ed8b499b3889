/*
 * Gives each VaultErrorCode its wire and debug names through one table indexed by the enum value,
 * maps errno values to codes, and builds VaultError records. For system failures it composes the
 * detail as context, ": " and the system's text. It also produces the JSON object that crosses the
 * command boundary. wire_code, debug_name and code_from_wire all depend on each table row sitting
 * at the index of its enum value.
 */
#include "error.h"

#include <cerrno>
#include <cstring>

namespace tavo::vault {

namespace {

struct CodeNames {
  std::string_view wire;
  std::string_view debug;
};

// Rows must stay in enum declaration order. The size comes from kVaultErrorCodeCount, so a new
// enum member needs both a row here and a new count.
constexpr std::array<CodeNames, kVaultErrorCodeCount> kCodeNames{{
    {"permission_denied", "PermissionDenied"},
    {"read_only_filesystem", "ReadOnlyFilesystem"},
    {"disk_full", "DiskFull"},
    {"path_invalid", "PathInvalid"},
    {"path_escapes_vault", "PathEscapesVault"},
    {"not_found", "NotFound"},
    {"already_exists", "AlreadyExists"},
    {"external_modification", "ExternalModification"},
    {"identity_collision", "IdentityCollision"},
    {"vault_unavailable", "VaultUnavailable"},
    {"vault_locked", "VaultLocked"},
    {"replace_failed", "ReplaceFailed"},
    {"verification_failed", "VerificationFailed"},
    {"recovery_required", "RecoveryRequired"},
    {"unsupported_filesystem", "UnsupportedFilesystem"},
    {"unknown_io", "UnknownIo"},
}};

}  // namespace

// No bounds check: code must be one of the declared enum values.
std::string_view wire_code(VaultErrorCode code) {
  return kCodeNames[static_cast<std::size_t>(code)].wire;
}

std::string_view debug_name(VaultErrorCode code) {
  return kCodeNames[static_cast<std::size_t>(code)].debug;
}

// Linear, case-sensitive search over the rows, so the debug name "NotFound" gives nullopt and only
// "not_found" matches.
std::optional<VaultErrorCode> code_from_wire(std::string_view wire) {
  for (std::size_t i = 0; i < kCodeNames.size(); ++i) {
    if (kCodeNames[i].wire == wire) return static_cast<VaultErrorCode>(i);
  }
  return std::nullopt;
}

// Only these errno values get a kind of their own; any other value, 0 included, becomes UnknownIo.
// ENOTDIR counts as NotFound, like ENOENT.
VaultErrorCode code_for_errno(int number) {
  switch (number) {
    case ENOENT:
    case ENOTDIR:
      return VaultErrorCode::NotFound;
    case EACCES:
    case EPERM:
      return VaultErrorCode::PermissionDenied;
    case EEXIST:
      return VaultErrorCode::AlreadyExists;
    case EROFS:
      return VaultErrorCode::ReadOnlyFilesystem;
    case ENOSPC:
    case EDQUOT:
      return VaultErrorCode::DiskFull;
    default:
      return VaultErrorCode::UnknownIo;
  }
}

std::string system_text(const SystemError& error) {
  // Without an errno, the failure's own text is used, or "unknown error" when that is empty; no
  // "(os error N)" suffix is added.
  if (error.number == 0) {
    return error.text_without_code.empty() ? std::string("unknown error") : error.text_without_code;
  }
  char buffer[256];
  // GNU strerror_r returns the text (possibly a static string rather than the buffer).
  const char* text = strerror_r(error.number, buffer, sizeof buffer);
  // Example on Linux: number 2 gives "No such file or directory (os error 2)".
  return std::string(text) + " (os error " + std::to_string(error.number) + ")";
}

VaultError VaultError::make(VaultErrorCode code, std::string detail,
                            std::optional<std::string> path) {
  return VaultError{code, std::move(detail), std::move(path)};
}

VaultError VaultError::invalid(std::string detail, std::optional<std::string> path) {
  return make(VaultErrorCode::PathInvalid, std::move(detail), std::move(path));
}

VaultError VaultError::escapes(std::string detail, std::optional<std::string> path) {
  return make(VaultErrorCode::PathEscapesVault, std::move(detail), std::move(path));
}

// Example on Linux: ENOSPC with context "while writing" gives code DiskFull and detail "while
// writing: No space left on device (os error 28)".
VaultError VaultError::from_system(const SystemError& error, std::string_view context) {
  return VaultError{code_for_errno(error.number),
                    std::string(context) + ": " + system_text(error), std::nullopt};
}

// Copies for lvalues and leaves the original untouched. The && overload below moves out of a
// temporary instead, so from_system(...).with_path(p) does not copy.
VaultError VaultError::with_path(std::string new_path) const& {
  VaultError copy = *this;
  copy.path = std::move(new_path);
  return copy;
}

VaultError VaultError::with_path(std::string new_path) && {
  path = std::move(new_path);
  return std::move(*this);
}

// ordered_json keeps insertion order, so "code" always comes first, followed by "detail" and
// "path" only when they are set.
nlohmann::ordered_json to_json(const VaultError& error) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["code"] = wire_code(error.code);
  if (error.detail) out["detail"] = *error.detail;
  if (error.path) out["path"] = *error.path;
  return out;
}

}  // namespace tavo::vault
