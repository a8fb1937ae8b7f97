// A key press read by the keyboard map in force when it was made: a key
// bound to a character for a moment and unbound again types that character,
// however late the press is handled and whatever the key means by then.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "../../platform/ui/host/KeymapHistory.h"

namespace {

using pf::ui::KeymapHistory;

constexpr unsigned kSpare = 255;  // the key a typing tool binds for the moment
constexpr std::uint32_t sym(char32_t c) { return c > 0xFF ? 0x01000000u + c : static_cast<std::uint32_t>(c); }

TEST(KeymapHistory, APressIsReadByTheMapInForceWhenItWasMade) {
  KeymapHistory history;
  // 评, 论, 内 and 容 in turn through the same spare key, 300 ms apart: bound,
  // pressed 10 ms later, unbound 150 ms after the press.
  const char32_t typed[] = {U'评', U'论', U'内', U'容'};
  std::uint32_t at = 100000;
  for (char32_t c : typed) {
    history.changed(kSpare, at, sym(c), sym(c));
    history.changed(kSpare, at + 160, 0, 0);
    at += 300;
  }
  history.changed(kSpare, 101000, sym(U'x'), sym(U'X'));  // bound and pressed in the same millisecond

  struct Case {
    const char* name;
    unsigned key;
    std::uint32_t time;
    bool shift, controlOrAlt;
    std::optional<std::string> text;
  };
  const Case cases[] = {
      {"the first", kSpare, 100010, false, false, "评"},
      {"the third", kSpare, 100610, false, false, "内"},
      {"the last", kSpare, 100910, false, false, "容"},
      {"while unbound: no opinion", kSpare, 100200, false, false, std::nullopt},
      {"before any change: no opinion", kSpare, 99000, false, false, std::nullopt},
      {"a key whose map never changed: no opinion", 38, 100010, false, false, std::nullopt},
      {"bound at the press's own millisecond", kSpare, 101000, false, false, "x"},
      {"shifted", kSpare, 101000, true, false, "X"},
      {"with Control: no text", kSpare, 101000, false, true, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(history.textAt(c.key, c.time, c.shift, c.controlOrAlt), c.text);
  }
}

TEST(KeymapHistory, OnlyCharacterSymbolsTypeText) {
  EXPECT_EQ(KeymapHistory::characterOf(sym(U'评')), "评");
  EXPECT_EQ(KeymapHistory::characterOf(sym(U'😀')), "😀");
  EXPECT_EQ(KeymapHistory::characterOf('a'), "a");
  EXPECT_EQ(KeymapHistory::characterOf(0xE9), "é");
  EXPECT_EQ(KeymapHistory::characterOf(0xFF08), "") << "BackSpace";
  EXPECT_EQ(KeymapHistory::characterOf(0), "");
}

}  // namespace
