// Sync passwords in a real keyring daemon on a private session bus (the `with-keyring`
// runner starts both), the answers when there is no keyring to talk to, and the store
// for passwords kept for this run only.
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>

#include <gtest/gtest.h>

#include "../../vault-native/tests/temp_dir.h"
#include "secrets/keyring.h"

namespace tavo::sync {
namespace {

using vault::testing::TempDir;

// Set only in the nested child process that must run the locked-keyring test.
constexpr const char* kLockedChildVariable = "TAVO_KEYRING_LOCKED_CHILD";

const SecretKey kAnna{"https://dav.example.com/", "anna"};
const SecretKey kBen{"https://dav.example.com/", "ben"};
const SecretKey kAnnaElsewhere{"https://files.example.org/dav/", "anna"};

// Expects the lookup call itself to succeed; on failure it records the error and answers nullopt,
// the same as a missing password.
std::optional<std::string> looked_up(const SecretKey& key) {
  auto found = keyring_lookup(key);
  EXPECT_TRUE(found.has_value()) << found.error().message;
  return found.value_or(std::nullopt);
}

TEST(SyncKeyring, StoredPasswordIsFoundAndReplaced) {
  const SecretKey key{"https://store.example.com/dav/", "carla"};
  // A non-ASCII password checks that the bytes come back unchanged; storing again under the same
  // key must replace the first value, not add a second.
  ASSERT_TRUE(keyring_store(key, "first pässword").has_value());
  EXPECT_EQ(looked_up(key), "first pässword");

  ASSERT_TRUE(keyring_store(key, "second").has_value());
  EXPECT_EQ(looked_up(key), "second");
  ASSERT_TRUE(keyring_clear(key).has_value());
}

TEST(SyncKeyring, ServersAndUsersAreKeptApart) {
  ASSERT_TRUE(keyring_store(kAnna, "anna-at-dav").has_value());
  ASSERT_TRUE(keyring_store(kBen, "ben-at-dav").has_value());
  ASSERT_TRUE(keyring_store(kAnnaElsewhere, "anna-at-files").has_value());

  EXPECT_EQ(looked_up(kAnna), "anna-at-dav");
  EXPECT_EQ(looked_up(kBen), "ben-at-dav");
  EXPECT_EQ(looked_up(kAnnaElsewhere), "anna-at-files");
  // An unknown user on a known server, and a known user under a different path on the same host,
  // must both find nothing: the key is the exact server URL plus the user.
  EXPECT_EQ(looked_up(SecretKey{"https://dav.example.com/", "dora"}), std::nullopt);
  EXPECT_EQ(looked_up(SecretKey{"https://dav.example.com/other/", "anna"}), std::nullopt);

  ASSERT_TRUE(keyring_clear(kAnna).has_value());
  EXPECT_EQ(looked_up(kAnna), std::nullopt);
  EXPECT_EQ(looked_up(kBen), "ben-at-dav");
  EXPECT_EQ(looked_up(kAnnaElsewhere), "anna-at-files");

  ASSERT_TRUE(keyring_clear(kBen).has_value());
  ASSERT_TRUE(keyring_clear(kAnnaElsewhere).has_value());
  EXPECT_EQ(looked_up(kBen), std::nullopt);
}

TEST(SyncKeyring, ClearingWhatWasNeverKeptSucceeds) {
  const SecretKey never{"https://never.example.com/", "nobody"};
  // Clearing a key that was never stored must still succeed.
  EXPECT_TRUE(keyring_clear(never).has_value());
  EXPECT_EQ(looked_up(never), std::nullopt);
}

// Each scenario runs in a fresh process (libsecret keeps its connection for the life of
// the process), with the bus environment changed before the first keyring call there.
// Exit code 0 means all three calls answered "unavailable"; their messages go to stderr.
int expect_all_unavailable() {
  // All three calls run before any reporting; each must fail with `unavailable` set, and each call
  // that does not counts once in `wrong`.
  const auto stored = keyring_store(kAnna, "secret");
  const auto found = keyring_lookup(kAnna);
  const auto cleared = keyring_clear(kAnna);
  int wrong = 0;
  auto report = [&](const char* call, bool failed, const KeyringFailure* failure) {
    // `failure` is dereferenced only when the call failed, so the null passed for a success is
    // never read.
    if (!failed || !failure->unavailable) ++wrong;
    std::cerr << call << ": "
              << (failed ? (failure->unavailable ? "unavailable: " : "failed: ") : "succeeded")
              << (failed ? failure->message : "") << "\n";
  };
  report("store", !stored, stored ? nullptr : &stored.error());
  report("lookup", !found, found ? nullptr : &found.error());
  report("clear", !cleared, cleared ? nullptr : &cleared.error());
  return wrong;
}

class SyncKeyringUnavailable : public ::testing::Test {
 protected:
  // The threadsafe style re-executes the test binary for each death test, so the child gets a
  // fresh process in which libsecret has not yet connected, and the changed bus environment takes
  // effect.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(SyncKeyringUnavailable, BusSocketThatDoesNotExist) {
  EXPECT_EXIT(
      {
        ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/var/tmp/tavo-no-such-bus/socket", 1);
        std::exit(expect_all_unavailable());
      },
      ::testing::ExitedWithCode(0), "lookup: unavailable: ");
}

TEST_F(SyncKeyringUnavailable, NoBusNamedDoesNotAutolaunchOne) {
  EXPECT_EXIT(
      {
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        ::unsetenv("XDG_RUNTIME_DIR");
        ::setenv("DISPLAY", ":97", 1);  // autolaunch would try this display
        std::exit(expect_all_unavailable());
      },
      ::testing::ExitedWithCode(0), "store: unavailable: no session bus");
}

// A socket that accepts connections into its backlog and never says a word: without the
// deadline the first call would wait for ever.
TEST_F(SyncKeyringUnavailable, SilentBusIsAbandonedAtTheDeadline) {
  EXPECT_EXIT(
      {
        int code = 1;
        {
          TempDir dir("tavo-silent-bus");
          const std::string path = dir / "bus";
          const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
          sockaddr_un address{};
          address.sun_family = AF_UNIX;
          std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
          if (listener >= 0 &&
              ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
              ::listen(listener, 16) == 0) {
            ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + path).c_str(), 1);
            const auto found = keyring_lookup(kAnna);
            // The child exits 0 only when the lookup fails with `unavailable`; its message must
            // name the 5-second deadline.
            if (!found && found.error().unavailable) code = 0;
            std::cerr << "lookup: " << (found ? "answered" : found.error().message) << "\n";
          }
          if (listener >= 0) ::close(listener);
        }
        std::exit(code);
      },
      ::testing::ExitedWithCode(0), "did not answer within 5 seconds");
}

