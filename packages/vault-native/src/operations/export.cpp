/*
 * Copies an open Vault into a new folder, named after the Vault's own folder, under an absolute
 * destination. vault_export checks the name and the destination, canonicalises the destination to
 * refuse exporting into the Vault, and creates the export folder without merging into an existing
 * one. TreeCopy then walks the Vault depth first with an explicit stack of Frames, copying regular
 * files, recreating folders and recording each skipped item in the ExportResult it fills. Links
 * are always skipped. The control directory is skipped in plain-content mode and reduced to its
 * two durable records in portable-vault mode. Any failure stops the walk.
 */
#include "export.h"

#include <algorithm>

#include "../paths.h"
#include "../platform/directory.h"
#include "../platform/file_ops.h"
#include "../platform/fs.h"
#include "../unicode_text.h"

namespace tavo::vault {

namespace {

// These are the only control-directory entries copied in portable-vault mode, and only when they
// are regular files.
constexpr std::string_view kControlReadme = "README.md";
constexpr std::string_view kControlFile = "vault.json";

std::unexpected<VaultError> system_failure(const SystemError& error, std::string_view context) {
  return std::unexpected(VaultError::from_system(error, context));
}

// The destination as the file system will know it once it exists: every existing prefix
// canonicalised (links resolved), every missing name appended as it will be created. A
// `..` after a missing name returns to that name's parent, exactly as `mkdir -p` will.
std::string canonical_destination(std::string_view destination) {
  // For "/Users/me/missing/../Out", the names "Users" and "me" exist and are canonicalised, while
  // "missing" does not and is appended as "/Users/me/missing". Then ".." returns to "/Users/me",
  // which exists again, and "Out" is queried from there.
  std::string base = "/";
  bool base_exists = true;
  std::size_t start = 0;
  // The condition uses <= so the name after the last slash is processed; start moves past the end
  // once that final name is taken.
  while (start <= destination.size()) {
    std::size_t end = destination.find('/', start);
    if (end == std::string_view::npos) end = destination.size();
    const std::string_view name = destination.substr(start, end - start);
    start = end + 1;
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      base = parent_path(base);
      // An empty parent is replaced by "/", so ".." never climbs above the root.
      if (base.empty()) base = "/";
      base_exists = platform::query(base).has_value();
      continue;
    }
    std::string candidate = join_path(base, name);
    // Once a name is missing, nothing beneath it can exist yet, so later names are appended
    // without querying.
    auto canonical = base_exists && platform::query(candidate)
                         ? platform::canonicalize(candidate)
                         : platform::SysResult<std::string>(std::unexpected(SystemError{}));
    base_exists = canonical.has_value();
    base = base_exists ? std::move(*canonical) : std::move(candidate);
  }
  return base;
}

// One folder's entries, sorted by the bytes of their names so that the walk, and with it
// the list of skipped items, has the same order on every file system.
Result<std::vector<platform::DirectoryEntry>> read_sorted(const std::string& folder,
                                                          std::string_view open_context,
                                                          std::string_view next_context) {
  auto reader =
      platform::DirectoryReader::open(folder, platform::DirectoryReader::Detail::Attributes);
  if (!reader) return system_failure(reader.error(), open_context);
  std::vector<platform::DirectoryEntry> entries;
  for (;;) {
    auto next = reader->next();
    if (!next) return system_failure(next.error(), next_context);
    if (!*next) break;
    // Names that are not valid UTF-8 are left out entirely: they are neither copied nor recorded
    // as skipped.
    if (is_valid_utf8((*next)->name)) entries.push_back(std::move(**next));
  }
  // Names are compared as std::string values, which orders them by their bytes.
  std::ranges::sort(entries, {}, &platform::DirectoryEntry::name);
  return entries;
}

class TreeCopy {
 public:
  TreeCopy(ExportMode mode, ExportResult& result) : mode_(mode), result_(result) {}

  Status run(const std::string& root, const std::string& export_folder);

 private:
  // One folder being copied. `next` indexes the entry still to visit, and an empty vault_path
  // marks the Vault root.
  struct Frame {
    std::string source;
    std::string target;
    std::string vault_path;
    std::vector<platform::DirectoryEntry> entries;
    std::size_t next = 0;
  };

