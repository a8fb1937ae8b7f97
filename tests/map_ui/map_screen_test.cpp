// The map page against the loopback servers: the four entry modes, the
// locate chain, supplied lists, failures by code, the framing squares, the
// zoom limit, the toolbar commands, the centre button, the panel beside the
// map, the trip and closing; rendered in both orientations.
#include "MapScreenTestSupport.h"

#include <algorithm>
#include <optional>

#include "app_shell_ui/NRPageFactory.h"
#include "app_shell_ui/NRRightSideView.h"
#include "map/NRMapPicTweetAnnotation.h"
#include "pf/ui/Layer.h"
#include "foundation/AccountRecords.h"
#include "foundation/MessageRecords.h"
#include "map/NRMapEventBlockButton.h"
#include "map/NRMapTravelDestAnnotation.h"
#include "map/NRMapTweetAnnotation.h"
#include "map/NRMapUserAnnotation.h"
#include "map/NRSimpleAnnotation.h"
#include "map_ui/NRMapAircraftView.h"
#include "map_ui/NRMapNeighbourList.h"
#include "map_ui/NRMapToolbar.h"
#include "map_ui/NRMapToolbarExt.h"
#include "map_ui/NRRadarView.h"
#include "pf/core/Bundle.h"
#include "pf/map/AnnotationView.h"
#include "pf/ui/AlertView.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"
#include "pictures_ui/NRRawImageView.h"

