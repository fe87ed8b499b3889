/*
 * Turns what went wrong with a model call into a ChatFailure carrying a cause, a stream error
 * code, a sentence for the writer and an optional retry delay. failure_from_response classifies a
 * response by status first and then by the error message and code in a JSON body, in a fixed
 * order. Small constructors cover failures that have no response, such as unreachable, timed out
 * or broken. cause_code maps a cause to the code used by connection tests and model lists, and
 * retryable says which stream error codes may be tried again.
 */
#include "chat_failure.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <charconv>

#include <nlohmann/json.hpp>

#include "messages/model_messages.h"

namespace tavo::model {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// The error a server put in its body: OpenAI's {"error":{"message","code","type"}}, or
// Ollama's {"error":"…"}; anything else reads as no message.
struct BodyError {
  std::string message;
  std::string code;
};

// A body that is not JSON or has no "error" gives an empty message and code. Non-string fields are
// skipped: {"error":{"message":"x","code":123}} gives message "x" and an empty code.
BodyError body_error(std::string_view body) {
  const auto parsed = nlohmann::json::parse(body, nullptr, false);
  BodyError found;
  if (!parsed.is_object()) return found;
  auto error = parsed.find("error");
  if (error == parsed.end()) return found;
  if (error->is_string()) {
    found.message = error->get<std::string>();
  } else if (error->is_object()) {
    if (auto message = error->find("message"); message != error->end() && message->is_string()) {
      found.message = message->get<std::string>();
    }
    if (auto code = error->find("code"); code != error->end() && code->is_string()) {
      found.code = code->get<std::string>();
    }
  }
  return found;
}

// The match ignores case and needs the word "model" plus one of the phrases: "The model foo does
// not exist" matches, while "Not found" alone does not.
bool says_model_is_missing(const BodyError& error) {
  const std::string text = lower(error.message);
  if (error.code == "model_not_found") return true;
  return contains(text, "model") &&
         (contains(text, "not found") || contains(text, "does not exist") ||
          contains(text, "no such model") || contains(text, "unknown model"));
}

// "Context window exceeded" lowers to text containing both "context" and "exceed", so it matches.
bool says_context_exceeded(const BodyError& error) {
  if (error.code == "context_length_exceeded") return true;
  const std::string text = lower(error.message);
  return contains(text, "context") &&
         (contains(text, "exceed") || contains(text, "too long") || contains(text, "too large"));
}

// Retry-After: whole seconds, or an HTTP date; nullopt when unreadable or already past.
std::optional<std::int64_t> retry_after_seconds(const std::string& text, std::int64_t now_seconds) {
  std::int64_t seconds = 0;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, seconds);
  if (error == std::errc() && stop == end) {
    return seconds >= 0 ? std::optional(seconds) : std::nullopt;
  }
  const time_t when = curl_getdate(text.c_str(), nullptr);
  if (when == -1 || when <= now_seconds) return std::nullopt;
  return static_cast<std::int64_t>(when) - now_seconds;
}

// Failures made here carry no retry delay; only the 429 path below sets one.
ChatFailure make(Cause cause, std::string_view code, std::string sentence) {
  return ChatFailure{cause, std::string(code), std::move(sentence), std::nullopt};
}

}  // namespace

// Two pairs share a code: Unreachable and Broke give "unreachable", and NotCompatible and
// Unreadable both fall through to "not_compatible".
std::string_view cause_code(Cause cause) {
  switch (cause) {
    case Cause::Unreachable:
    case Cause::Broke:
      return "unreachable";
    case Cause::RefusedKey:
      return "refused_key";
    case Cause::ModelNotFound:
      return "model_not_found";
    case Cause::Busy:
      return "busy";
    case Cause::TooLong:
      return "too_long";
    case Cause::HttpError:
      return "http_error";
    case Cause::TimedOut:
      return "timed_out";
    case Cause::NoKey:
      return "no_key";
    case Cause::NotCompatible:
    case Cause::Unreadable:
      break;
  }
  return "not_compatible";
}

bool retryable(std::string_view error_code) {
  return error_code == "provider_timeout" || error_code == "provider_transient" ||
         error_code == "route_unavailable";
}

ChatFailure unreachable(std::string_view host) {
  return make(Cause::Unreachable, "route_unavailable", messages::unreachable(host));
}

ChatFailure timed_out() {
  return make(Cause::TimedOut, "deadline_exceeded", std::string(messages::kTimedOut));
}

ChatFailure not_compatible(std::string_view host) {
  return make(Cause::NotCompatible, "schema_violation", messages::not_compatible(host));
}

ChatFailure no_key(std::string_view host) {
  return make(Cause::NoKey, "no_eligible_route", messages::no_key(host));
}

ChatFailure broke(std::string_view host) {
  return make(Cause::Broke, "interrupted", messages::connection_broke(host));
}

ChatFailure unreadable() {
  return make(Cause::Unreadable, "schema_violation", std::string(messages::kUnreadable));
}

// Order matters. A 401 or 403 is a refused key whatever the body says. A 400 about context counts
// as too long before the model check. A 500 whose message says the model is missing becomes
// ModelNotFound, not a server failure.
ChatFailure failure_from_response(long status, std::string_view body,
                                  std::optional<std::string> retry_after, std::string_view model,
                                  std::string_view host, std::int64_t now_seconds) {
  const BodyError error = body_error(body);
  if (status == 401 || status == 403) {
    return make(Cause::RefusedKey, "provider_rejected", std::string(messages::kRefusedKey));
  }
  if (status == 429) {
    ChatFailure busy = make(Cause::Busy, "provider_transient", std::string(messages::kBusyNoTime));
    // A "Retry-After: 30" header gives the sentence from busy(30) and retry_after_ms 30000; an
    // unreadable or past value keeps the sentence without a time.
    if (auto seconds =
            retry_after ? retry_after_seconds(*retry_after, now_seconds) : std::nullopt) {
      busy.sentence = messages::busy(*seconds);
      busy.retry_after_ms = *seconds * 1000;
    }
    return busy;
  }
  if (status == 413 || (status == 400 && says_context_exceeded(error))) {
    return make(Cause::TooLong, "oversize_request", std::string(messages::kTooLong));
  }
  if (status == 404 || (status >= 400 && says_model_is_missing(error))) {
    return make(Cause::ModelNotFound, "no_eligible_route", messages::model_not_found(model));
  }
  if (status >= 400 && status < 500) {
    return make(Cause::HttpError, "provider_rejected", messages::refused_question(status));
  }
  if (status >= 500 && status < 600) {
    return make(Cause::HttpError, "provider_transient", messages::server_failed(status));
  }
  // Statuses below 400, such as a 3xx or a status of 0, read as a server that does not speak this
  // API.
  return not_compatible(host);
}

}  // namespace tavo::model
