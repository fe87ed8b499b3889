// The Wisp model commands through the real dispatcher against the chat-completions test
// server: settings and their refusals, starting an answer and its `wisp://stream` events,
// stopping it, the model list and the connection test, what leaves the machine (only the
// texts the request carries, a key only to its own address), and the key in the keyring
// and nowhere under the data folder. Runs inside a private keyring (`with-keyring`).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include "../../packages/vault-native/tests/temp_dir.h"
#include "chat/wisp_request.h"
#include "chat_server.h"
#include "host/headless_host.h"

namespace tavo::desktop {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using model::testing::ChatServer;
using vault::testing::TempDir;

constexpr std::string_view kStream = "wisp://stream";

// A request as the Studio builds one for a model route.
Json studio_request(const std::string& run_id, Json items) {
  // Builds a complete, valid request in which only the run id and the items vary. The idempotency
  // and cancellation keys come from the run id: "r1" gives "r1-idem" and "r1-cancel". Tests break
  // one field of this at a time to reach each refusal.
  return Json{{"schemaVersion", 1},
              {"runId", run_id},
              {"idempotencyKey", run_id + "-idem"},
              {"taskType", "conversation_turn"},
              {"assistanceForm", "question"},
              {"outputSchemaId", "conversation.turn.v1"},
              {"policyPromptVersion", "policy.2026-08.v1"},
              {"locale", "en-GB"},
              {"routeClass", "local_deterministic"},
              {"providerContext", {{"projectionVersion", 1}, {"items", std::move(items)}}},
              {"deadlineMs", 120000},
              {"maxOutputTokens", 1024},
              {"retentionClass", "none"},
              {"regionClass", "unrestricted"},
              {"cancellationCorrelationId", run_id + "-cancel"}};
}

Json question(const std::string& text) {
  return Json::array({Json{{"label", "message"}, {"text", text}}});
}

// `tavo-host`, the program without its window, in a process of its own: lines in, lines out.
class HostProcess {
 public:
  // Copies the current environment, dropping any inherited XDG_DATA_HOME. When bus is given, it
  // also drops any inherited DBUS_SESSION_BUS_ADDRESS. The new values then appear exactly once.
  explicit HostProcess(const std::string& data_home, const char* bus = nullptr) {
    // Made before the fork: the child of a process with threads only calls what is safe.
    std::vector<std::string> settings{"XDG_DATA_HOME=" + data_home};
    if (bus != nullptr) settings.push_back(std::string("DBUS_SESSION_BUS_ADDRESS=") + bus);
    for (char** variable = environ; *variable != nullptr; ++variable) {
      const std::string_view text(*variable);
      if (!text.starts_with("XDG_DATA_HOME=") &&
          !(bus != nullptr && text.starts_with("DBUS_SESSION_BUS_ADDRESS="))) {
        settings.emplace_back(text);
      }
    }
    std::vector<char*> env;
    // env points into the strings of settings, which stay alive until execle in the child and to
    // the end of the constructor in the parent.
    for (auto& setting : settings) env.push_back(setting.data());
    env.push_back(nullptr);
    int to_host[2];
    int from_host[2];
    if (::pipe(to_host) != 0 || ::pipe(from_host) != 0) std::abort();
    pid_ = ::fork();
    if (pid_ < 0) std::abort();
    if (pid_ == 0) {
      ::dup2(to_host[0], STDIN_FILENO);
      ::dup2(from_host[1], STDOUT_FILENO);
      // The child closes all four pipe descriptors after dup2. The child holding no copy of
      // to_host's write end is what lets closing input_ reach the host as end of input.
      for (int fd : {to_host[0], to_host[1], from_host[0], from_host[1]}) ::close(fd);
      ::execle(TAVO_HOST_BINARY, TAVO_HOST_BINARY, nullptr, env.data());
      ::_exit(127);
    }
    ::close(to_host[0]);
    ::close(from_host[1]);
    input_ = ::fdopen(to_host[1], "w");
    output_ = ::fdopen(from_host[0], "r");
  }
  HostProcess(const HostProcess&) = delete;
  HostProcess& operator=(const HostProcess&) = delete;
  // Closes input so the host finishes, then reaps it. It waits rather than kills, relying on the
  // host ending at end of input.
  ~HostProcess() {
    close_input();
    if (output_ != nullptr) std::fclose(output_);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }

