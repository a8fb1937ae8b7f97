// Line layout of lexed elements into text and image units: where lines break,
// how units are measured, the fitting count, hit-testing and failures.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "LexerFixture.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/gfx/Text.h"
#include "richtext/NRLayOut.h"
#include "richtext/NRLexer.h"
#include "richtext/NRUnitTable.h"

namespace {

using pf::gfx::Font;
using pf::gfx::FontRef;

// The characters (code points) of a UTF-8 text.
std::vector<std::string> characters(const std::string& s) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < s.size();) {
    std::size_t n = 1;
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0xF0) n = 4;
    else if (c >= 0xE0) n = 3;
    else if (c >= 0xC0) n = 2;
    out.push_back(s.substr(i, n));
    i += n;
  }
  return out;
}

std::shared_ptr<NRElement> layoutElement(int type, const std::string& text) {
  auto e = NRLexer::createElementByType(type, 0, 0);
  e->setText(text);
  return e;
}

std::shared_ptr<NRElementList> list(std::vector<std::shared_ptr<NRElement>> elements) {
  return std::make_shared<NRElementList>(std::move(elements));
}

// Every unit of the table as "text/width", lines separated by " | ".
std::string describeTable(const NRUnitTable& table) {
  std::string s;
  for (const auto& line : table.unitLineArray()) {
    if (!s.empty()) s += " | ";
    bool first = true;
    for (const auto& unit : line->unitArray()) {
      if (!first) s += " ";
      first = false;
      s += unit->text() + "/" + std::to_string(int(unit->size().width));
    }
  }
  return s;
}

class LayOutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NRLexer::setShortLinkPrefix(richtext_test::kLinkPrefix);
    font = Font::systemFont(16);
    ASSERT_TRUE(font);
    lineHeight = static_cast<int>(font->lineHeight());
  }
  double width(const std::string& s) const { return pf::gfx::sizeWithFont(s, *font).width; }
  int whole(const std::string& s) const { return static_cast<int>(width(s)); }

  FontRef font;
  int lineHeight = 0;
};

TEST_F(LayOutTest, LongTextIsCutExactlyWhereTheNextCharacterWouldOverflow) {
  const std::string text = "新浪微博是一个中文社交平台, the quick brown fox 跳过了懒狗。我们一起去公园散步吧";
  const int W = 97;
  auto table = NRLayOut::LayoutElementArray(list({layoutElement(0, text)}), W, lineHeight, font);
  ASSERT_TRUE(table);
  const auto& lines = table->unitLineArray();
  ASSERT_GE(lines.size(), 4u);

  // Rebuild the expected breaks from the measurer: each line takes the
  // longest run of characters whose width is at most W.
  std::vector<std::string> expected;
  std::string current;
  for (const auto& c : characters(text)) {
    if (!current.empty() && width(current + c) > W) {
      expected.push_back(current);
      current.clear();
    }
    current += c;
  }
  expected.push_back(current);

  ASSERT_EQ(lines.size(), expected.size()) << describeTable(*table);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(lines[i]->unitArray().size(), 1u);
    const auto& unit = lines[i]->unitArray()[0];
    EXPECT_EQ(unit->text(), expected[i]);
    EXPECT_EQ(unit->size().width, whole(expected[i]));
    EXPECT_EQ(lines[i]->width(), whole(expected[i]));
    EXPECT_EQ(lines[i]->height(), lineHeight);
    EXPECT_FALSE(unit->isImageUnit());
  }
  // The last piece leaves the line position at its width: a following
  // element continues on that line.
  auto two = NRLayOut::LayoutElementArray(list({layoutElement(0, text), layoutElement(0, "好")}), W, lineHeight, font);
  ASSERT_TRUE(two);
  const bool fitsAfter = whole(expected.back()) + width("好") <= W;
  EXPECT_EQ(two->unitLineArray().size(), expected.size() + (fitsAfter ? 0 : 1));
  EXPECT_EQ(two->unitLineArray().back()->unitArray().back()->text(), "好");
  EXPECT_EQ(two->unitLineArray()[expected.size() - 1]->unitArray()[0]->text(), expected.back());
  const pf::gfx::Size size = table->getSize();
  int widest = 0;
  for (const auto& piece : expected) widest = std::max(widest, whole(piece));
  EXPECT_EQ(size.width, widest);
  EXPECT_EQ(size.height, lineHeight * double(expected.size()));
}

