// The caret of text fields and text views: a tap in the text puts it there,
// the keys' moves (a character, a line, the line's ends) step it over whole
// characters, and what is typed or deleted goes in at it, where it is drawn.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Text.h"
#include "pf/ui/TextField.h"
#include "pf/ui/TextView.h"
#include "pf/ui/TouchInjector.h"

namespace pf::ui::testing {
namespace {

using pf::gfx::Point;

class CaretTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    window_ = makeWindow();
    field_ = std::make_shared<TextField>(R(20, 100, 400, 40));
    view_ = std::make_shared<TextView>(R(20, 200, 400, 200));
    window_->addSubview(field_);
    window_->addSubview(view_);
  }
  double width(const std::string& text) const { return pf::gfx::sizeWithFont(text, *pf::gfx::Font::systemFont(17)).width; }

  std::shared_ptr<Window> window_;
  std::shared_ptr<TextField> field_;
  std::shared_ptr<TextView> view_;
};

// The input under test through one face: a field or a view.
struct Input {
  std::shared_ptr<Responder> responder;
  std::function<void(const std::string&)> setText;
  std::function<std::string()> text;
  std::function<TextRange16()> selection;
  std::function<void(std::size_t)> place;
  std::function<bool(CaretMove)> move;
  std::function<bool(const std::string&)> insert;
  std::function<bool()> deleteBackward;
  std::function<pf::gfx::Rect()> caretInWindow;
};

Input inputOf(const std::shared_ptr<TextField>& f, const std::shared_ptr<Window>& w) {
  return {f,
          [f](const std::string& t) { f->setText(t); },
          [f] { return f->text(); },
          [f] { return f->selectedRange(); },
          [f](std::size_t p) { f->setSelectedRange({p, 0}); },
          [f](CaretMove m) { return f->moveCaret(m); },
          [f](const std::string& t) { return f->insertText(t); },
          [f] { return f->deleteBackward(); },
          [f, w] { return f->convertRectToView(f->caretRect(), w.get()); }};
}

Input inputOf(const std::shared_ptr<TextView>& v, const std::shared_ptr<Window>& w) {
  return {v,
          [v](const std::string& t) { v->setText(t); },
          [v] { return v->text(); },
          [v] { return v->selectedRange(); },
          [v](std::size_t p) { v->setSelectedRange({p, 0}); },
          [v](CaretMove m) { return v->moveCaret(m); },
          [v](const std::string& t) { return v->insertText(t); },
          [v] { return v->deleteBackward(); },
          [v, w] { return v->convertRectToView(v->caretRect(), w.get()); }};
}

