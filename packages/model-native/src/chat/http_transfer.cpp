/*
 * Runs one HTTP exchange on libcurl's multi interface on the calling thread. The header and body
 * callbacks fill a shared Exchange, and the body callback passes each piece to the caller's
 * reader. A loop performs, checks for a reader stop or a finished transfer, and then polls with a
 * timeout bounded by the silence deadline. CancelSignal lets another thread end the wait:
 * TransferWaker connects it to this transfer's multi handle only for as long as the loop runs, and
 * the flag is checked again after each poll. Each way the loop can end is reported as a
 * TransferEnd together with the last response seen.
 */
#include "http_transfer.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace tavo::model {

// Connects a running transfer's poll to the signal; disconnects before the poll goes away,
// so a cancel never wakes a multi handle that no longer exists.
class TransferWaker {
 public:
  // Setting wake_ under the signal's mutex orders it against cancel(). A concurrent cancel either
  // sees no wake_ or calls one whose multi handle is still alive, because the destructor takes the
  // same lock before the handle can be removed.
  TransferWaker(CancelSignal& signal, CURLM* multi) : signal_(signal) {
    std::lock_guard lock(signal_.mutex_);
    signal_.wake_ = [multi] { curl_multi_wakeup(multi); };
  }
  TransferWaker(const TransferWaker&) = delete;
  TransferWaker& operator=(const TransferWaker&) = delete;
  ~TransferWaker() {
    std::lock_guard lock(signal_.mutex_);
    signal_.wake_ = nullptr;
  }

 private:
  CancelSignal& signal_;
};

// The flag is set before the wake-up. A cancel with no transfer running only sets the flag, and
// any later transfer checks it before starting.
void CancelSignal::cancel() {
  std::lock_guard lock(mutex_);
  cancelled_.store(true);
  if (wake_) wake_();
}

namespace {

using Clock = std::chrono::steady_clock;

// libcurl's global setup is not thread-safe, so call_once runs it a single time even if transfers
// start on several threads.
void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct MultiCleanup {
  void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct EasyCleanup {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

std::string trimmed_lower(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
    text.remove_prefix(1);
  }
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
    text.remove_suffix(1);
  }
  std::string out(text);
  std::ranges::transform(out, out.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Shared by on_header, on_body and the loop. The status is re-read from curl on each body piece
// and again at the end, not taken from the header callback.
struct Exchange {
  CURL* easy = nullptr;
  const BodyReader* read = nullptr;
  Response response;
  bool stopped = false;
  bool progressed = false;
  char error[CURL_ERROR_SIZE] = {};
};

// Headers of the final response only: a new status line (after a 100 Continue) starts over.
size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* exchange = static_cast<Exchange*>(user);
  // Each header line arrives with its line ending; both sides of name and value are trimmed.
  const std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    exchange->response = Response{};
    return size * count;
  }
  const std::size_t colon = line.find(':');
  // The blank line that ends the headers has no colon and is skipped.
  if (colon == std::string_view::npos) return size * count;
  const std::string name = trimmed_lower(line.substr(0, colon));
  const std::string_view value = line.substr(colon + 1);
  if (name == "content-type") {
    std::string type = trimmed_lower(value);
    // "Text/Event-Stream; charset=utf-8" becomes "text/event-stream".
    exchange->response.content_type = trimmed_lower(type.substr(0, type.find(';')));
  } else if (name == "retry-after") {
    // Retry-After keeps its case, because an HTTP date is parsed later; only surrounding
    // whitespace is removed.
    std::string text(value);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
      text.erase(0, 1);
    }
    exchange->response.retry_after = text;
  }
  return size * count;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* exchange = static_cast<Exchange*>(user);
  // The headers have arrived by the time body bytes do, so the status is current before the reader
  // sees it.
  curl_easy_getinfo(exchange->easy, CURLINFO_RESPONSE_CODE, &exchange->response.status);
  const Read verdict = (*exchange->read)(exchange->response, std::string_view(data, size * count));
  if (verdict == Read::Stop) {
    exchange->stopped = true;
    return 0;  // curl ends the transfer with a write error
  }
  if (verdict == Read::Progress) exchange->progressed = true;
  return size * count;
}

// These failures happen before any HTTP exchange. Together with the status check, they decide
// whether a failed transfer counts as unreachable or broken.
bool before_any_response(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
      return true;
    default:
      return false;
  }
}

}  // namespace

