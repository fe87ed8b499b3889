// Two machines syncing one folder on a real server (Apache mod_dav, rclone): edits on one
// side and on both, deletions against edits, renames, same names, awkward names and bytes.
#include <gtest/gtest.h>

#include <random>

#include "engine_support.h"
#include "frontmatter.h"

namespace tavo::sync::testing {
namespace {

class EngineTest : public ::testing::TestWithParam<ServerKind> {
 protected:
  static void SetUpTestSuite() {}
  // Each server kind is started on first use and kept in a function-local static map, so every
  // test in the process that asks for the same kind shares one running server.
  static WebDavServer& server(ServerKind kind) {
    static std::map<ServerKind, std::unique_ptr<WebDavServer>> servers;
    auto& slot = servers[kind];
    if (!slot) slot = WebDavServer::start(kind);
    return *slot;
  }

  void SetUp() override {
    // A new remote folder per test keeps the tests apart on the shared server: no test sees files
    // another one left behind.
    folder_ = fresh_remote_folder();
    make_remote_folder(server(GetParam()), folder_);
    // Both machines reach the same server and folder; each has its own data folder and Vault, so
    // they behave like two separate devices.
    a_ = std::make_unique<Machine>("Desk", server(GetParam()).base_url(), folder_,
                                   server(GetParam()));
    b_ = std::make_unique<Machine>("Laptop", server(GetParam()).base_url(), folder_,
                                   server(GetParam()));
  }

  void sync_ok(Machine& machine) {
    auto report = machine.sync();
    ASSERT_TRUE(report.has_value()) << machine.name() << ": " << report.error().message;
  }
  // Both machines sync until neither has anything left to do, then hold the same files
  // as the server.
  void converge() {
    // Two rounds are needed because the laptop's first sync can upload changes the desk has not
    // yet fetched; the desk picks them up in the second round, and the laptop then sees the
    // settled state.
    for (int round = 0; round < 2; ++round) {
      sync_ok(*a_);
      sync_ok(*b_);
    }
    EXPECT_EQ(a_->files(), b_->files());
    EXPECT_EQ(a_->files(), server_files(server(GetParam()), folder_));
  }
  // Six untouched files, so one deletion on the server stays below the deletion guard.
  void add_fillers(Machine& machine) {
    for (int i = 0; i < 6; ++i) machine.write("filler/" + std::to_string(i) + ".md", "filler\n");
  }
  // Every version is somewhere: a file, a conflict copy, or the Trash.
  void expect_kept(const std::string& bytes) {
    // `trashed_contents` covers the whole run, so tests that look in the Trash put `folder_` into
    // the bytes; a file trashed by another test or server kind then cannot satisfy the check.
    bool found = trashed_contents().contains(bytes);
    for (const auto& [path, content] : a_->files()) found |= content == bytes;
    for (const auto& [path, content] : b_->files()) found |= content == bytes;
    EXPECT_TRUE(found) << "lost: " << bytes;
  }

