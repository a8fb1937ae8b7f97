// The hall's nearby tabs opening the map page: the tabs' map buttons hand
// the root page their list, and with the map page registered the root page
// pushes a map holding exactly those users or messages, asking the server
// for nothing more.
#include "../discovery_ui/DiscoveryUiTestSupport.h"

#include "app_shell_ui/NRMajorViewController.h"
#include "discovery_ui/NRBroadcastHallRootController.h"
#include "discovery_ui/NRHallAroundMsgView.h"
#include "discovery_ui/NRHallAroundUserView.h"
#include "discovery_ui/NRHallNearbyList.h"
#include "foundation/AccountRecords.h"
#include "foundation/MessageRecords.h"
#include "foundation/NRConfig.h"
#include "location_sdk/ZLBSService.h"
#include "location_sdk/ZLBSSettings.h"
#include "location_server.h"
#include "logic/NRAroundMsgManager.h"
#include "logic/NRGetSurroundingUserListManager.h"
#include "logic/NRLocationManager.h"
#include "map/NRMapTweetAnnotation.h"
#include "map/NRMapUserAnnotation.h"
#include "map_ui/NRMapAroundTweetAdapter.h"
#include "map_ui/NRMapAroundUserAdapter.h"
#include "map_ui/NRMapUserGuideController.h"
#include "map_ui/NRiPadMapViewController.h"
#include "pf/core/UserDefaults.h"
#include "pf/geo/PositionSource.h"
#include "pf/ui/Button.h"
#include "wire/MessageStructs.h"

namespace discovery_ui_test {
namespace {

using pf::gfx::Point;
using pf::gfx::Rect;

constexpr const char* kLbsUser = "nr-hall-map-test";
constexpr const char* kLbsPassword = "pw-hall-map";
constexpr std::int64_t kHereLat = 39906217, kHereLon = 116391275;

// Replaces the shared location manager with one that talks to a local test server and empties the
// shared nearby managers around each test. TearDown puts the earlier location manager back, so
// tests do not see each other's lists or places.
class HallToMapTest : public DiscoveryUiFixture {
 protected:
  void SetUp() override {
    DiscoveryUiFixture::SetUp();
    resetNearby();
    sdk_ = ZLBSService::create();
    locations_ = std::make_shared<NRLocationManager>(sdk_, ZLBSSettings{kLbsUser, kLbsPassword, lbsServer_.url()});
    previousLocations_ = NRLocationManager::setSharedInstance(locations_);
    // The filter is a saved setting, so it is set back to 0 here; a test that wants another value
    // saves it after SetUp and before it builds its tab.
    NRConfig::saveGenderFilter(0);
    if (guideShown_) NRConfig::haveShownMapGuide();
    NRiPadMapViewController::registerWithPageFactory();
  }
  void TearDown() override {
    // nav_ can still be null when a test ends before startRoot. A map left on top is cleaned up
    // first, while the base fixture's objects are still there.
    if (nav_)
      if (auto map = std::dynamic_pointer_cast<NRiPadMapViewController>(nav_->topViewController()))
        map->cleanBeforePopViewController();
    DiscoveryUiFixture::TearDown();
    // The adapters are freed only after the base fixture has taken down its pages, and the
    // location manager they ran with is exchanged last.
    NRMapAroundTweetAdapter::freeInstance();
    NRMapAroundUserAdapter::freeInstance();
    NRLocationManager::setSharedInstance(previousLocations_);
    resetNearby();
    NRHallNearbyList::setMaker(nullptr);
  }
  static void resetNearby() {
    NRGetSurroundingUserListManager::setSharedManager(nullptr);
    NRAroundMsgManager::setSharedInstance(nullptr);
  }
  // User i stands i x 0.002 degrees north of here.
  static AnswerPacket nearbyUsers(int count) {
    AnswerPacket answer;
    std::vector<brisel::SimpleAccount> users;
    for (int i = 0; i < count; ++i) {
      brisel::SimpleAccount a = handler_test::wireAccount("near" + std::to_string(i), "附近的人" + std::to_string(i));
      // Genders run 0, 1, 2, 0 and so on, whatever filter was asked for. A client that filtered
      // the answer again would therefore lose users from the list.
      a.gender = static_cast<std::int8_t>(i % 3);
      a.lastLocatedLatitude = kHereLat + 2000 * i;
      a.lastLocatedLongitude = kHereLon;
      users.push_back(a);
    }
    handler_test::putList(answer, "surroundingUserList", users);
    // No further page is announced, so the list is complete after one answer.
    answer.body().set("hasMore", static_cast<std::int8_t>(0));
    brisel::GpsInf gps;
    gps.latitude = kHereLat;
    gps.longitude = kHereLon;
    answer.body().set("gpsInfo", gps);
    return answer;
  }
  // Messages near here; every third one without a place of its own.
  AnswerPacket nearbyMessages(int count) {
    auto list = timeline_ui_test::plainMessages(500, count);
    for (std::size_t i = 0; i < list.size(); ++i) {
      // With six messages, indexes 2 and 5 stay without a place. Index 1 gets latitude 39907717
      // and longitude 116390275, a little north and west of here.
      if (i % 3 == 2) continue;
      brisel::GpsInf g;
      g.latitude = kHereLat + 1500 * static_cast<std::int64_t>(i);
      g.longitude = kHereLon - 1000 * static_cast<std::int64_t>(i);
      list[i].gps = g;
    }
    auto answer = pageOf(list, {}, 0);
    return answer;
  }
  // Pending work is settled first so that a push has taken effect. The result is null when another
  // page is on top, which callers check before using it.
  std::shared_ptr<NRiPadMapViewController> shownMap() {
    settle();
    return std::dynamic_pointer_cast<NRiPadMapViewController>(nav_->topViewController());
  }
  // Clears the own published place from the map's side button's command and
  // waits until the map is gone.
  bool clearOwnPlaceAndWaitForPop(const std::shared_ptr<NRiPadMapViewController>& map) {
    // The reply is queued before the command is sent, so the server has an answer ready for it.
    enqueue("removeLocation", CommandReply::answer());
    map->removeUserLocation();
    return pumpUntil([&] {
      advance(0.1);
      settle();
      return nav_->topViewController() == major_;
    });
  }
  // Null unless the left side of the root page currently shows the hall, so it also serves as a
  // yes or no check.
  std::shared_ptr<NRBroadcastHallRootController> shownHall() const {
    return std::dynamic_pointer_cast<NRBroadcastHallRootController>(major_->leftSideView()->currentMsgView());
  }

