/*
 * Checks a web address with GLib's URI parser before it reaches the browser, and returns either
 * the address as GLib serialises it again or one of the rejection texts from the header. A parse
 * failure, a scheme other than http or https, a missing host or any credentials rejects the
 * address.
 */
#include "external_link.h"

#include <glib.h>

#include <memory>

namespace tavo::desktop {

namespace {

struct UriDeleter {
  void operator()(GUri* uri) const { g_uri_unref(uri); }
};

bool empty(const char* text) { return text == nullptr || *text == '\0'; }

}  // namespace

std::expected<std::string, std::string_view> checked_web_address(std::string_view url) {
  const std::string text(url);
  // G_URI_FLAGS_ENCODED keeps percent-escapes as they were written, so the serialised address
  // keeps the input's encoding; the deleter releases the parsed URI on every return path.
  std::unique_ptr<GUri, UriDeleter> uri(
      g_uri_parse(text.c_str(), static_cast<GUriFlags>(G_URI_FLAGS_ENCODED | G_URI_FLAGS_SCHEME_NORMALIZE),
                  nullptr));
  if (!uri) return std::unexpected(kInvalidWebAddress);
  std::string scheme = g_uri_get_scheme(uri.get());
  // The scheme is lowered here as well, so "HTTPS" and "https" compare alike.
  for (char& c : scheme) c = static_cast<char>(g_ascii_tolower(c));
  if (scheme != "http" && scheme != "https") return std::unexpected(kOnlyWebAddresses);
  if (empty(g_uri_get_host(uri.get()))) return std::unexpected(kOnlyWebAddresses);
  // Any user information, a name or a password, is refused: it would travel in the clear
  // to whatever the address names.
  if (g_uri_get_userinfo(uri.get()) != nullptr) return std::unexpected(kOnlyWebAddresses);
  std::unique_ptr<char, decltype(&g_free)> serialised(g_uri_to_string(uri.get()), &g_free);
  std::string normalised = serialised.get();
  if (empty(g_uri_get_path(uri.get())) && g_uri_get_query(uri.get()) == nullptr &&
      g_uri_get_fragment(uri.get()) == nullptr) {
    normalised += "/";
  }
  return normalised;
}

}  // namespace tavo::desktop
