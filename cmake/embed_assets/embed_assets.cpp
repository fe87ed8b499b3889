// Build tool: compresses every file of the Studio's production build with Brotli and writes
// the C++ asset table that embeds the compressed bodies, with the pages' inline-script hashes.
//
//   tavo_embed_assets <dist folder> <blob folder> <quality 0-11> <output .cpp>
//
// Compressed bodies are cached in the blob folder and reused while the source file is older
// than its blob; the table is only rewritten when its text changes, so an unchanged Studio
// does not recompile anything.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <brotli/encode.h>
#include <openssl/sha.h>

#include "studio_assets/content_policy.h"

namespace fs = std::filesystem;

namespace {

struct Asset {
  std::string key;  // "/assets/index-abc.js"
  fs::path source;
  fs::path blob;
  std::size_t size = 0;
  std::size_t compressed_size = 0;
  std::string blob_digest;
  std::string error;
};

std::string hex(const unsigned char* bytes, std::size_t count) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    out.push_back(kDigits[bytes[i] >> 4]);
    out.push_back(kDigits[bytes[i] & 15]);
  }
  return out;
}

std::string sha256_hex(const std::string& bytes) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
  return hex(digest, sizeof digest);
}

bool read_file(const fs::path& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool write_file_atomically(const fs::path& path, const std::string& bytes) {
  fs::path temporary = path;
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return false;
  }
  std::error_code error;
  fs::rename(temporary, path, error);
  return !error;
}

bool compress(const std::string& input, int quality, std::string& out) {
  std::size_t size = BrotliEncoderMaxCompressedSize(input.size());
  if (size == 0) size = input.size() + 1024;
  out.assign(size, '\0');
  if (!BrotliEncoderCompress(quality, BROTLI_MAX_WINDOW_BITS, BROTLI_MODE_GENERIC, input.size(),
                             reinterpret_cast<const std::uint8_t*>(input.data()), &size,
                             reinterpret_cast<std::uint8_t*>(out.data()))) {
    return false;
  }
  out.resize(size);
  return true;
}

bool blob_is_current(const Asset& asset) {
  std::error_code error;
  auto blob_time = fs::last_write_time(asset.blob, error);
  if (error) return false;
  auto source_time = fs::last_write_time(asset.source, error);
  return !error && source_time <= blob_time;
}

void prepare(Asset& asset, int quality) {
  std::string input;
  if (!read_file(asset.source, input)) {
    asset.error = "cannot read " + asset.source.string();
    return;
  }
  asset.size = input.size();
  std::string compressed;
  if (!blob_is_current(asset) || !read_file(asset.blob, compressed)) {
    if (!compress(input, quality, compressed)) {
      asset.error = "cannot compress " + asset.source.string();
      return;
    }
    if (!write_file_atomically(asset.blob, compressed)) {
      asset.error = "cannot write " + asset.blob.string();
      return;
    }
  }
  asset.compressed_size = compressed.size();
  asset.blob_digest = sha256_hex(compressed);
}

std::string cpp_string(std::string_view text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
    } else if (c < 0x20 || c >= 0x7f) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\%03o", c);
      out += buffer;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out + "\"";
}

std::string generate(const std::vector<Asset>& assets, const std::vector<std::string>& hashes) {
  std::ostringstream out;
  out << "// Generated from the Studio's production build by tavo_embed_assets; do not edit.\n"
      << "#include <array>\n#include <string>\n\n#include \"studio_assets/embedded_assets.h\"\n\n"
      << "__asm__(\n    \".pushsection .rodata.tavo_studio_assets,\\\"a\\\",@progbits\\n\"\n";
  for (std::size_t i = 0; i < assets.size(); ++i) {
    std::string symbol = "tavo_studio_asset_" + std::to_string(i);
    out << "    \".balign 16\\n.globl " << symbol << "\\n.hidden " << symbol << "\\n"
        << symbol << ":\\n\"\n    \".incbin \" " << cpp_string(cpp_string(assets[i].blob.string()))
        << " \"\\n\"\n";
  }
  out << "    \".popsection\\n\");\n\n";
  for (std::size_t i = 0; i < assets.size(); ++i) {
    out << "extern \"C\" __attribute__((visibility(\"hidden\"))) const unsigned char "
        << "tavo_studio_asset_" << i << "[];\n";
  }
  out << "\nnamespace tavo::desktop {\nnamespace {\n\n"
      << "constexpr std::array<EmbeddedAsset, " << assets.size() << "> kAssets{{\n";
  for (std::size_t i = 0; i < assets.size(); ++i) {
    const Asset& asset = assets[i];
    out << "    // body sha256 " << asset.blob_digest << "\n"
        << "    {" << cpp_string(asset.key) << ", tavo_studio_asset_" << i << ", "
        << asset.compressed_size << ", " << asset.size << "},\n";
  }
  out << "}};\n\nconst std::array<std::string, " << hashes.size() << "> kInlineScriptHashes{{\n";
  for (const std::string& hash : hashes) out << "    " << cpp_string(hash) << ",\n";
  out << "}};\n\n}  // namespace\n\n"
      << "std::span<const EmbeddedAsset> studio_assets() { return kAssets; }\n\n"
      << "std::span<const std::string> studio_inline_script_hashes() {\n"
      << "  return kInlineScriptHashes;\n}\n\n}  // namespace tavo::desktop\n";
  return out.str();
}

