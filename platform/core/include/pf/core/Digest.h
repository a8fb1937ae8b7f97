/*
 * Declares MD5 over text or byte vectors, as 16 raw bytes or as hex text with two digits per byte.
 */
#pragma once
// MD5 digests as 32 hexadecimal digits.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pf::core {

// A plain char pointer becomes a view ending at its first NUL, so binary input needs a sized view
// or the vector overload.
std::array<std::uint8_t, 16> md5(std::string_view bytes);
std::array<std::uint8_t, 16> md5(const std::vector<std::uint8_t>& bytes);

std::string md5LowerHex(std::string_view bytes);
std::string md5LowerHex(const std::vector<std::uint8_t>& bytes);
std::string md5UpperHex(std::string_view bytes);
std::string md5UpperHex(const std::vector<std::uint8_t>& bytes);

}  // namespace pf::core
