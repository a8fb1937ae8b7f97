#pragma once
// Helpers shared by the protocol tests.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pf/core/Random.h"

namespace protocol_test {

// A random source that hands out the 32-bit numbers v(k) = k * 2654435761 +
// 12345 (k = 0, 1, ...), each as four little-endian bytes, as the system's
// next32() reads them.
inline pf::core::Random::Generator countingGenerator() {
  auto k = std::make_shared<std::uint32_t>(0);
  return [k](std::uint8_t* out, std::size_t size) {
    for (std::size_t i = 0; i < size; i += 4) {
      std::uint32_t v = (*k)++ * 2654435761u + 12345u;
      for (std::size_t b = 0; b < 4 && i + b < size; ++b) out[i + b] = static_cast<std::uint8_t>(v >> (8 * b));
    }
  };
}

// A random source whose next32() returns the given numbers in turn.
inline pf::core::Random::Generator fixedGenerator(std::vector<std::uint32_t> values) {
  auto state = std::make_shared<std::pair<std::vector<std::uint32_t>, std::size_t>>(std::move(values), 0);
  return [state](std::uint8_t* out, std::size_t size) {
    for (std::size_t i = 0; i < size; i += 4) {
      std::uint32_t v = state->first[state->second++ % state->first.size()];
      for (std::size_t b = 0; b < 4 && i + b < size; ++b) out[i + b] = static_cast<std::uint8_t>(v >> (8 * b));
    }
  };
}

inline std::vector<std::uint8_t> fromHex(std::string_view hex) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  return out;
}

inline std::vector<std::uint8_t> bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

}  // namespace protocol_test
