// Where the focus goes when the page holding it closes, and while a modal
// (a popover, an action sheet, an alert) shows over the input that has it.
#include <functional>
#include <optional>
#include <string>

#include "UiTestSupport.h"
#include "pf/ui/AlertView.h"
#include "pf/ui/Button.h"
#include "pf/ui/Keyboard.h"
#include "pf/ui/PopoverController.h"
#include "pf/ui/Responder.h"
#include "pf/ui/TextField.h"
#include "pf/ui/TextView.h"
#include "pf/ui/TouchInjector.h"
#include "pf/ui/ViewController.h"

namespace pf::ui::testing {
namespace {

class FocusTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    window_ = makeWindow();
    page_ = std::make_shared<View>(R(0, 20, 480, 900));
    window_->addSubview(page_);
    text_ = std::make_shared<TextView>(R(20, 600, 400, 80));
    page_->addSubview(text_);
    text_->setText("你好再见");
  }
  bool keyboardUp() const { return Application::sharedApplication().keyboard().isVisible(); }

  std::shared_ptr<Window> window_;
  std::shared_ptr<View> page_;
  std::shared_ptr<TextView> text_;
};

// A tap that closes the page holding the focus (by an animation whose end
// the model takes at once, or at once) takes the focus and the keyboard with
// it: no key reaches the input afterwards, kept or typed.
TEST_F(FocusTest, TheTapThatClosesAPageTakesItsFocus) {
  struct Case {
    const char* name;
    std::function<void(const std::shared_ptr<View>&)> close;
    bool closes;
  };
  const Case cases[] = {
      {"faded out", [](const std::shared_ptr<View>& p) { View::animateWithDuration(0.3, [p] { p->setAlpha(0); }); },
       true},
      {"slid out of the window",
       [](const std::shared_ptr<View>& p) {
         View::animateWithDuration(0.3, [p] { p->setFrame(R(800, 20, 480, 900)); });
       },
       true},
      {"hidden", [](const std::shared_ptr<View>& p) { p->setHidden(true); }, true},
      {"moved within the window", [](const std::shared_ptr<View>& p) { p->setFrame(R(200, 20, 480, 900)); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    page_->setAlpha(1);
    page_->setHidden(false);
    page_->setFrame(R(0, 20, 480, 900));
    auto closer = Button::buttonWithType(ButtonType::Custom);
    closer->setFrame(R(400, 0, 60, 40));
    page_->addSubview(closer);
    std::weak_ptr<View> page = page_;
    auto close = c.close;
    closer->addTarget(
        closer, [page, close](Control&, const Event*) { close(page.lock()); }, kControlEventTouchUpInside);
    ASSERT_TRUE(text_->becomeFirstResponder());
    advance(0.5);
    ASSERT_EQ(Responder::typingResponder(), text_);

    TouchInjector(window_).tap({430, 40});
    EXPECT_EQ(text_->isFirstResponder(), !c.closes);
    EXPECT_EQ(keyboardUp(), !c.closes);
    EXPECT_EQ(Responder::typingResponder() == text_, !c.closes);
    advance(1);
    EXPECT_EQ(text_->text(), "你好再见");
    closer->removeFromSuperview();
    text_->resignFirstResponder();
    advance(0.5);
  }
}

struct SheetDelegate : ActionSheetDelegate {};

// A modal over the input takes its focus and the keyboard while it shows:
// the input cannot take the focus back meanwhile, no key reaches it; when the
// modal goes the input has the focus again, its cursor where it was.
TEST_F(FocusTest, AModalOverTheInputTakesItsFocusUntilItGoes) {
  auto sheetDelegate = std::make_shared<SheetDelegate>();
  struct Modal {
    std::function<void()> show;
    std::function<void()> dismiss;
  };
  std::shared_ptr<PopoverController> popover;
  std::shared_ptr<ActionSheet> sheet;
  std::shared_ptr<AlertView> alert;
  struct Case {
    const char* name;
    Modal modal;
  };
  const Case cases[] = {
      {"popover",
       {[&] {
          popover = std::make_shared<PopoverController>(std::make_shared<ViewController>());
          popover->setPopoverContentSize({320, 300});
          ASSERT_TRUE(popover->presentPopoverFromRect(R(0, 0, 40, 40), text_, kPopoverArrowDirectionAny, true));
        },
        [&] { popover->dismissPopoverAnimated(true); }}},
      {"action sheet from a rectangle",
       {[&] {
          sheet = std::make_shared<ActionSheet>("", sheetDelegate, "取消", "放弃", std::vector<std::string>{"保存草稿"});
          ASSERT_TRUE(sheet->showFromRect(R(0, 0, 40, 40), text_, true));
        },
        [&] { sheet->dismissWithClickedButtonIndex(sheet->cancelButtonIndex(), true); }}},
      {"action sheet in a view",
       {[&] {
          sheet = std::make_shared<ActionSheet>("", sheetDelegate, "取消", "放弃", std::vector<std::string>{"保存草稿"});
          ASSERT_TRUE(sheet->showInView(page_));
        },
        [&] { sheet->dismissWithClickedButtonIndex(sheet->cancelButtonIndex(), true); }}},
      {"alert",
       {[&] {
          alert = std::make_shared<AlertView>("提示", "", std::weak_ptr<AlertViewDelegate>(), "确定",
                                              std::vector<std::string>{});
          alert->show();
        },
        [&] { alert->dismissWithClickedButtonIndex(0, true); }}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(text_->becomeFirstResponder());
    text_->setSelectedRange({2, 0});
    advance(0.5);
    c.modal.show();
    advance(0.5);
    EXPECT_FALSE(text_->isFirstResponder());
    EXPECT_FALSE(keyboardUp());
    EXPECT_FALSE(text_->becomeFirstResponder()) << "an input under a modal takes no focus";
    EXPECT_EQ(Responder::typingResponder(), nullptr);

    c.modal.dismiss();
    EXPECT_TRUE(text_->isFirstResponder());
    EXPECT_TRUE(keyboardUp());
    EXPECT_EQ(text_->selectedRange(), (TextRange16{2, 0}));
    EXPECT_EQ(Responder::typingResponder(), text_);
    text_->resignFirstResponder();
    advance(0.5);
  }
}

// An input inside the modal takes the focus and the keys; the one under it
// gets the focus back when the modal goes.
TEST_F(FocusTest, AnInputInsideTheModalTakesTheKeys) {
  auto content = std::make_shared<ViewController>();
  auto search = std::make_shared<TextField>(R(10, 10, 200, 30));
  content->view()->addSubview(search);
  auto popover = std::make_shared<PopoverController>(content);
  popover->setPopoverContentSize({320, 300});
  ASSERT_TRUE(text_->becomeFirstResponder());
  ASSERT_TRUE(popover->presentPopoverFromRect(R(0, 0, 40, 40), text_, kPopoverArrowDirectionAny, true));
  ASSERT_TRUE(search->becomeFirstResponder());
  advance(0.5);
  EXPECT_EQ(Responder::typingResponder(), search);
  popover->dismissPopoverAnimated(true);
  EXPECT_TRUE(text_->isFirstResponder());
  EXPECT_EQ(Responder::typingResponder(), text_);
}


// A page that takes the keyboard down itself when a button opens a chooser
// (a face chooser, a menu of picture sources whose choice opens the
// chooser): the chooser took the focus from that input all the same, and
// gives it back when it goes, by a tap beside it or by a pick.
TEST_F(FocusTest, AChooserOpenedByATapThatTookTheKeyboardDownGivesItBack) {
  struct Opener : ActionSheetDelegate {
    std::shared_ptr<TextView> input;
    std::shared_ptr<PopoverController> chooser;
    std::shared_ptr<ActionSheet> sheet;
    void openChooser() {
      chooser = std::make_shared<PopoverController>(std::make_shared<ViewController>());
      chooser->setPopoverContentSize({300, 300});
      chooser->presentPopoverFromRect(R(0, 0, 40, 40), input, kPopoverArrowDirectionAny, true);
    }
    void clickedButtonAtIndex(ActionSheet&, long index) override {
      if (index == 0) openChooser();
    }
  };
  auto opener = std::make_shared<Opener>();
  opener->input = text_;
  struct Case {
    const char* name;
    bool throughMenu;  // a menu of sources first, its choice opens the chooser
    bool byPick;       // closed by a pick (in code) rather than a tap beside it
  };
  const Case cases[] = {
      {"chooser, tap beside it", false, false},
      {"chooser, a pick", false, true},
      {"menu then chooser, tap beside it", true, false},
      {"menu then chooser, a pick", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto button = Button::buttonWithType(ButtonType::Custom);
    button->setFrame(R(20, 100, 80, 40));
    page_->addSubview(button);
    std::weak_ptr<Opener> weak = opener;
    const bool throughMenu = c.throughMenu;
    button->addTarget(
        button,
        [weak, throughMenu](Control&, const Event*) {
          auto o = weak.lock();
          o->input->resignFirstResponder();
          if (!throughMenu) return o->openChooser();
          o->sheet = std::make_shared<ActionSheet>("", o, std::nullopt, std::nullopt,
                                                   std::vector<std::string>{"从相册选择", "拍照"});
          o->sheet->showFromRect(R(0, 0, 80, 40), o->input, true);
        },
        kControlEventTouchUpInside);
    ASSERT_TRUE(text_->becomeFirstResponder());
    text_->setSelectedRange({1, 0});
    advance(0.5);

    TouchInjector(window_).tap({60, 140});
    advance(0.5);
    if (c.throughMenu) {
      ASSERT_TRUE(opener->sheet && opener->sheet->isVisible());
      EXPECT_EQ(Responder::typingResponder(), nullptr);
      ASSERT_TRUE(opener->sheet->pressButtonAtIndex(0));
      advance(0.5);
    }
    ASSERT_TRUE(opener->chooser && opener->chooser->isPopoverVisible());
    EXPECT_EQ(Responder::typingResponder(), nullptr);
    EXPECT_FALSE(keyboardUp());

    if (c.byPick) opener->chooser->dismissPopoverAnimated(true);
    else TouchInjector(window_).tap({470, 30});
    advance(0.5);
    EXPECT_FALSE(opener->chooser->isPopoverVisible());
    EXPECT_TRUE(keyboardUp());
    EXPECT_EQ(Responder::typingResponder(), text_);
    EXPECT_EQ(text_->selectedRange(), (TextRange16{1, 0}));
    text_->resignFirstResponder();
    button->removeFromSuperview();
    advance(0.5);
  }
}

}  // namespace
}  // namespace pf::ui::testing
