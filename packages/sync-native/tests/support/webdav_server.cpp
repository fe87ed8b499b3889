#include "webdav_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace tavo::sync::testing {
namespace {

namespace fs = std::filesystem;

// The script is the one place that knows how to run each server; the Node end-to-end tests
// use it as well.
#ifdef TAVO_WEBDAV_SERVER_SCRIPT
constexpr const char* kScript = TAVO_WEBDAV_SERVER_SCRIPT;
#else
const std::string kScriptFallback =
    (fs::path(__FILE__).parent_path() / "start-webdav-server").string();
const char* const kScript = kScriptFallback.c_str();
#endif

// Generous: the script gives up on its own after 20 s and says why; this only guards
// against a script that hangs without saying anything.
constexpr int kReadyWaitMs = 60'000;
constexpr auto kStopWait = std::chrono::seconds(15);

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd(Fd&& other) noexcept : fd_(other.release()) {}
  Fd& operator=(Fd&& other) noexcept {
    reset(other.release());
    return *this;
  }
  ~Fd() { reset(); }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Waits up to `wait` for the child to end; true when it has (and is reaped).
bool wait_for_exit(pid_t pid, std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (true) {
    const pid_t done = ::waitpid(pid, nullptr, WNOHANG);
    if (done == pid || (done < 0 && errno == ECHILD)) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Closing its standard input is the script's usual signal to stop; SIGTERM, then SIGKILL,
// are for a script that does not listen.
void stop_script(pid_t pid, Fd& stdin_writer) {
  stdin_writer.reset();
  if (wait_for_exit(pid, kStopWait)) return;
  ::kill(pid, SIGTERM);
  if (wait_for_exit(pid, kStopWait)) return;
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

// Reads one line (without its newline) from `fd`; empty when the pipe closes or time runs out.
std::string read_line(int fd, int wait_ms) {
  std::string line;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return {};
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return {};
    char c = 0;
    const ssize_t n = ::read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return {};
    if (c == '\n') return line;
    line.push_back(c);
  }
}

class ScriptServer final : public WebDavServer {
 public:
  ScriptServer(ServerKind kind, std::string user, std::string password)
      : kind_(kind), user_(std::move(user)), password_(std::move(password)) {}

  ~ScriptServer() override {
    if (pid_ > 0) stop_script(pid_, stdin_writer_);
    std::error_code ignored;
    if (!state_.empty()) fs::remove_all(state_, ignored);
  }

  void launch() {
    std::string pattern =
        (fs::path("/var/tmp") / (std::string("tavo-webdav-") + server_name(kind_) + "-XXXXXX"))
            .string();
    if (::mkdtemp(pattern.data()) == nullptr)
      throw std::runtime_error("cannot create a state folder under /var/tmp");
    state_ = pattern;
    // The server may run as another user (Apache will not run as root); it has to reach
    // its folder.
    fs::permissions(state_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    const fs::path stderr_path = state_ / "start.stderr";

    int in_pipe[2];
    int out_pipe[2];
    if (::pipe2(in_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    Fd in_read(in_pipe[0]);
    stdin_writer_.reset(in_pipe[1]);
    if (::pipe2(out_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    Fd out_read(out_pipe[0]);
    Fd out_write(out_pipe[1]);

    // posix_spawn rather than fork: the tests run proxy threads at the same time. The pipes
    // are close-on-exec so a second server never holds the first one's standard input open.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in_read.get(), 0);
    posix_spawn_file_actions_adddup2(&actions, out_write.get(), 1);
    posix_spawn_file_actions_addopen(&actions, 2, stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    const std::string state = state_.string();
    std::vector<char*> argv = {const_cast<char*>(kScript),
                               const_cast<char*>(server_name(kind_)),
                               const_cast<char*>(state.c_str()),
                               user_.data(),
                               password_.data(),
                               nullptr};
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, kScript, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
      throw std::runtime_error(std::string("cannot run ") + kScript + ": " +
                               std::strerror(spawned));
    pid_ = pid;
    in_read.reset();
    out_write.reset();

    const std::string line = read_line(out_read.get(), kReadyWaitMs);
    std::istringstream words(line);
    std::string word;
    words >> word >> port_ >> base_url_;
    if (word != "ready" || port_ <= 0 || base_url_.empty()) {
      stop_script(pid_, stdin_writer_);
      pid_ = -1;
      throw std::runtime_error(std::string("the ") + server_name(kind_) +
                               " WebDAV server did not start:\n" + read_file(stderr_path));
    }
  }

  ServerKind kind() const override { return kind_; }
  std::string base_url() const override { return base_url_; }
  int port() const override { return port_; }
  std::string data_root() const override { return (state_ / "data").string(); }
  const std::string& user() const override { return user_; }
  const std::string& password() const override { return password_; }

 private:
  ServerKind kind_;
  std::string user_;
  std::string password_;
  fs::path state_;
  pid_t pid_ = -1;
  Fd stdin_writer_;
  int port_ = 0;
  std::string base_url_;
};

}  // namespace

const char* server_name(ServerKind kind) {
  switch (kind) {
    case ServerKind::Apache:
      return "apache";
    case ServerKind::Rclone:
      return "rclone";
  }
  return "unknown";
}

std::unique_ptr<WebDavServer> WebDavServer::start(ServerKind kind, const std::string& user,
                                                  const std::string& password) {
  auto server = std::make_unique<ScriptServer>(kind, user, password);
  server->launch();  // on failure the destructor removes the state folder
  return server;
}

}  // namespace tavo::sync::testing
