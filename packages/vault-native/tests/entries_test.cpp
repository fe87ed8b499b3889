/*
 * Exercises the vault's entry operations against a real temporary directory: creating documents
 * and folders, reading bytes whole or within a bound, and describing an entry. Each test starts
 * from the fixture's vault, which holds one document, a taken name and three links, and checks
 * both the reply and what ended up on disk. Refusals share one helper that compares code, detail
 * and path exactly and then proves nothing on disk changed.
 */
#include "operations/entries.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include <gtest/gtest.h>

#include "frontmatter.h"
#include "library_support.h"
#include "paths.h"

namespace tavo::vault {
namespace {

using testing::LibraryTest;
using testing::read_text;

// The expected error path is nullopt for the already-exists cases, because their detail names the
// absolute location instead.
struct Refusal {
  const char* path;
  VaultErrorCode code;
  std::string detail;
  std::optional<std::string> error_path;
};

class EntriesTest : public LibraryTest {
 protected:
  // link takes the target first and the link name second, so ctl leads into the control directory
  // and out leads to the temporary directory outside the vault.
  EntriesTest() {
    file("a.md", "hello");
    file("Notes/taken.md");
    link(".tavo", "ctl");
    link(".", "self");
    link(temp.path(), "out");
  }

  // The root listing is captured once, before the first case, so a refusal that wrote something
  // fails the final check even when its error matched. ASSERT_FALSE returns from the helper at the
  // first unexpected success, before error() could be read from a value.
  void expect_refusals(const std::vector<Refusal>& cases,
                       const std::function<Status(std::string_view)>& operation) {
    const auto before = testing::list_names(root);
    for (const auto& c : cases) {
      auto refused = operation(c.path);
      ASSERT_FALSE(refused) << c.path;
      EXPECT_EQ(refused.error().code, c.code) << c.path;
      EXPECT_EQ(refused.error().detail, c.detail) << c.path;
      EXPECT_EQ(refused.error().path, c.error_path) << c.path;
    }
    EXPECT_EQ(testing::list_names(root), before) << "a refusal changes nothing";
    EXPECT_EQ(testing::list_names(at(".tavo")),
              (std::vector<std::string>{"README.md", "vault.json"}));
  }
};

TEST_F(EntriesTest, CreateDocumentRefusalsComeWithTheirMessageAndPath) {
  const std::vector<Refusal> cases = {
      // The control directory is refused before the document kind is looked at.
      {".tavo/x.txt", VaultErrorCode::PathInvalid, std::string(kControlDirectoryRefusal),
       ".tavo/x.txt"},
      {".tavo\\x.md", VaultErrorCode::PathInvalid, std::string(kControlDirectoryRefusal),
       ".tavo\\x.md"},
      {"Notes/Idea.txt", VaultErrorCode::PathInvalid, std::string(kNotADocumentKind),
       "Notes/Idea.txt"},
      {"Notes/Idea", VaultErrorCode::PathInvalid, std::string(kNotADocumentKind), "Notes/Idea"},
      {"", VaultErrorCode::PathInvalid, "A Vault path cannot be empty", ""},
      {"../x.md", VaultErrorCode::PathEscapesVault, "A Vault path cannot traverse upwards",
       "../x.md"},
      {"out/x.md", VaultErrorCode::PathEscapesVault, "The resolved parent is outside the Vault",
       "out/x.md"},
      // A link that leads into the control directory is refused like the name itself.
      {"ctl/x.md", VaultErrorCode::PathInvalid, std::string(kControlDirectoryRefusal), "ctl/x.md"},
      {"a.md", VaultErrorCode::AlreadyExists, at("a.md") + " already exists", std::nullopt},
      {"Notes/TAKEN.md", VaultErrorCode::AlreadyExists, at("Notes/TAKEN.md") + " already exists",
       std::nullopt},
  };
  // This file is made before expect_refusals takes its snapshot, so the taken name belongs to the
  // listing that every refusal must leave as it is.
  file("Notes/TAKEN.md");
  // The adapter keeps only the error, so document and folder creation can share one helper.
  expect_refusals(cases, [&](std::string_view path) -> Status {
    auto created = vault_create_document(root, path, std::nullopt);
    if (!created) return std::unexpected(created.error());
    return {};
  });
  EXPECT_EQ(read_text(at("a.md")), "hello");
}

TEST_F(EntriesTest, CreatesMarkdownWithAnIdentityAndTheMissingParentFolders) {
  // The missing folders A and B are both made on the way, and the upper-case .MD still counts as
  // Markdown. The identity is read back from the file so the exact expected bytes can be rebuilt.
  auto created = vault_create_document(root, "A/B/Idea.MD", std::nullopt);
  ASSERT_TRUE(created) << created.error().detail.value_or("");
  EXPECT_EQ(created->path, "A/B/Idea.MD");
  EXPECT_EQ(created->name, "Idea.MD");
  EXPECT_EQ(created->kind, EntryKind::Markdown);
  const std::string text = read_text(at("A/B/Idea.MD"));
  EXPECT_EQ(created->byte_size, text.size());
  auto identity = document_identity_of(text);
  ASSERT_TRUE(identity.has_value());
  EXPECT_EQ(text, "---\ntavo_id: " + *identity + "\n---\n\n# Idea\n");

  // The given text follows the LF block byte for byte, with its CRLF kept. The backslash acts as a
  // separator on disk, while the reply keeps it as given.
  auto with_text = vault_create_document(root, "Notes\\Given.md", "Hello\r\n");
  ASSERT_TRUE(with_text);
  EXPECT_EQ(with_text->path, "Notes\\Given.md") << "describe keeps the path as given";
  const std::string given = read_text(at("Notes/Given.md"));
  EXPECT_EQ(given,
            "---\ntavo_id: " + document_identity_of(given).value_or("?") + "\n---\n\nHello\r\n");
}

TEST_F(EntriesTest, MarkdownThatCannotTakeAnIdentityIsRefusedAndNotWritten) {
  // The block never closes, so no identity can be added, and the file is not created at all.
  auto refused = vault_create_document(root, "bad.md", "---\ntitle: x\n");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, VaultErrorCode::UnsupportedFilesystem);
  EXPECT_FALSE(testing::exists(at("bad.md")));
}

TEST_F(EntriesTest, CreatesCanvasBoardsFromTheTemplateOrTheContentsUnchanged) {
  // The 33 bytes are four newline-ended lines: an opening brace, the nodes line, the edges line
  // and a closing brace.
  ASSERT_EQ(kEmptyCanvas.size(), 33u);
  auto empty = vault_create_document(root, "Board.CANVAS", std::nullopt);
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->kind, EntryKind::Canvas);
  EXPECT_EQ(empty->byte_size, 33u);
  EXPECT_EQ(read_text(at("Board.CANVAS")), "{\n  \"nodes\": [],\n  \"edges\": []\n}\n");

