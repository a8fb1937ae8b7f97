#pragma once
// printf-style formatting of the stream error messages.

#include <string>

namespace qor::detail {

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

}  // namespace qor::detail
