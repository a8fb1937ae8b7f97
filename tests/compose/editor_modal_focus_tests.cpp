// The editor under its choosers and its close question: a chooser or the
// question takes the keys away from the text, and closing it gives the editor
// back the keyboard it had (the system's or the emoticon keyboard).

#include "EditorTestSupport.h"

#include <functional>
#include <string>

#include "compose/NRFaceKeyBoard.h"
#include "compose/NRLocationButton.h"
#include "compose/NRLocationControlView.h"
#include "foundation/PlaceTopicListRecords.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Text.h"
#include "pf/ui/AlertView.h"
#include "pf/ui/Button.h"
#include "pf/ui/Keyboard.h"
#include "pf/ui/PopoverController.h"
#include "pf/ui/Responder.h"
#include "pf/ui/TextView.h"

namespace compose_test {
namespace {

class EditorModalFocus : public EditorTest {
 protected:
  static bool keyboardUp() { return pf::ui::Application::sharedApplication().keyboard().isVisible(); }
  static std::shared_ptr<pf::ui::Button> toolbarButton(int tag) {
    auto b = pf::ui::Button::buttonWithType(pf::ui::ButtonType::Custom);
    b->setTag(tag);
    return b;
  }
};

// Every chooser of the toolbar, closed by a choice or by a tap beside it,
// with the system keyboard or the emoticon keyboard up before it opened.
TEST_F(EditorModalFocus, AChooserGivesBackTheKeyboardTheEditorHad) {
  struct Chooser {
    const char* name;
    int tag;
    std::function<void(NREditViewController&)> close;
  };
  auto tapBeside = [this](NREditViewController&) { touches_->tap({4, 600}); };
  const Chooser choosers[] = {
      {"选择位置, a place chosen", 11,
       [](NREditViewController& e) {
         auto poi = std::make_shared<NRDataPoiInfo>();
         poi->setName(std::string("王府井"));
         e.didSelectedLocation(poi);
       }},
      {"选择位置, a tap beside it", 11, tapBeside},
      {"@, an account chosen", 13, [](NREditViewController& e) { e.userDidSelectedWithAccount("linxi"); }},
      {"@, a tap beside it", 13, tapBeside},
      {"#, a topic chosen", 12, [](NREditViewController& e) { e.userDidSelectedWithTopic("周末"); }},
  };
  for (const bool faces : {false, true}) {
    for (const auto& c : choosers) {
      SCOPED_TRACE(std::string(c.name) + (faces ? ", emoticon keyboard before" : ", system keyboard before"));
      start(1);
      auto editor = NREditViewController::shareShowNewEditViewController();
      advance(1);
      auto text = editor->editView()->getTextViewOfEditContent();
      text->insertText("你好");
      if (faces) {
        tapView(editor->editView()->toolBarView()->faceButton());
        advance(1);
        ASSERT_TRUE(editor->faceBorad());
      }
      editor->editViewToolbarButtonClicked(toolbarButton(c.tag));
      advance(1);
      ASSERT_TRUE(editor->popover() && editor->popover()->isPopoverVisible());
      EXPECT_FALSE(keyboardUp());
      EXPECT_EQ(pf::ui::Responder::typingResponder(), nullptr) << "keys reach nothing under the chooser";

      c.close(*editor);
      advance(1);
      EXPECT_FALSE(editor->popover() && editor->popover()->isPopoverVisible());
      if (faces) {
        EXPECT_TRUE(editor->faceBorad()) << "the emoticon keyboard is back";
        EXPECT_FALSE(keyboardUp());
        EXPECT_EQ(editor->editView()->toolBarView()->jokeButtonType(), 1);
      } else {
        EXPECT_FALSE(editor->faceBorad());
        EXPECT_TRUE(editor->editView()->isKeyboardAvailable()) << "the keyboard is back";
        EXPECT_TRUE(keyboardUp());
        EXPECT_EQ(editor->editView()->toolBarView()->jokeButtonType(), 0);
        EXPECT_EQ(pf::ui::Responder::typingResponder(), text);
      }
      editor->close();
      advance(1);
      TearDownUi();
    }
  }
}

// While the close question (放弃 / 保存草稿) shows, the text has no focus and
// no key reaches it; 取消 gives it the focus and the keyboard back.
TEST_F(EditorModalFocus, TheCloseQuestionTakesTheKeysUntilItGoes) {
  for (const int orientation : {1, 3}) {
    SCOPED_TRACE(orientation);
    start(orientation);
    auto editor = NREditViewController::shareShowNewEditViewController();
    advance(1);
    auto text = editor->editView()->getTextViewOfEditContent();
    text->insertText("cmt1");
    ASSERT_EQ(pf::ui::Responder::typingResponder(), text);
    tapView(editor->editView()->titleView()->closeButton());
    advance(1);
    ASSERT_TRUE(editor->actionSheet());
    ASSERT_EQ(editor->actionSheet()->tag(), NREditViewController::kSheetClose);
    EXPECT_FALSE(text->isFirstResponder());
    EXPECT_FALSE(keyboardUp());
    EXPECT_EQ(pf::ui::Responder::typingResponder(), nullptr);
    EXPECT_FALSE(text->becomeFirstResponder()) << "the text under the question takes no focus";

    auto sheet = editor->actionSheet();
    sheet->dismissWithClickedButtonIndex(sheet->cancelButtonIndex(), true);
    advance(1);
    EXPECT_TRUE(text->isFirstResponder());
    EXPECT_TRUE(keyboardUp());
    EXPECT_EQ(pf::ui::Responder::typingResponder(), text);
    EXPECT_EQ(text->text(), "cmt1");
    editor->close();
    advance(1);
    TearDownUi();
  }
}


// A tap in the editor's text puts the caret there: an @name and a #topic
// chosen, and a typed word, go in there (not at the end), the caret after them.
TEST_F(EditorModalFocus, ATapInTheTextPutsWhatIsInsertedThere) {
  struct Case {
    const char* name;
    std::function<void(NREditViewController&)> insert;
    const char* expected;
  };
  const Case cases[] = {
      {"@, an account chosen",
       [this](NREditViewController& e) {
         e.editViewToolbarButtonClicked(toolbarButton(13));
         advance(1);
         e.userDidSelectedWithAccount("linxi");
       },
       "你好@linxi 世界"},
      {"#, a topic chosen",
       [this](NREditViewController& e) {
         e.editViewToolbarButtonClicked(toolbarButton(12));
         advance(1);
         e.userDidSelectedWithTopic("周末");
       },
       "你好#周末#世界"},
      {"a typed word",
       [](NREditViewController& e) { e.editView()->getTextViewOfEditContent()->insertText("们"); },
       "你好们世界"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    start(1);
    auto editor = NREditViewController::shareShowNewEditViewController();
    advance(1);
    auto text = editor->editView()->getTextViewOfEditContent();
    text->insertText("你好世界");
    const double x = pf::ui::TextView::kTextInset + pf::gfx::sizeWithFont("你好", *text->font()).width + 1;
    const double y = pf::ui::TextView::kTextInset + text->font()->lineHeight() / 2;
    touches_->tap(inWindow(*text, {x, y}));
    advance(1);
    ASSERT_EQ(text->selectedRange(), (pf::ui::TextRange16{2, 0}));
    c.insert(*editor);
    advance(1);
    EXPECT_EQ(text->text(), c.expected);
    const std::size_t after = pf::ui::utf16Length(c.expected) - 2;
    EXPECT_EQ(text->selectedRange(), (pf::ui::TextRange16{after, 0}));
    editor->close();
    advance(1);
    TearDownUi();
  }
}

}  // namespace
}  // namespace compose_test