  void send(const std::string& id, const std::string& command, const Json& args) {
    const Json line{{"id", id}, {"command", command}, {"args", args}};
    std::fputs((line.dump() + "\n").c_str(), input_);
    std::fflush(input_);
  }
  // The next line written, or nothing once the program has ended.
  std::optional<Json> read() {
    std::string line;
    int c = 0;
    while ((c = std::fgetc(output_)) != EOF && c != '\n') line += static_cast<char>(c);
    if (line.empty() && c == EOF) return std::nullopt;
    return Json::parse(line);
  }
  // The program's input ends: it closes.
  void close_input() {
    if (input_ != nullptr) std::fclose(input_);
    input_ = nullptr;
  }
  int wait() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  FILE* input_ = nullptr;
  FILE* output_ = nullptr;
};

class WispModelCommands : public ::testing::Test {
 protected:
  std::unique_ptr<ChatServer> server = ChatServer::start();
  TempDir data_folder{"tavo-wisp-cmd-data"};
  std::unique_ptr<HeadlessHost> host =
      std::make_unique<HeadlessHost>(DataHomeEnvironment{data_folder.path(), std::nullopt});

  // The host goes first, so it stops before the chat server and the data folder are torn down.
  void TearDown() override { host.reset(); }

  // host->call gives no value for a command it does not know. The EXPECT records that, and the
  // fallback Answer with ok false lets the test carry on and fail on its own checks.
  Answer call(std::string_view command, Json args = Json::object()) {
    auto answer = host->call(command, std::move(args));
    EXPECT_TRUE(answer.has_value()) << command;
    return answer.value_or(Answer{false, "unknown command"});
  }

  // The loopback host and port of the test server, in the form the answers and sentences use.
  std::string host_name() const { return "127.0.0.1:" + std::to_string(server->port()); }

  Json settings(const std::string& mode, const std::string& local_model,
                const std::string& service_address = "", const std::string& service_model = "") {
    // The local address is always the test server's base URL. The service address and model
    // default to empty.
    return Json{{"mode", mode},
                {"thisComputer", {{"address", server->base_url()}, {"model", local_model}}},
                {"service", {{"address", service_address}, {"model", service_model}}}};
  }

  void use_this_computer(const std::string& model) {
    Answer written = call("wisp_model_settings_write", settings("this_computer", model));
    ASSERT_TRUE(written.ok) << written.value.dump();
  }

  // The run's `wisp://stream` payloads once one of them says the run ended.
  std::vector<Json> run_payloads(const std::string& run_id, std::size_t at_least = 0,
                                 int endings = 1) {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < deadline) {
      std::vector<Json> found;
      int ended = 0;
      for (const auto& [name, payload] : host->events()) {
        if (name != kStream || payload["runId"] != run_id) continue;
        found.push_back(payload);
        ended += payload.contains("ended") ? 1 : 0;
      }
      if (ended >= endings || (at_least > 0 && found.size() >= at_least)) return found;
      std::this_thread::sleep_for(10ms);
    }
    ADD_FAILURE() << "the run " << run_id << " did not end";
    return {};
  }

  std::vector<std::string> texts(const std::vector<Json>& payloads) {
    std::vector<std::string> found;
    for (const Json& payload : payloads) {
      if (payload.contains("event") && payload["event"]["type"] == "text_delta") {
        found.push_back(payload["event"]["text"]);
      }
    }
    return found;
  }
};

