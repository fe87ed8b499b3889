// The pieces between the wire and the stream events, on tables of cases: the event-stream
// parser, the failure mapping of responses, and cutting long text into events.
#include <gtest/gtest.h>

#include "chat/answer_run.h"
#include "chat/chat_failure.h"
#include "chat/sse_parser.h"

namespace tavo::model {
namespace {

// The pieces go, in order, to one parser, simulating network chunks. The events are the data
// payloads the callback should receive.
struct SseCase {
  std::string name;
  std::vector<std::string> pieces;  // as the bytes arrive
  std::vector<std::string> events;
};

// Events must come out the same however the bytes are split and whichever line end (LF, CRLF or
// CR) is used. Only one space after the colon is removed. Data lines are joined with "\n".
// Comments and other fields are ignored. A blank line with no data sends nothing. A bare "data"
// gives an empty payload. An unterminated event is dropped. A leading byte order mark is skipped
// even when it is split across pieces. The done marker passes through as ordinary data.
TEST(SseParser, EventsWhateverThePiecesAndLineEnds) {
  const std::vector<SseCase> cases{
      {"one event", {"data: {\"a\":1}\n\n"}, {"{\"a\":1}"}},
      {"split everywhere", {"da", "ta", ": x", "\n", "\n", "data: y\n\n"}, {"x", "y"}},
      {"CRLF", {"data: x\r\n\r\ndata: y\r\n\r\n"}, {"x", "y"}},
      {"CR alone", {"data: x\r\rdata: y\r\r"}, {"x", "y"}},
      {"CRLF split between pieces", {"data: x\r", "\n\r", "\n"}, {"x"}},
      {"no space after the colon", {"data:x\n\n"}, {"x"}},
      {"only one space is dropped", {"data:  x\n\n"}, {" x"}},
      {"several data lines join", {"data: a\ndata: b\n\n"}, {"a\nb"}},
      {"comments and other fields",
       {": keep-alive\nevent: delta\nid: 7\nretry: 10\ndata: x\n\n"},
       {"x"}},
      {"a blank line without data is no event", {"\n\n: ping\n\ndata: x\n\n"}, {"x"}},
      {"a field without a colon", {"data\n\n"}, {""}},
      {"an event never finished is dropped", {"data: x\n\ndata: half"}, {"x"}},
      {"byte order mark first",
       {"\xEF\xBB",
        "\xBF"
        "data: x\n\n"},
       {"x"}},
      {"the done marker", {"data: [DONE]\n\n"}, {"[DONE]"}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    SseParser parser;
    std::vector<std::string> events;
    for (const auto& piece : test.pieces) {
      // The callback always returns true here, so every feed must report Continue.
      EXPECT_EQ(parser.feed(piece,
                            [&](std::string_view data) {
                              events.emplace_back(data);
                              return true;
                            }),
                SseParser::Fed::Continue);
    }
    EXPECT_EQ(events, test.events);
  }
}

// Once the callback returns false, feed reports Stopped, and the rest of that chunk ("b") is never
// delivered. Every later feed also reports Stopped without calling the callback again.
TEST(SseParser, StopsWhenToldAndReadsNothingMore) {
  SseParser parser;
  std::vector<std::string> events;
  auto take = [&](std::string_view data) {
    events.emplace_back(data);
    return data != "stop";
  };
  EXPECT_EQ(parser.feed("data: a\n\ndata: stop\n\ndata: b\n\n", take), SseParser::Fed::Stopped);
  EXPECT_EQ(parser.feed("data: c\n\n", take), SseParser::Fed::Stopped);
  EXPECT_EQ(events, (std::vector<std::string>{"a", "stop"}));
}

// The parser is built with a 64-byte limit. "data: " plus 100 bytes is 106 bytes with no line end,
// so it exceeds the limit and reports Overflow instead of buffering forever.
TEST(SseParser, AnEndlessLineOverflows) {
  SseParser parser(64);
  EXPECT_EQ(parser.feed("data: " + std::string(100, 'x'), [](std::string_view) { return true; }),
            SseParser::Fed::Overflow);
}

// A retry_after of nullopt means no Retry-After header. A retry_after_ms of nullopt means no wait
// could be derived from it.
struct ResponseCase {
  long status;
  std::string body;
  std::optional<std::string> retry_after;
  std::string cause;
  std::string error_code;
  std::string sentence;
  std::optional<std::int64_t> retry_after_ms;
};

// The body is examined before the status class. A 500 or 400 whose message says the model is
// missing maps to model_not_found, naming "m1". A context-length code or message maps to too_long.
// Only the remaining 4xx become provider_rejected, 5xx provider_transient, and 3xx not_compatible
// naming the host "h:1". For 429, Retry-After is read either as seconds ("7" gives 7000 ms) or as
// an HTTP-date measured from kNow. The date here lies 40 seconds later, giving 40000. Unparsable
// text falls back to "a moment" with no wait.
TEST(ChatFailure, ResponsesMapToCodesAndSentences) {
  constexpr std::int64_t kNow = 1'700'000'000;  // 2023-11-14T22:13:20Z
  const std::vector<ResponseCase> cases{
      {401,
       "",
       {},
       "refused_key",
       "provider_rejected",
       "The model service refused the API key.",
       {}},
      {403,
       "{}",
       {},
       "refused_key",
       "provider_rejected",
       "The model service refused the API key.",
       {}},
      {404,
       "",
       {},
       "model_not_found",
       "no_eligible_route",
       "The model m1 is not on this server.",
       {}},
      {400,
       R"({"error":{"message":"model \"m1\" does not exist"}})",
       {},
       "model_not_found",
       "no_eligible_route",
       "The model m1 is not on this server.",
       {}},
      {500,
       R"({"error":"model 'm1' not found, try pulling it first"})",
       {},
       "model_not_found",
       "no_eligible_route",
       "The model m1 is not on this server.",
       {}},
      {429, "", "7", "busy", "provider_transient",
       "The model service is busy; try again in 7 seconds.", 7000},
      {429, "", "Tue, 14 Nov 2023 22:14:00 GMT", "busy", "provider_transient",
       "The model service is busy; try again in 40 seconds.", 40000},
      {429,
       "",
       {},
       "busy",
       "provider_transient",
       "The model service is busy; try again in a moment.",
       {}},
      {429,
       "",
       "soon",
       "busy",
       "provider_transient",
       "The model service is busy; try again in a moment.",
       {}},
      {413,
       "",
       {},
       "too_long",
       "oversize_request",
       "The question and its sources are too long for this model.",
       {}},
      {400,
       R"({"error":{"message":"x","code":"context_length_exceeded"}})",
       {},
       "too_long",
       "oversize_request",
       "The question and its sources are too long for this model.",
       {}},
      {400,
       R"({"error":{"message":"the request exceeds the available context size"}})",
       {},
       "too_long",
       "oversize_request",
       "The question and its sources are too long for this model.",
       {}},
      {400,
       R"({"error":{"message":"bad temperature"}})",
       {},
       "http_error",
       "provider_rejected",
       "The model server refused the question (HTTP 400).",
       {}},
      {422,
       "not json",
       {},
       "http_error",
       "provider_rejected",
       "The model server refused the question (HTTP 422).",
       {}},
      {503,
       "",
       {},
       "http_error",
       "provider_transient",
       "The model server failed (HTTP 503). You can ask again.",
       {}},
      {302,
       "",
       {},
       "not_compatible",
       "schema_violation",
       "The server at h:1 does not answer like a chat-completions server.",
       {}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(std::to_string(test.status) + " " + test.body);
    const ChatFailure failure =
        failure_from_response(test.status, test.body, test.retry_after, "m1", "h:1", kNow);
    EXPECT_EQ(cause_code(failure.cause), test.cause);
    EXPECT_EQ(failure.error_code, test.error_code);
    EXPECT_EQ(failure.sentence, test.sentence);
    EXPECT_EQ(failure.retry_after_ms, test.retry_after_ms);
  }
}

// retryable judges the error_code string alone. Timeouts, transient provider failures and an
// unavailable route may be retried. Rejections, deadline overruns, schema problems, a missing
// model and oversize requests may not.
TEST(ChatFailure, OnlyTransientCodesAreRetryable) {
  for (std::string_view code : {"provider_timeout", "provider_transient", "route_unavailable"}) {
    EXPECT_TRUE(retryable(code)) << code;
  }
  for (std::string_view code : {"provider_rejected", "deadline_exceeded", "schema_violation",
                                "no_eligible_route", "oversize_request"}) {
    EXPECT_FALSE(retryable(code)) << code;
  }
}

// Each piece holds at most the limit in bytes and ends on a character boundary. With "a€b" and a
// limit of 3, taking "a" plus two bytes of the three-byte "€" would split it. So "a" stands alone,
// "€" fills the next piece, and "b" follows.
TEST(AnswerText, LongTextIsCutBetweenCharacters) {
  // "é" is two bytes: a limit of 3 would split the second one.
  EXPECT_EQ(split_utf8("éé", 3), (std::vector<std::string_view>{"é", "é"}));
  EXPECT_EQ(split_utf8("abcdef", 4), (std::vector<std::string_view>{"abcd", "ef"}));
  EXPECT_EQ(split_utf8("a€b", 3), (std::vector<std::string_view>{"a", "€", "b"}));
  EXPECT_TRUE(split_utf8("", 4).empty());
  // Twice the limit plus 5 bytes gives two full pieces and a 5-byte remainder.
  const std::string long_text(kMaxDeltaBytes * 2 + 5, 'x');
  const auto pieces = split_utf8(long_text, kMaxDeltaBytes);
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_EQ(pieces[2].size(), 5u);
}

}  // namespace
}  // namespace tavo::model
