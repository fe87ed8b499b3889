// API keys for model services in a real keyring daemon on a private session bus (the
// `with-keyring` runner starts both): filed per service address under their own schema,
// apart from sync's passwords, and the "this run" store taking precedence.
#include <gtest/gtest.h>

#include "secrets/secret_keyring.h"
#include "settings/model_keys.h"

namespace tavo::model {
namespace {

ModelAddress address(const std::string& typed) { return *parse_address(typed, Route::Service); }

TEST(ModelKeys, KeptPerAddressInTheKeyring) {
  const ModelAddress first = address("https://api.example.com/v1");
  const ModelAddress second = address("https://api.example.com/other");
  ASSERT_TRUE(keep_key(first, "sk-first", KeyPlace::Keyring).has_value());
  EXPECT_EQ(key_place(first), KeyPlace::Keyring);
  EXPECT_EQ(stored_key(first), "sk-first");
  // The same address typed another way is the same address.
  EXPECT_EQ(stored_key(address("HTTPS://API.example.com:443/v1/")), "sk-first");
  EXPECT_EQ(key_place(second), KeyPlace::None);
  EXPECT_EQ(stored_key(second), std::nullopt);

  ASSERT_TRUE(keep_key(first, "sk-replaced", KeyPlace::Keyring).has_value());
  EXPECT_EQ(stored_key(first), "sk-replaced");
  forget_key(first);
  EXPECT_EQ(key_place(first), KeyPlace::None);
  EXPECT_EQ(secrets::keyring_lookup({"app.tavo.WispModelKey", {{"address", first.base}}}).value(),
            std::nullopt);
}

TEST(ModelKeys, ThisRunComesFirstAndTheKeyringReplacesIt) {
  const ModelAddress service = address("https://models.example.net");
  ASSERT_TRUE(keep_key(service, "sk-kept", KeyPlace::Keyring).has_value());
  ASSERT_TRUE(keep_key(service, "sk-for-now", KeyPlace::ThisRun).has_value());
  EXPECT_EQ(key_place(service), KeyPlace::ThisRun);
  EXPECT_EQ(stored_key(service), "sk-for-now");

  // Keeping one in the keyring again drops the one for this run.
  ASSERT_TRUE(keep_key(service, "sk-kept-2", KeyPlace::Keyring).has_value());
  EXPECT_EQ(key_place(service), KeyPlace::Keyring);
  EXPECT_EQ(stored_key(service), "sk-kept-2");
  forget_key(service);
  EXPECT_EQ(key_place(service), KeyPlace::None);
}

// The schema keeps model keys and sync passwords apart even with the same attribute value.
TEST(ModelKeys, AnotherSchemaWithTheSameValueIsNotAKey) {
  const ModelAddress service = address("https://shared.example.org");
  const secrets::SecretKey other{"app.tavo.Sync", {{"address", service.base}}};
  ASSERT_TRUE(secrets::keyring_store(other, "someone else's", "not a model key").has_value());
  EXPECT_EQ(stored_key(service), std::nullopt);
  ASSERT_TRUE(keep_key(service, "sk-model", KeyPlace::Keyring).has_value());
  EXPECT_EQ(secrets::keyring_lookup(other).value(), "not a model key");
  forget_key(service);
  EXPECT_EQ(secrets::keyring_lookup(other).value(), "not a model key");
  ASSERT_TRUE(secrets::keyring_clear(other).has_value());
}

TEST(ModelKeys, OnlyOneLineWithoutControlsIsAKey) {
  EXPECT_TRUE(key_is_acceptable("sk-proj-AbC_123.xyz"));
  EXPECT_TRUE(key_is_acceptable(std::string(4096, 'k')));
  for (const std::string& bad :
       {std::string(), std::string("sk\r\nX-Other: 1"), std::string("sk\n"), std::string("a\tb"),
        std::string(4097, 'k')}) {
    EXPECT_FALSE(key_is_acceptable(bad)) << bad;
  }
}

}  // namespace
}  // namespace tavo::model
