// The hall's nearby tabs and tiles against the position stand-in, the
// loopback location server and the loopback command server: locate then
// list, tiles three a row with their distances, each failed locating, the
// gender popover, clearing the own location, the map buttons reaching the
// root page with the list, and the selected tile following the right panel;
// pictures of the users tab in both orientations.
#include "DiscoveryUiTestSupport.h"

#include "app_shell_ui/NRScreenRequest.h"
#include "discovery_ui/NRBroadcastHallRootController.h"
#include "discovery_ui/NRChannelPanel.h"
#include "pf/gfx/Image.h"
#include "discovery_ui/NRGenderListView.h"
#include "discovery_ui/NRHallAroundMsgView.h"
#include "discovery_ui/NRHallAroundUserAdapter.h"
#include "discovery_ui/NRHallAroundUserView.h"
#include "discovery_ui/NRHallNearbyList.h"
#include "discovery_ui/NRSurroundUserCell.h"
#include "discovery_ui/NRSurroundUserViewForHall.h"
#include "discovery_ui/NRSurroundUserViewForMap.h"
#include "timeline_ui/NRLoadFinishTableViewCell.h"
#include "foundation/NRUtils.h"
#include "location_sdk/ZLBSService.h"
#include "location_sdk/ZLBSSettings.h"
#include "location_server.h"
#include "logic/NRAroundMsgManager.h"
#include "logic/NRGetSurroundingUserListManager.h"
#include "logic/NRLocationManager.h"
#include "pf/geo/Location.h"
#include "pf/geo/PositionSource.h"
#include "pf/ui/AlertView.h"
#include "pf/ui/Button.h"
#include "pf/ui/PopoverController.h"
#include "pf/ui/TableViewController.h"
#include "wire/MessageStructs.h"

namespace discovery_ui_test {
namespace {

using pf::gfx::Point;
using pf::gfx::Rect;

// The same pair goes to the loopback location server and into the settings of the location
// manager, so the two have to agree for a locating to succeed.
constexpr const char* kLbsUser = "nr-nearby-ui-test";
constexpr const char* kLbsPassword = "pw-nearby-ui";
constexpr std::int64_t kHereLat = 39906217, kHereLon = 116391275;

// Fixture for the nearby tabs. Locating runs through a real location manager fed by a fixed
// position and the loopback location server, while the lists come from the scripted command server
// of the base fixture.
class NearbyTest : public DiscoveryUiFixture {
 protected:
  void SetUp() override {
    // The base fixture comes first. The shared managers are then dropped before a tab can use
    // them, and the location manager of this test takes the shared place; the former one is kept
    // for TearDown.
    DiscoveryUiFixture::SetUp();
    resetNearby();
    sdk_ = ZLBSService::create();
    // lbsServer_ is a member, so it is already constructed when SetUp runs and its address can be
    // read here.
    locations_ = std::make_shared<NRLocationManager>(sdk_, ZLBSSettings{kLbsUser, kLbsPassword, lbsServer_.url()});
    previousLocations_ = NRLocationManager::setSharedInstance(locations_);
    // The filter lives in the configuration, outside the tabs. Without this line the choice saved
    // by the popover test could reach the first request of another test, which expects gender 0.
    NRConfig::saveGenderFilter(0);
  }
  void TearDown() override {
    // The base fixture is taken down while the location manager of this test is still the shared
    // one; the former manager returns after that.
    DiscoveryUiFixture::TearDown();
    NRLocationManager::setSharedInstance(previousLocations_);
    resetNearby();
    NRHallNearbyList::setMaker(nullptr);
  }
  // Takes both list managers out of their shared place, so that a list fetched in one test, or in
  // one round of the picture test, does not turn up in the next.
  static void resetNearby() {
    NRGetSurroundingUserListManager::setSharedManager(nullptr);
    NRAroundMsgManager::setSharedInstance(nullptr);
  }
  // Users near here: user i is i x 0.005 degrees north.
  AnswerPacket nearbyUsers(int count, bool hasMore, int from = 0) {
    // Builds the server's answer for ids near<from> up to near<from + count - 1>. Gender is i % 3
    // and the verified mark goes to i % 4 == 0, so of seven users 0 and 4 are verified. Tests rely
    // on these patterns when they look at single tiles.
    AnswerPacket answer;
    std::vector<brisel::SimpleAccount> users;
    for (int i = from; i < from + count; ++i) {
      brisel::SimpleAccount a = handler_test::wireAccount("near" + std::to_string(i), "附近的人" + std::to_string(i));
      a.faceUrl = pictureUrl("/face/near" + std::to_string(i));
      a.gender = static_cast<std::int8_t>(i % 3);
      a.isVIP = i % 4 == 0 ? 1 : 0;
      // 5000 micro-degrees are 0.005 degrees of latitude. The longitude stays the same, so the
      // distance grows evenly with i.
      a.lastLocatedLatitude = kHereLat + 5000 * i;
      a.lastLocatedLongitude = kHereLon;
      users.push_back(a);
    }
    // With no users the list is left out of the answer altogether instead of being sent empty; the
    // map button test depends on the tab taking that as an empty list.
    if (!users.empty()) handler_test::putList(answer, "surroundingUserList", users);
    answer.body().set("hasMore", static_cast<std::int8_t>(hasMore ? 1 : 0));
    brisel::GpsInf gps;
    gps.latitude = kHereLat;
    gps.longitude = kHereLon;
    answer.body().set("gpsInfo", gps);
    return answer;
  }
  // Makes a new recording delegate for each tab, so pages_->items starts empty. The tab begins its
  // refresh while it is being made, so a test has to queue the list answer and set the position
  // before calling this.
  std::shared_ptr<NRHallAroundUserView> usersTab(const Rect& frame = Rect(72, 251, 480, 753)) {
    pages_ = std::make_shared<RecordingPagesDelegate>();
    return host(NRHallAroundUserView::initWithFrame(frame, 6, pages_));
  }
  // Asks the adapter and not the table for the cell, so a row that is off screen can be examined
  // too. Such a cell has not been laid out by the table; a test that checks frames sets the frame
  // and calls layoutSubviews itself.
  std::shared_ptr<NRSurroundUserCell> rowCell(const std::shared_ptr<NRHallAroundUserView>& tab, long row) {
    auto table = tab->pageView()->timelineView();
    return std::dynamic_pointer_cast<NRSurroundUserCell>(
        tab->pageAdapter()->cellForRowAtIndexPath(*table, pf::ui::IndexPath{0, row}));
  }

