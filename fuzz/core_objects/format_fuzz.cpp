// Applies arbitrary format text to a fixed set of arguments of every kind.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "pf/core/Format.h"

using namespace pf::core;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  static const Value args[] = {Value("text"), Value(-1), Value(std::uint64_t{1} << 63), Value(2.5), Value(true),
                               Value(), Value(Bytes{1, 2}), Value(Array{Value(1)}), Value(Date{0}),
                               Value(Dictionary{{"k", Value("v")}})};
  std::string_view fmt(reinterpret_cast<const char*>(bytes), size);
  std::string out = formatString(fmt, std::span<const Value>(args));
  // Trailing arguments absent must be as safe as present ones.
  out = formatString(fmt, std::span<const Value>(args, size % 4));
  return static_cast<int>(out.size() & 0);
}