  // Whether the map's first-use guide counts as shown before the test.
  bool guideShown_ = true;

  // Members are destroyed in reverse order, so the location manager and the service are released
  // before the server and the position source they were set up with.
  pf::geo::PositionSource::Scoped position_{pf::geo::PositionSetting::fix(39.906217, 116.3912757, 30)};
  nrtest::LocationServer lbsServer_{kLbsUser, kLbsPassword};
  std::shared_ptr<ZLBSService> sdk_;
  std::shared_ptr<NRLocationManager> locations_, previousLocations_;
};

TEST_F(HallToMapTest, NearbyUsersOpenOnTheMapWithTheirGenderFilter) {
  startRoot(pf::ui::kOrientationLandscapeLeft);
  pages_ = std::make_shared<RecordingPagesDelegate>();
  NRConfig::saveGenderFilter(2);
  enqueue("getSurroundingUserList", CommandReply::answer(nearbyUsers(7)));
  auto tab = host(NRHallAroundUserView::initWithFrame(Rect(72, 20, 480, 748), 6, pages_));
  ASSERT_TRUE(waitIdle(tab->pageView()));
  ASSERT_EQ(tab->currentSexFilter(), 2);
  // Taken once the list has loaded. The same count at the end proves that opening the map sent no
  // command at all.
  const std::size_t asked = server_.commands().size();
  touches_->tap(tab->butMap()->convertPointToView(Point{50, 20}, nullptr));
  auto map = shownMap();
  ASSERT_TRUE(map);
  // In these tests type 2 is a map of users and type 1 a map of messages. Entry 1 means it was
  // opened from a hall list, entry 3 around a point.
  EXPECT_EQ(map->dataType(), 2);
  EXPECT_EQ(map->mapEntry(), 1);
  EXPECT_EQ(map->gender(), 2);
  std::vector<std::string> ids;
  for (const auto& a : map->annotationArray()) {
    auto user = std::dynamic_pointer_cast<NRMapUserAnnotation>(a);
    ASSERT_TRUE(user);
    ids.push_back(user->account()->accountId().value_or(""));
  }
  // All seven users come across in the list's order, though the filter is 2 and their genders are
  // mixed. The filter is only handed on as the map's gender.
  EXPECT_EQ(ids, (std::vector<std::string>{"near0", "near1", "near2", "near3", "near4", "near5", "near6"}));
  EXPECT_DOUBLE_EQ(map->centerLatitude(), kHereLat / 1e6);
  EXPECT_DOUBLE_EQ(map->centerLongitude(), kHereLon / 1e6);
  advance(3.5);
  settle();
  std::size_t usersShown = 0;
  // Only user annotations are counted, so other annotations on the map do not disturb the result.
  // The map view is checked after 3.5 seconds, while annotationArray is already complete when the
  // map appears.
  for (const auto& a : map->mapView()->annotations()) usersShown += std::dynamic_pointer_cast<NRMapUserAnnotation>(a) ? 1 : 0;
  EXPECT_EQ(usersShown, 7u);
  EXPECT_EQ(server_.commands().size(), asked);
}

TEST_F(HallToMapTest, NearbyMessagesWithAPlaceOpenOnTheMap) {
  startRoot(pf::ui::kOrientationPortrait);
  pages_ = std::make_shared<RecordingPagesDelegate>();
  enqueue("getAroundMsgList", CommandReply::answer(nearbyMessages(6)));
  auto tab = host(NRHallAroundMsgView::initWithFrame(Rect(72, 20, 480, 1004), 6, pages_));
  ASSERT_TRUE(waitIdle(tab->pageView()));
  ASSERT_EQ(tab->pageView()->timelineView()->numberOfRowsInSection(0), 6);
  tab->btnActionMap();
  auto map = shownMap();
  ASSERT_TRUE(map);
  EXPECT_EQ(map->dataType(), 1);
  EXPECT_EQ(map->mapEntry(), 1);
  std::vector<std::int64_t> ids;
  for (const auto& a : map->annotationArray()) {
    auto message = std::dynamic_pointer_cast<NRMapTweetAnnotation>(a);
    ASSERT_TRUE(message);
    ids.push_back(message->msgRecord()->msgId());
  }
  // The ones without a place of their own are left out.
  EXPECT_EQ(ids, (std::vector<std::int64_t>{500, 499, 497, 496}));
}

TEST_F(HallToMapTest, ClearingTheOwnPlaceOnAHallListsMapSwitchesTheRootToTheHotTopicHall) {
  startRoot(pf::ui::kOrientationLandscapeLeft);
  pages_ = std::make_shared<RecordingPagesDelegate>();
  // Checked beforehand so that finding the hall later proves a switch and not just the starting
  // state.
  ASSERT_FALSE(shownHall());
  enqueue("getSurroundingUserList", CommandReply::answer(nearbyUsers(3)));
  auto tab = host(NRHallAroundUserView::initWithFrame(Rect(72, 20, 480, 748), 6, pages_));
  ASSERT_TRUE(waitIdle(tab->pageView()));
  tab->butMap()->sendActionsForControlEvents(pf::ui::kControlEventTouchUpInside);
  auto map = shownMap();
  ASSERT_TRUE(map);
  ASSERT_EQ(map->mapEntry(), 1);
  ASSERT_TRUE(clearOwnPlaceAndWaitForPop(map));
  auto hall = shownHall();
  ASSERT_TRUE(hall);
  EXPECT_EQ(hall->curShowType(), NRBroadcastHallRootController::getTypeByTabIndex(0));

  // A map around a point leaves the root page's left side as it is.
  major_->switchHomePage();
  advance(1);
  settle();
  ASSERT_FALSE(shownHall());
  // Unlike a map opened from a hall list, this one fetches its users itself and needs an answer
  // waiting.
  enqueue("getSurroundingUserList", CommandReply::answer(nearbyUsers(2)));
  major_->showMapViewAroundUserWithLatitude(kHereLat / 1e6, kHereLon / 1e6);
  advance(1);
  auto around = shownMap();
  ASSERT_TRUE(around);
  ASSERT_EQ(around->mapEntry(), 3);
  // The radar view goes away when the search is over; the place is cleared only then, so the two
  // commands do not overlap.
  ASSERT_TRUE(pumpUntil([&] {
    settle();
    return !around->radarView();
  }));
  ASSERT_TRUE(clearOwnPlaceAndWaitForPop(around));
  EXPECT_FALSE(shownHall());
}

// Runs the same setup without marking the guide as shown. The constructor is the right place,
// since it runs before SetUp.
class HallToMapFirstTimeTest : public HallToMapTest {
 protected:
  HallToMapFirstTimeTest() { guideShown_ = false; }
};

TEST_F(HallToMapFirstTimeTest, TheFirstMapComesAfterTheGuideAndTheNextOneStraightAway) {
  // The settings of an installation that never showed the guide.
  NRConfig::sharedInstance()->defaults()->removeObjectForKey("ShowMapUserGuide");
  ASSERT_TRUE(NRConfig::isNeedShowMapGuide());
  startRoot(pf::ui::kOrientationLandscapeLeft);
  enqueue("getSurroundingUserList", CommandReply::answer(nearbyUsers(2)));
  major_->showMapViewAroundUserWithLatitude(kHereLat / 1e6, kHereLon / 1e6);
  advance(1);
  settle();
  // The guide, made by the page factory, stands in front; the map waits.
  auto guide = std::dynamic_pointer_cast<NRMapUserGuideController>(major_->presentedViewController());
  ASSERT_TRUE(guide);
  EXPECT_EQ(nav_->topViewController(), major_);
  // The guide counts as shown as soon as it is presented, before its button is tapped.
  EXPECT_FALSE(NRConfig::isNeedShowMapGuide());
  // Close to the middle of the button, which is 287 by 62.
  touches_->tap(guide->tryButton()->convertPointToView({140, 30}, nullptr));
  advance(1);
  settle();
  EXPECT_FALSE(major_->presentedViewController());
  auto first = shownMap();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->dataType(), 2);
  EXPECT_EQ(first->mapEntry(), 3);
  ASSERT_TRUE(pumpUntil([&] {
    settle();
    return !first->radarView();
  }));
  first->onCloseButtonClicked();
  advance(1);
  settle();
  ASSERT_EQ(nav_->topViewController(), major_);

