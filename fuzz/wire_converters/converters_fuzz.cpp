// Feeds arbitrary bytes to the converters: the first byte picks an answer
// parameter type, the rest is the value filed under that type's wire name.
// Every failure must be an exception of the wire layer; texts that reach a
// record must be non-empty.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "ConverterWords.h"
#include "pf/core/Value.h"
#include "wire/AttrBundle.h"
#include "wire/Converters.h"

using converter_fuzz::kWords;
using converter_fuzz::Word;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const Word& word = kWords[data[0] % (sizeof kWords / sizeof kWords[0])];

  // The rest as a text of its own: no crash, and never an empty result.
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  if (const NROptString text = qor::stringFromWire(bytes); text && text->empty()) __builtin_trap();

  qor::AttrBundle attrs;
  attrs.attributes()["p"][word.wireType] = qor::Bytes(data + 1, data + size);
  pf::core::Value out;
  try {
    if (qor::valueFromAttr(word.type, attrs, "p", out) != qor::kConvertOk) __builtin_trap();
  } catch (const std::runtime_error&) {
  }
  return 0;
}
