// The wire format between the page and the native side: the bridge script injected into the
// top frame, the call message it posts, the answer envelope and the per-run token check.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tavo::desktop {

// The name of the script message channel (window.webkit.messageHandlers.<name>).
inline constexpr std::string_view kBridgeChannel = "tavo";
// The page-side object the bridge script defines (read by studio/src/vault/bridge.ts).
inline constexpr std::string_view kBridgeGlobal = "__TAVO_BRIDGE__";
// Answer to a message that does not carry this run's token: a frame other than the main
// page, or anything that is not a call.
inline constexpr std::string_view kRefusedCallText =
    "The command bridge refused a call that did not come from the main page.";

struct BridgeCall {
  std::string command;
  nlohmann::ordered_json args;
};

// A fresh token for this run: 32 random bytes in hexadecimal.
std::string new_bridge_token();

// The script injected at document start into the top frame only. It holds the token in a
// closure and defines the frozen bridge object with invoke, listen, emit and deliver.
std::string bridge_script(std::string_view token);

// Parses a posted call: a JSON object text with this run's "token", a text "command" and
// optional "args". Anything else is refused (the error is kRefusedCallText).
std::expected<BridgeCall, std::string> parse_bridge_call(std::string_view message,
                                                         std::string_view token);

// {"ok": true, "value": …} or {"ok": false, "error": …}, as the bridge script reads it.
std::string answer_envelope(bool ok, const nlohmann::ordered_json& value);

// The body run in the top frame to deliver an event; `event` and `payload` (JSON text) are
// passed as arguments so nothing is spliced into the source.
inline constexpr std::string_view kDeliverEventBody =
    "const bridge = window.__TAVO_BRIDGE__; if (bridge) bridge.deliver(event, payload);";

}  // namespace tavo::desktop
