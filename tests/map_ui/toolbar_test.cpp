// The map's toolbar and side buttons: segments and filters with their
// reports, the drop-down for each data type, the side buttons, the clear
// location sheet across a rotation; rendered over the map in both orientations.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "map_ui/NRMapToolbar.h"
#include "map_ui/NRMapToolbarDelegate.h"
#include "map_ui/NRMapToolbarExt.h"
#include "pf/core/Clock.h"
#include "pf/gfx/Image.h"
#include "pf/map/MapView.h"
#include "pf/ui/AlertView.h"
#include "pf/ui/Application.h"
#include "pf/ui/Button.h"
#include "pf/ui/Label.h"
#include "pf/ui/Renderer.h"
#include "pf/ui/TableView.h"
#include "pf/ui/TouchInjector.h"
#include "pf/ui/Window.h"

namespace {

using pf::gfx::Rect;

// Writes each callback into one list as a word, with its value where it has one, so a test can
// compare the whole sequence at once. The bar and the side buttons share one recorder, which keeps
// their order.
struct ReportsInToolbarTest : NRMapToolbarDelegate {
  std::vector<std::string> events;
  void annotationTypeChanged(int t) override { events.push_back("type " + std::to_string(t)); }
  void tweetTypeChanged(int t) override { events.push_back("tweet " + std::to_string(t)); }
  void genderTypeChanged(int t) override { events.push_back("gender " + std::to_string(t)); }
  void filterBtnClicked() override { events.push_back("filter"); }
  void refreshBtnClicked() override { events.push_back("refresh"); }
  void relocateBtnClicked() override { events.push_back("relocate"); }
  void removeUserLocation() override { events.push_back("remove"); }
};

// Puts the toolbar and the side buttons over a map under a virtual clock. SetUp builds no views,
// so a test has to call page() before it uses any of the view members.
class Toolbar : public ::testing::Test {
 protected:
  void SetUp() override {
    clock_ = std::make_shared<pf::core::VirtualClock>();
    scoped_ = std::make_unique<pf::core::ScopedClock>(clock_);
    reports_ = std::make_shared<ReportsInToolbarTest>();
  }
  // Builds the whole scene anew, so one test may call it for each orientation. The page starts 20
  // below the window's top: in landscape it is 748 high and the side buttons begin at 748 - 350 =
  // 398, in portrait at 1004 - 350 = 654.
  void page(bool landscape) {
    pf::ui::Application::resetShared();
    pf::ui::Application::sharedApplication().setStatusBarOrientation(landscape ? 3 : 1);
    const double w = landscape ? 1024 : 768, h = landscape ? 768 : 1024;
    window_ = std::make_shared<pf::ui::Window>(Rect(0, 0, w, h));
    window_->makeKeyAndVisible();
    page_ = std::make_shared<pf::ui::View>(Rect(0, 20, w, h - 20));
    window_->addSubview(page_);
    map_ = std::make_shared<pf::map::MapView>(page_->bounds());
    page_->addSubview(map_);
    map_->setRegion({{39.9135, 116.4065}, {0.03, 0.03}});
    bar_ = NRMapToolbar::initWithFrame(Rect(20, 10, 340, 56), reports_);
    page_->addSubview(bar_);
    side_ = NRMapToolbarExt::initWithFrame(Rect(16, page_->bounds().size.height - 350, 49, 181), reports_);
    page_->addSubview(side_);
    touches_ = std::make_unique<pf::ui::TouchInjector>(window_, clock_);
  }
  // The views go first, then the clock moves on while it is still installed; the scoped clock is
  // released last.
  void TearDown() override {
    touches_.reset();
    bar_.reset();
    side_.reset();
    map_.reset();
    page_.reset();
    window_.reset();
    clock_->advance(2);
    pf::ui::Application::resetShared();
    scoped_.reset();
  }
  // The centre of a view in window coordinates, which is what the touch injector is given.
  pf::gfx::Point at(const std::shared_ptr<pf::ui::View>& v) {
    return v->convertPointToView({v->bounds().size.width / 2, v->bounds().size.height / 2}, nullptr);
  }
  // The half second after the touch gives whatever it started time to finish before the next
  // check.
  void tap(const std::shared_ptr<pf::ui::View>& v) {
    touches_->tap(at(v));
    clock_->advance(0.5);
  }
  // Needs a drop-down already presented, since it looks the list up inside the modal view. Rows
  // are 40 high and the touch lands mid-row: row 2 is hit at y = 40 * 2 + 20 = 100.
  void chooseRow(long row) {
    auto list = std::static_pointer_cast<pf::ui::TableView>(bar_->modalView()->viewWithTag(NRMapToolbar::kListTag));
    ASSERT_TRUE(list);
    touches_->tap(list->convertPointToView({45, 40.0 * row + 20}, nullptr));
    clock_->advance(0.5);
  }
  std::shared_ptr<pf::core::VirtualClock> clock_;
  std::unique_ptr<pf::core::ScopedClock> scoped_;
  std::shared_ptr<ReportsInToolbarTest> reports_;
  std::shared_ptr<pf::ui::Window> window_;
  std::shared_ptr<pf::ui::View> page_;
  std::shared_ptr<pf::map::MapView> map_;
  std::shared_ptr<NRMapToolbar> bar_;
  std::shared_ptr<NRMapToolbarExt> side_;
  std::unique_ptr<pf::ui::TouchInjector> touches_;
};

TEST_F(Toolbar, SegmentsFiltersAndTheDropDown) {
  page(true);
  EXPECT_EQ(bar_->annotationType(), 2);
  EXPECT_EQ(bar_->tweetType(), 1);
  EXPECT_EQ(bar_->aroundUserButton()->frame(), Rect(7, 3, 121, 48));
  EXPECT_EQ(bar_->aroundTweetButton()->tag(), NRMapToolbar::kMessagesTag);
  // Setting the type from code changes the filter title but reports nothing, as the empty event
  // list below shows.
  bar_->setToolbarAnnotationType(0);
  EXPECT_EQ(bar_->filterButton()->titleForState(pf::ui::kControlStateNormal).value_or(""), "图片");
  tap(bar_->aroundTweetButton());  // already selected: nothing
  EXPECT_TRUE(reports_->events.empty());
  tap(bar_->aroundUserButton());
  EXPECT_EQ(bar_->annotationType(), 1);
  EXPECT_EQ(bar_->filterButton()->titleForState(pf::ui::kControlStateNormal).value_or(""), "全部");
  // The drop-down: three rows for users, 143 high.
  tap(bar_->filterButton());
  // The tap on the filter button only leaves "filter" with the recorder, so the test opens the
  // list itself.
  bar_->presentGenderSelectionModalViewInView(page_);
  ASSERT_TRUE(bar_->modalView());
  // Three rows of 40 plus 23 make 143; the two message rows later make 103 in the same way.
  EXPECT_EQ(bar_->modalView()->frame(), Rect(275, 50, 104, 143));
  EXPECT_EQ(bar_->maskView()->frame(), page_->bounds());
  std::filesystem::create_directories("artefacts");
  ASSERT_EQ(pf::ui::Renderer::writePNG(*window_, "artefacts/map_toolbar_users_dropdown_landscape.png"), pf::ui::kRenderOK);
  chooseRow(2);
  // The modal view can still be reached after closing; having no superview is what tells that it
  // is gone from the page.
  EXPECT_FALSE(bar_->modalView()->superview());
  EXPECT_EQ(bar_->genderType(), 2);
  EXPECT_EQ(bar_->filterButton()->titleForState(pf::ui::kControlStateNormal).value_or(""), "女");
  // The same value again: closes and reports nothing.
  bar_->presentGenderSelectionModalViewInView(page_);
  chooseRow(2);
  // Messages: two rows, 103 high; a tap on the mask closes it.
  tap(bar_->aroundTweetButton());
  EXPECT_EQ(bar_->filterButton()->titleForState(pf::ui::kControlStateNormal).value_or(""), "图片");
  bar_->presentGenderSelectionModalViewInView(page_);
  EXPECT_EQ(bar_->modalView()->frame().size.height, 103);
  // A window point well to the right of the list, which spans x 275 to 379 on the page, so the
  // touch meets the mask.
  touches_->tap({900, 600});
  clock_->advance(0.5);
  EXPECT_FALSE(bar_->modalView()->superview());
  EXPECT_FALSE(bar_->maskView()->superview());
  bar_->presentGenderSelectionModalViewInView(page_);
  chooseRow(0);
  EXPECT_EQ(bar_->tweetType(), 0);
  // Tapping the selected segment, choosing the same gender twice and closing by the mask leave no
  // entry here.
  EXPECT_EQ(reports_->events,
            (std::vector<std::string>{"type 1", "filter", "gender 2", "type 0", "tweet 0"}));
}

TEST_F(Toolbar, SideButtonsAndTheClearLocationSheetAcrossARotation) {
  page(false);
  // An offset of 66 centres a 49-high button in the 181-high strip: (181 - 49) / 2.
  EXPECT_EQ(side_->locateBtn()->frame(), Rect(0, 66, 49, 49));
  tap(side_->refreshBtn());
  tap(side_->locateBtn());
  tap(side_->clearBtn());
  ASSERT_TRUE(side_->actionSheet());
  EXPECT_TRUE(side_->actionSheet()->isVisible());
  EXPECT_EQ(side_->actionSheet()->title(), "清除位置后，别人在附近将看不到你");
  EXPECT_EQ(side_->actionSheet()->buttonTitleAtIndex(0), "清除我的位置");
  ASSERT_EQ(pf::ui::Renderer::writePNG(*window_, "artefacts/map_toolbar_clear_sheet_portrait.png"), pf::ui::kRenderOK);
  // A rotation shows an identical sheet again beside the button.
  auto first = side_->actionSheet();
  side_->willRotateToFitInView(page_);
  ASSERT_TRUE(side_->actionSheet());
  EXPECT_NE(side_->actionSheet(), first);
  EXPECT_FALSE(first->isVisible());
  EXPECT_TRUE(side_->actionSheet()->isVisible());
  side_->actionSheet()->pressButtonAtIndex(1);  // cancel
  clock_->advance(1);
  // Once dismissed, the sheet is dropped, so the next tap on the clear button has to make a new
  // one.
  EXPECT_FALSE(side_->actionSheet());
  tap(side_->clearBtn());
  ASSERT_TRUE(side_->actionSheet());
  side_->actionSheet()->pressButtonAtIndex(0);
  clock_->advance(1);
  // One "remove" only: opening the sheet, rotating and cancelling report nothing, and button 0 of
  // the last sheet does.
  EXPECT_EQ(reports_->events, (std::vector<std::string>{"refresh", "relocate", "remove"}));
}

TEST_F(Toolbar, DrawnOverTheMapInBothOrientations) {
  for (int landscape = 0; landscape < 2; ++landscape) {
    page(landscape == 1);
    // Landscape selects users, the left segment, and portrait messages, the right one, so both get
    // drawn in the selected state.
    bar_->setToolbarAnnotationType(landscape ? 1 : 0);
    const std::string path = std::string("artefacts/map_toolbar_") + (landscape ? "landscape" : "portrait") + ".png";
    std::filesystem::create_directories("artefacts");
    ASSERT_EQ(pf::ui::Renderer::writePNG(*window_, path), pf::ui::kRenderOK);
    auto picture = pf::ui::Renderer::renderView(*window_);
    // The selected segment is blue, the other light; the side buttons are light plates.
    const auto selected = bar_->convertPointToView(landscape ? pf::gfx::Point{20, 40} : pf::gfx::Point{240, 40}, nullptr);
    // The sample points swap with the selection: x = 20 lies in the left segment, x = 240 in the
    // right. With the bar at (20, 10) on a page 20 down, (20, 40) becomes window point (40, 70),
    // used directly as a pixel position.
    const auto other = bar_->convertPointToView(landscape ? pf::gfx::Point{240, 40} : pf::gfx::Point{20, 40}, nullptr);
    const auto s = picture->pixelColor(int(selected.x), int(selected.y));
    const auto o = picture->pixelColor(int(other.x), int(other.y));
    EXPECT_GT(s.b, s.r + 0.2);
    EXPECT_GT(o.r, 0.85);
    // Taken close to the strip's corner, to read the plate itself.
    const auto plate = side_->convertPointToView({8, 8}, nullptr);
    EXPECT_GT(picture->pixelColor(int(plate.x), int(plate.y)).r, 0.9);
  }
}

}  // namespace