  // Given canvas contents are written unchanged and are not checked as JSON.
  auto given = vault_create_document(root, "Plan.canvas", "not json at all");
  ASSERT_TRUE(given);
  EXPECT_EQ(read_text(at("Plan.canvas")), "not json at all");
}

TEST_F(EntriesTest, CreateFolderRefusalsComeWithTheirMessageAndPath) {
  const std::vector<Refusal> cases = {
      {".tavo\\threads", VaultErrorCode::PathInvalid, std::string(kControlDirectoryRefusal),
       ".tavo\\threads"},
      {"ctl/threads", VaultErrorCode::PathInvalid, std::string(kControlDirectoryRefusal),
       "ctl/threads"},
      {"Notes", VaultErrorCode::AlreadyExists, std::string(kNameTaken), "Notes"},
      {"a.md", VaultErrorCode::AlreadyExists, std::string(kNameTaken), "a.md"},
      {"A/B", VaultErrorCode::NotFound,
       "while creating a folder: No such file or directory (os error 2)", "A/B"},
      {"out/New", VaultErrorCode::PathEscapesVault, "The resolved parent is outside the Vault",
       "out/New"},
  };
  // A file blocks a folder name just as a folder does. Only one level is made: A is missing, so
  // A/B fails with the system detail form pinned in error_test.
  expect_refusals(cases, [&](std::string_view path) -> Status {
    auto created = vault_create_folder(root, path);
    if (!created) return std::unexpected(created.error());
    return {};
  });
}

TEST_F(EntriesTest, CreatesOneFolderAndDescribesIt) {
  auto created = vault_create_folder(root, "Notes/Drafts");
  ASSERT_TRUE(created);
  EXPECT_EQ(created->path, "Notes/Drafts");
  EXPECT_EQ(created->kind, EntryKind::Folder);
  EXPECT_EQ(created->byte_size, 0u);
  EXPECT_FALSE(created->issue.has_value());
  EXPECT_TRUE(testing::list_names(at("Notes/Drafts")).empty());
}

