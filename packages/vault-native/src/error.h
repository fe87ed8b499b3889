// The one failure record of every Vault operation: its sixteen kinds with their wire codes,
// the mapping from system errors to kinds and the "while …: <system text>" composition.
#pragma once

#include <array>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tavo::vault {

// Declaration order is stable; only the wire code crosses the command boundary.
enum class VaultErrorCode {
  PermissionDenied,
  ReadOnlyFilesystem,
  DiskFull,
  PathInvalid,
  PathEscapesVault,
  NotFound,
  AlreadyExists,
  ExternalModification,
  IdentityCollision,
  VaultUnavailable,
  VaultLocked,
  ReplaceFailed,
  VerificationFailed,
  RecoveryRequired,
  UnsupportedFilesystem,
  UnknownIo,
};

inline constexpr std::size_t kVaultErrorCodeCount = 16;

std::string_view wire_code(VaultErrorCode code);
std::string_view debug_name(VaultErrorCode code);
std::optional<VaultErrorCode> code_from_wire(std::string_view wire);

// A failed system call as the platform layer reports it: the errno value (0 when the
// failure carries no system code) and, for such failures, a text of its own.
struct SystemError {
  int number = 0;
  std::string text_without_code;
};

// The system's own text for an error: strerror text, a blank and "(os error N)".
std::string system_text(const SystemError& error);

struct VaultError {
  VaultErrorCode code = VaultErrorCode::UnknownIo;
  std::optional<std::string> detail;
  std::optional<std::string> path;

  static VaultError make(VaultErrorCode code, std::string detail,
                         std::optional<std::string> path = std::nullopt);
  static VaultError invalid(std::string detail, std::optional<std::string> path = std::nullopt);
  static VaultError escapes(std::string detail, std::optional<std::string> path = std::nullopt);
  // Maps a system error to its kind; detail = context + ": " + system text; no path.
  static VaultError from_system(const SystemError& error, std::string_view context);

  VaultError with_path(std::string new_path) const&;
  VaultError with_path(std::string new_path) &&;

  bool operator==(const VaultError&) const = default;
};

VaultErrorCode code_for_errno(int number);

// {"code": …, "detail": …, "path": …} with absent fields left out.
nlohmann::ordered_json to_json(const VaultError& error);

template <class T>
using Result = std::expected<T, VaultError>;

using Status = Result<void>;

}  // namespace tavo::vault
