// Runs the real tavo program with command-line options and no display: --help and --version
// answer on standard output without opening a window; anything else is refused or starts
// the window (which, without a display, fails the way a start without a display fails).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/app_config.h"
#include "app/command_line.h"

namespace {

namespace fs = std::filesystem;
using tavo::desktop::kAppConfig;

// exit_code stays -1 when the program could not be started or did not exit normally.
struct Finished {
  int exit_code = -1;
  std::string out;
  std::string err;
};

std::string read_file(const fs::path& path) {
  std::ifstream stream(path, std::ios::binary);
  std::ostringstream text;
  text << stream.rdbuf();
  return text.str();
}

class CommandLineTest : public ::testing::Test {
 protected:
  fs::path base;

  // mkdtemp replaces the XXXXXX in place, so pattern then names the folder it created.
  void SetUp() override {
    std::string pattern = "/var/tmp/tavo-command-line-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    base = pattern;
  }
  void TearDown() override { fs::remove_all(base); }

  // Runs the program without DISPLAY or WAYLAND_DISPLAY, with its data and cache folders in
  // the test's own folder. `out_path` replaces the file standard output is written to.
  Finished run(const std::vector<std::string>& arguments, std::string out_path = {}) {
    if (out_path.empty()) out_path = (base / "out.txt").string();
    const std::string err_path = (base / "err.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard output and standard error go to files, truncated on open so each run starts empty.
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    // The environment is built from scratch with only these entries and PATH, so DISPLAY and
    // WAYLAND_DISPLAY are absent and every data folder is inside base.
    std::vector<std::string> env_entries{"HOME=" + base.string(),
                                         "XDG_DATA_HOME=" + (base / "data").string(),
                                         "XDG_CACHE_HOME=" + (base / "cache").string(),
                                         "XDG_CONFIG_HOME=" + (base / "config").string()};
    if (const char* path = std::getenv("PATH")) env_entries.push_back(std::string("PATH=") + path);
    std::vector<char*> env;
    for (auto& entry : env_entries) env.push_back(entry.data());
    env.push_back(nullptr);
    std::vector<std::string> argv_text{TAVO_BINARY};
    argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& argument : argv_text) argv.push_back(argument.data());
    argv.push_back(nullptr);

    Finished finished;
    pid_t pid = -1;
    // posix_spawn returns an error number rather than setting errno; zero means the program
    // started.
    const int spawned = posix_spawn(&pid, TAVO_BINARY, &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
      ADD_FAILURE() << "could not start " << TAVO_BINARY;
      return finished;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // WEXITSTATUS is meaningful only after WIFEXITED; a signal gives -1.
    finished.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Writes to /dev/full fail with no space left, so there is nothing to read back.
    if (out_path != "/dev/full") finished.out = read_file(out_path);
    finished.err = read_file(err_path);
    return finished;
  }
};

const std::string kVersionLine =
    std::string(kAppConfig.product_name) + " " + std::string(kAppConfig.version) + "\n";

// The unknown-option text with the option quoted, then the try-help text, as written to standard
// error.
std::string refusal_of(std::string_view option) {
  return std::string(tavo::desktop::kUnknownOptionText) + "'" + std::string(option) + "'\n" +
         std::string(tavo::desktop::kTryHelpText);
}

TEST_F(CommandLineTest, HelpAndVersionAnswerOnStandardOutputWithoutADisplay) {
  struct Case {
    std::vector<std::string> arguments;
    std::string expected_out;
  };
  // --help wins over --version in either order, and a file name before --version still gets the
  // version line.
  const std::vector<Case> cases{
      {{"--help"}, std::string(tavo::desktop::kUsageText)},
      {{"--version"}, kVersionLine},
      {{"--version", "--help"}, std::string(tavo::desktop::kUsageText)},
      {{"notes.md", "--version"}, kVersionLine},
  };
  EXPECT_EQ(kVersionLine, "TAVO 0.1.0\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    Finished finished = run(c.arguments);
    EXPECT_EQ(finished.exit_code, 0);
    EXPECT_EQ(finished.out, c.expected_out);
    EXPECT_EQ(finished.err, "");
  }
  // Only the data folder is checked for creation.
  EXPECT_FALSE(fs::exists(base / "data")) << "answering an option must not touch the data folder";
}

TEST_F(CommandLineTest, RefusesUnknownOptionsOnStandardErrorEvenBesideHelp) {
  // -h is not a short form, an unknown option is refused even beside --help, and a lone "-" is
  // refused.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
      {{"--bogus"}, "--bogus"},
      {{"-h"}, "-h"},
      {{"--help", "--verbose"}, "--verbose"},
      {{"-"}, "-"},
  };
  for (const auto& [arguments, refused] : cases) {
    SCOPED_TRACE(refused);
    Finished finished = run(arguments);
    EXPECT_EQ(finished.exit_code, tavo::desktop::kUsageExitCode);
    EXPECT_EQ(finished.out, "");
    EXPECT_EQ(finished.err, refusal_of(refused));
  }
}

// File names (what "Open With" passes) are not options: the program goes on to open its
// window, which without a display ends with the start-up failure text.
TEST_F(CommandLineTest, FileNamesStartTheWindowLikeNoArguments) {
  const std::string no_display =
      std::string(tavo::desktop::kBuildFailureText) + ": cannot open a display\n";
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{}, {"notes.md"}, {"a.md", "board.canvas"}, {"--", "-draft.md"}}) {
    SCOPED_TRACE(arguments.size());
    Finished finished = run(arguments);
    EXPECT_EQ(finished.exit_code, EXIT_FAILURE);
    EXPECT_EQ(finished.out, "");
    EXPECT_EQ(finished.err, no_display);
  }
}

TEST_F(CommandLineTest, AnAnswerThatCannotBeWrittenIsAFailure) {
  for (const char* option : {"--help", "--version"}) {
    SCOPED_TRACE(option);
    // Standard output is /dev/full, so writing the answer fails and must give the output-failure
    // exit code.
    Finished finished = run({option}, "/dev/full");
    EXPECT_EQ(finished.exit_code, tavo::desktop::kOutputFailureExitCode);
  }
}

}  // namespace
