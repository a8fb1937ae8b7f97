// The root page: its members in both orientations and after a rebuild, the
// skin background's fit and fade, the map guide, the hosted profile editor,
// and pictures of the whole page.
#include <gtest/gtest.h>

#include "ShellUiTestSupport.h"
#include "app_shell/NRContainerView.h"
#include "app_shell_ui/NRLeftSideView.h"
#include "app_shell_ui/NRPlaceholderPage.h"
#include "app_shell_ui/NRPlaceholderViewController.h"
#include "app_shell_ui/NRPushBannerInsideJumpViewController.h"
#include "app_shell_ui/NRRightSideView.h"
#include "app_shell_ui/NRUserGuideViewController.h"
#include "foundation/NRConfig.h"
#include "pf/core/UserDefaults.h"
#include "pf/gfx/Image.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Layer.h"

namespace {

using pf::gfx::Color;
using pf::gfx::Point;
using pf::gfx::Rect;
using shell_ui_test::ShellFixture;

// Adds nothing to the shared fixture but a name for the tests. Each test calls start() to build
// the root page; whatever the page should find when it is built, such as a registered page or a
// provider, is set before that call.
class MajorPageTest : public ShellFixture {};

TEST_F(MajorPageTest, MembersInBothOrientations) {
  start(pf::ui::kOrientationPortrait);
  auto root = major_->view();
  // The left side keeps its width of 552 in both orientations, and the operation area begins at
  // 548, overlapping it by 4 points, and runs to the right edge: 548 + 220 = 768 here, 548 + 476 =
  // 1024 in landscape. Its height stays 56 points short of the page, 1004 - 948 and 748 - 692.
  EXPECT_EQ(Rect(0, 0, 552, 1004), major_->leftSideView()->frame());
  EXPECT_EQ(Rect(548, 0, 220, 948), major_->operationAreaView()->frame());
  // A square as large as the longer screen side covers the page in either orientation without
  // being resized.
  EXPECT_EQ(Rect(0, 0, 1024, 1024), major_->bgMaskView()->frame());
  EXPECT_NEAR(0.1, major_->bgMaskView()->alpha(), 1e-9);
  // The mask lies just below the left side; the right panel exists (empty).
  const auto& subs = root->subviews();
  // Gives a view's position among the root's subviews, back to front. A view that is not there
  // yields the list's size, one past the last valid position.
  auto index = [&](const std::shared_ptr<pf::ui::View>& v) { return std::find(subs.begin(), subs.end(), v) - subs.begin(); };
  EXPECT_EQ(index(major_->leftSideView()) - 1, index(major_->bgMaskView()));
  ASSERT_TRUE(major_->existingRightSide());
  EXPECT_EQ(Rect(288, 0, 480, 1004), major_->existingRightSide()->frame());

  EXPECT_TRUE(pf::ui::ViewController::rotateToInterfaceOrientation(pf::ui::kOrientationLandscapeRight));
  advance(1);
  EXPECT_EQ(pf::ui::kOrientationLandscapeRight, pf::ui::Application::sharedApplication().statusBarOrientation());
  EXPECT_EQ(Rect(0, 0, 1024, 768), window_->frame());
  EXPECT_EQ(Rect(0, 20, 1024, 748), nav_->view()->frame());
  EXPECT_EQ(Rect(0, 0, 1024, 748), root->frame());
  EXPECT_EQ(Rect(0, 0, 552, 748), major_->leftSideView()->frame());
  EXPECT_EQ(Rect(548, 0, 476, 692), major_->operationAreaView()->frame());
  // The right panel stays 480 wide and keeps to the right edge: 768 - 480 = 288 in portrait, 1024
  // - 480 = 544 here.
  EXPECT_EQ(Rect(544, 0, 480, 748), major_->existingRightSide()->frame());
}

TEST_F(MajorPageTest, ARebuildGivesFreshPages) {
  start(pf::ui::kOrientationLandscapeLeft);
  major_->switchToPage(kNRPageTypeSearch, 0);
  // The old page and side view are held by local pointers, so that after the release they can
  // still be asked for their superviews, and so that the new side view cannot come to lie at the
  // old one's address and spoil the comparison.
  auto search = major_->leftSideView()->msgView(kNRPageTypeSearch);
  auto side = major_->leftSideView();
  major_->releaseMembers();
  EXPECT_FALSE(major_->leftSideView());
  EXPECT_FALSE(side->superview());
  EXPECT_FALSE(search->superview());
  EXPECT_FALSE(major_->existingRightSide());
  EXPECT_TRUE(major_->view()->subviews().empty());
  major_->initMembers();
  ASSERT_TRUE(major_->leftSideView());
  EXPECT_NE(side, major_->leftSideView());
  EXPECT_EQ(kNRPageTypeHome, major_->leftSideView()->currentMsgView()->pageType());
  // Only the home page comes back by itself; a page visited before the rebuild is made again when
  // it is next opened.
  EXPECT_FALSE(major_->leftSideView()->msgView(kNRPageTypeSearch));
}

TEST_F(MajorPageTest, LinksActOnTheRootPageOnlyWhileItStands) {
  auto router = NRPushBannerInsideJumpViewController::sharedInstance();
  // The router is shared by the whole process, so a page left over from an earlier test is cleared
  // first; otherwise the check after start() could not show who set it.
  router->setMainViewController(nullptr);
  start(pf::ui::kOrientationPortrait);
  EXPECT_EQ(major_, router->mainViewController());
  major_->releaseMembers();
  EXPECT_FALSE(router->mainViewController());
  major_->initMembers();
  EXPECT_EQ(major_, router->mainViewController());
}

TEST_F(MajorPageTest, RegisteredPagesReplaceThePlaceholders) {
  int made = 0;
  // Registered before start(). The counter shows how often the page is built, and the factory
  // returns a plain container so that the result can be told from a placeholder.
  NRPageFactory::registerContentPage(kNRPageTypeMentions,
                                     [&](const Rect& frame, std::int32_t type,
                                         const std::shared_ptr<NRContainerViewDelegate>& delegate, int) {
                                       ++made;
                                       return NRContainerView::initWithFrame(frame, type, delegate);
                                     });
  start(pf::ui::kOrientationLandscapeLeft);
  major_->switchToPage(kNRPageTypeMentions, 0);
  auto page = major_->leftSideView()->currentMsgView();
  EXPECT_EQ(1, made);
  EXPECT_FALSE(std::dynamic_pointer_cast<NRPlaceholderPage>(page));
  EXPECT_EQ(Rect(4, 0, 480, 748), page->frame());
  major_->switchHomePage();
  major_->switchToPage(kNRPageTypeMentions, 0);
  EXPECT_EQ(1, made);  // built once, kept
  EXPECT_EQ(page, major_->leftSideView()->currentMsgView());
}

TEST_F(MajorPageTest, TheBackgroundFitsTheScreen) {
  struct Case {
    int orientation;
    int width, height;
    Rect bounds;
    Point centre;
  };
  // The picture is scaled by the larger of the two ratios, so it covers the screen and may run
  // over on one side. For 384 by 1004 in portrait the ratios are 768/384 = 2 and 1004/1004 = 1, so
  // 2 is used and the height becomes 2008. For 2048 by 1000 in landscape they are 0.5 and 0.748;
  // 2048 x 0.748 = 1531.9 is cut to 1531.
  const Case cases[] = {
      {pf::ui::kOrientationLandscapeLeft, 1024, 748, {0, 0, 1024, 748}, {512, 374}},   // as it is
      {pf::ui::kOrientationLandscapeLeft, 512, 374, {0, 0, 1024, 748}, {512, 374}},    // doubled
      {pf::ui::kOrientationPortrait, 384, 1004, {0, 0, 768, 2008}, {384, 502}},        // doubled, middle shows
      {pf::ui::kOrientationPortrait, 1000, 1000, {0, 0, 1004, 1004}, {384, 502}},      // never below the screen
      {pf::ui::kOrientationLandscapeRight, 2048, 1000, {0, 0, 1531, 748}, {512, 374}}, // 0.748, truncated
  };
  start(pf::ui::kOrientationPortrait);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    auto picture = pf::gfx::Image::filled(c.width, c.height, Color::rgb255(90, 120, 160));
    // The orientation is passed in while the page itself stays in portrait, so the fit has to
    // follow the argument and not the current screen.
    ASSERT_TRUE(major_->setBgGroundView(c.orientation, picture, false));
    auto bg = major_->bgGroundView();
    EXPECT_EQ(c.bounds, bg->bounds());
    EXPECT_EQ(c.centre, bg->center());
    EXPECT_EQ(picture, bg->image());
    EXPECT_EQ(NRMajorViewController::kBackgroundTag, bg->tag());
    EXPECT_EQ(-20, bg->layer()->zPosition());
    EXPECT_TRUE(major_->bgGroundViewNull()->isHidden());
  }
}

