/*
 * Checks that HTML colour strings, as hex or basic names in either case, become opaque colours,
 * and that other input gives no colour.
 */
#include <gtest/gtest.h>

#include "richtext/NRHTMLColor.h"

namespace {

TEST(HTMLColorTest, ConvertsHexAndBasicNames) {
  struct Case {
    const char* html;
    int r, g, b;
  };
  const Case cases[] = {
      {"#000000", 0, 0, 0},        {"#647683", 0x64, 0x76, 0x83}, {"#FFFFFF", 255, 255, 255},
      {"#5d90bc", 0x5d, 0x90, 0xbc}, {"#5D90BC", 0x5d, 0x90, 0xbc}, {"#abc", 0xaa, 0xbb, 0xcc},
      {"red", 255, 0, 0},          {"Navy", 0, 0, 0x80},          {"aqua", 0, 255, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.html);
    auto color = NRColorFromHTMLString(c.html);
    ASSERT_TRUE(color);
    // Channels are scaled from 0-255 to 0-1, and three-digit hex doubles each digit, so "#abc"
    // equals "#aabbcc".
    EXPECT_EQ(*color, pf::gfx::Color::rgba(c.r / 255.0, c.g / 255.0, c.b / 255.0, 1));
  }
}

TEST(HTMLColorTest, AnythingElseIsNoColour) {
  for (const char* html : {"none", "", "#", "#12345", "#1234567", "#gg0000", "647683", "reddish", "#64 683"}) {
    SCOPED_TRACE(html);
    EXPECT_FALSE(NRColorFromHTMLString(html));
  }
}

}  // namespace
