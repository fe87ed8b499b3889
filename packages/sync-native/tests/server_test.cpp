// The test servers and the fault proxy, checked with the `curl` tool so that nothing here
// depends on the engine's own HTTP code.
//
// What the two servers do with validators (Apache 2.4.72 mod_dav_fs, rclone 1.60.1):
// - Apache's PUT answers (201 Created, 204 No Content) carry no ETag; the ETag has to be
//   fetched afterwards (HEAD, GET or PROPFIND getetag). It is `"<size>-<mtime µs>"` in hex,
//   and weak (`W/"…"`) while the file's mtime is less than a second old, so right after a
//   write. If-Match uses strong comparison: an If-Match with that weak ETag, or with the
//   ETag without its `W/`, answers 412 even though the file did not change; the same ETag
//   becomes strong a second later and then matches. If-None-Match: * on PUT is honoured
//   (412 when the file exists, 201 when not), If-Match on a missing file answers 412,
//   If-Match on DELETE is honoured. PROPFIND lists getetag with the `lp1:` prefix.
// - rclone answers every PUT (new file or overwrite) with 201 Created and an `Etag` header;
//   the ETag is strong, `"<mtime ns><size>"` in hex, the same in GET and PROPFIND (prefix
//   `D:`). It ignores If-Match and If-None-Match on PUT and DELETE entirely (a PUT with a
//   wrong If-Match overwrites, If-None-Match: * overwrites, DELETE with a wrong If-Match
//   deletes); on GET it honours them (304, 412). Two writes with the same size in the same
//   nanosecond would share an ETag, so it is a change marker, not a content hash.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#include "fault_proxy.h"
#include "webdav_server.h"

