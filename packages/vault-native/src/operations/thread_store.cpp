/*
 * Stores, lists and deletes conversation threads as one text file per thread under `.tavo/threads`
 * in the Vault root. Each entry point first validates the thread id, then check_namespace requires
 * `.tavo` and `.tavo/threads` to be real folders whenever they exist. Writing creates the folder
 * and refuses a folder or link at the target. Listing and deleting quietly pass over anything that
 * is not a real file inside the Vault. Thread text is never parsed; listing only requires it to be
 * valid UTF-8.
 */
#include "thread_store.h"

#include <algorithm>
#include <cerrno>

#include "../paths.h"
#include "../platform/directory.h"
#include "../platform/fs.h"
#include "../unicode_text.h"
#include "durable_write.h"

namespace tavo::vault {

namespace {

namespace messages = thread_messages;

// The upper bound enforced by check_thread_id.
constexpr std::size_t kMaxThreadIdLength = 128;
constexpr std::string_view kThreadExtension = ".json";

// ASCII only, so separators, spaces and non-ASCII bytes can never reach a thread file name.
bool is_thread_id_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '_' || c == '-';
}

// For example, id `abc` maps to `.tavo/threads/abc.json`.
std::string thread_relative_path(std::string_view thread_id) {
  return std::string(kThreadsRelative) + "/" + std::string(thread_id) +
         std::string(kThreadExtension);
}

VaultError namespace_not_real() {
  return VaultError::invalid(std::string(messages::kNamespaceNotReal),
                             std::string(kThreadsRelative));
}

// `.tavo` and `.tavo/threads` must each be a real folder when they exist: a link there
// could send thread files (or their deletion) anywhere. A missing component ends the walk.
Status check_namespace(const std::string& root) {
  // Checked outermost first. If `.tavo` is missing, the loop returns before `.tavo/threads` is
  // ever queried.
  for (std::string_view relative : {kControlDirectoryName, kThreadsRelative}) {
    auto info = platform::query_no_follow(join_path(root, relative));
    if (!info) {
      // Only a missing entry is acceptable; any other query failure is treated like a namespace
      // that is not a real folder.
      if (info.error().number == ENOENT) return {};
      return std::unexpected(namespace_not_real());
    }
    // A link reports its own type here, so a linked `.tavo` or `threads` folder fails this test.
    if (info->type != platform::EntryType::Directory) return std::unexpected(namespace_not_real());
  }
  return {};
}

// The absolute path of a stored thread when it is a real file inside the Vault (not a link,
// not a folder), else nullopt.
std::optional<std::string> locate_thread_file(const std::string& root, std::string_view name) {
  const std::string relative = std::string(kThreadsRelative) + "/" + std::string(name);
  const std::string path = join_path(root, relative);
  auto info = platform::query_no_follow(path);
  // Links and folders are rejected by type. resolve_existing must also succeed on the relative
  // path before the file is used.
  if (!info || info->type != platform::EntryType::File) return std::nullopt;
  if (!resolve_existing(root, relative)) return std::nullopt;
  return path;
}

std::optional<std::string> read_text_file(const std::string& path) {
  auto bytes = platform::read_whole_file(path);
  // The text is accepted only when to_valid_utf8 would change nothing, that is, when the bytes are
  // already valid UTF-8. An invalid or unreadable file yields nullopt.
  if (!bytes || to_valid_utf8(*bytes) != *bytes) return std::nullopt;
  return std::move(*bytes);
}

}  // namespace

Status check_thread_id(std::string_view thread_id) {
  // The final clause rejects ids made only of dots: `.`, `..` and `...` fail, while `a.b` passes.
  bool valid = !thread_id.empty() && thread_id.size() <= kMaxThreadIdLength &&
               std::all_of(thread_id.begin(), thread_id.end(), is_thread_id_char) &&
               thread_id.find_first_not_of('.') != std::string_view::npos;
  if (!valid) return std::unexpected(VaultError::invalid(std::string(messages::kInvalidThreadId)));
  return {};
}

