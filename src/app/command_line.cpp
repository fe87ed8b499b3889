#include "command_line.h"

#include <string>

namespace tavo::desktop {
namespace {

void write(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}

// An answer that could not be written (a full disk, a closed pipe) is a failure, not a 0.
int answered(std::FILE* out, std::string_view text) {
  write(out, text);
  return std::fflush(out) == 0 && std::ferror(out) == 0 ? 0 : kOutputFailureExitCode;
}

}  // namespace

std::optional<int> answer_command_line(std::span<const std::string_view> arguments,
                                       const AppConfig& config, std::FILE* out, std::FILE* err) {
  bool help = false;
  bool version = false;
  for (std::string_view argument : arguments) {
    // Everything after "--" is a file name, even when it begins with a dash.
    if (argument == "--") break;
    if (argument == kHelpOption) {
      help = true;
    } else if (argument == kVersionOption) {
      version = true;
    } else if (argument.starts_with('-')) {
      // A mistyped option is never ignored, not even beside --help or --version.
      write(err, std::string(kUnknownOptionText) + "'" + std::string(argument) + "'\n");
      write(err, kTryHelpText);
      return kUsageExitCode;
    }
  }
  if (help) return answered(out, kUsageText);
  if (version) {
    return answered(out,
                    std::string(config.product_name) + " " + std::string(config.version) + "\n");
  }
  return std::nullopt;
}

std::vector<std::string> file_arguments(std::span<const std::string_view> arguments) {
  std::vector<std::string> files;
  bool options_ended = false;
  for (std::string_view argument : arguments) {
    if (!options_ended && argument == "--") {
      options_ended = true;
    } else if (options_ended || !argument.starts_with('-')) {
      files.emplace_back(argument);
    }
  }
  return files;
}

}  // namespace tavo::desktop
