// `tavo sync` as a person or a timer runs it: the real program against a real Apache
// mod_dav server on loopback, two machines as two data folders and two Vault folders.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "../../packages/vault-native/tests/temp_dir.h"
#include "operations/lifecycle.h"
#include "operations/vault_registry.h"
#include "webdav_server.h"

namespace {

namespace fs = std::filesystem;
using tavo::vault::testing::TempDir;

// The exit code of the finished program, -1 if it could not be started or did not exit normally,
// and everything it wrote to standard output and standard error.
struct Outcome {
  int code = -1;
  std::string out;
};

// Wraps the text in single quotes for the shell and turns each ' into '\'' (close, escaped quote,
// reopen), so it's becomes 'it'\''s'.
std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Runs tavo with the arguments, the password on standard input and its own data folder.
Outcome tavo_sync(const std::string& data_home, const std::string& arguments,
                  const std::string& password = "") {
  // printf feeds the password and a newline to standard input for --password-stdin. XDG_DATA_HOME
  // gives each run its own data folder, so each TempDir acts as one machine, and 2>&1 puts error
  // text into the captured output. The arguments are not quoted here, so callers quote the paths
  // themselves.
  std::string command = "printf '%s\\n' " + quoted(password) +
                        " | env XDG_DATA_HOME=" + quoted(data_home) + " " + quoted(TAVO_BINARY) +
                        " sync " + arguments + " 2>&1";
  Outcome run;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
  int status = ::pclose(pipe);
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST(SyncCommandLine, SetsUpSyncsTwoMachinesAndReportsWhereItStands) {
  auto server = tavo::sync::testing::WebDavServer::start(tavo::sync::testing::ServerKind::Apache);
  fs::create_directories(fs::path(server->data_root()) / "notes");
  TempDir data_a("tavo-cli-a"), data_b("tavo-cli-b"), vault_a("tavo-cli-va"),
      vault_b("tavo-cli-vb");
  std::ofstream(vault_a / "hello.md") << "hello from the desk\n";

  // The full setup flags are needed only on each machine's first run. Later runs pass just
  // --password-stdin and the Vault, relying on the settings the setup kept in that machine's data
  // folder.
  std::string setup = "--setup " + server->base_url() + " --user " + server->user() +
                      " --remote-folder /notes --password-stdin ";
  Outcome first = tavo_sync(data_a.path(), setup + "--device-name Desk " + quoted(vault_a.path()),
                            server->password());
  ASSERT_EQ(first.code, 0) << first.out;
  EXPECT_NE(first.out.find("uploaded hello.md"), std::string::npos) << first.out;

  Outcome second = tavo_sync(
      data_b.path(), setup + "--device-name Laptop " + quoted(vault_b.path()), server->password());
  ASSERT_EQ(second.code, 0) << second.out;
  EXPECT_EQ(read_file(vault_b / "hello.md"), "hello from the desk\n");

  // Both change the same line: the second to sync keeps its file, the other version beside
  // it, and says that something needs attention.
  std::ofstream(vault_a / "hello.md") << "hello, said the desk\n";
  std::ofstream(vault_b / "hello.md") << "hello, said the laptop\n";
  // Desk syncs first, so Laptop is the second to sync and meets the conflict.
  ASSERT_EQ(
      tavo_sync(data_a.path(), "--password-stdin " + quoted(vault_a.path()), server->password())
          .code,
      0);
  Outcome conflict =
      tavo_sync(data_b.path(), "--password-stdin " + quoted(vault_b.path()), server->password());
  // Exit code 1 means the sync ran but something needs attention.
  EXPECT_EQ(conflict.code, 1) << conflict.out;
  EXPECT_NE(conflict.out.find("Needs attention"), std::string::npos) << conflict.out;
  // --status needs no password, and it still exits 1 while the conflict copy remains.
  Outcome status = tavo_sync(data_b.path(), "--status " + quoted(vault_b.path()));
  EXPECT_EQ(status.code, 1);
  EXPECT_NE(status.out.find("conflict copy"), std::string::npos) << status.out;

  // A wrong password also exits 1, with the server's refusal sentence.
  Outcome wrong = tavo_sync(data_a.path(), "--password-stdin " + quoted(vault_a.path()), "wrong");
  EXPECT_EQ(wrong.code, 1);
  EXPECT_NE(wrong.out.find("The server refused the user name or password."), std::string::npos)
      << wrong.out;
}

TEST(SyncCommandLine, RefusesAVaultThatTavoHasOpen) {
  TempDir data("tavo-cli-open"), folder("tavo-cli-open-vault");
  // The same app data path the program derives from this XDG_DATA_HOME; creating the Vault through
  // a registry there is what the run then refuses as open.
  std::string app_data = data.path() + "/studio.tavo.desktop/tavo";
  tavo::vault::VaultRegistry registry(app_data);
  ASSERT_TRUE(tavo::vault::vault_create(registry, folder.path()));
  Outcome run = tavo_sync(data.path(), "--password-stdin " + quoted(folder.path()), "pw");
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.out.find("TAVO has this Vault open."), std::string::npos) << run.out;
}

TEST(SyncCommandLine, MisusesAreRefusedWithUsage) {
  TempDir data("tavo-cli-misuse");
  // No arguments, an unknown flag, and --setup without the other setup flags each exit 2 with the
  // usage text.
  for (const std::string& arguments : {std::string(""), std::string("--bogus /tmp"),
                                       std::string("--setup http://127.0.0.1:1/ /tmp")}) {
    Outcome run = tavo_sync(data.path(), arguments);
    EXPECT_EQ(run.code, 2) << arguments << ": " << run.out;
    EXPECT_NE(run.out.find("Usage: tavo sync"), std::string::npos) << run.out;
  }
}

}  // namespace
