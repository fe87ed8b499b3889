// The temporary-folder fixture of the native test suites (the Vault library's and the
// program's): a real folder per test, removed with everything in it afterwards.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace tavo::vault::testing {

// A fresh folder under /var/tmp (disk-backed, so the Trash works there too), removed
// with everything in it when the object goes away. `path()` is canonical. The stem names
// the folder, so a leftover says which suite made it.
class TempDir {
 public:
  explicit TempDir(std::string_view stem = "tavo-test") {
    std::string pattern = "/var/tmp/" + std::string(stem) + "-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = std::filesystem::canonical(pattern).string();
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

  const std::string& path() const { return path_; }
  std::string operator/(std::string_view relative) const {
    return path_ + "/" + std::string(relative);
  }

 private:
  std::string path_;
};

}  // namespace tavo::vault::testing