  Status push_folder(std::string source, std::string target, std::string vault_path);
  Status visit(const platform::DirectoryEntry& item, const Frame& frame);
  Status copy_one(const std::string& source, const std::string& target);
  Status copy_control_directory(const std::string& source, const std::string& target);
  void skip(std::string path, SkipReason reason) {
    result_.skipped.push_back({std::move(path), reason});
  }

  ExportMode mode_;
  ExportResult& result_;
  std::vector<Frame> stack_;
};

Status TreeCopy::run(const std::string& root, const std::string& export_folder) {
  if (auto pushed = push_folder(root, export_folder, ""); !pushed) return pushed;
  while (!stack_.empty()) {
    Frame& frame = stack_.back();
    if (frame.next == frame.entries.size()) {
      stack_.pop_back();
      continue;
    }
    // The index moves forward before the visit, so a child frame pushed by visit is finished and
    // popped before this folder takes its next entry.
    const platform::DirectoryEntry item = std::move(frame.entries[frame.next++]);
    // visit may push a frame, so it gets a copy of what it needs from this one.
    const Frame context{frame.source, frame.target, frame.vault_path, {}, 0};
    if (auto visited = visit(item, context); !visited) return visited;
  }
  return {};
}

Status TreeCopy::push_folder(std::string source, std::string target, std::string vault_path) {
  auto entries = read_sorted(source, kReadExportFolderContext, kListExportFolderContext);
  if (!entries) return std::unexpected(entries.error());
  stack_.push_back(
      {std::move(source), std::move(target), std::move(vault_path), std::move(*entries), 0});
  return {};
}

Status TreeCopy::visit(const platform::DirectoryEntry& item, const Frame& frame) {
  // Links are tested first, so a link carrying the control directory's name is skipped as a link.
  // The control check applies only at the root, so a nested folder with that name is copied like
  // any other.
  const bool in_root = frame.vault_path.empty();
  // In the root, "notes" stays "notes"; a.md inside it becomes "notes/a.md".
  std::string vault_path = in_root ? item.name : frame.vault_path + "/" + item.name;
  const std::string source = join_path(frame.source, item.name);
  const std::string target = join_path(frame.target, item.name);
  if (item.type == platform::EntryType::Symlink) {
    skip(std::move(vault_path), SkipReason::UnsupportedLink);
    return {};
  }
  if (in_root && item.name == kControlDirectoryName) {
    if (mode_ == ExportMode::PortableVault) return copy_control_directory(source, target);
    skip(std::move(vault_path), SkipReason::TavoDirectory);
    return {};
  }
  if (item.type == platform::EntryType::File) return copy_one(source, target);
  if (item.type == platform::EntryType::Directory) {
    // The export folder was created empty just before the walk, so an existing subfolder here
    // fails the export.
    if (auto made = platform::make_directory(target); !made) {
      return system_failure(made.error(), kCreateExportSubfolderContext);
    }
    // Pushing a frame instead of recursing keeps deep folder trees off the call stack.
    return push_folder(source, target, std::move(vault_path));
  }
  // Pipes, sockets and devices hold no content of the writer's to copy.
  return {};
}

Status TreeCopy::copy_one(const std::string& source, const std::string& target) {
  // copy_file's result is the number of bytes copied, which is added to the totals.
  auto copied = platform::copy_file(source, target);
  if (!copied) return system_failure(copied.error(), kCopyIntoExportContext);
  ++result_.files_copied;
  result_.bytes_copied += *copied;
  return {};
}

// The control directory is read but never descended into. Anything other than the two records,
// including subfolders or a non-file carrying one of their names, is recorded as
// NotADurableRecord.
Status TreeCopy::copy_control_directory(const std::string& source, const std::string& target) {
  if (auto made = platform::make_directory(target); !made) {
    return system_failure(made.error(), kCreateExportControlContext);
  }
  auto entries = read_sorted(source, kReadControlContext, kListControlContext);
  if (!entries) return std::unexpected(entries.error());
  for (const auto& item : *entries) {
    const bool durable = item.name == kControlReadme || item.name == kControlFile;
    if (durable && item.type == platform::EntryType::File) {
      auto copied = copy_one(join_path(source, item.name), join_path(target, item.name));
      if (!copied) return copied;
    } else {
      skip(std::string(kControlDirectoryName) + "/" + item.name, SkipReason::NotADurableRecord);
    }
  }
  return {};
}

// "/Users/me/Vault" gives "Vault". A root ending in a slash gives an empty name, which
// vault_export refuses.
std::string final_name_of(const std::string& root) {
  const std::size_t slash = root.rfind('/');
  return slash == std::string::npos ? root : root.substr(slash + 1);
}

// Creates the export folder itself without ever merging into one that appeared since it
// was found free.
Status create_export_folder(const std::string& parent, const std::string& folder,
                            const std::string& shown) {
  // Missing parents may be created and existing ones reused; only the export folder itself must be
  // new.
  if (auto made = platform::create_directories(parent); !made) {
    return system_failure(made.error(), kCreateExportFolderContext);
  }
  if (auto made = platform::make_directory(folder); !made) {
    // EEXIST means the folder appeared after the earlier check. It is reported with the
    // destination the caller gave.
    if (made.error().number == EEXIST) {
      return std::unexpected(VaultError::make(VaultErrorCode::AlreadyExists,
                                              shown + std::string(kExportFolderExistsSuffix)));
    }
    return system_failure(made.error(), kCreateExportFolderContext);
  }
  return {};
}

}  // namespace

