// One Wisp answer from a model, told as the page's stream events: "started", a "text_delta"
// per piece of text, then exactly one ending ("completed", "cancelled" or "error" with its
// note), or, when the connection breaks first, a last payload with a note and no event.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "chat_exchange.h"
#include "wisp_request.h"

namespace tavo::model {

inline constexpr std::string_view kStreamEvent = "wisp://stream";
inline constexpr std::string_view kThisComputerProfile = "model.this-computer.v1";
inline constexpr std::string_view kServiceProfile = "model.service.v1";
// A stream event may not exceed 64 KiB; a longer piece of text goes out in several.
inline constexpr std::size_t kMaxDeltaBytes = 60000;

struct AnswerPlan {
  WispRequest request;
  Endpoint endpoint;
  std::string model;
  std::vector<ChatMessage> messages;
};

// `{ "runId", "event"?, "note"?, "ended"? }`, as `wisp://stream` carries it.
using PayloadSink = std::function<void(nlohmann::ordered_json payload)>;

// Runs the answer to its end on the calling thread; every run's last payload, and only
// that one, carries "ended": true.
void run_answer(const AnswerPlan& plan, CancelSignal& cancel, const PayloadSink& emit);

// Cuts text into pieces of at most `limit` bytes without splitting a UTF-8 sequence.
std::vector<std::string_view> split_utf8(std::string_view text, std::size_t limit);

}  // namespace tavo::model
