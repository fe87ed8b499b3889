// Opens web addresses in the default browser through GIO's default-application launch.
#pragma once

#include "external_link.h"

namespace tavo::desktop {

class GioBrowserOpener final : public BrowserOpener {
 public:
  bool open(const std::string& address) override;
};

}  // namespace tavo::desktop
