// The Quarry catalogue's base address: a build setting. The program hands it to the page
// (`quarry_catalogue_address`) and admits its origin, and nothing else, to the page's connect
// policy. Without one the page builds no catalogue client and the policy stays as it is.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "commands/dispatcher.h"

namespace tavo::desktop {

// Managed state: the address the page may reach, absent when the build configures none.
struct CatalogueService {
  std::optional<std::string> base_address;
};

// The address this executable was built with. Each executable links exactly one definition:
// the program compiles its setting in; the catalogue test program reads it at start.
std::optional<std::string> configured_catalogue_address();

// "<scheme>://<host>[:<port>]" of an absolute http or https address whose host is a plain name
// or IPv4 address and whose rest holds no blank, quote, comma or semicolon (it is written into
// the policy header); nullopt for anything else, which then counts as no address.
std::optional<std::string> catalogue_origin(std::string_view address);

// The configured address when its origin is usable, else none.
std::optional<std::string> usable_catalogue_address(std::optional<std::string> address);

// `quarry_catalogue_address`: {"baseAddress": <address or null>}.
void register_catalogue_command(Dispatcher& dispatcher);

}  // namespace tavo::desktop