TEST_F(WispModelCommands, SettingsRoundTripAndRefusals) {
  Answer fresh = call("wisp_model_settings_read");
  ASSERT_TRUE(fresh.ok);
  // These are the settings read before anything has been written.
  EXPECT_EQ(fresh.value, Json::parse(R"({"mode":"written_in_advance",
      "thisComputer":{"address":"http://127.0.0.1:11434","model":""},
      "service":{"address":"","model":"","key":"none"}})"));

  // The trailing path and slash are trimmed on write. The service address with "/v1/" comes back
  // as its bare origin, and base_url() + "/v1/" comes back as base_url().
  Json wanted = settings("this_computer", "steady", "https://api.example.com/v1/", "gpt-4o");
  wanted["thisComputer"]["address"] = server->base_url() + "/v1/";
  Answer written = call("wisp_model_settings_write", wanted);
  ASSERT_TRUE(written.ok) << written.value.dump();
  const Json expected{
      {"mode", "this_computer"},
      {"thisComputer", {{"address", server->base_url()}, {"model", "steady"}}},
      {"service", {{"address", "https://api.example.com"}, {"model", "gpt-4o"}, {"key", "none"}}}};
  EXPECT_EQ(written.value, expected);
  EXPECT_EQ(call("wisp_model_settings_read").value, expected);

  struct Refused {
    Json args;
    std::string sentence_part;
  };
  // Each entry breaks one rule: an unknown mode, an empty local model, a service over plain http,
  // a user name and password in the address, and a local address on another host.
  const std::vector<Refused> refusals{
      {settings("cloud", "steady"), "Choose where Wisp's answers come from"},
      {settings("this_computer", ""), "The model name"},
      {settings("service", "steady", "http://api.example.com", "m"), "The model service's address"},
      {settings("service", "steady", "https://key:pw@api.example.com", "m"),
       "user name or password"},
      {[&] {
         Json local = settings("this_computer", "steady");
         local["thisComputer"]["address"] = "http://10.0.0.8:11434";
         return local;
       }(),
       "The address of the model on this computer"},
  };
  for (const auto& refused : refusals) {
    SCOPED_TRACE(refused.args.dump());
    Answer answer = call("wisp_model_settings_write", refused.args);
    ASSERT_FALSE(answer.ok);
    EXPECT_EQ(answer.value["code"], "invalid_settings");
    EXPECT_NE(answer.value["message"].get<std::string>().find(refused.sentence_part),
              std::string::npos)
        << answer.value.dump();
  }
  // A refused write changes nothing.
  EXPECT_EQ(call("wisp_model_settings_read").value, expected);
  // No write, accepted or refused, may contact the model server.
  EXPECT_TRUE(server->records().empty());
}

TEST_F(WispModelCommands, AnAnswerStreamsInOrderAndEndsOnce) {
  use_this_computer("steady");
  Answer started = call("wisp_answer_start", {{"request", studio_request("r1", question("Go?"))}});
  ASSERT_TRUE(started.ok) << started.value.dump();
  // The start answer names the run, model, route and host before any stream event arrives.
  EXPECT_EQ(started.value, (Json{{"runId", "r1"},
                                 {"model", "steady"},
                                 {"route", "this_computer"},
                                 {"host", host_name()}}));

  const auto payloads = run_payloads("r1");
  ASSERT_FALSE(payloads.empty());
  std::vector<std::string> types;
  // Sequence numbers run from 0 with no gaps, and only the last payload carries "ended".
  for (std::size_t i = 0; i < payloads.size(); ++i) {
    EXPECT_EQ(payloads[i]["event"]["sequence"], i);
    EXPECT_EQ(payloads[i].contains("ended"), i + 1 == payloads.size());
    types.push_back(payloads[i]["event"]["type"]);
  }
  EXPECT_EQ(types, (std::vector<std::string>{"started", "text_delta", "text_delta", "text_delta",
                                             "text_delta", "text_delta", "completed"}));
  EXPECT_EQ(payloads[0]["event"]["routePrivacyProfileId"], "model.this-computer.v1");
  EXPECT_EQ(texts(payloads)[0], "First line.");
  // The run's thread is done: the same run id may start again.
  EXPECT_TRUE(
      call("wisp_answer_start", {{"request", studio_request("r1", question("Again?"))}}).ok);
  // With endings set to 2, run_payloads sees both runs under "r1", so the count is exactly double.
  EXPECT_EQ(run_payloads("r1", 0, 2).size(), 2 * payloads.size());
}

