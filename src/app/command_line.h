// What the program answers on its command line before anything else starts: --help and
// --version on standard output, a refusal of unknown options on standard error.
#pragma once

#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app_config.h"

namespace tavo::desktop {

inline constexpr std::string_view kHelpOption = "--help";
inline constexpr std::string_view kVersionOption = "--version";

inline constexpr std::string_view kUsageText =
    "Usage: tavo [--help | --version] [FILE...]\n"
    "       tavo sync [--password-stdin] VAULT-FOLDER\n"
    "       tavo sync --setup SERVER-ADDRESS --user NAME --remote-folder PATH\n"
    "                 [--device-name NAME] [--password-stdin] VAULT-FOLDER\n"
    "       tavo sync --status VAULT-FOLDER\n"
    "       tavo sync --restore-on-server | --delete-here [--password-stdin] VAULT-FOLDER\n"
    "\n"
    "TAVO is a writing studio. Without options it opens its window; Vaults and their\n"
    "documents are opened from there. Each FILE opens in a tab: a file inside a Vault\n"
    "TAVO knows opens that Vault; for a file elsewhere TAVO offers to open its folder as\n"
    "a Vault or to show the file alone, read-only. When TAVO is already running in this\n"
    "session, the files are handed to its window and this command ends at once.\n"
    "\n"
    "'tavo sync' syncs a Vault with its folder on a WebDAV server without a window, with\n"
    "the same settings as the window: it prints what it did and exits with 1 when anything\n"
    "needs attention. --setup sets sync up (and runs the first sync, which never deletes);\n"
    "--password-stdin reads the password from standard input (with --setup it is kept in\n"
    "the desktop's keyring); --status prints where sync stands; --restore-on-server and\n"
    "--delete-here answer the pause for files the server stopped listing.\n"
    "\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n";

inline constexpr std::string_view kUnknownOptionText = "tavo: unknown option ";
inline constexpr std::string_view kTryHelpText = "Try 'tavo --help' for more information.\n";

// The exit code of a command-line misuse, as shells and other programs use it.
inline constexpr int kUsageExitCode = 2;
// The exit code when the answer could not be written to standard output.
inline constexpr int kOutputFailureExitCode = 1;

// Answers the options (arguments without the program name) by writing to `out` or `err`
// and returns the exit code; returns nothing when the program should start its window.
std::optional<int> answer_command_line(std::span<const std::string_view> arguments,
                                       const AppConfig& config, std::FILE* out, std::FILE* err);

// The files to open, in order, from arguments that answer_command_line let through: every
// argument that is not an option, and everything after "--" (a file manager's "Open With"
// and the desktop entry pass them this way).
std::vector<std::string> file_arguments(std::span<const std::string_view> arguments);

}  // namespace tavo::desktop