// The locked case runs inside a keyring of its own (a nested `with-keyring`), because a
// locked keyring cannot be unlocked again without the prompt these calls must never raise.
class LockedKeyringChild : public ::testing::Test {
 public:
  void TestBody() override {
    ASSERT_TRUE(keyring_store(kAnna, "before the lock").has_value());
    // Locks the login collection over the session bus; after that all three calls must answer
    // `unavailable` without raising an unlock prompt.
    ASSERT_EQ(std::system("dbus-send --session --print-reply --dest=org.freedesktop.secrets "
                          "/org/freedesktop/secrets org.freedesktop.Secret.Service.Lock "
                          "array:objpath:/org/freedesktop/secrets/collection/login >/dev/null"),
              0);
    ASSERT_EQ(expect_all_unavailable(), 0);
  }
};

// Registers the locked-keyring test only when the child variable is set, so a normal run never
// locks its own keyring; the parent test below starts the child.
[[maybe_unused]] const bool kLockedChildRegistered = [] {
  if (std::getenv(kLockedChildVariable) == nullptr) return false;
  ::testing::RegisterTest("SyncKeyringLockedChild", "LockedKeyringIsUnavailable", nullptr, nullptr,
                          __FILE__, __LINE__,
                          []() -> ::testing::Test* { return new LockedKeyringChild; });
  return true;
}();

// Wraps text in single quotes for the shell, turning each quote into '\'' so the shell closes,
// escapes and reopens it: it's becomes 'it'\''s'.
std::string shell_quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

TEST(SyncKeyringLocked, LockedKeyringIsUnavailableAndNeverPrompts) {
  const auto runner = std::filesystem::path(__FILE__).parent_path() / "with-keyring";
  // The running test binary, started again inside the nested `with-keyring` runner with only the
  // child test selected.
  const auto self = std::filesystem::read_symlink("/proc/self/exe");
  const std::string command = std::string("env ") + kLockedChildVariable + "=1 " +
                              shell_quoted(runner.string()) + " " + shell_quoted(self.string()) +
                              " --gtest_filter=SyncKeyringLockedChild.* 2>&1";
  FILE* child = ::popen(command.c_str(), "r");
  ASSERT_NE(child, nullptr);
  std::string output;
  char buffer[4096];
  while (std::size_t read = std::fread(buffer, 1, sizeof buffer, child))
    output.append(buffer, read);
  // `pclose` returns the child's wait status; the child must have exited normally, with code 0,
  // after passing its single test.
  const int status = ::pclose(child);
  ASSERT_TRUE(WIFEXITED(status)) << output;
  EXPECT_EQ(WEXITSTATUS(status), 0) << output;
  EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
  EXPECT_NE(output.find("lookup: unavailable: the keyring is locked"), std::string::npos) << output;
}

TEST(SyncSessionPasswords, KeptPerServerAndUserUntilCleared) {
  // The session store starts empty for this key and keeps one password per server and user.
  EXPECT_EQ(session_password_lookup(kAnna), std::nullopt);
  session_password_store(kAnna, "for this run");
  session_password_store(kBen, "ben's");
  EXPECT_EQ(session_password_lookup(kAnna), "for this run");
  EXPECT_EQ(session_password_lookup(kBen), "ben's");
  EXPECT_EQ(session_password_lookup(kAnnaElsewhere), std::nullopt);

  session_password_store(kAnna, "changed");
  EXPECT_EQ(session_password_lookup(kAnna), "changed");

  session_password_clear(kAnna);
  EXPECT_EQ(session_password_lookup(kAnna), std::nullopt);
  EXPECT_EQ(session_password_lookup(kBen), "ben's");
  session_password_clear(kBen);
  // Clearing twice checks that clearing an absent session password is harmless.
  session_password_clear(kBen);
  EXPECT_EQ(session_password_lookup(kBen), std::nullopt);
}

// The session store is the keyring's stand-in, not a cache of it.
TEST(SyncSessionPasswords, NeverReachTheKeyring) {
  const SecretKey key{"https://session-only.example.com/", "eva"};
  session_password_store(key, "only in memory");
  // A password kept for the session only must not appear in the keyring.
  EXPECT_EQ(looked_up(key), std::nullopt);
  session_password_clear(key);
}

}  // namespace
}  // namespace tavo::sync
