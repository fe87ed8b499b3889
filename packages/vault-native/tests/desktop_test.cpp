// The Library operations that hand items to the desktop: the trash and the default
// application. They run against a private desktop set up for this test program.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "library_support.h"
#include "operations/control_file.h"
#include "operations/entries.h"
#include "paths.h"

namespace tavo::vault {
namespace {

using testing::LibraryTest;
using testing::read_text;
using testing::TempDir;
using testing::write_text;

namespace fs = std::filesystem;

// GLib reads HOME and the XDG folders once per process and keeps them. So the whole test
// program gets a private desktop before any test runs: trashed items land in a trash of
// its own, and the only application registered is a small viewer script that records
// which file it was asked to open. GIO starts applications through the helper program
// named by GIO_LAUNCH_DESKTOP; pointing that at our own script lets a test make the start
// itself fail. A bus address that cannot connect keeps GIO from looking for a session bus.
class PrivateDesktop : public ::testing::Environment {
 public:
  static const std::string& folder() { return folder_; }
  static std::string data() { return folder_ + "/data"; }
  static std::string launcher() { return folder_ + "/launch"; }
  static std::string opened_marker() { return folder_ + "/opened"; }

  void SetUp() override {
    temp_ = std::make_unique<TempDir>("tavo-desktop");
    folder_ = temp_->path();
    ::setenv("HOME", folder_.c_str(), 1);
    ::setenv("XDG_DATA_HOME", data().c_str(), 1);
    ::setenv("XDG_DATA_DIRS", (folder_ + "/system-data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (folder_ + "/config").c_str(), 1);
    ::setenv("XDG_CONFIG_DIRS", (folder_ + "/system-config").c_str(), 1);
    ::setenv("GIO_USE_VFS", "local", 1);
    ::setenv("GIO_LAUNCH_DESKTOP", launcher().c_str(), 1);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + folder_ + "/no-bus").c_str(), 1);
    write_text(data() + "/mime/globs2", "50:text/x-tavo-view:*.tavoview\n");
    write_text(data() + "/mime/globs", "text/x-tavo-view:*.tavoview\n");
    write_text(data() + "/applications/tavo-test-viewer.desktop",
               "[Desktop Entry]\nType=Application\nName=Viewer\nExec=" + folder_ +
                   "/viewer %f\nMimeType=text/x-tavo-view;\n");
    write_text(data() + "/applications/mimeinfo.cache",
               "[MIME Cache]\ntext/x-tavo-view=tavo-test-viewer.desktop;\n");
    const std::string marker = opened_marker();
    write_script(folder_ + "/viewer", "#!/bin/sh\nprintf '%s' \"$1\" > \"" + marker +
                                          ".part\" && mv \"" + marker + ".part\" \"" + marker +
                                          "\"\n");
    write_script(launcher(), "#!/bin/sh\nexec \"$@\"\n");
  }

  void TearDown() override { temp_.reset(); }