  std::string folder_;
  std::unique_ptr<Machine> a_;
  std::unique_ptr<Machine> b_;
};

TEST_P(EngineTest, AnEditOnOneSideReachesTheOther) {
  a_->write("notes/plan.md", "one\ntwo\n");
  sync_ok(*a_);
  sync_ok(*b_);
  EXPECT_EQ(b_->read("notes/plan.md"), "one\ntwo\n");
  b_->write("notes/plan.md", "one\ntwo\nthree\n");
  sync_ok(*b_);
  // The laptop's edit must come down as exactly one download, not as a merge or a conflict.
  auto report = a_->sync();
  ASSERT_TRUE(report);
  EXPECT_EQ(report->downloaded, 1u);
  EXPECT_EQ(a_->read("notes/plan.md"), "one\ntwo\nthree\n");
  // Nothing left to do: a second sync sends nothing.
  auto idle = a_->sync();
  ASSERT_TRUE(idle);
  EXPECT_EQ(idle->uploaded + idle->downloaded, 0u);
}

struct BothSidesCase {
  const char* name;
  std::string base, ours, theirs;
  bool clean;
  std::string merged;  // when clean
};

TEST_P(EngineTest, ChangesOnBothSidesMergeOrKeepACopy) {
  const std::vector<BothSidesCase> cases = {
      {"clean", "l1\nl2\nl3\nl4\nl5\n", "L1\nl2\nl3\nl4\nl5\n", "l1\nl2\nl3\nl4\nL5\n", true,
       "L1\nl2\nl3\nl4\nL5\n"},
      {"overlap", "l1\nl2\nl3\n", "l1\nDESK\nl3\n", "l1\nLAPTOP\nl3\n", false, ""},
      {"crlf clean", "a\r\nb\r\nc\r\nd\r\n", "A\r\nb\r\nc\r\nd\r\n", "a\r\nb\r\nc\r\nD\r\n", true,
       "A\r\nb\r\nc\r\nD\r\n"},
  };
  // Each case uses its own path, so earlier cases and their conflict copies leave that file alone.
  for (const BothSidesCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = std::string("both/") + c.name + ".md";
    a_->write(path, c.base);
    // Syncing the base to both machines first makes it the common ancestor; the desk then uploads
    // ours, so the laptop's sync finds both sides changed since the base.
    sync_ok(*a_);
    sync_ok(*b_);
    a_->write(path, c.ours);
    b_->write(path, c.theirs);
    sync_ok(*a_);
    auto report = b_->sync();
    ASSERT_TRUE(report) << report.error().message;
    if (c.clean) {
      EXPECT_EQ(report->merged, 1u);
      EXPECT_EQ(b_->read(path), c.merged);
    } else {
      EXPECT_EQ(report->conflicts, 1u);
      EXPECT_EQ(b_->read(path), c.theirs);  // this machine's file stays as it is
      // The desk's overlapping version must survive somewhere, for example as a conflict copy.
      expect_kept(c.ours);
    }
    converge();
  }
}

TEST_P(EngineTest, AnEditBeatsADeletionEitherWay) {
  // Six untouched files keep the single server-side deletion below the deletion guard, so the sync
  // acts on it rather than pausing.
  add_fillers(*a_);
  a_->write("x.md", "original\n");
  a_->write("y.md", "original\n");
  sync_ok(*a_);
  sync_ok(*b_);
  // Deleted on the desk, edited on the laptop.
  a_->remove("x.md");
  b_->write("x.md", "edited on the laptop\n");
  // Edited on the desk, deleted on the laptop.
  a_->write("y.md", "edited on the desk\n");
  b_->remove("y.md");
  // The desk syncs first, so the laptop meets the desk's deletion of x.md and edit of y.md
  // together with its own opposite changes.
  sync_ok(*a_);
  sync_ok(*b_);
  converge();
  EXPECT_EQ(a_->read("x.md"), "edited on the laptop\n");
  EXPECT_EQ(a_->read("y.md"), "edited on the desk\n");
}

TEST_P(EngineTest, ADeletionOnOneSideGoesToTheOthersTrash) {
  add_fillers(*a_);
  // The folder name in the content makes these bytes unique across the whole run, so the Trash
  // check below can only be satisfied by this test.
  a_->write("gone.md", "to be deleted " + folder_ + "\n");
  sync_ok(*a_);
  sync_ok(*b_);
  a_->remove("gone.md");
  sync_ok(*a_);
  auto report = b_->sync();
  ASSERT_TRUE(report);
  EXPECT_EQ(report->trashed_local, 1u);
  EXPECT_FALSE(b_->read("gone.md"));
  EXPECT_TRUE(trashed_contents().contains("to be deleted " + folder_ + "\n"));
}

TEST_P(EngineTest, ARenameIsAMoveAndAnEditElsewhereIsKept) {
  add_fillers(*a_);
  a_->write("draft.md", "the draft " + folder_ + "\n");
  sync_ok(*a_);
  sync_ok(*b_);
  a_->rename("draft.md", "chapters/one.md");
  auto report = a_->sync();
  ASSERT_TRUE(report);
  // A rename must be sent as a server-side move, with no upload of the bytes again.
  EXPECT_EQ(report->moved, 1u);
  EXPECT_EQ(report->uploaded, 0u);
  // The laptop renames it too, by downloading nothing new: a move.
  auto other = b_->sync();
  ASSERT_TRUE(other);
  EXPECT_EQ(other->moved, 1u);
  EXPECT_EQ(b_->read("chapters/one.md"), "the draft " + folder_ + "\n");
  EXPECT_FALSE(b_->read("draft.md"));

  // Renamed on one side while edited on the other: both versions survive.
  a_->rename("chapters/one.md", "chapters/first.md");
  // The laptop edits the old path that the desk has just moved away from, so the two syncs meet a
  // move against an edit.
  b_->write("chapters/one.md", "edited while renamed\n");
  sync_ok(*a_);
  sync_ok(*b_);
  converge();
  expect_kept("edited while renamed\n");
  expect_kept("the draft " + folder_ + "\n");
}

TEST_P(EngineTest, TheSameNewNameOnBothSidesKeepsBoth) {
  // Both machines create the same path without any earlier sync, so there is no common base; the
  // laptop's sync must report a conflict instead of overwriting either version.
  a_->write("idea.md", "the desk's idea\n");
  b_->write("idea.md", "the laptop's idea\n");
  sync_ok(*a_);
  auto report = b_->sync();
  ASSERT_TRUE(report) << report.error().message;
  EXPECT_EQ(report->conflicts, 1u);
  converge();
  expect_kept("the desk's idea\n");
  expect_kept("the laptop's idea\n");
}

TEST_P(EngineTest, AConflictCopyOfADocumentHasAnIdentityOfItsOwn) {
  // Both edits keep the same `tavo_id`, so the conflict copy would carry a duplicate identity
  // unless the engine gives it a fresh one.
  std::string id_a = vault::new_document_identity();
  a_->write("doc.md", "---\ntavo_id: " + id_a + "\n---\nbase\n");
  sync_ok(*a_);
  sync_ok(*b_);
  a_->write("doc.md", "---\ntavo_id: " + id_a + "\n---\ndesk\n");
  b_->write("doc.md", "---\ntavo_id: " + id_a + "\n---\nlaptop\n");
  sync_ok(*a_);
  sync_ok(*b_);
  std::set<std::string> identities;
  std::size_t documents = 0;
  for (const auto& [path, bytes] : b_->files()) {
    if (path.ends_with(".md")) {
      ++documents;
      // A file without a readable identity counts as "" here, so two identity-less documents would
      // count as a single identity and fail the check.
      identities.insert(vault::document_identity_of(bytes).value_or(""));
    }
  }
  EXPECT_EQ(documents, 2u);
  EXPECT_EQ(identities.size(), 2u);
}

TEST_P(EngineTest, AwkwardNamesAndBytesArriveExactly) {
  std::string binary;
  // Every byte value 0 to 255, then sequences that are not valid UTF-8, so nothing on the path may
  // treat the file as text.
  for (int i = 0; i < 256; ++i) binary.push_back(static_cast<char>(i));
  binary += "\xff\xfe not utf-8 \xc3\x28";
  std::string large(50 * 1024 * 1024, '\0');
  // A fixed seed makes the 50 MiB of pseudo-random bytes the same on every run.
  std::mt19937 random(7);
  for (char& c : large) c = static_cast<char>(random());
  const std::map<std::string, std::string> files = {
      {"with spaces/a note.md", "spaces\n"}, {"Über/straße ünïcödé.md", "non-ascii\n"},
      {"100% done.md", "percent\n"},         {"crlf.md", "line one\r\nline two\r\n"},
      {"attachments/raw.bin", binary},       {"attachments/large.bin", large},
  };
  for (const auto& [path, bytes] : files) a_->write(path, bytes);
  sync_ok(*a_);
  sync_ok(*b_);
  for (const auto& [path, bytes] : files) {
    // Comparing with == inside EXPECT_TRUE keeps the failure message to the path instead of
    // printing up to 50 MiB of bytes.
    EXPECT_TRUE(b_->read(path) == bytes) << path;
  }
  // The server must hold exactly these six files, so nothing arrives under an altered name.
  EXPECT_EQ(server_files(server(GetParam()), folder_).size(), files.size());
}

TEST_P(EngineTest, TheDeletionGuardDeletesNothingUntilTheWriterChooses) {
  for (int i = 0; i < 10; ++i) a_->write("many/" + std::to_string(i) + ".md", "kept\n");
  sync_ok(*a_);
  // Someone empties most of the folder on the server behind TAVO's back.
  for (int i = 0; i < 4; ++i) {
    // The files are deleted straight from the server's disk; dropping the folder name's first
    // character keeps the joined path below the data root.
    std::filesystem::remove(std::filesystem::path(server(GetParam()).data_root()) /
                            folder_.substr(1) / "many" / (std::to_string(i) + ".md"));
  }
  auto paused = a_->sync();
  ASSERT_TRUE(paused);
  // Four of ten files gone on the server trips the guard: the sync reports them as guarded and
  // deletes nothing here.
  EXPECT_EQ(paused->guarded, 4u);
  EXPECT_EQ(a_->files().size(), 10u);
  // Still paused on the next sync, still nothing deleted.
  ASSERT_TRUE(a_->sync());
  EXPECT_EQ(a_->files().size(), 10u);

  // Restoring uploads the four files this machine still has back to the server.
  auto restored = a_->sync(DeletionChoice::RestoreOnServer);
  ASSERT_TRUE(restored) << restored.error().message;
  EXPECT_EQ(restored->uploaded, 4u);
  EXPECT_EQ(server_files(server(GetParam()), folder_).size(), 10u);

  for (int i = 0; i < 4; ++i) {
    std::filesystem::remove(std::filesystem::path(server(GetParam()).data_root()) /
                            folder_.substr(1) / "many" / (std::to_string(i) + ".md"));
  }
  // Choosing to delete here moves the four local files to the Trash, leaving the six that are
  // still on the server.
  auto deleted = a_->sync(DeletionChoice::DeleteHere);
  ASSERT_TRUE(deleted);
  EXPECT_EQ(deleted->trashed_local, 4u);
  EXPECT_EQ(a_->files().size(), 6u);
}

TEST_P(EngineTest, AFirstSyncAndANewAddressMergeAndNeverDelete) {
  a_->write("a.md", "from the desk\n");
  b_->write("b.md", "from the laptop\n");
  sync_ok(*a_);
  sync_ok(*b_);
  converge();
  // The laptop is pointed at an empty folder: its first sync there uploads, deletes nothing.
  std::string other = fresh_remote_folder();
  make_remote_folder(server(GetParam()), other);
  // A new machine with fresh local data points at an empty remote folder; its first sync there
  // must merge by uploading and must delete nothing on either side.
  Machine moved("Laptop", server(GetParam()).base_url(), other, server(GetParam()));
  moved.write("a.md", "from the desk\n");
  auto report = moved.sync();
  ASSERT_TRUE(report);
  EXPECT_EQ(report->trashed_local + report->deleted_remote, 0u);
  EXPECT_EQ(moved.read("a.md"), "from the desk\n");
}

TEST_P(EngineTest, AStoppedSyncEndsBetweenBatchesAndTheNextFinishes) {
  for (int i = 0; i < 150; ++i) a_->write("many/" + std::to_string(i) + ".md", "note\n");
  int batches = 0;
  // `on_step` counts each "uploaded" step and `stop_requested` turns true after the first, so the
  // sync stops at the first batch boundary it reaches.
  auto stopped = a_->sync(
      std::nullopt, [&](std::string_view step) { batches += step == "uploaded"; },
      [&] { return batches >= 1; });
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error().code, failure_codes::kStopped);
  // One batch went up before the stop; the rest follow with the next sync.
  EXPECT_EQ(server_files(server(GetParam()), folder_).size(), 64u);
  sync_ok(*a_);
  EXPECT_EQ(server_files(server(GetParam()), folder_).size(), 150u);
}

// Every engine test runs once against each server kind, named after the server.
INSTANTIATE_TEST_SUITE_P(Servers, EngineTest,
                         ::testing::Values(ServerKind::Apache, ServerKind::Rclone),
                         [](const auto& info) { return std::string(server_name(info.param)); });

}  // namespace
}  // namespace tavo::sync::testing
