// The discovery hall page with its channel panel, touches on the virtual
// clock: the first tab, switching and reusing tabs, server channels built
// anew, the panel's heights and the tab area in both orientations, the bar,
// swipes and list drags, the panel with 0, 4 and 8 server channels and its
// selection indicator; pictures of the hall on the root page.
#include "DiscoveryUiTestSupport.h"

#include "discovery_ui/NRBroadcastHallRootController.h"
#include "discovery_ui/NRChannelInfo.h"
#include "discovery_ui/NRChannelPanel.h"
#include "discovery_ui/NRHallChannelCell.h"
#include "discovery_ui/NRHallListTab.h"
#include "discovery_ui/NRHallPindaoMsgView.h"
#include "pf/ui/Button.h"
#include "pf/ui/Layer.h"
#include "pf/ui/LayerValue.h"
#include "timeline_ui/NRBasePageViewAdapter.h"

namespace discovery_ui_test {
namespace {

using pf::gfx::Point;
using pf::gfx::Rect;

// Origin of the hall in the window. With the heights makeHall uses, its lower edge comes to 20 +
// 1004 = 1024 in portrait and 20 + 748 = 768 in landscape.
constexpr double kHallX = 72, kHallY = 20;

// Builds a real hall in the test window and drives it by touches. A test scripts the server first,
// because creating the hall already sends requests, then calls makeHall, waits with waitChannels
// or waitTabIdle, and only then taps or measures. Points are worked out from the live views at the
// moment of the call, so they follow the panel as it changes height.
class HallPageTest : public DiscoveryUiFixture {
 protected:
  // Starts the window in the given orientation before the hall is built and hosted. A test that
  // loops must take the previous hall out itself, since host only adds to what is already in the
  // window.
  std::shared_ptr<NRBroadcastHallRootController> makeHall(int orientation, int tabIndex = -1) {
    start(orientation);
    pages_ = std::make_shared<RecordingPagesDelegate>();
    const double height = pf::ui::isPortrait(orientation) ? 1004 : 748;
    hall_ = host(NRBroadcastHallRootController::initWithFrame(Rect(kHallX, kHallY, 480, height), 6, pages_, tabIndex));
    return hall_;
  }
  std::shared_ptr<NRChannelPanel> panel() const { return hall_->channelPanel(); }
  double panelHeight() const { return panel()->frame().size.height; }
  // Waits for the server's channels to arrive (the panel shows them).
  bool waitChannels(std::size_t total) {
    // The total counts the seven built-in channels too, so a test with four server channels waits
    // for 11.
    return pumpUntil([&] { return panel()->internalView()->channels().size() == total; });
  }
  // The centre of a channel button, in the window.
  Point channelPoint(int position) const {
    // Positions count from 0 through all rows, five to a row: position 6 is row 6 / 5 = 1, cell 6
    // % 5 = 1. The position must exist, as neither index is checked.
    auto row = panel()->internalView()->channelRows()[static_cast<std::size_t>(position / 5)];
    auto cell = row->cells()[static_cast<std::size_t>(position % 5)];
    const Point p = cell->convertPointToView(Point{32, 33}, nullptr);
    return p;
  }
  // The bar moves with the panel's lower edge, so the point is asked for again before each tap and
  // not kept.
  Point barPoint() const {
    return panel()->bottomView()->convertPointToView(Point{240, 20}, nullptr);
  }
  void tapChannel(int position) {
    // The half second of virtual time outlasts the 0.3 second slide of the selection indicator, so
    // checks after the tap see a panel at rest.
    touches_->tap(channelPoint(position));
    advance(0.5);
    settle();
  }
  // Null when the view on screen is not a list tab; waitTabIdle then returns false instead of
  // dereferencing it.
  std::shared_ptr<NRHallListTab> shownTab() const { return std::dynamic_pointer_cast<NRHallListTab>(hall_->curShowView()); }
  bool waitTabIdle() {
    auto tab = shownTab();
    return tab && waitIdle(tab->pageView());
  }

