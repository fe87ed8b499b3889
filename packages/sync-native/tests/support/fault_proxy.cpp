/*
 * Runs a loopback HTTP/1.1 proxy for tests. The constructor binds a free port and starts an
 * acceptor thread, which gives each client connection its own thread running serve. serve parses
 * each request with Reader, read_head and read_body, and asks match for the first applicable
 * FaultRule. It then answers itself, drops the connection, or forwards the request on a fresh
 * upstream connection and passes the response through answer, where the remaining faults are
 * applied. Rules sit under mutex_ and the applied counter is atomic, since all threads share them;
 * waits go through wait_for, which also watches one wake pipe the destructor writes to before
 * joining every thread.
 */
#include "fault_proxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tavo::sync::testing {
namespace {

// Owns one descriptor and closes it when reset or destroyed; copying is deleted and no move is
// declared, so each descriptor has exactly one owner.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }
  int get() const { return fd_; }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

std::string lower(std::string text) {
  // Lower-cases byte by byte; header names are compared in this form, so callers pass lowercase
  // names.
  std::ranges::transform(text, text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

std::string trim(std::string_view text) {
  // Strips spaces and tabs at both ends: "  text/xml \t" gives "text/xml", and a value of only
  // blanks gives an empty string.
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

// Waits until `fd` is ready for `events`; false when the proxy is stopping or the wait
// fails. Every blocking step polls the wake pipe too, so the destructor never waits on a
// peer.
bool wait_for(int fd, short events, int wake, int timeout_ms = -1) {
  pollfd fds[2] = {{fd, events, 0}, {wake, POLLIN, 0}};
  while (true) {
    const int ready = ::poll(fds, 2, timeout_ms);
    if (ready < 0 && errno == EINTR) continue;
    // A timeout (ready == 0), a poll error and a readable wake pipe all give false; the wake pipe
    // is checked even when `fd` is ready too, so stopping wins.
    if (ready <= 0 || (fds[1].revents & POLLIN)) return false;
    return true;
  }
}

bool send_all(int fd, std::string_view data, int wake) {
  while (!data.empty()) {
    // MSG_DONTWAIT leaves all waiting to wait_for, and MSG_NOSIGNAL makes a write to a closed peer
    // an error instead of SIGPIPE.
    const ssize_t sent = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent > 0) {
      data.remove_prefix(static_cast<size_t>(sent));
    } else if (sent < 0 && (errno == EAGAIN || errno == EINTR)) {
      if (!wait_for(fd, POLLOUT, wake)) return false;
    } else {
      // A send of zero bytes or any other error ends the transfer as a failure.
      return false;
    }
  }
  return true;
}

// Buffered reading from a socket, in the pieces HTTP/1.1 framing needs.
class Reader {
 public:
  Reader(int fd, int wake) : fd_(fd), wake_(wake) {}

  // Appends what one recv returns (up to 64 KiB) and returns true; false on end of stream, a
  // socket error or a stop signal, with the buffer left as it was.
  bool fill() {
    char chunk[65536];
    while (true) {
      const ssize_t got = ::recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
      if (got > 0) {
        buffer_.append(chunk, static_cast<size_t>(got));
        return true;
      }
      if (got == 0) return false;
      if (errno != EAGAIN && errno != EINTR) return false;
      if (!wait_for(fd_, POLLIN, wake_)) return false;
    }
  }
  std::optional<std::string> until(std::string_view delimiter) {
    size_t searched = 0;
    while (true) {
      const auto at = buffer_.find(delimiter, searched);
      if (at != std::string::npos) return take(at + delimiter.size());
      // The next search starts where a delimiter split across two reads could begin: with a 4-byte
      // delimiter and 10 buffered bytes it resumes at offset 7.
      searched = buffer_.size() >= delimiter.size() ? buffer_.size() - delimiter.size() + 1 : 0;
      // More than 1 MiB (1 << 20 bytes) without the delimiter is refused rather than buffered
      // without bound.
      if (buffer_.size() > (1u << 20) || !fill()) return std::nullopt;
    }
  }
  std::optional<std::string> exactly(size_t count) {
    while (buffer_.size() < count)
      if (!fill()) return std::nullopt;
    return take(count);
  }
  // Reads until the peer closes or fails and returns everything buffered either way; used for
  // upstream bodies with no length, which end at the close.
  std::string to_end() {
    while (fill()) {
    }
    return take(buffer_.size());
  }
  std::optional<std::string> chunked() {
    std::string body;
    while (true) {
      auto line = until("\r\n");
      if (!line) return std::nullopt;
      // The size is hex and strtoul stops at the first non-hex character, so a chunk extension
      // after ';' is ignored; a line "1a\r\n" reads 26 bytes.
      const size_t size = std::strtoul(line->c_str(), nullptr, 16);
      if (size == 0) break;
      // Reads the chunk data plus its trailing CRLF and keeps only the data.
      auto data = exactly(size + 2);
      if (!data) return std::nullopt;
      body.append(*data, 0, size);
    }
    while (true) {  // trailers, ended by an empty line
      auto line = until("\r\n");
      if (!line) return std::nullopt;
      if (*line == "\r\n") return body;
    }
  }

 private:
  // Removes and returns the first `count` buffered bytes; the rest stays for the next request on
  // the same connection.
  std::string take(size_t count) {
    std::string out = buffer_.substr(0, count);
    buffer_.erase(0, count);
    return out;
  }
  int fd_;
  int wake_;
  std::string buffer_;
};

// One parsed HTTP head with an optional body; has_body tells an empty body from none, which
// decides whether answer writes a Content-Length.
struct Message {
  std::string first_line;  // request line or status line
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  bool has_body = false;

  // Returns the first header whose name matches `name` case-insensitively, where `name` must be
  // lowercase; a missing header and an empty one both give an empty string.
  std::string header(std::string_view name) const {
    for (const auto& [key, value] : headers)
      if (lower(key) == name) return value;
    return {};
  }
  // Removes every header whose lowercased name is in `names`, keeping the others in order.
  void drop(std::initializer_list<std::string_view> names) {
    std::erase_if(headers, [&](const auto& h) {
      return std::ranges::find(names, lower(h.first)) != names.end();
    });
  }
};

// Reads a request line or status line and the headers after it.
std::optional<Message> read_head(Reader& reader) {
  // The text returned ends with the blank line, so the loop meets an empty line and stops there.
  auto head = reader.until("\r\n\r\n");
  if (!head) return std::nullopt;
  Message message;
  size_t start = 0;
  while (start < head->size()) {
    const size_t end = head->find("\r\n", start);
    const std::string line = head->substr(start, end - start);
    start = end + 2;
    if (line.empty()) break;
    if (message.first_line.empty()) {
      message.first_line = line;
      continue;
    }
    const auto colon = line.find(':');
    // Lines without a colon are skipped; values are trimmed but names keep their spelling, which
    // is what gets forwarded.
    if (colon != std::string::npos)
      message.headers.emplace_back(line.substr(0, colon), trim(line.substr(colon + 1)));
  }
  return message;
}

bool read_body(Reader& reader, Message& message, bool until_close) {
  // Chunked framing wins over Content-Length; with neither, a body is read to the close only when
  // `until_close` is set (responses), and a request then has no body.
  if (lower(message.header("transfer-encoding")).find("chunked") != std::string::npos) {
    auto body = reader.chunked();
    if (!body) return false;
    message.body = std::move(*body);
    message.has_body = true;
  } else if (const std::string length = message.header("content-length"); !length.empty()) {
    // A length that does not parse as a number reads as 0, giving an empty body.
    auto body = reader.exactly(std::strtoull(length.c_str(), nullptr, 10));
    if (!body) return false;
    message.body = std::move(*body);
    message.has_body = true;
  } else if (until_close) {
    message.body = reader.to_end();
    message.has_body = true;
  }
  return true;
}

// Writes only the head, ending with the blank line; callers send the body after it.
std::string serialize(const Message& message) {
  std::string out = message.first_line + "\r\n";
  for (const auto& [key, value] : message.headers) out += key + ": " + value + "\r\n";
  return out + "\r\n";
}

int status_of(const Message& response) {
  const auto space = response.first_line.find(' ');
  // "HTTP/1.1 207 Multi-Status" gives 207; a line with no space gives 0.
  return space == std::string::npos ? 0 : std::atoi(response.first_line.c_str() + space + 1);
}

std::string percent_decode(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // A '%' is decoded only when two hex digits follow it: "a%20b" becomes "a b", while "50%"
    // stays as it is.
    if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(text[i + 1]) &&
        std::isxdigit(text[i + 2])) {
      out.push_back(static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16)));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// Swaps the scheme and authority of an absolute URL for `authority`; other values stay.
std::string with_authority(const std::string& url, const std::string& authority) {
  if (!url.starts_with("http://")) return url;
  const auto slash = url.find('/', 7);
  return "http://" + authority + (slash == std::string::npos ? "/" : url.substr(slash));
}

// Removes every getetag element, whatever its namespace prefix, opened-and-closed or empty.
std::string strip_getetag(const std::string& xml) {
  std::string out;
  size_t pos = 0;
  while (true) {
    const size_t open = xml.find('<', pos);
    if (open == std::string::npos) break;
    size_t name_end = open + 1;
    // The tag name runs up to whitespace, '>' or '/'; a closing tag such as "</D:getetag>" yields
    // an empty name here and is copied through.
    while (name_end < xml.size() && !std::isspace(static_cast<unsigned char>(xml[name_end])) &&
           xml[name_end] != '>' && xml[name_end] != '/')
      ++name_end;
    const std::string name = xml.substr(open + 1, name_end - open - 1);
    const auto colon = name.find(':');
    const size_t tag_end = xml.find('>', name_end);
    if (name.substr(colon == std::string::npos ? 0 : colon + 1) != "getetag" ||
        tag_end == std::string::npos) {
      // Copies only up to and including this '<' and resumes after it, so tags nested in a kept
      // element are still examined.
      out.append(xml, pos, open + 1 - pos);
      pos = open + 1;
      continue;
    }
    size_t element_end = tag_end + 1;
    // A tag ending in "/>" is the whole element; otherwise it runs to the close tag with the same
    // prefix, or to the end of the text without one:
    // "<D:prop><D:getetag>\"1\"</D:getetag></D:prop>" becomes "<D:prop></D:prop>".
    if (xml[tag_end - 1] != '/') {
      const std::string close = "</" + name + ">";
      const size_t at = xml.find(close, tag_end);
      element_end = at == std::string::npos ? xml.size() : at + close.size();
    }
    out.append(xml, pos, open - pos);
    pos = element_end;
  }
  out.append(xml, pos);
  return out;
}

// Builds an answer made by the proxy itself with only a Content-Type; answer adds the
// Content-Length.
Message short_response(int status, std::string reason, std::string content_type, std::string body) {
  Message response;
  response.first_line = "HTTP/1.1 " + std::to_string(status) + " " + reason;
  response.headers = {{"Content-Type", std::move(content_type)}};
  response.body = std::move(body);
  response.has_body = true;
  return response;
}

struct Upstream {
  std::string host;
  std::string port;
  std::string path;
};

Upstream parse_upstream(const std::string& base) {
  if (!base.starts_with("http://")) throw std::runtime_error("fault proxy: not http: " + base);
  const auto slash = base.find('/', 7);
  const std::string authority = base.substr(7, slash == std::string::npos ? slash : slash - 7);
  const auto colon = authority.rfind(':');
  if (colon == std::string::npos) return {authority, "80", base.substr(slash)};
  return {authority.substr(0, colon), authority.substr(colon + 1),
          slash == std::string::npos ? "/" : base.substr(slash)};
}

// Resolves IPv4 only and tries the first address found with a blocking connect; returns -1 on any
// failure, closing the socket it made.
int connect_to(const Upstream& upstream) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(upstream.host.c_str(), upstream.port.c_str(), &hints, &found) != 0) return -1;
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const bool ok = fd >= 0 && ::connect(fd, found->ai_addr, found->ai_addrlen) == 0;
  ::freeaddrinfo(found);
  if (!ok && fd >= 0) ::close(fd);
  return ok ? fd : -1;
}

