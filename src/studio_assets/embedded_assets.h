// The interface compiled into the program: every file of the Studio's production build,
// Brotli-compressed and keyed by absolute path, with the hashes of the pages' inline scripts.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace tavo::desktop {

struct EmbeddedAsset {
  std::string_view path;  // "/index.html", "/assets/<name>"
  const unsigned char* data;
  std::size_t compressed_size;
  std::size_t size;  // after decompression
};

// Defined by the generated table of the build.
std::span<const EmbeddedAsset> studio_assets();
// "sha256-<Base64>" of every inline script the built pages contain, in page order.
std::span<const std::string> studio_inline_script_hashes();

}  // namespace tavo::desktop
