// The files the program is asked to open: which command-line arguments are files, how each
// is checked on the real file system, and the two commands the page reaches them through.
#include "app/open_requests.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/command_line.h"
#include "host/headless_host.h"

namespace tavo::desktop {
namespace {

namespace fs = std::filesystem;

class OpenRequestsTest : public ::testing::Test {
 protected:
  fs::path base;

  void SetUp() override {
    std::string pattern = "/var/tmp/tavo-open-requests-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    base = fs::canonical(pattern);
  }
  void TearDown() override { fs::remove_all(base); }

  fs::path write(const fs::path& relative, std::string_view bytes) {
    const fs::path path = base / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
};

TEST(FileArguments, AreTheArgumentsThatAreNotOptionsAndAllAfterTheSeparator) {
  struct Case {
    std::vector<std::string_view> arguments;
    std::vector<std::string> files;
  };
  const std::vector<Case> cases{
      {{}, {}},
      {{"notes.md"}, {"notes.md"}},
      {{"a.md", "/abs/b.canvas", "c"}, {"a.md", "/abs/b.canvas", "c"}},
      {{"--", "-draft.md", "--", "--help"}, {"-draft.md", "--", "--help"}},
      {{"a.md", "--", "b.md"}, {"a.md", "b.md"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.size());
    EXPECT_EQ(file_arguments(c.arguments), c.files);
  }
}

TEST_F(OpenRequestsTest, EachArgumentIsCheckedOnTheFileSystem) {
  write("notes/plan.md", "# Plan\n");
  write("board.canvas", "{}");
  write("photo.PNG", "");
  write("README.markdown", "x");
  write("data.bin", "x");
  fs::create_symlink(base / "notes/plan.md", base / "link.md");
  write("elsewhere/deeper/.keep", "");
  write("elsewhere/beside.md", "x");
  fs::create_symlink(base / "elsewhere/deeper", base / "jump");
  ASSERT_EQ(::mkfifo((base / "pipe.md").c_str(), 0600), 0);

  struct Case {
    std::string argument;
    OpenFile expected;
  };
  const std::string plan = (base / "notes/plan.md").string();
  const std::vector<Case> cases{
      // Relative to the working folder; the path is canonical.
      {"notes/plan.md", {plan, "plan.md", "markdown", ""}},
      {"./notes/../notes/plan.md", {plan, "plan.md", "markdown", ""}},
      {(base / "board.canvas").string(),
       {(base / "board.canvas").string(), "board.canvas", "canvas", ""}},
      {"photo.PNG", {(base / "photo.PNG").string(), "photo.PNG", "image", ""}},
      {"README.markdown", {(base / "README.markdown").string(), "README.markdown", "markdown", ""}},
      {"data.bin", {(base / "data.bin").string(), "data.bin", "other-file", ""}},
      // A link opens where it leads; the writer still sees the name they gave.
      {"link.md", {plan, "link.md", "markdown", ""}},
      // ".." is taken on the file system, after the link, as the shell's programs take it.
      {"jump/../beside.md", {(base / "elsewhere/beside.md").string(), "beside.md", "markdown", ""}},
      // Refusals keep the path that was asked for and say why.
      {"gone.md", {(base / "gone.md").string(), "gone.md", "", missing_file_text("gone.md")}},
      {"notes", {(base / "notes").string(), "notes", "", folder_text("notes")}},
      {"notes/", {(base / "notes").string() + "/", "notes/", "", folder_text("notes/")}},
      {"pipe.md", {(base / "pipe.md").string(), "pipe.md", "", not_regular_text("pipe.md")}},
      {"gone/plan.md",
       {(base / "gone/plan.md").string(), "plan.md", "", missing_file_text("plan.md")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    EXPECT_EQ(check_open_file(c.argument, base), c.expected);
  }
  EXPECT_EQ(missing_file_text("gone.md"), "\u201cgone.md\u201d was not found.");
  EXPECT_FALSE(check_open_file("", base).accepted());
}

TEST_F(OpenRequestsTest, AHandedOverAddressThatIsNoLocalFileIsRefusedByName) {
  const OpenFile file = refuse_non_local("sftp://host/notes.md");
  EXPECT_FALSE(file.accepted());
  EXPECT_EQ(file.refusal, "\u201csftp://host/notes.md\u201d is not a file on this computer.");
  EXPECT_EQ(to_json(file), (Json{{"path", "sftp://host/notes.md"},
                                 {"name", "sftp://host/notes.md"},
                                 {"refusal", file.refusal}}));
}

class OpenRequestCommandsTest : public OpenRequestsTest {
 protected:
  std::unique_ptr<HeadlessHost> host;
  OpenRequests* requests = nullptr;

  void SetUp() override {
    OpenRequestsTest::SetUp();
    host = std::make_unique<HeadlessHost>(DataHomeEnvironment{(base / "data").string(), {}});
    requests = &host->state().manage<OpenRequests>();
    register_open_request_commands(host->dispatcher());
  }
  void TearDown() override {
    host.reset();
    OpenRequestsTest::TearDown();
  }

  std::optional<Answer> read(const fs::path& path) {
    return host->call(kReadOpenedFileCommand, Json{{"path", path.string()}});
  }
};

TEST_F(OpenRequestCommandsTest, ThePageTakesTheQueuedFilesOnceInOrder) {
  write("a.md", "a");
  write("b.canvas", "{}");
  EXPECT_FALSE(requests->add({}));
  EXPECT_TRUE(requests->add({check_open_file("a.md", base), check_open_file("gone.md", base)}));
  EXPECT_TRUE(requests->add({check_open_file("b.canvas", base)}));

  const std::optional<Answer> taken = host->call(kTakeOpenRequestsCommand);
  ASSERT_TRUE(taken.has_value());
  ASSERT_TRUE(taken->ok);
  EXPECT_EQ(taken->value,
            (Json::array(
                {Json{{"path", (base / "a.md").string()}, {"name", "a.md"}, {"kind", "markdown"}},
                 Json{{"path", (base / "gone.md").string()},
                      {"name", "gone.md"},
                      {"refusal", missing_file_text("gone.md")}},
                 Json{{"path", (base / "b.canvas").string()},
                      {"name", "b.canvas"},
                      {"kind", "canvas"}}})));
  EXPECT_EQ(host->call(kTakeOpenRequestsCommand), (Answer{true, Json::array()}));
}

TEST_F(OpenRequestCommandsTest, OnlyFilesHandedToThisRunAreReadAndTextIsToldFromBytes) {
  const fs::path text = write("notes/plan.md", "# Plan\n\u00e9t\u00e9\n");
  const fs::path binary = write("image.md", std::string("PNG\0\x01", 5));
  const fs::path broken = write("latin1.md", "caf\xe9\n");
  const fs::path large = base / "large.md";
  const fs::path vanishing = write("vanishing.md", "soon gone");
  const fs::path other = write("other.md", "never named");
  std::ofstream(large, std::ios::binary).close();
  fs::resize_file(large, kReadOnlyLimitBytes + 1);
  requests->add({check_open_file("notes/plan.md", base), check_open_file("image.md", base),
                 check_open_file("latin1.md", base), check_open_file("large.md", base),
                 check_open_file("vanishing.md", base), check_open_file("missing.md", base)});
  fs::remove(vanishing);

  EXPECT_EQ(read(text), (Answer{true, Json{{"text", "# Plan\n\u00e9t\u00e9\n"}}}));
  EXPECT_EQ(read(binary), (Answer{true, Json{{"notText", true}}}));
  EXPECT_EQ(read(broken), (Answer{true, Json{{"notText", true}}}));
  EXPECT_EQ(read(large),
            (Answer{true, Json{{"tooLarge", true}, {"byteSize", kReadOnlyLimitBytes + 1}}}));
  const std::optional<Answer> gone = read(vanishing);
  ASSERT_TRUE(gone.has_value());
  EXPECT_FALSE(gone->ok);
  EXPECT_TRUE(
      gone->value.get<std::string>().starts_with("\u201cvanishing.md\u201d cannot be read: "))
      << gone->value;

  // Never named, refused when named, or named by another spelling of its path: not read.
  for (const fs::path& path : {other, base / "missing.md", base / "notes/../notes/plan.md"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(read(path), (Answer{false, not_handed_over_text(path.string())}));
  }
  const std::optional<Answer> unnamed = host->call(kReadOpenedFileCommand, Json::object());
  ASSERT_TRUE(unnamed.has_value());
  EXPECT_FALSE(unnamed->ok);
}

}  // namespace
}  // namespace tavo::desktop
