/*
 * Small file-system helpers that act on the real disk directly, throwing when a write or read
 * fails so a broken arrangement stops the test.
 */
#include "test_support.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tavo::vault::testing {

namespace fs = std::filesystem;

void write_text(const std::string& path, std::string_view bytes) {
  // Parent folders are created first, so a test can write to any nested path in one call.
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

bool exists(const std::string& path) {
  std::error_code ignored;
  // symlink_status does not follow links, so a dangling link counts as existing; a failed lookup
  // counts as absent.
  return fs::exists(fs::symlink_status(path, ignored));
}

void make_dirs(const std::string& path) { fs::create_directories(path); }

void make_symlink(const std::string& target, const std::string& link) {
  fs::create_symlink(target, link);
}

std::vector<std::string> list_names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  // Sorted, because directory iteration order is unspecified.
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> temporary_leftovers(const std::string& folder) {
  std::vector<std::string> found;
  for (const auto& name : list_names(folder)) {
    // rfind from position 0 matches only at the start, making this a prefix test.
    if (name.rfind(".tavo-tmp-", 0) == 0) found.push_back(name);
  }
  return found;
}

}  // namespace tavo::vault::testing
