/*
 * Applies one remote change to the files of a Vault, but only if the local state is what the
 * caller expects. apply_remote_change normalises both paths, takes the per-document lock on one
 * path or on both, and then calls apply_locked. apply_locked checks the expected entry by hash, or
 * checks that the target is free for a new entry. It then deletes, moves and rewrites, or writes
 * new content. A mismatch returns a Diverged outcome as a success value, while input and I/O
 * faults return a VaultError. The JSON helpers parse the two request objects and render the
 * outcome.
 */
#include "remote_change.h"

#include <algorithm>

#include "../content_hash.h"
#include "../operations/document_locks.h"
#include "../operations/durable_write.h"
#include "../operations/entries.h"
#include "../paths.h"
#include "../platform/fs.h"

namespace tavo::vault {

namespace {

namespace messages = remote_messages;

// Turns every backslash into a forward slash, so `a\b.md` and `a/b.md` give the same lock key and
// compare equal when expected and target paths are matched.
std::string normalise_separators(std::string_view path) {
  std::string out(path);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

RemoteOutcome diverged(std::string detail) {
  return RemoteOutcome{RemoteOutcome::Kind::Diverged, std::nullopt, std::move(detail)};
}

// The hash is nullopt for deletions and for deleting something that never existed locally; the
// detail stays empty for Applied.
RemoteOutcome applied(std::optional<std::string> content_hash) {
  return RemoteOutcome{RemoteOutcome::Kind::Applied, std::move(content_hash), {}};
}

VaultError replace_failed(std::string_view prefix, const SystemError& error) {
  return VaultError::make(VaultErrorCode::ReplaceFailed, std::string(prefix) + system_text(error));
}

// Any entry the no-follow query reports makes the path occupied, whatever its kind; a query that
// fails reports the path as free.
bool occupied(const std::string& path) { return platform::query_no_follow(path).has_value(); }

// Either the resolved path of the expected entry (it exists and holds the expected bytes)
// or the divergence that says why not.
using ExpectationCheck = std::expected<std::string, RemoteOutcome>;

// Resolves the path as an existing entry, reads all of its bytes and compares their content_hash
// with expected_hash. Each failure becomes a Diverged outcome whose detail starts with the path,
// e.g. "notes/a.md is <actual>, not the expected <expected>".
ExpectationCheck check_expected_entry(const std::string& root, const std::string& path,
                                      const std::string& expected_hash) {
  auto resolved = resolve_existing(root, path);
  if (!resolved) return std::unexpected(diverged(path + std::string(messages::kNotThere)));
  auto bytes = platform::read_whole_file(*resolved);
  if (!bytes) {
    return std::unexpected(
        diverged(path + std::string(messages::kNotReadable) + system_text(bytes.error())));
  }
  std::string actual = content_hash(*bytes);
  if (actual != expected_hash) {
    return std::unexpected(diverged(path + std::string(messages::kIs) + actual +
                                    std::string(messages::kNotTheExpected) + expected_hash));
  }
  return std::move(*resolved);
}

// A folder that cannot be made is an error, not a divergence, because by then the expectation has
// already been checked and held.
Status make_parent(const std::string& target) {
  if (auto made = platform::create_directories(parent_path(target)); !made) {
    return std::unexpected(replace_failed(messages::kFolderNotMadePrefix, made.error()));
  }
  return {};
}

// Moves the expected entry to the target path; nullopt when moved, else the divergence.
Result<std::optional<RemoteOutcome>> move_entry(const std::string& root, const std::string& from,
                                                const std::string& target_path) {
  // Three results are layered here. An outer error means a failure, an inner outcome means the
  // target was already taken, and an empty optional means the entry was moved.
  auto target = resolve_new(root, target_path);
  if (!target) return std::unexpected(target.error());
  if (occupied(*target)) return diverged(target_path + std::string(messages::kAlreadyOccupied));
  if (auto made = make_parent(*target); !made) return std::unexpected(made.error());
  // Never replacing: something that appears at the target meanwhile is not overwritten.
  if (auto moved = platform::rename_no_replace(from, *target); !moved) {
    return std::unexpected(replace_failed(messages::kNotMovedPrefix, moved.error()));
  }
  return std::optional<RemoteOutcome>();
}

// The parent folder chain is made before staging; the staged bytes for the resolved target are
// then committed in a separate step.
Status write_contents(const std::string& root, const std::string& target_path,
                      std::string_view bytes) {
  auto target = resolve_new(root, target_path);
  if (!target) return std::unexpected(target.error());
  if (auto made = make_parent(*target); !made) return made;
  auto staged = stage(*target, bytes);
  if (!staged) return std::unexpected(staged.error());
  return commit(std::move(*staged), true);
}

// Runs with the document locks held. Example: expected "a.md", target "b.md", contents present. It
// checks the hash of a.md, moves a.md to b.md, overwrites b.md with the decoded bytes and returns
// Applied with their hash.
Result<RemoteOutcome> apply_locked(const VaultLocation& vault,
                                   const std::optional<std::string>& expected_path,
                                   const std::optional<std::string>& expected_hash,
                                   const std::string& target_path,
                                   const std::optional<std::string>& contents_base64) {
  std::optional<std::string> expected_entry;
  if (expected_path) {
    // An expected path without a hash cannot be verified, so it is rejected as invalid input
    // rather than reported as diverged.
    if (!expected_hash) {
      return std::unexpected(VaultError::invalid(std::string(messages::kHashRequired)));
    }
    auto checked = check_expected_entry(vault.root, *expected_path, *expected_hash);
    // The divergence is returned as a successful result; nothing on disk has been touched at this
    // point.
    if (!checked) return checked.error();
    expected_entry = std::move(*checked);
  } else {
    // For a new entry the target must resolve and must be free; otherwise the change diverges.
    auto target = resolve_new(vault.root, target_path);
    if (!target) return std::unexpected(target.error());
    if (occupied(*target)) return diverged(target_path + std::string(messages::kAlreadyExists));
  }

  if (!contents_base64) {
    // Deleting an entry that is not present locally does nothing and still counts as applied.
    if (!expected_path) return applied(std::nullopt);
    // A deletion acts on the expected path only; target_path is not consulted here.
    if (auto trashed = vault_trash_entry(vault.root, *expected_path); !trashed) {
      return std::unexpected(trashed.error());
    }
    return applied(std::nullopt);
  }

  // Decoding happens after the checks but before any move, so bad base64 leaves the Vault
  // unchanged.
  auto bytes = decode_base64_lenient(*contents_base64);
  if (!bytes) {
    return std::unexpected(
        VaultError::make(VaultErrorCode::ReplaceFailed, std::string(messages::kInvalidBase64)));
  }
  if (expected_path && *expected_path != target_path) {
    // expected_entry is the resolved path that check_expected_entry returned, so the move starts
    // from the entry whose hash was just verified.
    auto moved = move_entry(vault.root, *expected_entry, target_path);
    if (!moved) return std::unexpected(moved.error());
    // The target was already occupied: the entry was not moved and the Diverged outcome is
    // returned.
    if (*moved) return std::move(**moved);
  }
  // After a move this overwrites the entry at its new place; with an unchanged path it replaces
  // the expected entry where it is.
  if (auto written = write_contents(vault.root, target_path, *bytes); !written) {
    return std::unexpected(written.error());
  }
  // Uses the same content_hash as check_expected_entry, so a later change that expects these bytes
  // will compare equal.
  return applied(content_hash(*bytes));
}

// Maps each character of the standard Base64 alphabet to its 6-bit value: 'A'..'Z' give 0-25,
// 'a'..'z' give 26-51, '0'..'9' give 52-61, '+' gives 62 and '/' gives 63; anything else gives -1.
// For example, 'T' gives 19.
int base64_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Padding '=' is skipped like whitespace, so it is accepted anywhere in the text and not only at
// the end.
bool is_skipped_in_base64(char c) {
  return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ' || c == '=';
}

}  // namespace

// Adds 6 bits for each alphabet character and emits the top 8 pending bits whenever 8 or more are
// pending. Trace of "TWE=": T(19) and W(22) give 12 bits, and 0x4D is emitted with 4 left. E(4)
// makes 10, and 0x61 is emitted with 2 left. '=' is skipped and the last 2 bits are dropped.
std::optional<std::string> decode_base64_lenient(std::string_view text) {
  std::string out;
  // Three bytes for every four characters, plus a little slack.
  out.reserve(text.size() / 4 * 3 + 3);
  std::uint32_t bits = 0;
  int bit_count = 0;
  for (char c : text) {
    if (is_skipped_in_base64(c)) continue;
    int value = base64_value(c);
    if (value < 0) return std::nullopt;
    // At most 12 bits are ever pending, so high bits shifted out of the 32-bit word have already
    // been emitted and nothing is lost.
    bits = (bits << 6) | static_cast<std::uint32_t>(value);
    bit_count += 6;
    if (bit_count >= 8) {
      bit_count -= 8;
      out.push_back(static_cast<char>((bits >> bit_count) & 0xFF));
    }
  }
  // Leftover bits (2 or 4) are discarded. Empty or all-skipped input gives an empty string, not
  // nullopt.
  return out;
}

Result<RemoteOutcome> apply_remote_change(const VaultLocation& vault,
                                          const RemoteExpectation& expectation,
                                          const RemoteTarget& target) {
  std::optional<std::string> expected_path;
  // Both paths are normalised before locking, so the two spellings of one path map to the same
  // lock.
  if (expectation.path) expected_path = normalise_separators(*expectation.path);
  const std::string target_path = normalise_separators(target.path);
  // The save's own locks: one path, or both in ascending order so opposite moves between
  // the same two paths can never deadlock.
  DocumentLock held = (!expected_path || *expected_path == target_path)
                          ? lock_document(vault.vault_id, target_path)
                          : lock_documents(vault.vault_id, *expected_path, target_path);
  // `held` lives until this return, so the whole check-and-apply runs under the lock or locks.
  return apply_locked(vault, expected_path, expectation.content_hash, target_path,
                      target.contents_base64);
}

namespace {

// A missing key or null gives an empty optional, a string gives its value, and anything else gives
// an error naming both keys, e.g. "expectation.contentHash must be a string or null".
std::expected<std::optional<std::string>, std::string> optional_text(const nlohmann::json& object,
                                                                     const char* where,
                                                                     const char* name) {
  auto found = object.find(name);
  if (found == object.end() || found->is_null()) return std::optional<std::string>();
  if (!found->is_string()) {
    return std::unexpected(std::string(where) + "." + name + " must be a string or null");
  }
  return std::optional<std::string>(found->get<std::string>());
}

}  // namespace

std::expected<RemoteExpectation, std::string> parse_remote_expectation(
    const nlohmann::json& value) {
  // Both fields may be absent; the rule that a path needs a hash is enforced later, in
  // apply_locked.
  if (!value.is_object()) return std::unexpected("expectation must be an object");
  auto path = optional_text(value, "expectation", "path");
  if (!path) return std::unexpected(path.error());
  auto hash = optional_text(value, "expectation", "contentHash");
  if (!hash) return std::unexpected(hash.error());
  return RemoteExpectation{std::move(*path), std::move(*hash)};
}

std::expected<RemoteTarget, std::string> parse_remote_target(const nlohmann::json& value) {
  if (!value.is_object()) return std::unexpected("target must be an object");
  auto path = value.find("path");
  // Only path is required. contentsBase64 may be missing or null, which means the entry is to be
  // deleted.
  if (path == value.end() || !path->is_string()) {
    return std::unexpected("target.path must be a string");
  }
  auto contents = optional_text(value, "target", "contentsBase64");
  if (!contents) return std::unexpected(contents.error());
  return RemoteTarget{path->get<std::string>(), std::move(*contents)};
}

// ordered_json keeps "kind" as the first key. Applied always carries a content_hash key, which is
// null when there is no hash, and Diverged carries only its detail.
nlohmann::ordered_json to_json(const RemoteOutcome& outcome) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  if (outcome.kind == RemoteOutcome::Kind::Applied) {
    out["kind"] = "applied";
    out["content_hash"] = outcome.content_hash ? nlohmann::ordered_json(*outcome.content_hash)
                                               : nlohmann::ordered_json(nullptr);
  } else {
    out["kind"] = "diverged";
    out["detail"] = outcome.detail;
  }
  return out;
}

}  // namespace tavo::vault
