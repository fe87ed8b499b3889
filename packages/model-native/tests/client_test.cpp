// The model client against the chat-completions test server: each way an answer can go
// (in order, slowly, refused, busy, failing, too long, unknown model, cut, unreadable,
// stopped, silent past its deadline, unreachable), the model list and the connection
// test, and what is sent: exactly the request's texts, and a key only to its own address.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "chat/answer_run.h"
#include "chat/model_listing.h"
#include "chat_server.h"
#include "messages/model_messages.h"
#include "settings/model_keys.h"

namespace tavo::model {
namespace {

using Json = nlohmann::ordered_json;
using testing::ChatServer;

// Builds an endpoint on the this-computer route for the test server's own base URL. No key is
// looked up for this route.
Endpoint this_computer(const ChatServer& server) {
  return Endpoint{Route::ThisComputer, *parse_address(server.base_url(), Route::ThisComputer)};
}

Endpoint service_at(const std::string& address) {
  return Endpoint{Route::Service, *parse_address(address, Route::Service)};
}

// "run-1" is the run id that expect_well_formed requires everywhere. The 256 comes back in the
// body as max_tokens. The deadline is lowered to 30 ms only in the silence test.
WispRequest request_with(std::vector<ContextItem> items, int deadline_ms = 120000) {
  return WispRequest{"run-1", "conversation.turn.v1", deadline_ms, 256, std::move(items)};
}

// The default request is a lone "message" item, which chat_messages accepts as a question alone.
AnswerPlan plan_for(const Endpoint& endpoint, const std::string& model,
                    WispRequest request = request_with({{"message", "What next?"}})) {
  auto messages = chat_messages(request.items);
  EXPECT_TRUE(messages.has_value());
  return AnswerPlan{std::move(request), endpoint, model,
                    messages.value_or(std::vector<ChatMessage>{})};
}

// Collects payloads from the run's thread and lets the test wait for them.
class Payloads {
 public:
  // The lambda captures this, so the Payloads must outlive the run. Each payload is appended under
  // the lock, and every waiter is woken.
  PayloadSink sink() {
    return [this](Json payload) {
      std::lock_guard lock(mutex_);
      payloads_.push_back(std::move(payload));
      changed_.notify_all();
    };
  }
  std::vector<Json> all() const {
    std::lock_guard lock(mutex_);
    return payloads_;
  }
  // Waits at most 30 seconds. A failed ASSERT here returns only from this helper, so the calling
  // test goes on and fails on later checks.
  void wait_for(std::size_t count) {
    std::unique_lock lock(mutex_);
    ASSERT_TRUE(changed_.wait_for(lock, std::chrono::seconds(30),
                                  [&] { return payloads_.size() >= count; }));
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Json> payloads_;
};

// The stream's own rules, whatever the scenario: the run id everywhere, sequences 0, 1, 2 …,
// "started" first, and exactly one payload marked ended, the last.
void expect_well_formed(const std::vector<Json>& payloads, const std::string& profile) {
  ASSERT_FALSE(payloads.empty());
  std::int64_t expected_sequence = 0;
  for (std::size_t i = 0; i < payloads.size(); ++i) {
    const Json& payload = payloads[i];
    EXPECT_EQ(payload["runId"], "run-1");
    EXPECT_EQ(payload.contains("ended"), i + 1 == payloads.size()) << payload.dump();
    // A payload without an event, such as a cut stream's closing note, is skipped. Sequence
    // numbers therefore count events only.
    if (!payload.contains("event")) continue;
    const Json& event = payload["event"];
    EXPECT_EQ(event["schemaVersion"], 1);
    EXPECT_EQ(event["runId"], "run-1");
    EXPECT_EQ(event["sequence"], expected_sequence++);
  }
  EXPECT_EQ(payloads.front()["event"]["type"], "started");
  EXPECT_EQ(payloads.front()["event"]["routePrivacyProfileId"], profile);
  EXPECT_EQ(payloads.front()["event"]["outputSchemaId"], "conversation.turn.v1");
}

std::vector<std::string> texts_of(const std::vector<Json>& payloads) {
  std::vector<std::string> texts;
  for (const Json& payload : payloads) {
    if (payload.contains("event") && payload["event"]["type"] == "text_delta") {
      texts.push_back(payload["event"]["text"]);
    }
  }
  return texts;
}

// Reads the payloads as soon as run_answer returns, with a CancelSignal that never fires. It
// relies on run_answer delivering every payload before it returns.
std::vector<Json> answer(const AnswerPlan& plan) {
  Payloads payloads;
  CancelSignal cancel;
  run_answer(plan, cancel, payloads.sink());
  return payloads.all();
}

class ModelClient : public ::testing::Test {
 protected:
  // Each test gets a fresh server, so records() holds only that test's requests.
  std::unique_ptr<ChatServer> server = ChatServer::start();
  // The host as the notes print it: no scheme, just address and port.
  std::string host() const { return "127.0.0.1:" + std::to_string(server->port()); }
};

TEST_F(ModelClient, DeltasArriveInOrderAndTheAnswerCompletes) {
  const auto payloads = answer(plan_for(this_computer(*server), "steady"));
  expect_well_formed(payloads, "model.this-computer.v1");
  // The server's first chunk carries only the role and an empty text: no event for it.
  EXPECT_EQ(texts_of(payloads), (std::vector<std::string>{"First line.", "\n\n", "Second line.",
                                                          "\n\n", "Third line."}));
  EXPECT_EQ(payloads.back()["event"]["type"], "completed");
  EXPECT_FALSE(payloads.back().contains("note"));

  const auto records = server->records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0]["method"], "POST");
  EXPECT_EQ(records[0]["path"], "/v1/chat/completions");
  // The this-computer route sends no Authorization header.
  EXPECT_FALSE(records[0]["authorization"]["sent"].get<bool>());
  const auto body = nlohmann::json::parse(records[0]["body"].get<std::string>());
  EXPECT_EQ(body["model"], "steady");
  EXPECT_EQ(body["stream"], true);
  EXPECT_EQ(body["max_tokens"], 256);
}

TEST_F(ModelClient, SlowTokensAreAllKept) {
  const auto payloads = answer(plan_for(this_computer(*server), "slow"));
  expect_well_formed(payloads, "model.this-computer.v1");
  const auto texts = texts_of(payloads);
  ASSERT_EQ(texts.size(), 10u);
  EXPECT_EQ(texts.front(), "Slow 1. ");
  EXPECT_EQ(texts.back(), "Slow 10. ");
  EXPECT_EQ(payloads.back()["event"]["type"], "completed");
}

struct RefusalCase {
  std::string model;
  std::string code;
  bool retryable;
  std::optional<std::int64_t> retry_after_ms;
  std::string note;
};

TEST_F(ModelClient, RefusalsEndWithTheirErrorRecordAndSentence) {
  // Each model name selects a scenario on the test server. For the 429 case, the server's wait of
  // 7 seconds reaches the error record as retryAfterMs 7000.
  const std::vector<RefusalCase> cases{
      {"error-401", "provider_rejected", false, std::nullopt,
       "The model service refused the API key."},
      {"error-429", "provider_transient", true, 7000,
       "The model service is busy; try again in 7 seconds."},
      {"error-500", "provider_transient", true, std::nullopt,
       "The model server failed (HTTP 500). You can ask again."},
      {"too-long", "oversize_request", false, std::nullopt,
       "The question and its sources are too long for this model."},
      {"no-such-model", "no_eligible_route", false, std::nullopt,
       "The model no-such-model is not on this server."},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.model);
    const auto payloads = answer(plan_for(this_computer(*server), test.model));
    expect_well_formed(payloads, "model.this-computer.v1");
    // Only "started" and the error arrive, because no text comes before a refusal.
    ASSERT_EQ(payloads.size(), 2u);
    const Json& error = payloads.back()["event"]["error"];
    EXPECT_EQ(payloads.back()["event"]["type"], "error");
    EXPECT_EQ(error["schemaVersion"], 1);
    EXPECT_EQ(error["code"], test.code);
    EXPECT_EQ(error["runId"], "run-1");
    EXPECT_EQ(error["retryable"], test.retryable);
    // retryAfterMs is present exactly when the server gave a wait.
    EXPECT_EQ(error.contains("retryAfterMs"), test.retry_after_ms.has_value());
    if (test.retry_after_ms) {
      EXPECT_EQ(error["retryAfterMs"], *test.retry_after_ms);
    }
    EXPECT_EQ(payloads.back()["note"], test.note);
  }
}