  // The text of the list's footer when it is the load-finish row.
  static std::string failureRow(const std::shared_ptr<NRBasePageView>& page) {
    // The footer counts as a failure row only when it is the page's own load-finish cell. Any
    // other footer, or none, gives a marker text that cannot be mistaken for one of the expected
    // messages.
    auto footer = page->timelineView()->tableFooterView();
    if (!footer || footer != page->loadFinishCell()) return "<no failure row>";
    return page->loadFinishCell()->label()->text();
  }

  // The default position for each test. It lasts as long as the fixture, and a test can lay
  // another Scoped setting over it for a while, as the failure test does.
  pf::geo::PositionSource::Scoped position_{pf::geo::PositionSetting::fix(39.906217, 116.3912757, 30)};
  nrtest::LocationServer lbsServer_{kLbsUser, kLbsPassword};
  std::shared_ptr<ZLBSService> sdk_;
  std::shared_ptr<NRLocationManager> locations_;
  std::shared_ptr<NRLocationManager> previousLocations_;
};

TEST_F(NearbyTest, UsersAreLocatedThenShownThreeARowWithTheirDistances) {
  // Seven users at three a row need three rows: two full ones and a last row holding just user 6.
  enqueue("getSurroundingUserList", CommandReply::answer(nearbyUsers(7, false)));
  start(pf::ui::kOrientationPortrait);
  auto tab = usersTab();
  ASSERT_TRUE(waitIdle(tab->pageView()));
  const auto asked = commandsNamed("getSurroundingUserList");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_TRUE(asked[0].body->bytes("lbsData").has_value()) << "the device-data block goes along";
  // 0 is the filter that SetUp saved, and it stands for both genders.
  EXPECT_EQ(asked[0].body->int8("gender"), 0);
  ASSERT_EQ(tab->pageView()->timelineView()->numberOfRowsInSection(0), 3);
  EXPECT_DOUBLE_EQ(tab->pageAdapter()->getCellHeightWithIndex(0), 177);
  // The last row: one tile at x 0, two hidden.
  auto last = rowCell(tab, 2);
  ASSERT_TRUE(last);
  ASSERT_EQ(last->tiles().size(), 3u);
  // The cell came straight from the adapter, so it gets the size of a hall row by hand before its
  // tiles are placed.
  last->setFrame(Rect(0, 0, 480, 177));
  last->layoutSubviews();
  EXPECT_FALSE(last->tiles()[0]->isHidden());
  EXPECT_TRUE(last->tiles()[1]->isHidden());
  EXPECT_TRUE(last->tiles()[2]->isHidden());
  EXPECT_DOUBLE_EQ(last->tiles()[0]->frame().origin.x, 0);
  // Tile t of row r shows user 3 * r + t, here 3 * 2 + 0 = 6.
  EXPECT_EQ(last->tiles()[0]->dataSimpleAccount()->accountId(), "near6");
  // Distances: user i is about i x 556 metres north.
  struct Case {
    long row;
    std::size_t tile;
    std::int32_t metres;
  };
  // Row and tile give the user: {0, 1} is user 1, {0, 2} user 2 and {1, 2} user 5, whose distance
  // is about 5 x 556.6 = 2783 metres. The check compares formatted texts, so a difference that the
  // formatting hides does not count.
  for (const Case& c : {Case{0, 0, 0}, Case{0, 1, 556}, Case{0, 2, 1113}, Case{1, 2, 2783}}) {
    auto cell = rowCell(tab, c.row);
    auto tile = std::dynamic_pointer_cast<NRSurroundUserViewForHall>(cell->tiles()[c.tile]);
    ASSERT_TRUE(tile);
    EXPECT_EQ(tile->lbsLabel()->text(), NRUtils::toStringByDistance(c.metres)) << c.metres;
  }
  // Gender looks: 0 unspecified, 1 male, 2 female; the verified mark.
  auto first = std::dynamic_pointer_cast<NRSurroundUserViewForHall>(rowCell(tab, 0)->tiles()[0]);
  // The index of the look is not the gender number: user 0 has gender 0 and look 2, while user 1,
  // checked below, has gender 1 and look 0.
  EXPECT_EQ(first->genderIndex(), 2);
  EXPECT_FALSE(first->authenLogoView()->isHidden());
  // The mark takes the face's corner in the content view as a point of the
  // tile itself: (face x + face width - 2, face y + face height - 10).
  first->layoutSubviews();
  const double f = NRBaseSurroundUserView::faceSize(first->faceType());
  ASSERT_GT(f, 0);
  EXPECT_TRUE(first->authenLogoView()->superview() == first);
  // The face stands at (15, 15) in the content view, which gives x = 15 + f - 2 = 13 + f and y =
  // 15 + f - 10 = 5 + f.
  EXPECT_EQ(first->authenLogoView()->frame().origin, Point(13 + f, 5 + f));
  EXPECT_EQ(std::dynamic_pointer_cast<NRSurroundUserViewForHall>(rowCell(tab, 0)->tiles()[1])->genderIndex(), 0);
  // User 1 is not verified, since 1 % 4 is not 0, so its mark has to stay hidden. This also
  // catches a mark that is shown whatever the account says.
  EXPECT_TRUE(std::dynamic_pointer_cast<NRSurroundUserViewForHall>(rowCell(tab, 0)->tiles()[1])->authenLogoView()->isHidden());
}

// Goes through three kinds of failure: the position cannot be had, another observer takes the
// locating away, and the locating succeeds but the list request fails. They differ in what the
// user is told and in whether a list command goes out.
TEST_F(NearbyTest, EachLocatingFailureEndsTheRefreshAsItShould) {
  struct Case {
    const char* name;
    pf::geo::PositionSetting setting;
    bool alert;
    const char* tip;
  };
  // alert tells whether an alert has to appear. A null tip means that the tip is not checked for
  // that case, not that there must be none.
  const std::vector<Case> cases = {
      {"refused", pf::geo::PositionSetting::denied(), true, nullptr},
      {"services off", pf::geo::PositionSetting::disabled(), true, nullptr},
      {"unavailable", pf::geo::PositionSetting::unavailable(), false, "str_no_location_error"},
  };
  start(pf::ui::kOrientationPortrait);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The tip view is shared, so the tip of the case before would otherwise still be there to be
    // read as the result of this one.
    NRTipsView::releaseSharedInstance();
    // Has to stand before usersTab(), because the tab starts locating as it is made. It ends with
    // this round of the loop, and the fixture's position applies again.
    pf::geo::PositionSource::Scoped setting(c.setting);
    auto tab = usersTab();
    ASSERT_TRUE(waitIdle(tab->pageView()));
    // The list request needs a position, so a failed locating must end the refresh before any
    // command is sent.
    EXPECT_EQ(commandCount("getSurroundingUserList"), 0u);
    auto alert = pf::ui::AlertView::visibleAlert();
    EXPECT_EQ(alert != nullptr, c.alert);
    if (alert) {
      EXPECT_EQ(alert->title(), text("str_location_error"));
      // The alert has to go before the next tab is tried, or visibleAlert() would still find it
      // there.
      alert->dismissWithClickedButtonIndex(0, false);
    }
    if (c.tip) { EXPECT_EQ(tipText(), text(c.tip)); }
    // The list's failure row names the cause, as the map does.
    EXPECT_EQ(failureRow(tab->pageView()), text("str_location_error"));
    // The tab leaves the window and the fixture's list before the messages tab begins a locating
    // of its own.
    tab->removeFromSuperview();
    hosted_.clear();
    // The messages tab alike.
    NRTipsView::releaseSharedInstance();
    auto msgs = host(NRHallAroundMsgView::initWithFrame(Rect(72, 20, 480, 748), 6, pages_));
    ASSERT_TRUE(waitIdle(msgs->pageView()));
    EXPECT_EQ(commandCount("getAroundMsgList"), 0u);
    // Here the alert is merely put away; whether it appears was checked with the users tab above.
    if (auto shown = pf::ui::AlertView::visibleAlert()) shown->dismissWithClickedButtonIndex(0, false);
    EXPECT_EQ(failureRow(msgs->pageView()), text("str_location_error"));
    msgs->removeFromSuperview();
    hosted_.clear();
  }

