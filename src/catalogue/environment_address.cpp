// The catalogue test program's setting: the address named by TAVO_QUARRY_CATALOGUE in its
// environment, so end-to-end tests can serve a catalogue on a loopback port of their choosing.
// Only the test program links this; the program itself never reads its environment for it.
#include <cstdlib>

#include "catalogue_setting.h"

namespace tavo::desktop {

std::optional<std::string> configured_catalogue_address() {
  const char* address = std::getenv("TAVO_QUARRY_CATALOGUE");
  if (address == nullptr || *address == '\0') return std::nullopt;
  return std::string(address);
}

}  // namespace tavo::desktop
