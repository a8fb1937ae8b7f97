// The left side and its navigation bar: pages built on first use and kept,
// the cross-fade on the virtual clock, refreshing the page shown, badges,
// the head picture, the tool buttons and rotation.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ShellUiTestSupport.h"
#include "app_shell/NRNavigationButton.h"
#include "app_shell/NRUnReadView.h"
#include "app_shell_ui/NRLeftSideView.h"
#include "app_shell_ui/NRPlaceholderPage.h"
#include "app_shell_ui/NRPlaceholderViewController.h"
#include "app_shell_ui/NRRightSideView.h"
#include "pf/core/NotificationCenter.h"
#include "pf/gfx/Image.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"
#include "pf/ui/Layer.h"
#include "pf/ui/LayerAnimation.h"

namespace {

using pf::gfx::Point;
using pf::gfx::Rect;
using shell_ui_test::ShellFixture;

// The helpers look the views up through major_ on each call instead of keeping them, so they give
// the right page after a switch or a rotation. Each test calls start() before it uses them.
class LeftSideTest : public ShellFixture {
 protected:
  std::shared_ptr<NRLeftSideView> side() { return major_->leftSideView(); }
  std::shared_ptr<NRNaviBar> bar() { return side()->navigationBar(); }
  // The cast gives null when the view shown is not a placeholder page, so the first test asserts
  // page() before reading it. The tests need the placeholder for its records: refreshes, unloads,
  // rotations and the tab index.
  std::shared_ptr<NRPlaceholderPage> page() {
    return std::dynamic_pointer_cast<NRPlaceholderPage>(side()->currentMsgView());
  }
  // Taps a bar button (tabs 0 to 5, tools 7 to 9) where it is on screen.
  void tapButton(int tag) {
    // Tags 0 to 5 index the tabs directly and tags 7 to 9 index the tools after subtracting 7, so
    // tag 9 is the third tool. Tag 6 belongs to neither row and must not be passed: it would index
    // the tools at -1.
    std::shared_ptr<pf::ui::View> button =
        tag <= 5 ? std::static_pointer_cast<pf::ui::View>(bar()->tabBtns()[tag]) : bar()->clickBtns()[tag - 7];
    const Rect f = button->frame();
    // The tap lands on the middle of the button, converted from the bar's coordinates to the
    // window's. The 0.6 s that follow outlast both the 0.25 s page fade and the slide of the
    // marker, so callers see the settled state.
    touches_->tap(bar()->convertPointToView({f.origin.x + f.size.width / 2, f.origin.y + f.size.height / 2}, nullptr));
    advance(0.6);
  }
  // A badge that was never built and one that was taken off its button both read as no badge. The
  // text counts only while the view has a superview.
  std::optional<std::string> badge(const std::shared_ptr<NRNavigationButton>& button) {
    auto view = button->unReadView();
    if (!view || !view->superview()) return std::nullopt;
    return view->unReadNum()->text();
  }
  // The provider reads counts_ when it is called, so it reports the latest values. Setting them
  // repaints no badge by itself: a test that checks badges must also post the unread notification.
  // The four counts belong, in order, to tabs 1, 2 and 3 and to the head picture.
  void setUnread(NRUnreadCounts counts) {
    counts_ = counts;
    NRShellHooks::setUnreadProvider([this](const pf::core::Value&) { return counts_; });
  }
  NRUnreadCounts counts_;
};

TEST_F(LeftSideTest, StartsOnTheHomePageWithTheHomeTabSelected) {
  start(pf::ui::kOrientationPortrait);
  ASSERT_TRUE(page());
  EXPECT_EQ(kNRPageTypeHome, page()->pageType());
  // The width of 552 is the 64 of the bar plus the 488 of the content area. The 480 wide page
  // starts at 4, which leaves another 4 free on its right.
  EXPECT_EQ(Rect(0, 0, 552, 1004), side()->frame());
  EXPECT_EQ(Rect(64, 0, 488, 1004), side()->mainView()->frame());
  EXPECT_EQ(Rect(4, 0, 480, 1004), page()->frame());
  EXPECT_EQ(Rect(0, 0, 64, 1004), bar()->frame());
  EXPECT_EQ(1, bar()->currentSelect());
  EXPECT_EQ(bar()->tabBtns()[1]->frame(), bar()->selectionMarker()->frame());
  EXPECT_EQ(std::shared_ptr<pf::ui::View>(bar()), bar()->selectionMarker()->superview());
  // Only the home page exists yet.
  for (int type = 1; type <= 6; ++type) EXPECT_EQ(type == kNRPageTypeHome, side()->msgView(type) != nullptr) << type;
  // Its delegate is the root page.
  EXPECT_EQ(std::static_pointer_cast<NRContainerViewDelegate>(major_), page()->delegate());
}

TEST_F(LeftSideTest, TabsSwitchPagesWithACrossFadeAndKeepThem) {
  start(pf::ui::kOrientationLandscapeLeft);
  auto home = side()->currentMsgView();
  // Something has to be open in the right panel first, or the later check that the page change
  // closed it would prove nothing.
  major_->rightSideProtocol()->rightSideViewPushMsgDetailViewByMsgId(1, true, false);
  advance(0.6);

  const Rect mentionsTab = bar()->tabBtns()[2]->frame();
  // The tap is made by hand because tapButton() runs the clock for 0.6 s, past the end of the fade
  // this test wants to catch halfway.
  touches_->tap(bar()->convertPointToView({mentionsTab.origin.x + 25, mentionsTab.origin.y + 29}, nullptr));
  ASSERT_EQ(kNRPageTypeMentions, page()->pageType());
  EXPECT_EQ(2, bar()->currentSelect());
  EXPECT_FALSE(home->superview());  // out of the content area, kept in its slot
  EXPECT_EQ(home, side()->msgView(kNRPageTypeHome));
  EXPECT_FALSE(major_->rightSideProtocol()->navigationView());  // the right panel closes on a page change
  // The fade runs 0.25 s on the left side's layer.
  advance(0.1);
  auto fade = side()->layer()->activeTransition();
  ASSERT_TRUE(fade);
  EXPECT_EQ(pf::ui::kTransitionFade, fade->transition->type());
  EXPECT_NEAR(0.25, fade->transition->duration(), 1e-9);
  // After 0.1 s of 0.25 s a linear fade would stand at 0.4. The wide bounds accept an eased curve
  // too, but not a fade that has barely begun or is nearly over.
  EXPECT_GT(fade->progress, 0.2);
  EXPECT_LT(fade->progress, 0.8);
  ASSERT_EQ(pf::ui::kRenderOK, pf::ui::Renderer::writePNG(*window_, artefact("left_side_cross_fade.png")));
  // This brings the clock to 0.3 s, past the 0.25 s of the fade, so the transition must have been
  // removed.
  advance(0.2);
  EXPECT_FALSE(side()->layer()->activeTransition());

  tapButton(1);
  EXPECT_EQ(home, side()->currentMsgView());  // the same page object
  // Home was unloaded once, when the mentions page replaced it. Coming back reuses the object, so
  // its count is still there to read.
  EXPECT_EQ(1, page()->unloads);
  EXPECT_EQ(1, bar()->currentSelect());
}

TEST_F(LeftSideTest, TappingTheSelectedTabRefreshesByUnreadCounts) {
  struct Case {
    int tag;
    NRUnreadCounts counts;
    std::vector<int> refreshes;  // -1: refresh the tab shown; 0: switch to the first tab and refresh
  };
  // With unread items, tabs 1 and 3 refresh once with 0, while tab 2 refreshes with 0 and then
  // with -1, in that order. Without any, they refresh with -1. The head picture and tabs 4 and 5
  // give -1 here although counts are waiting.
  const std::vector<Case> cases = {
      {1, {5, 0, 0, 0}, {0}},      {1, {0, 0, 0, 0}, {-1}},
      {2, {0, 3, 0, 0}, {0, -1}},  {2, {0, 0, 0, 0}, {-1}},
      {3, {0, 0, 2, 0}, {0}},      {3, {0, 0, 0, 0}, {-1}},
      {0, {0, 0, 0, 9}, {-1}},     {4, {5, 5, 5, 5}, {-1}},
      {5, {5, 5, 5, 5}, {-1}},
  };
  start(pf::ui::kOrientationLandscapeLeft);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    // The tab has to be selected before the tap under test, since a tap on another tab switches
    // pages instead. The second case of a tab finds it selected already.
    if (bar()->currentSelect() != c.tag) tapButton(c.tag);
    ASSERT_EQ(c.tag + 1, page()->pageType());
    // Refreshes recorded while the page was being opened are dropped, and the counts are set only
    // after the switch, so the list holds just the effect of the next tap.
    page()->refreshes.clear();
    setUnread(c.counts);
    tapButton(c.tag);
    EXPECT_EQ(c.refreshes, page()->refreshes);
  }
}

