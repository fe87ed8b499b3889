/*
 * Checks a catalogue address character by character and reduces it to a lowercase origin. The
 * registered command answers the page with the managed address, or null.
 */
#include "catalogue_setting.h"

#include <algorithm>
#include <cctype>

namespace tavo::desktop {
namespace {

bool host_character(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '-';
}

bool digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// Characters that would end or split a policy source, or that no address needs.
bool forbidden_in_rest(char c) {
  // Control characters, the blank and every non-ASCII byte are out, along with the listed
  // punctuation.
  return static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7f ||
         c == ';' || c == ',' || c == '\'' || c == '"' || c == '\\' || c == '#';
}

}  // namespace

std::optional<std::string> catalogue_origin(std::string_view address) {
  std::string_view scheme;
  for (std::string_view candidate : {std::string_view("https://"), std::string_view("http://")}) {
    if (address.starts_with(candidate)) scheme = candidate;
  }
  if (scheme.empty()) return std::nullopt;
  std::string_view rest = address.substr(scheme.size());
  const std::size_t authority_end = std::min(rest.find('/'), rest.size());
  std::string_view authority = rest.substr(0, authority_end);
  std::string_view path = rest.substr(authority_end);
  // Only the part after the authority is checked here; the host gets its own, stricter test below.
  if (std::ranges::any_of(path, forbidden_in_rest)) return std::nullopt;
  if (path.find('?') != std::string_view::npos) return std::nullopt;

  std::string_view host = authority;
  std::string_view port;
  if (const std::size_t colon = authority.find(':'); colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
    // At most five digits keeps stoi from overflowing; the value is then limited to 65535.
    if (port.empty() || port.size() > 5 || !std::ranges::all_of(port, digit)) return std::nullopt;
    if (std::stoi(std::string(port)) > 65535) return std::nullopt;
  }
  // Brackets and "@" are not host characters, so IPv6 literals and user names are refused.
  if (host.empty() || !std::ranges::all_of(host, host_character) || host.front() == '.' ||
      host.front() == '-')
    return std::nullopt;

  std::string origin(scheme);
  for (char c : host) origin += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (!port.empty()) {
    origin += ':';
    origin += port;
  }
  return origin;
}

// Returns the whole address, not its origin; the origin serves only as the test.
std::optional<std::string> usable_catalogue_address(std::optional<std::string> address) {
  if (!address || !catalogue_origin(*address)) return std::nullopt;
  return address;
}

void register_catalogue_command(Dispatcher& dispatcher) {
  dispatcher.add("quarry_catalogue_address", ExecutionClass::Immediate,
                 [](const Json&, CommandContext& context, Responder& responder) {
                   Json answer = Json::object();
                   // find rather than get: without the managed service, the command answers null
                   // instead of aborting.
                   const CatalogueService* service = context.state.find<CatalogueService>();
                   if (service != nullptr && service->base_address) {
                     answer["baseAddress"] = *service->base_address;
                   } else {
                     answer["baseAddress"] = nullptr;
                   }
                   responder.resolve(std::move(answer));
                 });
}

}  // namespace tavo::desktop