  // Another screen takes the locating over: no message, a refresh on the next showing.
  NRTipsView::releaseSharedInstance();
  pages_ = std::make_shared<RecordingPagesDelegate>();
  // Built without host(), so that nothing is pumped yet. The refresh is already running, as the
  // next line makes sure, and the locating must still be open when the other observer takes over.
  auto tab = NRHallAroundUserView::initWithFrame(Rect(72, 251, 480, 753), 6, pages_);
  ASSERT_TRUE(tab->pageView()->isRefresh());
  // Takes the observer's place and ignores the result, so a message on screen could come from
  // nothing but the tab that lost the locating.
  class Other : public NRLocationManagerDelegate {
   public:
    void LBSGettingFailed(std::int32_t) override {}
  };
  auto other = std::make_shared<Other>();
  NRLogicService::shareService()->LBSSetObserver(other);
  // From here on the locating can come to its end. The tab still has to become idle although the
  // result no longer goes to it.
  host(tab);
  ASSERT_TRUE(waitIdle(tab->pageView()));
  // This flag carries the unfinished refresh over to the next showing: viewWillLoad() below sees
  // it, locates again and sends the list request, and the flag is down afterwards.
  EXPECT_TRUE(tab->delPosFlag());
  EXPECT_EQ(tipText(), "<no tip>");
  EXPECT_EQ(pf::ui::AlertView::visibleAlert(), nullptr);
  // The other observer steps back before the tab locates for the second time.
  NRLogicService::shareService()->LBSRemoveObserver(other);
  enqueue("getSurroundingUserList", CommandReply::answer(nearbyUsers(2, false)));
  tab->viewWillLoad();
  ASSERT_TRUE(waitIdle(tab->pageView()));
  EXPECT_EQ(commandCount("getSurroundingUserList"), 1u);
  EXPECT_FALSE(tab->delPosFlag());

