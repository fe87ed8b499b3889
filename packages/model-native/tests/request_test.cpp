// Wisp's request checked again on the native side (fields, identifiers, limits, forbidden
// keys at any depth) and its items turned into chat messages, on tables of cases.
#include <gtest/gtest.h>

#include <functional>

#include "chat/wisp_request.h"

namespace tavo::model {
namespace {

using Json = nlohmann::ordered_json;

// A request that check_request accepts. Each case changes one fresh copy of it. The deadline of
// 120000 is the top value accepted (120001 is refused), and 1024 tokens is within the limit (8193
// is refused).
Json valid_request() {
  return Json{{"schemaVersion", 1},
              {"runId", "q1-abc"},
              {"idempotencyKey", "q1-abc-idem"},
              {"taskType", "conversation_turn"},
              {"assistanceForm", "question"},
              {"outputSchemaId", "conversation.turn.v1"},
              {"policyPromptVersion", "policy.2026-08.v1"},
              {"locale", "en-GB"},
              {"routeClass", "local_deterministic"},
              {"providerContext",
               {{"projectionVersion", 1},
                {"items", Json::array({Json{{"label", "message"}, {"text", "Hello?"}}})}}},
              {"deadlineMs", 120000},
              {"maxOutputTokens", 1024},
              {"retentionClass", "none"},
              {"regionClass", "unrestricted"},
              {"cancellationCorrelationId", "q1-abc-cancel"}};
}

// Returns a reference, so cases edit the items in place; operator[] on a non-const Json creates
// missing members.
Json& items_of(Json& request) { return request["providerContext"]["items"]; }

struct RequestCase {
  std::string name;
  std::function<void(Json&)> change;
  std::optional<RequestProblem> problem;  // nullopt: accepted
  // A refusal must carry the request's run id. When runId itself is invalid it carries
  // "uncorrelated" instead, as a non-object request does.
  std::string run_id = "q1-abc";          // the refusal's run id
};

TEST(WispRequestCheck, RefusesWhatThePageWouldRefuse) {
  // The boundary pairs matter here. A 129-character run id is refused. A deadline of 5.0 is
  // accepted but 1.5 is refused, so a whole-number double counts as an integer.
  const std::vector<RequestCase> cases{
      {"as built by the Studio", [](Json&) {}, std::nullopt},
      {"with an evaluation cohort", [](Json& r) { r["evaluationCohort"] = "c.1"; }, std::nullopt},
      {"deadline as 5.0", [](Json& r) { r["deadlineMs"] = 5.0; }, std::nullopt},
      {"an unknown field", [](Json& r) { r["temperature"] = 0.5; }, RequestProblem::Invalid},
      {"a missing field", [](Json& r) { r.erase("locale"); }, RequestProblem::Invalid},
      {"schema version 2", [](Json& r) { r["schemaVersion"] = 2; }, RequestProblem::Invalid},
      {"run id with a space", [](Json& r) { r["runId"] = "q 1"; }, RequestProblem::Invalid,
       "uncorrelated"},
      {"run id of 129 characters", [](Json& r) { r["runId"] = std::string(129, 'a'); },
       RequestProblem::Invalid, "uncorrelated"},
      {"silence as a form", [](Json& r) { r["assistanceForm"] = "silence"; },
       RequestProblem::Invalid},
      {"a bad locale", [](Json& r) { r["locale"] = "english"; }, RequestProblem::Invalid},
      {"an unknown route class", [](Json& r) { r["routeClass"] = "cheap"; },
       RequestProblem::Invalid},
      {"deadline 0", [](Json& r) { r["deadlineMs"] = 0; }, RequestProblem::Invalid},
      {"deadline 120001", [](Json& r) { r["deadlineMs"] = 120001; }, RequestProblem::Invalid},
      {"deadline 1.5", [](Json& r) { r["deadlineMs"] = 1.5; }, RequestProblem::Invalid},
      {"tokens 8193", [](Json& r) { r["maxOutputTokens"] = 8193; }, RequestProblem::Invalid},
      {"tokens as text", [](Json& r) { r["maxOutputTokens"] = "10"; }, RequestProblem::Invalid},
      {"an unknown region", [](Json& r) { r["regionClass"] = "mars"; }, RequestProblem::Invalid},
      {"a forbidden key on top", [](Json& r) { r["apiKey"] = "x"; }, RequestProblem::Invalid},
      {"a forbidden key inside an item", [](Json& r) { items_of(r)[0]["Path"] = "/home/a.md"; },
       RequestProblem::Invalid},
      {"a forbidden key in the context", [](Json& r) { r["providerContext"]["vaultId"] = "v"; },
       RequestProblem::Invalid},
      {"duplicate labels",
       [](Json& r) {
         // Adds a second "message" label, so labels repeat.
         items_of(r).push_back({{"label", "message"}, {"text", "again"}});
       },
       RequestProblem::Invalid},
      {"a label with a slash", [](Json& r) { items_of(r)[0]["label"] = "src/1"; },
       RequestProblem::Invalid},
      {"an item text that is a number", [](Json& r) { items_of(r)[0]["text"] = 5; },
       RequestProblem::Invalid},
      {"projection version 0", [](Json& r) { r["providerContext"]["projectionVersion"] = 0; },
       RequestProblem::Invalid},
      {"65 items",
       [](Json& r) {
         // The original item plus 64 more makes 65 items, which is refused as Oversize rather than
         // Invalid.
         for (int i = 1; i <= 64; ++i) {
           items_of(r).push_back({{"label", "src-" + std::to_string(i)}, {"text", "s"}});
         }
       },
       RequestProblem::Oversize},
      {"an item of 32769 bytes", [](Json& r) { items_of(r)[0]["text"] = std::string(32769, 'x'); },
       RequestProblem::Oversize},
      {"an item of exactly 32768 bytes",
       [](Json& r) { items_of(r)[0]["text"] = std::string(32768, 'x'); }, std::nullopt},
      {"a label of 65 characters", [](Json& r) { items_of(r)[0]["label"] = std::string(65, 'l'); },
       RequestProblem::Oversize},
      {"a whole request over 262144 bytes",
       [](Json& r) {
         // Nine texts of 30000 bytes each add 270000 bytes, over 262144. Each item stays under the
         // 32768-byte item limit and ten items stay within the count limit, so only the
         // whole-request limit can refuse this.
         for (int i = 1; i <= 9; ++i) {
           items_of(r).push_back(
               {{"label", "src-" + std::to_string(i)}, {"text", std::string(30000, 'y')}});
         }
       },
       RequestProblem::Oversize},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    Json request = valid_request();
    test.change(request);
    const auto checked = check_request(request);
    // A request is accepted exactly when the case expects no problem. Only refusals are then
    // checked for their kind and run id.
    ASSERT_EQ(checked.has_value(), !test.problem.has_value());
    if (test.problem) {
      EXPECT_EQ(checked.error().problem, *test.problem);
      EXPECT_EQ(checked.error().run_id, test.run_id);
    }
  }
}

TEST(WispRequestCheck, KeepsWhatTheAnswerNeeds) {
  const auto checked = check_request(valid_request());
  ASSERT_TRUE(checked.has_value());
  EXPECT_EQ(checked->run_id, "q1-abc");
  EXPECT_EQ(checked->output_schema_id, "conversation.turn.v1");
  EXPECT_EQ(checked->deadline_ms, 120000);
  EXPECT_EQ(checked->max_output_tokens, 1024);
  ASSERT_EQ(checked->items.size(), 1u);
  EXPECT_EQ(checked->items[0].text, "Hello?");
  // A top-level array is refused, and a top-level string gets the "uncorrelated" run id because it
  // has none of its own.
  EXPECT_FALSE(check_request(Json::array()).has_value());
  EXPECT_EQ(check_request(Json("text")).error().run_id, "uncorrelated");
}

struct MessagesCase {
  std::string name;
  std::vector<ContextItem> items;
  std::optional<std::vector<ChatMessage>> messages;  // nullopt: refused
};

TEST(ChatMessages, ItemsBecomeMessagesInTheirPlaces) {
  const std::string instruction(kSystemInstruction);
  // Sources are ordered by their number as a number, so src-10 comes after src-2. Turns are
  // ordered by number, with "you" before "wisp". Leading zeros, number 0, unknown roles and a
  // missing or doubled question all make the whole list refused.
  const std::vector<MessagesCase> cases{
      {"a question alone", {{"message", "Q"}}, {{{"system", instruction}, {"user", "Q"}}}},
      {"sources in number order, question last",
       {{"request", "Q"}, {"src-2", "two"}, {"src-1", "one"}, {"src-10", "ten"}},
       {{{"system", instruction + "\n\n[src-1]\none\n\n[src-2]\ntwo\n\n[src-10]\nten"},
         {"user", "Q"}}}},
      {"earlier turns oldest first",
       {{"turn-2-wisp", "A2"},
        {"turn-1-you", "Q1"},
        {"turn-2-you", "Q2"},
        {"turn-1-wisp", "A1"},
        {"message", "Q3"}},
       {{{"system", instruction},
         {"user", "Q1"},
         {"assistant", "A1"},
         {"user", "Q2"},
         {"assistant", "A2"},
         {"user", "Q3"}}}},
      {"an unknown label", {{"message", "Q"}, {"note", "n"}}, std::nullopt},
      {"a source numbered 0", {{"request", "Q"}, {"src-0", "s"}}, std::nullopt},
      {"a source numbered 01", {{"request", "Q"}, {"src-01", "s"}}, std::nullopt},
      {"a turn of nobody", {{"message", "Q"}, {"turn-1-me", "s"}}, std::nullopt},
      {"no question", {{"turn-1-you", "Q1"}}, std::nullopt},
      {"two questions", {{"message", "Q"}, {"request", "R"}}, std::nullopt},
      {"sources with a message", {{"message", "Q"}, {"src-1", "s"}}, std::nullopt},
      {"a request without sources", {{"request", "Q"}}, std::nullopt},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    const auto messages = chat_messages(test.items);
    ASSERT_EQ(messages.has_value(), test.messages.has_value());
    if (messages) {
      EXPECT_EQ(*messages, *test.messages);
    }
  }
}

TEST(ChatMessages, TheBodyCarriesModelStreamLimitAndMessages) {
  const auto body = nlohmann::json::parse(
      chat_body("llama3:8b", 700, {{"system", "S"}, {"user", "Zoë said \"hi\"\n"}}));
  // Compares parsed values, so key order and whitespace are not tested, while the escaped quote,
  // the newline and the non-ASCII letter must survive intact.
  EXPECT_EQ(body, nlohmann::json::parse(R"({"model":"llama3:8b","stream":true,"max_tokens":700,
      "messages":[{"role":"system","content":"S"},{"role":"user","content":"Zoë said \"hi\"\n"}]})"));
}

}  // namespace
}  // namespace tavo::model
