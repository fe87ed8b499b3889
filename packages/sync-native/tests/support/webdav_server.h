// Real WebDAV servers for the sync tests, started on 127.0.0.1 in the test's own folder
// and stopped when the object goes away: Apache 2.4 with mod_dav, and `rclone serve webdav`.
#pragma once

#include <memory>
#include <string>

namespace tavo::sync::testing {

enum class ServerKind { Apache, Rclone };
const char* server_name(ServerKind kind);  // "apache", "rclone"

class WebDavServer {
 public:
  // Starts the server on a free port with Basic authentication for one user, serving an
  // empty folder, and waits until it answers. Throws std::runtime_error with the server's
  // own output when it does not start.
  static std::unique_ptr<WebDavServer> start(ServerKind kind, const std::string& user = "writer",
                                             const std::string& password = "s3cret pass");
  virtual ~WebDavServer() = default;

  virtual ServerKind kind() const = 0;
  // "http://127.0.0.1:<port>/dav/" — the WebDAV root, always with a trailing "/".
  virtual std::string base_url() const = 0;
  virtual int port() const = 0;
  // The folder on disk the WebDAV root serves (tests look at and change files there
  // directly, as another client would).
  virtual std::string data_root() const = 0;
  virtual const std::string& user() const = 0;
  virtual const std::string& password() const = 0;
};

}  // namespace tavo::sync::testing
