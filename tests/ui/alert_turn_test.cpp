// Alerts and action sheets shown over a page when the window turns: the
// alert stays centred in the screen below the status bar of the new
// orientation, its dimming covers the whole turned screen, and its buttons
// take taps where they are now drawn; a sheet shown in a view that the turn
// resizes stays centred in it, its dimming covering the whole view.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "pf/ui/AlertView.h"
#include "pf/ui/Button.h"
#include "pf/ui/Inspector.h"
#include "pf/ui/TouchInjector.h"
#include "pf/ui/ViewController.h"

namespace pf::ui::testing {
namespace {

using pf::gfx::Point;
using pf::gfx::Rect;

// The page under the alert: it turns to any orientation, as the login page does.
struct AnyWayPage : ViewController {
  bool shouldAutorotateToInterfaceOrientation(int) override { return true; }
};

struct PressLog : AlertViewDelegate, ActionSheetDelegate {
  std::vector<long> pressed;
  void clickedButtonAtIndex(AlertView&, long i) override { pressed.push_back(i); }
  void clickedButtonAtIndex(ActionSheet&, long i) override { pressed.push_back(i); }
};

class AlertTurnTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    window_ = makeWindow();
    page_ = std::make_shared<AnyWayPage>();
    ViewController::setRootViewController(window_, page_);
    log_ = std::make_shared<PressLog>();
  }
  void turnTo(int orientation) {
    ASSERT_TRUE(ViewController::rotateToInterfaceOrientation(orientation, 0)) << orientation;
    ASSERT_EQ(Application::sharedApplication().statusBarOrientation(), orientation);
  }
  std::shared_ptr<AlertView> makeAlert() {
    return std::make_shared<AlertView>("登录失败", "密码错误", std::weak_ptr<AlertViewDelegate>(log_), "确定",
                                       std::vector<std::string>{});
  }
  static Point middleOf(const Rect& r) { return Point{r.midX(), r.midY()}; }

  std::shared_ptr<Window> window_;
  std::shared_ptr<AnyWayPage> page_;
  std::shared_ptr<PressLog> log_;
};

// Shown in one orientation, turned to the other and back: after each turn the
// alert's window is the screen, the alert is centred below the status bar,
// the dimming is the whole screen (the inspector calls the screen dimmed),
// and a real tap on the button's middle presses it.
TEST_F(AlertTurnTest, AnAlertFollowsEveryTurnOfTheWindow) {
  struct Case {
    const char* name;
    int shownIn;
    std::vector<int> turns;
  };
  const Case cases[] = {
      {"shown in portrait, turned to landscape", kOrientationPortrait, {kOrientationLandscapeRight}},
      {"shown in landscape, turned to portrait", kOrientationLandscapeRight, {kOrientationPortrait}},
      {"shown in portrait, turned both ways", kOrientationPortrait,
       {kOrientationLandscapeLeft, kOrientationPortrait, kOrientationLandscapeRight}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (Application::sharedApplication().statusBarOrientation() != c.shownIn) turnTo(c.shownIn);
    auto alert = makeAlert();
    alert->show();
    ASSERT_TRUE(alert->isVisible());
    auto alertWindow = alert->window();
    ASSERT_TRUE(alertWindow);
    for (int o : c.turns) {
      SCOPED_TRACE(o);
      turnTo(o);
      const Rect screen = Application::screenBounds(o);
      const Rect below = Application::applicationFrame(o);
      EXPECT_EQ(alertWindow->frame(), screen);
      const Rect shown = alert->convertRectToView(alert->bounds(), nullptr);
      EXPECT_DOUBLE_EQ(shown.midX(), below.midX());
      EXPECT_DOUBLE_EQ(shown.midY(), below.midY());
      ASSERT_FALSE(alertWindow->subviews().empty());
      auto dim = alertWindow->subviews().front();
      EXPECT_NE(dim, alert);
      EXPECT_EQ(dim->frame(), screen);
      const std::string described = Inspector::describe({window_, alertWindow}, {}, 1);
      EXPECT_NE(described.find("\"dimmed\":true"), std::string::npos) << described;
    }
    TouchInjector touch(alertWindow, clock_);
    auto ok = alert->buttonAtIndex(0);
    ASSERT_TRUE(ok);
    touch.tap(middleOf(ok->convertRectToView(ok->bounds(), nullptr)));
    EXPECT_EQ(log_->pressed, std::vector<long>{0});
    EXPECT_FALSE(alert->isVisible());
    log_->pressed.clear();
  }
}

// A sheet shown in a view (here the page's, which a turn resizes) stays
// centred in it, and its dimming covers the whole view, both ways.
TEST_F(AlertTurnTest, ASheetShownInAViewFollowsTheViewThroughATurn) {
  auto sheet = std::make_shared<ActionSheet>("分享", std::weak_ptr<ActionSheetDelegate>(log_), "取消", std::nullopt,
                                             std::vector<std::string>{"复制", "转发"});
  auto view = page_->view();
  ASSERT_TRUE(sheet->showInView(view));
  for (int o : {kOrientationLandscapeRight, kOrientationPortrait}) {
    SCOPED_TRACE(o);
    turnTo(o);
    ASSERT_EQ(view->frame(), Application::applicationFrame(o));
    EXPECT_DOUBLE_EQ(sheet->frame().midX(), view->bounds().midX());
    EXPECT_DOUBLE_EQ(sheet->frame().midY(), view->bounds().midY());
    std::shared_ptr<View> dim;
    for (auto& v : view->subviews())
      if (v != sheet && v->backgroundColor() && v->backgroundColor()->a < 0.5) dim = v;
    ASSERT_TRUE(dim);
    EXPECT_EQ(dim->frame(), view->bounds());
  }
  TouchInjector touch(window_, clock_);
  auto copy = sheet->buttonAtIndex(0);
  ASSERT_TRUE(copy);
  touch.tap(middleOf(copy->convertRectToView(copy->bounds(), nullptr)));
  EXPECT_EQ(log_->pressed, std::vector<long>{0});
  EXPECT_FALSE(sheet->isVisible());
}

}  // namespace
}  // namespace pf::ui::testing
