/*
 * Fingerprints bytes with OpenSSL's SHA-256 and converts bytes to and from standard padded Base64.
 * content_hash writes each digest byte as two lower-case hex digits after the prefix.
 * base64_encode turns each 3-byte group into four alphabet characters and pads a final partial
 * group with '='. base64_decode reverses this four characters at a time and refuses misplaced
 * padding, foreign characters and non-zero hidden bits.
 */
#include "content_hash.h"

#include <array>
#include <openssl/sha.h>

namespace tavo::vault {

namespace {

constexpr std::string_view kBase64Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Inverse of kBase64Alphabet: the index 0–63 of a character, or -1 for anything else. '=' also
// gives -1, so padding anywhere decoding does not expect it fails.
int base64_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

// The result is always the prefix plus 64 characters, for any input including empty.
std::string content_hash(std::string_view bytes) {
  std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest.data());
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text(kContentHashPrefix);
  text.reserve(kContentHashPrefix.size() + 2 * digest.size());
  for (unsigned char byte : digest) {
    // High nibble first, so byte 0xA7 becomes "a7".
    text.push_back(kHex[byte >> 4]);
    text.push_back(kHex[byte & 0x0F]);
  }
  return text;
}

std::string base64_encode(std::string_view bytes) {
  std::string out;
  // Every started 3-byte group yields 4 characters: 5 bytes reserve (5+2)/3*4 = 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    auto b0 = static_cast<unsigned char>(bytes[i]);
    auto b1 = static_cast<unsigned char>(bytes[i + 1]);
    auto b2 = static_cast<unsigned char>(bytes[i + 2]);
    out.push_back(kBase64Alphabet[b0 >> 2]);
    out.push_back(kBase64Alphabet[((b0 & 0x03) << 4) | (b1 >> 4)]);
    out.push_back(kBase64Alphabet[((b1 & 0x0F) << 2) | (b2 >> 6)]);
    out.push_back(kBase64Alphabet[b2 & 0x3F]);
  }
  // rest is 0, 1 or 2. Example: the single byte 0x4D gives 'T' (0x4D>>2 = 19), then 'Q' ((0x4D &
  // 0x03)<<4 = 16), then "==".
  std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    auto b0 = static_cast<unsigned char>(bytes[i]);
    auto b1 = rest == 2 ? static_cast<unsigned char>(bytes[i + 1]) : 0;
    out.push_back(kBase64Alphabet[b0 >> 2]);
    out.push_back(kBase64Alphabet[((b0 & 0x03) << 4) | (b1 >> 4)]);
    out.push_back(rest == 2 ? kBase64Alphabet[(b1 & 0x0F) << 2] : '=');
    out.push_back('=');
  }
  return out;
}

std::optional<std::string> base64_decode(std::string_view text) {
  // Only whole 4-character groups are accepted; empty text decodes to empty bytes.
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    bool last = i + 4 == text.size();
    std::size_t padding = 0;
    // Padding is recognised only in the last group. A '=' in the third place without one in the
    // fourth is not padding and fails in base64_value.
    if (last && text[i + 3] == '=') padding = text[i + 2] == '=' ? 2 : 1;
    int values[4] = {0, 0, 0, 0};
    for (std::size_t k = 0; k < 4 - padding; ++k) {
      values[k] = base64_value(text[i + k]);
      if (values[k] < 0) return std::nullopt;
    }
    // Padding may only close the text, and the bits it hides must be zero.
    if (padding == 2 && (values[1] & 0x0F) != 0) return std::nullopt;
    if (padding == 1 && (values[2] & 0x03) != 0) return std::nullopt;
    // Four 6-bit values make 24 bits, which are cut into up to three bytes; padded positions stay
    // 0 and their bytes are not emitted.
    std::uint32_t group = (static_cast<std::uint32_t>(values[0]) << 18) |
                          (static_cast<std::uint32_t>(values[1]) << 12) |
                          (static_cast<std::uint32_t>(values[2]) << 6) |
                          static_cast<std::uint32_t>(values[3]);
    out.push_back(static_cast<char>((group >> 16) & 0xFF));
    if (padding < 2) out.push_back(static_cast<char>((group >> 8) & 0xFF));
    if (padding < 1) out.push_back(static_cast<char>(group & 0xFF));
  }
  return out;
}

}  // namespace tavo::vault
