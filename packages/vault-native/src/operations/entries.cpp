/*
 * Carries out the Library's single-item operations on an open Vault. Each changing operation
 * follows the same order: a textual refusal of control paths through check_not_control, resolution
 * against the root (resolve_new for items to create, resolve_existing for existing ones),
 * check_changeable on the resolved result, then the action. Creations end by describing the new
 * item from disk. Documents go through write_new_file, so an existing name is never replaced,
 * while folders rely on make_directory reporting EEXIST. Byte reads go through
 * vault_read_entry_bytes_within and answer nullopt rather than an error.
 */
#include "entries.h"

#include "../content_hash.h"
#include "../frontmatter.h"
#include "../paths.h"
#include "../platform/directory.h"
#include "../platform/file_ops.h"
#include "../platform/opener.h"
#include "../platform/trash.h"
#include "../unicode_text.h"
#include "durable_write.h"

#include <limits>

namespace tavo::vault {

namespace {

// Only ASCII letters are folded, and the suffix must already be lowercase. "Plan.MD" matches ".md"
// because its tail ".MD" folds to ".md"; "a.mdx" fails because its tail "mdx" differs.
bool ends_with_ascii_lower(std::string_view text, std::string_view lower_suffix) {
  if (text.size() < lower_suffix.size()) return false;
  text = text.substr(text.size() - lower_suffix.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower_suffix[i]) return false;
  }
  return true;
}

// The bytes a new document starts with: Markdown always carries an identity, a Canvas
// gets the caller's contents untouched or the empty board.
Result<std::string> new_document_bytes(std::string_view path, bool markdown,
                                       std::optional<std::string_view> contents) {
  // Present contents, even an empty string, go through give_identity; only absent contents get
  // new_document_text.
  if (markdown) {
    if (contents) return give_identity(*contents, path);
    return new_document_text(path);
  }
  // A Canvas is written exactly as given; only absent contents become kEmptyCanvas.
  return std::string(contents ? *contents : kEmptyCanvas);
}

}  // namespace

Status check_changeable(const std::string& root, const std::string& resolved,
                        std::string_view given) {
  // Both checks compare resolved paths, so a link that looks harmless in the given text but leads
  // to the root or into the control directory is still refused.
  if (same_path(resolved, root)) {
    return std::unexpected(
        VaultError::invalid(std::string(kVaultFolderRefusal), std::string(given)));
  }
  if (is_inside(join_path(root, kControlDirectoryName), resolved)) {
    // The same refusal the textual check gives for a path that starts with `.tavo`.
    return std::unexpected(
        VaultError::invalid(std::string(kControlDirectoryRefusal), std::string(given)));
  }
  return {};
}

Result<LibraryEntry> describe_entry(const std::string& root, std::string_view path) {
  auto resolved = resolve_existing(root, path);
  if (!resolved) return std::unexpected(resolved.error());
  auto item = platform::describe_item(*resolved);
  if (!item) {
    return std::unexpected(
        VaultError::from_system(item.error(), kDescribeContext).with_path(std::string(path)));
  }
  // The path is kept as given, while the name comes from the file system and is made valid UTF-8
  // before the kind is chosen from it.
  LibraryEntry entry;
  entry.path = std::string(path);
  entry.name = to_valid_utf8(item->name);
  entry.kind = kind_for_item(item->type == platform::EntryType::Symlink,
                             item->type == platform::EntryType::Directory, entry.name);
  const bool folder_or_link =
      entry.kind == EntryKind::Folder || entry.kind == EntryKind::UnsupportedLink;
  // Folders and links report a size of 0 rather than whatever size the system gives for them.
  entry.byte_size = folder_or_link ? 0 : item->size;
  entry.modified_at = modified_at_from(item->modified_ms);
  return entry;
}

Result<LibraryEntry> vault_create_document(const std::string& root, std::string_view path,
                                           std::optional<std::string_view> contents) {
  if (auto allowed = check_not_control(path); !allowed) return std::unexpected(allowed.error());
  // The suffix test ignores case: "Notes.MD" is Markdown and "board.Canvas" is a Canvas. Any other
  // ending is refused before anything is resolved.
  const bool markdown = ends_with_ascii_lower(path, ".md");
  if (!markdown && !ends_with_ascii_lower(path, ".canvas")) {
    return std::unexpected(VaultError::invalid(std::string(kNotADocumentKind), std::string(path)));
  }
  auto target = resolve_new(root, path);
  if (!target) return std::unexpected(target.error());
  // This runs after resolving, because a linked parent folder can lead somewhere the given text
  // does not show.
  if (auto changeable = check_changeable(root, *target, path); !changeable) {
    return std::unexpected(changeable.error());
  }
  auto bytes = new_document_bytes(path, markdown, contents);
  if (!bytes) return std::unexpected(bytes.error());
  // write_new_file also refuses a name that appears while the write is under way, so creating a
  // document never overwrites one.
  if (auto written = write_new_file(*target, *bytes); !written) {
    return std::unexpected(written.error());
  }
  // A failure here leaves the written document on disk and returns the error.
  return describe_entry(root, path);
}

