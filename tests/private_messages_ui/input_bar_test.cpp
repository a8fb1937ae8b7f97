// The input bar: the weighted count and the send button for ASCII, Chinese,
// mixed, emoji and over-long texts, the cut and clear sheets, the hard cut
// that never splits a surrogate pair, growth up to four lines, sending, the
// insertion at the remembered cursor and the sheet shown again after a
// rotation.
#include "PmUiTestSupport.h"

#include "compose/NREditControlView.h"
#include "pf/core/Unicode.h"
#include "pf/ui/Button.h"
#include "pf/ui/Label.h"
#include "private_messages_ui/YLPrivateMessageInputView.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Text.h"
#include "pf/ui/TextView.h"

#include <functional>

namespace pmui_test {
namespace {

// Collects what the bar reports, so a test can check that a call came and also that none did. The
// values in changes are signed: the bar reports a negative one when it grows.
class RecordingBar : public YLPrivateMessageInputViewDelegate {
 public:
  void sendButtonAction(const std::string& text) override { sent.push_back(text); }
  void viewRectChange(float d) override { changes.push_back(d); }
  void faceSelectButtonAction() override { ++faces; }
  std::vector<std::string> sent;
  std::vector<float> changes;
  int faces = 0;
};

std::string repeat(const std::string& unit, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += unit;
  return out;
}

// Puts a bar 480 wide into the test window; the button positions checked further down rest on that
// width. recorder_ is a member, so it lives through the whole test whatever hold the bar takes on
// its delegate.
class InputBar : public PmUiFixture {
 protected:
  void SetUp() override {
    PmUiFixture::SetUp();
    start(1);
    bar_ = YLPrivateMessageInputView::initWithFrame({0, 900, 480, 108});
    bar_->setDelegate(recorder_);
    window_->addSubview(bar_);
    settle();
  }
  void TearDown() override {
    // The bar goes before the base fixture takes down what it set up.
    bar_.reset();
    PmUiFixture::TearDown();
  }
  // Types the text as the keyboard would.
  void type(const std::string& text) {
    // insertText works at the caret and adds to what is there, while setText replaces everything.
    // A test that types twice without clearText gets both texts joined.
    bar_->openKeyboard();
    bar_->textView()->internalTextView()->insertText(text);
    advance(0.5);
  }
  std::shared_ptr<YLPrivateMessageInputView> bar_;
  std::shared_ptr<RecordingBar> recorder_ = std::make_shared<RecordingBar>();
};

TEST_F(InputBar, CountsAndSendButtonFollowTheText) {
  // A code point up to 127 weighs 1 and a higher one 2; two weights make one unit, rounded up, and
  // 140 units are free. "a中" weighs 3, so 2 units, leaving 138; 281 letters make 141 units,
  // leaving -1. The button stays on below zero because its tap is what offers the cut.
  const struct {
    std::string text;
    int left;
    bool sendEnabled;
  } cases[] = {
      {"", 140, false},
      {" ", 139, false},  // white space only
      {"a", 139, true},
      {"ab", 139, true},
      {"中", 139, true},
      {"a中", 138, true},
      {"😀", 139, true},  // one code point above 127
      {repeat("中", 141), -1, true},
      {repeat("a", 281), -1, true},
  };
  for (const auto& c : cases) {
    bar_->textView()->setText(c.text);
    EXPECT_EQ(bar_->counter()->leftCount(), c.left) << c.text;
    EXPECT_EQ(bar_->sendButton()->isEnabled(), c.sendEnabled) << c.text;
    EXPECT_EQ(bar_->counter()->numberLable()->text(), std::to_string(c.left));
  }
  // The last case is still in the bar here, with -1 left, so this is the colour of an exceeded
  // limit.
  EXPECT_EQ(bar_->counter()->numberLable()->textColor(), pf::gfx::Color::rgb255(204, 5, 5));
}

TEST_F(InputBar, OverLongTextOffersTheCutSheet) {
  // The cut keeps exactly 140 units, which is 140 Chinese characters or 280 ASCII letters.
  const struct {
    std::string text;
    std::string kept;
  } cases[] = {
      {repeat("中", 141), repeat("中", 140)},
      {repeat("a", 281), repeat("a", 280)},
  };
  for (const auto& c : cases) {
    bar_->textView()->setText(c.text);
    tapView(bar_->sendButton());
    ASSERT_TRUE(bar_->actionSheet());
    EXPECT_EQ(bar_->actionSheet()->tag(), YLPrivateMessageInputView::kCutSheetTag);
    // The tap only asks; the delegate hears nothing in either case, as the recorder is not emptied
    // between them.
    EXPECT_TRUE(recorder_->sent.empty());
    // Rotation shows the sheet again at the send button.
    auto before = bar_->actionSheet();
    bar_->layoutFromInterfaceOrientation(3);
    ASSERT_TRUE(bar_->actionSheet());
    // The sheet shown after the turn is a new object, so the press below must go to the one the
    // bar holds now and not to the earlier pointer.
    EXPECT_NE(bar_->actionSheet(), before);
    EXPECT_EQ(bar_->actionSheet()->tag(), YLPrivateMessageInputView::kCutSheetTag);
    bar_->actionSheet()->pressButtonAtIndex(0);
    advance(0.5);
    EXPECT_EQ(bar_->textView()->text(), c.kept);
    EXPECT_EQ(bar_->counter()->leftCount(), 0);
    // With the sheet let go here, the next pass can only succeed with a sheet of its own.
    EXPECT_FALSE(bar_->actionSheet());
  }
  // The other button clears.
  bar_->textView()->setText(repeat("中", 150));
  tapView(bar_->sendButton());
  bar_->actionSheet()->pressButtonAtIndex(1);
  advance(0.5);
  EXPECT_EQ(bar_->textView()->text(), "");
}

TEST_F(InputBar, FarTooLongTextIsCutAtOnceWithoutSplittingAPair) {
  // Beyond 640 UTF-16 units the text is cut as it is set, with no sheet. Each of these characters
  // is one unit long and counts as one, so 140 - 640 leaves -500.
  bar_->textView()->setText(repeat("中", 700));
  EXPECT_EQ(bar_->textView()->text(), repeat("中", 640));
  EXPECT_EQ(bar_->counter()->leftCount(), -500);
  // A cut at 640 units would fall inside the last emoji.
  bar_->textView()->setText(repeat("中", 639) + "😀😀");
  // The text has 639 + 2 + 2 = 643 units and the first emoji fills units 640 and 641. Keeping 640
  // would leave half a pair, so the cut steps back to 639 and both emoji go.
  EXPECT_EQ(bar_->textView()->text(), repeat("中", 639));
  EXPECT_TRUE(pf::core::isValidUtf8(bar_->textView()->text()));
}

TEST_F(InputBar, ClearButtonAsksFirst) {
  type("你好");
  auto clear = bar_->counter()->clearButton();
  ASSERT_TRUE(clear);
  bar_->buttonClicked(clear);
  ASSERT_TRUE(bar_->actionSheet());
  EXPECT_EQ(bar_->actionSheet()->tag(), YLPrivateMessageInputView::kClearSheetTag);
  // The order differs from the cut sheet: here index 0 clears and index 1 keeps the text, while
  // there index 0 cuts and index 1 clears.
  bar_->actionSheet()->pressButtonAtIndex(1);  // cancel
  advance(0.5);
  EXPECT_EQ(bar_->textView()->text(), "你好");
  bar_->buttonClicked(clear);
  bar_->actionSheet()->pressButtonAtIndex(0);
  advance(0.5);
  EXPECT_EQ(bar_->textView()->text(), "");
  EXPECT_FALSE(bar_->sendButton()->isEnabled());
}

TEST_F(InputBar, SendHandsOverUntrimmedTextButNeverWhiteSpace) {
  type("   ");
  tapView(bar_->sendButton());
  EXPECT_TRUE(recorder_->sent.empty());
  // Without this the three spaces would stay in front of the next typed text.
  bar_->clearText();
  type(" 晚上好 ");
  tapView(bar_->sendButton());
  EXPECT_EQ(recorder_->sent, (std::vector<std::string>{" 晚上好 "}));
}

TEST_F(InputBar, GrowsUpToFourLinesThenScrolls) {
  auto text = bar_->textView();
  // The height of an empty field is the base for all growth measured below.
  const double oneLine = text->frame().size.height;
  EXPECT_EQ(oneLine, text->minimumHeight() + 4);
  const double top = bar_->frame().minY(), bottom = bar_->frame().maxY();
  type("第一行\n第二行");
  EXPECT_GT(text->frame().size.height, oneLine);
  ASSERT_FALSE(recorder_->changes.empty());
  EXPECT_LT(recorder_->changes.back(), 0);
  // The bar keeps its bottom edge and lifts its top by the growth.
  EXPECT_EQ(bar_->frame().maxY(), bottom);
  // y runs downwards, so a taller field gives a smaller top while the bottom stays put.
  EXPECT_EQ(bar_->frame().minY(), top - (text->frame().size.height - oneLine));
  // Added to the two lines already there, this makes seven, well past the limit of four.
  type("\n三\n四\n五\n六\n七");
  EXPECT_EQ(text->frame().size.height, text->maximumHeight() + 4);
  EXPECT_TRUE(text->internalTextView()->isScrollEnabled());
  // The limit is the three-line probe's height plus 2 per line.
  auto probe = UIExpandingTextView::initWithFrame({0, 0, 357, 39});
  probe->internalTextView()->setText("W\n|W|\n|W|");
  const int threeLines = static_cast<int>(probe->internalTextView()->contentSize().height);
  // Four lines at 2 each give the 8 added to the probe's height, whose fraction is dropped by the
  // cast above.
  EXPECT_EQ(text->maximumHeight(), threeLines + 8);
  bar_->clearText();
  advance(0.5);
  EXPECT_EQ(text->frame().size.height, oneLine);
  EXPECT_EQ(bar_->frame().minY(), top);
}

TEST_F(InputBar, InsertsAtTheRememberedCursorKeepingTheSelectionLength) {
  bar_->textView()->setText("abcdef");
  bar_->textView()->setSelectedRange({2, 2});
  tapView(bar_->faceBtn());
  EXPECT_EQ(recorder_->faces, 1);
  bar_->insertText("[微笑]");
  EXPECT_EQ(bar_->textView()->text(), "ab[微笑]cdef");
  // The inserted text is 4 UTF-16 units long, so the selection moves from 2 to 6 and still covers
  // "cd"; nothing selected is replaced.
  EXPECT_EQ(bar_->textView()->selectedRange(), (pf::ui::TextRange16{6, 2}));
  // A remembered place beyond the text inserts at its end.
  bar_->textView()->setText("x");
  bar_->insertText("#话题#");
  EXPECT_EQ(bar_->textView()->text(), "x#话题#");
}

TEST_F(InputBar, ButtonRowAndPicture) {
  const double xs[] = {195, 252, 309, 366, 423};
  const std::shared_ptr<pf::ui::Button> buttons[] = {bar_->sharpBtn(), bar_->atBtn(), bar_->faceBtn(),
                                                     bar_->cameraButton(), bar_->picButton()};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(buttons[i]->frame().origin.x, xs[i]);
    EXPECT_EQ(buttons[i]->frame().origin.y, bar_->textView()->frame().maxY() + 3);
  }
  EXPECT_EQ(bar_->sendButton()->frame().maxX(), 480 - 17);
  type("今天下午三点开会，别忘了带上资料 #项目# @bob");
  writeWindow("input_bar.png");
}

}  // namespace
}  // namespace pmui_test