TEST_F(MajorPageTest, ASkinChangeFadesInAndASecondOneWaits) {
  start(pf::ui::kOrientationLandscapeLeft);
  auto first = pf::gfx::Image::filled(1024, 748, Color::rgb255(40, 90, 60));
  auto second = pf::gfx::Image::filled(1024, 748, Color::rgb255(150, 60, 40));
  ASSERT_TRUE(major_->setBgGroundView(pf::ui::kOrientationLandscapeLeft, first, true));
  EXPECT_TRUE(major_->bShowBging());
  // This second image view carries the incoming picture over the old one during a fade and is
  // hidden otherwise.
  auto fading = major_->bgGroundViewNull();
  EXPECT_FALSE(fading->isHidden());
  EXPECT_EQ(first, fading->image());
  advance(0.4);
  // Wide bounds on purpose: they prove that the fade is under way without fixing its exact curve.
  EXPECT_GT(fading->presentationAlpha(), 0.3);
  EXPECT_LT(fading->presentationAlpha(), 0.95);
  // Refused while the fade runs; a change without animation is applied.
  EXPECT_FALSE(major_->setBgGroundView(pf::ui::kOrientationLandscapeLeft, second, true));
  EXPECT_EQ(first, fading->image());
  // With 0.9 seconds gone the fade is over: the picture has moved to the regular background view,
  // and the fading view has dropped its own and is hidden, ready for the next change.
  advance(0.5);
  EXPECT_FALSE(major_->bShowBging());
  EXPECT_EQ(first, major_->bgGroundView()->image());
  EXPECT_FALSE(fading->image());
  EXPECT_TRUE(fading->isHidden());
  EXPECT_TRUE(major_->setBgGroundView(pf::ui::kOrientationLandscapeLeft, second, true));
  EXPECT_TRUE(major_->setBgGroundView(pf::ui::kOrientationLandscapeLeft, second, false));
  EXPECT_EQ(second, major_->bgGroundView()->image());
}

