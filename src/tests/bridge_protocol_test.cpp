/*
 * Tests the bridge between the window and its page: the per-run token, the injected script that
 * carries it, the parsing of calls from the page against that token, and the JSON answer envelope.
 */
#include "window/bridge_protocol.h"

#include <gtest/gtest.h>

#include <string>

namespace tavo::desktop {
namespace {

using Json = nlohmann::ordered_json;

TEST(BridgeToken, IsFreshRandomHexEveryRun) {
  const std::string first = new_bridge_token();
  const std::string second = new_bridge_token();
  // 64 lowercase hexadecimal characters, and two calls give different tokens.
  EXPECT_EQ(first.size(), 64u);
  EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(first, second);
}

TEST(BridgeScript, CarriesTheTokenOnce) {
  const std::string token = new_bridge_token();
  const std::string script = bridge_script(token);
  EXPECT_NE(script.find(token), std::string::npos);
  // find equal to rfind means the token appears exactly once, and the @TOKEN@ placeholder is gone.
  EXPECT_EQ(script.find(token), script.rfind(token));
  EXPECT_EQ(script.find("@TOKEN@"), std::string::npos);
  EXPECT_NE(script.find(kBridgeGlobal), std::string::npos);
}

TEST(BridgeCall, AcceptsCallsCarryingTheToken) {
  const std::string token = new_bridge_token();
  auto call = parse_bridge_call(
      Json{{"token", token}, {"command", "updates_check"}, {"args", {{"a", 1}}}}.dump(), token);
  ASSERT_TRUE(call.has_value());
  EXPECT_EQ(call->command, "updates_check");
  EXPECT_EQ(call->args, (Json{{"a", 1}}));

  auto without_args =
      parse_bridge_call(Json{{"token", token}, {"command", "editor_confirm_exit"}}.dump(), token);
  ASSERT_TRUE(without_args.has_value());
  // A call without args gets an empty object.
  EXPECT_EQ(without_args->args, Json::object());
}

TEST(BridgeCall, RefusesEverythingElse) {
  const std::string token = new_bridge_token();
  std::string other = token;
  // Changes only the last character, so the token keeps its length but differs.
  other.back() = other.back() == 'a' ? 'b' : 'a';
  // Covers a missing, wrong, shorter, longer, empty or non-string token; a missing or non-string
  // command; an array; bare text; an empty message; and cut-off JSON. All of them must give the
  // same refusal text.
  const std::string cases[] = {
      Json{{"command", "updates_check"}}.dump(),
      Json{{"token", other}, {"command", "updates_check"}}.dump(),
      Json{{"token", token.substr(1)}, {"command", "updates_check"}}.dump(),
      Json{{"token", token + "0"}, {"command", "updates_check"}}.dump(),
      Json{{"token", ""}, {"command", "updates_check"}}.dump(),
      Json{{"token", 7}, {"command", "updates_check"}}.dump(),
      Json{{"token", token}}.dump(),
      Json{{"token", token}, {"command", 3}}.dump(),
      Json::array({token, "updates_check"}).dump(),
      "updates_check",
      "",
      "{\"token\": \"" + token + "\", \"command\": ",
  };
  for (const std::string& message : cases) {
    auto call = parse_bridge_call(message, token);
    ASSERT_FALSE(call.has_value()) << message;
    EXPECT_EQ(call.error(), kRefusedCallText);
  }
}

TEST(AnswerEnvelope, CarriesValueOrFailure) {
  EXPECT_EQ(Json::parse(answer_envelope(true, nullptr)), (Json{{"ok", true}, {"value", nullptr}}));
  Json failure{{"code", "vault_unavailable"}, {"detail", "x"}};
  EXPECT_EQ(Json::parse(answer_envelope(false, failure)),
            (Json{{"ok", false}, {"error", failure}}));
  EXPECT_EQ(Json::parse(answer_envelope(false, "text")), (Json{{"ok", false}, {"error", "text"}}));
  // Text that is not valid UTF-8 (a file name, say) still produces an answer.
  const std::string envelope = answer_envelope(true, std::string("bad \xff byte"));
  // Only checks that the envelope is still valid JSON, not how the byte is carried.
  EXPECT_TRUE(Json::accept(envelope));
}

}  // namespace
}  // namespace tavo::desktop