std::vector<Asset> collect(const fs::path& dist, const fs::path& blobs, int quality) {
  std::vector<Asset> assets;
  for (const auto& entry : fs::recursive_directory_iterator(dist)) {
    if (!entry.is_regular_file()) continue;
    Asset asset;
    asset.key = "/" + fs::relative(entry.path(), dist).generic_string();
    asset.source = entry.path();
    std::string name = sha256_hex(asset.key).substr(0, 24) + ".q" + std::to_string(quality) + ".br";
    asset.blob = blobs / name;
    assets.push_back(std::move(asset));
  }
  std::ranges::sort(assets, {}, &Asset::key);
  return assets;
}

void compress_all(std::vector<Asset>& assets, int quality) {
  std::atomic<std::size_t> next{0};
  unsigned count = std::max(1u, std::min(std::thread::hardware_concurrency(), 8u));
  std::vector<std::jthread> workers;
  for (unsigned i = 0; i < count; ++i) {
    workers.emplace_back([&] {
      for (std::size_t index; (index = next.fetch_add(1)) < assets.size();) {
        prepare(assets[index], quality);
      }
    });
  }
}

// Blobs of files that left the build would otherwise pile up in the build folder.
void prune(const fs::path& blobs, const std::vector<Asset>& assets) {
  std::set<fs::path> keep;
  for (const Asset& asset : assets) keep.insert(asset.blob);
  for (const auto& entry : fs::directory_iterator(blobs)) {
    if (!keep.contains(entry.path())) fs::remove(entry.path());
  }
}

std::vector<std::string> page_script_hashes(const std::vector<Asset>& assets) {
  std::vector<std::string> hashes;
  for (const Asset& asset : assets) {
    if (asset.source.extension() != ".html") continue;
    std::string html;
    if (!read_file(asset.source, html)) continue;
    for (std::string_view script : tavo::desktop::inline_scripts(html)) {
      std::string hash = tavo::desktop::sha256_source(script);
      if (std::ranges::find(hashes, hash) == hashes.end()) hashes.push_back(hash);
    }
  }
  return hashes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s <dist> <blob folder> <quality> <output.cpp>\n", argv[0]);
    return 2;
  }
  fs::path dist = argv[1];
  fs::path blobs = argv[2];
  int quality = std::atoi(argv[3]);
  fs::path output = argv[4];
  if (quality < BROTLI_MIN_QUALITY || quality > BROTLI_MAX_QUALITY) {
    std::fprintf(stderr, "tavo_embed_assets: quality must be 0 to 11\n");
    return 2;
  }
  std::error_code error;
  if (!fs::is_directory(dist, error)) {
    std::fprintf(stderr, "tavo_embed_assets: %s is missing; build the Studio first\n",
                 dist.c_str());
    return 1;
  }
  fs::create_directories(blobs);
  std::vector<Asset> assets = collect(dist, blobs, quality);
  if (assets.empty()) {
    std::fprintf(stderr, "tavo_embed_assets: %s is empty\n", dist.c_str());
    return 1;
  }
  compress_all(assets, quality);
  for (const Asset& asset : assets) {
    if (!asset.error.empty()) {
      std::fprintf(stderr, "tavo_embed_assets: %s\n", asset.error.c_str());
      return 1;
    }
  }
  prune(blobs, assets);
  std::string text = generate(assets, page_script_hashes(assets));
  std::string existing;
  if (read_file(output, existing) && existing == text) return 0;
  if (!write_file_atomically(output, text)) {
    std::fprintf(stderr, "tavo_embed_assets: cannot write %s\n", output.c_str());
    return 1;
  }
  return 0;
}
