#pragma once
// Standard base64 (alphabet A-Z a-z 0-9 + /, "=" padding) as the music
// service's texts use it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Room for the text of n bytes including a terminating NUL: (n + 2) / 3 * 4 + 1.
std::size_t miniBase64EncodedLength(std::size_t n);
// The base64 text of the bytes.
std::string miniBase64Encode(const std::uint8_t* bytes, std::size_t n);
std::string miniBase64Encode(std::string_view bytes);
// Room for the decoded bytes plus a NUL: with m the number of leading alphabet
// letters (the text ends at the first other character, "=" included),
// (m + 3) / 4 * 3 + 1.
std::size_t miniBase64DecodedLength(std::string_view text);
// Decodes the leading alphabet letters (a final group of 2 or 3 letters gives
// 1 or 2 bytes; a lone final letter gives nothing).
std::vector<std::uint8_t> miniBase64Decode(std::string_view text);
std::string miniBase64DecodeToString(std::string_view text);
