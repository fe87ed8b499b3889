/*
 * Builds the map of every file and folder in the Vault that sync compares, walking directories
 * with a stack of folders still to visit and hashing each regular file. A file's hash is reused
 * from `known` only when its size and nanosecond modification time both match and that time is
 * more than two seconds old; otherwise its bytes are read through read_vault_file and hashed.
 * Excluded paths and anything that is neither a directory nor a regular file are left out. A
 * directory that cannot be opened or listed ends the whole scan with a local_io failure naming
 * that folder.
 */
#include "local_scan.h"

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "content_hash.h"

namespace tavo::sync {
namespace {

namespace fs = std::filesystem;

// Joins the seconds and nanoseconds of st_mtim into one count: 3 s and 500 ns give 3'000'000'500.
std::int64_t modified_ns_of(const struct stat& info) {
  return static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
}

}  // namespace

// Only a leading ".tavo" is excluded with everything under it, while the temporary prefixes are
// checked on the last path component at any depth, so "notes/.tavo-tmp-1" is excluded as well as
// ".tavo/state".
bool is_excluded_path(std::string_view relative_path) {
  if (relative_path == ".tavo" || relative_path.starts_with(".tavo/")) return true;
  auto slash = relative_path.rfind('/');
  std::string_view name =
      slash == std::string_view::npos ? relative_path : relative_path.substr(slash + 1);
  return name.starts_with(".tavo-tmp-") || name.starts_with(".tavo-probe-") ||
         name.starts_with(".tavo-sync-probe-");
}

// Reads the whole file in binary; a file that cannot be opened, or a stream left bad after
// copying, gives a local_io failure naming the relative path.
SyncOutcome<std::string> read_vault_file(const std::string& root, const std::string& relative) {
  std::ifstream in(root + "/" + relative, std::ios::binary);
  if (!in) return std::unexpected(failures::local_io(relative, "the file could not be read."));
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) return std::unexpected(failures::local_io(relative, "the file could not be read."));
  return std::move(bytes).str();
}

SyncOutcome<std::map<std::string, LocalItem>> scan_vault(
    const std::string& root, const std::map<std::string, KnownHash>& known) {
  std::map<std::string, LocalItem> items;
  // A file changed within the last two seconds may change again inside the same clock
  // tick, so its recorded time proves nothing: such files are always read.
  const auto now_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  // The empty string stands for the Vault root; each folder found is pushed and visited later, and
  // since the result is a sorted map the visiting order does not matter.
  std::vector<std::string> folders{""};
  while (!folders.empty()) {
    std::string folder = std::move(folders.back());
    folders.pop_back();
    std::error_code error;
    fs::directory_iterator it(folder.empty() ? fs::path(root) : fs::path(root) / folder, error);
    if (error)
      return std::unexpected(
          failures::local_io(folder.empty() ? "the Vault" : folder, error.message() + "."));
    // Advancing with an error_code rather than the throwing form lets a listing failure break out
    // here and be reported after the loop.
    for (; it != fs::directory_iterator(); it.increment(error)) {
      if (error) break;
      std::string name = it->path().filename().string();
      std::string relative = folder.empty() ? name : folder + "/" + name;
      if (is_excluded_path(relative)) continue;
      struct stat info {};
      // lstat does not follow symbolic links, so a link is neither S_ISDIR nor S_ISREG and falls
      // through both branches unrecorded.
      if (::lstat(it->path().c_str(), &info) != 0) continue;  // gone meanwhile
      if (S_ISDIR(info.st_mode)) {
        // Folders carry size 0 and no hash; only their presence and modification time are
        // recorded.
        items[relative] = LocalItem{true, 0, modified_ns_of(info), {}};
        folders.push_back(relative);
      } else if (S_ISREG(info.st_mode)) {
        LocalItem item{false, static_cast<std::int64_t>(info.st_size), modified_ns_of(info), {}};
        auto found = known.find(relative);
        // With a known size of 120 and time T, a file still at 120 bytes and time T is trusted at
        // T+3 s but is read again at T+1 s.
        if (found != known.end() && found->second.size == item.size &&
            found->second.modified_ns == item.modified_ns &&
            now_ns - item.modified_ns > 2'000'000'000) {
          item.hash = found->second.hash;
        } else {
          auto bytes = read_vault_file(root, relative);
          // A read failure here skips only this file instead of failing the scan.
          if (!bytes) continue;  // removed between listing and reading
          item.hash = vault::content_hash(*bytes);
          // The size is taken from the bytes actually hashed, so it matches the hash even if the
          // file changed after lstat.
          item.size = static_cast<std::int64_t>(bytes->size());
        }
        items[relative] = std::move(item);
      }
    }
    if (error) {
      return std::unexpected(
          failures::local_io(folder.empty() ? "the Vault" : folder, error.message() + "."));
    }
  }
  return items;
}

}  // namespace tavo::sync
