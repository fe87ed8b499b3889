/*
 * Drives vault_save_document against a test vault through the SaveTest fixture and helpers such as
 * existing(), which leaves a starting file on disk and builds a save input based on it. The tests
 * check the answered result and its JSON, byte and permission preservation, identity checks, the
 * stale-hash refusal, input validation, and failures injected through named fail points before,
 * during and after journalling. Fail points are set per case and cleared with
 * failpoints::clear_all, so one case's action cannot fire in the next. Recovery and
 * discard_operation settle whatever record a failed save leaves behind.
 */
#include "operations/document_save.h"

#include <sys/stat.h>
#include <cctype>
#include <cerrno>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "content_hash.h"
#include "failpoints.h"
#include "operations/document_read.h"
#include "save_support.h"

namespace tavo::vault {
namespace {

using testing::DocumentTest;
using testing::save_input;

constexpr std::string_view kIdentity = "doc_0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b";
constexpr std::string_view kOtherIdentity = "doc_0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5c";

// Returns the permission bits of path, keeping setuid, setgid and sticky through the 07777 mask,
// and records a test failure if stat fails.
mode_t mode_of(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0);
  return st.st_mode & 07777;
}

// A fail point action that fails the n-th time it is reached (the registry copies actions,
// so the count lives outside them).
failpoints::Action fail_on_hit(int n, int error) {
  auto hits = std::make_shared<int>(0);
  // Yields error only on exactly the n-th call and 0 on every other, so fail_on_hit(3, EBUSY) lets
  // the first two renames through, fails the third, and lets any later one succeed.
  return [hits, n, error] { return ++*hits == n ? error : 0; };
}

using SaveTest = testing::SaveTest;

TEST_F(SaveTest, ASaveReplacesTheBytesAndAnswersTheNewVersion) {
  const std::string text = "---\ntavo_id: " + std::string(kIdentity) + "\n---\n\nNew words.\n";
  // The file starts as old words; the path is then respelled with a backslash, while the status
  // lookup and the answer below use the forward-slash form.
  auto input = existing("Notes/a.md", "old words\n", text);
  input.relative_path = "Notes\\a.md";
  input.tavo_id = std::string(kIdentity);
  auto saved = vault_save_document(vault, input);
  ASSERT_TRUE(saved) << *saved.error().detail;
  EXPECT_EQ(testing::read_text(doc("Notes/a.md")), text);

  auto status = vault_document_status(vault, "Notes/a.md", std::nullopt);
  // Ordered JSON fixes the key order the result must serialise in; modifiedAt is copied from a
  // fresh status because the test cannot predict the timestamp.
  nlohmann::ordered_json expected = {
      {"vaultId", vault.vault_id},
      {"tavoId", kIdentity},
      {"relativePath", "Notes/a.md"},
      {"contentHash", content_hash(text)},
      {"modifiedAt", status->modified_at},
      {"byteSize", text.size()},
      {"operationId", "op-1"},
  };
  EXPECT_EQ(to_json(*saved), expected);
  expect_no_traces(doc("Notes"));

  // The next save must start from the hash this one answered.
  auto again = vault_save_document(vault, save_input("Notes/a.md", text, "sha256:stale", "op-2"));
  EXPECT_EQ(again.error().code, VaultErrorCode::ExternalModification);
  // Saving the same text again with the answered hash succeeds, and identical bytes give an
  // identical hash.
  auto next =
      vault_save_document(vault, save_input("Notes/a.md", text, saved->content_hash, "op-3"));
  ASSERT_TRUE(next);
  EXPECT_EQ(next->content_hash, saved->content_hash);
}

TEST_F(SaveTest, ASaveKeepsLineEndsByteOrderMarkAndPermissionBits) {
  // Each mode gets its own operation id, the mode in decimal: 0600 gives op-384, 0640 op-416 and
  // 0664 op-436.
  for (mode_t mode : {0600, 0640, 0664}) {
    // Byte order mark, CRLF line ends and a missing final newline must all survive unchanged.
    const std::string text = "\xEF\xBB\xBF# Title\r\n\r\nA line\r\nlast line without end";
    auto input = existing("a.md", "\xEF\xBB\xBFold\r\n", text, "op-" + std::to_string(mode));
    ASSERT_EQ(::chmod(doc("a.md").c_str(), mode), 0);
    auto saved = vault_save_document(vault, input);
    ASSERT_TRUE(saved);
    EXPECT_EQ(testing::read_text(doc("a.md")), text);
    // Replacement must carry the old file's permission bits over to the new file.
    EXPECT_EQ(mode_of(doc("a.md")), mode);
    // Reading back through vault_read_document must give the same hash the save answered.
    EXPECT_EQ(vault_read_document(vault, "a.md")->content_hash, saved->content_hash);
  }
}

TEST_F(SaveTest, IdentitiesAreComparedOnlyWhenBothSidesHaveOne) {
  const std::string declared = "---\ntavo_id: " + std::string(kIdentity) + "\n---\nbody\n";
  const std::string other = "---\ntavo_id: " + std::string(kOtherIdentity) + "\n---\nbody\n";
  const std::string broken =
      "---\ntavo_id: " + std::string(kOtherIdentity) + "\n\tnested: x\n---\n";
  // Each case saves over a file that declares kIdentity; editor_identity is the input's tavo_id,
  // and answered_identity is the tavo_id the result must carry, which follows the saved text
  // rather than the replaced file.
  struct Case {
    std::optional<std::string> editor_identity;
    std::string text;
    bool saved;
    std::optional<std::string> answered_identity;
  } cases[] = {
      {std::nullopt, other, true, std::string(kOtherIdentity)},
      {std::string(kIdentity), "no frontmatter at all\n", true, std::nullopt},
      {std::string(kIdentity), declared, true, std::string(kIdentity)},
      {std::string(kIdentity), broken, true, std::nullopt},  // an invalid block declares nothing
      {std::string(kIdentity), other, false, std::nullopt},
  };
  int n = 0;
  for (const auto& c : cases) {
    // A fresh path per case (doc0.md, doc1.md, ...) means every case starts from its own declared
    // file.
    const std::string path = "doc" + std::to_string(n++) + ".md";
    auto input = existing(path, declared, c.text);
    input.tavo_id = c.editor_identity;
    auto saved = vault_save_document(vault, input);
    // Only the last case is refused, because the editor names kIdentity while the text declares
    // kOtherIdentity; a missing identity on either side, or a block that fails to parse, lets the
    // save through.
    if (c.saved) {
      ASSERT_TRUE(saved) << path << ": " << *saved.error().detail;
      EXPECT_EQ(saved->tavo_id, c.answered_identity) << path;
      EXPECT_EQ(testing::read_text(doc(path)), c.text);
    } else {
      ASSERT_FALSE(saved);
      EXPECT_EQ(saved.error(),
                VaultError::make(VaultErrorCode::IdentityCollision,
                                 "The content being saved carries a different tavo_id than the "
                                 "document it would replace.",
                                 path));
      // A refused save leaves the declared bytes in place.
      EXPECT_EQ(testing::read_text(doc(path)), declared);
    }
  }
  expect_no_traces(vault.root);
}

TEST_F(SaveTest, AFileChangedOnDiskIsNeverOverwritten) {
  const std::string opened = "what the editor opened\n";
  const std::string outside = "what another program wrote since\n";
  std::string upper_case_hash = content_hash(outside);
  // Upper-cases only the hex digits after the seven-character sha256: prefix, so the expected hash
  // names the same content in a different case.
  for (std::size_t i = 7; i < upper_case_hash.size(); ++i) {
    upper_case_hash[i] = static_cast<char>(std::toupper(upper_case_hash[i]));
  }
  // Both spellings are refused, so base hashes are compared as exact strings; the message quotes
  // the expected hash as given and the found one in lower case.
  for (const std::string& expected : {content_hash(opened), upper_case_hash}) {
    testing::write_text(doc("a.md"), outside);
    auto saved = vault_save_document(vault, save_input("a.md", "my words\n", expected, "op-1"));
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(),
              VaultError::make(VaultErrorCode::ExternalModification,
                               "The document changed on disk since it was opened. Expected " +
                                   expected + ", found " + content_hash(outside) + ".",
                               "a.md"));
    EXPECT_EQ(testing::read_text(doc("a.md")), outside);
    expect_no_traces(vault.root);
  }
}

