// Full-screen presentation and the orientations a controller accepts: a
// landscape-only page presented from a portrait window turns the interface
// first and turns it back when it goes; pages without a preferred
// orientation, sheets and pages that accept the current orientation turn
// nothing.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "UiTestSupport.h"
#include "pf/ui/NavigationBar.h"
#include "pf/ui/NavigationController.h"
#include "pf/ui/ViewController.h"

namespace pf::ui::testing {
namespace {

using pf::gfx::Size;
using TurnLog = std::vector<std::string>;

// A page that logs its appearance and rotation calls; it accepts the
// orientations in `accepts` and prefers `preferred` for presentation.
struct TurnLogged : ViewController {
  TurnLogged(std::string n, TurnLog* l, std::vector<int> a, int p)
      : name(std::move(n)), log(l), accepts(std::move(a)), preferred(p) {}
  std::string name;
  TurnLog* log;
  std::vector<int> accepts;
  int preferred;
  void viewDidLoad() override { log->push_back(name + " load"); }
  void viewWillAppear(bool) override { log->push_back(name + " willAppear"); }
  void viewDidAppear(bool) override { log->push_back(name + " didAppear"); }
  void viewWillDisappear(bool) override { log->push_back(name + " willDisappear"); }
  void viewDidDisappear(bool) override { log->push_back(name + " didDisappear"); }
  bool shouldAutorotateToInterfaceOrientation(int o) override {
    for (int a : accepts)
      if (a == o) return true;
    return false;
  }
  int preferredInterfaceOrientationForPresentation() const override { return preferred; }
  void willRotateToInterfaceOrientation(int o, double) override { log->push_back(name + " willRotate " + std::to_string(o)); }
  void didRotateFromInterfaceOrientation(int o) override { log->push_back(name + " didRotate " + std::to_string(o)); }
};

class PresentationOrientationTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    window_ = makeWindow();
    page_ = std::make_shared<TurnLogged>("A", &log_, std::vector<int>{1, 2, 3, 4}, kOrientationUnknown);
    nav_ = NavigationController::create(page_);
    ViewController::setRootViewController(window_, nav_);
    log_.clear();
  }
  std::shared_ptr<TurnLogged> make(const std::string& name, std::vector<int> accepts, int preferred) {
    return std::make_shared<TurnLogged>(name, &log_, std::move(accepts), preferred);
  }
  int orientation() const { return Application::sharedApplication().statusBarOrientation(); }

  TurnLog log_;
  std::shared_ptr<Window> window_;
  std::shared_ptr<TurnLogged> page_;
  std::shared_ptr<NavigationController> nav_;
};

TEST_F(PresentationOrientationTest, LandscapeOnlyPageTurnsAPortraitWindowAndTurnsItBackWhenItGoes) {
  auto guide = make("G", {3, 4}, kOrientationLandscapeLeft);
  ASSERT_TRUE(page_->presentViewController(guide, true));
  // The turn comes first, the page below taking part; the guide is laid out
  // in landscape and gets no rotation calls.
  EXPECT_EQ(orientation(), kOrientationLandscapeLeft);
  EXPECT_EQ(guide->orientationBeforePresentation(), kOrientationPortrait);
  EXPECT_EQ(window_->frame(), R(0, 0, 1024, 768));
  EXPECT_EQ(nav_->view()->frame(), R(0, 20, 1024, 748));
  EXPECT_EQ(log_, (TurnLog{"A willRotate 4", "A didRotate 1", "G load", "A willDisappear", "G willAppear"}));
  advance(0.5);
  EXPECT_EQ(guide->view()->frame(), R(0, 20, 1024, 748));
  EXPECT_EQ(guide->view()->window(), window_);

  // While it is up: no turn to an orientation it refuses; the other landscape is fine.
  EXPECT_FALSE(ViewController::rotateToInterfaceOrientation(kOrientationPortrait, 0));
  EXPECT_FALSE(ViewController::rotateToInterfaceOrientation(kOrientationPortraitUpsideDown, 0));
  EXPECT_EQ(orientation(), kOrientationLandscapeLeft);
  EXPECT_TRUE(ViewController::rotateToInterfaceOrientation(kOrientationLandscapeRight, 0));
  EXPECT_EQ(orientation(), kOrientationLandscapeRight);

  // Going: back to portrait at once, before the page below reappears; the
  // guide takes no part in that turn.
  log_.clear();
  page_->dismissViewControllerAnimated(true);
  EXPECT_EQ(orientation(), kOrientationPortrait);
  EXPECT_EQ(window_->frame(), R(0, 0, 768, 1024));
  EXPECT_EQ(log_, (TurnLog{"A willRotate 1", "A didRotate 3", "G willDisappear", "A willAppear"}));
  advance(0.5);
  EXPECT_EQ(log_.back(), "A didAppear");
  EXPECT_FALSE(guide->view()->window());
  EXPECT_EQ(page_->view()->frame(), R(0, NavigationBar::kHeight, 768, 1004 - NavigationBar::kHeight));
  EXPECT_EQ(guide->orientationBeforePresentation(), kOrientationUnknown);
  // Portrait is open again.
  EXPECT_TRUE(ViewController::rotateToInterfaceOrientation(kOrientationLandscapeLeft, 0));
}

