/*
 * Converts between bytes and padded Base64 text. Decoding reads only the leading run of alphabet
 * letters, so it ends without an error at the first "=", line break or other foreign character.
 */
#include "music/MiniBase64.h"

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int letterValue(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

std::size_t leadingLetters(std::string_view text) {
  std::size_t m = 0;
  while (m < text.size() && letterValue(static_cast<unsigned char>(text[m])) >= 0) ++m;
  return m;
}

}  // namespace

// Four letters for each started group of three bytes, plus one: 4 bytes give 2 * 4 + 1 = 9.
std::size_t miniBase64EncodedLength(std::size_t n) { return (n + 2) / 3 * 4 + 1; }

std::string miniBase64Encode(const std::uint8_t* bytes, std::size_t n) {
  std::string out;
  out.reserve(miniBase64EncodedLength(n));
  std::size_t i = 0;
  for (; i + 3 <= n; i += 3) {
    std::uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  // One byte left over fills two letters, the second padded with zero bits: "M" (0x4D) gives
  // "TQ==".
  if (n - i == 1) {
    std::uint32_t v = bytes[i] << 16;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += "==";
  } else if (n - i == 2) {
    std::uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

std::string miniBase64Encode(std::string_view bytes) {
  return miniBase64Encode(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

// An upper bound, not the exact size: "TWE=" has 3 letters and gives 4, though it decodes to 2
// bytes.
std::size_t miniBase64DecodedLength(std::string_view text) { return (leadingLetters(text) + 3) / 4 * 3 + 1; }

std::vector<std::uint8_t> miniBase64Decode(std::string_view text) {
  std::size_t m = leadingLetters(text);
  std::vector<std::uint8_t> out;
  out.reserve(m / 4 * 3 + 2);
  std::uint32_t acc = 0;
  int bits = 0;
  for (std::size_t i = 0; i < m; ++i) {
    acc = (acc << 6) | static_cast<std::uint32_t>(letterValue(static_cast<unsigned char>(text[i])));
    bits += 6;
    // Fewer than 8 bits wait between rounds. Those left at the end are dropped: "TQ" holds 12 bits
    // and gives the byte 0x4D, with 4 bits unused.
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<std::uint8_t>((acc >> bits) & 0xFF));
    }
  }
  return out;
}

std::string miniBase64DecodeToString(std::string_view text) {
  auto bytes = miniBase64Decode(text);
  return std::string(bytes.begin(), bytes.end());
}
