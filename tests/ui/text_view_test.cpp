// Text views: typing through the change filter, growth of the content with
// the text, notifications and the keyboard.
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "pf/core/NotificationCenter.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Text.h"
#include "pf/ui/Keyboard.h"
#include "pf/ui/TextView.h"
#include "pf/ui/TouchInjector.h"

namespace pf::ui::testing {
namespace {

using pf::gfx::Point;

class TextViewTest : public UiTest {};

// Allows at most 3 lines and no "#"; records what it was asked and told.
struct Filter : TextViewDelegate {
  std::vector<std::string> log;
  bool refuseReturn = false;
  bool shouldChangeTextInRange(TextView& tv, TextRange16 range, const std::string& text) override {
    log.push_back("ask " + std::to_string(range.location) + "+" + std::to_string(range.length) + ":" + text);
    if (text.find('#') != std::string::npos) return false;
    if (text == "\n" && refuseReturn) return false;
    std::string next = tv.text();
    next.replace(utf8OffsetOfUtf16(next, range.location),
                 utf8OffsetOfUtf16(next, range.location + range.length) - utf8OffsetOfUtf16(next, range.location),
                 text);
    return std::count(next.begin(), next.end(), '\n') < 3;
  }
  void textViewDidChange(TextView& tv) override { log.push_back("changed " + tv.text()); }
  void textViewDidBeginEditing(TextView&) override { log.push_back("begin"); }
  void textViewDidEndEditing(TextView&) override { log.push_back("end"); }
};

TEST_F(TextViewTest, TypingGoesThroughTheFilterAndTheContentGrowsWithTheText) {
  auto window = makeWindow();
  auto tv = std::make_shared<TextView>(R(20, 40, 300, 80));
  window->addSubview(tv);
  auto filter = std::make_shared<Filter>();
  tv->setTextDelegate(filter);
  std::vector<std::string> posts;
  auto owner = std::make_shared<int>(0);
  auto& nc = pf::core::NotificationCenter::defaultCenter();
  for (const char* n : {kTextViewTextDidBeginEditingNotification, kTextViewTextDidChangeNotification,
                        kTextViewTextDidEndEditingNotification, kKeyboardWillShowNotification,
                        kKeyboardWillHideNotification})
    nc.addObserver(owner, n, [&posts](const pf::core::Notification& note) { posts.push_back(note.name); });

  const double line = tv->font()->lineHeight();
  const double empty = tv->contentSize().height;
  EXPECT_NEAR(empty, line + 2 * TextView::kTextInset, 1);
  EXPECT_DOUBLE_EQ(tv->contentSize().width, 300);

  // A tap makes it first responder and brings the keyboard up.
  TouchInjector touch(window, clock_);
  touch.tap(Point{100, 60});
  EXPECT_TRUE(tv->isFirstResponder());
  EXPECT_TRUE(tv->isEditing());
  EXPECT_TRUE(Application::sharedApplication().keyboard().isVisible());

  EXPECT_TRUE(tv->insertText("微博"));
  EXPECT_FALSE(tv->insertText("#tag#"));
  EXPECT_NEAR(tv->contentSize().height, empty, 0.5);
  // Return inserts a line break through the filter; the content grows a line each time.
  EXPECT_TRUE(tv->returnKey());
  EXPECT_EQ(tv->text(), "微博\n");
  EXPECT_NEAR(tv->contentSize().height, empty + line, 1);
  EXPECT_TRUE(tv->returnKey());
  EXPECT_TRUE(tv->insertText("x"));
  EXPECT_NEAR(tv->contentSize().height, empty + 2 * line, 1);
  // A fourth line is refused, and so is return when the filter says no.
  EXPECT_FALSE(tv->returnKey());
  filter->refuseReturn = true;
  tv->setSelectedRange({0, 0});
  EXPECT_FALSE(tv->returnKey());
  EXPECT_EQ(tv->text(), "微博\n\nx");
  // The content outgrows the 80-point view and the caret is scrolled into view.
  tv->setSelectedRange({4, 0});
  EXPECT_TRUE(tv->deleteBackward());
  EXPECT_EQ(tv->text(), "微博\nx");
  EXPECT_EQ(tv->selectedRange(), (TextRange16{3, 0}));

  // Long text wraps at the view's width: more lines, taller content; the end stays visible.
  filter->refuseReturn = false;
  tv->setSelectedRange({5, 0});
  std::string words;
  for (int i = 0; i < 20; ++i) words += "word ";
  EXPECT_TRUE(tv->insertText(words));
  EXPECT_GT(tv->contentSize().height, empty + 4 * line);
  EXPECT_GT(tv->contentOffset().y, 0);
  EXPECT_LE(tv->caretRect().maxY(), tv->contentOffset().y + tv->bounds().size.height);
  // A narrower view needs more height for the same text.
  const double wide = tv->contentSize().height;
  tv->setFrame(R(20, 40, 150, 80));
  EXPECT_GT(tv->contentSize().height, wide);

  // Code changes neither ask nor post.
  const auto asked = filter->log.size();
  const auto posted = posts.size();
  tv->setText("set in code");
  EXPECT_EQ(filter->log.size(), asked);
  EXPECT_EQ(posts.size(), posted);

  EXPECT_TRUE(tv->resignFirstResponder());
  EXPECT_FALSE(Application::sharedApplication().keyboard().isVisible());
  EXPECT_EQ(filter->log.front(), "begin");
  EXPECT_EQ(filter->log[1], "ask 0+0:微博");
  EXPECT_EQ(filter->log[2], "changed 微博");
  EXPECT_EQ(filter->log[3], "ask 2+0:#tag#");
  EXPECT_EQ(filter->log.back(), "end");
  const std::vector<std::string> expected{kKeyboardWillShowNotification, kTextViewTextDidBeginEditingNotification};
  ASSERT_GE(posts.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(posts.begin(), posts.begin() + 2), expected);
  EXPECT_EQ(std::count(posts.begin(), posts.end(), std::string(kTextViewTextDidChangeNotification)), 6);
  EXPECT_EQ(posts[posts.size() - 2], kKeyboardWillHideNotification);
  EXPECT_EQ(posts.back(), kTextViewTextDidEndEditingNotification);
  nc.removeObserver(owner);
}

TEST_F(TextViewTest, TheCaretStandsAfterTheCharacterBeforeIt) {
  auto window = makeWindow();
  auto tv = std::make_shared<TextView>(R(0, 0, 240, 300));
  window->addSubview(tv);
  ASSERT_TRUE(tv->becomeFirstResponder());
  const double inset = TextView::kTextInset;
  const double avail = 240 - 2 * inset;
  const double line = tv->font()->lineHeight();
  const double glyph = pf::gfx::sizeWithFont("微", *tv->font()).width;
  // One line holds `perLine` characters; two more wrap onto a second line.
  const std::size_t perLine = static_cast<std::size_t>(avail / glyph);
  std::string wrapped;
  for (std::size_t i = 0; i < perLine + 2; ++i) wrapped += "微";
  std::string words;
  for (int i = 0; i < 12; ++i) words += "word ";
  words += "xy";
  struct Case {
    const char* name;
    std::string text;
    std::size_t caret;  // UTF-16 units; npos for the end
    double x;           // the caret's left edge in the content; < 0: only left of the middle
    double top;
  };
  const Case cases[] = {
      {"after the last character of a wrapped line", wrapped, std::string::npos, inset + 2 * glyph, inset + line},
      {"inside the first line", wrapped, 3, inset + 3 * glyph, inset},
      {"on the empty line after a final line break", wrapped + "\n", std::string::npos, inset, inset + 2 * line},
      {"after words that wrapped", words, std::string::npos, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tv->setText(c.text);
    if (c.caret != std::string::npos) tv->setSelectedRange({c.caret, 0});
    const pf::gfx::Rect caret = tv->caretRect();
    if (c.x >= 0) {
      EXPECT_NEAR(caret.minX(), c.x, 1.5);
      EXPECT_NEAR(caret.minY(), c.top, 1.5);
    } else {
      EXPECT_LT(caret.minX(), inset + avail / 2);
      EXPECT_GT(caret.minY(), inset + line / 2);
    }
    // The caret's line is inside the content.
    EXPECT_LE(caret.maxY(), tv->contentSize().height - inset + 1);
  }
}

TEST_F(TextViewTest, ANonEditableViewTakesNoTypingAndStaysOutOfTheResponderChain) {
  auto window = makeWindow();
  auto tv = std::make_shared<TextView>(R(0, 0, 200, 100));
  window->addSubview(tv);
  tv->setText("fixed");
  tv->setEditable(false);
  TouchInjector touch(window, clock_);
  touch.tap(Point{50, 50});
  EXPECT_FALSE(tv->isFirstResponder());
  EXPECT_FALSE(tv->becomeFirstResponder());
  EXPECT_FALSE(tv->insertText("x"));
  EXPECT_FALSE(tv->deleteBackward());
  EXPECT_EQ(tv->text(), "fixed");
  EXPECT_FALSE(Application::sharedApplication().keyboard().isVisible());

  // A view outside a window cannot start editing either.
  auto loose = std::make_shared<TextView>(R(0, 0, 200, 100));
  EXPECT_FALSE(loose->becomeFirstResponder());

  // Editing again: a refused end keeps it first responder.
  struct Stubborn : TextViewDelegate {
    bool textViewShouldEndEditing(TextView&) override { return false; }
  };
  auto stubborn = std::make_shared<Stubborn>();
  tv->setEditable(true);
  tv->setTextDelegate(stubborn);
  EXPECT_TRUE(tv->becomeFirstResponder());
  EXPECT_FALSE(tv->resignFirstResponder());
  EXPECT_TRUE(tv->isFirstResponder());
  tv->setTextDelegate({});
  EXPECT_TRUE(tv->resignFirstResponder());
}

}  // namespace
}  // namespace pf::ui::testing
