// The one fingerprint of file bytes ("sha256:" + 64 lower-case hex digits) and the
// standard Base64 used where bytes cross the command boundary.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavo::vault {

inline constexpr std::string_view kContentHashPrefix = "sha256:";

std::string content_hash(std::string_view bytes);

// RFC 4648 standard alphabet, `=` padding, no line breaks.
std::string base64_encode(std::string_view bytes);
// Accepts exactly what base64_encode produces; nullopt for anything else.
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace tavo::vault
