/*
 * Tests the asset table that serves the Studio's interface from Brotli-compressed embedded bodies.
 * The fixture compresses sample texts at run time and builds tables through AssetTable::build with
 * index.html as the page. The tests check what serve answers for exact, root, unknown and damaged
 * paths, and which tables build refuses. The last test compares the table compiled into the
 * program, file by file, with the Studio build folder named by TAVO_STUDIO_DIST.
 */
#include "studio_assets/asset_table.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "studio_assets/embedded_assets.h"

namespace tavo::desktop {
namespace {

// The buffer is sized from Brotli's worst-case bound plus slack. BrotliEncoderCompress writes the
// real compressed length back into size, and resize keeps only that much. Quality is 5.
std::vector<unsigned char> compress(const std::string& text) {
  std::size_t size = BrotliEncoderMaxCompressedSize(text.size()) + 16;
  std::vector<unsigned char> out(size);
  EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                                    reinterpret_cast<const std::uint8_t*>(text.data()), &size,
                                    out.data()));
  out.resize(size);
  return out;
}

TEST(ContentType, FollowsTheKindOfFile) {
  struct Case {
    const char* path;
    const char* type;
  };
  // The extension is matched regardless of case (.MJS). A dot in a folder name, no extension, or a
  // trailing dot all fall back to application/octet-stream.
  const Case cases[] = {
      {"/index.html", "text/html"},
      {"/assets/index-Dy0kJtu3.js", "text/javascript"},
      {"/assets/worker.MJS", "text/javascript"},
      {"/assets/app.css", "text/css"},
      {"/assets/engine.wasm", "application/wasm"},
      {"/fonts/KaTeX_Main-Regular.woff2", "font/woff2"},
      {"/assets/logo.svg", "image/svg+xml"},
      {"/pyodide/python_stdlib.zip", "application/zip"},
      {"/pyodide/pyodide-lock.json", "application/json"},
      {"/LICENSE", "application/octet-stream"},
      {"/v1.2/README", "application/octet-stream"},
      {"/assets/archive.", "application/octet-stream"},
  };
  for (const Case& c : cases) EXPECT_EQ(content_type_for(c.path), c.type) << c.path;
}

class FixtureTable : public ::testing::Test {
 protected:
  const std::string page = "<!doctype html><title>TAVO</title>";
  const std::string script = "console.log('studio');\n";
  // Members initialise in declaration order, so page and script exist before they are compressed.
  // assets points into page_data and script_data; the fourth field is the decompressed length.
  std::vector<unsigned char> page_data = compress(page);
  std::vector<unsigned char> script_data = compress(script);
  std::vector<EmbeddedAsset> assets{
      {"/index.html", page_data.data(), page_data.size(), page.size()},
      {"/assets/app.js", script_data.data(), script_data.size(), script.size()},
  };
};

TEST_F(FixtureTable, ServesDecompressedBodiesWithTheirKind) {
  auto table = AssetTable::build(assets, "index.html");
  ASSERT_TRUE(table.has_value()) << table.error();
  EXPECT_EQ(table->size(), 2u);
  // The root and the empty path both serve the page, even though build named it without a leading
  // slash.
  for (const char* path : {"/index.html", "/", ""}) {
    auto served = table->serve(path);
    ASSERT_TRUE(served.has_value()) << path;
    EXPECT_EQ(served->body, page);
    EXPECT_EQ(served->content_type, "text/html");
    EXPECT_TRUE(served->is_page);
  }
  auto served = table->serve("/assets/app.js");
  ASSERT_TRUE(served.has_value());
  EXPECT_EQ(served->body, script);
  EXPECT_EQ(served->content_type, "text/javascript");
  EXPECT_FALSE(served->is_page);
}

