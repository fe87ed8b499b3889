// Feeds arbitrary text to the Vault path parser and the identifier rule, and checks what
// must always hold for an accepted path: no crash, and only plain, portable segments.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "paths.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tavo::vault;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const auto segments = parse_vault_path(text);
  if (segments) {
    require(!segments->empty());
    for (const std::string& segment : *segments) {
      require(!segment.empty() && segment != "." && segment != "..");
      require(segment.find_first_of("/\\\"*:<>?|") == std::string::npos);
      require(segment.back() != ' ' && segment.back() != '.');
    }
  } else {
    // Every refusal reports the text exactly as given.
    require(segments.error().path == std::string(text));
  }
  const Status not_control = check_not_control(text);
  require(!not_control || segments.has_value());

  const Status identifier = check_identifier("Vault id", text);
  if (identifier) {
    require(!text.empty() && text.size() <= 128 && text != "." && text != "..");
    require(text.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                   "0123456789-_") == std::string_view::npos);
  }
  return 0;
}
