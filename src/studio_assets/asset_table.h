// Serving the embedded interface: looks a request path up in the asset table, decompresses
// the body and names the content type of its kind. Nothing is read from disk.
#pragma once

#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "embedded_assets.h"

namespace tavo::desktop {

enum class AssetFailure { NotFound, Corrupt };

struct ServedAsset {
  std::string body;
  std::string_view content_type;
  bool is_page = false;  // an HTML page, served with the content policy
};

class AssetTable {
 public:
  // Indexes the table. Refuses a table with a duplicate or relative path, or without the
  // entry page, so a broken build stops at start-up instead of showing an empty window.
  static std::expected<AssetTable, std::string> build(std::span<const EmbeddedAsset> assets,
                                                      std::string_view entry_page);

  // "/" and "" stand for the entry page; every other path must match a key exactly.
  std::expected<ServedAsset, AssetFailure> serve(std::string_view request_path) const;
  std::size_t size() const { return index_.size(); }

 private:
  std::string entry_path_;
  std::unordered_map<std::string_view, const EmbeddedAsset*> index_;
};

// The content type of a file by its extension; "application/octet-stream" when unknown.
std::string_view content_type_for(std::string_view path);

// Decompresses a whole Brotli stream that must expand to exactly expected_size bytes.
std::expected<std::string, AssetFailure> brotli_decompress(std::span<const unsigned char> data,
                                                           std::size_t expected_size);

}  // namespace tavo::desktop