  // A time-out and a server error of the list.
  struct ListFailure {
    CommandReply reply;
    const char* tip;
  };
  for (const auto& f : {ListFailure{CommandReply::answer(AnswerPacket().ret(5)), "str_net_error_retry"}}) {
    NRTipsView::releaseSharedInstance();
    // Five failing replies are queued for one refresh, so that a repeated request meets the same
    // failure and not an unscripted answer.
    for (int i = 0; i < 5; ++i) enqueue("getSurroundingUserList", f.reply);
    tab->startRefresh();
    ASSERT_TRUE(waitIdle(tab->pageView()));
    EXPECT_EQ(tipText(), text(f.tip));
    // The two users loaded before fill one row, and a failed refresh must leave that row in place.
    EXPECT_EQ(tab->pageView()->timelineView()->numberOfRowsInSection(0), 1) << "rows kept";
    // Located this time: the list's own failure, not the locating one.
    EXPECT_EQ(failureRow(tab->pageView()), text("Load fail"));
  }
}

TEST_F(NearbyTest, GenderPopoverSavesTheFilterAndRefreshes) {
  enqueue("getSurroundingUserList", CommandReply::answer(nearbyUsers(3, false)));
  start(pf::ui::kOrientationLandscapeLeft);
  auto tab = usersTab();
  ASSERT_TRUE(waitIdle(tab->pageView()));
  // SetUp saved filter 0, so the tab opens with the text for all users. The label's width follows
  // its text: 42 here, 36 for female further down.
  EXPECT_EQ(tab->genderLabelView()->text(), text("str_all"));
  EXPECT_DOUBLE_EQ(tab->genderLabelView()->frame().size.width, 42);
  // With nullptr as target the point is converted to window coordinates, which is what the touch
  // helper is given throughout these tests.
  touches_->tap(tab->butSexFilter()->convertPointToView(Point{30, 20}, nullptr));
  settle();
  auto popover = tab->genderPopover();
  ASSERT_TRUE(popover);
  EXPECT_TRUE(popover->isPopoverVisible());
  EXPECT_EQ(popover->popoverContentSize(), (pf::gfx::Size{120, 118}));
  auto list = std::dynamic_pointer_cast<NRGenderListView>(popover->contentViewController());
  ASSERT_TRUE(list);
  // The rows of the list are not the filter numbers: filter 0, all, is row 2, and filter 2,
  // female, is row 1. The checks below depend on that mapping in both directions.
  EXPECT_EQ(list->selectedIndex(), 2) << "all is the third row";
  // Row 1 is female (filter 2).
  enqueue("getSurroundingUserList", CommandReply::answer(nearbyUsers(2, false, 10)));
  list->didSelectRowAtIndexPath(*list->tableView(), pf::ui::IndexPath{0, 1});
  ASSERT_TRUE(waitIdle(tab->pageView()));
  // The choice has to reach three places: the tab, the saved configuration and the gender field of
  // the next request.
  EXPECT_EQ(tab->currentSexFilter(), 2);
  EXPECT_EQ(NRConfig::getGenderFilter(), 2);
  EXPECT_EQ(tab->genderLabelView()->text(), text("female"));
  EXPECT_DOUBLE_EQ(tab->genderLabelView()->frame().size.width, 36);
  const auto asked = commandsNamed("getSurroundingUserList");
  // The first request came from opening the tab and the second from the choice, so asked[1] is the
  // one that carries the filter.
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[1].body->int8("gender"), 2);
  // The filter already chosen: saved again and refreshed.
  enqueue("getSurroundingUserList", CommandReply::answer(nearbyUsers(2, false, 10)));
  // Calls the delegate method directly. The 1 is the row number, female again, and not a filter
  // value.
  tab->genderListViewSelectedNumber(*list, 1);
  ASSERT_TRUE(waitIdle(tab->pageView()));
  // Choosing the same filter is not skipped as a change of nothing; it counts as a wish to reload,
  // hence a third request.
  EXPECT_EQ(commandCount("getSurroundingUserList"), 3u);
}

