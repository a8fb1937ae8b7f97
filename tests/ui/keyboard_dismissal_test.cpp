// Whether the keyboard goes when a text input in a modally presented
// controller gives up the focus.
#include <optional>

#include "UiTestSupport.h"
#include "pf/ui/Application.h"
#include "pf/ui/Keyboard.h"
#include "pf/ui/NavigationController.h"
#include "pf/ui/TextField.h"
#include "pf/ui/TextView.h"
#include "pf/ui/ViewController.h"

namespace pf::ui::testing {
namespace {

class KeyboardDismissalTest : public UiTest {
 protected:
  void TearDown() override {
    NavigationController::setKeyboardDismissalAnswer(std::nullopt);
    UiTest::TearDown();
  }

  // Presents `presented` from a full-screen root and puts `input` into `host`'s view.
  void present(const std::shared_ptr<ViewController>& presented, const std::shared_ptr<ViewController>& host,
               const std::shared_ptr<View>& input, ModalPresentationStyle style) {
    window_ = makeWindow();
    root_ = std::make_shared<ViewController>();
    ViewController::setRootViewController(window_, root_);
    presented->setModalPresentationStyle(style);
    ASSERT_TRUE(root_->presentViewController(presented, false));
    host->view()->addSubview(input);
  }

  bool keyboardUp() const { return Application::sharedApplication().keyboard().isVisible(); }