  // Held here and in hosted_ as well. A test that builds several halls has to clear both, or the
  // old hall lives on beside the next one.
  std::shared_ptr<NRBroadcastHallRootController> hall_;
};

TEST_F(HallPageTest, CreationShowsHotTopicsWhateverTheTabIndex) {
  for (int tabIndex : {-1, 5}) {
    SCOPED_TRACE(tabIndex);
    // The list managers are shared between halls. Without new ones the second pass would start
    // from the lists the first pass loaded.
    resetManagers();
    // The server's record of commands runs on through the loop, so the requests of this pass are
    // counted as a difference.
    const std::size_t before = commandCount("getHotTopic");
    // Queued before the hall exists, because the first tab asks for its list during creation.
    enqueue("getHotTopic", CommandReply::answer(topicsAnswer({{"元宵节", 120}}, false)));
    makeHall(pf::ui::kOrientationPortrait, tabIndex);
    EXPECT_EQ(hall_->curShowType(), 0);
    EXPECT_EQ(hall_->curnChannelID(), -1);
    EXPECT_EQ(hall_->curnListViewPosY(), 231);
    EXPECT_DOUBLE_EQ(panelHeight(), 231);
    ASSERT_TRUE(hall_->curShowView());
    // The tab takes what the panel leaves: 1004 - 231 = 773 high, starting right under it.
    EXPECT_EQ(hall_->curShowView()->frame(), Rect(0, 231, 480, 1004 - 231));
    EXPECT_EQ(hall_->subviews().back(), panel()) << "the panel stays above the tab";
    ASSERT_TRUE(waitTabIdle());
    EXPECT_EQ(commandCount("getHotTopic") - before, 1u);
    // The navigation button again (-1) keeps the tab.
    hall_->switchPageToTabByIndex(-1);
    EXPECT_EQ(hall_->curShowType(), 0);
    hall_->removeFromSuperview();
    hosted_.clear();
    hall_.reset();
  }
}

// Position in the panel and tab type are different numbers: position 4 shows type 2. Reuse is
// proved by comparing view pointers, the refresh by counting commands.
TEST_F(HallPageTest, SwitchingTabsReusesThemAndRefreshesEachTime) {
  makeHall(pf::ui::kOrientationLandscapeLeft);
  ASSERT_TRUE(waitTabIdle());
  enqueue("getHotUser", CommandReply::answer(usersAnswer("hotUserList", people(5))));
  tapChannel(4);  // hot users
  EXPECT_EQ(hall_->curShowType(), 2);
  ASSERT_TRUE(waitTabIdle());
  auto hotUsers = hall_->tabView(2);
  EXPECT_EQ(commandCount("getHotUser"), 1u);
  tapChannel(0);  // hot topics
  EXPECT_EQ(hall_->curShowType(), 0);
  EXPECT_EQ(hotUsers->superview(), nullptr) << "the tab left is taken out";
  ASSERT_TRUE(waitTabIdle());
  const std::size_t topics = commandCount("getHotTopic");
  EXPECT_EQ(topics, 2u) << "built once, refreshed on return";
  tapChannel(4);
  ASSERT_TRUE(waitTabIdle());
  EXPECT_EQ(hall_->tabView(2), hotUsers) << "the same view";
  EXPECT_EQ(commandCount("getHotUser"), 2u);
  // Choosing the channel on screen does nothing.
  tapChannel(4);
  pumpFor(50);
  EXPECT_EQ(commandCount("getHotUser"), 2u);
}

// A tab whose list failed (the service away) asks again when it is shown
// again: its entry tapped again, and the hall opened again.
TEST_F(HallPageTest, AFailedTabAsksAgainAtARetapAndWhenTheHallIsShownAgain) {
  // One row for each built-in list: its name for the trace, its position in the panel and the
  // command its tab sends.
  struct Tab {
    const char* name;
    int position;
    const char* command;
  };
  const std::vector<Tab> tabs = {{"热门话题", 0, "getHotTopic"},
                                 {"热门广播", 3, "getHotDirectMsg"},
                                 {"热门用户", 4, "getHotUser"},
                                 {"推荐名人", 5, "getFamousUser"},
                                 {"猜你认识", 6, "knownUser"}};
  for (const auto& tab : tabs) {
    SCOPED_TRACE(tab.name);
    resetManagers();
    enqueue("getHotTopic", CommandReply::answer(topicsAnswer({{"元宵节", 120}}, false)));
    makeHall(pf::ui::kOrientationPortrait);
    ASSERT_TRUE(waitTabIdle());
    // Two failures are queued for three requests. The first load and the tap on the entry each use
    // one up; the third request finds the queue empty and gets the fixture's default empty answer,
    // which counts as a success.
    for (int i = 0; i < 2; ++i) enqueue(tab.command, CommandReply::answer(AnswerPacket().ret(-7)));
    const std::size_t before = commandCount(tab.command);
    // Hot topics is already on screen and loaded, so a tap on its entry would ask nothing. Its
    // first failure has to come from a refresh.
    if (tab.position == 0) {
      hall_->curShowView()->startRefresh();  // the hall's refresh
    } else {
      tapChannel(tab.position);
    }
    ASSERT_TRUE(waitTabIdle());
    ASSERT_TRUE(shownTab()->pageView()->isRefreshFail());
    ASSERT_EQ(commandCount(tab.command), before + 1);
    advance(3);

    tapChannel(tab.position);
    ASSERT_TRUE(waitTabIdle());
    EXPECT_EQ(commandCount(tab.command), before + 2) << "the entry tapped again asks again";
    EXPECT_TRUE(shownTab()->pageView()->isRefreshFail());
    advance(3);

    // Leaving and reopening the hall on the same object: the tab survives with its failed state,
    // and that state is what makes it ask again.
    hall_->viewWillUnload();
    hall_->viewWillLoad();
    ASSERT_TRUE(waitTabIdle());
    EXPECT_EQ(commandCount(tab.command), before + 3) << "the hall shown again asks again";
    EXPECT_FALSE(shownTab()->pageView()->isRefreshFail());
    advance(3);
    // Loaded now: a tap on its entry asks nothing more.
    tapChannel(tab.position);
    pumpFor(50);
    EXPECT_EQ(commandCount(tab.command), before + 3);
    hall_->removeFromSuperview();
    hosted_.clear();
    hall_.reset();
    {
      // The server's handler takes answers from this map under the same lock. Clearing it keeps an
      // answer left unused from reaching the next tab's requests.
      std::lock_guard<std::mutex> lock(scriptMutex_);
      replies_.clear();
    }
    advance(2);
  }
}

TEST_F(HallPageTest, EachServerChannelGetsAFreshTab) {
  setServerChannels({{101, "美食"}, {102, "旅行"}, {103, "数码"}, {104, "电影"}});
  makeHall(pf::ui::kOrientationPortrait);
  // Seven built-in channels and four from the server. Positions 7 and 8 used below are therefore
  // channels 101 and 102.
  ASSERT_TRUE(waitChannels(11));
  // Weak pointers, so that the test itself does not keep a replaced tab alive and expiry shows
  // that the hall let go of it.
  std::vector<std::weak_ptr<NRContainerView>> built;
  // The view is recorded before the wait, so each call adds one entry even if the wait fails; a
  // failed ASSERT leaves only this lambda, not the test.
  auto choose = [&](int position) {
    panel()->selectChannelAtIndex(position);
    built.push_back(hall_->tabView(7));
    ASSERT_TRUE(waitTabIdle());
  };
  choose(7);  // A
  EXPECT_EQ(hall_->curnChannelID(), 101);
  choose(8);  // B
  EXPECT_EQ(hall_->curnChannelID(), 102);
  choose(7);  // A again
  ASSERT_EQ(built.size(), 3u);
  // The first tab was for channel 101 as well, yet it is gone: a server channel's tab is not kept
  // for its next visit, unlike the built-in ones.
  EXPECT_TRUE(built[0].expired());
  EXPECT_TRUE(built[1].expired());
  EXPECT_FALSE(built[2].expired());
  EXPECT_NE(built[2].lock(), nullptr);
  EXPECT_EQ(std::dynamic_pointer_cast<NRHallPindaoMsgView>(built[2].lock())->channelID(), 101);
  const auto asked = commandsNamed("getChannelMsgList");
  ASSERT_GE(asked.size(), 3u);
  EXPECT_EQ(asked.back().body->int32("channelId"), 101);
  // The channel on screen chosen again: neither rebuilt nor refreshed.
  const std::size_t before = asked.size();
  auto shown = hall_->tabView(7);
  // Calls the hall directly, as the panel does not report a channel that is already selected. This
  // way the hall's own check for the same type and channel id is exercised.
  hall_->BHallHeadButtonDidClick(7, 101);
  pumpFor(50);
  EXPECT_EQ(hall_->tabView(7), shown);
  EXPECT_EQ(commandCount("getChannelMsgList"), before);
}

// The heights go up by 98 for each row: 134, 232, 330. Four server channels make 11 in all, which
// need a third row, and the panel opens to 330 by itself. The starting 231 acts as not expanded:
// the first bar tap leads to 232 and only the second one to 134.
TEST_F(HallPageTest, PanelHeightsSetTheTabAreaInBothOrientations) {
  struct Case {
    int orientation;
    int serverChannels;
    const char* step;
    double panel;
  };
  const std::vector<Case> cases = {
      {pf::ui::kOrientationPortrait, 0, "bar tap", 232},   {pf::ui::kOrientationPortrait, 0, "bar tap twice", 134},
      {pf::ui::kOrientationPortrait, 4, "list arrives", 330}, {pf::ui::kOrientationLandscapeLeft, 0, "bar tap", 232},
      {pf::ui::kOrientationLandscapeLeft, 0, "bar tap twice", 134}, {pf::ui::kOrientationLandscapeLeft, 4, "list arrives", 330},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(pf::ui::isPortrait(c.orientation) ? "portrait " : "landscape ") + c.step);
    resetManagers();
    std::vector<std::pair<std::int32_t, std::string>> channels;
    for (int i = 0; i < c.serverChannels; ++i) channels.emplace_back(200 + i, "频道" + std::to_string(i));
    setServerChannels(channels);
    makeHall(c.orientation);
    ASSERT_TRUE(waitChannels(7 + static_cast<std::size_t>(c.serverChannels)));
    ASSERT_TRUE(waitTabIdle());
    if (c.serverChannels == 0) {
      EXPECT_DOUBLE_EQ(panelHeight(), 231) << "two rows never expand by themselves";
      touches_->tap(barPoint());
      advance(0.5);
      if (std::string(c.step) == "bar tap twice") {
        touches_->tap(barPoint());
        advance(0.5);
      }
    }
    advance(0.5);
    settle();
    EXPECT_DOUBLE_EQ(panelHeight(), c.panel);
    const double screen = pf::ui::isPortrait(c.orientation) ? 1004 : 748;
    // The tab area has to give up exactly what the panel gains, for example 748 - 330 = 418 in
    // landscape with three rows.
    EXPECT_EQ(hall_->getCurClientRect(), Rect(0, c.panel, 480, screen - c.panel));
    EXPECT_EQ(hall_->curShowView()->frame(), hall_->getCurClientRect());
    EXPECT_DOUBLE_EQ(panel()->bottomView()->frame().origin.y, c.panel - 24);
    hall_->removeFromSuperview();
    hosted_.clear();
    hall_.reset();
    // Unlike the other loops, this one changes orientation between cases, so the shared
    // application is dropped before makeHall starts the next.
    pf::ui::Application::resetShared();
  }
}

TEST_F(HallPageTest, SwipesAndListDragsCollapseOrExpandThePanel) {
  makeHall(pf::ui::kOrientationPortrait);
  ASSERT_TRUE(waitChannels(7));
  enqueue("getHotTopic", CommandReply::answer(topicsAnswer({{"周末去哪儿", 88}, {"考研", 71}, {"世界杯", 69}}, true)));
  hall_->startRefresh();
  ASSERT_TRUE(waitTabIdle());
  // Taken once and used for both swipes. The second starts at 60 + 100 = 160 in the panel, still
  // inside its expanded 232, and travels up 120 to 40.
  const Point inPanel = panel()->convertPointToView(Point{240, 60}, nullptr);
  touches_->swipe(inPanel, Point{inPanel.x, inPanel.y + 120});
  advance(0.5);
  EXPECT_DOUBLE_EQ(panelHeight(), 232) << "a downward swipe expands";
  touches_->swipe(Point{inPanel.x, inPanel.y + 100}, Point{inPanel.x, inPanel.y - 20});
  advance(0.5);
  EXPECT_DOUBLE_EQ(panelHeight(), 134) << "an upward swipe collapses";

  touches_->tap(barPoint());
  advance(0.5);
  ASSERT_DOUBLE_EQ(panelHeight(), 232);
  // Dragging the hall's list collapses the panel.
  const Point inList = shownTab()->convertPointToView(Point{240, 200}, nullptr);
  touches_->drag(inList, Point{inList.x, inList.y - 150});
  advance(1);
  EXPECT_DOUBLE_EQ(panelHeight(), 134);
  EXPECT_EQ(hall_->curShowView()->frame().origin.y, 134);

  // A list of another page does not.
  touches_->tap(barPoint());
  advance(0.5);
  ASSERT_DOUBLE_EQ(panelHeight(), 232);
  // Stands to the right of the hall, whose right edge is at 72 + 480 = 552, so the drag reaches
  // this list alone. The panel must tell its own hall's list from any other.
  auto other = NRBasePageView::initWithFrame(Rect(560, 100, 400, 600), 2, 0, 8);
  host(other);
  touches_->drag(Point{700, 500}, Point{700, 300});
  advance(1);
  EXPECT_DOUBLE_EQ(panelHeight(), 232);
}

TEST_F(HallPageTest, PanelRowsHoldZeroFourOrEightServerChannels) {
  struct Case {
    int server;
    std::vector<std::size_t> rowCells;
    double height;
  };
  // The built-in channels fill 5 and 2 places. Four more give 11, laid out as 5, 5, 1, and eight
  // more give 15, as 5, 5, 5. The third row object exists even when it holds no cells.
  for (const Case& c : {Case{0, {5, 2, 0}, 231}, Case{4, {5, 5, 1}, 330}, Case{8, {5, 5, 5}, 330}}) {
    SCOPED_TRACE(c.server);
    resetManagers();
    std::vector<std::pair<std::int32_t, std::string>> channels;
    for (int i = 0; i < c.server; ++i) channels.emplace_back(300 + i, "频道" + std::to_string(i));
    setServerChannels(channels);
    makeHall(pf::ui::kOrientationPortrait);
    ASSERT_TRUE(waitChannels(7 + static_cast<std::size_t>(c.server)));
    // Lets the expansion to three rows finish; measured earlier, the height could still be on its
    // way to 330.
    advance(0.5);
    settle();
    const auto& rows = panel()->internalView()->channelRows();
    for (std::size_t r = 0; r < 3; ++r) EXPECT_EQ(rows[r]->cells().size(), c.rowCells[r]) << "row " << r;
    EXPECT_DOUBLE_EQ(panelHeight(), c.height);
    if (c.server > 0) {
      auto last = rows[1]->cells().size() == 5 && c.server > 3 ? rows[2]->cells().back() : rows[1]->cells().back();
      ASSERT_TRUE(last->channelData());
      EXPECT_EQ(last->channelData()->type(), NRChannelInfo::kTypeCustom);
      // The icon comes from the picture server after the cell is built, so it is waited for and
      // not checked at once.
      EXPECT_TRUE(pumpUntil([&] { return last->iconImageView()->image() != nullptr; })) << "icon fetched";
    }
    hall_->removeFromSuperview();
    hosted_.clear();
    hall_.reset();
  }
}

TEST_F(HallPageTest, IndicatorSlidesWithinARowAndJumpsBetweenRows) {
  makeHall(pf::ui::kOrientationPortrait);
  ASSERT_TRUE(waitChannels(7));
  ASSERT_TRUE(waitTabIdle());
  touches_->tap(barPoint());  // both rows visible
  advance(0.5);
  const auto& rows = panel()->internalView()->channelRows();
  // Reads the presentation layer, because the layer itself already holds the final position while
  // the slide is running. Position refers to the anchor point, so width times anchor is taken off
  // to get the left edge.
  auto indicatorX = [&](int row) {
    auto layer = rows[static_cast<std::size_t>(row)]->selectIndicator()->layer();
    const auto p = layer->presentation();
    return p.position.x - p.bounds.size.width * p.anchorPoint.x;
  };
  ASSERT_TRUE(rows[0]->showsIndicator());
  EXPECT_DOUBLE_EQ(indicatorX(0), 28);
  // Within row 0: slides over 0.3 seconds.
  panel()->selectChannelAtIndex(3);
  advance(0.15);
  // Halfway through, only the range is checked, so the test does not depend on the easing curve.
  // Channels lie 90 apart, so position 3 ends at 28 + 3 * 90 = 298.
  const double mid = indicatorX(0);
  EXPECT_GT(mid, 28);
  EXPECT_LT(mid, 28 + 270);
  advance(0.3);
  EXPECT_DOUBLE_EQ(indicatorX(0), 28 + 270);
  EXPECT_TRUE(rows[0]->cells()[3]->isSelect());
  EXPECT_FALSE(rows[0]->cells()[0]->isSelect());
  // To row 1: leaves row 0 and stands at once on the new channel.
  touches_->tap(barPoint());
  advance(0.5);
  panel()->selectChannelAtIndex(6);
  // Checked without moving the clock: a change of row must not animate. Position 6 is the second
  // cell of row 1, hence 28 + 90 = 118.
  EXPECT_FALSE(rows[0]->showsIndicator());
  ASSERT_TRUE(rows[1]->showsIndicator());
  EXPECT_DOUBLE_EQ(indicatorX(1), 28 + 90);
  EXPECT_EQ(hall_->curShowType(), 4);
  // The channel already chosen reports nothing.
  const int shown = hall_->curShowType();
  panel()->selectChannelAtIndex(6);
  EXPECT_EQ(hall_->curShowType(), shown);
}

}  // namespace
}  // namespace discovery_ui_test
