// Entry point of the desktop program. Everything is compiled in; the command line answers
// --help and --version, and `tavo sync` syncs a Vault, without opening a window or reaching
// a running TAVO; otherwise `run` opens the named files (in the running TAVO, if there is one).
#include <span>
#include <string_view>
#include <vector>

#include "app/app.h"
#include "app/command_line.h"
#include "sync/sync_cli.h"

int main(int argc, char** argv) {
  const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  // `tavo sync …` runs without a window.
  if (!arguments.empty() && arguments.front() == tavo::desktop::kSyncWord) {
    return tavo::desktop::run_sync_command_line(std::span(arguments).subspan(1), stdin, stdout,
                                                stderr);
  }
  if (auto exit_code = tavo::desktop::answer_command_line(arguments, tavo::desktop::kAppConfig,
                                                          stdout, stderr)) {
    return *exit_code;
  }
  return tavo::desktop::run(tavo::desktop::file_arguments(arguments));
}