// A tap between two characters of the text puts the caret between them (a
// first tap, which starts editing, as well as a later one); typing and
// Backspace work there, and the caret is drawn there.
TEST_F(CaretTest, ATapInTheTextPutsTheCaretThereAndTypingGoesThere) {
  struct Case {
    const char* name;
    Input input;
    std::string text;
    Point tap;  // window point between the second and third character of its line
    std::size_t caret;
  };
  const double lh = pf::gfx::Font::systemFont(17)->lineHeight();
  const double inset = TextView::kTextInset;
  const Case cases[] = {
      {"field", inputOf(field_, window_), "评论内容", {20 + width("评论") + 2, 120}, 2},
      {"view, first line", inputOf(view_, window_), "评论内容\n第二行", {20 + inset + width("评论") + 2, 200 + inset + lh / 2}, 2},
      {"view, second line", inputOf(view_, window_), "评论内容\n第二行", {20 + inset + width("第二") + 2, 200 + inset + lh * 1.5}, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.input.setText(c.text);
    for (int tap = 0; tap < 2; ++tap) {
      SCOPED_TRACE(tap == 0 ? "first tap" : "second tap");
      c.input.place(0);
      TouchInjector(window_).tap(c.tap);
      advance(0.5);
      ASSERT_TRUE(c.input.responder->isFirstResponder());
      EXPECT_EQ(c.input.selection(), (TextRange16{c.caret, 0}));
    }
    EXPECT_NEAR(c.input.caretInWindow().midX(), c.tap.x - 2, 2);
    EXPECT_NEAR(c.input.caretInWindow().midY(), c.tap.y, lh / 2);
    ASSERT_TRUE(c.input.insert("X"));
    ASSERT_TRUE(c.input.insert("@小雨 "));
    ASSERT_TRUE(c.input.deleteBackward());
    std::string expected = c.text;
    expected.insert(utf8OffsetOfUtf16(expected, c.caret), "X@小雨");
    EXPECT_EQ(c.input.text(), expected);
    EXPECT_EQ(c.input.selection(), (TextRange16{c.caret + 4, 0}));
    c.input.responder->resignFirstResponder();
  }
}

// The moves keys ask for: over whole characters (a surrogate pair is one),
// up and down to the nearest place on the line above or below (a one-line
// field stays), Home and End to the ends of the caret's line (of the text in
// a field); a selection collapses to its end on the side moved to.
TEST_F(CaretTest, KeysMoveTheCaretOverWholeCharactersAndLines) {
  struct Case {
    const char* name;
    bool view;
    std::string text;
    TextRange16 from;
    CaretMove move;
    std::size_t to;
  };
  const std::string pair = "ab\xF0\x9F\x98\x80" "cd";  // a, b, a face (two units), c, d
  const std::string lines = "abcd\nabcd\nab";          // lines start at 0, 5, 10
  const Case cases[] = {
      {"field left over a pair", false, pair, {4, 0}, CaretMove::Left, 2},
      {"field right over a pair", false, pair, {2, 0}, CaretMove::Right, 4},
      {"field left at the start", false, pair, {0, 0}, CaretMove::Left, 0},
      {"field right at the end", false, pair, {6, 0}, CaretMove::Right, 6},
      {"field home", false, pair, {3, 0} , CaretMove::LineStart, 0},
      {"field end", false, pair, {1, 0}, CaretMove::LineEnd, 6},
      {"field up stays", false, pair, {4, 0}, CaretMove::Up, 4},
      {"field left collapses a selection", false, pair, {1, 3}, CaretMove::Left, 1},
      {"field right collapses a selection", false, pair, {1, 3}, CaretMove::Right, 4},
      {"view left over a pair", true, pair, {4, 0}, CaretMove::Left, 2},
      {"view left over a line break", true, lines, {5, 0}, CaretMove::Left, 4},
      {"view up", true, lines, {7, 0}, CaretMove::Up, 2},
      {"view down", true, lines, {7, 0}, CaretMove::Down, 12},
      {"view down keeps the column", true, lines, {1, 0}, CaretMove::Down, 6},
      {"view up from the first line", true, lines, {2, 0}, CaretMove::Up, 0},
      {"view down from the last line", true, lines, {11, 0}, CaretMove::Down, 12},
      {"view home", true, lines, {8, 0}, CaretMove::LineStart, 5},
      {"view end", true, lines, {6, 0}, CaretMove::LineEnd, 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Input input = c.view ? inputOf(view_, window_) : inputOf(field_, window_);
    ASSERT_TRUE(input.responder->becomeFirstResponder());
    input.setText(c.text);
    if (c.view) view_->setSelectedRange(c.from);
    else field_->setSelectedRange(c.from);
    input.move(c.move);
    EXPECT_EQ(input.selection(), (TextRange16{c.to, 0}));
    // What is typed next goes in there.
    ASSERT_TRUE(input.insert("X"));
    std::string expected = c.text;
    expected.insert(utf8OffsetOfUtf16(expected, c.to), "X");
    EXPECT_EQ(input.text(), expected);
    input.responder->resignFirstResponder();
  }
}

}  // namespace
}  // namespace pf::ui::testing
