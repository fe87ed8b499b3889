// Wisp's model settings: addresses checked for their route (loopback, https, trailing /v1,
// user info), model names, what a write keeps, and the file (atomic, defaults when missing
// or damaged, never a secret).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <fstream>

#include "../../vault-native/tests/temp_dir.h"
#include "messages/model_messages.h"
#include "settings/model_settings.h"

namespace tavo::model {
namespace {

using vault::testing::TempDir;

struct AddressCase {
  std::string typed;
  Route route;
  std::optional<std::string> base;  // nullopt: refused
  std::string host_or_sentence;     // the host shown, or the refusal's sentence
};

TEST(ModelAddress, CheckedAndNormalisedForTheRoute) {
  // These message constants are the exact refusal sentences parse_address returns. They are
  // compared verbatim with parsed.error().
  const std::string local(messages::kThisComputerAddress);
  const std::string service(messages::kServiceAddress);
  const std::string user_info(messages::kAddressUserInfo);
  const std::string extras(messages::kAddressExtras);
  const std::vector<AddressCase> cases{
      {"http://127.0.0.1:11434", Route::ThisComputer, "http://127.0.0.1:11434", "127.0.0.1:11434"},
      {"  HTTP://LocalHost:8080/v1/ ", Route::ThisComputer, "http://localhost:8080",
       "localhost:8080"},
      {"http://[::1]:8080/", Route::ThisComputer, "http://[::1]:8080", "[::1]:8080"},
      {"https://127.0.0.1/llm/v1", Route::ThisComputer, "https://127.0.0.1/llm", "127.0.0.1"},
      {"http://127.0.0.2:8080", Route::ThisComputer, std::nullopt, local},
      {"http://192.168.1.5:11434", Route::ThisComputer, std::nullopt, local},
      {"http://example.org", Route::ThisComputer, std::nullopt, local},
      {"ftp://127.0.0.1", Route::ThisComputer, std::nullopt, local},
      {"127.0.0.1:11434", Route::ThisComputer, std::nullopt, local},
      {"http:/127.0.0.1", Route::ThisComputer, std::nullopt, local},
      {"", Route::ThisComputer, std::nullopt, local},
      {"https://api.example.com/v1", Route::Service, "https://api.example.com", "api.example.com"},
      {"https://api.example.com:8443/openai/v1/", Route::Service,
       "https://api.example.com:8443/openai", "api.example.com:8443"},
      {"https://api.example.com/v2", Route::Service, "https://api.example.com/v2",
       "api.example.com"},
      // The default port is the same address, and so the same key.
      {"https://api.example.com:443/", Route::Service, "https://api.example.com",
       "api.example.com"},
      {"http://api.example.com", Route::Service, std::nullopt, service},
      {"http://127.0.0.1:4000", Route::Service, "http://127.0.0.1:4000", "127.0.0.1:4000"},
      {"http://localhost:4000/v1", Route::Service, "http://localhost:4000", "localhost:4000"},
      {"http://[::1]:4000", Route::Service, "http://[::1]:4000", "[::1]:4000"},
      {"https://user:pw@api.example.com", Route::Service, std::nullopt, user_info},
      {"https://user@api.example.com", Route::Service, std::nullopt, user_info},
      {"http://me@127.0.0.1:11434", Route::ThisComputer, std::nullopt, user_info},
      {"https://api.example.com/?key=1", Route::Service, std::nullopt, extras},
      {"https://api.example.com/#x", Route::Service, std::nullopt, extras},
      {"https://api.example.com?", Route::Service, std::nullopt, extras},
      {"https://api example.com", Route::Service, std::nullopt, service},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.typed);
    const auto parsed = parse_address(test.typed, test.route);
    // If acceptance differs from the table, the streamed base or refusal shows why. ASSERT ends
    // the whole test here, before the later lines read the wrong alternative of the result.
    ASSERT_EQ(parsed.has_value(), test.base.has_value())
        << (parsed ? parsed->base : parsed.error());
    if (parsed) {
      EXPECT_EQ(parsed->base, *test.base);
      EXPECT_EQ(parsed->host, test.host_or_sentence);
      EXPECT_EQ(api_url(*parsed, "models"), *test.base + "/v1/models");
    } else {
      EXPECT_EQ(parsed.error(), test.host_or_sentence);
    }
  }
}

// The host is given without a port. All of 127/8 counts, localhost counts in any case, and so do
// bracketed ::1 and the IPv4-mapped loopback. A name that merely starts with localhost does not
// count, and neither does the empty string.
TEST(ModelAddress, LoopbackHosts) {
  for (const char* host :
       {"127.0.0.1", "127.4.5.6", "localhost", "LOCALHOST", "[::1]", "[::ffff:127.0.0.1]"}) {
    EXPECT_TRUE(is_loopback_host(host)) << host;
  }
  for (const char* host : {"128.0.0.1", "10.0.0.1", "localhost.example.com", "[::2]", ""}) {
    EXPECT_FALSE(is_loopback_host(host)) << host;
  }
}

// Length is counted in characters, not bytes. So 256 two-byte letters (512 bytes) pass, while 257
// ASCII letters fail. Surrounding spaces are trimmed before the check.
TEST(ModelName, OneTo256CharactersWithoutControls) {
  EXPECT_EQ(check_model_name(" llama3.1:8b-instruct "), "llama3.1:8b-instruct");
  EXPECT_EQ(check_model_name("gpt-4o"), "gpt-4o");
  EXPECT_TRUE(check_model_name(std::string(256, 'm')).has_value());
  std::string wide;
  for (int i = 0; i < 256; ++i) wide += "é";  // 512 bytes, 256 characters
  EXPECT_TRUE(check_model_name(wide).has_value());
  // Each refusal, whether empty, blank, too long, holding a control character or invalid UTF-8,
  // carries the single kModelName sentence. The literal after "a" is split into two pieces because
  // a hex escape swallows every following hex digit, so "\x85b" would be read as one escape.
  for (const std::string& bad : {std::string(), std::string("   "), std::string(257, 'm'),
                                 std::string("a\nb"), std::string("a\tb"), std::string("a\x7f"),
                                 std::string("a\xc2\x85"
                                             "b"),
                                 std::string("bad \xff utf-8")}) {
    const auto checked = check_model_name(bad);
    ASSERT_FALSE(checked.has_value()) << bad;
    EXPECT_EQ(checked.error(), messages::kModelName);
  }
}

// The settings are built positionally, so the argument order must follow ModelSettings' fields:
// mode, then this_computer, then service.
ModelSettings wanted(Mode mode, RouteSettings this_computer, RouteSettings service) {
  return ModelSettings{mode, std::move(this_computer), std::move(service)};
}

TEST(ModelSettingsWrite, TheChosenRouteMustBeCompleteTheOthersKeepWhatPasses) {
  const auto chosen = normalise_settings(
      wanted(Mode::Service, {"http://example.org", ""}, {"https://api.example.com/v1/", "gpt-4o"}));
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(chosen->service, (RouteSettings{"https://api.example.com", "gpt-4o"}));
  // Not in use and not a loopback address: the default comes back instead.
  EXPECT_EQ(chosen->this_computer, (RouteSettings{"http://127.0.0.1:11434", ""}));

  // A private LAN address is refused for This Computer. A valid address with an empty model then
  // fails on the name. Finally, http to a remote host is refused for Service.
  auto refused =
      normalise_settings(wanted(Mode::ThisComputer, {"http://10.0.0.2:11434", "llama3"}, {}));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), messages::kThisComputerAddress);
  refused = normalise_settings(wanted(Mode::ThisComputer, {"http://localhost:11434", ""}, {}));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), messages::kModelName);
  refused = normalise_settings(wanted(Mode::Service, {}, {"http://api.example.com", "m"}));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), messages::kServiceAddress);

  // Under WrittenInAdvance no route is required, so both are lenient. The IPv6 loopback address is
  // normalised. "nonsense" is cleared to "", yet its model "m" survives.
  const auto written_in_advance = normalise_settings(
      wanted(Mode::WrittenInAdvance, {"http://[::1]:8080/v1", "qwen"}, {"nonsense", "m"}));
  ASSERT_TRUE(written_in_advance.has_value());
  EXPECT_EQ(written_in_advance->this_computer, (RouteSettings{"http://[::1]:8080", "qwen"}));
  EXPECT_EQ(written_in_advance->service, (RouteSettings{"", "m"}));
}

