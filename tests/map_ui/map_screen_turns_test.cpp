// The map page turned during and after a flight, in the background, closed,
// with the pager of its picture messages, and rotated beside its panel.
#include "MapScreenHelpers.h"

namespace map_screen_test {
namespace {

// The page turns no way while the plane flies; a turn of the device then
// (Ctrl+R) is made once it has landed, and one turned back is not.
TEST_F(MapScreenTest, ATurnDuringTheFlightIsMadeOnceThePlaneHasLanded) {
  // Orientations 1 and 2 count as portrait here, 3 and 4 as landscape. The third case turns twice,
  // 3 to 1 and back to 3, so the device ends where it started and the landing must leave the page
  // alone.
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
    // The order matters: the trip's answer is taken first, then the list around the destination it
    // names.
    server_.enqueue(CommandReply::answer(tripAnswer(30259000, 120149000)));
    server_.enqueue(CommandReply::answer(usersAround(5, 30.259, 120.149)));
    auto plane = map->paperAircraft();
    // Converting to a null view gives window coordinates, which the simulated touches take. The
    // point lies inside the plane's own bounds.
    const Point at = plane->convertPointToView({48, 32}, nullptr);
    const int id = touches_->down(at);
    // The finger rests before it drags and lets go; together these send the plane off. The mode
    // check below confirms that the flight is under way before a turn is tried.
    advance(0.8);
    touches_->move(id, {at.x - 40, at.y - 10});
    touches_->up(id);
    advance(0.5);
    ASSERT_NE(plane->mode(), 0);
    int device = c.from;
    for (int i = 0; i < c.turns; ++i) {
      // Portrait goes to 3 and landscape to 1, so two turns from 3 give 1 and then 3.
      device = device <= 2 ? 3 : 1;
      EXPECT_FALSE(pf::ui::ViewController::deviceDidTurnToOrientation(device, 0));
    }
    // The refused turns must leave the interface as it was; only the device's own orientation has
    // moved on.
    EXPECT_EQ(pf::ui::Application::sharedApplication().statusBarOrientation(), c.from);
    // The condition moves time on by 0.1 s at each poll, so the flight's animation advances while
    // its replies come in.
    ASSERT_TRUE(waitFor([&] {
      advance(0.1);
      return plane->mode() == 0;
    }));
    // The postponed turn may still be running when the mode falls to 0, so it is given time to end
    // before the frames are read.
    settle();
    EXPECT_EQ(pf::ui::Application::sharedApplication().statusBarOrientation(), c.landed);
    const bool portrait = c.landed <= 2;
    // The page is the 768 by 1024 screen less a 20-point status bar: 1004 high in portrait, 748 in
    // landscape.
    EXPECT_EQ(map->mapView()->frame(), Rect(0, 0, portrait ? 768 : 1024, portrait ? 1004 : 748));
    EXPECT_TRUE(map->shouldAutorotateToInterfaceOrientation(1));
  }
}

TEST_F(MapScreenTest, BackgroundMidFlightRestoresTheIdleLayout) {
  server_.enqueue(CommandReply::answer(usersAround(2)));
  // The trip's answer never completes, so the plane is still in flight when the background call
  // comes.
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
  // No time is advanced after this call, so the expectations below require the reset to be
  // immediate, without an animation to wait for.
  map->serviceDidEnterBackGround();
  EXPECT_EQ(plane->mode(), 0);
  EXPECT_FALSE(map->radarView());
  EXPECT_FALSE(map->maskView());
  EXPECT_EQ(map->mapView()->layer()->cornerRadius(), 0);
  EXPECT_EQ(map->mapView()->frame(), Rect(0, 0, 1024, 748));
  // The plane's resting corner is measured from the bottom right of the page: (894, 548) on 1024
  // by 748.
  EXPECT_EQ(plane->frame().origin, Point(1024 - 130, 748 - 200));
  EXPECT_TRUE(map->shouldAutorotateToInterfaceOrientation(1));
  // The map has to be back at the bottom of both the view order and the layer order, or it would
  // cover the buttons and the plane.
  EXPECT_EQ(map->view()->subviews().front(), map->mapView());
  EXPECT_EQ(map->view()->layer()->sublayers().front(), map->mapView()->layer());
}

TEST_F(MapScreenTest, ClosingAndClearingTheOwnPlacePopThePage) {
  server_.enqueue(CommandReply::answer(usersAround(2)));
  auto map = NRiPadMapViewController::initWithDataType(2, kLat, kLon);
  open(map);
  ASSERT_TRUE(waitQueryEnd());
  // An answer without a body is enough for the removal to count as done.
  server_.enqueue(CommandReply::answer());
  map->removeUserLocation();
  // The removal is asynchronous, and the page pops itself on success, so leaving the top of the
  // stack is the signal to wait for. The local pointer keeps the page alive for the checks after
  // it.
  ASSERT_TRUE(waitFor([&] { return nav_->topViewController() != map; }));
  // Command 0 was the list request made on opening, so the removal is command 1.
  EXPECT_EQ(commandName(1), "removeLocation");
  EXPECT_EQ(tip(), text("str_clear_address_success"));
  EXPECT_TRUE(map->mapView()->annotations().empty());
  // The shared adapters went with it.
  EXPECT_FALSE(map->aroundAdapter());

  // The close button.
  server_.enqueue(CommandReply::answer(usersAround(2)));
  auto second = NRiPadMapViewController::initWithDataType(2, kLat, kLon);
  // This page is pushed by hand instead of through open, so the fixture's map_ is set by hand too.
  nav_->pushViewController(second, false);
  map_ = second;
  advance(0.1);
  // The tap waits until the radar has gone, so that the first load is over before the page closes.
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
  // The adapter's list fixes the numbering: records[3] is the fourth message, and the pager has to
  // open at that same zero-based index.
  const auto records = map->aroundAdapter()->getDataSource();
  ASSERT_EQ(records.size(), 6u);
  // The fourth message of the list, tapped on the map.
  std::shared_ptr<pf::map::Annotation> fourth;
  // The match is on the identity of the record object, not on its id, so the annotation found
  // belongs to exactly this list entry.
  for (const auto& a : map->mapView()->annotations())
    if (auto p = std::dynamic_pointer_cast<NRMapPicTweetAnnotation>(a); p && p->msgRecord() == records[3]) fourth = a;
  ASSERT_TRUE(fourth);
  auto view = map->mapView()->viewForAnnotation(fourth);
  ASSERT_TRUE(view);
  // Neighbouring pins can overlap. Bringing this one to the front makes sure the tap in its middle
  // reaches it and not the one above.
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
  // The annotation passed is a real one from the map, so the unknown record alone has to stop the
  // pager from opening.
  map->picTweetClicked(stranger, fourth);
  EXPECT_FALSE(map->rawImageView());
}

TEST_F(MapScreenTest, ThePagerListIsEmptyOnAUsersMap) {
  server_.enqueue(CommandReply::answer(usersAround(3)));
  auto map = NRiPadMapViewController::initWithDataType(2, kLat, kLon);
  open(map);
  // The users have loaded by now, so the empty list comes from the kind of map and not from a load
  // still under way.
  ASSERT_TRUE(waitQueryEnd());
  EXPECT_TRUE(map->getMsgDataCacheForOriginalImageArray().empty());
}

TEST_F(MapScreenTest, LocateEndingWithoutADeviceBlockListsAroundTheFoundPlace) {
  // The position answer waits; meanwhile a points-of-interest request without
  // a place (another page's) clears the device-data block the locate exported.
  auto held = nrtest::LocationAnswer::position();
  // Holding the answer until release() fixes the order of events: the block is exported, then
  // cleared, and only then is the place found.
  held.hold = nrtest::HttpHold::untilReleased();
  lbsServer_.enqueue(held);
  server_.enqueue(CommandReply::answer(messagesAround(6, true)));
  auto map = NRiPadMapViewController::initWithDataType(1);
  open(map);
  ASSERT_TRUE(waitFor([&] { return lbsServer_.requestCount() >= 1; }));
  ASSERT_TRUE(manager_->LBSGetEncryptData());
  // After this call the locate can no longer send the block when it ends, which forces the request
  // by coordinate checked below.
  manager_->LBSRequestPoiWithLocation(nullptr);
  ASSERT_FALSE(manager_->LBSGetEncryptData());
  lbsServer_.http().release();
  // The list is asked around the found place by coordinate, and the page
  // leaves its relocating state with the radar gone.
  ASSERT_TRUE(waitFor([&] { return server_.commandCount() >= 1; }));
  ASSERT_TRUE(waitQueryEnd());
  EXPECT_FALSE(map->isRelocating());
  // The request carries the place or the block, not both: without lbsData the found 39.915,
  // 116.404 goes out as millionths.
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
  // The radar is shown over the open pager so that one rotation has to lay out both, along with
  // the map and its buttons.
  map->showRadarView();
  struct Step {
    int orientation;
    double width;
    double maxSpan;
  } steps[] = {{1, 768, NRiPadMapViewController::kPortraitMaxLongitudeDelta},
               {3, 1024, NRiPadMapViewController::kLandscapeMaxLongitudeDelta}};
  // The page starts in landscape, so the first step is a real turn to portrait and the second
  // turns it back.
  for (const auto& step : steps) {
    SCOPED_TRACE(step.orientation);
    ASSERT_TRUE(pf::ui::ViewController::rotateToInterfaceOrientation(step.orientation, 0.4));
    // Half a second outlasts the 0.4 s rotation, so the frames read below are the final ones.
    advance(0.5);
    const Rect page = map->view()->bounds();
    EXPECT_EQ(page.size.width, step.width);
    EXPECT_EQ(map->mapView()->frame(), page);
    EXPECT_DOUBLE_EQ(map->maxLongitudeDelta(), step.maxSpan);
    ASSERT_TRUE(map->radarView());
    EXPECT_EQ(map->radarView()->center(), (Point{page.midX(), page.midY()}));
    EXPECT_EQ(map->centerView()->center(), map->mapView()->center());
    // The bar's lower edge stays 169 points (350 - 181) above the page's bottom: at 835 in
    // portrait and 579 in landscape.
    EXPECT_EQ(map->toolbarExt()->frame().maxY(), page.maxY() - 350 + 181);
    // The pager's pages follow its new width.
    EXPECT_EQ(pager->frame(), page);
    // Page 3 starts three page widths along, at 2304 in portrait and 3072 in landscape. Keeping
    // the old width would leave the pager between two pictures.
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
  // Both conditions must hold before the turn: without the panel the map would fill the page, and
  // without a selection there would be no user to centre on.
  ASSERT_EQ(map->showMode(), 1);
  ASSERT_EQ(map->selectedAnnotation(), tweet);
  ASSERT_TRUE(pf::ui::ViewController::rotateToInterfaceOrientation(3, 0.4));
  advance(1);
  // Only the height follows the new orientation; the width stays at the shrunk size while the
  // panel is open.
  EXPECT_EQ(map->mapView()->frame(), Rect(0, 0, NRiPadMapViewController::kShrunkWidth, map->view()->bounds().size.height));
  // The shrunk map's own limit applies, not the landscape one that a full-width map takes after
  // the same turn.
  EXPECT_DOUBLE_EQ(map->maxLongitudeDelta(), NRiPadMapViewController::kShrunkMaxLongitudeDelta);
  // Landscape: the selected user in the middle of the shrunk map.
  EXPECT_NEAR(map->mapView()->centerCoordinate().latitude, tweet->coordinate().latitude, 1e-6);
  EXPECT_NEAR(map->mapView()->centerCoordinate().longitude, tweet->coordinate().longitude, 1e-6);
  writeWindow("map_screen_panel_rotated_landscape.png");
}

}  // namespace
}  // namespace map_screen_test