TEST_F(LeftSideTest, TheHeadPictureShowsTheProfileWithoutAMarker) {
  start(pf::ui::kOrientationLandscapeLeft);
  tapButton(0);
  EXPECT_EQ(kNRPageTypeOwnProfile, page()->pageType());
  EXPECT_EQ(0, bar()->currentSelect());
  // The profile has no tab of its own, so the marker leaves the bar altogether instead of moving
  // behind the picture.
  EXPECT_FALSE(bar()->selectionMarker()->superview());
  // Back to a tab: the marker returns behind it.
  tapButton(3);
  EXPECT_EQ(bar()->tabBtns()[3]->frame(), bar()->selectionMarker()->frame());
  EXPECT_TRUE(bar()->selectionMarker()->superview());
  // A programmatic switch to the profile keeps the bar's selection.
  major_->switchToPage(kNRPageTypeOwnProfile, 0);
  EXPECT_EQ(kNRPageTypeOwnProfile, page()->pageType());
  // The hall differs: switching to it from code does move the bar's selection, as the test of the
  // hall's tab shows.
  EXPECT_EQ(3, bar()->currentSelect());
}

TEST_F(LeftSideTest, TheMarkerSlidesToTheNewTab) {
  start(pf::ui::kOrientationLandscapeLeft);
  const Rect from = bar()->tabBtns()[1]->frame(), to = bar()->tabBtns()[5]->frame();
  const Rect f = to;
  touches_->tap(bar()->convertPointToView({f.origin.x + 25, f.origin.y + 29}, nullptr));
  // The frame takes its final value at once and only the presentation frame travels. That is why
  // the checks of the movement read presentationFrame(), which lies between the two tabs at 0.15 s
  // and has arrived by 0.35 s.
  EXPECT_EQ(to, bar()->selectionMarker()->frame());
  advance(0.15);
  const double y = bar()->selectionMarker()->presentationFrame().origin.y;
  EXPECT_GT(y, from.origin.y);
  EXPECT_LT(y, to.origin.y);
  advance(0.2);
  EXPECT_EQ(to.origin.y, bar()->selectionMarker()->presentationFrame().origin.y);
}

