// Wisp's request as the native side receives it: checked again before anything is sent
// (exact fields, identifiers, size limits, forbidden keys), and turned into the messages
// and body of a chat-completions call.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace tavo::model {

struct ContextItem {
  std::string label;
  std::string text;
};

struct WispRequest {
  std::string run_id;
  std::string output_schema_id;
  int deadline_ms = 0;
  int max_output_tokens = 0;
  std::vector<ContextItem> items;
};

enum class RequestProblem { Invalid, Oversize };

struct RequestRefusal {
  RequestProblem problem = RequestProblem::Invalid;
  std::string run_id;  // the request's own, or "uncorrelated" when it has no valid one
};

inline constexpr std::size_t kMaxRequestBytes = 262144;
inline constexpr std::size_t kMaxItems = 64;
inline constexpr std::size_t kMaxItemBytes = 32768;
inline constexpr std::size_t kMaxLabelLength = 64;
inline constexpr std::string_view kUncorrelatedRunId = "uncorrelated";

// The same checks the page makes, in the same order: forbidden keys, then fields, then the
// whole size.
std::expected<WispRequest, RequestRefusal> check_request(const nlohmann::ordered_json& value);

// 1–128 letters, digits, ".", "_", ":" or "-".
bool is_identifier(std::string_view text);

struct ChatMessage {
  std::string role;  // "system", "user", "assistant"
  std::string content;

  bool operator==(const ChatMessage&) const = default;
};

inline constexpr std::string_view kSystemInstruction =
    "You are Wisp, the writing assistant in TAVO. You help a writer think about their own "
    "writing. Answer in plain prose, paragraphs separated by a blank line, without headings, "
    "lists or tables. When sources are given below, use only what they say about the writer's "
    "documents and name a source by its label when you draw on it.";

// Earlier turns (turn-<n>-you / turn-<n>-wisp, oldest first) as user and assistant
// messages, the sources (src-<n>) in one system message after the instruction, and the
// question ("request" with sources, "message" without) last. Any other label, a question
// of the wrong kind or none at all is Invalid.
std::expected<std::vector<ChatMessage>, RequestProblem> chat_messages(
    const std::vector<ContextItem>& items);

// {"model", "stream": true, "max_tokens", "messages"} as compact JSON.
std::string chat_body(std::string_view model, int max_tokens,
                      const std::vector<ChatMessage>& messages);

}  // namespace tavo::model