namespace tavo::sync::testing {
namespace {

namespace fs = std::filesystem;

struct Reply {
  int exit_code = -1;  // curl's own: 0, or 18 partial body, 28 timeout, 52 empty reply, …
  int status = 0;
  std::string headers;
  std::string body;
  int connects = 0;  // new connections curl opened for the last transfer
};

std::string quoted(const std::string& word) {
  std::string out = "'";
  for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A temporary folder for curl's files, and curl run with the server's credentials.
class Client {
 public:
  explicit Client(const WebDavServer& server)
      : user_(server.user() + ":" + server.password()),
        dir_(fs::path("/var/tmp") /
             ("tavo-curl-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++))) {
    fs::create_directories(dir_);
  }
  ~Client() {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  fs::path file(const std::string& name, const std::string& bytes) const {
    write_file(dir_ / name, bytes);
    return dir_ / name;
  }
  // `args` are extra curl arguments; the URL(s) are among them.
  Reply run(const std::vector<std::string>& args, const std::string& user = {}) const {
    std::string command = "curl -s -g --user " + quoted(user.empty() ? user_ : user) + " -D " +
                          quoted((dir_ / "headers").string()) + " -o " +
                          quoted((dir_ / "body").string()) +
                          " -w '%{http_code} %{num_connects}\\n'";
    for (const auto& arg : args) command += " " + quoted(arg);
    Reply reply;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return reply;
    std::string out;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
    const int wait_status = ::pclose(pipe);
    reply.exit_code = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) std::istringstream(line) >> reply.status >> reply.connects;
    reply.headers = slurp(dir_ / "headers");
    reply.body = slurp(dir_ / "body");
    fs::remove(dir_ / "headers");
    fs::remove(dir_ / "body");
    return reply;
  }
  Reply put(const std::string& url, const std::string& bytes,
            std::vector<std::string> extra = {}) const {
    extra.insert(extra.end(), {"-T", file("upload", bytes).string(), url});
    return run(extra);
  }
  Reply get(const std::string& url) const { return run({url}); }
  Reply propfind(const std::string& url, const std::string& depth = "1") const {
    return run({"-X", "PROPFIND", "-H", "Depth: " + depth, url});
  }

 private:
  static inline int counter_ = 0;
  std::string user_;
  fs::path dir_;
};

// The value of one header from curl's dump of the last response, "" when absent.
std::string header(const Reply& reply, const std::string& name) {
  const auto last = reply.headers.rfind("HTTP/");
  std::istringstream lines(reply.headers.substr(last == std::string::npos ? 0 : last));
  std::string line;
  while (std::getline(lines, line)) {
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string key = line.substr(0, colon);
    for (auto& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (key != name) continue;
    std::string value = line.substr(colon + 1);
    value.erase(0, value.find_first_not_of(' '));
    while (!value.empty() && (value.back() == '\r' || value.back() == ' ')) value.pop_back();
    return value;
  }
  return {};
}

// Bytes that survive no accidental text conversion: every byte value, and UTF-8.
std::string sample_bytes() {
  std::string bytes = "Grüße, Ελληνικά\r\nline two\n";
  for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
  return bytes;
}

class ServerTest : public ::testing::TestWithParam<ServerKind> {
 protected:
  void SetUp() override {
    server_ = WebDavServer::start(GetParam());
    client_ = std::make_unique<Client>(*server_);
  }
  std::unique_ptr<WebDavServer> server_;
  std::unique_ptr<Client> client_;
};

TEST_P(ServerTest, AnswersOnLoopbackUnderDav) {
  EXPECT_EQ(server_->base_url(), "http://127.0.0.1:" + std::to_string(server_->port()) + "/dav/");
  EXPECT_TRUE(fs::is_directory(server_->data_root()));
  EXPECT_EQ(client_->propfind(server_->base_url(), "0").status, 207);
}

TEST_P(ServerTest, PutThenGetRoundTripsAndLandsOnDisk) {
  const std::string url = server_->base_url() + "notes%20one.md";
  const Reply put = client_->put(url, sample_bytes());
  EXPECT_EQ(put.status, 201);
  const Reply got = client_->get(url);
  EXPECT_EQ(got.status, 200);
  EXPECT_EQ(got.body, sample_bytes());
  EXPECT_EQ(slurp(fs::path(server_->data_root()) / "notes one.md"), sample_bytes());
}

TEST_P(ServerTest, WrongPasswordIsRefused) {
  client_->put(server_->base_url() + "a.md", "a");
  for (const std::string& who :
       {server_->user() + ":wrong", std::string("nobody:") + server_->password()}) {
    EXPECT_EQ(client_->run({server_->base_url() + "a.md"}, who).status, 401) << who;
    EXPECT_EQ(client_->run({"-X", "PROPFIND", "-H", "Depth: 1", server_->base_url()}, who).status,
              401)
        << who;
  }
}

TEST_P(ServerTest, PropfindListsFilesPutAndFilesWrittenOnDisk) {
  ASSERT_EQ(client_->run({"-X", "MKCOL", server_->base_url() + "sub/"}).status, 201);
  ASSERT_EQ(client_->put(server_->base_url() + "sub/put.md", "x").status, 201);
  // Another writer changes the folder behind the server's back; the next listing shows it,
  // and the server may write into a folder that writer made.
  write_file(fs::path(server_->data_root()) / "sub" / "disk.md", "on disk");
  fs::create_directory(fs::path(server_->data_root()) / "sub" / "made-on-disk");
  const Reply listing = client_->propfind(server_->base_url() + "sub/");
  EXPECT_EQ(listing.status, 207);
  EXPECT_NE(listing.body.find("/dav/sub/put.md</"), std::string::npos) << listing.body;
  EXPECT_NE(listing.body.find("/dav/sub/disk.md</"), std::string::npos) << listing.body;
  EXPECT_EQ(client_->get(server_->base_url() + "sub/disk.md").body, "on disk");
  EXPECT_EQ(client_->put(server_->base_url() + "sub/made-on-disk/in.md", "in").status, 201);
  EXPECT_EQ(slurp(fs::path(server_->data_root()) / "sub" / "made-on-disk" / "in.md"), "in");
}

TEST_P(ServerTest, TakesA50MegabyteUpload) {
  std::string big(50u << 20, '\0');
  for (size_t i = 0; i < big.size(); i += 4096) big[i] = static_cast<char>(i / 4096);
  ASSERT_EQ(client_->put(server_->base_url() + "big.bin", big).status, 201);
  EXPECT_EQ(fs::file_size(fs::path(server_->data_root()) / "big.bin"), big.size());
  EXPECT_EQ(slurp(fs::path(server_->data_root()) / "big.bin"), big);
}

// The servers differ on conditional writes; the engine has to cope with both, so a change
// in either shows up here first.
TEST_P(ServerTest, ConditionalPutAsEachServerDoesIt) {
  const bool apache = GetParam() == ServerKind::Apache;
  const std::string url = server_->base_url() + "c.md";
  const Reply created = client_->put(url, "one");
  ASSERT_EQ(created.status, 201);
  EXPECT_EQ(header(created, "etag").empty(), apache) << created.headers;
  EXPECT_FALSE(header(client_->run({"-I", url}), "etag").empty());

  struct Case {
    const char* header;
    int apache_status;
    int rclone_status;
  };
  for (const Case& c :
       {Case{"If-None-Match: *", 412, 201}, Case{"If-Match: \"stale\"", 412, 201}}) {
    const Reply reply = client_->put(url, "two", {"-H", c.header});
    EXPECT_EQ(reply.status, apache ? c.apache_status : c.rclone_status) << c.header;
  }
  EXPECT_EQ(slurp(fs::path(server_->data_root()) / "c.md"), apache ? "one" : "two");
  const Reply fresh =
      client_->put(server_->base_url() + "fresh.md", "new", {"-H", "If-None-Match: *"});
  EXPECT_EQ(fresh.status, 201);
}

INSTANTIATE_TEST_SUITE_P(Servers, ServerTest,
                         ::testing::Values(ServerKind::Apache, ServerKind::Rclone),
                         [](const auto& info) { return std::string(server_name(info.param)); });

// One fault rule; designated initializers would trip the missing-initializer warning.
FaultRule rule(Fault fault, std::string method = {}, std::string path = {}, int times = -1) {
  FaultRule made;
  made.fault = fault;
  made.method = std::move(method);
  made.path_contains = std::move(path);
  made.times = times;
  return made;
}

FaultRule with_status(FaultRule made, int status) {
  made.status = status;
  return made;
}

FaultRule with_delay(FaultRule made, int delay_ms) {
  made.delay_ms = delay_ms;
  return made;
}

// One Apache behind a fresh proxy per test; the proxy is stopped before the server.
class ProxyTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = WebDavServer::start(ServerKind::Apache).release(); }
  static void TearDownTestSuite() { delete std::exchange(server_, nullptr); }
  void SetUp() override {
    proxy_ = FaultProxy::start(server_->base_url());
    client_ = std::make_unique<Client>(*server_);
  }
  std::string direct(const std::string& name) const { return server_->base_url() + name; }
  std::string via(const std::string& name) const { return proxy_->base_url() + name; }
  fs::path on_disk(const std::string& name) const { return fs::path(server_->data_root()) / name; }

  static inline WebDavServer* server_ = nullptr;
  std::unique_ptr<FaultProxy> proxy_;
  std::unique_ptr<Client> client_;
};

TEST_F(ProxyTest, ForwardsOnOneKeptAliveConnection) {
  EXPECT_TRUE(proxy_->base_url().starts_with("http://127.0.0.1:")) << proxy_->base_url();
  EXPECT_TRUE(proxy_->base_url().ends_with("/dav/")) << proxy_->base_url();
  EXPECT_NE(proxy_->base_url(), server_->base_url());
  ASSERT_EQ(client_->put(direct("keep.md"), "kept").status, 201);
  // Two transfers in one curl run: the second reuses the first's connection.
  const fs::path second = client_->file("second", "");
  const Reply both = client_->run({via("keep.md"), "-o", second.string(), via("keep.md")});
  EXPECT_EQ(both.exit_code, 0);
  EXPECT_EQ(both.status, 200);
  EXPECT_EQ(both.connects, 0);
  EXPECT_EQ(both.body, "kept");
  EXPECT_EQ(slurp(second), "kept");
  // A chunked upload, an overwrite, and a MOVE whose Destination names the proxy.
  const std::string body = sample_bytes() + std::string(3u << 20, 'z');
  EXPECT_EQ(client_->put(via("chunked.bin"), body, {"-H", "Transfer-Encoding: chunked"}).status,
            201);
  EXPECT_EQ(slurp(on_disk("chunked.bin")), body);
  EXPECT_EQ(
      client_->run({"-X", "MOVE", "-H", "Destination: " + via("moved.bin"), via("chunked.bin")})
          .status,
      201);
  EXPECT_EQ(slurp(on_disk("moved.bin")), body);
  EXPECT_EQ(client_->propfind(via("")).status, 207);
  EXPECT_EQ(proxy_->faults_applied(), 0);
}

TEST_F(ProxyTest, RulesMatchMethodAndDecodedPathAndCountTheirTimes) {
  ASSERT_EQ(client_->put(direct("with%20space.md"), "w").status, 201);
  ASSERT_EQ(client_->put(direct("other.md"), "o").status, 201);
  proxy_->add_rule(with_status(rule(Fault::Status, "GET", "with space", 2), 503));
  EXPECT_EQ(client_->get(via("other.md")).status, 200);
  EXPECT_EQ(client_->run({"-I", via("with%20space.md")}).status, 200);
  EXPECT_EQ(client_->get(via("with%20space.md")).status, 503);
  EXPECT_EQ(client_->get(via("with%20space.md")).status, 503);
  EXPECT_EQ(client_->get(via("with%20space.md")).status, 200);
  EXPECT_EQ(proxy_->faults_applied(), 2);
  proxy_->add_rule(with_status(rule(Fault::Status, "", "other"), 500));
  EXPECT_EQ(client_->get(via("other.md")).status, 500);
  EXPECT_EQ(client_->get(via("other.md")).status, 500);
  proxy_->clear_rules();
  EXPECT_EQ(client_->get(via("other.md")).status, 200);
  EXPECT_EQ(proxy_->faults_applied(), 4);
}

TEST_F(ProxyTest, StatusAnswersWithoutAskingTheServer) {
  proxy_->add_rule(with_status(rule(Fault::Status, "PUT", "", 1), 507));
  EXPECT_EQ(client_->put(via("refused.md"), "r").status, 507);
  EXPECT_FALSE(fs::exists(on_disk("refused.md")));
  EXPECT_EQ(client_->put(via("refused.md"), "r").status, 201);
  EXPECT_EQ(slurp(on_disk("refused.md")), "r");
}

TEST_F(ProxyTest, DropConnectionClosesWithoutAnswerAndTheServerNeverSeesIt) {
  proxy_->add_rule(rule(Fault::DropConnection, "PUT"));
  const Reply reply = client_->put(via("dropped.md"), "d");
  EXPECT_EQ(reply.exit_code, 52);  // empty reply from server
  EXPECT_EQ(reply.status, 0);
  EXPECT_FALSE(fs::exists(on_disk("dropped.md")));
  EXPECT_EQ(proxy_->faults_applied(), 1);
}

TEST_F(ProxyTest, CutBodyEndsTheAnswerHalfwayAfterTheServerActed) {
  const std::string body(100000, 'c');
  ASSERT_EQ(client_->put(direct("cut.md"), body).status, 201);
  proxy_->add_rule(rule(Fault::CutBody, "GET"));
  const Reply got = client_->get(via("cut.md"));
  EXPECT_EQ(got.exit_code, 18);  // transfer closed with data outstanding
  EXPECT_EQ(got.body, body.substr(0, body.size() / 2));
  // An overwrite's answer has no body, so its status line is cut; the write happened.
  proxy_->add_rule(rule(Fault::CutBody, "PUT"));
  const Reply put = client_->put(via("cut.md"), "second");
  EXPECT_NE(put.exit_code, 0);
  EXPECT_LT(put.status, 200);  // no final answer; at most the interim 100 Continue
  EXPECT_EQ(slurp(on_disk("cut.md")), "second");
  EXPECT_EQ(proxy_->faults_applied(), 2);
}

TEST_F(ProxyTest, DelayHoldsTheAnswerBack) {
  ASSERT_EQ(client_->put(direct("slow.md"), "slow").status, 201);
  proxy_->add_rule(with_delay(rule(Fault::Delay, "GET", "", 1), 30000));
  // A client that waits one second gives up long before the answer; the proxy, stopped
  // while it still holds the request, must not wait the thirty seconds out.
  EXPECT_EQ(client_->run({"--max-time", "1", via("slow.md")}).exit_code, 28);
  proxy_->add_rule(with_delay(rule(Fault::Delay, "GET", "", 1), 100));
  EXPECT_EQ(client_->get(via("slow.md")).body, "slow");
  EXPECT_EQ(proxy_->faults_applied(), 2);
}

TEST_F(ProxyTest, StripEtagsRemovesHeadersAndProperties) {
  // Both servers, since they spell the property with different prefixes.
  for (ServerKind kind : {ServerKind::Apache, ServerKind::Rclone}) {
    const auto server = WebDavServer::start(kind);
    const Client client(*server);
    const auto proxy = FaultProxy::start(server->base_url());
    ASSERT_EQ(client.put(server->base_url() + "e.md", "etag").status, 201);
    proxy->add_rule(rule(Fault::StripEtags));
    const Reply got = client.get(proxy->base_url() + "e.md");
    EXPECT_EQ(got.body, "etag");
    EXPECT_FALSE(header(client.get(server->base_url() + "e.md"), "etag").empty());
    EXPECT_EQ(header(got, "etag"), "") << got.headers;
    const Reply plain = client.propfind(server->base_url());
    const Reply stripped = client.propfind(proxy->base_url());
    EXPECT_NE(plain.body.find("getetag"), std::string::npos) << server_name(kind);
    EXPECT_EQ(stripped.body.find("getetag"), std::string::npos) << stripped.body;
    EXPECT_NE(stripped.body.find("/dav/e.md</"), std::string::npos) << stripped.body;
    EXPECT_NE(stripped.body.find("getlastmodified>"), std::string::npos) << stripped.body;
    EXPECT_NE(stripped.body.find("</D:multistatus>"), std::string::npos) << stripped.body;
  }
}

TEST_F(ProxyTest, ListingFaultsBreakOnlyPropfind) {
  ASSERT_EQ(client_->put(direct("listed.md"), "l").status, 201);
  const Reply full = client_->propfind(direct(""));
  ASSERT_NE(full.body.find("listed.md"), std::string::npos);

  proxy_->add_rule(rule(Fault::EmptyMultistatus, "", "", 1));
  EXPECT_EQ(client_->get(via("listed.md")).body, "l");  // not a listing: passes, not used up
  const Reply empty = client_->propfind(via(""));
  EXPECT_EQ(empty.status, 207);
  EXPECT_NE(empty.body.find("multistatus"), std::string::npos);
  EXPECT_EQ(empty.body.find("response"), std::string::npos) << empty.body;

  proxy_->add_rule(rule(Fault::TruncatedMultistatus, "PROPFIND", "", 1));
  const Reply cut = client_->propfind(via(""));
  EXPECT_EQ(cut.exit_code, 0);
  EXPECT_EQ(cut.status, 207);
  EXPECT_EQ(cut.body, full.body.substr(0, full.body.size() / 2));
  EXPECT_EQ(proxy_->faults_applied(), 2);
}

TEST_F(ProxyTest, StopsWhileClientsHoldConnectionsOpen) {
  const std::string port = proxy_->base_url().substr(17, proxy_->base_url().find('/', 17) - 17);
  const int idle = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(std::stoi(port)));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(idle, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const std::string partial = "GET /dav/ HTTP/1.1\r\nHost: x\r\n";  // never finished
  ASSERT_EQ(::send(idle, partial.data(), partial.size(), 0), static_cast<ssize_t>(partial.size()));
  proxy_.reset();
  // Closed by the proxy (cleanly, or reset when it went before reading what was sent),
  // not left open: a hang here is the failure, the timeout only keeps it from being forever.
  const timeval guard{60, 0};
  ::setsockopt(idle, SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof guard);
  char byte = 0;
  const ssize_t got = ::recv(idle, &byte, 1, 0);
  EXPECT_TRUE(got == 0 || (got < 0 && errno == ECONNRESET)) << got << " " << errno;
  ::close(idle);
}

}  // namespace
}  // namespace tavo::sync::testing
