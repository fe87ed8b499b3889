// The files the program is asked to open (on its command line, or handed over by a later
// start): each checked here, queued until the page takes them, and readable by the page alone.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "commands/dispatcher.h"

namespace tavo::desktop {

// Sent when files arrive while the page runs; the page then takes them. Files that arrive
// before the page listens wait in the queue, so the page also takes once at start-up.
inline constexpr std::string_view kOpenFilesEvent = "app://open-files";
inline constexpr std::string_view kTakeOpenRequestsCommand = "app_take_open_requests";
inline constexpr std::string_view kReadOpenedFileCommand = "app_read_opened_file";

// The read-only view shows at most this much of a file; a larger one is answered by size.
inline constexpr std::uintmax_t kReadOnlyLimitBytes = 16 * 1024 * 1024;

// One file to open. Accepted: `kind` is the Library's kind of the name ("markdown",
// "canvas", "image", "pdf", "other-file") and `path` is canonical. Refused: `refusal` says
// why in a sentence the page shows as it is, and `path` is what was asked for.
struct OpenFile {
  std::string path;
  std::string name;
  std::string kind;
  std::string refusal;

  bool accepted() const { return refusal.empty(); }
  bool operator==(const OpenFile&) const = default;
};

Json to_json(const OpenFile& file);

// Checks one command-line argument; a relative one is taken from `working_folder`.
OpenFile check_open_file(std::string_view argument, const std::filesystem::path& working_folder);
// A request that named something other than a local file (a handed-over address).
OpenFile refuse_non_local(std::string_view address);

std::string missing_file_text(std::string_view name);
std::string folder_text(std::string_view name);
std::string not_regular_text(std::string_view name);
std::string unreadable_text(std::string_view name, std::string_view reason);
std::string non_local_text(std::string_view address);
std::string not_handed_over_text(std::string_view path);

// Managed state: the queue the page takes from and every accepted path of this run.
class OpenRequests {
 public:
  // Queues the files; true when there were any.
  bool add(std::vector<OpenFile> files);
  std::vector<OpenFile> take();
  // Only files the writer named to this run may be read outside a Vault.
  bool may_read(const std::string& path) const;

 private:
  mutable std::mutex mutex_;
  std::vector<OpenFile> pending_;
  std::set<std::string, std::less<>> readable_;
};

// Registers the two commands: taking the queued files, and reading an accepted file for the
// read-only view ({text}, {notText: true} or {tooLarge: true, byteSize}).
void register_open_request_commands(Dispatcher& dispatcher);

}  // namespace tavo::desktop
