// What the program answers on its command line before anything else starts: --help and
// --version on standard output, a refusal of unknown options on standard error.
#pragma once

#include <cstdio>
#include <optional>
#include <span>
#include <string_view>

#include "app_config.h"

namespace tavo::desktop {

inline constexpr std::string_view kHelpOption = "--help";
inline constexpr std::string_view kVersionOption = "--version";

// File names are accepted because a file manager's "Open With" passes them (the desktop
// entry declares the Markdown and Canvas types); they start the program like no arguments.
inline constexpr std::string_view kUsageText =
    "Usage: tavo [--help | --version] [FILE...]\n"
    "       tavo sync [--password-stdin] VAULT-FOLDER\n"
    "       tavo sync --setup SERVER-ADDRESS --user NAME --remote-folder PATH\n"
    "                 [--device-name NAME] [--password-stdin] VAULT-FOLDER\n"
    "       tavo sync --status VAULT-FOLDER\n"
    "       tavo sync --restore-on-server | --delete-here [--password-stdin] VAULT-FOLDER\n"
    "\n"
    "TAVO is a writing studio. Without options it opens its window; Vaults and their\n"
    "documents are opened from there. Files named on the command line start TAVO but are\n"
    "not opened by themselves: open their Vault and find them in the Library.\n"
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

}  // namespace tavo::desktop