TEST_F(ModelClient, ACutStreamEndsWithANoteAndNoEvent) {
  const auto payloads = answer(plan_for(this_computer(*server), "cut"));
  expect_well_formed(payloads, "model.this-computer.v1");
  EXPECT_EQ(texts_of(payloads), (std::vector<std::string>{"Half of ", "an answer"}));
  const Json& last = payloads.back();
  EXPECT_FALSE(last.contains("event")) << last.dump();
  EXPECT_EQ(last["ended"], true);
  // Checks both the message helper and the literal sentence, so neither can drift from the other.
  EXPECT_EQ(last["note"], messages::connection_broke(host()));
  EXPECT_EQ(last["note"], "The connection to " + host() + " broke before the answer finished.");
}

TEST_F(ModelClient, AMalformedEventStopsTheAnswerThere) {
  const auto payloads = answer(plan_for(this_computer(*server), "malformed"));
  expect_well_formed(payloads, "model.this-computer.v1");
  // The server sends a good delta after the bad one; it must not be read.
  EXPECT_EQ(texts_of(payloads), (std::vector<std::string>{"Before the fault."}));
  EXPECT_EQ(payloads.back()["event"]["type"], "error");
  EXPECT_EQ(payloads.back()["event"]["error"]["code"], "schema_violation");
  EXPECT_EQ(payloads.back()["event"]["error"]["retryable"], false);
  EXPECT_EQ(payloads.back()["note"],
            "The model sent something TAVO could not read, so the answer stops there.");
}