std::string_view wire_name(ExportMode mode) {
  return mode == ExportMode::PortableVault ? "portable-vault" : "plain-content";
}

std::optional<ExportMode> export_mode_from_wire(std::string_view wire) {
  if (wire == "portable-vault") return ExportMode::PortableVault;
  if (wire == "plain-content") return ExportMode::PlainContent;
  return std::nullopt;
}

std::string_view wire_name(SkipReason reason) {
  // An UnsupportedLink, or any value outside the enum, falls through to "unsupported-link".
  switch (reason) {
    case SkipReason::TavoDirectory:
      return "tavo-directory";
    case SkipReason::NotADurableRecord:
      return "not-a-durable-record";
    case SkipReason::UnsupportedLink:
      break;
  }
  return "unsupported-link";
}

// ordered_json keeps the members in the order they are set here.
nlohmann::ordered_json to_json(const ExportResult& result) {
  nlohmann::ordered_json skipped = nlohmann::ordered_json::array();
  for (const auto& item : result.skipped) {
    nlohmann::ordered_json entry = nlohmann::ordered_json::object();
    entry["path"] = item.path;
    entry["reason"] = wire_name(item.reason);
    skipped.push_back(std::move(entry));
  }
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["destination"] = result.destination;
  out["filesCopied"] = result.files_copied;
  out["bytesCopied"] = result.bytes_copied;
  out["skipped"] = std::move(skipped);
  return out;
}

Result<ExportResult> vault_export(const std::string& root, std::string_view destination,
                                  ExportMode mode) {
  const std::string name = final_name_of(root);
  // An empty or non-UTF-8 folder name cannot name the export folder, so it is refused before
  // anything is touched.
  if (name.empty() || !is_valid_utf8(name)) {
    return std::unexpected(VaultError::invalid(std::string(kNoUsableExportName)));
  }
  if (destination.empty() || destination.front() != '/') {
    return std::unexpected(VaultError::invalid(std::string(kExportDestinationNotAbsolute)));
  }
  ExportResult result;
  // The reported destination joins the path as given, while the copy goes under the canonical form
  // computed next.
  result.destination = join_path(destination, name);
  const std::string canonical = canonical_destination(destination);
  // This refuses a destination equal to or inside the root. For example, with root "/v", the
  // destination "/v/exports" is inside and is refused.
  if (same_path(canonical, root) || is_inside(root, canonical)) {
    return std::unexpected(VaultError::invalid(std::string(kExportIntoItself)));
  }
  const std::string export_folder = join_path(canonical, name);
  // query_no_follow counts a link at this name as taken. create_export_folder still refuses a
  // folder that appears after this check.
  if (platform::query_no_follow(export_folder)) {
    return std::unexpected(
        VaultError::make(VaultErrorCode::AlreadyExists,
                         result.destination + std::string(kExportFolderExistsSuffix)));
  }
  if (auto created = create_export_folder(canonical, export_folder, result.destination); !created) {
    return std::unexpected(created.error());
  }
  TreeCopy copy(mode, result);
  // On failure the export folder and whatever was already copied into it are left in place.
  if (auto copied = copy.run(root, export_folder); !copied) return std::unexpected(copied.error());
  return result;
}

}  // namespace tavo::vault
