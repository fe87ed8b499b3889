/*
 * Supports the lifecycle tests with hand-written control files and a second real process.
 * open_in_other_process starts the probe program with its standard output sent to a file and waits
 * for it to end. It returns the exit status and the printed text with trailing newlines stripped.
 * The fixture helpers make folders below the work folder and derive a Vault's lock-file path under
 * the application data directory.
 */
#include "lifecycle_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <stdexcept>

#include "operations/control_file.h"

// Passed to posix_spawn so the child inherits this process's environment.
extern char** environ;

namespace tavo::vault::testing {

void write_vault_control(const std::string& folder, std::string_view vault_id) {
  ControlRecord record{"tavo-vault", std::string(vault_id), std::string(kSampleCreatedAt), 1};
  write_text(folder + "/.tavo/vault.json", format_control_file(record));
}

ProbeResult open_in_other_process(const std::string& app_data_dir, const std::string& root,
                                  const std::string& output_file) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Output is truncated on open, so each run reads only what that run printed and the same file
  // can be reused across calls.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output_file.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::string program = TAVO_VAULT_OPEN_PROBE;
  char* argv[] = {program.data(), const_cast<char*>(app_data_dir.c_str()),
                  const_cast<char*>(root.c_str()), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn reports failure through its return value, not errno; any non-zero value means no
  // child was started.
  if (spawned != 0) throw std::runtime_error("cannot start " + program);
  int status = 0;
  // Blocking until the child exits guarantees it has released whatever it held before the caller
  // checks the lock again.
  if (waitpid(pid, &status, 0) != pid) throw std::runtime_error("waitpid failed");
  ProbeResult result;
  // A child ended by a signal has no exit status and is reported as -1.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.output = read_text(output_file);
  while (!result.output.empty() && result.output.back() == '\n') result.output.pop_back();
  return result;
}

std::string LifecycleTest::folder(std::string_view relative) const {
  std::string path = temp / relative;
  make_dirs(path);
  return path;
}

std::string LifecycleTest::lock_file(std::string_view vault_id) const {
  return app_data + "/vaults/" + std::string(vault_id) + "/vault.lock";
}

}  // namespace tavo::vault::testing