  // The next map is pushed at once.
  enqueue("getSurroundingUserList", CommandReply::answer(nearbyUsers(2)));
  major_->showMapViewAroundUserWithLatitude(kHereLat / 1e6, kHereLon / 1e6);
  advance(1);
  EXPECT_FALSE(major_->presentedViewController());
  auto second = shownMap();
  ASSERT_TRUE(second);
  // The first map is still held by its pointer, so its address cannot be reused and a different
  // pointer really means a new page.
  EXPECT_NE(second, first);
  ASSERT_TRUE(pumpUntil([&] {
    settle();
    return !second->radarView();
  }));
}

// From a portrait window the landscape-only guide turns the window to
// landscape and is drawn whole over the page; trying it turns the window
// back, and the map comes in portrait.
TEST_F(HallToMapFirstTimeTest, FromPortraitTheGuideTurnsTheWindowToLandscapeAndBack) {
  NRConfig::sharedInstance()->defaults()->removeObjectForKey("ShowMapUserGuide");
  startRoot(pf::ui::kOrientationPortrait);
  auto& app = pf::ui::Application::sharedApplication();
  // The root page's own layout, to compare after the round trip.
  auto layoutOfRoot = [&] {
    std::vector<Rect> frames{major_->view()->convertRectToView(major_->view()->bounds(), nullptr)};
    for (const auto& v : major_->view()->subviews()) frames.push_back(v->frame());
    return frames;
  };
  const auto before = layoutOfRoot();
  EXPECT_EQ(before.front(), Rect(0, 20, 768, 1004));
  enqueue("getSurroundingUserList", CommandReply::answer(nearbyUsers(2)));
  major_->showMapViewAroundUserWithLatitude(kHereLat / 1e6, kHereLon / 1e6);
  advance(1);
  settle();
  auto guide = std::dynamic_pointer_cast<NRMapUserGuideController>(major_->presentedViewController());
  ASSERT_TRUE(guide);
  EXPECT_EQ(app.statusBarOrientation(), pf::ui::kOrientationLandscapeLeft);
  EXPECT_EQ(window_->frame(), Rect(0, 0, 1024, 768));
  // The picture fills the page below the status bar, nothing of the page under it shows.
  EXPECT_EQ(guide->view()->frame(), Rect(0, 20, 1024, 748));
  EXPECT_EQ(guide->guideView()->convertRectToView(guide->guideView()->bounds(), nullptr), Rect(0, 20, 1024, 748));
  EXPECT_EQ(guide->tryButton()->convertRectToView(guide->tryButton()->bounds(), nullptr), Rect(645, 333, 287, 62));
  writeWindow("map_guide_from_portrait.png");

  touches_->tap(guide->tryButton()->convertPointToView({140, 30}, nullptr));
  advance(1);
  settle();
  EXPECT_FALSE(major_->presentedViewController());
  EXPECT_EQ(app.statusBarOrientation(), pf::ui::kOrientationPortrait);
  EXPECT_EQ(window_->frame(), Rect(0, 0, 768, 1024));
  auto map = shownMap();
  ASSERT_TRUE(map);
  EXPECT_EQ(map->view()->frame().size, (pf::gfx::Size{768, 1004}));
  ASSERT_TRUE(pumpUntil([&] {
    settle();
    return !map->radarView();
  }));
  writeWindow("map_after_guide_portrait.png");
  map->onCloseButtonClicked();
  advance(1);
  settle();
  ASSERT_EQ(nav_->topViewController(), major_);
  // Compared only after the map has been closed, so it covers both turns of the window as well as
  // the push and the pop.
  EXPECT_EQ(layoutOfRoot(), before);
  writeWindow("root_after_guide_portrait.png");
}

}  // namespace
}  // namespace discovery_ui_test
