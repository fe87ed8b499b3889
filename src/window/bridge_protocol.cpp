/*
 * Defines both sides of the page command bridge. new_bridge_token makes 32 random bytes as 64 hex
 * digits, and bridge_script embeds that token in a page script that posts JSON calls through the
 * WebKit message handler. parse_bridge_call accepts a call only when its token matches, and
 * answer_envelope builds the reply the script unpacks. The script's invoke resolves with value
 * when ok is true and throws error when it is false, so every reply must keep that shape.
 */
#include "bridge_protocol.h"

#include <array>
#include <cstdint>

#include "platform/system.h"

namespace tavo::desktop {
namespace {

// Kept in one piece so the whole page-side contract reads in one place. @TOKEN@ is replaced
// by the run's token (hexadecimal, so it needs no escaping).
constexpr std::string_view kScriptTemplate = R"JS((() => {
  "use strict";
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.tavo;
  if (!channel || window.__TAVO_BRIDGE__) return;
  const token = "@TOKEN@";
  const post = channel.postMessage.bind(channel);
  const noAnswer = "The command bridge gave no answer.";
  const listeners = new Map();

  async function invoke(command, args) {
    const message = JSON.stringify({ token, command: String(command), args: args === undefined ? {} : args });
    const reply = await post(message);
    if (typeof reply !== "string") throw noAnswer;
    let envelope;
    try { envelope = JSON.parse(reply); } catch { throw noAnswer; }
    if (envelope !== null && typeof envelope === "object") {
      if (envelope.ok === true) return envelope.value;
      if (envelope.ok === false) throw envelope.error;
    }
    throw noAnswer;
  }

  function listen(event, handler) {
    if (typeof handler !== "function") throw new TypeError("listen needs a handler function");
    const name = String(event);
    let entries = listeners.get(name);
    if (!entries) { entries = new Set(); listeners.set(name, entries); }
    const entry = { handler };
    entries.add(entry);
    return () => { entries.delete(entry); };
  }

  function dispatch(name, payload) {
    const entries = listeners.get(name);
    if (!entries) return;
    for (const entry of [...entries]) {
      try { entry.handler(payload); } catch (error) { queueMicrotask(() => { throw error; }); }
    }
  }

  function deliver(event, payloadText) {
    let payload;
    try { payload = JSON.parse(payloadText); } catch { return; }
    dispatch(String(event), payload);
  }

  function emit(event, payload) {
    dispatch(String(event), payload === undefined ? null : JSON.parse(JSON.stringify(payload)));
  }

  Object.defineProperty(window, "__TAVO_BRIDGE__", {
    value: Object.freeze({ invoke, listen, emit, deliver }),
    enumerable: false, configurable: false, writable: false,
  });
})();
)JS";

std::string hex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (std::uint8_t byte : bytes) {
    // Each byte becomes two lowercase digits, high nibble first: 0xA3 gives "a3".
    out.push_back(kDigits[byte >> 4]);
    out.push_back(kDigits[byte & 15]);
  }
  return out;
}

// Compares in time independent of where the texts first differ.
bool same_token(std::string_view a, std::string_view b) {
  // The early return means only the contents of equal-length texts are compared in constant time.
  if (a.size() != b.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // OR-ing every XOR keeps any nonzero difference, and the loop never stops early.
    difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  }
  return difference == 0;
}

}  // namespace

std::string new_bridge_token() {
  std::array<std::uint8_t, 32> bytes{};
  // The 32 bytes give a 64-character token.
  vault::platform::secure_random(bytes);
  return hex(bytes);
}

std::string bridge_script(std::string_view token) {
  std::string script(kScriptTemplate);
  constexpr std::string_view kMarker = "@TOKEN@";
  // Only the first marker is replaced; the template holds exactly one.
  script.replace(script.find(kMarker), kMarker.size(), token);
  return script;
}

std::expected<BridgeCall, std::string> parse_bridge_call(std::string_view message,
                                                         std::string_view token) {
  // Every rejection gives the same text, so the page cannot tell a wrong token from malformed
  // input.
  const auto refused = std::unexpected(std::string(kRefusedCallText));
  // Parsing without exceptions yields a discarded value on bad input.
  auto json = nlohmann::ordered_json::parse(message, nullptr, false);
  if (json.is_discarded() || !json.is_object()) return refused;
  auto sent_token = json.find("token");
  if (sent_token == json.end() || !sent_token->is_string() ||
      !same_token(sent_token->get_ref<const std::string&>(), token)) {
    return refused;
  }
  auto command = json.find("command");
  if (command == json.end() || !command->is_string()) return refused;
  BridgeCall call;
  call.command = command->get<std::string>();
  auto args = json.find("args");
  // Missing args become an empty object, as the script sends; present args are taken as they are,
  // of any JSON type.
  call.args = args == json.end() ? nlohmann::ordered_json::object() : std::move(*args);
  return call;
}

std::string answer_envelope(bool ok, const nlohmann::ordered_json& value) {
  nlohmann::ordered_json envelope = nlohmann::ordered_json::object();
  envelope["ok"] = ok;
  // Exactly one of value or error is set, with the key chosen by ok.
  envelope[ok ? "value" : "error"] = value;
  // Text from a file may not be valid UTF-8; it must still reach the page as an answer.
  return envelope.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace tavo::desktop
