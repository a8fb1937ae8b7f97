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

}  // namespace
}  // namespace pf::ui::testing