TEST_F(ModelClient, StoppingAnEndlessAnswerCancelsOnceAndClosesTheConnection) {
  // The endless model never finishes on its own, so the run has its own thread and the test stops
  // it through cancel.
  Payloads payloads;
  CancelSignal cancel;
  std::jthread run(
      [&] { run_answer(plan_for(this_computer(*server), "endless"), cancel, payloads.sink()); });
  payloads.wait_for(3);  // started and two deltas: the stream is flowing
  // Exactly one transfer is open mid-stream. The same count is checked again after cancelling,
  // where it must be zero.
  EXPECT_EQ(testing::open_client_connections(server->port()), 1);
  cancel.cancel();
  cancel.cancel();  // a second stop changes nothing
  run.join();

  const auto all = payloads.all();
  expect_well_formed(all, "model.this-computer.v1");
  EXPECT_EQ(all.back()["event"]["type"], "cancelled");
  // Counts the ending events, which must be exactly one even after two cancel calls.
  int endings = 0;
  for (const Json& payload : all) {
    const std::string type = payload["event"]["type"];
    endings += type == "cancelled" || type == "completed" || type == "error";
  }
  EXPECT_EQ(endings, 1);
  // The transfer is gone, not left reading in the background.
  EXPECT_EQ(testing::open_client_connections(server->port()), 0);
}

TEST_F(ModelClient, SilenceLongerThanTheDeadlineStopsTheAnswer) {
  // The slow model waits 300 ms before each delta; the deadline is a tenth of that.
  const auto payloads =
      answer(plan_for(this_computer(*server), "slow", request_with({{"message", "Hm?"}}, 30)));
  expect_well_formed(payloads, "model.this-computer.v1");
  EXPECT_TRUE(texts_of(payloads).empty());
  EXPECT_EQ(payloads.back()["event"]["error"]["code"], "deadline_exceeded");
  EXPECT_EQ(payloads.back()["event"]["error"]["retryable"], false);
  EXPECT_EQ(payloads.back()["note"], "The model took too long to answer, so Wisp stopped.");
}

// Leaving sin_port at 0 lets the system choose a free loopback port. getsockname then reads back
// which port it chose.
int closed_port() {
  const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(socket);  // bound, never listened on: connections are refused
  // ntohs converts the port from network byte order.
  return ntohs(address.sin_port);
}

