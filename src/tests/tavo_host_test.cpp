// Drives the real tavo-host process over its standard input and output.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../../packages/vault-native/tests/temp_dir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using tavo::vault::testing::TempDir;

// One running tavo-host with pipes to its standard input and output.
class HostProcess {
 public:
  // Creates two pipes with close-on-exec, so the only descriptors the child keeps are the ends
  // that dup2 places on its standard input and output. The child's whole environment is
  // XDG_DATA_HOME set to data_home, which keeps the host's data inside the test's temporary
  // folder. A failed pipe or spawn aborts the test binary. The parent then closes the child's
  // ends, so closing input_ gives the host end of input and the host ending gives next() end of
  // output.
  explicit HostProcess(const std::string& data_home) {
    int to_child[2];
    int from_child[2];
    if (::pipe2(to_child, O_CLOEXEC) != 0 || ::pipe2(from_child, O_CLOEXEC) != 0) std::abort();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
    posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
    std::string env_entry = "XDG_DATA_HOME=" + data_home;
    // env points into env_entry, so env_entry must still be alive when posix_spawn runs; both are
    // locals of the constructor, which keeps that true.
    std::vector<char*> env{env_entry.data(), nullptr};
    char* argv[] = {const_cast<char*>(TAVO_HOST_BINARY), nullptr};
    if (posix_spawn(&pid_, TAVO_HOST_BINARY, &actions, nullptr, argv, env.data()) != 0) {
      std::abort();
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(to_child[0]);
    ::close(from_child[1]);
    input_ = ::fdopen(to_child[1], "w");
    output_ = ::fdopen(from_child[0], "r");
  }

  // Closes input first, then kills and reaps the child if it is still recorded. wait_exit sets
  // pid_ to -1, so a host that was already reaped is never signalled. A failing test therefore
  // never leaves a host running.
  ~HostProcess() {
    close_input();
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (output_ != nullptr) std::fclose(output_);
  }

  // Each call goes out as one JSON line. The flush is needed because input_ is a buffered stdio
  // stream, and the host would not see the call until the buffer filled or closed.
  void send(const Json& call) {
    std::fputs((call.dump() + "\n").c_str(), input_);
    std::fflush(input_);
  }

  // Sends several calls in one write, so the host reads them back to back.
  void send_together(const std::vector<Json>& calls) {
    // All lines are joined before a single fputs and flush, so they reach the pipe together rather
    // than one round trip at a time.
    std::string text;
    for (const auto& call : calls) text += call.dump() + "\n";
    std::fputs(text.c_str(), input_);
    std::fflush(input_);
  }

  // The next line the host writes (an answer or an event); null at the end of output.
  Json next() {
    char* line = nullptr;
    std::size_t size = 0;
    ssize_t length = ::getline(&line, &size, output_);
    // getline returns -1 at end of output, which gives a null Json that callers test with
    // is_null(). A line that was read keeps its trailing newline, and the parser accepts it as
    // whitespace.
    Json parsed = length > 0 ? Json::parse(std::string(line, length)) : Json(nullptr);
    std::free(line);
    return parsed;
  }

  void close_input() {
    if (input_ != nullptr) std::fclose(input_);
    input_ = nullptr;
  }

  // Blocks until the host ends. A host ended by a signal reports -1 instead of an exit code.
  int wait_exit() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  std::FILE* input_ = nullptr;
  std::FILE* output_ = nullptr;
};

class TavoHostTest : public ::testing::Test {
 protected:
  TempDir temp{"tavo-host-test"};
  // Members are initialised in declaration order, so temp exists before base copies its path.
  std::string base = temp.path();
  void SetUp() override {
    fs::create_directories(base + "/data");
    fs::create_directories(base + "/vault");
  }
};

TEST_F(TavoHostTest, AnswersInCompletionOrderReportsEventsAndExitsAtEndOfInput) {
  HostProcess host(base + "/data");
  host.send({{"id", "open"},
             {"command", "vault_open"},
             {"args", {{"root", base + "/vault"}, {"adoptIfPlain", true}}}});
  Json opened = host.next();
  ASSERT_EQ(opened["id"], "open") << opened.dump();
  const std::string vault_id = opened["ok"]["descriptor"]["vaultId"];

  host.send({{"id", "create"},
             {"command", "vault_create_document"},
             {"args", {{"vaultId", vault_id}, {"path", "big.md"}, {"contents", "start\n"}}}});
  ASSERT_EQ(host.next()["id"], "create");
  host.send({{"id", "read"},
             {"command", "vault_read_document"},
             {"args", {{"vaultId", vault_id}, {"path", "big.md"}}}});
  Json read = host.next();
  ASSERT_TRUE(read.contains("ok")) << read.dump();

  // A save of a large document (write, flushes, read-back) takes far longer than answering
  // platform facts, which the host does as soon as it reads the call.
  const std::string big = read["ok"]["content"].get<std::string>() + std::string(16 << 20, 'w');
  host.send_together(
      {{{"id", "slow"},
        {"command", "vault_save_document"},
        {"args",
         {{"vaultId", vault_id},
          {"input",
           {{"relativePath", "big.md"}, {"tavoId", read["ok"]["tavoId"]},
            {"expectedBaseHash", read["ok"]["contentHash"]}, {"markdown", big},
            {"operationId", "op-1"}}}}}},
       {{"id", "fast"}, {"command", "platform_info"}}});
  std::vector<std::string> order;
  std::vector<Json> events;
  // Events can come between the two answers. They are set aside, and the loop stops once exactly
  // two answers have been seen.
  while (order.size() < 2) {
    Json line = host.next();
    ASSERT_FALSE(line.is_null());
    if (line.contains("event")) {
      events.push_back(line);
    } else {
      order.push_back(line["id"]);
    }
  }
  EXPECT_EQ(order, (std::vector<std::string>{"fast", "slow"}));
  // The file on disk only reaches big.size() bytes if the whole save was written.
  EXPECT_EQ(fs::file_size(base + "/vault/big.md"), big.size()) << "the slow save succeeded";

  // Writes straight into the vault folder, bypassing the host, so the only way the test learns of
  // it is through the host's watcher.
  std::ofstream(base + "/vault/outside.md") << "changed outside";
  Json event;
  // Skips every line until an event whose paths mention outside.md; earlier events from the save
  // may come first. A null line means output ended without such an event.
  do {
    event = host.next();
  } while (!event.is_null() && !(event.contains("event") &&
                                 event["payload"]["paths"].dump().find("outside.md") !=
                                     std::string::npos));
  ASSERT_FALSE(event.is_null());
  EXPECT_EQ(event["event"], "vault://changed");
  EXPECT_EQ(event["payload"]["vaultId"], vault_id);

  // End of input is the host's signal to finish, and it must then exit with 0.
  host.close_input();
  EXPECT_EQ(host.wait_exit(), 0);
}

TEST_F(TavoHostTest, ConfirmingTheExitEndsTheHostWithZero) {
  HostProcess host(base + "/data");
  host.send({{"id", 7}, {"command", "vault_pick_directory"}});
  // Comparing the exact dump also checks that a numeric id comes back as a number, and that "id"
  // comes before "ok".
  EXPECT_EQ(host.next().dump(), R"({"id":7,"ok":null})");
  host.send({{"id", 8}, {"command", "editor_confirm_exit"}});
  EXPECT_EQ(host.next().dump(), R"({"id":8,"ok":null})");
  // Input is left open here, so the exit can only come from the confirm-exit call.
  EXPECT_EQ(host.wait_exit(), 0);
}

}  // namespace
