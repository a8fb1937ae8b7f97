/*
 * Fills sixteen bytes from Random and prints them as a 36-character uppercase UUID of version 4.
 */
#include "pf/core/Identifiers.h"

#include <cstdint>

#include "pf/core/Random.h"

namespace pf::core {

std::string makeUuidString() {
  std::uint8_t b[16];
  Random::fill(b, sizeof b);
  b[6] = static_cast<std::uint8_t>((b[6] & 0x0F) | 0x40);  // version 4
  b[8] = static_cast<std::uint8_t>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(36);
  for (int i = 0; i < 16; ++i) {
    // Dashes before bytes 4, 6, 8 and 10 give the 8-4-4-4-12 grouping.
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += kDigits[b[i] >> 4];
    out += kDigits[b[i] & 15];
  }
  return out;
}

}  // namespace pf::core