TEST(ModelClientWithoutServer, NobodyListeningIsUnreachable) {
  const std::string address = "http://127.0.0.1:" + std::to_string(closed_port());
  const auto payloads = answer(plan_for(
      Endpoint{Route::ThisComputer, *parse_address(address, Route::ThisComputer)}, "steady"));
  expect_well_formed(payloads, "model.this-computer.v1");
  EXPECT_EQ(payloads.back()["event"]["error"]["code"], "route_unavailable");
  EXPECT_EQ(payloads.back()["event"]["error"]["retryable"], true);
  EXPECT_EQ(payloads.back()["note"],
            "Wisp could not reach the model at " + address.substr(7) + ".");
}

// The body carries the instruction and exactly the items given, and nothing else.
TEST_F(ModelClient, TheBodyHoldsExactlyTheRequestsTexts) {
  // The "echo" model streams back only the final question, which shows which item the server took
  // as the question.
  const auto request = request_with({{"turn-1-you", "Earlier question"},
                                     {"turn-1-wisp", "Earlier answer"},
                                     {"request", "Is the ending earned?"},
                                     {"src-1", "Chapter one, as written."},
                                     {"src-2", "Notes on the ending."}});
  const auto payloads = answer(plan_for(this_computer(*server), "echo", request));
  EXPECT_EQ(texts_of(payloads), (std::vector<std::string>{"Is the ending earned?"}));

  const auto records = server->records();
  ASSERT_EQ(records.size(), 1u);
  const auto body = nlohmann::json::parse(records[0]["body"].get<std::string>());
  // Object keys are collected and sorted, so the check ignores order and demands exactly four
  // keys.
  std::vector<std::string> keys;
  for (const auto& [key, value] : body.items()) keys.push_back(key);
  std::ranges::sort(keys);
  EXPECT_EQ(keys, (std::vector<std::string>{"max_tokens", "messages", "model", "stream"}));
  // Sources are appended to the system instruction as "[label]" blocks separated by blank lines.
  // Earlier turns alternate user and assistant, and the question comes last.
  const nlohmann::json expected = nlohmann::json::array(
      {{{"role", "system"},
        {"content", std::string(kSystemInstruction) +
                        "\n\n[src-1]\nChapter one, as written.\n\n[src-2]\nNotes on the ending."}},
       {{"role", "user"}, {"content", "Earlier question"}},
       {{"role", "assistant"}, {"content", "Earlier answer"}},
       {{"role", "user"}, {"content", "Is the ending earned?"}}});
  EXPECT_EQ(body["messages"], expected);
}

class KeyedModelClient : public ::testing::Test {
 protected:
  // This server accepts only "sk-test-key".
  std::unique_ptr<ChatServer> server = ChatServer::start("sk-test-key");
  // Forgets the key for the server's address after each test, so a key kept for this run cannot
  // reach another test in the same process.
  void TearDown() override { forget_key(*parse_address(server->base_url(), Route::Service)); }
};

// A key kept for one address goes to that address only: the same server under another
// address (localhost instead of 127.0.0.1) has no key, and nothing is sent to it.
TEST_F(KeyedModelClient, TheKeyGoesOnlyToTheAddressItWasKeptFor) {
  const Endpoint keyed = service_at(server->base_url());
  ASSERT_TRUE(keep_key(keyed.address, "sk-test-key", KeyPlace::ThisRun).has_value());

  auto payloads = answer(plan_for(keyed, "echo"));
  expect_well_formed(payloads, "model.service.v1");
  EXPECT_EQ(payloads.back()["event"]["type"], "completed");
  auto records = server->records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_TRUE(records[0]["authorization"]["sent"].get<bool>());
  EXPECT_TRUE(records[0]["authorization"]["matched"].get<bool>());
  // The record notes only whether a key was sent and whether it matched; the key text itself never
  // appears in it.
  EXPECT_EQ(records[0].dump().find("sk-test-key"), std::string::npos);

  const Endpoint other = service_at("http://localhost:" + std::to_string(server->port()));
  payloads = answer(plan_for(other, "echo"));
  EXPECT_EQ(payloads.back()["event"]["error"]["code"], "no_eligible_route");
  EXPECT_EQ(payloads.back()["note"], "Wisp has no API key for localhost:" +
                                         std::to_string(server->port()) + ". Add one in Settings.");
  // The missing key is caught before any request goes out.
  EXPECT_EQ(server->records().size(), 1u);  // nothing went out

  // The same address as a model on this computer never sends the key either.
  payloads = answer(plan_for(this_computer(*server), "echo"));
  records = server->records();
  ASSERT_EQ(records.size(), 2u);
  // Under the this-computer route no key is sent, so the keyed server answers 401, which arrives
  // as provider_rejected.
  EXPECT_FALSE(records[1]["authorization"]["sent"].get<bool>());
  EXPECT_EQ(payloads.back()["event"]["error"]["code"], "provider_rejected");
}