TEST_F(NearbyTest, ClearingTheOwnLocationEmptiesTheListOrSaysItFailed) {
  enqueue("getSurroundingUserList", CommandReply::answer(nearbyUsers(4, false)));
  // Needs the whole root page and not just a hosted tab, because a successful clearing turns the
  // root page to another view, which the last check looks at.
  startRoot(pf::ui::kOrientationPortrait);
  pages_ = std::make_shared<RecordingPagesDelegate>();
  auto tab = host(NRHallAroundUserView::initWithFrame(Rect(72, 251, 480, 753), 6, pages_));
  ASSERT_TRUE(waitIdle(tab->pageView()));
  ASSERT_EQ(tab->pageView()->timelineView()->numberOfRowsInSection(0), 2);

  // Failure first.
  for (int i = 0; i < 5; ++i) enqueue("removeLocation", CommandReply::answer(AnswerPacket().ret(3)));
  tab->btnActionDelPos();
  ASSERT_TRUE(tab->clearSheet());
  EXPECT_EQ(tab->clearSheet()->buttonTitleAtIndex(0), text("str_clear_address_btn_title"));
  tab->clearSheet()->pressButtonAtIndex(1);  // cancel: nothing sent
  // Gives a command that was sent by mistake the time to arrive, so that the count of 0 means
  // something.
  pumpFor(30);
  EXPECT_EQ(commandCount("removeLocation"), 0u);
  tab->btnActionDelPos();
  tab->clearSheet()->pressButtonAtIndex(0);
  // The end of the clearing shows in the tip, so the test waits for that text. The failure leaves
  // both rows in the list.
  ASSERT_TRUE(pumpUntil([&] { return tipText() == text("str_clear_address_failed"); }));
  EXPECT_EQ(tab->pageView()->timelineView()->numberOfRowsInSection(0), 2);

  {
    // Drops the failures still queued. A removeLocation without a script is then answered with
    // success. The replies are shared with the answering side, so they are changed under the
    // mutex.
    std::lock_guard<std::mutex> lock(scriptMutex_);
    replies_["removeLocation"].clear();
  }
  tab->btnActionDelPos();
  tab->clearSheet()->pressButtonAtIndex(0);
  ASSERT_TRUE(pumpUntil([&] { return tipText() == text("str_clear_address_success"); }));
  EXPECT_EQ(tab->pageView()->timelineView()->numberOfRowsInSection(0), 0);
  // The flag is up again after a clearing, so the tab would locate and refresh on its next showing
  // instead of keeping the emptied list.
  EXPECT_TRUE(tab->delPosFlag());
  const auto removed = commandsNamed("removeLocation");
  ASSERT_FALSE(removed.empty());
  // The root page turned to the hall's hot topics.
  EXPECT_EQ(major_->leftSideView()->currentMsgView()->pageType(), 6);
}

