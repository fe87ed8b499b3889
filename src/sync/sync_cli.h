// `tavo sync`: one sync of a Vault without a window, its setup and its status, with the
// same engine and settings as the window; for machines without a desktop and for timers.
#pragma once

#include <cstdio>
#include <span>
#include <string_view>

namespace tavo::desktop {

inline constexpr std::string_view kSyncWord = "sync";

// Exit codes: 0 done and nothing needs the writer; 1 something needs the writer's
// attention or the sync failed (the sentence is on standard error); 2 a misuse.
int run_sync_command_line(std::span<const std::string_view> arguments, std::FILE* in,
                          std::FILE* out, std::FILE* err);

}  // namespace tavo::desktop