TEST_F(KeyedModelClient, ListAndTestUseTheKeyOfTheirAddress) {
  const Endpoint keyed = service_at(server->base_url());
  CancelSignal cancel;
  auto no_key = list_models(keyed, cancel);
  ASSERT_FALSE(no_key.has_value());
  EXPECT_EQ(cause_code(no_key.error().cause), "no_key");

  // A wrong key does reach the server and is refused there. A later keep_key for the same address
  // then replaces it.
  ASSERT_TRUE(keep_key(keyed.address, "not-the-key", KeyPlace::ThisRun).has_value());
  auto refused = list_models(keyed, cancel);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(cause_code(refused.error().cause), "refused_key");
  EXPECT_EQ(refused.error().sentence, "The model service refused the API key.");

  ASSERT_TRUE(keep_key(keyed.address, "sk-test-key", KeyPlace::ThisRun).has_value());
  auto listed = list_models(keyed, cancel);
  ASSERT_TRUE(listed.has_value()) << listed.error().sentence;
  EXPECT_EQ(listed->front(), "steady");
  // The test server lists ten models with "steady" first.
  EXPECT_EQ(listed->size(), 10u);
  auto ready = test_model(keyed, "steady", cancel);
  ASSERT_TRUE(ready.has_value()) << ready.error().sentence;
  EXPECT_EQ(*ready, "steady at 127.0.0.1:" + std::to_string(server->port()) + " is ready.");
}

struct ProbeCase {
  std::string model;
  std::string cause;
  std::string sentence;
};

TEST_F(ModelClient, TheConnectionTestSaysWhatItFound) {
  // test_model's cause codes differ from run_answer's error codes for the same scenarios: 429 is
  // "busy" here but provider_transient there. The sentences are the same.
  const std::vector<ProbeCase> cases{
      {"error-429", "busy", "The model service is busy; try again in 7 seconds."},
      {"no-such-model", "model_not_found", "The model no-such-model is not on this server."},
      {"error-500", "http_error", "The model server failed (HTTP 500). You can ask again."},
      {"error-401", "refused_key", "The model service refused the API key."},
  };
  CancelSignal cancel;
  for (const auto& test : cases) {
    SCOPED_TRACE(test.model);
    auto result = test_model(this_computer(*server), test.model, cancel);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(cause_code(result.error().cause), test.cause);
    EXPECT_EQ(result.error().sentence, test.sentence);
  }
  // An endless answer proves the model is there with its first piece, and is dropped.
  auto endless = test_model(this_computer(*server), "endless", cancel);
  ASSERT_TRUE(endless.has_value());
  EXPECT_EQ(*endless, "endless at " + host() + " is ready.");
  // After the first piece arrives, the endless stream's connection must already be closed.
  EXPECT_EQ(testing::open_client_connections(server->port()), 0);
}

TEST_F(ModelClient, AServerWithoutTheModelsListIsNotCompatible) {
  CancelSignal cancel;
  auto listed = list_models(this_computer(*server), cancel);
  ASSERT_TRUE(listed.has_value());
  EXPECT_EQ(listed->size(), 10u);

  // The base keeps its path, so requests go under /other/v1/, where the test server has nothing.
  const Endpoint elsewhere{Route::ThisComputer,
                           *parse_address(server->base_url() + "/other", Route::ThisComputer)};
  auto missing = list_models(elsewhere, cancel);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(cause_code(missing.error().cause), "not_compatible");
  EXPECT_EQ(missing.error().sentence,
            "The server at " + host() + " does not answer like a chat-completions server.");
  EXPECT_EQ(server->records().back()["path"], "/other/v1/models");
}

}  // namespace
}  // namespace tavo::model