TEST_F(WispModelCommands, StartRefusesBeforeSendingAnything) {
  // No settings have been written yet, so the start is refused as no_model.
  Answer no_model =
      call("wisp_answer_start", {{"request", studio_request("r1", question("Hello?"))}});
  ASSERT_FALSE(no_model.ok);
  EXPECT_EQ(no_model.value["code"], "no_model");

  use_this_computer("steady");
  // Each case breaks one rule of the request: an unknown item label, an extra top-level field, an
  // extra field in an item, a value that is not an object, and an oversize text.
  Json unknown_label = studio_request("r2", Json::array({Json{{"label", "note"}, {"text", "x"}}}));
  Json extra_field = studio_request("r3", question("Hello?"));
  extra_field["temperature"] = 1;
  Json forbidden = studio_request("r4", question("Hello?"));
  forbidden["providerContext"]["items"][0]["filePath"] = "/home/me/diary.md";
  Json oversize = studio_request("r5", question(std::string(32769, 'x')));
  const std::vector<std::pair<Json, std::string>> cases{
      {unknown_label, "invalid_request"}, {extra_field, "invalid_request"},
      {forbidden, "invalid_request"},     {Json("not a request"), "invalid_request"},
      {oversize, "oversize_request"},
  };
  for (const auto& [request, code] : cases) {
    Answer refused = call("wisp_answer_start", {{"request", request}});
    ASSERT_FALSE(refused.ok);
    EXPECT_EQ(refused.value["code"], code) << request.dump().substr(0, 200);
  }
  // None of the refused starts reached the server or emitted a stream event.
  EXPECT_TRUE(server->records().empty());
  for (const auto& [name, payload] : host->events()) EXPECT_NE(name, kStream);
}

TEST_F(WispModelCommands, StopEndsARunningAnswerWithOneCancelled) {
  use_this_computer("endless");
  ASSERT_TRUE(call("wisp_answer_start", {{"request", studio_request("r1", question("More?"))}}).ok);
  // The endless model never ends by itself, so this waits only for three payloads.
  run_payloads("r1", 3);  // started and two deltas
  // A second start under an id that is still running is refused.
  Answer again = call("wisp_answer_start", {{"request", studio_request("r1", question("More?"))}});
  ASSERT_FALSE(again.ok);
  EXPECT_EQ(again.value["code"], "invalid_request");

  Answer stopped = call("wisp_answer_stop", {{"runId", "r1"}});
  ASSERT_TRUE(stopped.ok);
  EXPECT_EQ(stopped.value, nullptr);
  const auto payloads = run_payloads("r1");
  ASSERT_FALSE(payloads.empty());
  EXPECT_EQ(payloads.back()["event"]["type"], "cancelled");
  int endings = 0;
  for (const Json& payload : payloads) endings += payload.contains("ended");
  EXPECT_EQ(endings, 1);
  // After the stop, the host must hold no open connection to the server.
  EXPECT_EQ(model::testing::open_client_connections(server->port()), 0);

  // Stopping again, or a run that never was, is answered the same and sends nothing.
  EXPECT_EQ(call("wisp_answer_stop", {{"runId", "r1"}}).value, nullptr);
  EXPECT_EQ(call("wisp_answer_stop", {{"runId", "never"}}).value, nullptr);
  // A short pause lets any stray event arrive, so an unchanged count shows the repeated stops
  // emitted nothing.
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(run_payloads("r1").size(), payloads.size());
}

// When the program's input ends it closes, and each answer still running ends with its one
// `cancelled` before the process is gone.
TEST_F(WispModelCommands, ClosingTheProgramStopsEveryAnswer) {
  use_this_computer("endless");
  // A separate process using the same data folder picks up the settings written through the
  // fixture's host.
  HostProcess program(data_folder.path());
  for (const char* run : {"a", "b"}) {
    program.send(run, "wisp_answer_start", {{"request", studio_request(run, question("?"))}});
  }
  std::map<std::string, std::vector<Json>> payloads;
  // Only event lines are kept, grouped by their run id; answer lines are ignored.
  auto take = [&](const Json& line) {
    if (line.contains("event")) payloads[line["payload"]["runId"]].push_back(line["payload"]);
  };
  // Both answers flowing: started and a delta each.
  while (payloads["a"].size() < 2 || payloads["b"].size() < 2) {
    auto line = program.read();
    ASSERT_TRUE(line.has_value());
    take(*line);
  }
  program.close_input();
  while (auto line = program.read()) take(*line);
  EXPECT_EQ(program.wait(), 0);
  for (const char* run : {"a", "b"}) {
    SCOPED_TRACE(run);
    const auto& found = payloads[run];
    // At least started, one delta and cancelled per run.
    ASSERT_GE(found.size(), 3u);
    EXPECT_EQ(found.back()["event"]["type"], "cancelled");
    int ended = 0;
    for (const Json& payload : found) ended += payload.contains("ended") ? 1 : 0;
    EXPECT_EQ(ended, 1);
  }
}

