// One HTTP exchange with a model server through libcurl's multi interface, read as it
// arrives: a stop that takes effect at once from any thread (the poll is woken, the
// transfer removed), and a deadline on silence that the reader decides what resets.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavo::model {

// Stops a transfer from any thread. Once cancelled it stays cancelled, and a transfer
// started with it afterwards ends at once.
class CancelSignal {
 public:
  void cancel();
  bool cancelled() const { return cancelled_.load(); }

 private:
  friend class TransferWaker;
  std::mutex mutex_;
  std::function<void()> wake_;  // set while a transfer runs
  std::atomic<bool> cancelled_{false};
};

struct HttpCall {
  std::string method;  // "GET" or "POST"
  std::string url;
  std::vector<std::string> headers;  // "Name: value"
  std::string body;                  // sent with POST
  bool loopback = false;             // never through a proxy
};

// What the reader says after each piece of the body.
enum class Read {
  More,      // keep reading; the silence deadline keeps running
  Progress,  // keep reading; the deadline starts again
  Stop,      // enough (an answer complete, or unreadable): the transfer ends
};

struct Response {
  long status = 0;
  std::string content_type;  // lower case, parameters dropped
  std::optional<std::string> retry_after;
};

enum class TransferEnd {
  Finished,     // the server ended the body
  Stopped,      // the reader said Stop
  Cancelled,    // the signal was cancelled
  TimedOut,     // silence longer than the deadline
  Unreachable,  // no response at all: refused, not found, TLS, nothing said
  Broken,       // the connection failed after the response began
};

struct TransferOutcome {
  TransferEnd end = TransferEnd::Unreachable;
  Response response;   // status 0 when none arrived
  std::string detail;  // libcurl's words for a failure
};

using BodyReader = std::function<Read(const Response& response, std::string_view bytes)>;

// Runs the call to its end on the calling thread. The deadline counts from the start, and
// again from each piece the reader calls Progress.
TransferOutcome run_transfer(const HttpCall& call, CancelSignal& cancel,
                             std::chrono::milliseconds deadline, const BodyReader& read);

}  // namespace tavo::model