Status write_thread(const std::string& root, std::string_view thread_id, std::string_view json) {
  if (auto valid = check_thread_id(thread_id); !valid) return valid;
  // The namespace is checked before create_directories runs, so creation never goes through a
  // linked `.tavo`.
  if (auto real = check_namespace(root); !real) return real;
  if (auto made = platform::create_directories(join_path(root, kThreadsRelative)); !made) {
    return std::unexpected(VaultError::from_system(made.error(), messages::kWhileCreating)
                               .with_path(std::string(kThreadsRelative)));
  }
  const std::string relative = thread_relative_path(thread_id);
  auto target = resolve_new(root, relative);
  if (!target) return std::unexpected(target.error());
  // An existing regular file is allowed and gets replaced by the write. A folder or link is
  // refused.
  if (auto existing = platform::query_no_follow(*target);
      existing && (existing->type == platform::EntryType::Directory ||
                   existing->type == platform::EntryType::Symlink)) {
    return std::unexpected(VaultError::invalid(std::string(messages::kEntryNotReal), relative));
  }
  return write_file(*target, json);
}

Result<std::vector<ListedThread>> list_threads(const std::string& root) {
  std::vector<ListedThread> threads;
  // A namespace that fails its check, or a threads folder that does not resolve, yields an empty
  // list rather than an error.
  if (!check_namespace(root)) return threads;
  auto folder = resolve_existing(root, kThreadsRelative);
  if (!folder) return threads;
  auto entries = platform::list_directory(*folder);
  if (!entries) {
    // A folder that disappears between resolution and listing counts as empty.
    if (entries.error().number == ENOENT) return threads;
    return std::unexpected(VaultError::from_system(entries.error(), messages::kWhileListing)
                               .with_path(std::string(kThreadsRelative)));
  }
  for (const auto& entry : *entries) {
    const std::string& name = entry.name;
    // For example, `abc.json` gives id `abc`. A bare `.json` is no longer than the extension and
    // is skipped.
    if (name.size() <= kThreadExtension.size() || !name.ends_with(kThreadExtension)) continue;
    std::string thread_id = name.substr(0, name.size() - kThreadExtension.size());
    // An invalid id or a non-file entry is skipped. Survivors are looked up again without
    // following links before being read.
    if (!check_thread_id(thread_id) || entry.type != platform::EntryType::File) continue;
    auto path = locate_thread_file(root, name);
    if (!path) continue;
    auto text = read_text_file(*path);
    if (!text) continue;
    threads.push_back(ListedThread{std::move(thread_id), std::move(*text)});
  }
  // Sorted by id in byte order, because the directory listing gives no order of its own.
  std::sort(threads.begin(), threads.end(),
            [](const ListedThread& a, const ListedThread& b) { return a.thread_id < b.thread_id; });
  return threads;
}

Status delete_thread(const std::string& root, std::string_view thread_id) {
  if (auto valid = check_thread_id(thread_id); !valid) return valid;
  // Through a linked namespace the "thread" could be any file of the writer's; leave it.
  if (!check_namespace(root)) return {};
  auto path = locate_thread_file(root, std::string(thread_id) + std::string(kThreadExtension));
  if (!path) return {};
  // ENOENT counts as success, since the file may be removed by someone else between locate and
  // remove.
  if (auto removed = platform::remove_file(*path); !removed && removed.error().number != ENOENT) {
    return std::unexpected(VaultError::from_system(removed.error(), messages::kWhileDeleting));
  }
  return {};
}

// ordered_json keeps insertion order, so `threadId` always precedes `json`.
nlohmann::ordered_json to_json(const ListedThread& thread) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["threadId"] = thread.thread_id;
  out["json"] = thread.json;
  return out;
}

}  // namespace tavo::vault