// Loading from a folder that does not exist yet gives the defaults, and saving creates the folder.
// The file uses camelCase keys, "schemaVersion" 1, and the mode spelled "this_computer".
TEST(ModelSettingsFile, RoundTripAndTheShapeOnDisk) {
  TempDir data("tavo-model-settings");
  const std::string folder = data / "not-yet";  // made by the write
  EXPECT_EQ(load_model_settings(folder), ModelSettings{});

  const auto settings = *normalise_settings(wanted(
      Mode::ThisComputer, {"http://127.0.0.1:8080", "llama3"}, {"https://api.example.com", "m"}));
  ASSERT_TRUE(save_model_settings(folder, settings).has_value());
  EXPECT_EQ(load_model_settings(folder), settings);

  std::ifstream in(folder + "/wisp-model.json");
  const auto on_disk = nlohmann::json::parse(in);
  EXPECT_EQ(on_disk, nlohmann::json::parse(R"({"schemaVersion":1,"mode":"this_computer",
      "thisComputer":{"address":"http://127.0.0.1:8080","model":"llama3"},
      "service":{"address":"https://api.example.com","model":"m"}})"));
  // The durable write leaves no staged file behind.
  int entries = 0;
  // Every directory entry is counted, so a staging file left next to wisp-model.json would make
  // the count 2.
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++entries;
  EXPECT_EQ(entries, 1);
}