TEST_F(SaveTest, RefusalsBeforeTheDocumentIsTouchedCarryTheirCodeMessageAndPath) {
  testing::make_dirs(doc("Folder"));
  testing::write_text(doc("a.md"), "old");
  const std::string hash = content_hash("old");
  // Each refusal leaves a.md holding old with no traces; the backslash path is reported with
  // forward slashes, and an operation id of 129 characters is refused for its length.
  struct Case {
    std::string vault_id;
    SaveDocumentInput input;
    VaultError error;
  } cases[] = {
      {vault.vault_id, save_input("gone\\b.md", "x", hash, "op-1"),
       VaultError::make(VaultErrorCode::NotFound,
                        "The document no longer exists on disk. It may have been moved or "
                        "deleted outside TAVO.",
                        "gone/b.md")},
      {vault.vault_id, save_input("Folder", "x", hash, "op-1"),
       VaultError::invalid("That path is a folder, not a document", "Folder")},
      {vault.vault_id, save_input("../a.md", "x", hash, "op-1"),
       VaultError::escapes("A Vault path cannot traverse upwards", "../a.md")},
      {vault.vault_id, save_input("a.md", "x", hash, "op.1"),
       VaultError::invalid("A operation id may contain only letters, digits, '-' and '_'")},
      {vault.vault_id, save_input("a.md", "x", hash, std::string(129, 'o')),
       VaultError::invalid("A operation id is too long to be an identifier")},
      {".", save_input("a.md", "x", hash, "op-1"),
       VaultError::invalid("A Vault id cannot be a directory reference")},
  };
  for (const auto& c : cases) {
    // Only the vault id varies between cases, while root and app data directory stay the
    // fixture's.
    VaultLocation where{c.vault_id, vault.root, vault.app_data_dir};
    auto saved = vault_save_document(where, c.input);
    ASSERT_FALSE(saved) << c.input.relative_path;
    EXPECT_EQ(saved.error(), c.error);
    EXPECT_EQ(testing::read_text(doc("a.md")), "old");
    expect_no_traces(vault.root);
  }
}