namespace pmui_test {
namespace {

// A tap in the typed text puts the caret there: a face, a typed word and a
// Backspace all go in there, not at the end.
TEST_F(InputBar, ATapInTheTextPutsWhatIsInsertedThere) {
  struct Case {
    const char* name;
    std::function<void(YLPrivateMessageInputView&)> edit;
    const char* expected;
  };
  const Case cases[] = {
      {"a face", [this](YLPrivateMessageInputView& bar) {
         tapView(bar.faceBtn());
         bar.insertText("[微笑]");
       }, "你好[微笑]世界"},
      {"a typed word", [](YLPrivateMessageInputView& bar) { bar.textView()->internalTextView()->insertText("们的"); },
       "你好们的世界"},
      {"a Backspace", [](YLPrivateMessageInputView& bar) { bar.textView()->internalTextView()->deleteBackward(); },
       "你世界"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bar_->clearText();
    type("你好世界");
    auto internal = bar_->textView()->internalTextView();
    // One point past the measured end of "你好" lands at the gap before the third character, and
    // half a line height down keeps the tap on the first line.
    const double x = pf::ui::TextView::kTextInset + pf::gfx::sizeWithFont("你好", *internal->font()).width + 1;
    const double y = pf::ui::TextView::kTextInset + internal->font()->lineHeight() / 2;
    touches_->tap(internal->convertPointToView({x, y}, nullptr));
    advance(0.5);
    // Each edit presumes this caret, so a tap that missed stops the test here instead of showing
    // up as a wrong text.
    ASSERT_EQ(internal->selectedRange(), (pf::ui::TextRange16{2, 0}));
    c.edit(*bar_);
    EXPECT_EQ(bar_->textView()->text(), c.expected);
  }
}

}  // namespace
}  // namespace pmui_test