TEST_F(WispModelCommands, ListAndTestAnswerWithModelsOrTheFailuresSentence) {
  Answer listed =
      call("wisp_model_list", {{"route", "this_computer"}, {"address", server->base_url()}});
  ASSERT_TRUE(listed.ok) << listed.value.dump();
  // The test server lists 10 models, with "steady" first.
  EXPECT_EQ(listed.value["models"].size(), 10u);
  EXPECT_EQ(listed.value["models"][0], "steady");

  Answer ready =
      call("wisp_model_test",
           {{"route", "this_computer"}, {"address", server->base_url()}, {"model", "steady"}});
  ASSERT_TRUE(ready.ok) << ready.value.dump();
  EXPECT_EQ(ready.value["sentence"], "steady at " + host_name() + " is ready.");

  // The model named error-429 is answered as busy, with a sentence telling the user when to try
  // again.
  Answer busy =
      call("wisp_model_test",
           {{"route", "this_computer"}, {"address", server->base_url()}, {"model", "error-429"}});
  ASSERT_FALSE(busy.ok);
  EXPECT_EQ(busy.value, (Json{{"code", "busy"},
                              {"message", "The model service is busy; try again in 7 seconds."}}));

  // A this-computer address on another host is refused before any listing.
  Answer elsewhere = call("wisp_model_list",
                          {{"route", "this_computer"}, {"address", "http://192.168.0.2:11434"}});
  ASSERT_FALSE(elsewhere.ok);
  EXPECT_EQ(elsewhere.value["code"], "invalid_settings");
  // The service route has no key stored for this host, so it is refused with a sentence naming the
  // host.
  Answer no_key = call("wisp_model_list", {{"route", "service"}, {"address", server->base_url()}});
  ASSERT_FALSE(no_key.ok);
  EXPECT_EQ(
      no_key.value,
      (Json{{"code", "no_key"},
            {"message", "Wisp has no API key for " + host_name() + ". Add one in Settings."}}));
}

