// Feeds arbitrary document text to the frontmatter reader and to giving an identity, and
// checks what must always hold: no crash, and a text that received an identity declares it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "frontmatter.h"

namespace {

constexpr std::string_view kIdentity = "doc_0192f0c1-1e1f-7d2e-9a3b-0123456789ab";

void require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tavo::vault;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const FrontmatterReading reading = read_frontmatter(text);
  require(reading.state == FrontmatterState::Invalid ? reading.message.has_value()
                                                     : !reading.message.has_value());
  if (reading.identity) {
    require(reading.state == FrontmatterState::Parsed);
    require(is_valid_identity(*reading.identity));
  }

  const Result<std::string> given = give_identity_with(text, "doc.md", kIdentity);
  if (reading.state == FrontmatterState::Invalid) {
    require(!given.has_value());
  } else if (given.has_value()) {
    // Whatever the document looked like, the stored text now declares an identity: the
    // caller's own, or the one just given.
    const FrontmatterReading after = read_frontmatter(*given);
    require(after.state == FrontmatterState::Parsed);
    require(after.identity == (reading.identity ? reading.identity : std::string(kIdentity)));
    if (reading.state == FrontmatterState::None) require(given->ends_with(text));
  }

  const std::string fresh = new_document_text_with(text, kIdentity);
  require(read_frontmatter(fresh).identity == std::string(kIdentity));
  return 0;
}