TEST_F(LayOutTest, TextThatDoesNotFitFillsTheRestOfTheCurrentLine) {
  // "甲乙" leaves some room; the next text goes on up to the line's end.
  const int W = whole("甲乙丙丁戊") + 1;
  // Units do not keep their elements alive: the caller holds the array.
  auto elements = list({layoutElement(0, "甲乙"), layoutElement(2, "小明和托尼")});
  auto table = NRLayOut::LayoutElementArray(elements, W, lineHeight, font);
  ASSERT_TRUE(table);
  std::string first = "甲乙";
  std::string fitted;
  for (const auto& c : characters("小明和托尼")) {
    if (whole(first) + width(fitted + c) > W) break;
    fitted += c;
  }
  ASSERT_FALSE(fitted.empty());
  ASSERT_EQ(table->unitLineArray().size(), 2u) << describeTable(*table);
  const auto& line0 = table->unitLineArray()[0]->unitArray();
  ASSERT_EQ(line0.size(), 2u);
  EXPECT_EQ(line0[1]->text(), fitted);
  EXPECT_EQ(line0[1]->parentElement()->type(), NRElementTypeMention);
  EXPECT_EQ(line0[1]->text() + table->unitLineArray()[1]->unitArray()[0]->text(), "小明和托尼");
}

TEST_F(LayOutTest, ATextExactlyAsWideAsTheRestStaysOnTheLine) {
  // Full-width characters advance by whole points, so the sum can be met
  // exactly: the test for moving on is strictly greater.
  const std::string a = "微博";
  const std::string b = "你好";
  ASSERT_EQ(width(b), std::floor(width(b)));
  const int exact = whole(a) + whole(b);
  auto fits = NRLayOut::LayoutElementArray(list({layoutElement(0, a), layoutElement(0, b), layoutElement(0, "!")}), exact, lineHeight,
                                           font);
  ASSERT_TRUE(fits);
  // The line is then full: the next text leaves its empty first piece there.
  EXPECT_EQ(describeTable(*fits), a + "/" + std::to_string(whole(a)) + " " + b + "/" + std::to_string(whole(b)) +
                                 " /0 | !/" + std::to_string(whole("!")));
  // One point less and b is split after its first character.
  auto cut = NRLayOut::LayoutElementArray(list({layoutElement(0, a), layoutElement(0, b)}), exact - 1, lineHeight, font);
  ASSERT_TRUE(cut);
  EXPECT_EQ(describeTable(*cut), a + "/" + std::to_string(whole(a)) + " 你/" + std::to_string(whole("你")) + " | 好/" +
                                std::to_string(whole("好")));
}

