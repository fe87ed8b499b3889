// Shared fixtures for the library's tests: a real temporary folder per test and small
// file helpers that go straight to the file system.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "temp_dir.h"

namespace tavo::vault::testing {

void write_text(const std::string& path, std::string_view bytes);
std::string read_text(const std::string& path);
bool exists(const std::string& path);
void make_dirs(const std::string& path);
void make_symlink(const std::string& target, const std::string& link);
// Names in a folder (not recursive), sorted.
std::vector<std::string> list_names(const std::string& folder);
// Names in a folder that start with the durable write's temporary prefix.
std::vector<std::string> temporary_leftovers(const std::string& folder);

}  // namespace tavo::vault::testing
