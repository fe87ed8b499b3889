// Bringing one change from the remote side into the Vault: checked against what the sync
// engine believes is on disk, under the same per-document locks as saves, or refused as
// diverged with nothing touched.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "../error.h"
#include "../operations/vault_location.h"

namespace tavo::vault {

namespace remote_messages {
inline constexpr std::string_view kHashRequired =
    "an expected path requires an expected content hash";
inline constexpr std::string_view kInvalidBase64 = "the remote content was not valid base64";
inline constexpr std::string_view kFolderNotMadePrefix =
    "the destination folder could not be made: ";
inline constexpr std::string_view kNotMovedPrefix = "the entry could not be moved: ";
inline constexpr std::string_view kNotThere = " is not there";
inline constexpr std::string_view kNotReadable = " could not be read: ";
inline constexpr std::string_view kIs = " is ";
inline constexpr std::string_view kNotTheExpected = ", not the expected ";
inline constexpr std::string_view kAlreadyExists = " already exists";
inline constexpr std::string_view kAlreadyOccupied = " is already occupied";
}  // namespace remote_messages

struct RemoteExpectation {
  std::optional<std::string> path;  // none: the entry is new here
  std::optional<std::string> content_hash;
};

struct RemoteTarget {
  std::string path;
  std::optional<std::string> contents_base64;  // none: delete the entry
};

struct RemoteOutcome {
  enum class Kind { Applied, Diverged };
  Kind kind = Kind::Applied;
  std::optional<std::string> content_hash;  // applied: hash of the bytes written, if any
  std::string detail;                       // diverged: why the expectation does not hold

  bool operator==(const RemoteOutcome&) const = default;
};

// Both paths accept `\` and `/`. A diverged outcome leaves the Vault untouched.
Result<RemoteOutcome> apply_remote_change(const VaultLocation& vault,
                                          const RemoteExpectation& expectation,
                                          const RemoteTarget& target);

// Standard Base64 that tolerates line breaks, blanks and `=` anywhere; any other character
// outside the alphabet gives nullopt. Bits left over at the end are dropped.
std::optional<std::string> decode_base64_lenient(std::string_view text);

std::expected<RemoteExpectation, std::string> parse_remote_expectation(const nlohmann::json& value);
std::expected<RemoteTarget, std::string> parse_remote_target(const nlohmann::json& value);
// {"kind": "applied", "content_hash": …} or {"kind": "diverged", "detail": …}.
nlohmann::ordered_json to_json(const RemoteOutcome& outcome);

}  // namespace tavo::vault