TEST_F(MajorPageTest, TheFirstMapShowsTheGuide) {
  // Without this entry the map counts as never opened, whatever an earlier run stored.
  NRConfig::sharedInstance()->defaults()->removeObjectForKey("ShowMapUserGuide");
  start(pf::ui::kOrientationLandscapeLeft);
  major_->onMyArroundClicked();
  advance(1);
  auto guide = std::dynamic_pointer_cast<NRPlaceholderViewController>(major_->presentedViewController());
  ASSERT_TRUE(guide);
  EXPECT_EQ(NRScreenKind::MapGuide, guide->screenKind());
  // The guide carries the map it leads to in its request, and the navigation stack still holds one
  // controller, so the map has not been pushed yet.
  auto map = std::dynamic_pointer_cast<NRPlaceholderViewController>(guide->request().neighbours);
  ASSERT_TRUE(map);
  EXPECT_EQ(2, map->request().dataType);  // users around the device
  EXPECT_EQ(1u, nav_->viewControllers().size());
  major_->dismissViewControllerAnimated(false);
  // The second map goes straight onto the stack, since the guide has been shown by now. Its data
  // type is 1, for a given place, against 2 for the first.
  major_->showMapViewAroundTweetWithLatitude(31.2, 121.5);
  advance(1);
  auto pushed = std::dynamic_pointer_cast<NRPlaceholderViewController>(nav_->topViewController());
  ASSERT_TRUE(pushed);
  EXPECT_EQ(NRScreenKind::Map, pushed->screenKind());
  EXPECT_EQ(1, pushed->request().dataType);
  EXPECT_EQ(std::optional<double>(121.5), pushed->request().longitude);
  EXPECT_FALSE(major_->presentedViewController());
}

