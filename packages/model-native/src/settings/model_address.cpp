/*
 * Turns a typed address into a ModelAddress for a route. The text is trimmed, and its scheme, user
 * info, query and fragment are checked on the raw text. curl's URL parser then splits it, the host
 * is checked against the route, and the base is rebuilt from scheme, host, explicit port and path
 * without trailing "/" or "/v1". Also checks model names, maps route names and builds API URLs.
 */
#include "model_address.h"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <algorithm>
#include <memory>

#include "messages/model_messages.h"
#include "unicode_text.h"

namespace tavo::model {
namespace {

// Only A–Z are changed, independent of locale, so non-ASCII bytes in a host are left as they are.
std::string ascii_lower(std::string text) {
  std::ranges::transform(text, text.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  });
  return text;
}

struct CurlUrlFree {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// The curl-allocated string is copied and then freed with curl_free; a part curl cannot give
// becomes nullopt.
std::optional<std::string> url_part(CURLU* url, CURLUPart part, unsigned flags = 0) {
  char* text = nullptr;
  if (curl_url_get(url, part, &text, flags) != CURLUE_OK || text == nullptr) return std::nullopt;
  std::string copy(text);
  curl_free(text);
  return copy;
}

// The authority (between "//" and the next "/"), where user info would sit.
std::string_view authority_of(std::string_view text, std::size_t after_scheme) {
  std::string_view rest = text.substr(after_scheme);
  return rest.substr(0, rest.find('/'));
}

std::string drop_trailing_slashes(std::string path) {
  while (!path.empty() && path.back() == '/') path.pop_back();
  return path;
}

// Control characters of Unicode's general category Cc: C0, DEL and C1.
bool has_control_character(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7f) return true;
    // U+0080–U+009F are encoded as C2 80 – C2 9F.
    if (byte == 0xc2 && i + 1 < text.size()) {
      const auto next = static_cast<unsigned char>(text[i + 1]);
      // C2 followed by 0x80–0x9F is U+0080–U+009F.
      if (next >= 0x80 && next <= 0x9f) return true;
    }
  }
  return false;
}

std::size_t code_points(std::string_view text) {
  // Counts every byte that is not a continuation byte (10xxxxxx), so "é" (C3 A9) counts as one.
  return static_cast<std::size_t>(std::ranges::count_if(
      text, [](char c) { return (static_cast<unsigned char>(c) & 0xc0) != 0x80; }));
}

}  // namespace

std::string_view route_name(Route route) {
  return route == Route::ThisComputer ? "this_computer" : "service";
}

std::optional<Route> route_from_name(std::string_view name) {
  if (name == "this_computer") return Route::ThisComputer;
  if (name == "service") return Route::Service;
  return std::nullopt;
}

bool is_loopback_host(std::string host) {
  host = ascii_lower(std::move(host));
  if (host == "localhost") return true;
  // Brackets are stripped so inet_pton can read "[::1]" as ::1.
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  in_addr v4{};
  if (::inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (::inet_pton(AF_INET6, host.c_str(), &v6) != 1) return false;
  if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
  return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
}

std::expected<ModelAddress, std::string> parse_address(std::string_view typed, Route route) {
  const std::string text(vault::trim_unicode_whitespace(typed));
  const auto refused = std::unexpected(std::string(
      route == Route::ThisComputer ? messages::kThisComputerAddress : messages::kServiceAddress));
  // curl forgives "http:/host" and "http:///host"; a typed address has to be exact.
  const std::string lowered = ascii_lower(text);
  const std::size_t after_scheme = lowered.starts_with("https://")  ? 8
                                   : lowered.starts_with("http://") ? 7
                                                                    : 0;
  if (after_scheme == 0 || text.size() == after_scheme || text[after_scheme] == '/') {
    return refused;
  }
  // Checked on the text itself: curl drops an empty query or fragment without a word.
  if (authority_of(text, after_scheme).find('@') != std::string_view::npos) {
    return std::unexpected(std::string(messages::kAddressUserInfo));
  }
  // The whole text is searched, so a "#" or "?" anywhere, even in the path, is refused.
  if (text.find_first_of("?#") != std::string::npos) {
    return std::unexpected(std::string(messages::kAddressExtras));
  }

  std::unique_ptr<CURLU, CurlUrlFree> url(curl_url());
  if (!url || curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) {
    return refused;
  }
  const std::string scheme = ascii_lower(url_part(url.get(), CURLUPART_SCHEME).value_or(""));
  const std::string host = ascii_lower(url_part(url.get(), CURLUPART_HOST).value_or(""));
  if ((scheme != "https" && scheme != "http") || host.empty()) return refused;

  ModelAddress address;
  address.loopback = is_loopback_host(host);
  if (route == Route::ThisComputer) {
    if (host != "127.0.0.1" && host != "[::1]" && host != "localhost") return refused;
  } else if (scheme == "http" && !address.loopback) {
    // An API key would cross the network readable by anyone on the way.
    return refused;
  }

  address.host = host;
  if (auto port = url_part(url.get(), CURLUPART_PORT, CURLU_NO_DEFAULT_PORT)) {
    address.host += ":" + *port;
  }
  std::string path = drop_trailing_slashes(url_part(url.get(), CURLUPART_PATH).value_or(""));
  if (path.ends_with("/v1")) path = drop_trailing_slashes(path.substr(0, path.size() - 3));
  address.base = scheme + "://" + address.host + path;
  return address;
}

std::expected<std::string, std::string> check_model_name(std::string_view typed) {
  const std::string name(vault::trim_unicode_whitespace(typed));
  // The size limit counts code points, not bytes, so 256 "é" (512 bytes) still pass.
  if (name.empty() || code_points(name) > kMaxModelNameCharacters || has_control_character(name) ||
      !vault::is_valid_utf8(name)) {
    return std::unexpected(std::string(messages::kModelName));
  }
  return name;
}

std::string api_url(const ModelAddress& address, std::string_view path) {
  return address.base + "/v1/" + std::string(path);
}

}  // namespace tavo::model
