/*
 * Runs HTTP requests through libcurl's multi interface. perform_all gives each request a Transfer,
 * prepares a pooled easy handle for it, and keeps at most the in_flight limit of them in the multi
 * handle, starting the next one as each finishes. The callbacks stream the response body and
 * headers into the Transfer and feed the request body for uploads. Finished handles go back to an
 * idle pool so later requests can reuse their connections. Transport errors map to
 * TransportFailure kinds, and free helpers percent-encode and decode URL paths.
 */
#include "http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <deque>
#include <mutex>

namespace tavo::sync {
namespace {

// libcurl's global set-up is not thread-safe; do it once for the process.
void global_init() {
  // The static flag makes concurrent first calls wait until the single curl_global_init has
  // finished.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string lower(std::string_view text) {
  std::string out(text);
  // The cast through unsigned char keeps std::tolower defined for bytes above 0x7F.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::string trim(std::string_view text) {
  // A text of only blanks, or an empty one, yields an empty string.
  auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  auto last = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(first, last - first + 1));
}

// One transfer: the easy handle with its request's buffers, which must outlive it.
struct Transfer {
  CURL* easy = nullptr;
  // Owned by this transfer once prepare builds it; perform_all frees it as soon as the transfer
  // completes.
  curl_slist* header_list = nullptr;
  const HttpRequest* request = nullptr;
  // Bytes of request->body already handed to libcurl by on_upload.
  std::size_t upload_offset = 0;
  HttpResponse response;
  char error_buffer[CURL_ERROR_SIZE] = {};
  // Position of the request in the caller's vector, so its result lands in the matching slot.
  std::size_t index = 0;
};

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  transfer->response.body.append(data, size * count);
  // Returning anything other than size * count would make libcurl abort the transfer with a write
  // error.
  return size * count;
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  // Each call carries one raw header line, CRLF included; the blank line ending the block has no
  // colon and is skipped.
  std::string_view line(data, size * count);
  // A new status line (after a 100 Continue, say) starts the headers afresh.
  if (line.starts_with("HTTP/")) {
    transfer->response.headers.clear();
  } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
    // For example "Content-Type: text/xml\r\n" is stored as ("content-type", "text/xml").
    transfer->response.headers.emplace_back(lower(trim(line.substr(0, colon))),
                                            trim(line.substr(colon + 1)));
  }
  return size * count;
}

std::size_t on_upload(char* buffer, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::string& body = transfer->request->body;
  std::size_t room = size * count;
  std::size_t left = body.size() - transfer->upload_offset;
  // For a 10-byte body and 4 bytes of room per call, the calls return 4, 4, 2 and then 0, which
  // tells libcurl the body has ended.
  std::size_t n = std::min(room, left);
  std::memcpy(buffer, body.data() + transfer->upload_offset, n);
  transfer->upload_offset += n;
  return n;
}

TransportFailure failure_of(CURLcode code, const char* detail) {
  // The error buffer usually holds a more specific message than curl_easy_strerror's generic text
  // for the code.
  std::string reason = detail != nullptr && detail[0] != '\0' ? detail : curl_easy_strerror(code);
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
      return {TransportFailureKind::Unreachable, reason};
    case CURLE_OPERATION_TIMEDOUT:
      // A timeout before anything was exchanged is as good as unreachable; the caller
      // treats both as "try again later".
      return {TransportFailureKind::Interrupted, reason};
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CONNECT_ERROR:
      return {TransportFailureKind::Certificate, reason};
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
    case CURLE_WRITE_ERROR:
    case CURLE_READ_ERROR:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
      return {TransportFailureKind::Interrupted, reason};
    default:
      return {TransportFailureKind::Other, reason};
  }
}

}  // namespace

std::optional<std::string> HttpResponse::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    // Comparison is exact, so callers must pass the name in lower case to match the stored keys.
    if (key == name) return value;
  }
  return std::nullopt;
}

struct HttpClient::Impl {
  std::string user;
  std::string password;
  CURLM* multi = nullptr;
  std::vector<CURL*> idle;  // finished handles kept for their connections' sake

  CURL* take_handle() {
    if (!idle.empty()) {
      CURL* easy = idle.back();
      idle.pop_back();
      // Reset clears every option set by the previous prepare, while the handle keeps its live
      // connections for reuse.
      curl_easy_reset(easy);
      return easy;
    }
    return curl_easy_init();
  }

  // Pointers to the transfer and its error buffer are registered with libcurl, so the Transfer
  // must stay at one address until the handle completes.
  void prepare(Transfer& transfer) {
    CURL* easy = transfer.easy;
    const HttpRequest& request = *transfer.request;
    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are not followed, so a 3xx comes back to the caller as an ordinary response.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps libcurl from using signals for timeouts, which matters when the client runs off the
    // main thread.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
    curl_easy_setopt(easy, CURLOPT_USERNAME, user.c_str());
    curl_easy_setopt(easy, CURLOPT_PASSWORD, password.c_str());
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, 15L);
    // A transfer that moves less than one byte a second for a minute has stalled.
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, 60L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer.error_buffer);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_PRIVATE, &transfer);
    // Listings may come compressed; file bodies never are asked to, so their bytes, length
    // and ETag are the stored file's own.
    if (request.method == "PROPFIND") curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    if (request.method == "GET") {
      curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else if (request.method == "HEAD") {
      curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else {
      curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
      // A PUT with an empty body still goes out as an upload with a zero length.
      if (!request.body.empty() || request.method == "PUT") {
        curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(easy, CURLOPT_READFUNCTION, on_upload);
        curl_easy_setopt(easy, CURLOPT_READDATA, &transfer);
        curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE,
                         static_cast<curl_off_t>(request.body.size()));
      }
    }
    curl_slist* list = nullptr;
    for (const auto& [name, value] : request.headers) {
      // curl_slist_append copies the string, so the temporary built here may go away at once.
      list = curl_slist_append(list, (name + ": " + value).c_str());
    }
    // No "Expect: 100-continue" pause before every upload.
    list = curl_slist_append(list, "Expect:");
    transfer.header_list = list;
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);
  }
};