TEST_F(FixtureTable, UnknownPathsAreNotFound) {
  auto table = AssetTable::build(assets, "index.html");
  ASSERT_TRUE(table.has_value());
  // Lookup is by exact path: a trailing slash, different case, a missing leading slash, dot
  // segments or a query all miss.
  for (const char* path : {"/missing.js", "/assets/app.js/", "/ASSETS/app.js", "assets/app.js",
                           "/assets/../index.html", "/index.html?x=1"}) {
    auto served = table->serve(path);
    ASSERT_FALSE(served.has_value()) << path;
    EXPECT_EQ(served.error(), AssetFailure::NotFound) << path;
  }
}

TEST_F(FixtureTable, DamagedBodiesAreReportedNotServed) {
  std::vector<unsigned char> truncated(page_data.begin(), page_data.end() - 2);
  std::vector<unsigned char> garbage(40, 0xA5);
  // build accepts all of these, so damage is found only when serving. Declared lengths off by one
  // in either direction also count as Corrupt, which means a body must decompress to exactly its
  // stated size.
  std::vector<EmbeddedAsset> broken{
      {"/index.html", page_data.data(), page_data.size(), page.size()},
      {"/truncated.html", truncated.data(), truncated.size(), page.size()},
      {"/garbage.js", garbage.data(), garbage.size(), 100},
      {"/longer-than-said.js", script_data.data(), script_data.size(), script.size() - 1},
      {"/shorter-than-said.js", script_data.data(), script_data.size(), script.size() + 1},
  };
  auto table = AssetTable::build(broken, "index.html");
  ASSERT_TRUE(table.has_value());
  for (const char* path :
       {"/truncated.html", "/garbage.js", "/longer-than-said.js", "/shorter-than-said.js"}) {
    auto served = table->serve(path);
    ASSERT_FALSE(served.has_value()) << path;
    EXPECT_EQ(served.error(), AssetFailure::Corrupt) << path;
  }
}

TEST_F(FixtureTable, RefusesTablesThatCannotServeTheInterface) {
  // build refuses a repeated path, a path without its leading slash, or a table without the page.
  std::vector<EmbeddedAsset> duplicate{assets[0], assets[1], assets[1]};
  std::vector<EmbeddedAsset> relative{
      assets[0], {"assets/app.js", script_data.data(), script_data.size(), script.size()}};
  std::vector<EmbeddedAsset> no_page{assets[1]};
  EXPECT_FALSE(AssetTable::build(duplicate, "index.html").has_value());
  EXPECT_FALSE(AssetTable::build(relative, "index.html").has_value());
  EXPECT_FALSE(AssetTable::build(no_page, "index.html").has_value());
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The table compiled into the program holds exactly the Studio's production build, byte for
// byte, so what the window shows is what the Studio build produced.
TEST(EmbeddedStudio, HoldsEveryFileOfTheBuildExactly) {
  const std::filesystem::path dist = TAVO_STUDIO_DIST;
  std::set<std::string> on_disk;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dist)) {
    if (entry.is_regular_file()) {
      // Keys are rebuilt as "/" plus the relative path with forward slashes, the form the embedded
      // paths use.
      on_disk.insert("/" + std::filesystem::relative(entry.path(), dist).generic_string());
    }
  }
  auto table = AssetTable::build(studio_assets(), "index.html");
  ASSERT_TRUE(table.has_value()) << table.error();
  std::set<std::string> embedded;
  for (const EmbeddedAsset& asset : studio_assets()) embedded.insert(std::string(asset.path));
  EXPECT_EQ(embedded, on_disk);
  for (const std::string& path : on_disk) {
    auto served = table->serve(path);
    ASSERT_TRUE(served.has_value()) << path;
    // substr(1) drops the leading slash; otherwise the absolute path would replace dist in
    // operator/.
    EXPECT_EQ(served->body, read_file(dist / path.substr(1))) << path;
    EXPECT_EQ(served->content_type, content_type_for(path));
  }
}

}  // namespace
}  // namespace tavo::desktop
