// Feeds arbitrary bytes to the property-list reader. Whatever it accepts must
// write out again and read back.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "pf/core/PropertyList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pf::core;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  PlistError error = PlistError::None;
  auto value = readPropertyList(text, &error);
  if (!value) {
    if (error == PlistError::None) std::abort();  // a rejection must say why
    return 0;
  }
  auto written = writePropertyList(*value, &error);
  if (!written) std::abort();
  if (!readPropertyList(*written, &error)) std::abort();
  return 0;
}