TEST_F(LayOutTest, FittingCountAgreesWithTheMeasurer) {
  const std::string text = "微博Weibo是朋友";
  const std::u16string u16 = u"微博Weibo是朋友";
  struct Case {
    const char* name;
    double width;
    int expected;
  };
  std::vector<Case> cases = {
      {"whole text", width(text), int(u16.size())},
      {"wider than all", width(text) + 50, int(u16.size())},
      {"exactly three characters", width("微博W"), 3},
      {"between seven and eight", (width("微博Weibo") + width("微博Weibo是")) / 2, 7},
      {"narrower than one", width("微") - 1, 0},
      {"zero", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(NRLayOut::textConunt(text, c.width, *font), c.expected);
  }
  // For every width the answer is the longest fitting prefix.
  const auto chars = characters(text);
  for (double w = 0; w <= width(text) + 2; w += 3) {
    int best = 0;
    std::string prefix;
    for (std::size_t i = 0; i < chars.size(); ++i) {
      prefix += chars[i];
      if (width(prefix) <= w) best = int(i) + 1;
    }
    EXPECT_EQ(NRLayOut::textConunt(text, w, *font), best) << w;
  }
}

TEST_F(LayOutTest, SurrogatePairsAreNeverCut) {
  // U+1F600 takes two UTF-16 units.
  const std::string text = "a\xF0\x9F\x98\x80" "b\xF0\x9F\x98\x80";
  const double upToFirstHalf = width("a") + 0.5;
  EXPECT_EQ(NRLayOut::textConunt(text, upToFirstHalf, *font), 1);
  EXPECT_EQ(NRLayOut::textConunt(text, width("a\xF0\x9F\x98\x80"), *font), 3);
  auto table = NRLayOut::LayoutElementArray(list({layoutElement(0, text)}), static_cast<int>(width("a\xF0\x9F\x98\x80")) + 1,
                                            lineHeight, font);
  ASSERT_TRUE(table);
  std::string joined;
  for (const auto& line : table->unitLineArray()) {
    for (const auto& unit : line->unitArray()) {
      EXPECT_EQ(unit->text().find("\xEF\xBF\xBD"), std::string::npos) << unit->text();
      joined += unit->text();
    }
  }
  EXPECT_EQ(joined, text);
}

TEST_F(LayOutTest, LexedMessageWithEmoticonsAtLineEnds) {
  auto delegate = richtext_test::makeDelegate();
  const std::string msg = "今天天气很好/微笑我们去公园玩吧@abc/大哭";
  auto elements = NRLexer::DoParseMsgText(msg, delegate);
  ASSERT_TRUE(elements);
  ASSERT_EQ(elements->size(), 5u) << richtext_test::describe(elements);
  const int L = 22;

  // Width where the first emoticon just fits at the end of line 1.
  const int W1 = whole("今天天气很好") + 24;
  auto t1 = NRLayOut::LayoutElementArray(elements, W1, L, font);
  ASSERT_TRUE(t1);
  const auto& l1 = t1->unitLineArray();
  ASSERT_GE(l1.size(), 2u);
  // The text after the emoticon has no room left: its empty first piece
  // stays on the line and the rest starts the next one.
  ASSERT_EQ(l1[0]->unitArray().size(), 3u) << describeTable(*t1);
  EXPECT_EQ(l1[0]->unitArray()[0]->text(), "今天天气很好");
  EXPECT_EQ(l1[0]->unitArray()[2]->text(), "");
  EXPECT_EQ(l1[0]->unitArray()[2]->size().width, 0);
  EXPECT_EQ(l1[1]->unitArray()[0]->text().rfind("我们", 0), 0u);
  const auto& smile = l1[0]->unitArray()[1];
  EXPECT_TRUE(smile->isImageUnit());
  EXPECT_EQ(smile->text(), "/微笑");
  EXPECT_EQ(smile->size(), (pf::gfx::Size{24, 24}));
  ASSERT_TRUE(smile->image());
  EXPECT_EQ(smile->image()->size(), (pf::gfx::Size{24, 24}));
  EXPECT_EQ(l1[0]->height(), 24);  // raised by the emoticon
  EXPECT_EQ(l1[0]->width(), W1);

  // One point narrower: the emoticon no longer fits and starts line 2.
  auto t2 = NRLayOut::LayoutElementArray(elements, W1 - 1, L, font);
  ASSERT_TRUE(t2);
  const auto& l2 = t2->unitLineArray();
  ASSERT_GE(l2.size(), 2u);
  ASSERT_EQ(l2[0]->unitArray().size(), 1u) << describeTable(*t2);
  EXPECT_EQ(l2[0]->height(), L);  // text only: the table's line height
  EXPECT_EQ(l2[1]->unitArray()[0]->text(), "/微笑");
  EXPECT_EQ(l2[1]->height(), 24);

  // The final emoticon after the nickname sits at the end of the last line.
  const auto& last = l2.back()->unitArray().back();
  EXPECT_EQ(last->text(), "/大哭");
  EXPECT_TRUE(last->isImageUnit());
  bool sawNick = false;
  for (const auto& line : l2)
    for (const auto& unit : line->unitArray())
      if (unit->parentElement() && unit->parentElement()->type() == NRElementTypeMention) sawNick = true;
  EXPECT_TRUE(sawNick);
  double height = 0;
  for (const auto& line : l2) height += line->height();
  EXPECT_EQ(t2->getSize().height, height);
}

TEST_F(LayOutTest, ImageUnitsTakeTheirPictureSize) {
  // An emoticon code without a picture still takes 24 by 24; an image
  // element takes its bundle picture's size, or nothing when it is missing.
  auto table = NRLayOut::LayoutElementArray(
      list({layoutElement(4, "/不存在"), layoutElement(5, "h007.png"), layoutElement(5, "no_such_picture"), layoutElement(0, "字")}), 500,
      lineHeight, font);
  ASSERT_TRUE(table);
  ASSERT_EQ(table->unitLineArray().size(), 1u);
  const auto& units = table->unitLineArray()[0]->unitArray();
  ASSERT_EQ(units.size(), 4u);
  EXPECT_EQ(units[0]->size(), (pf::gfx::Size{24, 24}));
  EXPECT_FALSE(units[0]->image());
  EXPECT_EQ(units[1]->size(), (pf::gfx::Size{24, 24}));
  EXPECT_TRUE(units[1]->image());
  EXPECT_EQ(units[2]->size(), (pf::gfx::Size{0, 0}));
  EXPECT_FALSE(units[2]->image());
  EXPECT_EQ(table->unitLineArray()[0]->width(), 48 + whole("字"));
}

TEST_F(LayOutTest, TopicsLayOutTheirChildrenAndWallTopicsKeepTheirNames) {
  auto delegate = richtext_test::makeDelegate();
  // A complex topic (its children are laid out) and a wall topic with the
  // bundle's 16-point sign picture.
  auto elements = NRLexer::DoParseMsgText("#a/微笑b#看#北京墙#", delegate);
  ASSERT_TRUE(elements);
  auto table = NRLayOut::LayoutElementArray(elements, 600, lineHeight, font);
  ASSERT_TRUE(table);
  ASSERT_EQ(table->unitLineArray().size(), 1u);
  EXPECT_EQ(describeTable(*table), "#/" + std::to_string(whole("#")) + " a/" + std::to_string(whole("a")) +
                                  " /微笑/24 b/" + std::to_string(whole("b")) + " #/" + std::to_string(whole("#")) +
                                  " 看/" + std::to_string(whole("看")) + " kd_wall_yellowsign/16 北京墙/" +
                                  std::to_string(whole("北京墙")));

  // On a line of its own the wall topic starts with its sign; with the sign
  // picture missing the sign is zero-wide, and the name must not be dropped
  // as if the line were empty.
  auto alone = NRLexer::DoParseMsgText("#北京墙#", delegate);
  auto wallTable = NRLayOut::LayoutElementArray(alone, 600, lineHeight, font);
  ASSERT_TRUE(wallTable);
  ASSERT_EQ(wallTable->unitLineArray().size(), 1u);
  EXPECT_EQ(wallTable->getSize().width, 16 + whole("北京墙"));

  auto& pictures = pf::gfx::NamedImageCache::shared();
  const std::string bundle = pictures.directory();
  const auto empty = std::filesystem::current_path() / "no-pictures";
  std::filesystem::create_directories(empty);
  pictures.setDirectory(empty.string());
  auto withoutSign = NRLayOut::LayoutElementArray(alone, 600, lineHeight, font);
  pictures.setDirectory(bundle);
  ASSERT_TRUE(withoutSign);
  ASSERT_EQ(withoutSign->unitLineArray().size(), 1u);
  EXPECT_EQ(withoutSign->getSize().width, whole("北京墙"));
}

TEST_F(LayOutTest, BadInputAndEmptyArrays) {
  auto ok = list({layoutElement(0, "字")});
  EXPECT_FALSE(NRLayOut::LayoutElementArray(nullptr, 100, lineHeight, font));
  EXPECT_FALSE(NRLayOut::LayoutElementArray(ok, 100, lineHeight, nullptr));
  EXPECT_FALSE(NRLayOut::LayoutElementArray(ok, 0, lineHeight, font));
  EXPECT_FALSE(NRLayOut::LayoutElementArray(ok, -5, lineHeight, font));
  for (int type : {7, 9, -1}) {
    EXPECT_FALSE(NRLayOut::LayoutElementArray(list({layoutElement(0, "a"), layoutElement(type, "b")}), 100, lineHeight, font))
        << type;
  }
  EXPECT_TRUE(NRLayOut::LayoutElementArray(list({layoutElement(6, "六")}), 100, lineHeight, font));
  EXPECT_TRUE(NRLayOut::LayoutElementArray(ok, 100, lineHeight, font, "北京墙"));

  auto empty = NRLayOut::LayoutElementArray(list({}), 100, lineHeight, font);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->unitLineArray().empty());
  EXPECT_EQ(empty->getSize(), (pf::gfx::Size{0, 0}));
}

