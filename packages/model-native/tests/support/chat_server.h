// The chat-completions test server (`tests/support/chat-model-server`) started on
// 127.0.0.1 in a folder of its own for one test, and stopped when the object goes away.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

#include <nlohmann/json.hpp>

#include "../../../vault-native/tests/temp_dir.h"

namespace tavo::model::testing {

class ChatServer {
 public:
  // With a key, every request must carry "Authorization: Bearer <key>". Throws
  // std::runtime_error when the server does not say it is ready.
  static std::unique_ptr<ChatServer> start(std::optional<std::string> key = std::nullopt);
  ~ChatServer();
  ChatServer(const ChatServer&) = delete;
  ChatServer& operator=(const ChatServer&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:<port>"
  std::string base_url() const;
  // Every request the server has received so far, oldest first.
  std::vector<nlohmann::json> records() const;

 private:
  ChatServer() = default;

  vault::testing::TempDir folder_{"tavo-chat-server"};
  pid_t pid_ = -1;
  int port_ = 0;
};

// Established TCP connections whose far end is the port, i.e. the clients' sides of the
// connections to a server on it (read from /proc/net/tcp and tcp6). A transfer that is
// gone leaves none.
int open_client_connections(int port);

}  // namespace tavo::model::testing
