#pragma once
// Hex fixtures for the SDK's byte layouts.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "location_sdk/BixStream.h"
#include "location_sdk/ResultCodes.h"

namespace lbs_test {

// "0a 0B ff" -> {0x0a, 0x0b, 0xff}; spaces and '|' are ignored.
inline std::vector<std::uint8_t> hex(std::string_view text) {
  std::vector<std::uint8_t> out;
  int high = -1;
  for (char c : text) {
    int v;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    else continue;
    if (high < 0) {
      high = v;
    } else {
      out.push_back(static_cast<std::uint8_t>(high << 4 | v));
      high = -1;
    }
  }
  return out;
}

inline std::vector<std::uint8_t> bytesOf(std::string_view text) {
  return {text.begin(), text.end()};
}

inline std::vector<std::uint8_t> bytesOf(const std::uint8_t* data, std::int32_t n) {
  return {data, data + n};
}

// A stream reading `b`, which must outlive it.
inline zlbs::BixStream streamOfBytes(const std::vector<std::uint8_t>& b) {
  zlbs::BixStream s;
  EXPECT_EQ(s.setBuffer(b.data(), b.size()), zlbs::kOk);
  return s;
}

inline std::string toHex(const std::vector<std::uint8_t>& bytes) {
  static const char d[] = "0123456789abcdef";
  std::string s;
  for (auto b : bytes) {
    if (!s.empty()) s += ' ';
    s += d[b >> 4];
    s += d[b & 15];
  }
  return s;
}

}  // namespace lbs_test
