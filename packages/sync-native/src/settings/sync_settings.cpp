/*
 * Turns what the writer typed into checked sync settings, and reads and writes them as one JSON
 * file in the Vault's sync data folder. normalise_settings checks typed input and refuses it with
 * a message sentence, while settings_from_json applies the same address and folder checks to a
 * stored file but quietly falls back to defaults field by field. load_sync_settings and
 * save_sync_settings join that JSON form to the file: a missing file means no settings, and an
 * unreadable or unparsable one is an error that names the path. libcurl's URL parser and inet_pton
 * back the address checks.
 */
#include "sync_settings.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/fs.h"
#include "sync_state/device_id.h"
#include "sync_state/sync_folder.h"
#include "unicode_text.h"

namespace tavo::sync {
namespace {

// The file sits directly in the directory returned for the Vault, so load, save and remove all
// agree on one path.
constexpr std::string_view kSettingsFileName = "sync-settings.json";
// A stored file whose schema_version is present but differs from this is refused as damaged; a
// file without the field is still read.
constexpr int kSchemaVersion = 1;

namespace messages = settings_messages;

// Trims Unicode whitespace, not only ASCII, so a pasted non-breaking space around an address or
// name goes too.
std::string trimmed(std::string_view text) {
  return std::string(vault::trim_unicode_whitespace(text));
}

// Lowers only A to Z byte by byte, without a locale, so the bytes of multi-byte UTF-8 characters
// pass through unchanged.
std::string ascii_lower(std::string text) {
  std::ranges::transform(text, text.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  });
  return text;
}

// Lets a unique_ptr release a curl URL handle on every return path of normalise_server_address.
struct CurlUrlFree {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// One part of a parsed address; nullopt when the address has none.
std::optional<std::string> url_part(CURLU* url, CURLUPart part, unsigned flags = 0) {
  // curl hands back a string it allocated; it is copied and then released with curl_free, so the
  // caller owns only a std::string.
  char* text = nullptr;
  if (curl_url_get(url, part, &text, flags) != CURLUE_OK || text == nullptr) return std::nullopt;
  std::string copy(text);
  curl_free(text);
  return copy;
}

// Basic authentication sends the password readable by anyone on the way, so plain http
// is only for a server on this computer.
bool is_loopback_host(std::string host) {
  // Lowered first so "LOCALHOST" matches; curl reports an IPv6 host inside brackets, which
  // inet_pton cannot read, so they are removed.
  host = ascii_lower(std::move(host));
  if (host == "localhost") return true;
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

std::expected<std::string, std::string> normalise_server_address(std::string_view typed) {
  const std::string text = trimmed(typed);
  const auto refused = std::unexpected(std::string(messages::kServerAddress));
  // curl forgives "https:/host" and "https:///host"; a typed address has to be exact.
  const std::string lowered = ascii_lower(text);
  const std::size_t after_scheme = lowered.starts_with("https://")  ? 8
                                   : lowered.starts_with("http://") ? 7
                                                                    : 0;
  if (after_scheme == 0 || text.size() == after_scheme || text[after_scheme] == '/') {
    return refused;
  }

  std::unique_ptr<CURLU, CurlUrlFree> url(curl_url());
  if (!url || curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) {
    return refused;
  }
  const std::string scheme = ascii_lower(url_part(url.get(), CURLUPART_SCHEME).value_or(""));
  const std::string host = ascii_lower(url_part(url.get(), CURLUPART_HOST).value_or(""));
  // A host-less or non-http scheme reaching here is refused with the same address sentence as a
  // malformed one.
  if ((scheme != "https" && scheme != "http") || host.empty()) return refused;
  // Credentials, a query or a fragment have no place in a folder address (and a password
  // typed into it would end up in the settings file).
  if (url_part(url.get(), CURLUPART_USER) || url_part(url.get(), CURLUPART_PASSWORD) ||
      url_part(url.get(), CURLUPART_QUERY) || url_part(url.get(), CURLUPART_FRAGMENT)) {
    return refused;
  }
  // Plain http is refused with its own sentence unless the host is this computer; https passes for
  // any host.
  if (scheme == "http" && !is_loopback_host(host)) {
    return std::unexpected(std::string(messages::kPlainHttp));
  }

  std::string address = scheme + "://" + host;
  if (auto port = url_part(url.get(), CURLUPART_PORT, CURLU_NO_DEFAULT_PORT)) {
    address += ":" + *port;
  }
  std::string path = url_part(url.get(), CURLUPART_PATH).value_or("/");
  if (path.empty() || path.front() != '/') path.insert(0, "/");
  if (path.back() != '/') path += '/';
  return address + path;
}

// Segments of a folder path: `\` counts as a separator, empty and "." segments go.
std::vector<std::string> folder_segments(std::string_view text) {
  // Example: "\Notes//./Work/" gives ["Notes", "Work"]; ".." is kept as a segment so the caller
  // can refuse it.
  std::vector<std::string> segments;
  std::string current;
  auto flush = [&] {
    if (!current.empty() && current != ".") segments.push_back(current);
    current.clear();
  };
  for (char c : text) {
    if (c == '/' || c == '\\') {
      flush();
    } else {
      current += c;
    }
  }
  flush();
  return segments;
}

std::expected<std::string, std::string> normalise_remote_folder(std::string_view typed) {
  const auto segments = folder_segments(trimmed(typed));
  // ".." is refused anywhere in the path, even where it would stay below the root, such as
  // "a/../b".
  if (std::ranges::find(segments, "..") != segments.end()) {
    return std::unexpected(std::string(messages::kParentFolder));
  }
  // An empty or separator-only entry means the server folder itself, stored as "/"; otherwise the
  // result begins with "/" and has no trailing "/".
  if (segments.empty()) return std::string("/");
  std::string folder;
  for (const auto& segment : segments) folder += "/" + segment;
  return folder;
}

bool interval_in_range(int minutes) {
  return minutes >= kMinIntervalMinutes && minutes <= kMaxIntervalMinutes;
}

std::string host_name() {
  // The array is zero-filled and gethostname is given one byte less, so the name stays terminated
  // even when the system truncates it.
  std::array<char, 256> name{};
  // On failure the device name is left empty rather than refusing the settings.
  if (::gethostname(name.data(), name.size() - 1) != 0) return {};
  return trimmed(name.data());
}

// Example: code "EACCES" and message "permission denied" give "EACCES: permission denied".
std::string with_code(const vault::CommandError& error) {
  return error.code + ": " + error.message;
}

std::string settings_path(const std::string& vault_dir) {
  return vault_dir + "/" + std::string(kSettingsFileName);
}

// A member of the stored object when it has the expected type, else the default.
std::string string_member(const nlohmann::json& object, const char* name,
                          std::string fallback = {}) {
  auto found = object.find(name);
  if (found == object.end() || !found->is_string()) return fallback;
  return found->get<std::string>();
}

bool bool_member(const nlohmann::json& object, const char* name, bool fallback) {
  auto found = object.find(name);
  if (found == object.end() || !found->is_boolean()) return fallback;
  return found->get<bool>();
}

// Both signed and unsigned JSON integers are read; an unsigned value above INT64_MAX gives nullopt
// instead of wrapping to a negative number.
std::optional<std::int64_t> integer_member(const nlohmann::json& object, const char* name) {
  auto found = object.find(name);
  if (found == object.end() || !found->is_number_integer()) return std::nullopt;
  if (found->is_number_unsigned()) {
    const auto value = found->get<std::uint64_t>();
    if (value > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<std::int64_t>(value);
  }
  return found->get<std::int64_t>();
}

}  // namespace

std::string synced_location(const SyncSettings& settings) {
  if (settings.remote_folder.empty() || settings.remote_folder == "/") {
    return settings.server_address;
  }
  return settings.server_address + settings.remote_folder.substr(1) + "/";
}

// Checks run in order and the first failure is returned: address, user name, folder, interval. An
// empty device name is filled from the host name.
std::expected<SyncSettings, std::string> normalise_settings(SyncSettings settings) {
  auto address = normalise_server_address(settings.server_address);
  if (!address) return std::unexpected(address.error());
  settings.server_address = std::move(*address);

  settings.user_name = trimmed(settings.user_name);
  if (settings.user_name.empty()) return std::unexpected(std::string(messages::kUserName));

  auto folder = normalise_remote_folder(settings.remote_folder);
  if (!folder) return std::unexpected(folder.error());
  settings.remote_folder = std::move(*folder);

  if (!interval_in_range(settings.interval_minutes)) {
    return std::unexpected(std::string(messages::kInterval));
  }

  settings.device_name = trimmed(settings.device_name);
  if (settings.device_name.empty()) settings.device_name = host_name();
  return settings;
}

nlohmann::ordered_json to_json(const SyncSettings& settings) {
  // ordered_json keeps the keys in the order they are set, so every saved file lists its fields in
  // the same order.
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["schema_version"] = kSchemaVersion;
  out["server_address"] = settings.server_address;
  out["user_name"] = settings.user_name;
  out["remote_folder"] = settings.remote_folder;
  out["device_name"] = settings.device_name;
  out["interval_minutes"] = settings.interval_minutes;
  out["enabled"] = settings.enabled;
  out["paused"] = settings.paused;
  out["last_synced_location"] = settings.last_synced_location;
  out["last_synced_at"] = settings.last_synced_at;
  return out;
}

std::expected<SyncSettings, std::string> settings_from_json(const nlohmann::json& value) {
  // Only a non-object or a wrong schema_version fails the whole load; any single bad field falls
  // back to its default.
  if (!value.is_object()) return std::unexpected(std::string("sync settings are not an object"));
  if (auto version = value.find("schema_version"); version != value.end()) {
    if (!version->is_number_integer() || version->get<std::int64_t>() != kSchemaVersion) {
      return std::unexpected("sync settings have an unknown schema_version: " + version->dump());
    }
  }

  // Each field falls back to its default on its own; an address or folder that would no
  // longer pass the checks is dropped rather than used.
  SyncSettings settings;
  if (auto address = normalise_server_address(string_member(value, "server_address"))) {
    settings.server_address = std::move(*address);
  }
  settings.user_name = trimmed(string_member(value, "user_name"));
  settings.remote_folder =
      normalise_remote_folder(string_member(value, "remote_folder")).value_or("/");
  settings.device_name = trimmed(string_member(value, "device_name"));
  // An interval that is missing, not an integer or outside 1 to 1440 leaves the default of 5
  // minutes.
  if (auto minutes = integer_member(value, "interval_minutes");
      minutes && *minutes >= kMinIntervalMinutes && *minutes <= kMaxIntervalMinutes) {
    settings.interval_minutes = static_cast<int>(*minutes);
  }
  settings.enabled = bool_member(value, "enabled", false);
  settings.paused = bool_member(value, "paused", false);
  settings.last_synced_location = string_member(value, "last_synced_location");
  // A missing, non-integer or non-positive time stays 0, which means never synced.
  if (auto at = integer_member(value, "last_synced_at"); at && *at > 0) {
    settings.last_synced_at = *at;
  }
  return settings;
}

std::expected<std::optional<SyncSettings>, std::string> load_sync_settings(
    const std::string& app_data_dir, const std::string& vault_id) {
  // Uses the lookup that does not create directories, so loading for a Vault that never saved
  // leaves nothing behind.
  auto vault_dir = vault::sync_vault_dir(app_data_dir, vault_id);
  if (!vault_dir) return std::unexpected(with_code(vault_dir.error()));
  const std::string path = settings_path(*vault_dir);

  auto bytes = vault::platform::read_whole_file(path);
  if (!bytes) {
    // ENOENT is the normal case of a Vault never set up for sync: an empty optional, not an error.
    if (bytes.error().number == ENOENT) return std::optional<SyncSettings>();
    return std::unexpected("could not read " + path + ": " + vault::system_text(bytes.error()));
  }
  // Parsed with exceptions off, so malformed text comes back as a discarded value instead of
  // throwing.
  const auto parsed = nlohmann::json::parse(*bytes, nullptr, false);
  if (parsed.is_discarded()) {
    return std::unexpected(path + " is damaged: it is not JSON");
  }
  auto settings = settings_from_json(parsed);
  if (!settings) return std::unexpected(path + " is damaged: " + settings.error());
  return std::optional<SyncSettings>(std::move(*settings));
}

std::expected<void, std::string> save_sync_settings(const std::string& app_data_dir,
                                                    const std::string& vault_id,
                                                    const SyncSettings& settings) {
  auto vault_dir = vault::prepare_sync_vault_dir(app_data_dir, vault_id);
  if (!vault_dir) return std::unexpected(with_code(vault_dir.error()));
  // Text typed by the writer may hold invalid UTF-8; it is repaired rather than refused.
  const std::string text =
      to_json(settings).dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  if (auto written = vault::sync_write_file(settings_path(*vault_dir), text); !written) {
    return std::unexpected(with_code(written.error()));
  }
  return {};
}

std::expected<void, std::string> remove_sync_settings(const std::string& app_data_dir,
                                                      const std::string& vault_id) {
  auto vault_dir = vault::sync_vault_dir(app_data_dir, vault_id);
  if (!vault_dir) return std::unexpected(with_code(vault_dir.error()));
  const std::string path = settings_path(*vault_dir);
  // A file that is already gone counts as removed, so removing twice succeeds.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
    // errno is copied first because building the message calls code that may change it.
    const int number = errno;
    return std::unexpected("could not remove " + path + ": " +
                           vault::system_text(vault::SystemError{number, {}}));
  }
  return {};
}

}  // namespace tavo::sync
