/*
 * Helpers behind the save, read and recovery fixtures. They place a Vault beside its application
 * data in one folder, build deterministic document text and save inputs, and check that the
 * recovery folders and temporary files are empty once a save has finished.
 */
#include "save_support.h"

#include <filesystem>

#include "content_hash.h"
#include "failpoints.h"

namespace tavo::vault::testing {

VaultLocation vault_in(const std::string& folder, std::string_view vault_id) {
  return VaultLocation{std::string(vault_id), folder + "/vault", folder + "/app"};
}

// Both the word and the newline depend on a counter that starts at the variant's byte value. For
// 'o' (111), the first word is kWords[111 % 8], "harbour". The variant character ends each word
// group, and a line breaks whenever the counter reaches a multiple of 11. A size of 0 answers ""
// and never touches back().
std::string sample_text(std::size_t bytes, char variant) {
  static constexpr std::string_view kWords[] = {"quiet",   "river", "lantern", "paper",
                                                "morning", "stone", "echo",    "harbour"};
  std::string text;
  text.reserve(bytes);
  std::size_t word = static_cast<unsigned char>(variant);
  while (text.size() < bytes) {
    text += kWords[word++ % std::size(kWords)];
    text += (word % 11 == 0) ? '\n' : ' ';
    text += variant;
  }
  text.resize(bytes);
  // Whatever the cut falls on, the last byte becomes '\n', so the text is always LF-terminated.
  if (!text.empty()) text.back() = '\n';
  return text;
}

std::vector<std::string> names_or_empty(const std::string& folder) {
  std::error_code ignored;
  // The error_code overload turns a missing folder, or a failed check, into an empty list instead
  // of an exception.
  if (!std::filesystem::is_directory(folder, ignored)) return {};
  return list_names(folder);
}

SaveDocumentInput save_input(std::string_view path, std::string_view markdown,
                             std::string_view expected_hash, std::string_view operation_id) {
  SaveDocumentInput input;
  input.relative_path = std::string(path);
  input.markdown = std::string(markdown);
  input.expected_base_hash = std::string(expected_hash);
  input.operation_id = std::string(operation_id);
  return input;
}

void DocumentTest::SetUp() { make_dirs(vault.root); }

// Clears failpoint handlers so one set by a test never fires in the next.
void DocumentTest::TearDown() { failpoints::clear_all(); }

SaveDocumentInput SaveTest::existing(std::string_view path, std::string_view text,
                                     std::string_view markdown, std::string_view op) {
  write_text(doc(path), text);
  // The base hash is taken from the bytes just written, so the save's base check matches the disk.
  return save_input(path, markdown, content_hash(text), op);
}

void SaveTest::expect_no_traces(const std::string& folder) {
  EXPECT_EQ(records(), std::vector<std::string>{});
  EXPECT_EQ(previous_states(), std::vector<std::string>{});
  EXPECT_EQ(temporary_leftovers(folder), std::vector<std::string>{});
}

}  // namespace tavo::vault::testing
