/*
 * Runs one streaming chat-completions call and turns its outcome into a ChatEnd. run_chat looks up
 * the key, builds the POST and hands each piece of the body to a ChatReader through run_transfer.
 * The reader picks a phase from the first response it sees: it streams events, keeps an error
 * body, or ends at once on a 200 that is not an event stream. It then turns the transfer's end
 * into the result. An end the reader recorded itself (done, unreadable, a failure in the stream)
 * always wins over how the transfer ended.
 */
#include "chat_exchange.h"

#include <ctime>
#include <optional>

#include <nlohmann/json.hpp>

#include "settings/model_keys.h"
#include "sse_parser.h"

namespace tavo::model {
namespace {

// An error response is read for its message; more than this is not an error message.
constexpr std::size_t kErrorBodyLimit = 64 * 1024;

// Waiting lasts until the first body piece or finish(); start() then chooses one of the other
// three phases from the status and content type.
enum class Phase { Waiting, Streaming, ErrorBody, Done };

// Reads one response: an event stream turned into deltas, or the body of an error.
class ChatReader {
 public:
  ChatReader(const ChatCall& call, const DeltaSink& on_delta) : call_(call), on_delta_(on_delta) {}

  // The reader returns Stop once the error body is full or an end is recorded, Progress only when
  // this piece delivered a non-empty delta, and More otherwise.
  Read read(const Response& response, std::string_view bytes) {
    if (phase_ == Phase::Waiting) start(response);
    if (phase_ == Phase::ErrorBody) {
      error_body_.append(
          bytes.substr(0, kErrorBodyLimit - std::min(kErrorBodyLimit, error_body_.size())));
      return error_body_.size() >= kErrorBodyLimit ? Read::Stop : Read::More;
    }
    if (phase_ != Phase::Streaming) return Read::Stop;
    // Reset for each piece so that Progress reflects only text delivered by this piece, not by
    // earlier ones.
    progressed_ = false;
    const SseParser::Fed fed =
        parser_.feed(bytes, [this](std::string_view data) { return take_event(data); });
    // An event that grows past the parser's limit is treated as an unreadable stream.
    if (fed == SseParser::Fed::Overflow) end_ = unreadable();
    if (end_) return Read::Stop;
    return progressed_ ? Read::Progress : Read::More;
  }

  // How the call ended, once the transfer is over.
  ChatEnd finish(const TransferOutcome& outcome) {
    const std::string& host = call_.endpoint.address.host;
    // An end recorded while reading, such as Completed after a Stop, takes precedence over any
    // transfer end, including Cancelled.
    if (end_) return *end_;
    switch (outcome.end) {
      case TransferEnd::Cancelled:
        return Cancelled{};
      case TransferEnd::TimedOut:
        return timed_out();
      case TransferEnd::Unreachable:
        return unreachable(host);
      case TransferEnd::Finished:
      case TransferEnd::Broken:
      case TransferEnd::Stopped:
        break;
    }
    if (phase_ == Phase::Waiting) start(outcome.response);  // a response without a body
    if (end_) return *end_;
    if (phase_ == Phase::ErrorBody) {
      return failure_from_response(outcome.response.status, error_body_,
                                   outcome.response.retry_after, call_.model, host,
                                   static_cast<std::int64_t>(std::time(nullptr)));
    }
    // Reached by an event stream that finished or broke without "[DONE]" or a finish_reason.
    return broke(host);
  }

 private:
  void start(const Response& response) {
    // Any status other than 200, including other 2xx codes, is read as an error body.
    if (response.status != 200) {
      phase_ = Phase::ErrorBody;
    } else if (response.content_type != "text/event-stream") {
      phase_ = Phase::Done;
      end_ = not_compatible(call_.endpoint.address.host);
    } else {
      phase_ = Phase::Streaming;
    }
  }

  // One event's data; false ends the reading.
  bool take_event(std::string_view data) {
    if (data == "[DONE]") {
      end_ = Completed{};
      return false;
    }
    // Parsing without exceptions: malformed JSON yields a discarded value, which fails the object
    // check below.
    const auto event = nlohmann::json::parse(data, nullptr, false);
    if (!event.is_object()) {
      end_ = unreadable();
      return false;
    }
    auto choices = event.find("choices");
    if (choices == event.end() || !choices->is_array()) {
      // A server that fails partway may say why in the stream.
      if (auto error = event.find("error"); error != event.end()) {
        // Status 400 lets the body's code and message decide. Only a too-long context or a missing
        // model is kept; any other error event reads as unreadable.
        ChatFailure failure = failure_from_response(400, data, std::nullopt, call_.model,
                                                    call_.endpoint.address.host, 0);
        if (failure.cause == Cause::TooLong || failure.cause == Cause::ModelNotFound) {
          end_ = failure;
          return false;
        }
      }
      end_ = unreadable();
      return false;
    }
    if (choices->empty()) return true;  // e.g. a usage report
    // Only the first choice is read; any others are ignored.
    const auto& choice = choices->front();
    if (!choice.is_object()) {
      end_ = unreadable();
      return false;
    }
    if (auto delta = choice.find("delta"); delta != choice.end() && delta->is_object()) {
      auto content = delta->find("content");
      if (content != delta->end() && content->is_string() &&
          !content->get_ref<const std::string&>().empty()) {
        progressed_ = true;
        // A sink that declines more text ends the call as Completed, not as cancelled.
        if (!on_delta_(content->get_ref<const std::string&>())) {
          end_ = Completed{};
          return false;
        }
      }
    }
    // A string finish_reason ends reading after any delta in the same event has been delivered.
    if (auto finish = choice.find("finish_reason"); finish != choice.end() && finish->is_string()) {
      end_ = Completed{};
      return false;
    }
    return true;
  }

  // Held by reference: the reader must not outlive the call or the sink, which run_chat keeps
  // alive for the whole transfer.
  const ChatCall& call_;
  const DeltaSink& on_delta_;
  Phase phase_ = Phase::Waiting;
  SseParser parser_;
  std::string error_body_;
  bool progressed_ = false;
  std::optional<ChatEnd> end_;
};

}  // namespace

std::vector<std::string> call_headers(const std::optional<std::string>& key, bool streaming) {
  std::vector<std::string> headers{
      "Content-Type: application/json",
      streaming ? "Accept: text/event-stream" : "Accept: application/json",
      // curl would wait a second for "100 Continue" on a long body
      "Expect:"};
  if (key) headers.push_back("Authorization: Bearer " + *key);
  return headers;
}

// The key check and the cancel check both come before any connection is opened, so a missing key
// or an early stop sends nothing.
ChatEnd run_chat(const ChatCall& call, CancelSignal& cancel, const DeltaSink& on_delta) {
  std::optional<std::string> key;
  if (call.endpoint.route == Route::Service) {
    // Looked up by the address the call goes to, so a key reaches no other server.
    key = stored_key(call.endpoint.address);
    if (!key) return no_key(call.endpoint.address.host);
  }
  if (cancel.cancelled()) return Cancelled{};
  HttpCall http{"POST", api_url(call.endpoint.address, "chat/completions"), call_headers(key, true),
                call.body, call.endpoint.address.loopback};
  // The reader lives on this frame; the lambda captures it by reference and is used only inside
  // run_transfer.
  ChatReader reader(call, on_delta);
  const TransferOutcome outcome = run_transfer(
      http, cancel, call.deadline, [&reader](const Response& response, std::string_view bytes) {
        return reader.read(response, bytes);
      });
  return reader.finish(outcome);
}

}  // namespace tavo::model
