// The map page against the loopback servers: the four entry modes, the
// locate chain, supplied lists, failures by code and an unknown place;
// rendered in both orientations.
#include "MapScreenHelpers.h"

namespace map_screen_test {
namespace {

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

// The device is located but the service's lookup of its place fails (an
// error answer, a bad reply, a lookup that hangs until its time runs out):
// the map says that the load failed, not that the device cannot be located,
// and ↻ with the service back brings the pins.
TEST_F(MapScreenTest, AFailedPlaceLookupIsSaidAsAFailedLoad) {
  struct Case {
    const char* name;
    nrtest::LocationAnswer answer;
    const char* tip;
  };
  const Case cases[] = {
      {"error answer", nrtest::LocationAnswer::serverError(-1, "away"), "str_net_error_retry"},
      {"bad status", nrtest::LocationAnswer::rawReply(nrtest::HttpReply::withStatus(500)), "str_net_error_retry"},
      {"paused", nrtest::LocationAnswer::rawReply(nrtest::HttpReply::stalled(nrtest::HttpHold::forSeconds(600))),
       "str_net_over_time_retry"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NRTipsView::shareInstance()->labelInfo()->setText("-");
    lbsServer_.enqueue(c.answer);
    const std::size_t sent = server_.commandCount();
    auto map = NRiPadMapViewController::initWithDataType(2);
    open(map, 1);
    ASSERT_TRUE(waitFor([&] { return lbsServer_.requestCount() > 0 && (advance(1), !map->isRelocating()); }));
    EXPECT_EQ(server_.commandCount(), sent);
    EXPECT_EQ(tip(), text(c.tip));
    advance(3);  // the tip is gone
    auto label = map->unknownPlaceLabel();
    ASSERT_TRUE(label);
    EXPECT_EQ(label->superview(), map->view());
    EXPECT_EQ(label->text(), text("Load fail"));
    EXPECT_TRUE(map->isPlaceUnknown());

    // The service back: ↻ locates again and lists around the place found.
    lbsServer_.enqueue(nrtest::LocationAnswer::position());
    server_.enqueue(CommandReply::answer(usersAround(3)));
    map->refreshBtnClicked();
    ASSERT_TRUE(waitFor([&] { return !map->isRelocating() && server_.commandCount() > sent; }));
    ASSERT_TRUE(waitQueryEnd());
    EXPECT_EQ(label->superview(), nullptr);
    EXPECT_EQ(annotationsOf(isUser), 3u);
    map->cleanBeforePopViewController();
  }
}

}  // namespace
}  // namespace map_screen_test
