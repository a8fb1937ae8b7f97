#pragma once
// Reading the decimal texts of a profile: a leading optional sign and digits
// give the number (saturated at the type's limits), anything else 0. Numbers
// stored as numbers are taken as they are.

#include <cstdint>
#include <string_view>

#include "pf/core/Value.h"

namespace prefs_detail {

std::int64_t int64FromText(std::string_view text);
std::int64_t int64FromValue(const pf::core::Value& value);

}  // namespace prefs_detail