TEST_F(EntriesTest, ReadsBytesAsBase64OrAnswersNull) {
  file("empty.txt");
  file("bin.dat", std::string("\x00\xff\x10", 3));
  link("a.md", "alias.md");
  EXPECT_EQ(vault_read_entry_bytes(root, "a.md"), "aGVsbG8=");
  EXPECT_EQ(vault_read_entry_bytes(root, "bin.dat"), "AP8Q");
  EXPECT_EQ(vault_read_entry_bytes(root, "empty.txt"), "");
  EXPECT_EQ(vault_read_entry_bytes(root, "alias.md"), "aGVsbG8=") << "read through the link";
  EXPECT_TRUE(vault_read_entry_bytes(root, ".tavo/vault.json").has_value())
      << "reading is not a change; the control directory is readable";
  testing::write_text(temp / "outside.txt", "secret");
  ASSERT_EQ(::mkfifo(at("pipe").c_str(), 0600), 0);  // reading it would wait for a writer
  // Each of these gives nullopt with no reason: a missing file, a folder, an upward path, a link
  // out to a real file, an empty path, an absolute path and the pipe.
  for (const char* path :
       {"missing.md", "Notes", "../Vault/a.md", "out/outside.txt", "", "/etc/hostname", "pipe"}) {
    EXPECT_EQ(vault_read_entry_bytes(root, path), std::nullopt) << path;
  }
}

// The 256 * 1024 bound below reads ru_maxrss as kibibytes.
long peak_resident_kib() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

TEST_F(EntriesTest, ABoundedReadRefusesAFileOverItsBoundBeforeReadingIt) {
  // Three gigabytes that take no disk: read whole, they would have to fit in memory.
  constexpr std::uint64_t kHuge = 3ull << 30;
  // The empty file is extended to 3 << 30 bytes, which is 3,221,225,472.
  file("huge.pdf");
  ASSERT_EQ(::truncate(at("huge.pdf").c_str(), static_cast<off_t>(kHuge)), 0);
  file("edge.bin", std::string(30, 'x'));
  const long before = peak_resident_kib();

  // The reply keeps the true size but no content. Peak memory must rise by less than 256 MiB,
  // which shows the bound was checked before any read.
  auto huge = vault_read_entry_bytes_within(root, "huge.pdf", 30'000'000);
  ASSERT_TRUE(huge.has_value());
  EXPECT_FALSE(huge->base64.has_value());
  EXPECT_EQ(huge->byte_size, kHuge);
  EXPECT_LT(peak_resident_kib() - before, 256 * 1024) << "the file was not loaded";

  struct Case {
    const char* path;
    std::uint64_t bound;
    std::optional<std::string> base64;
  };
  const std::string thirty_x = "eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4";  // 30 bytes of "x"
  // The bound is inclusive: 30 bytes fit within 30 but not within 29, and a.md's five bytes fit a
  // bound of five.
  for (const Case& c : {Case{"edge.bin", 30, thirty_x}, Case{"edge.bin", 29, std::nullopt},
                        Case{"a.md", 5, std::string("aGVsbG8=")}}) {
    auto read = vault_read_entry_bytes_within(root, c.path, c.bound);
    ASSERT_TRUE(read.has_value()) << c.path;
    EXPECT_EQ(read->base64, c.base64) << c.path << " within " << c.bound;
  }
  // A missing file gives nullopt, unlike an oversized one, which still gets a reply.
  EXPECT_EQ(vault_read_entry_bytes_within(root, "missing.pdf", 10), std::nullopt);
}

TEST_F(EntriesTest, DescribeFollowsTheResolutionRulesAndKeepsThePathAsGiven) {
  link("a.md", "alias.md");
  // The reply keeps the path as asked, but takes the name, kind and five-byte size from a.md, the
  // link's target.
  auto described = describe_entry(root, "alias.md");
  ASSERT_TRUE(described);
  EXPECT_EQ(described->path, "alias.md");
  EXPECT_EQ(described->name, "a.md") << "the name of the resolved item";
  EXPECT_EQ(described->kind, EntryKind::Markdown);
  EXPECT_EQ(described->byte_size, 5u);
  EXPECT_FALSE(described->issue.has_value());
}

}  // namespace
}  // namespace tavo::vault