TEST_F(MajorPageTest, HostsTheProfileEditorOnce) {
  start(pf::ui::kOrientationPortrait);
  auto editor = std::make_shared<NRPlaceholderViewController>(NRScreenRequest{});
  auto other = std::make_shared<NRPlaceholderViewController>(NRScreenRequest{});
  major_->setEditProfileController(editor);
  // A second editor is ignored while one is hosted, to the point that its view is never loaded.
  // Passing null removes the current one.
  major_->setEditProfileController(other);  // one at a time
  EXPECT_EQ(editor, major_->editProfileController());
  EXPECT_EQ(Rect(0, 0, 768, 1004), editor->view()->frame());
  EXPECT_FALSE(other->isViewLoaded());
  major_->setEditProfileController(nullptr);
  EXPECT_FALSE(major_->editProfileController());
  EXPECT_FALSE(editor->view()->superview());
}

TEST_F(MajorPageTest, TheHostedProfileEditorHearsTheEndOfATurn) {
  // Notes the orientation each turn came from, so the test sees both that the call was passed on
  // and with which value.
  struct Editor : pf::ui::ViewController {
    std::vector<int> turnedFrom;
    void didRotateFromInterfaceOrientation(int from) override { turnedFrom.push_back(from); }
  };
  start(pf::ui::kOrientationPortrait);
  auto editor = std::make_shared<Editor>();
  major_->setEditProfileController(editor);
  ASSERT_TRUE(pf::ui::ViewController::rotateToInterfaceOrientation(pf::ui::kOrientationLandscapeLeft, 0));
  EXPECT_EQ(editor->turnedFrom, std::vector<int>{pf::ui::kOrientationPortrait});
  major_->setEditProfileController(nullptr);
  ASSERT_TRUE(pf::ui::ViewController::rotateToInterfaceOrientation(pf::ui::kOrientationPortrait, 0));
  // Still one entry after the second turn: an editor that has been removed no longer hears about
  // rotation.
  EXPECT_EQ(editor->turnedFrom.size(), 1u);
}

TEST_F(MajorPageTest, TheGuideOnDemandReplacesTheShownScreen) {
  start(pf::ui::kOrientationLandscapeLeft);
  major_->alwaysShowUserGuide();
  auto first = std::dynamic_pointer_cast<NRUserGuideViewController>(major_->presentedViewController());
  ASSERT_TRUE(first);
  major_->alwaysShowUserGuide();
  auto second = std::dynamic_pointer_cast<NRUserGuideViewController>(major_->presentedViewController());
  ASSERT_TRUE(second);
  // `first` is still held here, so two different pointers really mean two different controllers.
  EXPECT_NE(first, second);
  major_->dismissViewControllerAnimated(false);
}

TEST_F(MajorPageTest, PicturesOfTheRootPage) {
  // Both providers are set before start(), so the page is drawn with them from the beginning. The
  // counts include a zero and a three-digit number.
  NRShellHooks::setUnreadProvider([](const pf::core::Value&) { return NRUnreadCounts{5, 120, 0, 3}; });
  NRShellHooks::setHasLatestVersionProvider([] { return true; });
  start(pf::ui::kOrientationPortrait);
  // Only the writing of the file is checked; the picture is not compared with a stored one.
  ASSERT_EQ(pf::ui::kRenderOK, pf::ui::Renderer::writePNG(*window_, artefact("root_portrait.png")));
  pf::ui::ViewController::rotateToInterfaceOrientation(pf::ui::kOrientationLandscapeLeft);
  advance(1);
  ASSERT_EQ(pf::ui::kRenderOK, pf::ui::Renderer::writePNG(*window_, artefact("root_landscape.png")));
  major_->switchToPage(kNRPageTypeDiscoveryHall, 2);
  advance(1);
  ASSERT_EQ(pf::ui::kRenderOK, pf::ui::Renderer::writePNG(*window_, artefact("root_landscape_hall.png")));
}

}  // namespace
