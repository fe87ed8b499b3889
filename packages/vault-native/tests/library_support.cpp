/*
 * Builds the Library test fixture and its helpers. The constructor creates the Vault root below
 * the temporary folder and writes a fresh control record there. The file, folder and link helpers
 * place items relative to that root through at(). set_modified changes only an item's modification
 * time, and the two list helpers flatten entries for comparison.
 */
#include "library_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <stdexcept>

#include "operations/control_file.h"

namespace tavo::vault::testing {

LibraryTest::LibraryTest() {
  make_dirs(root);
  // Throwing here fails the test during setup, before any test body runs against a root that is
  // not a Vault.
  if (!write_control(root, new_control_record())) throw std::runtime_error("no control file");
}

void LibraryTest::file(std::string_view relative, std::string_view bytes) const {
  write_text(at(relative), bytes);
}

void LibraryTest::folder(std::string_view relative) const { make_dirs(at(relative)); }

void LibraryTest::link(std::string_view target, std::string_view relative) const {
  make_symlink(std::string(target), at(relative));
}

void set_modified(const std::string& path, std::int64_t seconds, long nanoseconds) {
  // The first timespec is the access time, left alone by UTIME_OMIT. The second sets the
  // modification time, and AT_SYMLINK_NOFOLLOW applies it to a link itself rather than its target.
  const struct timespec times[2] = {{0, UTIME_OMIT}, {seconds, nanoseconds}};
  if (::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) {
    throw std::runtime_error("cannot set the time of " + path);
  }
}

std::vector<std::string> paths_of(const std::vector<LibraryEntry>& entries) {
  std::vector<std::string> paths;
  for (const auto& entry : entries) paths.push_back(entry.path);
  return paths;
}

std::vector<std::string> names_of(const std::vector<LibraryEntry>& entries) {
  std::vector<std::string> names;
  for (const auto& entry : entries) names.push_back(entry.name);
  return names;
}

}  // namespace tavo::vault::testing