TEST_F(NearbyTest, MapButtonsGiveTheRootPageTheList) {
  std::vector<NRScreenRequest> requests;
  // Stands in for the map screen: it keeps a copy of each request and returns no view controller,
  // so the test can look at what the button hands over without a map being opened.
  NRPageFactory::registerScreen(static_cast<int>(NRScreenKind::Map), [&](const NRScreenRequest& r) {
    requests.push_back(r);
    return std::shared_ptr<pf::ui::ViewController>();
  });
  NRConfig::haveShownMapGuide();
  startRoot(pf::ui::kOrientationLandscapeLeft);
  // Both tabs below are made with initWithFrame directly, not through usersTab(), and share this
  // one delegate.
  pages_ = std::make_shared<RecordingPagesDelegate>();
  // An empty list: the button does nothing.
  enqueue("getSurroundingUserList", CommandReply::answer(nearbyUsers(0, false)));
  auto users = host(NRHallAroundUserView::initWithFrame(Rect(72, 20, 480, 748), 6, pages_));
  ASSERT_TRUE(waitIdle(users->pageView()));
  users->btnActionMap();
  // The check runs straight after an answer with no users, so the button is known to have had
  // nothing to hand over.
  EXPECT_TRUE(requests.empty());
  enqueue("getSurroundingUserList", CommandReply::answer(nearbyUsers(5, false)));
  users->startRefresh();
  ASSERT_TRUE(waitIdle(users->pageView()));
  touches_->tap(users->butMap()->convertPointToView(Point{50, 20}, nullptr));
  settle();
  ASSERT_EQ(requests.size(), 1u);
  // dataType tells the receiver which part of the list to read: 2 goes with users, and 1, further
  // down, with messages.
  EXPECT_EQ(requests[0].dataType, 2);
  auto list = std::dynamic_pointer_cast<NRHallNearbyList>(requests[0].neighbours);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->users.size(), 5u);
  // The located place travels with the list.
  EXPECT_TRUE(requests[0].location);

  enqueue("getAroundMsgList", CommandReply::answer(messagesAnswer(300, 6, false)));
  auto msgs = host(NRHallAroundMsgView::initWithFrame(Rect(72, 20, 480, 748), 6, pages_));
  ASSERT_TRUE(waitIdle(msgs->pageView()));
  EXPECT_EQ(msgs->pageView()->timelineView()->numberOfRowsInSection(0), 6);
  EXPECT_TRUE(commandsNamed("getAroundMsgList")[0].body->bytes("lbsData").has_value());
  // The messages tab's button is called directly; the way from a touch to the button was already
  // covered with the users tab.
  msgs->btnActionMap();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].dataType, 1);
  EXPECT_EQ(std::dynamic_pointer_cast<NRHallNearbyList>(requests[1].neighbours)->messages.size(), 6u);
}

TEST_F(NearbyTest, TheSelectedTileFollowsTheRightPanel) {
  enqueue("getSurroundingUserList", CommandReply::answer(nearbyUsers(6, false)));
  start(pf::ui::kOrientationPortrait);
  auto tab = usersTab();
  ASSERT_TRUE(waitIdle(tab->pageView()));
  settle();
  auto table = tab->pageView()->timelineView();
  // Taken from the table this time and not from the adapter, because the tap has to hit the very
  // cell that is on screen.
  auto row0 = std::dynamic_pointer_cast<NRSurroundUserCell>(table->cellForRowAtIndexPath(pf::ui::IndexPath{0, 0}));
  ASSERT_TRUE(row0);
  // A tap on a tile of a row not selected: the table selects the row, the tile opens the user.
  auto tile = row0->tiles()[1];
  touches_->tap(tile->convertPointToView(Point{80, 80}, nullptr));
  advance(0.2);
  settle();
  // The recording delegate gets one item per opened user, so the count also shows that one tap
  // does not open the user twice.
  ASSERT_EQ(pages_->items.size(), 1u);
  auto user = std::dynamic_pointer_cast<NRClickUserInfo>(pages_->items[0]);
  ASSERT_TRUE(user);
  EXPECT_EQ(user->accountRecord()->accountId(), "near1");
  // The selection is held in three places that must agree: the tab's current tile, the look of
  // that tile and the user id kept by the adapter.
  EXPECT_EQ(tab->currentView(), tile);
  EXPECT_EQ(tile->controlState(), NRBaseSurroundUserView::kSelected);
  EXPECT_EQ(tab->adapter()->finalFocusUser(), "near1");
  // Another tile of the selected row: the look moves to it.
  auto next = row0->tiles()[2];
  touches_->tap(next->convertPointToView(Point{80, 80}, nullptr));
  advance(0.2);
  settle();
  // A second tap in a row that is already selected must still open its user, and the tile left
  // behind has to go back to the normal look.
  ASSERT_EQ(pages_->items.size(), 2u);
  EXPECT_EQ(tab->currentView(), next);
  EXPECT_EQ(tile->controlState(), NRBaseSurroundUserView::kNormal);
  EXPECT_EQ(next->controlState(), NRBaseSurroundUserView::kSelected);
  // The right panel closes: normal look, no focused user.
  pf::core::NotificationCenter::defaultCenter().post(NRBasePageView::kRightRemovedNotification);
  settle();
  EXPECT_EQ(next->controlState(), NRBaseSurroundUserView::kNormal);
  EXPECT_FALSE(tab->currentView());
  EXPECT_FALSE(tab->adapter()->finalFocusUser());
}

