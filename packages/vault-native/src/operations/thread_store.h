// The assistant's conversation threads inside the Vault: one opaque text file per thread
// under `.tavo/threads/`, guarded against links and folders standing in for the namespace.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "../error.h"

namespace tavo::vault {

inline constexpr std::string_view kThreadsRelative = ".tavo/threads";

namespace thread_messages {
inline constexpr std::string_view kInvalidThreadId =
    "A Wisp thread id must be 1-128 characters of A-Z, a-z, 0-9, dot, underscore or hyphen.";
inline constexpr std::string_view kNamespaceNotReal =
    "The Wisp thread namespace is not a real directory in this Vault.";
inline constexpr std::string_view kEntryNotReal =
    "That Wisp thread entry is not a real file in this Vault.";
inline constexpr std::string_view kWhileCreating = "while creating .tavo/threads";
inline constexpr std::string_view kWhileListing = "while listing .tavo/threads";
inline constexpr std::string_view kWhileDeleting = "while deleting a Wisp thread";
}  // namespace thread_messages

struct ListedThread {
  std::string thread_id;
  std::string json;  // the file's text exactly as stored

  bool operator==(const ListedThread&) const = default;
};

// 1 to 128 ASCII letters, digits, `.`, `_` or `-`, not dots only.
Status check_thread_id(std::string_view thread_id);

// Stores the text exactly as given (it is never parsed) with the replacing durable write.
Status write_thread(const std::string& root, std::string_view thread_id, std::string_view json);
// Every readable thread, sorted by id in byte order; entries that break a rule are skipped.
Result<std::vector<ListedThread>> list_threads(const std::string& root);
// A thread that is absent (or not a real file) is already deleted.
Status delete_thread(const std::string& root, std::string_view thread_id);

// {"threadId": …, "json": …}
nlohmann::ordered_json to_json(const ListedThread& thread);

}  // namespace tavo::vault