// read_with truncates and rewrites the one settings file before each load. Text that is not JSON,
// JSON that is not an object, and an unknown schemaVersion each give the full defaults, not a
// partial read.
TEST(ModelSettingsFile, DamagedFilesReadAsDefaultsFieldByField) {
  TempDir data("tavo-model-settings");
  const std::string path = data / "wisp-model.json";
  auto read_with = [&](const std::string& text) {
    std::ofstream(path, std::ios::trunc) << text;
    return load_model_settings(data.path());
  };
  EXPECT_EQ(read_with("{not json"), ModelSettings{});
  EXPECT_EQ(read_with("[]"), ModelSettings{});
  EXPECT_EQ(read_with(R"({"schemaVersion":2,"mode":"service"})"), ModelSettings{});

  // A mode whose route no longer passes reads as answers written in advance; the other
  // fields keep what passes.
  const auto partial = read_with(R"({"schemaVersion":1,"mode":"service",
      "thisComputer":{"address":"http://localhost:9000","model":7},
      "service":{"address":"http://api.example.com","model":"m"}})");
  // Service's http address to a remote host fails, so the Service mode cannot stand. The number 7
  // as a model is not a string and reads as "". The service model "m" still passes.
  EXPECT_EQ(partial.mode, Mode::WrittenInAdvance);
  EXPECT_EQ(partial.this_computer, (RouteSettings{"http://localhost:9000", ""}));
  EXPECT_EQ(partial.service, (RouteSettings{"", "m"}));

  const auto good = read_with(R"({"schemaVersion":1,"mode":"service",
      "service":{"address":"https://api.example.com/v1","model":"m"}})");
  EXPECT_EQ(good.mode, Mode::Service);
  EXPECT_EQ(good.service, (RouteSettings{"https://api.example.com", "m"}));
  // A missing thisComputer object leaves that route at its default, while the service address is
  // normalised as on write.
  EXPECT_EQ(good.this_computer, ModelSettings{}.this_computer);
}

// A plain file sits where the folder should be. Creating the folder or the file under it therefore
// fails, and that failure must come back as an error value.
TEST(ModelSettingsFile, AnUnwritableFolderIsAnErrorNotACrash) {
  TempDir data("tavo-model-settings");
  std::ofstream(data / "file") << "x";
  const auto saved = save_model_settings(data / "file", ModelSettings{});
  EXPECT_FALSE(saved.has_value());
}

}  // namespace
}  // namespace tavo::model