TEST_F(PresentationOrientationTest, WhatTurnsAndWhatDoesNot) {
  struct Row {
    const char* name;
    int from;
    std::vector<int> accepts;
    int preferred;
    ModalPresentationStyle style;
    int shownIn;
  };
  const std::vector<Row> rows = {
      // No preferred orientation: shown as the interface stands (even where
      // the page accepts only portrait).
      {"no preference", kOrientationLandscapeLeft, {1}, kOrientationUnknown, ModalPresentationStyle::FullScreen,
       kOrientationLandscapeLeft},
      {"current accepted", kOrientationLandscapeRight, {3, 4}, kOrientationLandscapeLeft,
       ModalPresentationStyle::FullScreen, kOrientationLandscapeRight},
      {"form sheet", kOrientationPortrait, {3, 4}, kOrientationLandscapeLeft, ModalPresentationStyle::FormSheet,
       kOrientationPortrait},
      // A preference the page itself refuses: the first it accepts.
      {"preference refused", kOrientationPortrait, {3}, kOrientationPortraitUpsideDown,
       ModalPresentationStyle::FullScreen, kOrientationLandscapeRight},
      {"portrait only from landscape", kOrientationLandscapeLeft, {1}, kOrientationPortrait,
       ModalPresentationStyle::FullScreen, kOrientationPortrait},
  };
  for (const auto& r : rows) {
    if (orientation() != r.from) {
      ASSERT_TRUE(ViewController::rotateToInterfaceOrientation(r.from, 0)) << r.name;
    }
    auto shown = make("P", r.accepts, r.preferred);
    shown->setModalPresentationStyle(r.style);
    ASSERT_TRUE(page_->presentViewController(shown, false)) << r.name;
    EXPECT_EQ(orientation(), r.shownIn) << r.name;
    EXPECT_EQ(shown->orientationBeforePresentation(), r.shownIn == r.from ? kOrientationUnknown : r.from) << r.name;
    EXPECT_EQ(shown->view()->frame(), ViewController::frameForPresentationStyle(r.style, r.shownIn)) << r.name;
    page_->dismissViewControllerAnimated(false);
    EXPECT_EQ(orientation(), r.from) << r.name;
  }
}

}  // namespace
}  // namespace pf::ui::testing

namespace pf::ui::testing {
namespace {

// Sheets presented by a page below the root (a child of the root's
// navigation controller, as the home page is) follow every turn as the root
// views do: each is placed where its style puts it in the new orientation,
// and the dimming view of a sheet covers the whole turned window.
TEST_F(PresentationOrientationTest, SheetsPresentedBelowTheRootFollowEveryTurn) {
  struct Case {
    const char* name;
    ModalPresentationStyle first;
    std::optional<ModalPresentationStyle> second;  // presented by the first
  };
  const Case cases[] = {
      {"form sheet", ModalPresentationStyle::FormSheet, std::nullopt},
      {"page sheet", ModalPresentationStyle::PageSheet, std::nullopt},
      {"full screen", ModalPresentationStyle::FullScreen, std::nullopt},
      {"a form sheet over a page sheet", ModalPresentationStyle::PageSheet, ModalPresentationStyle::FormSheet},
  };
  auto dimmingViews = [this] {
    std::vector<std::shared_ptr<View>> out;
    for (auto& v : window_->subviews())
      if (auto c = v->backgroundColor(); c && c->a > 0.3 && c->a < 0.5 && c->r == 0) out.push_back(v);
    return out;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::pair<std::shared_ptr<ViewController>, ModalPresentationStyle>> shown;
    auto first = NavigationController::create(make("S", {1, 2, 3, 4}, kOrientationUnknown));
    first->setModalPresentationStyle(c.first);
    ASSERT_TRUE(page_->presentViewController(first, false));
    shown.emplace_back(first, c.first);
    if (c.second) {
      auto second = make("T", {1, 2, 3, 4}, kOrientationUnknown);
      second->setModalPresentationStyle(*c.second);
      ASSERT_TRUE(first->presentViewController(second, false));
      shown.emplace_back(second, *c.second);
    }
    for (int o : {kOrientationLandscapeRight, kOrientationPortrait, kOrientationLandscapeLeft}) {
      ASSERT_TRUE(ViewController::rotateToInterfaceOrientation(o, 0));
      for (auto& [vc, style] : shown) EXPECT_EQ(vc->view()->frame(), ViewController::frameForPresentationStyle(style, o)) << o;
      for (auto& dim : dimmingViews()) EXPECT_EQ(dim->frame(), window_->bounds()) << o;
    }
    EXPECT_EQ(dimmingViews().size(), static_cast<std::size_t>((c.first != ModalPresentationStyle::FullScreen) +
                                                             (c.second ? 1 : 0)));
    ASSERT_TRUE(ViewController::rotateToInterfaceOrientation(kOrientationPortrait, 0));
    page_->dismissViewControllerAnimated(false);
    EXPECT_TRUE(dimmingViews().empty());
  }
}

}  // namespace
}  // namespace pf::ui::testing
