// HTTP for the sync engine, through libcurl: one client per server and user, its
// connections reused, several requests in flight at once through the multi interface.
// Only http and https are spoken, redirects are never followed.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavo::sync {

struct HttpRequest {
  std::string method;  // "GET", "PUT", "PROPFIND", …
  std::string url;     // absolute, already percent-encoded
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;  // sent for every method that carries one (PUT, PROPFIND, …)
};

struct HttpResponse {
  long status = 0;
  std::vector<std::pair<std::string, std::string>> headers;  // names in lower case
  std::string body;

  // The first header of that (lower-case) name.
  std::optional<std::string> header(std::string_view name) const;
};

enum class TransportFailureKind {
  Unreachable,  // no connection (refused, no route, name not found, timed out connecting)
  Certificate,  // TLS: the server's certificate is not trusted
  Interrupted,  // the connection broke or stalled during the exchange
  Other,
};

struct TransportFailure {
  TransportFailureKind kind = TransportFailureKind::Other;
  std::string reason;  // libcurl's own words
};

using HttpResult = std::expected<HttpResponse, TransportFailure>;

class HttpClient {
 public:
  HttpClient(std::string user, std::string password);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  HttpResult perform(const HttpRequest& request);
  // Runs every request, at most `in_flight` at a time; results in the order of `requests`.
  std::vector<HttpResult> perform_all(const std::vector<HttpRequest>& requests, int in_flight = 8);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Percent-encodes one path segment (RFC 3986 unreserved characters stay as they are).
std::string encode_path_segment(std::string_view segment);
// Encodes each "/"-separated segment of a relative path.
std::string encode_relative_path(std::string_view relative_path);
// Decodes %XX sequences; nullopt for a malformed one.
std::optional<std::string> percent_decode(std::string_view text);

}  // namespace tavo::sync
