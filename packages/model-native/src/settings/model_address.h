// Where a model is reached: the two routes, an address checked and normalised for its route
// (scheme, host, port and base path; never user info, a query or a fragment), model names.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace tavo::model {

enum class Route { ThisComputer, Service };

std::string_view route_name(Route route);  // "this_computer", "service"
std::optional<Route> route_from_name(std::string_view name);

struct ModelAddress {
  std::string base;  // "http://127.0.0.1:11434", "https://api.example.com/openai" (no trailing "/")
  std::string host;  // "127.0.0.1:11434", "api.example.com": what the writer is told
  bool loopback = false;

  bool operator==(const ModelAddress&) const = default;
};

// A model route: which one, and where.
struct Endpoint {
  Route route = Route::ThisComputer;
  ModelAddress address;
};

inline constexpr std::string_view kDefaultThisComputerAddress = "http://127.0.0.1:11434";
inline constexpr std::size_t kMaxModelNameCharacters = 256;

// The address as typed, checked for the route; the error is the sentence for the writer.
// This computer: http or https with the host 127.0.0.1, [::1] or localhost. A service:
// https, or http when the host is this computer (a local proxy). A trailing "/" or "/v1"
// is dropped, since the API's paths are appended to the base.
std::expected<ModelAddress, std::string> parse_address(std::string_view typed, Route route);

// The model name, trimmed; 1–256 characters and no control characters.
std::expected<std::string, std::string> check_model_name(std::string_view typed);

// base + "/v1/" + path.
std::string api_url(const ModelAddress& address, std::string_view path);

// 127.0.0.0/8, ::1, an IPv4-mapped loopback, or "localhost".
bool is_loopback_host(std::string host);

}  // namespace tavo::model