TransferOutcome run_transfer(const HttpCall& call, CancelSignal& cancel,
                             std::chrono::milliseconds deadline, const BodyReader& read) {
  global_init();
  TransferOutcome outcome;
  if (cancel.cancelled()) {
    outcome.end = TransferEnd::Cancelled;
    return outcome;
  }
  std::unique_ptr<CURLM, MultiCleanup> multi(curl_multi_init());
  std::unique_ptr<CURL, EasyCleanup> easy(curl_easy_init());
  if (!multi || !easy) {
    outcome.detail = "libcurl could not start a transfer";
    return outcome;
  }
  Exchange exchange;
  exchange.easy = easy.get();
  exchange.read = &read;

  std::unique_ptr<curl_slist, ListFree> headers;
  for (const std::string& header : call.headers) {
    // curl_slist_append returns the new head of the list; release and reset keep each head owned
    // by the unique_ptr, so the list is freed on every return.
    headers.reset(curl_slist_append(headers.release(), header.c_str()));
  }
  CURL* handle = easy.get();
  curl_easy_setopt(handle, CURLOPT_URL, call.url.c_str());
  // Only http and https URLs are accepted; anything else fails before connecting.
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  // A redirect could carry the key to another host; a model server has no need of one.
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
  // Stops libcurl from using signals, which a transfer running on a non-main thread needs.
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  // A loopback address must not be sent to a configured proxy.
  if (call.loopback) curl_easy_setopt(handle, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, exchange.error);
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, &exchange);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &exchange);
  if (call.method == "POST") {
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(call.body.size()));
    // libcurl does not copy POSTFIELDS, so call.body must stay alive until the transfer ends,
    // which it does for the length of this function.
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, call.body.data());
  } else {
    curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
  }
  curl_multi_add_handle(multi.get(), handle);

  {
    // The waker's scope ends before the handle is removed, so no wake-up can reach the multi
    // handle once teardown starts.
    TransferWaker waker(cancel, multi.get());
    auto last_progress = Clock::now();
    std::optional<CURLcode> done;
    while (true) {
      int running = 0;
      curl_multi_perform(multi.get(), &running);
      // Only pieces the reader called Progress restart the silence deadline.
      if (exchange.progressed) {
        exchange.progressed = false;
        last_progress = Clock::now();
      }
      int queued = 0;
      while (CURLMsg* message = curl_multi_info_read(multi.get(), &queued)) {
        if (message->msg == CURLMSG_DONE) done = message->data.result;
      }
      // Checked before done: a Stop makes on_body return 0, which curl reports as a write error,
      // and that must read as Stopped rather than Broken.
      if (exchange.stopped) {
        outcome.end = TransferEnd::Stopped;
        break;
      }
      if (done) {
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &exchange.response.status);
        if (*done == CURLE_OK) {
          outcome.end = TransferEnd::Finished;
        } else {
          // A status above 0 means a response began, unless the error code shows the failure came
          // before any exchange.
          const bool responded = exchange.response.status > 0 && !before_any_response(*done);
          outcome.end = responded ? TransferEnd::Broken : TransferEnd::Unreachable;
          outcome.detail = exchange.error[0] != '\0' ? exchange.error : curl_easy_strerror(*done);
        }
        break;
      }
      // A stop that came before the poll was connected to the signal has no wake-up waiting.
      if (cancel.cancelled()) {
        outcome.end = TransferEnd::Cancelled;
        break;
      }
      const auto left = deadline - (Clock::now() - last_progress);
      const auto wait = std::clamp<std::int64_t>(
          std::chrono::duration_cast<std::chrono::milliseconds>(left).count() + 1, 0, 1000);
      curl_multi_poll(multi.get(), nullptr, 0, static_cast<int>(wait), nullptr);
      if (cancel.cancelled()) {
        outcome.end = TransferEnd::Cancelled;
        break;
      }
      // Checked after the poll so that a silence longer than the deadline ends the loop even when
      // nothing arrived.
      if (Clock::now() - last_progress > deadline) {
        outcome.end = TransferEnd::TimedOut;
        break;
      }
    }
  }
  // Removing the handle mid-transfer closes its connection: nothing more is read or sent.
  curl_multi_remove_handle(multi.get(), handle);
  // The response is returned even when the transfer failed; its status stays 0 if no response ever
  // arrived.
  outcome.response = exchange.response;
  return outcome;
}

}  // namespace tavo::model