// Everything a question sends is in its request: a Vault with a Private run and a document
// that is not attached, asked about with an excerpt the way the Studio hands one over.
TEST_F(WispModelCommands, OnlyTheRequestsTextsLeaveTheMachine) {
  TempDir vault_folder("tavo-wisp-cmd-vault");
  const std::string public_part = "The lighthouse keeper counts the ships at dusk.";
  const std::string private_part = "She never told anyone about the letter.";
  const std::string other_document = "Shopping: bread, lamp oil, a new logbook.";
  // The chapter holds a private run between the private markers, and errands.md is a document that
  // is never attached.
  std::ofstream(vault_folder / "chapter.md") << "# Chapter\n\n"
                                             << public_part << "\n\n<!--tavo:private:v1:start-->"
                                             << private_part << "<!--tavo:private:v1:end-->\n";
  std::ofstream(vault_folder / "errands.md") << other_document << "\n";
  Answer opened = call("vault_open", {{"root", vault_folder.path()}, {"adoptIfPlain", true}});
  ASSERT_TRUE(opened.ok) << opened.value.dump();
  const std::string vault_id = opened.value["descriptor"]["vaultId"];
  Answer read = call("vault_read_document", {{"vaultId", vault_id}, {"path", "chapter.md"}});
  ASSERT_TRUE(read.ok) << read.value.dump();
  const std::string content = read.value["content"];
  // Reading the document keeps the private run, so only the excerpt below decides what is sent.
  ASSERT_NE(content.find(private_part), std::string::npos);

  // The writer selects the public line and asks about it; the Private run is not in it.
  const std::string excerpt = content.substr(content.find(public_part), public_part.size());
  use_this_computer("echo");
  // Expected mapping: turn-1-you becomes a user message and turn-1-wisp an assistant message.
  // request becomes the last user message, and src-1 is appended to the system instruction as
  // "[src-1]" followed by its text.
  const Json items = Json::array({Json{{"label", "turn-1-you"}, {"text", "Earlier?"}},
                                  Json{{"label", "turn-1-wisp"}, {"text", "Earlier."}},
                                  Json{{"label", "request"}, {"text", "Is this line strong?"}},
                                  Json{{"label", "src-1"}, {"text", excerpt}}});
  ASSERT_TRUE(call("wisp_answer_start", {{"request", studio_request("p1", items)}}).ok);
  const auto payloads = run_payloads("p1");
  EXPECT_EQ(payloads.back()["event"]["type"], "completed");

  const auto records = server->records();
  ASSERT_EQ(records.size(), 1u);
  const std::string raw = records[0]["body"];
  // The raw body must contain none of: the private text, the other document, either file name, the
  // vault id, or the vault folder's path.
  for (const std::string& absent : {private_part, other_document, std::string("chapter.md"),
                                    std::string("errands.md"), vault_id, vault_folder.path()}) {
    EXPECT_EQ(raw.find(absent), std::string::npos) << absent;
  }
  const auto body = nlohmann::json::parse(raw);
  const nlohmann::json expected_messages = nlohmann::json::array(
      {{{"role", "system"},
        {"content", std::string(model::kSystemInstruction) + "\n\n[src-1]\n" + excerpt}},
       {{"role", "user"}, {"content", "Earlier?"}},
       {{"role", "assistant"}, {"content", "Earlier."}},
       {{"role", "user"}, {"content", "Is this line strong?"}}});
  EXPECT_EQ(body["messages"], expected_messages);
  EXPECT_EQ(body.size(), 4u);  // model, stream, max_tokens, messages
}

// Every file below the data folder, as bytes.
std::string everything_under(const std::string& folder) {
  std::string all;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    all.append(std::istreambuf_iterator<char>(in), {});
  }
  return all;
}

class WispModelKeys : public WispModelCommands {
 protected:
  // A second test server that expects the given key; its records show whether the authorization
  // header matched it.
  std::unique_ptr<ChatServer> keyed = ChatServer::start("sk-live-7f3a9c");
  std::string keyed_host() const { return "127.0.0.1:" + std::to_string(keyed->port()); }
};

