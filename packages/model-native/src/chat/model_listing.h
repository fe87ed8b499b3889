// Asking a model server what it offers (`GET /v1/models`) and whether a model answers
// there (a one-token streaming chat): the Settings page's list and connection test.
#pragma once

#include <chrono>
#include <expected>
#include <string>
#include <vector>

#include "chat_failure.h"
#include "http_transfer.h"
#include "settings/model_address.h"

namespace tavo::model {

// How long a list or a test may stay silent.
inline constexpr std::chrono::milliseconds kProbeDeadline{30000};

// The model ids in the server's order, duplicates and unusable names left out.
std::expected<std::vector<std::string>, ChatFailure> list_models(
    const Endpoint& endpoint, CancelSignal& cancel,
    std::chrono::milliseconds deadline = kProbeDeadline);

// "<model> at <host> is ready." once the model has begun to answer.
std::expected<std::string, ChatFailure> test_model(
    const Endpoint& endpoint, const std::string& model, CancelSignal& cancel,
    std::chrono::milliseconds deadline = kProbeDeadline);

}  // namespace tavo::model
