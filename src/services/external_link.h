// The check every web address passes before the default browser is asked to open it:
// only absolute http and https addresses with a host and without credentials.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace tavo::desktop {

inline constexpr std::string_view kInvalidWebAddress = "Invalid web address";
inline constexpr std::string_view kOnlyWebAddresses =
    "Only HTTP and HTTPS web addresses can be opened.";
inline constexpr std::string_view kBrowserNotOpened = "Your browser could not be opened.";

// The normalised address to hand to the browser, or the rejection text.
std::expected<std::string, std::string_view> checked_web_address(std::string_view url);

// Opens an address in the default browser without naming an application.
class BrowserOpener {
 public:
  virtual ~BrowserOpener() = default;
  virtual bool open(const std::string& address) = 0;
};

}  // namespace tavo::desktop