TEST_F(LeftSideTest, TheHallKeepsItsTab) {
  start(pf::ui::kOrientationLandscapeLeft);
  major_->switchToPage(kNRPageTypeDiscoveryHall, 3);
  EXPECT_EQ(3, page()->tabIndex());
  EXPECT_EQ(5, bar()->currentSelect());
  // Leaving for the home page and returning by the bar must not reset the tab, because the hall
  // page is kept and not rebuilt. Only the explicit switch to the hot topics puts it back to 0.
  tapButton(1);
  tapButton(5);
  EXPECT_EQ(kNRPageTypeDiscoveryHall, page()->pageType());
  EXPECT_EQ(3, page()->tabIndex());
  major_->switchToHallHottopic();
  EXPECT_EQ(0, page()->tabIndex());
}

TEST_F(LeftSideTest, BadgesFollowTheUnreadCounters) {
  start(pf::ui::kOrientationLandscapeLeft);
  struct Case {
    int count;
    std::optional<std::string> text;
  };
  // The cases sit on both sides of each limit: zero and negative counts give no badge, 99 is still
  // written out, and 100 is the first to become "99+".
  const Case cases[] = {{0, std::nullopt}, {-3, std::nullopt}, {1, "1"}, {99, "99"}, {100, "99+"}, {5000, "99+"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    EXPECT_EQ(c.text, NRNaviBar::badgeText(c.count));
    // Tabs 1 and 3 get the count and tab 2 gets zero, so a badge drawn from the wrong counter
    // shows up.
    setUnread({c.count, 0, c.count, 0});
    pf::core::NotificationCenter::defaultCenter().post(NRShellHooks::kUnreadChangedNotification);
    EXPECT_EQ(c.text, badge(bar()->tabBtns()[1]));
    EXPECT_EQ(std::nullopt, badge(bar()->tabBtns()[2]));
    EXPECT_EQ(c.text, badge(bar()->tabBtns()[3]));
  }
  setUnread({0, 7, 0, 12});
  pf::core::NotificationCenter::defaultCenter().post(NRShellHooks::kUnreadChangedNotification);
  EXPECT_EQ(std::optional<std::string>("7"), badge(bar()->tabBtns()[2]));
  EXPECT_EQ(std::optional<std::string>("12"), badge(bar()->myInfoBtn()));
}

TEST_F(LeftSideTest, TheSettingsButtonCarriesTheUpdateBadgeUntilTapped) {
  // The provider must be in place before start(), because the badge is expected without any update
  // notification having been posted.
  NRShellHooks::setHasLatestVersionProvider([] { return true; });
  start(pf::ui::kOrientationLandscapeLeft);
  auto settings = std::dynamic_pointer_cast<NRNavigationButton>(bar()->clickBtns()[2]);
  ASSERT_TRUE(settings);
  EXPECT_EQ(std::optional<std::string>("new"), badge(settings));
  tapButton(9);
  EXPECT_EQ(std::nullopt, badge(settings));
  // The settings screen was presented in its navigation wrapper.
  auto wrapper = std::dynamic_pointer_cast<pf::ui::NavigationController>(major_->presentedViewController());
  ASSERT_TRUE(wrapper);
  auto screen = std::dynamic_pointer_cast<NRPlaceholderViewController>(wrapper->topViewController());
  ASSERT_TRUE(screen);
  EXPECT_EQ(NRScreenKind::Settings, screen->screenKind());
  // A later check without an update has no badge either.
  pf::core::NotificationCenter::defaultCenter().post(NRShellHooks::kCheckUpdateNotification, pf::core::Value(false));
  // The provider still answers true at this point, yet the badge that the tap removed must not
  // come back.
  EXPECT_EQ(std::nullopt, badge(settings));
}

TEST_F(LeftSideTest, ToolButtons) {
  start(pf::ui::kOrientationLandscapeLeft);
  // Opening the root page may already have refreshed the home page, so the record is emptied to
  // leave only what the tool causes.
  page()->refreshes.clear();
  tapButton(7);
  EXPECT_EQ(std::vector<int>{-1}, page()->refreshes);
  tapButton(8);
  auto editor = std::dynamic_pointer_cast<NRPlaceholderViewController>(major_->postViewController());
  ASSERT_TRUE(editor);
  EXPECT_EQ(NRScreenKind::Editor, editor->screenKind());
  EXPECT_EQ(Rect(0, 0, 1024, 748), editor->view()->frame());
  // The root page holds the editor, and clearing that property also takes the editor's view off
  // the screen.
  major_->setPostViewController(nullptr);
  EXPECT_FALSE(editor->view()->superview());
}

TEST_F(LeftSideTest, RotationMovesOnlyTheToolsAndTheSplitLine) {
  start(pf::ui::kOrientationPortrait);
  std::vector<Rect> tabs;
  for (const auto& tab : bar()->tabBtns()) tabs.push_back(tab->frame());
  EXPECT_EQ(Rect(4, 806, 55, 50), bar()->clickBtns()[0]->frame());
  EXPECT_EQ(Rect(14, 938, 39, 3), bar()->splitLine()->frame());
  pf::ui::ViewController::rotateToInterfaceOrientation(pf::ui::kOrientationLandscapeRight);
  advance(1);
  EXPECT_EQ(Rect(0, 0, 552, 748), side()->frame());
  EXPECT_EQ(Rect(0, 0, 64, 748), bar()->frame());
  // The background is 4 wider than the bar and reaches to x = 68, just where the page begins: 64
  // plus its inset of 4.
  EXPECT_EQ(Rect(0, 0, 68, 748), bar()->background()->frame());
  // The tools go from 806 to 546, up by 260, although the height shrinks by only 256. Their
  // distance to the bottom edge thus differs, 198 in portrait and 202 in landscape, and anchoring
  // them to the bottom would miss these frames by 4.
  EXPECT_EQ(Rect(4, 546, 55, 50), bar()->clickBtns()[0]->frame());
  EXPECT_EQ(Rect(4, 612, 55, 50), bar()->clickBtns()[1]->frame());
  EXPECT_EQ(Rect(4, 678, 55, 50), bar()->clickBtns()[2]->frame());
  EXPECT_EQ(Rect(14, 678, 39, 3), bar()->splitLine()->frame());
  for (std::size_t i = 0; i < tabs.size(); ++i) EXPECT_EQ(tabs[i], bar()->tabBtns()[i]->frame()) << i;
  // Exactly one entry: the page hears of the turn once, and starting in portrait is not reported
  // as a rotation.
  EXPECT_EQ(std::vector<int>{pf::ui::kOrientationLandscapeRight}, page()->rotations);
  EXPECT_EQ(748, page()->frame().size.height);
}

TEST_F(LeftSideTest, TheHeadPictureShowsAChangedPortrait) {
  start(pf::ui::kOrientationLandscapeLeft);
  auto picture = pf::gfx::Image::filled(50, 50, pf::gfx::Color::rgb255(200, 60, 60));
  ASSERT_TRUE(picture);
  pf::core::Dictionary info;
  // The picture travels in the user info under this key, while the object of the notification
  // stays empty.
  info[kNotificationHeadPortraitDidChangeKey] = pf::core::Value(picture);
  pf::core::NotificationCenter::defaultCenter().post(kNotificationHeadPortraitDidChange, pf::core::Value(),
                                                     pf::core::Value(info));
  ASSERT_TRUE(bar()->headIcon());
  EXPECT_EQ(bar()->headIcon(), bar()->myInfoBtn()->imageForState(pf::ui::kControlStateNormal));
  // Rounded corners: the corner pixel is clear, the middle is not.
  EXPECT_LT(bar()->headIcon()->pixelColor(0, 0).a, 0.5);
  EXPECT_GT(bar()->headIcon()->pixelColor(25, 25).a, 0.9);

  // A larger face (a download or a new photo) still fills only the icon frame.
  auto large = pf::gfx::Image::filled(180, 120, pf::gfx::Color::rgb255(60, 60, 200));
  info[kNotificationHeadPortraitDidChangeKey] = pf::core::Value(large);
  pf::core::NotificationCenter::defaultCenter().post(kNotificationHeadPortraitDidChange, pf::core::Value(),
                                                     pf::core::Value(info));
  ASSERT_TRUE(bar()->headIcon());
  EXPECT_EQ(bar()->headIcon()->size(), (pf::gfx::Size{50, 50}));
  // The blue of the second picture is 200 / 255, about 0.78, and that of the first only 60 / 255,
  // about 0.24. The bound of 0.7 therefore proves that the icon was replaced and not merely
  // resized.
  EXPECT_GT(bar()->headIcon()->pixelColor(25, 25).b, 0.7);
}

}  // namespace
