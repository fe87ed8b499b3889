/*
 * Turns one model chat into the page's numbered stream payloads. run_answer sends "started", feeds
 * each text chunk from run_chat through split_utf8 into "text_delta" events, and then maps the
 * ChatEnd to exactly one closing payload. EventStream holds the run id and the event counter that
 * all of these payloads share. Every payload goes out through the caller's sink, synchronously, in
 * the order the events occur.
 */
#include "answer_run.h"

#include <variant>

namespace tavo::model {
namespace {

using Json = nlohmann::ordered_json;

// Numbers the events of one run and wraps each in its payload.
class EventStream {
 public:
  // The sink is held by reference, so it must outlive the stream; in run_answer it is the caller's
  // own `emit`, which does outlive the call.
  EventStream(std::string run_id, const PayloadSink& emit)
      : run_id_(std::move(run_id)), emit_(emit) {}

  void started(std::string_view profile, std::string_view output_schema_id) {
    Json event = header("started");
    event["routePrivacyProfileId"] = profile;
    event["outputSchemaId"] = output_schema_id;
    send(std::move(event));
  }

  void text(std::string_view text) {
    Json event = header("text_delta");
    event["text"] = text;
    send(std::move(event));
  }

  // Only these two and error() pass ended=true; text deltas and "started" never do.
  void completed() { send(header("completed"), {}, true); }
  void cancelled() { send(header("cancelled"), {}, true); }

  // The human-readable sentence travels beside the event as the payload's "note", while the error
  // record carries only machine fields; "retryable" is worked out from the error code alone.
  void error(const ChatFailure& failure) {
    Json record = Json::object();
    record["schemaVersion"] = 1;
    record["code"] = failure.error_code;
    record["runId"] = run_id_;
    record["retryable"] = retryable(failure.error_code);
    if (failure.retry_after_ms) record["retryAfterMs"] = *failure.retry_after_ms;
    Json event = header("error");
    event["error"] = std::move(record);
    send(std::move(event), failure.sentence, true);
  }

  // The stream ends with no ending event: the page decides what a broken answer is.
  void cut(const std::string& note) {
    // Built by hand instead of through header(), so a cut consumes no sequence number and carries
    // no "event" key.
    Json payload = Json::object();
    payload["runId"] = run_id_;
    payload["ended"] = true;
    payload["note"] = note;
    emit_(std::move(payload));
  }

 private:
  // Each call takes the next number, so the events of one run are numbered 0, 1, 2, … in the order
  // they are sent, with "started" always 0.
  Json header(std::string_view type) {
    Json event = Json::object();
    event["schemaVersion"] = 1;
    event["runId"] = run_id_;
    event["sequence"] = next_sequence_++;
    event["type"] = type;
    return event;
  }

  void send(Json event, const std::string& note = {}, bool ended = false) {
    Json payload = Json::object();
    payload["runId"] = run_id_;
    payload["event"] = std::move(event);
    if (!note.empty()) payload["note"] = note;
    if (ended) payload["ended"] = true;
    emit_(std::move(payload));
  }

  std::string run_id_;
  const PayloadSink& emit_;
  std::int64_t next_sequence_ = 0;
};

}  // namespace

// Example: "abcé" is 5 bytes (a, b, c, 0xC3, 0xA9); with limit 4, cut starts at 4, steps back over
// the continuation byte 0xA9 to 3, and the pieces are "abc" and "é".
std::vector<std::string_view> split_utf8(std::string_view text, std::size_t limit) {
  std::vector<std::string_view> pieces;
  while (text.size() > limit) {
    std::size_t cut = limit;
    // Back up over continuation bytes to the start of the sequence that would be split.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xc0) == 0x80) --cut;
    // Reached only when every byte from 1 to limit is a continuation byte; cutting at the limit
    // then still guarantees progress on malformed text.
    if (cut == 0) cut = limit;
    pieces.push_back(text.substr(0, cut));
    text.remove_prefix(cut);
  }
  if (!text.empty()) pieces.push_back(text);
  return pieces;
}

// The profile in "started" depends only on the endpoint's route.
void run_answer(const AnswerPlan& plan, CancelSignal& cancel, const PayloadSink& emit) {
  EventStream stream(plan.request.run_id, emit);
  stream.started(
      plan.endpoint.route == Route::ThisComputer ? kThisComputerProfile : kServiceProfile,
      plan.request.output_schema_id);
  const ChatCall call{plan.endpoint, plan.model,
                      chat_body(plan.model, plan.request.max_output_tokens, plan.messages),
                      std::chrono::milliseconds(plan.request.deadline_ms)};
  const ChatEnd end = run_chat(call, cancel, [&stream](std::string_view text) {
    for (std::string_view piece : split_utf8(text, kMaxDeltaBytes)) stream.text(piece);
    return true;
  });
  // A failure whose cause is Broke ends with a bare payload carrying its sentence as the note; any
  // other failure becomes an "error" event.
  if (std::holds_alternative<Completed>(end)) {
    stream.completed();
  } else if (std::holds_alternative<Cancelled>(end)) {
    stream.cancelled();
  } else if (const auto& failure = std::get<ChatFailure>(end); failure.cause == Cause::Broke) {
    stream.cut(failure.sentence);
  } else {
    stream.error(failure);
  }
}

}  // namespace tavo::model