TEST_F(SaveTest, ADocumentThatCannotBeReadIsReportedWithItsContext) {
  auto input = existing("a.md", "old", "new");
  // With document.read returning EIO, the save's read of a.md fails; the error keeps the path and
  // prefixes its detail with the step that failed.
  failpoints::set("document.read", [] { return EIO; });
  auto saved = vault_save_document(vault, input);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().code, VaultErrorCode::UnknownIo);
  EXPECT_EQ(saved.error().detail->rfind("while reading a document: ", 0), 0u);
  EXPECT_EQ(saved.error().path, "a.md");
}

// A failure at each journalled step: what the caller hears and what stays behind.
TEST_F(SaveTest, FailuresWhileJournallingLeaveTheDocumentAndNoHalfJournal) {
  // Each case fails one durable-write step before the document is replaced, so the old bytes must
  // remain and no journal may be left.
  struct Case {
    const char* point;
    int hit;  // which hit of the point fails
    int error;
    const char* detail_prefix;
    bool record_stays;
  } cases[] = {
      // Durable writes of one save: document (1), previous state (2), record (3), record again (4).
      {"durable_write.flush", 1, EIO, "while flushing a temporary file: ", false},
      {"durable_write.write", 2, ENOSPC, "while writing a temporary file: ", false},
      {"durable_write.rename", 2, EACCES, "while placing ", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.point);
    auto input = existing("a.md", "old", "new");
    // Clearing first drops the previous case's action, whose hit count would otherwise keep
    // running.
    failpoints::clear_all();
    failpoints::set(c.point, fail_on_hit(c.hit, c.error));
    auto saved = vault_save_document(vault, input);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().detail->rfind(c.detail_prefix, 0), 0u) << *saved.error().detail;
    // Errors raised inside durable writes carry no document path.
    EXPECT_FALSE(saved.error().path);
    EXPECT_EQ(testing::read_text(doc("a.md")), "old");
    expect_no_traces(vault.root);
  }
}

