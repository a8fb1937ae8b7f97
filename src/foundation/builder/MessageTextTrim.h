#pragma once
// Trimming of white space and line breaks at both ends of a UTF-8 text.

#include <string>
#include <string_view>

namespace foundation_builder {

// `text` without the white space and line breaks (Unicode separators, tabs,
// no-break and ideographic spaces included) at its two ends. Bytes that are
// not well-formed UTF-8 end the trimming on their side.
std::string trimWhiteSpaceAndNewlines(std::string_view text);

}  // namespace foundation_builder