HttpClient::HttpClient(std::string user, std::string password) : impl_(std::make_unique<Impl>()) {
  global_init();
  impl_->user = std::move(user);
  impl_->password = std::move(password);
  impl_->multi = curl_multi_init();
  // Caps parallel connections to one host at eight, whatever in_flight is.
  curl_multi_setopt(impl_->multi, CURLMOPT_MAX_HOST_CONNECTIONS, 8L);
}

HttpClient::~HttpClient() {
  for (CURL* easy : impl_->idle) curl_easy_cleanup(easy);
  curl_multi_cleanup(impl_->multi);
}

HttpResult HttpClient::perform(const HttpRequest& request) {
  // The single request is copied into a one-element batch with one slot in flight.
  return perform_all({request}, 1).front();
}

std::vector<HttpResult> HttpClient::perform_all(const std::vector<HttpRequest>& requests,
                                                int in_flight) {
  // Each slot starts as an Other failure with an empty reason and is overwritten when its transfer
  // completes.
  std::vector<HttpResult> results(requests.size(), std::unexpected(TransportFailure{}));
  // Sized once and never resized, so no Transfer moves while libcurl holds pointers to it.
  std::deque<Transfer> transfers(requests.size());
  std::size_t next = 0;
  int running = 0;
  auto start_next = [&] {
    Transfer& transfer = transfers[next];
    transfer.index = next;
    transfer.request = &requests[next];
    transfer.easy = impl_->take_handle();
    impl_->prepare(transfer);
    curl_multi_add_handle(impl_->multi, transfer.easy);
    ++next;
    ++running;
  };
  // An in_flight of zero or less still runs one request at a time.
  const int limit = std::max(1, in_flight);
  while (next < requests.size() && running < limit) start_next();
  while (running > 0) {
    int still = 0;
    // Drives every active transfer as far as it can go without blocking; completions are collected
    // through the message queue below.
    curl_multi_perform(impl_->multi, &still);
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(impl_->multi, &queued)) {
      if (message->msg != CURLMSG_DONE) continue;
      Transfer* transfer = nullptr;
      curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
      CURLcode code = message->data.result;
      if (code == CURLE_OK) {
        // The status is read only for a completed exchange; any HTTP status, 4xx and 5xx included,
        // counts as a response.
        curl_easy_getinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &transfer->response.status);
        results[transfer->index] = std::move(transfer->response);
      } else {
        results[transfer->index] = std::unexpected(failure_of(code, transfer->error_buffer));
      }
      // The handle must leave the multi handle before it can be reset and reused by start_next.
      curl_multi_remove_handle(impl_->multi, transfer->easy);
      curl_slist_free_all(transfer->header_list);
      transfer->header_list = nullptr;
      impl_->idle.push_back(transfer->easy);
      transfer->easy = nullptr;
      --running;
      // Starting a replacement at once keeps the number in flight at the limit while requests
      // remain.
      if (next < requests.size()) start_next();
    }
    // Sleeps until there is socket activity or at most 200 ms, then loops to perform again.
    if (running > 0) curl_multi_poll(impl_->multi, nullptr, 0, 200, nullptr);
  }
  return results;
}

std::string encode_path_segment(std::string_view segment) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : segment) {
    // Only ASCII letters, digits and "-._~" pass through; every other byte, each UTF-8 byte
    // included, becomes %XX, so a space becomes "%20".
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

std::string encode_relative_path(std::string_view relative_path) {
  std::string out;
  std::size_t start = 0;
  while (true) {
    auto slash = relative_path.find('/', start);
    // When no slash is left, slash - start exceeds the remaining length and substr clamps it,
    // taking the last segment whole.
    out += encode_path_segment(relative_path.substr(start, slash - start));
    if (slash == std::string_view::npos) break;
    // Slashes are copied as they are, so "a b/c" becomes "a%20b/c" and empty segments, as in
    // "a//b", are kept.
    out.push_back('/');
    start = slash + 1;
  }
  return out;
}

std::optional<std::string> percent_decode(std::string_view text) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    // Two characters must follow the "%", so a trailing "%" or "%4" makes the whole decode fail.
    if (i + 2 >= text.size()) return std::nullopt;
    int high = hex(text[i + 1]);
    int low = hex(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    // Decoded bytes are not checked as UTF-8, and "+" stays "+" rather than becoming a space.
    out.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  return out;
}

}  // namespace tavo::sync