TEST_F(LayOutTest, WidthNarrowerThanACharacterStillMakesProgress) {
  // Every line takes at least one character, so the layout ends and keeps
  // every character in order.
  const std::string text = "微博abc好";
  auto table = NRLayOut::LayoutElementArray(list({layoutElement(0, "前"), layoutElement(0, text)}), 3, lineHeight, font);
  ASSERT_TRUE(table);
  std::vector<std::string> pieces;
  for (const auto& line : table->unitLineArray()) {
    std::string lineText;
    for (const auto& unit : line->unitArray()) lineText += unit->text();
    pieces.push_back(lineText);
  }
  const std::vector<std::string> expected = {"前", "微", "博", "a", "b", "c", "好"};
  EXPECT_EQ(pieces, expected) << describeTable(*table);
}

TEST_F(LayOutTest, HitTestingFindsTheUnitAndItsElement) {
  auto delegate = richtext_test::makeDelegate();
  auto elements = NRLexer::DoParseMsgText("你好@abc看/微笑这里#话题#结束了", delegate);
  ASSERT_TRUE(elements);
  auto table = NRLayOut::LayoutElementArray(elements, whole("你好小明看") + 24, 22, font);
  ASSERT_TRUE(table);
  const auto& lines = table->unitLineArray();
  ASSERT_GE(lines.size(), 2u);
  int y = 0;
  for (std::size_t li = 0; li < lines.size(); ++li) {
    int x = 0;
    const auto& units = lines[li]->unitArray();
    for (std::size_t ui = 0; ui < units.size(); ++ui) {
      const auto& unit = units[ui];
      const pf::gfx::Rect r = table->unitRect(li, ui);
      EXPECT_EQ(r.minX(), x);
      EXPECT_EQ(r.size, unit->size());
      EXPECT_GE(r.minY(), y);
      EXPECT_LE(r.maxY(), y + lines[li]->height());
      if (unit->size().width > 0) {
        EXPECT_EQ(table->unitAtPoint({x + 0.5, y + 0.5}), unit);
        EXPECT_EQ(table->unitAtPoint({x + unit->size().width - 0.5, y + lines[li]->height() - 0.5}), unit);
        EXPECT_EQ(table->elementAtPoint({r.midX(), r.midY()}), unit->parentElement());
      }
      x += int(unit->size().width);
    }
    // Past the end of the line and below the table nothing is hit.
    EXPECT_FALSE(table->unitAtPoint({x + 0.5, y + 1.0}));
    y += lines[li]->height();
  }
  EXPECT_FALSE(table->unitAtPoint({1, double(y)}));
  EXPECT_FALSE(table->unitAtPoint({-1, 1}));
  EXPECT_TRUE(table->unitRect(lines.size(), 0).isNull());
  EXPECT_TRUE(table->unitRect(0, 99).isNull());

  // The mention's unit reaches its element, which carries the account id.
  auto mention = table->elementAtPoint({double(whole("你好")) + 1, 1});
  ASSERT_TRUE(mention);
  EXPECT_EQ(mention->type(), NRElementTypeMention);
  EXPECT_EQ(mention->pelToId(), "abc");
  auto face = table->elementAtPoint({double(whole("你好小明看")) + 1, 1});
  ASSERT_TRUE(face);
  EXPECT_EQ(face->type(), NRElementTypeEmoticon);
}

TEST_F(LayOutTest, LineAndTableBookkeeping) {
  NRUnitTable table;
  table.setLineHeight(20);
  EXPECT_FALSE(table.defaultLine());
  auto unit = std::make_shared<NRUnit>();
  unit->setSize({10, 30});
  table.addUnitToDefaultLine(unit);
  ASSERT_EQ(table.unitLineArray().size(), 1u);
  EXPECT_EQ(table.defaultLine()->height(), 30);
  table.defaultLine()->addUnit(nullptr);
  EXPECT_EQ(table.defaultLine()->unitArray().size(), 1u);
  auto line = table.addNewLine();
  EXPECT_EQ(table.defaultLine(), line);
  EXPECT_EQ(line->height(), 20);
  auto narrow = std::make_shared<NRUnit>();
  narrow->setSize({7, 5});
  table.addUnit(narrow, line);
  EXPECT_EQ(line->height(), 20);
  EXPECT_EQ(table.getSize(), (pf::gfx::Size{10, 50}));
}

}  // namespace