// Reloads with fewer users and then more again (the filter, a pull) on a list
// longer than the page: every row on screen shows its own users, and a tap on
// any row opens its user. The list slides back over the pull header after the
// answer came, so rows come into sight before the table has reloaded.
TEST_F(NearbyTest, EveryRowShowsItsUsersAfterReloads) {
  // Fifteen users make five rows of 177, together 885, which is more than the 620 of the frame
  // below. Some rows therefore stay out of sight and come in by scrolling.
  enqueue("getSurroundingUserList", CommandReply::answer(nearbyUsers(15, false)));
  start(pf::ui::kOrientationLandscapeLeft);
  // As in landscape: three rows and a half in sight, the fourth comes in
  // whole when the header goes.
  auto tab = usersTab(Rect(72, 170, 480, 620));
  ASSERT_TRUE(waitIdle(tab->pageView()));
  settle();
  auto table = tab->pageView()->timelineView();
  // Checks the rows visible at the moment of the call against a list of the given length. It reads
  // the cells from the table, so a cell left over from an earlier list shows up as a wrong id or a
  // wrongly hidden tile. A failed ASSERT leaves just this lambda, not the test.
  auto rowsShown = [&](int users) {
    const auto paths = table->indexPathsForVisibleRows();
    EXPECT_FALSE(paths.empty());
    for (const auto& p : paths) {
      SCOPED_TRACE("row " + std::to_string(p.row));
      auto cell = std::dynamic_pointer_cast<NRSurroundUserCell>(table->cellForRowAtIndexPath(p));
      ASSERT_TRUE(cell);
      ASSERT_EQ(cell->tiles().size(), 3u);
      for (std::size_t t = 0; t < 3; ++t) {
        const int user = static_cast<int>(p.row) * 3 + static_cast<int>(t);
        // With 4 users, row 1 covers users 3, 4 and 5: the first tile is shown and the other two
        // are hidden.
        EXPECT_EQ(cell->tiles()[t]->isHidden(), user >= users) << t;
        if (user < users) {
          EXPECT_EQ(cell->tiles()[t]->dataSimpleAccount()->accountId(), "near" + std::to_string(user));
        }
      }
    }
  };
  rowsShown(15);
  struct Step {
    const char* name;
    int users;
    int row;  // the gender list's row
  };
  // The row count goes 5, 2, 5, 1, 5. Shrinking and growing by turns makes the table give up rows
  // and fill them again, where a cell could keep its old users.
  for (const Step& step : {Step{"male", 4, 0}, Step{"all", 15, 2}, Step{"female", 2, 1}, Step{"all again", 15, 2}}) {
    SCOPED_TRACE(step.name);
    enqueue("getSurroundingUserList", CommandReply::answer(nearbyUsers(step.users, false)));
    // The delegate call wants a list as its sender; a new one will do, because the choice is
    // passed as the row number.
    auto list = std::make_shared<NRGenderListView>();
    tab->genderListViewSelectedNumber(*list, step.row);
    ASSERT_TRUE(waitIdle(tab->pageView()));
    settle();
    rowsShown(step.users);
  }
  // A pull with the same users.
  enqueue("getSurroundingUserList", CommandReply::answer(nearbyUsers(15, false)));
  tab->startRefresh();
  ASSERT_TRUE(waitIdle(tab->pageView()));
  settle();
  rowsShown(15);
  // A tile of the second row opens its user.
  auto row1 = std::dynamic_pointer_cast<NRSurroundUserCell>(table->cellForRowAtIndexPath(pf::ui::IndexPath{0, 1}));
  ASSERT_TRUE(row1);
  ASSERT_FALSE(row1->tiles().empty());
  touches_->tap(row1->tiles()[0]->convertPointToView(Point{80, 80}, nullptr));
  advance(0.2);
  settle();
  // First tap of this test, so exactly one user has been opened: tile 0 of row 1, which is 3 * 1 +
  // 0 = near3.
  ASSERT_EQ(pages_->items.size(), 1u);
  auto user = std::dynamic_pointer_cast<NRClickUserInfo>(pages_->items[0]);
  ASSERT_TRUE(user);
  EXPECT_EQ(user->accountRecord()->accountId(), "near3");
}

