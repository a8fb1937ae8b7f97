// Inflating arbitrary answers: never crashes, never passes the limit it was
// given, and a success is the same content at a larger limit.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "foundation/NRError.h"
#include "foundation/NRUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // The first two bytes choose a limit up to 64 KiB, the rest is the answer.
  const std::size_t limit = (std::size_t{data[0]} << 8) | data[1];
  NRError error;
  auto out = NRUtils::uncompressBytes(data + 2, size - 2, &error, limit);
  if (out) {
    if (out->size() > limit) std::abort();
    auto again = NRUtils::uncompressBytes(data + 2, size - 2, nullptr, std::size_t{1} << 20);
    if (!again || *again != *out) std::abort();
  } else if (size > 2 && error.domain != "NRUtils") {
    std::abort();
  }
  return 0;
}