  std::shared_ptr<Window> window_;
  std::shared_ptr<ViewController> root_;
};

TEST_F(KeyboardDismissalTest, AnswerOfThePresentedControllerDecides) {
  struct Case {
    const char* name;
    ModalPresentationStyle style;
    bool inNavigation;
    std::optional<bool> navigationAnswer;
    bool staysUp;
  };
  const Case cases[] = {
      {"form sheet keeps it", ModalPresentationStyle::FormSheet, false, std::nullopt, true},
      {"full screen lets it go", ModalPresentationStyle::FullScreen, false, std::nullopt, false},
      {"navigation in a form sheet, platform answer", ModalPresentationStyle::FormSheet, true, std::nullopt, true},
      {"navigation in a form sheet answering no", ModalPresentationStyle::FormSheet, true, false, false},
      {"navigation full screen answering yes", ModalPresentationStyle::FullScreen, true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NavigationController::setKeyboardDismissalAnswer(c.navigationAnswer);
    auto content = std::make_shared<ViewController>();
    std::shared_ptr<ViewController> presented = content;
    if (c.inNavigation) presented = NavigationController::create(content);
    auto field = std::make_shared<TextField>(R(20, 20, 200, 30));
    present(presented, content, field, c.style);

    ASSERT_TRUE(field->becomeFirstResponder());
    advance(0.5);
    ASSERT_TRUE(keyboardUp());
    ASSERT_TRUE(field->resignFirstResponder());
    advance(0.5);
    EXPECT_EQ(keyboardUp(), c.staysUp);

    Application::sharedApplication().keyboard().hide(false);
    root_->dismissViewControllerAnimated(false);
  }
}

TEST_F(KeyboardDismissalTest, TextViewsFollowTheSameRule) {
  NavigationController::setKeyboardDismissalAnswer(false);
  auto content = std::make_shared<ViewController>();
  auto nav = NavigationController::create(content);
  auto text = std::make_shared<TextView>(R(20, 20, 300, 120));
  present(nav, content, text, ModalPresentationStyle::FormSheet);
  ASSERT_TRUE(text->becomeFirstResponder());
  advance(0.5);
  ASSERT_TRUE(keyboardUp());
  ASSERT_TRUE(text->resignFirstResponder());
  advance(0.5);
  EXPECT_FALSE(keyboardUp());
}

TEST_F(KeyboardDismissalTest, InputOutsideAnyPresentedControllerLetsItGo) {
  window_ = makeWindow();
  auto field = std::make_shared<TextField>(R(20, 20, 200, 30));
  window_->addSubview(field);
  ASSERT_TRUE(field->becomeFirstResponder());
  advance(0.5);
  ASSERT_TRUE(field->resignFirstResponder());
  advance(0.5);
  EXPECT_FALSE(keyboardUp());
}

// A sheet presented over a screen whose field has the focus: the field
// gives it up and its keyboard goes, so the keyboard neither covers the
// sheet nor types into the field hidden under it; a field of the sheet
// then takes the focus and the keyboard as usual.
TEST_F(KeyboardDismissalTest, ASheetPresentedOverAFieldThatTypesTakesItsFocusAndKeyboardAway) {
  for (auto style : {ModalPresentationStyle::FormSheet, ModalPresentationStyle::FullScreen}) {
    SCOPED_TRACE(static_cast<int>(style));
    window_ = makeWindow();
    root_ = std::make_shared<ViewController>();
    ViewController::setRootViewController(window_, root_);
    auto below = std::make_shared<TextField>(R(20, 900, 300, 30));
    root_->view()->addSubview(below);
    ASSERT_TRUE(below->becomeFirstResponder());
    below->insertText("说到一半");
    advance(0.5);
    ASSERT_TRUE(keyboardUp());

    auto content = std::make_shared<ViewController>();
    auto sheet = NavigationController::create(content);
    sheet->setModalPresentationStyle(style);
    ASSERT_TRUE(root_->presentViewController(sheet, true));
    advance(1);
    EXPECT_FALSE(below->isFirstResponder());
    EXPECT_FALSE(Responder::currentFirstResponder());
    EXPECT_FALSE(keyboardUp());
    EXPECT_EQ(below->text(), "说到一半");

    auto field = std::make_shared<TextField>(R(20, 20, 200, 30));
    content->view()->addSubview(field);
    ASSERT_TRUE(field->becomeFirstResponder());
    advance(0.5);
    EXPECT_TRUE(keyboardUp());
    Application::sharedApplication().keyboard().hide(false);
    root_->dismissViewControllerAnimated(false);
    advance(1);
  }
}

// A page that gives its field the focus once it has appeared.
struct FocusingPage : ViewController {
  std::shared_ptr<TextField> field = std::make_shared<TextField>(R(20, 20, 200, 30));
  void viewDidLoad() override { view()->addSubview(field); }
  void viewDidAppear(bool) override { field->becomeFirstResponder(); }
};

// In a form sheet that keeps the keyboard up when its input gives up the
// focus (the platform's answer), the keyboard still goes when nothing is
// left to type into: the input leaves the window, or the page or sheet it
// was kept up for goes. A page that comes with an input that types keeps it.
TEST_F(KeyboardDismissalTest, KeyboardGoesWhenNothingIsLeftToTypeInto) {
  enum class Move { PopPage, DismissSheet, RemoveField, ResignThenDismiss, ResignThenPush, ResignThenPushTyping };
  struct Case {
    const char* name;
    Move move;
    bool staysUp;
  };
  const Case cases[] = {
      {"the field's page popped", Move::PopPage, false},
      {"the sheet dismissed", Move::DismissSheet, false},
      {"the field taken out of its page", Move::RemoveField, false},
      {"resigned in the sheet, then the sheet dismissed", Move::ResignThenDismiss, false},
      {"resigned in the sheet, then another page shown", Move::ResignThenPush, false},
      {"resigned in the sheet, then a page whose field types", Move::ResignThenPushTyping, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto bottom = std::make_shared<ViewController>();
    auto page = std::make_shared<ViewController>();
    auto nav = NavigationController::create(bottom);
    auto field = std::make_shared<TextField>(R(20, 20, 200, 30));
    present(nav, page, field, ModalPresentationStyle::FormSheet);
    nav->pushViewController(page, false);
    ASSERT_TRUE(nav->disablesAutomaticKeyboardDismissal());
    ASSERT_TRUE(field->becomeFirstResponder());
    advance(0.5);
    ASSERT_TRUE(keyboardUp());
    if (c.move == Move::ResignThenDismiss || c.move == Move::ResignThenPush || c.move == Move::ResignThenPushTyping) {
      ASSERT_TRUE(field->resignFirstResponder());
      advance(0.5);
      ASSERT_TRUE(keyboardUp());  // the sheet keeps it while it shows
    }
    switch (c.move) {
      case Move::PopPage: nav->popViewControllerAnimated(true); break;
      case Move::DismissSheet:
      case Move::ResignThenDismiss: root_->dismissViewControllerAnimated(true); break;
      case Move::RemoveField: field->removeFromSuperview(); break;
      case Move::ResignThenPush: nav->pushViewController(std::make_shared<ViewController>(), true); break;
      case Move::ResignThenPushTyping: nav->pushViewController(std::make_shared<FocusingPage>(), true); break;
    }
    advance(1);
    EXPECT_EQ(keyboardUp(), c.staysUp);
    EXPECT_FALSE(field->isFirstResponder());

    Application::sharedApplication().keyboard().hide(false);
    if (root_->presentedViewController()) root_->dismissViewControllerAnimated(false);
  }
}

}  // namespace
}  // namespace pf::ui::testing
