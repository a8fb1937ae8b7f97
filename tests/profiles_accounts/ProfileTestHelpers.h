#pragma once
// Small checks the profile screen tests share.

#include <gtest/gtest.h>

#include <string>

#include "pf/core/Bundle.h"
#include "pf/gfx/Geometry.h"

namespace profiles_helpers {

// The string table's text for a key, as the screens show it.
inline std::string text(const char* key) { return pf::core::localized(key); }

inline void expectRect(const pf::gfx::Rect& actual, const pf::gfx::Rect& expected) {
  EXPECT_DOUBLE_EQ(actual.origin.x, expected.origin.x);
  EXPECT_DOUBLE_EQ(actual.origin.y, expected.origin.y);
  EXPECT_DOUBLE_EQ(actual.size.width, expected.size.width);
  EXPECT_DOUBLE_EQ(actual.size.height, expected.size.height);
}

}  // namespace profiles_helpers
