// Why a model call failed, as the writer is told: the cause (the code a connection test or
// a model list rejects with), the error code a stream's error event carries, the sentence,
// and how long a busy service asked to be left alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavo::model {

enum class Cause {
  Unreachable,    // connection refused, host not found, TLS failed
  RefusedKey,     // 401, 403
  ModelNotFound,  // 404, or an error saying the model does not exist
  Busy,           // 429
  TooLong,        // 413, or a 400 about the context length
  HttpError,      // any other 4xx or 5xx
  TimedOut,       // nothing for longer than the deadline
  NotCompatible,  // a 200 that is not a chat-completions event stream
  NoKey,          // a service address with no key kept for it
  Broke,          // the connection ended before the answer did
  Unreadable,     // an event of the stream could not be read
};

struct ChatFailure {
  Cause cause = Cause::Unreachable;
  std::string error_code;  // the stream error code: "route_unavailable", …
  std::string sentence;
  std::optional<std::int64_t> retry_after_ms;
};

// The rejection code of a connection test or model list: "unreachable", "refused_key", …
std::string_view cause_code(Cause cause);
// True exactly for provider_timeout, provider_transient and route_unavailable.
bool retryable(std::string_view error_code);

ChatFailure unreachable(std::string_view host);
ChatFailure timed_out();
ChatFailure not_compatible(std::string_view host);
ChatFailure no_key(std::string_view host);
ChatFailure broke(std::string_view host);
ChatFailure unreadable();

// A response that is not a 200 (or an error object a stream sent): the status, the body as
// received (JSON error objects are read for a code and message) and any Retry-After.
// `now_seconds` is the wall clock used to read a Retry-After given as an HTTP date.
ChatFailure failure_from_response(long status, std::string_view body,
                                  std::optional<std::string> retry_after, std::string_view model,
                                  std::string_view host, std::int64_t now_seconds);

}  // namespace tavo::model
