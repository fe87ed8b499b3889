/*
 * Runs the chat-model test server as a child process for one test. start forks and execs the
 * server binary, and blocks until the child's first stdout line, "ready <port>", arrives through a
 * pipe. The child logs each request as one JSON line into record.jsonl in the object's temporary
 * folder, which records reads back. The destructor sends SIGTERM and reaps the child.
 * open_client_connections counts established sockets toward a port by reading the kernel's TCP
 * tables.
 */
#include "chat_server.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tavo::model::testing {

std::unique_ptr<ChatServer> ChatServer::start(std::optional<std::string> key) {
  std::unique_ptr<ChatServer> server(new ChatServer());
  const std::string record = server->folder_ / "record.jsonl";
  int out[2];
  if (::pipe(out) != 0) throw std::runtime_error("pipe failed");
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  // In the child, stdout is redirected to the pipe's write end, and port 0 lets the server pick a
  // free port. _exit(127) keeps a failed execv from returning into the test's code.
  if (pid == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    ::close(out[1]);
    std::vector<std::string> args{TAVO_CHAT_MODEL_SERVER, "--port", "0", "--record", record};
    if (key) {
      args.push_back("--key");
      args.push_back(*key);
    }
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  // pid_ is set before the ready check. If start throws, the unique_ptr's destructor still
  // terminates and reaps the child.
  server->pid_ = pid;
  FILE* reader = ::fdopen(out[0], "r");
  char line[128] = {};
  // fgets blocks until the child writes a line. A child that exits first yields end of file, so
  // said is false.
  const bool said = reader != nullptr && std::fgets(line, sizeof line, reader) != nullptr;
  if (reader != nullptr) std::fclose(reader);
  if (!said || std::sscanf(line, "ready %d", &server->port_) != 1) {
    throw std::runtime_error(std::string("the chat model server did not start: ") + line);
  }
  return server;
}

ChatServer::~ChatServer() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
}

std::string ChatServer::base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::vector<nlohmann::json> ChatServer::records() const {
  std::vector<nlohmann::json> found;
  std::ifstream in(folder_ / "record.jsonl");
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty()) found.push_back(nlohmann::json::parse(line));
  }
  return found;
}

int open_client_connections(int port) {
  int count = 0;
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream in(table);
    std::string line;
    std::getline(in, line);  // the heading
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state;
      fields >> slot >> local >> remote >> state;
      // The remote column is "ADDR:PORT" with the port in hex. For example, "0100007F:2AF8" parses
      // to 11000.
      const auto remote_port = std::stoi(remote.substr(remote.find(':') + 1), nullptr, 16);
      // 01: ESTABLISHED. The client's side is the one whose remote port is the server's.
      if (state == "01" && remote_port == port) ++count;
    }
  }
  return count;
}

}  // namespace tavo::model::testing