namespace map_screen_test {
namespace {

bool isUser(const std::shared_ptr<pf::map::Annotation>& a) { return bool(std::dynamic_pointer_cast<NRMapUserAnnotation>(a)); }
bool isPin(const std::shared_ptr<pf::map::Annotation>& a) { return bool(std::dynamic_pointer_cast<NRSimpleAnnotation>(a)); }
std::string text(const char* key) { return pf::core::Bundle::mainBundle()->localizedStringForKey(key, ""); }

// The side of the fitted square, in metres, from the shown latitude span.
double shownSideMetres(const pf::map::MapView& map) {
  const auto r = map.region();
  const auto top = pf::map::mapPointForCoordinate({r.center.latitude + r.span.latitudeDelta / 2, r.center.longitude});
  const auto bottom = pf::map::mapPointForCoordinate({r.center.latitude - r.span.latitudeDelta / 2, r.center.longitude});
  return (bottom.y - top.y) / pf::map::mapPointsPerMeterAtLatitude(r.center.latitude);
}

TEST_F(MapScreenTest, AroundAPointAsksInTruncatedMillionthsAndShowsDockedUsers) {
  server_.enqueue(CommandReply::answer(usersAround(12)));
  auto map = NRiPadMapViewController::initWithDataType(2, 39.9150009, 116.4040019);
  EXPECT_EQ(map->mapEntry(), 3);
  open(map);
  ASSERT_TRUE(map->radarView());
  EXPECT_TRUE(map->radarView()->isAnimating());
  EXPECT_EQ(map->toolbar()->annotationType(), 1);
  ASSERT_TRUE(waitQueryEnd());
  ASSERT_TRUE(server_.waitForCommands(1));
  EXPECT_EQ(commandName(0), "getSurroundingUserList");
  EXPECT_EQ(commandBody(0).int64("latitude"), 39915000);
  EXPECT_EQ(commandBody(0).int64("longitude"), 116404001);
  EXPECT_EQ(annotationsOf(isUser), 12u);
  EXPECT_EQ(annotationsOf(isPin), 1u);  // the red centre pin
  EXPECT_FALSE(map->maskView());
  // Docked: every user sits on a dock of its own.
  std::vector<std::pair<double, double>> seen;
  for (const auto& a : map->mapView()->annotations()) {
    if (!isUser(a)) continue;
    const auto c = a->coordinate();
    for (const auto& s : seen) EXPECT_FALSE(s.first == c.latitude && s.second == c.longitude);
    seen.emplace_back(c.latitude, c.longitude);
  }
  // Twelve users fit the 3 km square.
  EXPECT_NEAR(shownSideMetres(*map->mapView()), 3000, 30);
  EXPECT_TRUE(map->toolbar()->isUserInteractionEnabled());
  writeWindow("map_screen_users_landscape.png");
}

TEST_F(MapScreenTest, LocateChainSendsTheBlockAndPinsTheFoundPlace) {
  lbsServer_.enqueue(nrtest::LocationAnswer::position());
  server_.enqueue(CommandReply::answer(messagesAround(10, true)));
  auto map = NRiPadMapViewController::initWithDataType(1);
  open(map, 1);
  EXPECT_TRUE(map->isRelocating());
  EXPECT_FALSE(map->toolbar()->isUserInteractionEnabled());
  EXPECT_FALSE(map->toolbarExt()->isUserInteractionEnabled());
  ASSERT_TRUE(waitFor([&] { return server_.commandCount() >= 1; }));
  ASSERT_TRUE(waitFor([&] { return !map->isRelocating(); }));
  EXPECT_EQ(commandName(0), "getAroundMsgList");
  const auto block = service()->LBSGetEncryptData();
  ASSERT_TRUE(block);
  EXPECT_EQ(commandBody(0).bytes("lbsData"), qor::Bytes(block->begin(), block->end()));
  EXPECT_DOUBLE_EQ(map->userLocation().latitude, 39.915);
  EXPECT_DOUBLE_EQ(map->userLocation().longitude, 116.404);
  EXPECT_EQ(annotationsOf(isPin), 1u);
  EXPECT_EQ(map->mapView()->annotations().size(), 11u);
  EXPECT_TRUE(map->toolbar()->isUserInteractionEnabled());
  // Picture messages pop up one after another, every 5 seconds.
  ASSERT_FALSE(map->revolverAnnotations().empty());
  EXPECT_FALSE(map->lastPopUpView());
  advance(5.01);
  auto first = map->lastPopUpView();
  ASSERT_TRUE(first);
  advance(5.0);
  if (map->revolverAnnotations().size() > 1) {
    EXPECT_NE(map->lastPopUpView(), first);
  }
  writeWindow("map_screen_pictures_portrait.png");
}

TEST_F(MapScreenTest, SuppliedListsAreCappedAtAHundredAndAskNothing) {
  // 150 messages of which 120 carry their own place: the first 100 positioned.
  auto list = std::make_shared<NRMapNeighbourList>();
  for (int i = 0; i < 150; ++i) {
    auto r = std::make_shared<NRDataMsgRecord>();
    r->setMsgId(1000 + i);
    r->setContent(std::string("附近的消息"));
    if (i % 5 != 4) {
      auto g = std::make_shared<NRDataGpsInfo>();
      g->setLatitude(static_cast<std::int64_t>((kLat + 0.0001 * (i % 13)) * 1e6));
      g->setLongitude(static_cast<std::int64_t>((kLon + 0.0001 * (i % 7)) * 1e6));
      r->setGpsInfo(g);
    }
    list->records.push_back(r);
  }
  auto where = std::make_shared<NRDataGpsInfo>();
  where->setLatitude(39915000);
  where->setLongitude(116404000);
  NRScreenRequest request;
  request.kind = NRScreenKind::Map;
  request.dataType = 1;
  request.neighbours = list;
  request.location = where;
  NRiPadMapViewController::registerWithPageFactory();
  auto map = std::dynamic_pointer_cast<NRiPadMapViewController>(NRPageFactory::makeScreen(request));
  ASSERT_TRUE(map);
  EXPECT_EQ(map->mapEntry(), 1);
  EXPECT_EQ(map->tweetType(), 0);
  ASSERT_EQ(map->annotationArray().size(), 100u);
  // The hundredth positioned record is the 124th of the list.
  auto last = std::dynamic_pointer_cast<NRMapTweetAnnotation>(map->annotationArray().back());
  EXPECT_EQ(last->msgRecord()->msgId(), 1000 + 123);
  open(map);
  EXPECT_TRUE(map->radarView());
  advance(2.9);
  EXPECT_TRUE(map->radarView());
  advance(0.2);
  EXPECT_FALSE(map->radarView());
  settle();
  EXPECT_EQ(server_.commandCount(), 0u);
  EXPECT_EQ(map->mapView()->annotations().size(), 101u);

  // 101 users: the first 100.
  auto users = std::make_shared<NRMapNeighbourList>();
  for (int i = 0; i < 101; ++i) {
    auto a = std::make_shared<NRDataSimpleAccount>();
    a->setAccountId("u" + std::to_string(i));
    users->accounts.push_back(a);
  }
  request.dataType = 2;
  request.neighbours = users;
  request.gender = 2;
  auto userMap = std::dynamic_pointer_cast<NRiPadMapViewController>(NRPageFactory::makeScreen(request));
  ASSERT_TRUE(userMap);
  EXPECT_EQ(userMap->annotationArray().size(), 100u);
  EXPECT_EQ(userMap->gender(), 2);
}

TEST_F(MapScreenTest, ASuppliedListWithoutAPlaceOpensWhereItsPeopleAre) {
  NRiPadMapViewController::registerWithPageFactory();
  // Users spread around the test place; the list came with no place, or with
  // the null island of an unknown one.
  auto users = std::make_shared<NRMapNeighbourList>();
  for (int i = 0; i < 6; ++i) {
    auto a = std::make_shared<NRDataSimpleAccount>();
    a->setAccountId("near" + std::to_string(i));
    a->setLastLocatedLatitude(static_cast<std::int64_t>((kLat - 0.002 + 0.0008 * i) * 1e6));
    a->setLastLocatedLongitude(static_cast<std::int64_t>((kLon + 0.003 - 0.0012 * i) * 1e6));
    users->accounts.push_back(a);
  }
  auto nowhere = std::make_shared<NRDataGpsInfo>();
  struct Case {
    const char* name;
    std::shared_ptr<NRDataGpsInfo> location;
  };
  for (const Case& c : {Case{"no place", nullptr}, Case{"0, 0", nowhere}}) {
    SCOPED_TRACE(c.name);
    NRScreenRequest request;
    request.kind = NRScreenKind::Map;
    request.dataType = 2;
    request.neighbours = users;
    request.location = c.location;
    auto map = std::dynamic_pointer_cast<NRiPadMapViewController>(NRPageFactory::makeScreen(request));
    ASSERT_TRUE(map);
    EXPECT_NEAR(map->centerLatitude(), kLat, 0.0005);
    EXPECT_NEAR(map->centerLongitude(), kLon, 0.0005);
    open(map);
    advance(3.2);
    settle();
    EXPECT_EQ(server_.commandCount(), 0u);
    // Every user's pin is on the map as it opens.
    const auto shown = map->mapView()->annotationsInMapRect(map->mapView()->visibleMapRect());
    EXPECT_EQ(std::count_if(shown.begin(), shown.end(),
                            [](const auto& a) { return bool(std::dynamic_pointer_cast<NRMapUserAnnotation>(a)); }),
              6);
  }
}

TEST_F(MapScreenTest, SinglePositionPinAndASecondLinkReplacingIt) {
  server_.enqueue(CommandReply::answer(usersAround(3)));
  auto map = NRiPadMapViewController::initWithLatitude(30.2741, 120.1551);
  EXPECT_EQ(map->dataType(), 2);
  open(map);
  ASSERT_TRUE(waitQueryEnd());
  // The page opened for one place lists the users around it.
  EXPECT_EQ(commandName(0), "getSurroundingUserList");
  EXPECT_EQ(commandBody(0).int64("latitude"), 30274100);
  auto guest = map->guestAnnotation();
  ASSERT_TRUE(guest);
  EXPECT_EQ(guest->type(), 2);
  EXPECT_FALSE(guest->title());
  map->addPoiObjectWithLaitude(31.2304, 121.4737);
  auto second = map->guestAnnotation();
  EXPECT_NE(second, guest);
  const auto& on = map->mapView()->annotations();
  EXPECT_EQ(std::count(on.begin(), on.end(), std::static_pointer_cast<pf::map::Annotation>(guest)), 0);
  EXPECT_EQ(std::count(on.begin(), on.end(), std::static_pointer_cast<pf::map::Annotation>(second)), 1);
  EXPECT_DOUBLE_EQ(map->centerLatitude(), 31.2304);
}

TEST_F(MapScreenTest, FailuresByCode) {
  server_.enqueue(CommandReply::answer(AnswerPacket().ret(5)));
  auto map = NRiPadMapViewController::initWithDataType(2, kLat, kLon);
  open(map);
  ASSERT_TRUE(waitQueryEnd());
  EXPECT_EQ(tip(), text("str_net_error_retry"));
  EXPECT_TRUE(map->toolbar()->isUserInteractionEnabled());

  struct Case {
    std::int32_t code;
    bool relocate;
    const char* tip;  // null: none
    bool alert;
  };
  const std::vector<Case> cases{
      {-10002, false, "str_net_over_time_retry", false}, {-1, false, "str_net_error_retry", false},
      {-4005, true, nullptr, false},                     {-4004, true, "str_no_location_error", false},
      {-4003, true, "str_no_location_error", false},     {-4002, true, "str_no_location_error", false},
      {-4001, true, nullptr, true},                      {-4000, true, nullptr, true},
      {-7, true, "str_net_error_retry", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    NRTipsView::shareInstance()->labelInfo()->setText("-");
    if (auto alert = pf::ui::AlertView::visibleAlert()) alert->dismissWithClickedButtonIndex(0, false);
    if (c.relocate)
      map->relocateFailed(c.code);
    else
      map->refreshAroundAnnotationsFailed(c.code);
    EXPECT_EQ(tip(), c.tip ? text(c.tip) : std::string("-"));
    auto alert = pf::ui::AlertView::visibleAlert();
    EXPECT_EQ(bool(alert), c.alert);
    if (alert) {
      EXPECT_EQ(alert->title(), text("str_location_error"));
    }
    advance(2);
  }
  // A refused locate, end to end: the alert and no list request.
  pf::geo::PositionSource::Scoped denied(pf::geo::PositionSetting::denied());
  if (auto alert = pf::ui::AlertView::visibleAlert()) alert->dismissWithClickedButtonIndex(0, false);
  const std::size_t sent = server_.commandCount();
  map->relocateBtnClicked();
  ASSERT_TRUE(waitFor([&] { return !map->isRelocating(); }));
  EXPECT_TRUE(pf::ui::AlertView::visibleAlert());
  EXPECT_EQ(server_.commandCount(), sent);
}

// No place can be had for the device: after the tip has gone, the map still
// says so in its middle, in both orientations, until a new locate finds one.
TEST_F(MapScreenTest, AnUnknownPlaceIsSaidOnTheMapUntilOneIsFound) {
  for (int orientation : {1, 3}) {
    SCOPED_TRACE(orientation);
    std::optional<pf::geo::PositionSource::Scoped> unknown(std::in_place, pf::geo::PositionSetting::unavailable());
    const std::size_t sent = server_.commandCount();
    auto map = NRiPadMapViewController::initWithDataType(2);
    open(map, orientation);
    ASSERT_TRUE(waitFor([&] { return !map->isRelocating(); }));
    EXPECT_EQ(server_.commandCount(), sent);  // nothing to ask around
    advance(3);  // the tip is gone
    auto label = map->unknownPlaceLabel();
    ASSERT_TRUE(label);
    ASSERT_EQ(label->superview(), map->view());
    EXPECT_FALSE(label->isHidden());
    EXPECT_EQ(label->text(), text("str_location_error"));
    EXPECT_FALSE(label->text().empty());
    const auto page = map->view()->bounds();
    EXPECT_NEAR(label->center().x, page.midX(), 1);
    EXPECT_NEAR(label->center().y, page.midY(), 1);
    // Above the map, so that it is seen.
    const auto& subviews = map->view()->subviews();
    const auto at = [&](const std::shared_ptr<pf::ui::View>& v) { return std::find(subviews.begin(), subviews.end(), v) - subviews.begin(); };
    EXPECT_GT(at(label), at(map->mapView()));
    writeWindow(std::string("map_screen_unknown_place_") + (orientation == 1 ? "portrait" : "landscape") + ".png");

    // A place found: the word goes.
    unknown.reset();
    lbsServer_.enqueue(nrtest::LocationAnswer::position());
    server_.enqueue(CommandReply::answer(usersAround(3)));
    map->relocateBtnClicked();
    EXPECT_EQ(label->superview(), nullptr);
    ASSERT_TRUE(waitFor([&] { return !map->isRelocating(); }));
    ASSERT_TRUE(waitQueryEnd());
    EXPECT_EQ(label->superview(), nullptr);
    EXPECT_EQ(annotationsOf(isUser), 3u);
  }
}

TEST_F(MapScreenTest, FramingPicksTheLargestSquareHoldingFewEnough) {
  server_.enqueue(CommandReply::answer(usersAround(0)));
  auto map = NRiPadMapViewController::initWithDataType(2, kLat, kLon);
  open(map);
  ASSERT_TRUE(waitQueryEnd());
  // Users at a distance north of the centre (inside the given squares).
  auto place = [&](int count, double metres) {
    for (int i = 0; i < count; ++i) {
      auto a = std::make_shared<NRDataSimpleAccount>();
      a->setAccountId("f" + std::to_string(i));
      a->setLastLocatedLatitude(static_cast<std::int64_t>((kLat + metres / 111320.0) * 1e6));
      a->setLastLocatedLongitude(static_cast<std::int64_t>((kLon + 0.000001 * i) * 1e6));
      map->mapView()->addAnnotation(NRMapUserAnnotation::initWithAccount(a));
    }
  };
  struct Case {
    const char* name;
    int inner, innerMetres;  // users near the centre
    int outer, outerMetres;  // users further out
    double side;
  };
  const std::vector<Case> cases{
      {"45 fit 3 km", 44, 10, 0, 0, 3000},
      {"60 in 1.5 km, 30 in 1 km", 30, 300, 30, 600, 1000},
      {"46 in 3 km, 45 in 1.5 km", 45, 10, 1, 1200, 1500},
      {"50 at 10 m: 100 m", 50, 10, 0, 0, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    map->mapView()->removeAnnotations(map->mapView()->annotations());
    place(c.inner, c.innerMetres);
    place(c.outer, c.outerMetres);
    map->adjustMapRegion();
    advance(1);
    EXPECT_NEAR(shownSideMetres(*map->mapView()), c.side, c.side * 0.01);
  }
}

TEST_F(MapScreenTest, PinchingPastTheWidestSpanSnapsBackAroundTheQueryCentre) {
  server_.enqueue(CommandReply::answer(usersAround(3)));
  auto map = NRiPadMapViewController::initWithDataType(2, kLat, kLon);
  open(map);
  ASSERT_TRUE(waitQueryEnd());
  EXPECT_DOUBLE_EQ(map->maxLongitudeDelta(), 84.375);
  // Zoomed far out around another place: back to the widest span around the query centre.
  map->mapView()->setRegion({{20, 100}, {60, 100}}, false);
  advance(1);
  const double widest = map->mapView()->region().span.longitudeDelta;
  EXPECT_NEAR(widest, 84.375, 10);
  EXPECT_NEAR(map->mapView()->region().center.latitude, kLat, 1e-6);
  EXPECT_NEAR(map->mapView()->region().center.longitude, kLon, 1e-6);
  // A real pinch out, away from the centre.
  map->mapView()->setRegion({{kLat, kLon}, {20, 20}}, false);
  advance(1);
  touches_->pinch(map->mapView()->convertPointToView({700, 300}, nullptr), 300, 60);
  advance(1);
  EXPECT_NEAR(map->mapView()->region().span.longitudeDelta, widest, 1e-6);
  EXPECT_NEAR(map->mapView()->region().center.latitude, kLat, 1e-6);
  EXPECT_NEAR(map->mapView()->region().center.longitude, kLon, 1e-6);
  // Narrower spans stay as they are.
  map->mapView()->setRegion({{kLat + 1, kLon + 1}, {10, 10}}, false);
  advance(1);
  EXPECT_NEAR(map->mapView()->region().center.latitude, kLat + 1, 1e-6);
}

TEST_F(MapScreenTest, ToolbarCommandsQueryAroundTheMapCentreUnlessTravelling) {
  server_.enqueue(CommandReply::answer(usersAround(4)));
  auto map = NRiPadMapViewController::initWithDataType(2, kLat, kLon);
  open(map);
  ASSERT_TRUE(waitQueryEnd());
  map->mapView()->setCenterCoordinate({kLat + 0.01, kLon + 0.02}, false);
  advance(1);
  // To messages: the message adapter asks around the new centre.
  server_.enqueue(CommandReply::answer(messagesAround(5, false, kLat + 0.01, kLon + 0.02)));
  map->annotationTypeChanged(0);
  EXPECT_EQ(map->dataType(), 1);
  EXPECT_TRUE(map->radarView());
  EXPECT_TRUE(map->mapView()->annotations().empty());
  ASSERT_TRUE(waitQueryEnd());
  EXPECT_EQ(commandName(1), "getAroundMsgList");
  EXPECT_EQ(commandBody(1).int64("latitude"), static_cast<std::int64_t>((kLat + 0.01) * 1e6));
  EXPECT_DOUBLE_EQ(map->centerLatitude(), kLat + 0.01);
  // The filter drop-down opens in the page.
  map->filterBtnClicked();
  EXPECT_TRUE(map->toolbar()->modalView()->superview());
  map->toolbar()->dismissGenderSelectionModalView();
  // While the plane is not idle every command does nothing.
  map->paperAircraft()->setMode(NRMapAircraftView::kArmed);
  const std::size_t sent = server_.commandCount();
  map->annotationTypeChanged(1);
  map->tweetTypeChanged(0);
  map->genderTypeChanged(1);
  map->refreshBtnClicked();
  map->relocateBtnClicked();
  settle();
  EXPECT_EQ(server_.commandCount(), sent);
  EXPECT_EQ(map->dataType(), 1);
  map->paperAircraft()->setMode(0);
}

TEST_F(MapScreenTest, CentreButtonAfterAMoveRefreshesThere) {
  server_.enqueue(CommandReply::answer(usersAround(2)));
  auto map = NRiPadMapViewController::initWithDataType(2, kLat, kLon);
  open(map);
  ASSERT_TRUE(waitQueryEnd());
  advance(3);
  EXPECT_FALSE(map->centerButton()->superview());
  touches_->pan(map->mapView()->convertPointToView({500, 400}, nullptr),
                map->mapView()->convertPointToView({400, 300}, nullptr));
  advance(0.6);
  ASSERT_TRUE(map->centerButton()->superview());
  EXPECT_NEAR(map->centerView()->alpha(), 1, 1e-9);
  EXPECT_TRUE(map->isCenterTimerRunning());
  advance(2.0);
  EXPECT_FALSE(map->centerButton()->superview());
  // Move again and tap it: a query around the new centre.
  touches_->pan(map->mapView()->convertPointToView({500, 400}, nullptr),
                map->mapView()->convertPointToView({560, 450}, nullptr));
  advance(0.6);
  ASSERT_TRUE(map->centerButton()->superview());
  server_.enqueue(CommandReply::answer(usersAround(2)));
  touches_->tap(map->centerButton()->convertPointToView({40, 40}, nullptr));
  ASSERT_TRUE(server_.waitForCommands(2));
  EXPECT_NEAR(map->centerLatitude(), map->mapView()->centerCoordinate().latitude, 1e-9);
  ASSERT_TRUE(waitQueryEnd());
}

TEST_F(MapScreenTest, MessageTapOpensThePanelBesideAShrunkMap) {
  server_.enqueue(CommandReply::answer(messagesAround(6, false)));
  auto map = NRiPadMapViewController::initWithDataType(1, kLat, kLon);
  open(map, 1);
  ASSERT_TRUE(waitQueryEnd());
  auto tweet = map->mapView()->annotations().back();
  auto record = std::dynamic_pointer_cast<NRMapAnnotation>(tweet);
  ASSERT_TRUE(record);
  std::shared_ptr<NRDataMsgRecord> msg;
  if (auto t = std::dynamic_pointer_cast<NRMapTweetAnnotation>(tweet)) msg = t->msgRecord();
  if (auto t = std::dynamic_pointer_cast<NRMapPicTweetAnnotation>(tweet)) msg = t->msgRecord();
  ASSERT_TRUE(msg);
  const double before = map->mapView()->region().span.longitudeDelta;
  map->msgRecordClicked(msg, tweet);
  EXPECT_EQ(map->showMode(), 1);
  EXPECT_DOUBLE_EQ(map->maxLongitudeDelta(), 42.175);
  EXPECT_EQ(map->mapView()->frame().size.width, 544);
  EXPECT_EQ(map->closeButton()->alpha(), 0);
  EXPECT_EQ(map->paperAircraft()->alpha(), 0);
  // Portrait: centred a quarter span east of the message.
  EXPECT_NEAR(map->mapView()->centerCoordinate().longitude, tweet->coordinate().longitude + 0.25 * before, 1e-6);
  ASSERT_TRUE(map->existingRightSide());
  advance(1);
  writeWindow("map_screen_panel_portrait.png");
  // A second tap leaves the shrunk map as it is (the centring's region
  // change clears the panel's changing mark again).
  map->msgRecordClicked(msg, tweet);
  advance(1);
  EXPECT_FALSE(map->isRightSideViewChanging());
  EXPECT_EQ(map->showMode(), 1);
  EXPECT_EQ(map->mapView()->frame().size.width, 544);
  pf::core::NotificationCenter::defaultCenter().post(kNotificationRightRemoved);
  advance(1);
  EXPECT_EQ(map->showMode(), 0);
  EXPECT_EQ(map->mapView()->frame().size.width, 768);
  EXPECT_DOUBLE_EQ(map->maxLongitudeDelta(), 61.875);
  EXPECT_EQ(map->closeButton()->alpha(), 1);
}

TEST_F(MapScreenTest, TripPressReleaseFlickLandAndRefreshAtTheDestination) {
  lbsServer_.enqueue(nrtest::LocationAnswer::position());
  server_.enqueue(CommandReply::answer(usersAround(6)));
  auto map = NRiPadMapViewController::initWithDataType(2);
  open(map);
  ASSERT_TRUE(waitFor([&] { return !map->isRelocating(); }));
  advance(3);
  const std::size_t shown = map->mapView()->annotations().size();
  ASSERT_EQ(shown, 7u);
  auto plane = map->paperAircraft();
  const Point at = plane->convertPointToView({48, 32}, nullptr);

  // Press and let go: the annotations come back, the map is square again.
  int id = touches_->down(at);
  EXPECT_EQ(plane->mode(), NRMapAircraftView::kPressed);
  EXPECT_FALSE(map->shouldAutorotateToInterfaceOrientation(1));
  EXPECT_EQ(map->toolbar()->alpha(), 0);
  advance(0.25);
  EXPECT_TRUE(map->mapView()->annotations().empty());
  touches_->up(id);
  advance(1.0);
  EXPECT_EQ(map->mapView()->annotations().size(), shown);
  EXPECT_EQ(plane->mode(), 0);
  EXPECT_TRUE(map->shouldAutorotateToInterfaceOrientation(1));
  EXPECT_EQ(map->mapView()->layer()->cornerRadius(), 0);
  EXPECT_EQ(map->mapView()->frame(), Rect(0, 0, 1024, 748));
  EXPECT_FALSE(map->maskView());

  // Press, wait for the porthole, flick left: the trip from the found place.
  server_.enqueue(CommandReply::answer(tripAnswer(30259000, 120149000)));
  server_.enqueue(CommandReply::answer(usersAround(5, 30.259, 120.149)));
  id = touches_->down(at);
  advance(0.8);
  ASSERT_EQ(plane->mode(), NRMapAircraftView::kArmed);
  advance(0.125);
  touches_->move(id, {at.x - 40, at.y - 10});
  touches_->up(id);
  ASSERT_TRUE(server_.waitForCommands(2));
  EXPECT_EQ(commandName(1), "blowMsg");
  auto params = commandBody(1).stringMap("params").value_or(qor::StringMap{});
  // The flick's time runs from the touch that began it (0.925 s, truncated to milliseconds).
  EXPECT_NEAR(std::atoi(params["time"].c_str()), 925, 1);
  params.erase("time");
  EXPECT_EQ(params, (qor::StringMap{{"lat", "39915000"}, {"lon", "116404000"}, {"strength", "41"}}));
  ASSERT_TRUE(waitFor([&] { return server_.commandCount() >= 3; }));
  EXPECT_EQ(commandBody(2).int64("latitude"), 30259000);
  // The destination card, and the list around it once the plane landed.
  ASSERT_TRUE(waitFor([&] {
    advance(0.1);
    return plane->mode() == 0;
  }));
  EXPECT_DOUBLE_EQ(map->centerLatitude(), 30.259);
  EXPECT_EQ(annotationsOf([](const auto& a) { return bool(std::dynamic_pointer_cast<NRMapTravelDestAnnotation>(a)); }),
            1u);
  EXPECT_EQ(annotationsOf(isUser), 5u);
  EXPECT_EQ(map->mapView()->layer()->cornerRadius(), 0);
  EXPECT_EQ(map->mapView()->frame(), Rect(0, 0, 1024, 748));
  // The map's layer is at the bottom again, the plane's right above it.
  ASSERT_GE(map->view()->layer()->sublayers().size(), 2u);
  EXPECT_EQ(map->view()->layer()->sublayers()[0], map->mapView()->layer());
  EXPECT_EQ(map->view()->layer()->sublayers()[1], plane->layer());
  EXPECT_EQ(map->toolbar()->alpha(), 1);
  writeWindow("map_screen_trip_landscape.png");
  // Without a pan: the map shows the destination's ground and every view
  // stands on its annotation's point.
  EXPECT_NEAR(map->mapView()->region().center.latitude, 30.259, 1e-6);
  EXPECT_NEAR(map->mapView()->region().center.longitude, 120.149, 1e-6);
  EXPECT_EQ(map->mapView()->bounds().size, (pf::gfx::Size{1024, 748}));
  for (const auto& a : map->mapView()->annotations()) {
    auto v = map->mapView()->viewForAnnotation(a);
    ASSERT_TRUE(v);
    const Point p = map->mapView()->convertCoordinateToPoint(a->coordinate());
    EXPECT_NEAR(v->center().x, p.x + v->centerOffset().x, 0.5);
    EXPECT_NEAR(v->center().y, p.y + v->centerOffset().y, 0.5);
  }

  // A failed trip lands the plane and says so; the map stays empty.
  server_.enqueue(CommandReply::answer(AnswerPacket().ret(4)));
  id = touches_->down(at);
  advance(0.8);
  touches_->move(id, {at.x - 40, at.y});
  touches_->up(id);
  ASSERT_TRUE(waitFor([&] {
    advance(0.1);
    return plane->mode() == 0;
  }));
  EXPECT_EQ(tip(), text("str_travel_failed"));
  EXPECT_TRUE(map->mapView()->annotations().empty());
}

// The page turns no way while the plane flies; a turn of the device then
// (Ctrl+R) is made once it has landed, and one turned back is not.
TEST_F(MapScreenTest, ATurnDuringTheFlightIsMadeOnceThePlaneHasLanded) {
  struct Case {
    int from;
    int turns;
    int landed;
  } cases[] = {{3, 1, 1}, {1, 1, 3}, {3, 2, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "from " << c.from << ", " << c.turns << " turn(s)");
    server_.enqueue(CommandReply::answer(usersAround(2)));
    auto map = NRiPadMapViewController::initWithDataType(2, kLat, kLon);
    open(map, c.from);
    ASSERT_TRUE(waitQueryEnd());
    server_.enqueue(CommandReply::answer(tripAnswer(30259000, 120149000)));
    server_.enqueue(CommandReply::answer(usersAround(5, 30.259, 120.149)));
    auto plane = map->paperAircraft();
    const Point at = plane->convertPointToView({48, 32}, nullptr);
    const int id = touches_->down(at);
    advance(0.8);
    touches_->move(id, {at.x - 40, at.y - 10});
    touches_->up(id);
    advance(0.5);
    ASSERT_NE(plane->mode(), 0);
    int device = c.from;
    for (int i = 0; i < c.turns; ++i) {
      device = device <= 2 ? 3 : 1;
      EXPECT_FALSE(pf::ui::ViewController::deviceDidTurnToOrientation(device, 0));
    }
    EXPECT_EQ(pf::ui::Application::sharedApplication().statusBarOrientation(), c.from);
    ASSERT_TRUE(waitFor([&] {
      advance(0.1);
      return plane->mode() == 0;
    }));
    settle();
    EXPECT_EQ(pf::ui::Application::sharedApplication().statusBarOrientation(), c.landed);
    const bool portrait = c.landed <= 2;
    EXPECT_EQ(map->mapView()->frame(), Rect(0, 0, portrait ? 768 : 1024, portrait ? 1004 : 748));
    EXPECT_TRUE(map->shouldAutorotateToInterfaceOrientation(1));
  }
}

TEST_F(MapScreenTest, BackgroundMidFlightRestoresTheIdleLayout) {
  server_.enqueue(CommandReply::answer(usersAround(2)));
  server_.enqueue(CommandReply::stalled());
  auto map = NRiPadMapViewController::initWithDataType(2, kLat, kLon);
  open(map);
  ASSERT_TRUE(waitQueryEnd());
  auto plane = map->paperAircraft();
  const Point at = plane->convertPointToView({48, 32}, nullptr);
  const int id = touches_->down(at);
  advance(0.8);
  touches_->move(id, {at.x - 40, at.y});
  touches_->up(id);
  advance(1.2);
  EXPECT_NE(plane->mode(), 0);
  map->serviceDidEnterBackGround();
  EXPECT_EQ(plane->mode(), 0);
  EXPECT_FALSE(map->radarView());
  EXPECT_FALSE(map->maskView());
  EXPECT_EQ(map->mapView()->layer()->cornerRadius(), 0);
  EXPECT_EQ(map->mapView()->frame(), Rect(0, 0, 1024, 748));
  EXPECT_EQ(plane->frame().origin, Point(1024 - 130, 748 - 200));
  EXPECT_TRUE(map->shouldAutorotateToInterfaceOrientation(1));
  EXPECT_EQ(map->view()->subviews().front(), map->mapView());
  EXPECT_EQ(map->view()->layer()->sublayers().front(), map->mapView()->layer());
}

TEST_F(MapScreenTest, ClosingAndClearingTheOwnPlacePopThePage) {
  server_.enqueue(CommandReply::answer(usersAround(2)));
  auto map = NRiPadMapViewController::initWithDataType(2, kLat, kLon);
  open(map);
  ASSERT_TRUE(waitQueryEnd());
  server_.enqueue(CommandReply::answer());
  map->removeUserLocation();
  ASSERT_TRUE(waitFor([&] { return nav_->topViewController() != map; }));
  EXPECT_EQ(commandName(1), "removeLocation");
  EXPECT_EQ(tip(), text("str_clear_address_success"));
  EXPECT_TRUE(map->mapView()->annotations().empty());
  // The shared adapters went with it.
  EXPECT_FALSE(map->aroundAdapter());

  // The close button.
  server_.enqueue(CommandReply::answer(usersAround(2)));
  auto second = NRiPadMapViewController::initWithDataType(2, kLat, kLon);
  nav_->pushViewController(second, false);
  map_ = second;
  advance(0.1);
  ASSERT_TRUE(waitFor([&] { return !second->radarView(); }));
  touches_->tap(second->closeButton()->convertPointToView({20, 20}, nullptr));
  advance(1);
  EXPECT_NE(nav_->topViewController(), second);
}

TEST_F(MapScreenTest, PictureMessageTapOpensThePagerAtItsPlaceInTheList) {
  server_.enqueue(CommandReply::answer(messagesAround(6, true)));
  auto map = NRiPadMapViewController::initWithDataType(1, kLat, kLon);
  open(map, 1);
  ASSERT_TRUE(waitQueryEnd());
  const auto records = map->aroundAdapter()->getDataSource();
  ASSERT_EQ(records.size(), 6u);
  // The fourth message of the list, tapped on the map.
  std::shared_ptr<pf::map::Annotation> fourth;
  for (const auto& a : map->mapView()->annotations())
    if (auto p = std::dynamic_pointer_cast<NRMapPicTweetAnnotation>(a); p && p->msgRecord() == records[3]) fourth = a;
  ASSERT_TRUE(fourth);
  auto view = map->mapView()->viewForAnnotation(fourth);
  ASSERT_TRUE(view);
  view->superview()->bringSubviewToFront(view);
  touches_->tap(view->convertPointToView({view->bounds().width() / 2, view->bounds().height() / 2}, nullptr));
  settle();
  auto pager = map->rawImageView();
  ASSERT_TRUE(pager);
  EXPECT_EQ(pager->superview(), map->view());
  EXPECT_EQ(pager->frame(), map->view()->bounds());
  EXPECT_EQ(pager->curDisplayIndex(), 3);
  EXPECT_FALSE(pager->isHasMoreData());
  ASSERT_EQ(pager->picArray().size(), 6u);
  for (std::size_t i = 0; i < records.size(); ++i)
    EXPECT_EQ(pager->picArray()[i], std::static_pointer_cast<pf::core::Object>(records[i]));
  // The picture comes from the picture server.
  ASSERT_TRUE(waitFor([&] { return pager->pageAt(3) && pager->pageAt(3)->loadFinish(); }));
  writeWindow("map_screen_picture_pager_portrait.png");
  // Back: the pager goes and the message is no longer selected.
  touches_->tap(pager->backButton()->convertPointToView({30, 30}, nullptr));
  settle();
  EXPECT_FALSE(map->rawImageView());
  EXPECT_FALSE(pager->superview());
  EXPECT_FALSE(map->selectedAnnotation());

  // A record the list does not hold opens nothing.
  auto stranger = std::make_shared<NRDataMsgRecord>();
  stranger->setMsgId(9);
  map->picTweetClicked(stranger, fourth);
  EXPECT_FALSE(map->rawImageView());
}

TEST_F(MapScreenTest, ThePagerListIsEmptyOnAUsersMap) {
  server_.enqueue(CommandReply::answer(usersAround(3)));
  auto map = NRiPadMapViewController::initWithDataType(2, kLat, kLon);
  open(map);
  ASSERT_TRUE(waitQueryEnd());
  EXPECT_TRUE(map->getMsgDataCacheForOriginalImageArray().empty());
}

TEST_F(MapScreenTest, LocateEndingWithoutADeviceBlockListsAroundTheFoundPlace) {
  // The position answer waits; meanwhile a points-of-interest request without
  // a place (another page's) clears the device-data block the locate exported.
  auto held = nrtest::LocationAnswer::position();
  held.hold = nrtest::HttpHold::untilReleased();
  lbsServer_.enqueue(held);
  server_.enqueue(CommandReply::answer(messagesAround(6, true)));
  auto map = NRiPadMapViewController::initWithDataType(1);
  open(map);
  ASSERT_TRUE(waitFor([&] { return lbsServer_.requestCount() >= 1; }));
  ASSERT_TRUE(manager_->LBSGetEncryptData());
  manager_->LBSRequestPoiWithLocation(nullptr);
  ASSERT_FALSE(manager_->LBSGetEncryptData());
  lbsServer_.http().release();
  // The list is asked around the found place by coordinate, and the page
  // leaves its relocating state with the radar gone.
  ASSERT_TRUE(waitFor([&] { return server_.commandCount() >= 1; }));
  ASSERT_TRUE(waitQueryEnd());
  EXPECT_FALSE(map->isRelocating());
  EXPECT_FALSE(commandBody(0).has("lbsData"));
  EXPECT_EQ(commandBody(0).int64("latitude"), 39915000);
  EXPECT_EQ(commandBody(0).int64("longitude"), 116404000);
  EXPECT_DOUBLE_EQ(map->userLocation().latitude, 39.915);
  EXPECT_EQ(annotationsOf(isPin), 1u);
  EXPECT_EQ(annotationsOf([](const auto& a) { return bool(std::dynamic_pointer_cast<NRMapPicTweetAnnotation>(a)); }), 6u);
  EXPECT_TRUE(map->toolbar()->isUserInteractionEnabled());
  EXPECT_TRUE(map->toolbarExt()->isUserInteractionEnabled());
}

TEST_F(MapScreenTest, RotationRelaysTheMapTheRadarTheCentreButtonAndAnOpenPager) {
  server_.enqueue(CommandReply::answer(messagesAround(6, true)));
  auto map = NRiPadMapViewController::initWithDataType(1, kLat, kLon);
  open(map, 3);
  ASSERT_TRUE(waitQueryEnd());
  const auto records = map->aroundAdapter()->getDataSource();
  std::shared_ptr<pf::map::Annotation> fourth;
  for (const auto& a : map->mapView()->annotations())
    if (auto p = std::dynamic_pointer_cast<NRMapPicTweetAnnotation>(a); p && p->msgRecord() == records[3]) fourth = a;
  ASSERT_TRUE(fourth);
  map->picTweetClicked(records[3], fourth);
  auto pager = map->rawImageView();
  ASSERT_TRUE(pager);
  ASSERT_TRUE(pager->pageAt(3));
  map->showRadarView();
  struct Step {
    int orientation;
    double width;
    double maxSpan;
  } steps[] = {{1, 768, NRiPadMapViewController::kPortraitMaxLongitudeDelta},
               {3, 1024, NRiPadMapViewController::kLandscapeMaxLongitudeDelta}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.orientation);
    ASSERT_TRUE(pf::ui::ViewController::rotateToInterfaceOrientation(step.orientation, 0.4));
    advance(0.5);
    const Rect page = map->view()->bounds();
    EXPECT_EQ(page.size.width, step.width);
    EXPECT_EQ(map->mapView()->frame(), page);
    EXPECT_DOUBLE_EQ(map->maxLongitudeDelta(), step.maxSpan);
    ASSERT_TRUE(map->radarView());
    EXPECT_EQ(map->radarView()->center(), (Point{page.midX(), page.midY()}));
    EXPECT_EQ(map->centerView()->center(), map->mapView()->center());
    EXPECT_EQ(map->toolbarExt()->frame().maxY(), page.maxY() - 350 + 181);
    // The pager's pages follow its new width.
    EXPECT_EQ(pager->frame(), page);
    EXPECT_EQ(pager->pageAt(3)->frame(), Rect(step.width * 3, 0, step.width, page.size.height));
  }
  map->hideRadarView();
}

TEST_F(MapScreenTest, RotationBesideThePanelKeepsTheShrunkMapOnTheSelectedUser) {
  server_.enqueue(CommandReply::answer(usersAround(6)));
  auto map = NRiPadMapViewController::initWithDataType(2, kLat, kLon);
  open(map, 1);
  ASSERT_TRUE(waitQueryEnd());
  std::shared_ptr<pf::map::Annotation> tweet;
  for (const auto& a : map->mapView()->annotations())
    if (isUser(a)) tweet = a;
  ASSERT_TRUE(tweet);
  // A mention in a hot-spot card: the profile beside the shrunk map, the
  // user's head selected.
  map->accountClicked(std::string("u5"), std::string("大熊"), tweet);
  advance(1);
  ASSERT_EQ(map->showMode(), 1);
  ASSERT_EQ(map->selectedAnnotation(), tweet);
  ASSERT_TRUE(pf::ui::ViewController::rotateToInterfaceOrientation(3, 0.4));
  advance(1);
  EXPECT_EQ(map->mapView()->frame(), Rect(0, 0, NRiPadMapViewController::kShrunkWidth, map->view()->bounds().size.height));
  EXPECT_DOUBLE_EQ(map->maxLongitudeDelta(), NRiPadMapViewController::kShrunkMaxLongitudeDelta);
  // Landscape: the selected user in the middle of the shrunk map.
  EXPECT_NEAR(map->mapView()->centerCoordinate().latitude, tweet->coordinate().latitude, 1e-6);
  EXPECT_NEAR(map->mapView()->centerCoordinate().longitude, tweet->coordinate().longitude, 1e-6);
  writeWindow("map_screen_panel_rotated_landscape.png");
}

}  // namespace
}  // namespace map_screen_test