// A 207 body declaring the DAV: namespace but holding no response elements.
constexpr std::string_view kEmptyMultistatus =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<D:multistatus xmlns:D=\"DAV:\">\n</D:multistatus>\n";

class Proxy final : public FaultProxy {
 public:
  // Port 0 in the zeroed address lets the kernel choose a free loopback port, which getsockname
  // reads back for authority_; the acceptor starts last, once every member it reads is set.
  explicit Proxy(const std::string& upstream_base) : upstream_(parse_upstream(upstream_base)) {
    int wake[2];
    if (::pipe2(wake, O_CLOEXEC) != 0) throw std::runtime_error("fault proxy: pipe failed");
    wake_read_.reset(wake[0]);
    wake_write_.reset(wake[1]);
    listen_.reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listen_.get() < 0 ||
        ::bind(listen_.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listen_.get(), 64) != 0 ||
        ::getsockname(listen_.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
      throw std::runtime_error("fault proxy: cannot listen on 127.0.0.1");
    authority_ = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    acceptor_ = std::thread([this] { accept_loop(); });
  }

  ~Proxy() override {
    const char byte = 1;
    // The byte is never read, so the pipe stays readable and every wait_for in every thread sees
    // the stop.
    [[maybe_unused]] const auto written = ::write(wake_write_.get(), &byte, 1);
    // The acceptor is joined first so connections_ no longer changes while the remaining threads
    // are joined.
    acceptor_.join();
    for (auto& connection : connections_) connection.thread.join();
  }

  std::string base_url() const override { return "http://" + authority_ + upstream_.path; }
  void add_rule(const FaultRule& rule) override {
    std::lock_guard lock(mutex_);
    rules_.push_back(rule);
  }
  void clear_rules() override {
    std::lock_guard lock(mutex_);
    rules_.clear();
  }
  int faults_applied() const override { return applied_.load(); }

 private:
  // done is shared with the thread so the acceptor can find finished threads and join them without
  // blocking.
  struct Connection {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };

  void accept_loop() {
    while (wait_for(listen_.get(), POLLIN, wake_read_.get())) {
      const int client = ::accept4(listen_.get(), nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      // Finished connections are reaped only when a new client arrives; the rest wait for the
      // destructor.
      std::erase_if(connections_, [](Connection& c) {
        if (!c.done->load()) return false;
        c.thread.join();
        return true;
      });
      auto done = std::make_shared<std::atomic<bool>>(false);
      connections_.push_back({std::thread([this, client, done] {
                                // The thread owns the client descriptor and closes it when serve
                                // returns.
                                Fd owned(client);
                                serve(owned.get());
                                done->store(true);
                              }),
                              done});
    }
  }

  // The first rule that matches and still has times left; it is used up by one.
  FaultRule match(const std::string& method, const std::string& path) {
    std::lock_guard lock(mutex_);
    for (auto& rule : rules_) {
      // Listing faults apply to PROPFIND only, so a rule with no method cannot break other
      // requests with them.
      const bool listing_fault =
          rule.fault == Fault::EmptyMultistatus || rule.fault == Fault::TruncatedMultistatus;
      if (rule.times == 0 || (!rule.method.empty() && rule.method != method) ||
          path.find(rule.path_contains) == std::string::npos ||
          (listing_fault && method != "PROPFIND"))
        continue;
      // A negative count is never decremented, so -1 keeps the rule for every match.
      if (rule.times > 0) --rule.times;
      if (rule.fault != Fault::None) ++applied_;
      return rule;
    }
    // No match gives a default rule whose fault is None, so the request is forwarded unchanged.
    return {};
  }

  std::optional<Message> forward(Message request, int wake) {
    Fd upstream(connect_to(upstream_));
    if (upstream.get() < 0) return std::nullopt;
    // Hop-by-hop headers go, and so do the framing headers, because the body is already decoded
    // and is resent with a fresh Content-Length.
    request.drop({"host", "connection", "keep-alive", "proxy-connection", "expect", "te", "upgrade",
                  "transfer-encoding", "content-length"});
    for (auto& [key, value] : request.headers)
      if (lower(key) == "destination") value = with_authority(value, host_port());
    request.headers.emplace_back("Host", host_port());
    if (request.has_body)
      request.headers.emplace_back("Content-Length", std::to_string(request.body.size()));
    // Asking the upstream to close lets a response without length be read to the end of stream.
    request.headers.emplace_back("Connection", "close");
    if (!send_all(upstream.get(), serialize(request) + request.body, wake)) return std::nullopt;

    Reader reader(upstream.get(), wake);
    std::optional<Message> response;
    do {  // interim 1xx answers are not passed on
      response = read_head(reader);
      if (!response) return std::nullopt;
    } while (status_of(*response) / 100 == 1);
    const int status = status_of(*response);
    // HEAD answers and 204 and 304 responses carry no body, so none is read even when a length is
    // declared.
    const bool bodiless = request.first_line.starts_with("HEAD ") || status == 204 || status == 304;
    if (!bodiless && !read_body(reader, *response, true)) return std::nullopt;
    return response;
  }

  std::string host_port() const { return upstream_.host + ":" + upstream_.port; }

  // One client connection: requests one after another for as long as the client keeps it.
  void serve(int client) {
    const int wake = wake_read_.get();
    Reader reader(client, wake);
    while (true) {
      auto request = read_head(reader);
      if (!request) return;
      const std::string& line = request->first_line;
      const auto space = line.find(' ');
      const std::string method = line.substr(0, space);
      std::string target = line.substr(space + 1, line.rfind(' ') - space - 1);
      if (target.starts_with("http://")) target = with_authority(target, "x").substr(8);
      const std::string path = percent_decode(target.substr(0, target.find('?')));
      // HTTP/1.0 requests and "Connection: close" end the loop after one answer.
      const bool closing =
          lower(request->header("connection")) == "close" || line.ends_with("HTTP/1.0");
      const FaultRule rule = match(method, path);

      // A client waiting for "100 Continue" is dropped before it sends the body; any other
      // is dropped after, so that it sees the close and not a reset.
      const bool expects = lower(request->header("expect")) == "100-continue";
      if (rule.fault == Fault::DropConnection && expects) return;
      if (expects && !send_all(client, "HTTP/1.1 100 Continue\r\n\r\n", wake)) return;
      // A request body is read only when framed, since requests are never read to the close; a
      // dropped request is still read, so the client has finished sending.
      if (!read_body(reader, *request, false)) return;
      if (rule.fault == Fault::DropConnection) return;
      // The delay is a poll on the wake pipe alone, so stopping the proxy cuts it short.
      if (rule.fault == Fault::Delay && wait_for(wake, POLLIN, wake, rule.delay_ms)) return;
      std::optional<Message> response;
      if (rule.fault == Fault::Status) {
        response = short_response(rule.status, "Fault", "text/plain",
                                  "fault proxy: " + std::to_string(rule.status) + "\n");
      } else if (rule.fault == Fault::EmptyMultistatus) {
        response = short_response(207, "Multi-Status", "application/xml; charset=utf-8",
                                  std::string(kEmptyMultistatus));
      } else {
        response = forward(std::move(*request), wake);
        // Any upstream failure reaches the client as a 502 rather than as a closed connection.
        if (!response)
          response = short_response(502, "Bad Gateway", "text/plain", "upstream failed\n");
      }
      if (!answer(client, *response, rule.fault, closing, method == "HEAD", wake) || closing)
        return;
    }
  }

  bool answer(int client, Message& response, Fault fault, bool closing, bool head, int wake) {
    // ETag headers are always removed; getetag elements only from bodies whose Content-Type
    // mentions xml.
    if (fault == Fault::StripEtags) {
      response.drop({"etag"});
      if (lower(response.header("content-type")).find("xml") != std::string::npos)
        response.body = strip_getetag(response.body);
    }
    // Integer halving: a 301-byte body keeps 150 bytes.
    if (fault == Fault::TruncatedMultistatus) response.body.resize(response.body.size() / 2);
    for (auto& [key, value] : response.headers)
      if (lower(key) == "location") value = with_authority(value, authority_);
    const int status = status_of(response);
    // A HEAD answer keeps the length of what a GET would send; 204 carries none.
    std::string length = response.header("content-length");
    response.drop({"connection", "keep-alive", "transfer-encoding", "content-length"});
    // Except for HEAD, the length is the size of the body actually sent, which stripping or
    // truncation may have changed; a 304 read without a body gets none.
    if (!head)
      length = status == 204 || (status == 304 && !response.has_body)
                   ? std::string()
                   : std::to_string(response.body.size());
    if (!length.empty()) response.headers.emplace_back("Content-Length", length);
    if (closing) response.headers.emplace_back("Connection", "close");
    std::string head_text = serialize(response);
    if (fault == Fault::CutBody) {
      // With nothing to cut from the body, the status line itself is cut: clients accept a
      // bodiless answer whose headers end at the close.
      if (response.body.empty()) head_text.resize(response.first_line.size() / 2);
      // The send result is ignored: answer returns false, so the connection closes either way.
      send_all(client, head_text + response.body.substr(0, response.body.size() / 2), wake);
      return false;
    }
    // The body is skipped for HEAD; false from either send ends the connection.
    return send_all(client, head_text, wake) && (head || send_all(client, response.body, wake));
  }

  Upstream upstream_;
  std::string authority_;
  Fd listen_;
  Fd wake_read_;
  Fd wake_write_;
  std::thread acceptor_;
  std::list<Connection> connections_;  // touched by the acceptor only, until it is joined
  std::mutex mutex_;
  std::vector<FaultRule> rules_;
  // Counted in match and read by faults_applied without taking the mutex.
  std::atomic<int> applied_{0};
};

}  // namespace

// Throws std::runtime_error when setup fails, including an upstream base that is not http.
std::unique_ptr<FaultProxy> FaultProxy::start(const std::string& upstream_base) {
  return std::make_unique<Proxy>(upstream_base);
}

}  // namespace tavo::sync::testing
