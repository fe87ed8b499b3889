// One streaming chat-completions call: the key (for a service, only the one kept for this
// very address), the event stream read into text deltas, and how the call ended.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <variant>

#include "chat_failure.h"
#include "http_transfer.h"
#include "settings/model_address.h"

namespace tavo::model {

struct ChatCall {
  Endpoint endpoint;
  std::string model;
  std::string body;  // see chat_body
  std::chrono::milliseconds deadline{120000};
};

// How a call ended.
struct Completed {};  // "[DONE]" or a finish_reason
struct Cancelled {};
using ChatEnd = std::variant<Completed, Cancelled, ChatFailure>;

// Receives each non-empty content delta in order; returns false to end the call early
// (which then counts as completed).
using DeltaSink = std::function<bool(std::string_view text)>;

ChatEnd run_chat(const ChatCall& call, CancelSignal& cancel, const DeltaSink& on_delta);

// The headers every call sends; "Authorization: Bearer <key>" only when a key is given.
std::vector<std::string> call_headers(const std::optional<std::string>& key, bool streaming);

}  // namespace tavo::model
