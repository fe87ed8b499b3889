/*
 * Checks vault_read_document and vault_document_status against a fixture vault. A read returns the
 * file's bytes unchanged, with their content hash, the tavo_id from frontmatter when present, the
 * modification time in milliseconds and the byte size. Refusals carry the requested path as given,
 * and invalid UTF-8 is described by its first bad sequence. Status hashes any bytes and compares
 * an expected hash exactly. It reports a missing document as exists false instead of failing.
 * Failpoints inject an errno into the read to test error mapping.
 */
#include "operations/document_read.h"

#include <sys/stat.h>
#include <cctype>
#include <cerrno>

#include <gtest/gtest.h>

#include "content_hash.h"
#include "failpoints.h"
#include "save_support.h"

namespace tavo::vault {
namespace {

using testing::DocumentTest;

constexpr std::string_view kIdentity = "doc_0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b";

// Truncates to whole milliseconds: 2 s plus 345678901 ns gives 2000 + 345 = 2345.
std::uint64_t mtime_ms(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0);
  return static_cast<std::uint64_t>(st.st_mtim.tv_sec) * 1000 +
         static_cast<std::uint64_t>(st.st_mtim.tv_nsec) / 1'000'000;
}

using ReadTest = DocumentTest;

TEST_F(ReadTest, AReadReturnsTheBytesUntouchedWithHashIdentityTimeAndSize) {
  // A UTF-8 byte-order mark before the fence, with CRLF line ends throughout.
  const std::string text =
      "\xEF\xBB\xBF---\r\ntavo_id: " + std::string(kIdentity) + "\r\n---\r\n\r\n# Caf\xC3\xA9\r\n";
  testing::write_text(doc("Notes/Ideas/a.md"), text);
  // Backslash separators are accepted; relativePath comes back with forward slashes.
  auto read = vault_read_document(vault, "Notes\\Ideas\\a.md");
  ASSERT_TRUE(read) << *read.error().detail;
  // A byte-order mark in front of the fence means there is no frontmatter block.
  EXPECT_EQ(read->tavo_id, std::nullopt);
  nlohmann::ordered_json expected = {
      {"vaultId", vault.vault_id},
      {"tavoId", nullptr},
      {"relativePath", "Notes/Ideas/a.md"},
      {"content", text},
      {"contentHash", content_hash(text)},
      {"modifiedAt", mtime_ms(doc("Notes/Ideas/a.md"))},
      {"byteSize", text.size()},
  };
  EXPECT_EQ(to_json(*read), expected);

  // Without the byte-order mark, the same CRLF frontmatter yields its tavo_id, and the content is
  // still returned unchanged.
  const std::string with_id = "---\r\ntavo_id: " + std::string(kIdentity) + "\r\n---\r\nbody\r\n";
  testing::write_text(doc("b.md"), with_id);
  EXPECT_EQ(vault_read_document(vault, "b.md")->tavo_id, std::string(kIdentity));
  EXPECT_EQ(vault_read_document(vault, "b.md")->content, with_id);

  testing::write_text(doc("board.canvas"), R"({"nodes":[],"edges":[]})");
  auto canvas = vault_read_document(vault, "board.canvas");
  ASSERT_TRUE(canvas);
  EXPECT_EQ(canvas->tavo_id, std::nullopt);
}

TEST_F(ReadTest, ReadRefusalsCarryTheRequestedPath) {
  testing::make_dirs(doc("Folder"));
  // "ok " is three bytes. 0xC3 starts a two-byte sequence, but '(' is no continuation byte, so the
  // error is one byte at index 3.
  testing::write_text(doc("bad.md"), "ok \xC3\x28 then");
  struct Case {
    const char* path;
    VaultErrorCode code;
    std::string detail_prefix;
  } cases[] = {
      {"Gone\\a.md", VaultErrorCode::NotFound, "while resolving a Vault path: "},
      {"../a.md", VaultErrorCode::PathEscapesVault, "A Vault path cannot traverse upwards"},
      {"Folder", VaultErrorCode::PathInvalid, "That path is a folder, not a document"},
      {"bad.md", VaultErrorCode::UnsupportedFilesystem,
       "The document is not valid UTF-8 and cannot be opened as Markdown (invalid utf-8 sequence "
       "of 1 bytes from index 3)"},
  };
  for (const auto& c : cases) {
    auto read = vault_read_document(vault, c.path);
    ASSERT_FALSE(read) << c.path;
    EXPECT_EQ(read.error().code, c.code) << c.path;
    EXPECT_EQ(read.error().detail->rfind(c.detail_prefix, 0), 0u) << *read.error().detail;
    EXPECT_EQ(read.error().path, c.path);
  }
}

TEST_F(ReadTest, AFailedReadIsReportedWithItsContext) {
  testing::write_text(doc("a.md"), "text");
  // The injected EACCES maps to PermissionDenied for both read and status, with the same context
  // prefix.
  failpoints::set("document.read", [] { return EACCES; });
  for (auto outcome : {vault_read_document(vault, "a.md").error(),
                       vault_document_status(vault, "a.md", std::nullopt).error()}) {
    EXPECT_EQ(outcome.code, VaultErrorCode::PermissionDenied);
    EXPECT_EQ(outcome.detail->rfind("while reading a document: ", 0), 0u) << *outcome.detail;
    EXPECT_EQ(outcome.path, "a.md");
  }
}

TEST_F(ReadTest, InvalidUtf8IsDescribedByItsFirstBadSequence) {
  struct Case {
    std::string bytes;
    const char* description;
  } cases[] = {
      {"ab\x80", "invalid utf-8 sequence of 1 bytes from index 2"},
      {"\xC0\xAF", "invalid utf-8 sequence of 1 bytes from index 0"},
      {"x\xE2\x82", "incomplete utf-8 byte sequence from index 1"},
      {"x\xE2\x82z", "invalid utf-8 sequence of 2 bytes from index 1"},
      {"\xED\xA0\x80", "invalid utf-8 sequence of 1 bytes from index 0"},  // a surrogate
      {"\xF0\x9F\x98z", "invalid utf-8 sequence of 3 bytes from index 0"},
      {"\xF4\x90\x80\x80", "invalid utf-8 sequence of 1 bytes from index 0"},  // above U+10FFFF
      {"\xF5", "invalid utf-8 sequence of 1 bytes from index 0"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(describe_invalid_utf8(c.bytes), c.description) << c.description;
  // Empty text, a byte-order mark and U+10FFFF, the highest code point, all count as valid.
  for (std::string_view valid : {"", "plain", "caf\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
                                 "\xEF\xBB\xBF\xF4\x8F\xBF\xBF"}) {
    EXPECT_EQ(describe_invalid_utf8(valid), std::nullopt) << valid;
  }
}

TEST_F(ReadTest, StatusComparesTheExactHashAndReportsAMissingDocumentWithoutFailing) {
  const std::string text = "line\r\n";
  testing::write_text(doc("a.md"), text);
  const std::string hash = content_hash(text);
  std::string upper = hash;
  // Upper-cases only the digits after the seven-character prefix.
  for (std::size_t i = 7; i < upper.size(); ++i)
    upper[i] = static_cast<char>(std::toupper(upper[i]));
  struct Case {
    const char* path;
    std::optional<std::string> expected;
    bool exists;
    nlohmann::ordered_json changed;
  } cases[] = {
      {"a.md", hash, true, false},
      {"a.md", upper, true, true},
      {"a.md", content_hash("other"), true, true},
      {"a.md", std::nullopt, true, nullptr},
      {"Sub\\gone.md", hash, false, true},
      {"gone.md", std::nullopt, false, nullptr},
  };
  for (const auto& c : cases) {
    auto status = vault_document_status(vault, c.path, c.expected);
    ASSERT_TRUE(status) << c.path;
    auto json = to_json(*status);
    nlohmann::ordered_json expected = {
        {"vaultId", vault.vault_id},
        {"relativePath", normalise_relative_path(c.path)},
        {"exists", c.exists},
        {"contentHash", c.exists ? nlohmann::ordered_json(hash) : nlohmann::ordered_json(nullptr)},
        {"modifiedAt", c.exists ? mtime_ms(doc("a.md")) : 0},
        {"byteSize", c.exists ? text.size() : 0},
        {"changedExternally", c.changed},
    };
    EXPECT_EQ(json, expected) << c.path;
  }
}

TEST_F(ReadTest, StatusHashesFilesThatAreNotTextAndRefusesFolders) {
  // Status hashes bytes that are not valid UTF-8, which a read would refuse.
  testing::write_text(doc("image.md"), "\xFF\xD8\xFF");
  auto status = vault_document_status(vault, "image.md", std::nullopt);
  ASSERT_TRUE(status);
  EXPECT_EQ(status->content_hash, content_hash("\xFF\xD8\xFF"));

  testing::make_dirs(doc("Folder"));
  auto folder = vault_document_status(vault, "Folder", content_hash(""));
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error(), VaultError::invalid("That path is a folder, not a document", "Folder"));
  // An absolute path is treated as escaping the vault.
  EXPECT_EQ(vault_document_status(vault, "/abs.md", std::nullopt).error().code,
            VaultErrorCode::PathEscapesVault);
}

}  // namespace
}  // namespace tavo::vault