 private:
  static void write_script(const std::string& path, const std::string& text) {
    write_text(path, text);
    fs::permissions(path, fs::perms::owner_all);
  }
  static inline std::unique_ptr<TempDir> temp_;
  static inline std::string folder_;
};

[[maybe_unused]] const auto* const kPrivateDesktop =
    ::testing::AddGlobalTestEnvironment(new PrivateDesktop);

// The trashed copy of an item: the file in Trash/files whose .trashinfo names the
// original location (empty when there is none).
std::string trashed_copy(const std::string& original) {
  const std::string trash = PrivateDesktop::data() + "/Trash";
  if (!fs::exists(trash + "/info")) return {};
  for (const auto& info : fs::directory_iterator(trash + "/info")) {
    if (read_text(info.path().string()).find("\nPath=" + original + "\n") != std::string::npos) {
      return trash + "/files/" + info.path().stem().string();
    }
  }
  return {};
}

class DesktopTest : public LibraryTest {
 protected:
  DesktopTest() {
    link(".tavo", "ctl");
    link(".", "self");
    link(temp.path(), "out");
    std::error_code ignored;
    fs::remove(PrivateDesktop::opened_marker(), ignored);
  }
};

TEST_F(DesktopTest, TrashMovesFilesAndFoldersOutOfTheVaultIntoTheUsersTrash) {
  file("Notes/old.md", "bye");
  file("Drafts/one.md", "one");
  ASSERT_TRUE(vault_trash_entry(root, "Notes\\old.md"));
  ASSERT_TRUE(vault_trash_entry(root, "Drafts"));

  EXPECT_FALSE(testing::exists(at("Notes/old.md")));
  EXPECT_FALSE(testing::exists(at("Drafts")));
  const std::string old_copy = trashed_copy(at("Notes/old.md"));
  ASSERT_FALSE(old_copy.empty()) << "no trash entry names the original place";
  EXPECT_EQ(read_text(old_copy), "bye");
  const std::string drafts_copy = trashed_copy(at("Drafts"));
  ASSERT_FALSE(drafts_copy.empty());
  EXPECT_EQ(read_text(drafts_copy + "/one.md"), "one");
}

TEST_F(DesktopTest, TrashRefusalsComeWithTheirMessageAndPath) {
  file("keep.md", "keep");
  struct Refusal {
    const char* path;
    VaultErrorCode code;
    std::string detail;
  };
  const Refusal cases[] = {
      {".tavo", VaultErrorCode::PathInvalid, std::string(kControlDirectoryRefusal)},
      {".tavo/vault.json", VaultErrorCode::PathInvalid, std::string(kControlDirectoryRefusal)},
      {"ctl/vault.json", VaultErrorCode::PathInvalid, std::string(kControlDirectoryRefusal)},
      {"ctl", VaultErrorCode::PathInvalid, std::string(kControlDirectoryRefusal)},
      {"self", VaultErrorCode::PathInvalid, std::string(kVaultFolderRefusal)},
      {"missing.md", VaultErrorCode::NotFound,
       "while resolving a Vault path: No such file or directory (os error 2)"},
      {"out/Vault", VaultErrorCode::PathInvalid, std::string(kVaultFolderRefusal)},
      {"../keep.md", VaultErrorCode::PathEscapesVault, "A Vault path cannot traverse upwards"},
  };
  for (const auto& c : cases) {
    auto refused = vault_trash_entry(root, c.path);
    ASSERT_FALSE(refused) << c.path;
    EXPECT_EQ(refused.error().code, c.code) << c.path;
    EXPECT_EQ(refused.error().detail, c.detail) << c.path;
    EXPECT_EQ(refused.error().path, c.path) << c.path;
  }
  EXPECT_TRUE(is_vault(root));
  EXPECT_EQ(read_text(at("keep.md")), "keep");
}

TEST_F(DesktopTest, ATrashThatCannotTakeTheItemIsReportedAndTheItemStays) {
  file("keep.md", "keep");
  // The trash folder cannot be made when a file stands where it belongs.
  const std::string trash = PrivateDesktop::data() + "/Trash";
  const std::string aside = trash + ".aside";
  std::error_code ignored;
  fs::rename(trash, aside, ignored);
  write_text(trash, "in the way");

  auto refused = vault_trash_entry(root, "keep.md");
  fs::remove(trash);
  fs::rename(aside, trash, ignored);

  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, VaultErrorCode::UnknownIo);
  const std::string detail = refused.error().detail.value_or("");
  EXPECT_TRUE(detail.starts_with(kTrashFailedPrefix)) << detail;
  EXPECT_GT(detail.size(), kTrashFailedPrefix.size()) << "the trash's own reason follows";
  EXPECT_EQ(refused.error().path, "keep.md");
  EXPECT_EQ(read_text(at("keep.md")), "keep");
}

TEST_F(DesktopTest, OpeningAFileNoApplicationHandlesSaysSo) {
  file("blob.bin", std::string("\x00\x01\x02\x03", 4));
  auto refused = vault_open_resource(root, "blob.bin");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(),
            VaultError::make(VaultErrorCode::UnknownIo, std::string(kNoAppForFile)));

  auto missing = vault_open_resource(root, "gone.bin");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, VaultErrorCode::NotFound);
  EXPECT_EQ(missing.error().path, "gone.bin");
}

TEST_F(DesktopTest, AnApplicationThatCannotBeStartedSaysSo) {
  file("page.tavoview", "hello");
  fs::permissions(PrivateDesktop::launcher(), fs::perms::owner_read | fs::perms::owner_write);
  auto refused = vault_open_resource(root, "page.tavoview");
  fs::permissions(PrivateDesktop::launcher(), fs::perms::owner_all);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(),
            VaultError::make(VaultErrorCode::UnknownIo, std::string(kAppDidNotStart)));
  EXPECT_FALSE(testing::exists(PrivateDesktop::opened_marker()));
}

TEST_F(DesktopTest, OpensTheResolvedFileInItsApplicationWithoutWaitingForIt) {
  file("Notes/page.tavoview", "hello");
  ASSERT_TRUE(vault_open_resource(root, "Notes\\page.tavoview"));
  // The viewer runs on its own; give it a moment to record what it was asked to open.
  for (int i = 0; i < 200 && !testing::exists(PrivateDesktop::opened_marker()); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(testing::exists(PrivateDesktop::opened_marker()));
  EXPECT_EQ(read_text(PrivateDesktop::opened_marker()), at("Notes/page.tavoview"));
}

}  // namespace
}  // namespace tavo::vault
