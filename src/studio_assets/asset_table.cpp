/*
 * Turns the compiled-in asset list into a lookup by absolute path and serves files from it. build
 * checks and indexes the list once. serve resolves a request path, decompresses the Brotli body
 * into a fresh string and picks a content type by file extension. The index keys are views into
 * the EmbeddedAsset paths and the values point into the asset span, so that span must outlive the
 * table.
 */
#include "asset_table.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include <brotli/decode.h>

namespace tavo::desktop {
namespace {

struct KindType {
  std::string_view extension;
  std::string_view type;
};

// Kinds of file the interface carries. JavaScript must be a JavaScript type or module
// scripts are refused; WebAssembly must be application/wasm for streaming compilation.
constexpr std::array<KindType, 24> kKinds{{
    {"html", "text/html"},        {"htm", "text/html"},         {"js", "text/javascript"},
    {"mjs", "text/javascript"},   {"cjs", "text/javascript"},   {"css", "text/css"},
    {"json", "application/json"}, {"map", "application/json"},  {"wasm", "application/wasm"},
    {"svg", "image/svg+xml"},     {"png", "image/png"},         {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},       {"gif", "image/gif"},         {"webp", "image/webp"},
    {"ico", "image/x-icon"},      {"woff", "font/woff"},        {"woff2", "font/woff2"},
    {"ttf", "font/ttf"},          {"otf", "font/otf"},          {"txt", "text/plain"},
    {"zip", "application/zip"},   {"tar", "application/x-tar"}, {"whl", "application/zip"},
}};

// Takes the text after the last dot, in lower case, but only when that dot comes after the last
// slash: "/assets/App.JS" gives "js", while "/v1.2/readme" and "/README" give the empty string.
std::string lower_extension(std::string_view path) {
  std::size_t slash = path.rfind('/');
  std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  std::string extension(path.substr(dot + 1));
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

}  // namespace

// Scans the fixed table for the whole extension, so "/a.json.br" gives "br" and falls through to
// application/octet-stream; an empty extension matches no entry.
std::string_view content_type_for(std::string_view path) {
  std::string extension = lower_extension(path);
  for (const KindType& kind : kKinds) {
    if (kind.extension == extension) return kind.type;
  }
  return "application/octet-stream";
}

std::expected<std::string, AssetFailure> brotli_decompress(std::span<const unsigned char> data,
                                                           std::size_t expected_size) {
  // The output is sized in advance and decoded in one call; decoded goes in as the buffer's
  // capacity and comes back as the number of bytes written.
  std::string out(expected_size, '\0');
  std::size_t decoded = expected_size;
  BrotliDecoderResult result = BrotliDecoderDecompress(data.size(), data.data(), &decoded,
                                                       reinterpret_cast<std::uint8_t*>(out.data()));
  // A stream that does not fit the buffer fails, and one that decodes to fewer bytes than
  // expected_size also counts as Corrupt, so a short body is never passed on as complete.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != expected_size) {
    return std::unexpected(AssetFailure::Corrupt);
  }
  return out;
}

std::expected<AssetTable, std::string> AssetTable::build(std::span<const EmbeddedAsset> assets,
                                                         std::string_view entry_page) {
  AssetTable table;
  // The entry page gets a leading slash, so "index.html" matches the key "/index.html".
  table.entry_path_ = "/" + std::string(entry_page);
  for (const EmbeddedAsset& asset : assets) {
    if (asset.path.empty() || asset.path.front() != '/') {
      return std::unexpected("the asset table has a relative path: " + std::string(asset.path));
    }
    // emplace refuses a key that is already there, so the first duplicate stops the build.
    if (!table.index_.emplace(asset.path, &asset).second) {
      return std::unexpected("the asset table lists " + std::string(asset.path) + " twice");
    }
  }
  if (!table.index_.contains(table.entry_path_)) {
    return std::unexpected("the asset table has no " + table.entry_path_);
  }
  return table;
}

std::expected<ServedAsset, AssetFailure> AssetTable::serve(std::string_view request_path) const {
  std::string_view path = request_path;
  // An empty path and "/" both become the entry path and serve the entry page.
  if (path.empty() || path == "/") path = entry_path_;
  auto it = index_.find(path);
  if (it == index_.end()) return std::unexpected(AssetFailure::NotFound);
  const EmbeddedAsset& asset = *it->second;
  // The body is decompressed again on every request; nothing decoded is cached.
  auto body = brotli_decompress({asset.data, asset.compressed_size}, asset.size);
  if (!body) return std::unexpected(body.error());
  std::string_view type = content_type_for(asset.path);
  // is_page is true only for text/html, which covers .htm files too.
  return ServedAsset{std::move(*body), type, type == "text/html"};
}

}  // namespace tavo::desktop
