// The map page's framing squares, the zoom limit, the toolbar commands, the
// centre button, the panel beside the map and the trip.
#include "MapScreenHelpers.h"

namespace map_screen_test {
namespace {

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

}  // namespace
}  // namespace map_screen_test
