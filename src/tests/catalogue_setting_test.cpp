/*
 * Tests how a configured catalogue address is reduced to an origin or refused, and the
 * quarry_catalogue_address command answered by a HeadlessHost with and without a managed
 * CatalogueService.
 */
#include "catalogue/catalogue_setting.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "../../packages/vault-native/tests/temp_dir.h"
#include "host/headless_host.h"

namespace tavo::desktop {
namespace {

TEST(CatalogueOrigin, KeepsOnlyAddressesThatAreSafeInThePolicy) {
  struct Case {
    const char* address;
    std::optional<std::string> origin;
  };
  // An origin is the scheme, the lowercased host and any port, with the path dropped. Only http
  // and https are kept. Refused: user info, spaces, semicolons, quotes, commas, queries, bracketed
  // hosts, a leading hyphen, and empty, non-numeric or out-of-range ports.
  const std::vector<Case> cases = {
      {"http://127.0.0.1:8123/api/quarry", "http://127.0.0.1:8123"},
      {"https://Catalogue.Example.org/api/quarry", "https://catalogue.example.org"},
      {"https://catalogue.example.org", "https://catalogue.example.org"},
      {"http://localhost:80/", "http://localhost:80"},
      {"", std::nullopt},
      {"/api/quarry", std::nullopt},
      {"ftp://catalogue.example.org/", std::nullopt},
      {"javascript:alert(1)", std::nullopt},
      {"http://", std::nullopt},
      {"http://:80/", std::nullopt},
      {"http://host:/", std::nullopt},
      {"http://host:99999/", std::nullopt},
      {"http://host:12ab/", std::nullopt},
      {"http://user@host/", std::nullopt},
      {"http://host/a b", std::nullopt},
      {"http://host/a;script-src *", std::nullopt},
      {"http://host 'unsafe-eval'", std::nullopt},
      {"http://host/a,b", std::nullopt},
      {"http://host/?q=1", std::nullopt},
      {"http://[::1]:80/", std::nullopt},
      {"http://-host/", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(catalogue_origin(c.address), c.origin) << c.address;
    // An address is usable exactly when it has an origin; an absent address is never usable.
    EXPECT_EQ(usable_catalogue_address(std::string(c.address)).has_value(), c.origin.has_value())
        << c.address;
  }
  EXPECT_EQ(usable_catalogue_address(std::nullopt), std::nullopt);
}

TEST(CatalogueCommand, AnswersNoAddressWhenNoneIsConfigured) {
  vault::testing::TempDir data{"tavo-catalogue-data"};
  // The data home is a temporary folder, so no catalogue address is configured.
  HeadlessHost host(DataHomeEnvironment{data.path(), std::nullopt});
  auto answer = host.call("quarry_catalogue_address", Json::object());
  ASSERT_TRUE(answer.has_value());
  ASSERT_TRUE(answer->ok);
  EXPECT_EQ(answer->value.dump(), R"({"baseAddress":null})");
}

TEST(CatalogueCommand, AnswersTheManagedAddress) {
  vault::testing::TempDir data{"tavo-catalogue-data"};
  HeadlessHost host(DataHomeEnvironment{data.path(), std::nullopt});
  host.state().manage<CatalogueService>(CatalogueService{"http://127.0.0.1:9/api/quarry"});
  // The answer carries the managed address in full, path included, not its origin.
  auto answer = host.call("quarry_catalogue_address", Json::object());
  ASSERT_TRUE(answer.has_value());
  ASSERT_TRUE(answer->ok);
  EXPECT_EQ(answer->value.dump(), R"({"baseAddress":"http://127.0.0.1:9/api/quarry"})");
}

}  // namespace
}  // namespace tavo::desktop