Result<LibraryEntry> vault_create_folder(const std::string& root, std::string_view path) {
  if (auto allowed = check_not_control(path); !allowed) return std::unexpected(allowed.error());
  auto target = resolve_new(root, path);
  if (!target) return std::unexpected(target.error());
  if (auto changeable = check_changeable(root, *target, path); !changeable) {
    return std::unexpected(changeable.error());
  }
  if (auto made = platform::make_directory(*target); !made) {
    // Only EEXIST becomes kNameTaken; other failures carry the system error. Both carry the given
    // path.
    if (made.error().number == EEXIST) {
      return std::unexpected(VaultError::make(VaultErrorCode::AlreadyExists,
                                              std::string(kNameTaken), std::string(path)));
    }
    return std::unexpected(
        VaultError::from_system(made.error(), kCreateFolderContext).with_path(std::string(path)));
  }
  return describe_entry(root, path);
}

Status vault_trash_entry(const std::string& root, std::string_view path) {
  if (auto allowed = check_not_control(path); !allowed) return std::unexpected(allowed.error());
  auto resolved = resolve_existing(root, path);
  if (!resolved) return std::unexpected(resolved.error());
  if (auto changeable = check_changeable(root, *resolved, path); !changeable) {
    return std::unexpected(changeable.error());
  }
  // The platform reports failure as text, which is appended to kTrashFailedPrefix under UnknownIo.
  if (auto trashed = platform::move_to_trash(*resolved); !trashed) {
    return std::unexpected(VaultError::make(VaultErrorCode::UnknownIo,
                                            std::string(kTrashFailedPrefix) + trashed.error(),
                                            std::string(path)));
  }
  return {};
}

std::optional<BoundedBytes> vault_read_entry_bytes_within(const std::string& root,
                                                          std::string_view relative_path,
                                                          std::uint64_t max_bytes) {
  auto resolved = resolve_existing(root, relative_path);
  // Every failure here yields nullopt with no detail, whether the path does not resolve, is not a
  // regular file or cannot be read.
  if (!resolved) return std::nullopt;
  // Only regular files are read: opening a pipe or a device could wait forever.
  auto item = platform::query(*resolved);
  if (!item || item->type != platform::EntryType::File) return std::nullopt;
  // For example, with max_bytes 1000 and a reported size of 5000 the answer is {nullopt, 5000},
  // and nothing is read.
  if (item->size > max_bytes) return BoundedBytes{std::nullopt, item->size};
  auto bytes = platform::read_whole_file(*resolved);
  if (!bytes) return std::nullopt;
  // It grew between the look and the read.
  if (bytes->size() > max_bytes) return BoundedBytes{std::nullopt, bytes->size()};
  return BoundedBytes{base64_encode(*bytes), bytes->size()};
}

std::optional<std::string> vault_read_entry_bytes(const std::string& root,
                                                  std::string_view relative_path) {
  // With the largest possible limit the size checks cannot refuse, so nullopt comes only from a
  // failed resolve, query or read.
  auto read =
      vault_read_entry_bytes_within(root, relative_path, std::numeric_limits<std::uint64_t>::max());
  if (!read || !read->base64) return std::nullopt;
  return std::move(*read->base64);
}

Status vault_open_resource(const std::string& root, std::string_view path) {
  auto resolved = resolve_existing(root, path);
  if (!resolved) return std::unexpected(resolved.error());
  auto opened = platform::open_with_default_application(*resolved);
  if (!opened) {
    // Only NoApplication is told apart; every other failure gets kAppDidNotStart. Neither message
    // names the path.
    const bool no_app = opened.error() == platform::OpenFailure::NoApplication;
    return std::unexpected(VaultError::make(VaultErrorCode::UnknownIo,
                                            std::string(no_app ? kNoAppForFile : kAppDidNotStart)));
  }
  return {};
}

}  // namespace tavo::vault
