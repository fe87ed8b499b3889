// Opening a file with the desktop's default application for its type (GIO), without
// waiting for that application: the launch is handed over and the call returns.
#pragma once

#include <expected>
#include <string>

namespace tavo::vault::platform {

enum class OpenFailure {
  NoApplication,  // nothing is registered for this type of file
  LaunchFailed,   // an application was found but could not be started
};

std::expected<void, OpenFailure> open_with_default_application(const std::string& path);

}  // namespace tavo::vault::platform