TEST_F(SaveTest, ARecoveryFolderThatCannotBeMadeStopsTheSaveBeforeTheDocument) {
  auto input = existing("a.md", "old", "new");
  // A regular file at the recovery path makes creating that folder fail, so the save stops before
  // writing the document.
  testing::write_text(vault_data_dir(vault) + "/recovery", "a file where a folder belongs");
  auto saved = vault_save_document(vault, input);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().detail->rfind("while preparing TAVO's recovery directory: ", 0), 0u);
  EXPECT_FALSE(saved.error().path);
  EXPECT_EQ(testing::read_text(doc("a.md")), "old");
  EXPECT_EQ(testing::temporary_leftovers(vault.root), std::vector<std::string>{});
}

// Failures after the journal is in place: the record stays, and recovery settles it.
TEST_F(SaveTest, FailuresAfterTheJournalLeaveARecordThatRecoverySettles) {
  // on_disk is the document's bytes after the failed save, and outcome is the name recovery gives
  // the single finding it reports.
  struct Case {
    const char* name;
    std::function<void(const std::string& document)> arm;
    VaultErrorCode code;
    std::string detail_prefix;
    std::optional<std::string> path;
    const char* on_disk;
    const char* outcome;
  } cases[] = {
      {"rename refused",
       [](const std::string&) { failpoints::set("durable_write.rename", fail_on_hit(3, EBUSY)); },
       VaultErrorCode::ReplaceFailed, "while placing ", std::nullopt, "old", "never-replaced"},
      {"read-back differs",
       [](const std::string& document) {
         // Rewriting the document right after the replace makes the read-back differ, giving
         // VerificationFailed with the document path, and recovery then reports
         // diverged-requires-choice.
         failpoints::set("save.replaced", [document] {
           testing::write_text(document, "rewritten at once by another program");
           return 0;
         });
       },
       VaultErrorCode::VerificationFailed, "", "a.md", "rewritten at once by another program",
       "diverged-requires-choice"},
      {"metadata unreadable",
       [](const std::string&) { failpoints::set("save.metadata", [] { return EIO; }); },
       VaultErrorCode::UnknownIo, "while reading committed metadata: ", std::nullopt, "new",
       "completed-before-crash"},
      {"committed record not written",
       [](const std::string&) { failpoints::set("durable_write.flush", fail_on_hit(4, ENOSPC)); },
       VaultErrorCode::DiskFull, "while flushing a temporary file: ", std::nullopt, "new",
       "completed-before-crash"},
  };
  int n = 0;
  // Rename hit 3 fails the document replacement itself, since the document stays old; flush hit 4
  // fails once the document already holds new.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string op = "op-" + std::to_string(n++);
    // Each case gets its own operation id, so records() must list exactly the one record that case
    // left.
    auto input = existing("a.md", "old", "new", op);
    failpoints::clear_all();
    c.arm(doc("a.md"));
    auto saved = vault_save_document(vault, input);
    // Cleared before recovery, so no injected failure reaches it.
    failpoints::clear_all();
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().code, c.code);
    // An empty prefix matches any detail, since rfind of an empty string at position 0 returns 0.
    EXPECT_EQ(saved.error().detail->rfind(c.detail_prefix, 0), 0u) << *saved.error().detail;
    EXPECT_EQ(saved.error().path, c.path);
    EXPECT_EQ(testing::read_text(doc("a.md")), c.on_disk);
    // Whatever the failure, one record in the Prepared phase and the preserved old bytes must
    // remain for recovery.
    EXPECT_EQ(records(), std::vector<std::string>{op + ".json"});
    EXPECT_EQ(testing::read_text(previous_state_path(vault, op)), "old");
    EXPECT_EQ(parse_record(testing::read_text(record_path(vault, op)))->phase,
              OperationPhase::Prepared);

    auto recovered = vault_recover(vault);
    ASSERT_TRUE(recovered);
    ASSERT_EQ(recovered->findings.size(), 1u);
    EXPECT_EQ(outcome_name(recovered->findings[0].outcome), c.outcome);
    // Discarding the settled operation leaves the journal empty for the next case.
    discard_operation(vault, op);
  }
}