TEST_F(WispModelKeys, TheKeyLivesInTheKeyringAndGoesOnlyToItsAddress) {
  // No service address is set yet, so there is no address to keep the key for, and the write is
  // refused.
  Answer no_address =
      call("wisp_model_key_write", {{"key", "sk-live-7f3a9c"}, {"keep", "keyring"}});
  ASSERT_FALSE(no_address.ok);
  EXPECT_EQ(no_address.value["code"], "invalid_settings");

  ASSERT_TRUE(
      call("wisp_model_settings_write", settings("service", "steady", keyed->base_url(), "echo"))
          .ok);
  Answer kept = call("wisp_model_key_write", {{"key", "sk-live-7f3a9c"}, {"keep", "keyring"}});
  ASSERT_TRUE(kept.ok) << kept.value.dump();
  EXPECT_EQ(kept.value["service"]["key"], "keyring");
  EXPECT_EQ(call("wisp_model_settings_read").value["service"]["key"], "keyring");
  // Keeping the key in the keyring must not write it into any file under the data folder.
  EXPECT_EQ(everything_under(data_folder.path()).find("sk-live-7f3a9c"), std::string::npos);

  ASSERT_TRUE(call("wisp_answer_start", {{"request", studio_request("k1", question("Hi?"))}}).ok);
  auto payloads = run_payloads("k1");
  EXPECT_EQ(payloads.front()["event"]["routePrivacyProfileId"], "model.service.v1");
  EXPECT_EQ(payloads.back()["event"]["type"], "completed");
  ASSERT_EQ(keyed->records().size(), 1u);
  EXPECT_TRUE(keyed->records()[0]["authorization"]["matched"].get<bool>());

  // The same server under another address has no key until one is entered for it.
  const std::string moved = "http://localhost:" + std::to_string(keyed->port());
  Answer rewritten =
      call("wisp_model_settings_write", settings("service", "steady", moved, "echo"));
  ASSERT_TRUE(rewritten.ok);
  EXPECT_EQ(rewritten.value["service"]["key"], "none");
  ASSERT_TRUE(call("wisp_answer_start", {{"request", studio_request("k2", question("Hi?"))}}).ok);
  payloads = run_payloads("k2");
  EXPECT_EQ(payloads.back()["event"]["error"]["code"], "no_eligible_route");
  EXPECT_EQ(payloads.back()["note"], "Wisp has no API key for localhost:" +
                                         std::to_string(keyed->port()) + ". Add one in Settings.");
  // The run without a key ended before any request reached the keyed server.
  EXPECT_EQ(keyed->records().size(), 1u);

  Answer for_now = call("wisp_model_key_write", {{"key", "sk-other"}, {"keep", "this_run"}});
  ASSERT_TRUE(for_now.ok);
  EXPECT_EQ(for_now.value["service"]["key"], "this_run");
  Answer cleared = call("wisp_model_key_clear");
  ASSERT_TRUE(cleared.ok);
  EXPECT_EQ(cleared.value["service"]["key"], "none");

  // Back at the first address, its key is still in the keyring; cleared there too.
  ASSERT_TRUE(
      call("wisp_model_settings_write", settings("service", "steady", keyed->base_url(), "echo"))
          .ok);
  // The earlier clear removed only the this-run key of the moved address; the keyring key for the
  // first address is found again.
  EXPECT_EQ(call("wisp_model_settings_read").value["service"]["key"], "keyring");
  EXPECT_EQ(call("wisp_model_key_clear").value["service"]["key"], "none");
  EXPECT_EQ(everything_under(data_folder.path()).find("sk-live-7f3a9c"), std::string::npos);
  EXPECT_EQ(everything_under(data_folder.path()).find("sk-other"), std::string::npos);

  // A key containing a carriage return and line feed is refused.
  Answer bad = call("wisp_model_key_write", {{"key", "sk\r\nX-Evil: 1"}, {"keep", "keyring"}});
  ASSERT_FALSE(bad.ok);
  EXPECT_EQ(bad.value["code"], "invalid_settings");
}

// A program with no keyring to talk to.
TEST_F(WispModelKeys, WithoutAKeyringTheKeyCanBeKeptForThisRunOnly) {
  // The bus address names a socket that does not exist, so the program has no keyring to reach.
  HostProcess program(data_folder.path(), "unix:path=/var/tmp/tavo-no-such-bus/socket");
  std::map<std::string, Json> answers;
  // One call at a time: the host runs calls side by side.
  auto ask = [&](const std::string& id, const std::string& command, const Json& args) {
    program.send(id, command, args);
    while (auto line = program.read()) {
      if (line->contains("id") && (*line)["id"] == id) {
        answers[id] = *line;
        return;
      }
    }
  };
  ask("1", "wisp_model_settings_write", settings("service", "steady", keyed->base_url(), "echo"));
  ask("2", "wisp_model_key_write", {{"key", "sk-x"}, {"keep", "keyring"}});
  ask("3", "wisp_model_key_write", {{"key", "sk-x"}, {"keep", "this_run"}});
  program.close_input();
  EXPECT_EQ(program.wait(), 0);
  ASSERT_TRUE(answers["1"].contains("ok")) << answers["1"].dump();
  // Over the process protocol, a refusal comes under "err" and success under "ok".
  EXPECT_EQ(answers["2"]["err"],
            (Json{{"code", "keyring_unavailable"},
                  {"message",
                   "The desktop's keyring is not available, so TAVO cannot keep the "
                   "key. You can use it for this run only."}}));
  EXPECT_EQ(answers["3"]["ok"]["service"]["key"], "this_run");
  // The key kept for this run only must not reach any file under the data folder.
  EXPECT_EQ(everything_under(data_folder.path()).find("sk-x"), std::string::npos);
}

}  // namespace
}  // namespace tavo::desktop
