/*
 * Serves the model list and the connection test. list_models fetches the models endpoint into a
 * capped buffer, maps transfer ends and statuses to failures, and reads ids from the "data" array.
 * test_model runs a real streaming chat through run_chat and treats the first text, or any
 * completion, as readiness. Both use the same key rule as a chat: a service endpoint without a
 * stored key fails before any request is made.
 */
#include "model_listing.h"

#include <algorithm>
#include <ctime>
#include <variant>

#include <nlohmann/json.hpp>

#include "chat_exchange.h"
#include "messages/model_messages.h"
#include "settings/model_keys.h"
#include "wisp_request.h"

namespace tavo::model {
namespace {

// Ceiling on the list body; a response larger than 4 MiB is treated as incompatible.
constexpr std::size_t kListLimit = 4 * 1024 * 1024;

}  // namespace

std::expected<std::vector<std::string>, ChatFailure> list_models(
    const Endpoint& endpoint, CancelSignal& cancel, std::chrono::milliseconds deadline) {
  const ModelAddress& address = endpoint.address;
  std::optional<std::string> key;
  if (endpoint.route == Route::Service) {
    key = stored_key(address);
    if (!key) return std::unexpected(no_key(address.host));
  }
  std::string body;
  bool too_big = false;
  const HttpCall call{
      "GET", api_url(address, "models"), call_headers(key, false), {}, address.loopback};
  const TransferOutcome outcome =
      run_transfer(call, cancel, deadline, [&](const Response&, std::string_view bytes) {
        body.append(bytes);
        too_big = body.size() > kListLimit;
        return too_big ? Read::Stop : Read::Progress;
      });
  switch (outcome.end) {
    case TransferEnd::Cancelled:
    // A cancelled list reports the same failure as a timeout.
    case TransferEnd::TimedOut:
      return std::unexpected(timed_out());
    case TransferEnd::Unreachable:
      return std::unexpected(unreachable(address.host));
    case TransferEnd::Broken:
      return std::unexpected(broke(address.host));
    case TransferEnd::Finished:
    case TransferEnd::Stopped:
      break;
  }
  const long status = outcome.response.status;
  // An oversized body, a 404 or a 2xx other than 200 means the server does not offer this listing.
  if (too_big || status == 404 || (status >= 200 && status < 300 && status != 200)) {
    return std::unexpected(not_compatible(address.host));
  }
  // Other statuses are classified from the body with no model name.
  if (status != 200) {
    return std::unexpected(failure_from_response(status, body, outcome.response.retry_after, "",
                                                 address.host,
                                                 static_cast<std::int64_t>(std::time(nullptr))));
  }
  const auto parsed = nlohmann::json::parse(body, nullptr, false);
  auto data = parsed.is_object() ? parsed.find("data") : parsed.end();
  if (!parsed.is_object() || data == parsed.end() || !data->is_array()) {
    return std::unexpected(not_compatible(address.host));
  }
  std::vector<std::string> models;
  for (const auto& entry : *data) {
    // Entries that are not objects or lack a string id are skipped rather than failing the list.
    if (!entry.is_object()) continue;
    auto id = entry.find("id");
    if (id == entry.end() || !id->is_string()) continue;
    auto name = check_model_name(id->get<std::string>());
    // The linear scan keeps the first occurrence, so the server's order is preserved.
    if (name && std::ranges::find(models, *name) == models.end()) models.push_back(*name);
  }
  return models;
}

std::expected<std::string, ChatFailure> test_model(const Endpoint& endpoint,
                                                   const std::string& model, CancelSignal& cancel,
                                                   std::chrono::milliseconds deadline) {
  const std::vector<ChatMessage> messages{{"user", "Reply with the one word: ready."}};
  const ChatCall call{endpoint, model, chat_body(model, 1, messages), deadline};
  // The first piece of text is proof enough; the rest is not waited for.
  const ChatEnd end = run_chat(call, cancel, [](std::string_view) { return false; });
  // Completed covers the sink stopping at the first text, "[DONE]" and a finish_reason.
  if (std::holds_alternative<Completed>(end)) {
    return messages::ready(model, endpoint.address.host);
  }
  // A cancelled test reports the same failure as a timeout.
  if (std::holds_alternative<Cancelled>(end)) return std::unexpected(timed_out());
  ChatFailure failure = std::get<ChatFailure>(end);
  // An unreadable stream means the server is not a compatible chat endpoint.
  if (failure.cause == Cause::Unreadable) failure = not_compatible(endpoint.address.host);
  return std::unexpected(failure);
}

}  // namespace tavo::model