// Between reading the file and replacing it, another program may change it. The save must
// not replace bytes its journal never saw; a change that kept the bytes does not stop it.
TEST_F(SaveTest, AChangeAfterTheJournalWasWrittenIsNeverOverwritten) {
  const std::string outside = "written by another program meanwhile";
  struct Case {
    const char* name;
    std::function<void(const std::string& document)> meddle;
    std::optional<VaultError> error;
    std::optional<std::string> left;  // the document afterwards; nullopt: gone
  } cases[] = {
      {"rewritten", [&](const std::string& d) { testing::write_text(d, outside); },
       VaultError::make(VaultErrorCode::ExternalModification,
                        changed_on_disk_message(content_hash("old"), content_hash(outside)),
                        "a.md"),
       outside},
      {"deleted", [](const std::string& d) { std::remove(d.c_str()); },
       VaultError::make(VaultErrorCode::NotFound, std::string(kDocumentNoLongerExists), "a.md"),
       std::nullopt},
      {"rewritten with the same bytes", [](const std::string& d) { testing::write_text(d, "old"); },
       std::nullopt, "new"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto input = existing("a.md", "old", "new");
    // record_prepared fires once the record is on disk, so each meddling happens with the journal
    // already written.
    failpoints::set("save.record_prepared", [&] {
      c.meddle(doc("a.md"));
      return 0;
    });
    auto saved = vault_save_document(vault, input);
    if (c.error) {
      ASSERT_FALSE(saved);
      EXPECT_EQ(saved.error(), *c.error);
    } else {
      // A rewrite with the same bytes leaves the hash unchanged, so the save goes ahead and new
      // ends up on disk.
      EXPECT_TRUE(saved) << *saved.error().detail;
    }
    if (c.left) {
      EXPECT_EQ(testing::read_text(doc("a.md")), *c.left);
    } else {
      EXPECT_FALSE(testing::exists(doc("a.md")));
    }
    // Refused or not, no record, previous-state file or temporary file may remain.
    expect_no_traces(vault.root);
  }
}

TEST_F(SaveTest, TheInputRecordIsReadFieldByField) {
  // The extra key shows that unknown keys are ignored; the backslash path is kept exactly as given
  // at this stage.
  auto good = nlohmann::json::parse(R"({"relativePath": "a\\b.md", "tavoId": null,
      "expectedBaseHash": "sha256:x", "markdown": "text", "operationId": "op-1", "extra": 1})");
  auto input = save_input_from_json(good);
  ASSERT_TRUE(input);
  EXPECT_EQ(input->relative_path, "a\\b.md");
  // A JSON null tavoId reads as no identity, and so does an absent one below.
  EXPECT_EQ(input->tavo_id, std::nullopt);
  EXPECT_EQ(input->markdown, "text");
  good.erase("tavoId");
  EXPECT_TRUE(save_input_from_json(good));
  for (const char* field :
       {"relativePath", "expectedBaseHash", "markdown", "operationId", "tavoId"}) {
    auto broken = good;
    // A wrong type in any field makes the error that field's name; removing a field does the same
    // for every field except tavoId, which is optional.
    broken[field] = 42;
    EXPECT_EQ(save_input_from_json(broken).error(), field);
    if (std::string_view(field) != "tavoId") {
      broken.erase(field);
      EXPECT_EQ(save_input_from_json(broken).error(), field);
    }
  }
}

}  // namespace
}  // namespace tavo::vault