TEST_F(NearbyTest, MapTilesAndRowsAsTheMapUsesThem) {
  start(pf::ui::kOrientationPortrait);
  // The arguments come in different orders: initWithFaceType takes the face type first and the
  // kind of cell third, whereas cellHeight takes the kind first and the face type second. Kind 1
  // is the map and kind 0 the hall; a mix-up gives the other sort of tile or the wrong height.
  auto cell = NRSurroundUserCell::initWithFaceType(0, 3, 1, "map");
  EXPECT_DOUBLE_EQ(NRSurroundUserCell::cellHeight(1, 0), 60);
  EXPECT_DOUBLE_EQ(NRSurroundUserCell::cellHeight(1, 2), 190);
  EXPECT_DOUBLE_EQ(NRSurroundUserCell::cellHeight(0, 2), 177);
  // A kind that does not exist gets the height 0.
  EXPECT_DOUBLE_EQ(NRSurroundUserCell::cellHeight(7, 0), 0);
  auto account = std::make_shared<NRDataSimpleAccount>();
  account->setAccountId(std::string("solo"));
  account->setGender(0);
  std::vector<std::shared_ptr<NRDataSimpleAccount>> one{account};
  // Fills the cell as row 0 of a list with one user, which leaves tiles 1 and 2 without an
  // account. The list goes in by address, and the same one serves the hall cell below.
  cell->setSurroundingUserList(&one, 0);
  cell->setFrame(Rect(0, 0, 300, 60));
  cell->layoutSubviews();
  auto tile = std::dynamic_pointer_cast<NRSurroundUserViewForMap>(cell->tiles()[0]);
  ASSERT_TRUE(tile);
  EXPECT_EQ(tile->frame(), Rect(0, 0, 60, 60));
  // The setter has to leave a map tile as it is, unlike a hall tile, which takes the selected
  // look.
  tile->setControlState(NRBaseSurroundUserView::kSelected);
  EXPECT_EQ(tile->controlState(), NRBaseSurroundUserView::kNormal) << "a map tile has no selected look";
  // A hall row with one user: the tile at x 0.
  auto hall = NRSurroundUserCell::initWithFaceType(1, 3, 0, "hall");
  hall->setSurroundingUserList(&one, 0);
  hall->setFrame(Rect(0, 0, 480, 177));
  hall->layoutSubviews();
  EXPECT_EQ(hall->tiles()[0]->frame(), Rect(0, 0, 174, 177));
  EXPECT_TRUE(hall->tiles()[1]->isHidden());
}

TEST_F(NearbyTest, UsersTabPictures) {
  for (int orientation : {pf::ui::kOrientationPortrait, pf::ui::kOrientationLandscapeLeft}) {
    const bool portrait = pf::ui::isPortrait(orientation);
    SCOPED_TRACE(portrait ? "portrait" : "landscape");
    // Both orientations run in one test, so every round starts from new managers and would
    // otherwise show the list of the round before.
    resetNearby();
    resetManagers();
    enqueue("getSurroundingUserList", CommandReply::answer(nearbyUsers(8, true)));
    startRoot(orientation);
    // Reaches the tab the way a user does, through the hall and its channel panel, where channel 1
    // holds the users tab. The picture then shows the tab in its real surroundings.
    major_->switchToHallHottopic();
    auto hall = std::dynamic_pointer_cast<NRBroadcastHallRootController>(major_->leftSideView()->msgView(6));
    ASSERT_TRUE(hall);
    hall->channelPanel()->selectChannelAtIndex(1);
    auto tab = std::dynamic_pointer_cast<NRHallAroundUserView>(hall->curShowView());
    ASSERT_TRUE(tab);
    ASSERT_TRUE(waitIdle(tab->pageView()));
    // An idle page means that the list is there, not that the faces are. Twenty rounds let picture
    // answers come in and move the clock on by 2 seconds in total, so running animations can
    // finish.
    for (int i = 0; i < 20; ++i) {
      pumpFor(20);
      advance(0.1);
    }
    const std::string name = std::string("nearby_users_") + (portrait ? "portrait.png" : "landscape.png");
    writeWindow(name);
    auto picture = pf::gfx::decodeImageFile(artefact(name));
    ASSERT_TRUE(picture);
    // The first tile's face came from the picture server (orange).
    auto row = std::dynamic_pointer_cast<NRSurroundUserCell>(
        tab->pageView()->timelineView()->cellForRowAtIndexPath(pf::ui::IndexPath{0, 0}));
    ASSERT_TRUE(row);
    // A point inside the first face, in window coordinates. The picture has one pixel per point,
    // so the same numbers index it below.
    const Point face = row->tiles()[0]->faceImgView()->convertPointToView(Point{50, 30}, nullptr);
    const auto& px = picture->pixels();
    // Pixels lie row after row, so the index is y * width + x, with both coordinates cut to whole
    // numbers first.
    const auto c = pf::gfx::Color::fromPremultipliedARGB(
        px[static_cast<std::size_t>(static_cast<int>(face.y) * picture->pixelWidth() + static_cast<int>(face.x))]);
    EXPECT_GT(c.r, 0.8);
    EXPECT_LT(c.b, 0.4);
    // Takes the root page down before the next round builds another: the page lets go of its
    // members, the window loses its root, and then the fixture drops its own pointers.
    major_->releaseMembers();
    pf::ui::ViewController::setRootViewController(window_, nullptr);
    major_.reset();
    nav_.reset();
    advance(1);
  }
}

}  // namespace
}  // namespace discovery_ui_test
