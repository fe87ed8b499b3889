// The durable write every native writer uses: stage the bytes in a flushed temporary file
// beside the target, put it in place with one rename, then read it back.
#pragma once

#include <string>
#include <string_view>

#include "../error.h"

namespace tavo::vault {

inline constexpr std::string_view kTemporaryPrefix = ".tavo-tmp-";

// A flushed temporary file waiting to be renamed onto its target. Owns the temporary
// file: discarding an uncommitted StagedWrite deletes it.
class StagedWrite {
 public:
  StagedWrite(std::string temporary_path, std::string target_path);
  StagedWrite(const StagedWrite&) = delete;
  StagedWrite& operator=(const StagedWrite&) = delete;
  StagedWrite(StagedWrite&& other) noexcept;
  StagedWrite& operator=(StagedWrite&& other) noexcept;
  ~StagedWrite();

  const std::string& temporary_path() const { return temporary_path_; }
  const std::string& target_path() const { return target_path_; }
  // The temporary file's own name (no folder), as recorded for diagnosis.
  std::string temporary_name() const;

 private:
  friend Status commit(StagedWrite staged, bool replace_existing);
  void discard();
  void release() { temporary_path_.clear(); }

  std::string temporary_path_;
  std::string target_path_;
};

// ".tavo-tmp-<pid>-<counter>-<ns>": the counter is process-wide and never repeats.
std::string next_temporary_name();

Result<StagedWrite> stage(const std::string& target, std::string_view bytes);
// replace_existing = false never replaces a file that appears meanwhile: the loser of a
// race gets already_exists.
Status commit(StagedWrite staged, bool replace_existing);
Status verify(const std::string& target, std::string_view bytes);

// A file that must not exist yet: stage, commit without replacing, verify.
Status write_new_file(const std::string& target, std::string_view bytes);
// Stage, commit replacing, verify. A replaced file keeps its permission bits.
Status write_file(const std::string& target, std::string_view bytes);

}  // namespace tavo::vault
