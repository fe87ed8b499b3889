// The program's own catalogue setting, compiled in. The build configures none unless
// TAVO_QUARRY_CATALOGUE is given to CMake.
#include "catalogue_setting.h"

namespace tavo::desktop {

std::optional<std::string> configured_catalogue_address() {
#ifdef TAVO_QUARRY_CATALOGUE
  return std::string(TAVO_QUARRY_CATALOGUE);
#else
  return std::nullopt;
#endif
}

}  // namespace tavo::desktop
