// The location manager against the loopback command and location servers:
// a locate with points of interest (the location-data block sent as it was
// exported), the address completed by the reverse geocoder, refused and
// failed locates, failed POI replies, the offset position, observers, a POI
// request for a given place, and the SDK's account number following account
// changes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ListsTestSupport.h"
#include "foundation/MessageAttachments.h"
#include "location_sdk/ZLBSGPSInfo.h"
#include "location_sdk/ZLBSService.h"
#include "location_server.h"
#include "logic/NRAroundMsgManager.h"
#include "logic/NRGetSurroundingUserListManager.h"
#include "logic/NRLocationManager.h"
#include "pf/core/Clock.h"
#include "pf/geo/Location.h"
#include "pf/geo/PositionSource.h"
#include "pf/geo/ReverseGeocoder.h"
#include "wire/MessageStructs.h"
#include "wire/PlaceStructs.h"

namespace lists_test {
namespace {

// The tests steer a location manager through the facade, with a scoped position source in place of
// the device and two loopback servers: one answers the offset position, the other the POI command.
// A locate first produces the device-data block, which is reported as "block"; if points of
// interest were asked for, the same block goes out in getPOIList and a second outcome follows.
// Outcomes arrive while the main loop is pumped and pile up as text in an Observer, so a test
// queues its server answers first, starts the operation, waits for a number of events and then
// compares the whole list.
constexpr const char* kLbsUser = "nr-location-test";
// The pair goes to the SDK's settings, to the loopback location server and to the block decoder,
// so all three have to use these constants.
constexpr const char* kLbsPassword = "pw4-tests";

// Turns the callbacks into one ordered list of texts, so that a single comparison checks kind,
// order and number of the outcomes. A failure carries its code in the text: -4004 becomes "failed
// -4004".
class Observer : public NRLocationManagerDelegate {
 public:
  void LBSGettingFailed(std::int32_t code) override { events.push_back("failed " + std::to_string(code)); }
  void LBSGettingMarsPositionSucceed() override { events.push_back("mars"); }
  void LBSGettingPoiSucceed() override { events.push_back("poi"); }
  void LBSGettingEncryptDataSucceed() override { events.push_back("block"); }
  std::vector<std::string> events;
};

using Events = std::vector<std::string>;

// Latitude and longitude are whole millionths of a degree: 39906217 stands for 39.906217. An empty
// name and address are still set on the record, which is how the geocoding tests get an
// addressless position.
brisel::GpsInf wireGps(std::int64_t lat, std::int64_t lon, std::string name, std::string address) {
  brisel::GpsInf g;
  g.latitude = lat;
  g.longitude = lon;
  g.mchtName = std::move(name);
  g.address = std::move(address);
  return g;
}

// Builds a successful getPOIList answer. The ids count from 1 along with the names ("place 1",
// "place 2"), and with pois == 0 an empty list is still put into the answer.
AnswerPacket poiAnswer(const brisel::GpsInf& gps, std::size_t pois) {
  AnswerPacket answer;
  answer.body().set("gpsinf", gps);
  std::vector<brisel::PoiInfo> list;
  for (std::size_t i = 0; i < pois; ++i) {
    brisel::PoiInfo p;
    p.poiId = static_cast<std::int64_t>(i + 1);
    p.name = "place " + std::to_string(i + 1);
    list.push_back(p);
  }
  handler_test::putList(answer, "poiList", list);
  return answer;
}

// Each test gets its own SDK object, manager and observer; the manager takes the place of the
// shared instance for the length of the test.
class LocationManagerTest : public ListsTest {
 protected:
  void SetUp() override {
    ListsTest::SetUp();
    sdk_ = ZLBSService::create();
    manager_ = std::make_shared<NRLocationManager>(sdk_, ZLBSSettings{kLbsUser, kLbsPassword, lbsServer_.url()});
    // The manager has to be the shared instance before the observer is set, because the facade
    // calls below work on the shared one. The returned instance is kept for TearDown.
    previous_ = NRLocationManager::setSharedInstance(manager_);
    observer_ = std::make_shared<Observer>();
    service()->LBSSetObserver(observer_);
    service()->LBSResetAccuracyAndTimeout(1000.0f, 3);
  }
  void TearDown() override {
    // The resolver is static state. Left in place it would also answer in
    // AFailedReverseGeocodingIsAFailure, which needs a geocoder without one.
    pf::geo::ReverseGeocoder::setResolver(nullptr);
    // Both cancels go before the shared instance is put back; afterwards they would reach the
    // previous manager and leave this one's work running.
    service()->LBSCancel();
    service()->LBSCancelGetMarsPosition();
    NRLocationManager::setSharedInstance(previous_);
    ListsTest::TearDown();
  }

  // The condition is never true, so the main loop is pumped for the full 100 ms. Tests that expect
  // no further event call this first, to give a late callback the time to show itself.
  static void settle() { protocol_test::pumpMainUntil([] { return false; }, std::chrono::milliseconds(100)); }

  // Locates and waits for the block (and, with points of interest, for the
  // outcome of their request).
  void locate(bool withPoi, std::size_t events) {
    // The number of events is the total in the observer's list, not the number of new ones, so a
    // test that locates repeatedly clears the list before each call. On a timeout ASSERT_TRUE
    // leaves only this helper, and the calling test goes on.
    service()->LBSStartLocateWithPoiInfo(withPoi);
    ASSERT_TRUE(waitForEvents(observer_->events, events));
  }

  // Declared first and therefore destroyed last: the fix stays in force until the manager, the SDK
  // and the server are gone. The longitude has a seventh decimal on purpose of the checks below,
  // which show how it is cut.
  pf::geo::PositionSource::Scoped position_{pf::geo::PositionSetting::fix(39.906217, 116.3912757, 30)};
  nrtest::LocationServer lbsServer_{kLbsUser, kLbsPassword};
  std::shared_ptr<ZLBSService> sdk_;
  std::shared_ptr<NRLocationManager> manager_;
  std::shared_ptr<NRLocationManager> previous_;
  std::shared_ptr<Observer> observer_;
};

TEST_F(LocationManagerTest, LocateWithPointsOfInterestSendsTheBlockAsExported) {
  // The answer is queued before the locate starts, since the POI request follows the block without
  // another call from the test.
  server_.enqueue(CommandReply::answer(poiAnswer(wireGps(39906217, 116391275, "Square", "East Avenue 1"), 3)));
  locate(true, 2);
  EXPECT_EQ(observer_->events, (Events{"block", "poi"}));

  const auto block = service()->LBSGetEncryptData();
  ASSERT_TRUE(block.has_value());
  ASSERT_EQ(commandName(0), "getPOIList");
  const auto body = commandBody(0);
  EXPECT_EQ(body.bytes("lbsData"), std::optional<qor::Bytes>(qor::Bytes(block->begin(), block->end())));
  // The test passes none of these three values; they are the ones the manager itself puts into a
  // POI request that follows a locate.
  EXPECT_EQ(body.int32("radius"), 200);
  EXPECT_EQ(body.int32("lastPos"), 0);
  EXPECT_EQ(body.int32("reqNum"), 30);

  // The block carries the device's fix, readable by the command servers.
  const auto decoded = nrtest::decodeDeviceData(std::vector<std::uint8_t>(block->begin(), block->end()), kLbsUser,
                                                kLbsPassword);
  ASSERT_TRUE(decoded && decoded->innerUnderstood);
  EXPECT_EQ(decoded->lat, 39906217);
  // The seventh decimal is cut off, not rounded: 116.3912757 times a million is 116391275.7, and
  // the block holds 116391275.
  EXPECT_EQ(decoded->log, 116391275);

  const auto gps = service()->LBSGetGpsInfo();
  ASSERT_TRUE(gps);
  EXPECT_EQ(gps->mchtName(), std::optional<std::string>("Square"));
  EXPECT_EQ(service()->LBSGetPoiList().size(), 3u);
}

TEST_F(LocationManagerTest, TheNearbyListsSendTheLocatedBlockUnchanged) {
  // Drops the shared instances that earlier tests may have left, so that the two requests below do
  // not start from their state. The same is done at the end for the tests that follow.
  NRGetSurroundingUserListManager::setSharedManager(nullptr);
  NRAroundMsgManager::setSharedInstance(nullptr);
  locate(false, 1);
  const auto block = service()->LBSGetEncryptData();
  ASSERT_TRUE(block);
  service()->LBSRemoveObserver(observer_);
  // One answer for each of the two list requests below.
  server_.enqueue(CommandReply::answer());
  server_.enqueue(CommandReply::answer());
  service()->SurroundingUserLoadFirstPageWithLbsDataGender(*block, 0);
  service()->aroundMsgGetMsgWithLBSData(*block);
  ASSERT_TRUE(server_.waitForCommands(2));
  const qor::Bytes expected(block->begin(), block->end());
  // Both commands are compared with the same bytes, so it does not matter which arrives first; the
  // command name in the message tells which one differs.
  for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(commandBody(i).bytes("lbsData"), expected) << commandName(i);
  service()->SurroundingUserCleanup();
  service()->aroundMsgCancel();
  NRGetSurroundingUserListManager::setSharedManager(nullptr);
  NRAroundMsgManager::setSharedInstance(nullptr);
}

// The position alone is enough for the block: it is reported although the command server has
// received nothing.
TEST_F(LocationManagerTest, LocateWithoutPointsOfInterestReportsOnlyTheBlock) {
  locate(false, 1);
  EXPECT_EQ(observer_->events, (Events{"block"}));
  EXPECT_EQ(server_.commandCount(), 0u);
}

// Points of interest are asked for, yet a missing position ends the locate before there is a
// block. Hence one event instead of two, no block to read afterwards, and no command sent over all
// three cases.
TEST_F(LocationManagerTest, RefusedOrUnavailablePositionsEndInTheirCode) {
  struct Case {
    pf::geo::PositionSetting setting;
    std::int32_t code;
  };
  for (const Case& c : {Case{pf::geo::PositionSetting::denied(), kLBSErrorDenied},
                        Case{pf::geo::PositionSetting::disabled(), kLBSErrorServicesOff},
                        Case{pf::geo::PositionSetting::unavailable(), kLBSErrorOther}}) {
    observer_->events.clear();
    // Overrides the fixture's fix for this pass of the loop only.
    pf::geo::PositionSource::Scoped setting(c.setting);
    locate(true, 1);
    EXPECT_EQ(observer_->events, (Events{"failed " + std::to_string(c.code)})) << c.code;
    EXPECT_FALSE(service()->LBSGetEncryptData().has_value());
  }
  EXPECT_EQ(server_.commandCount(), 0u);
}

// The position is fine here, so "block" comes first in each case and the failure of the request
// follows as the second event. ret() sets the result of the answer itself, iRet() that of the
// envelope around it; the last case succeeds in both but has no gpsinf.
TEST_F(LocationManagerTest, FailedPointOfInterestRepliesEndInOneFailure) {
  struct Case {
    const char* name;
    CommandReply reply;
    std::int32_t code;
  };
  const std::vector<Case> cases = {
      // A dropped connection is a network failure, not "no connection".
      {"connection dropped", CommandReply::dropped(), kLBSErrorOther},
      {"server error", CommandReply::answer(AnswerPacket().ret(7)), kLBSErrorOther},
      {"envelope error", CommandReply::answer(AnswerPacket().iRet(3)), kLBSErrorOther},
      {"no position record", CommandReply::answer(AnswerPacket()), kLBSErrorOther},
  };
  for (const auto& c : cases) {
    observer_->events.clear();
    server_.enqueue(c.reply);
    locate(true, 2);
    EXPECT_EQ(observer_->events, (Events{"block", "failed " + std::to_string(c.code)})) << c.name;
  }
}

TEST_F(LocationManagerTest, CancelAllEndsThePendingRequestInOneFailure) {
  // A stalled reply keeps the request pending. The test waits for the block and for the command at
  // the server before it cancels, so that there is a running operation for cancelAllOperations to
  // end. Unlike LBSCancel, which reports nothing, this way of ending it is told to the observer as
  // a failure.
  server_.enqueue(CommandReply::stalled());
  service()->LBSStartLocateWithPoiInfo(true);
  ASSERT_TRUE(waitForEvents(observer_->events, 1));
  ASSERT_TRUE(server_.waitForCommands(1));
  NRHandlerQueue::sharedInstance()->cancelAllOperations();
  ASSERT_TRUE(waitForEvents(observer_->events, 2));
  EXPECT_EQ(observer_->events, (Events{"block", "failed -4004"}));
}

// An empty name and address in the reply send the manager to the geocoder with the reply's
// position, turned back into degrees: 116391275 becomes 116.391275. The texts it gets are written
// into the stored record. The empty street adds nothing, not even a trailing blank, and the place
// name leaves out the country.
TEST_F(LocationManagerTest, AnAddresslessPositionIsNamedByTheReverseGeocoder) {
  pf::geo::Coordinate asked{};
  pf::geo::ReverseGeocoder::setResolver([&](const pf::geo::Coordinate& c) -> std::optional<pf::core::Dictionary> {
    asked = c;
    return pf::core::Dictionary{{"Country", "CN"}, {"State", "Beijing"}, {"City", "Beijing"},
                                {"Sublocality", "Dongcheng"}, {"Street", ""}};
  });
  server_.enqueue(CommandReply::answer(poiAnswer(wireGps(39906217, 116391275, "", ""), 0)));
  locate(true, 2);
  EXPECT_EQ(observer_->events, (Events{"block", "poi"}));
  EXPECT_DOUBLE_EQ(asked.latitude, 39.906217);
  EXPECT_DOUBLE_EQ(asked.longitude, 116.391275);
  const auto gps = service()->LBSGetGpsInfo();
  EXPECT_EQ(gps->mchtName(), std::optional<std::string>("Beijing Dongcheng"));
  EXPECT_EQ(gps->address(), std::optional<std::string>("CN Beijing Beijing Dongcheng"));
}

// No resolver is set, so the addressless reply cannot be completed. The request then ends in a
// failure although the server answered it successfully, and no "poi" is reported.
TEST_F(LocationManagerTest, AFailedReverseGeocodingIsAFailure) {
  server_.enqueue(CommandReply::answer(poiAnswer(wireGps(1, 2, "", ""), 0)));
  locate(true, 2);
  EXPECT_EQ(observer_->events, (Events{"block", "failed -4004"}));
}

TEST_F(LocationManagerTest, CancelDuringGeocodingReportsNothing) {
  // A resolver is set so that the geocoding could succeed; the silence checked at the end is then
  // the work of the cancel and not of a missing resolver.
  pf::geo::ReverseGeocoder::setResolver([](const pf::geo::Coordinate&) { return pf::core::Dictionary{}; });
  server_.enqueue(CommandReply::answer(poiAnswer(wireGps(1, 2, "", ""), 0)));
  // Cancelled as soon as the manager has taken the reply and started geocoding.
  bool cancelled = false;
  pf::core::NotificationCenter::defaultCenter().addObserver(
      this, kNotificationOfGetPoiList, [&](const pf::core::Notification&) {
        // Read before the cancel, which would end the geocoding. It also proves that the geocoding
        // was already under way when the notification was posted; otherwise the wait below would
        // time out.
        cancelled = manager_->isGeocoding();
        service()->LBSCancel();
      });
  service()->LBSStartLocateWithPoiInfo(true);
  ASSERT_TRUE(protocol_test::pumpMainUntil([&] { return cancelled; }));
  // The callback refers to a local variable, so it is taken off before the test returns.
  pf::core::NotificationCenter::defaultCenter().removeObserver(this);
  settle();
  EXPECT_EQ(observer_->events, (Events{"block"}));
}

// The address joins the parts with a blank in front of each one except the country, so without a
// country it begins with a blank: " Hebei Baoding Road 3". The place name is a shorter choice,
// "Hebei Baoding" in that case, but equals the whole address when there is just country and state
// or just a street. No parts give two empty texts.
TEST(LocationPlaceText, AddressAndPlaceNameFromTheAddressParts) {
  struct Case {
    pf::core::Dictionary parts;
    std::string address, placeName;
  };
  const std::vector<Case> cases = {
      {{{"Country", "CN"}, {"State", "Hebei"}}, "CN Hebei", "CN Hebei"},
      {{{"State", "Hebei"}, {"City", "Baoding"}, {"Street", "Road 3"}}, " Hebei Baoding Road 3", "Hebei Baoding"},
      {{{"Street", "Road 3"}}, " Road 3", " Road 3"},
      {{}, "", ""},
  };
  for (const auto& c : cases) {
    const auto text = NRLocationManager::placeTextFromAddress(c.parts);
    EXPECT_EQ(text.address, c.address);
    EXPECT_EQ(text.placeName, c.placeName);
  }
}

// The offset position builds on a located one, so a locate comes first. It needs no answer from
// the location server; the one queued here is for the offset request. The result is in degrees,
// not in millionths.
TEST_F(LocationManagerTest, OffsetPositionAfterALocate) {
  locate(false, 1);
  lbsServer_.enqueue(nrtest::LocationAnswer::position());
  EXPECT_TRUE(service()->LBSRequestGetMarsPosition());
  ASSERT_TRUE(waitForEvents(observer_->events, 2));
  EXPECT_EQ(observer_->events, (Events{"block", "mars"}));
  const auto mars = service()->LBSGetMarsGpsInfo();
  ASSERT_TRUE(mars);
  EXPECT_DOUBLE_EQ(mars->lat, 39.915);
  EXPECT_DOUBLE_EQ(mars->log, 116.404);
  EXPECT_EQ(manager_->reqId(), NRLocationManager::kMarsPositionRequestId);
}

TEST_F(LocationManagerTest, OffsetPositionServerErrorAndASecondRequestReplacingTheFirst) {
  locate(false, 1);
  // The server's own code 31 does not reach the observer, which gets the general failure -4004
  // instead.
  lbsServer_.enqueue(nrtest::LocationAnswer::serverError(31, "no"));
  EXPECT_TRUE(service()->LBSRequestGetMarsPosition());
  ASSERT_TRUE(waitForEvents(observer_->events, 2));
  EXPECT_EQ(observer_->events.back(), "failed -4004");

  // The first request is cancelled before the second goes: one outcome.
  observer_->events.clear();
  lbsServer_.enqueue(nrtest::LocationAnswer::position());
  lbsServer_.enqueue(nrtest::LocationAnswer::position());
  EXPECT_TRUE(service()->LBSRequestGetMarsPosition());
  EXPECT_TRUE(service()->LBSRequestGetMarsPosition());
  ASSERT_TRUE(waitForEvents(observer_->events, 1));
  // A second "mars" or a failure from the cancelled request would turn up during this wait.
  settle();
  EXPECT_EQ(observer_->events, (Events{"mars"}));
}

// The replaced observer is told with -4005 that it will hear nothing more, and its list stays at
// that one event during the locate that follows. The two calls before the replacement must add no
// event, which the exact comparison shows.
TEST_F(LocationManagerTest, ASecondObserverReplacesTheFirst) {
  auto second = std::make_shared<Observer>();
  service()->LBSSetObserver(observer_);  // the same again: nothing
  service()->LBSRemoveObserver(second);  // not the observer: nothing
  service()->LBSSetObserver(second);
  EXPECT_EQ(observer_->events, (Events{"failed -4005"}));
  service()->LBSStartLocateWithPoiInfo(false);
  ASSERT_TRUE(waitForEvents(second->events, 1));
  EXPECT_EQ(second->events, (Events{"block"}));
  EXPECT_EQ(observer_->events.size(), 1u);
}

// With a place given by the caller there is no locate and so no "block" event, though a block is
// built for that place and sent: 31.2304 degrees are 31230400 in it.
TEST_F(LocationManagerTest, PointsOfInterestForAGivenPlaceCarryTheTrueTime) {
  server_.enqueue(CommandReply::answer(poiAnswer(wireGps(1, 2, "Here", ""), 1)));
  const auto now = static_cast<std::int64_t>(pf::core::now().secondsSince1970);
  service()->LBSRequestPoiWithLocation(std::make_shared<pf::geo::Location>(31.2304, 121.4737));
  ASSERT_TRUE(waitForEvents(observer_->events, 1));
  EXPECT_EQ(observer_->events, (Events{"poi"}));
  const auto block = service()->LBSGetEncryptData();
  ASSERT_TRUE(block);
  EXPECT_EQ(commandBody(0).bytes("lbsData"), std::optional<qor::Bytes>(qor::Bytes(block->begin(), block->end())));
  const auto decoded = nrtest::decodeDeviceData(std::vector<std::uint8_t>(block->begin(), block->end()), kLbsUser,
                                                kLbsPassword);
  ASSERT_TRUE(decoded && decoded->innerUnderstood);
  EXPECT_EQ(decoded->lat, 31230400);
  EXPECT_EQ(decoded->gpsType, 0);
  // The start time was taken in whole seconds before the request, so the block's time may differ a
  // little; five seconds leave room for a slow run.
  EXPECT_LE(std::llabs(decoded->time - now), 5);

  // No place: the block is cleared and nothing is sent or reported.
  service()->LBSRequestPoiWithLocation(nullptr);
  settle();
  EXPECT_FALSE(service()->LBSGetEncryptData());
  // The one command is that of the first request.
  EXPECT_EQ(server_.commandCount(), 1u);
  EXPECT_EQ(observer_->events.size(), 1u);
}

// One manager and one SDK object serve both offset requests, so the second can carry 2002 only if
// the number is taken from the account that is current by then.
TEST_F(LocationManagerTest, TheAccountNumberFollowsAccountChanges) {
  NRConfig::setUin(std::string("1001"), account_);
  locate(false, 1);
  lbsServer_.enqueue(nrtest::LocationAnswer::position());
  service()->LBSRequestGetMarsPosition();
  ASSERT_TRUE(waitForEvents(observer_->events, 2));

  auto other = std::make_shared<NRDataSimpleAccount>();
  other->setAccountId(std::string("carol"));
  // The account is added and loaded before its number is set, which makes carol the current user
  // when the second request goes out.
  NRConfig::addNewLoginUser(other);
  NRConfig::loadConfigByUn("carol");
  NRConfig::setUin(std::string("2002"), "carol");
  lbsServer_.enqueue(nrtest::LocationAnswer::position());
  service()->LBSRequestGetMarsPosition();
  ASSERT_TRUE(waitForEvents(observer_->events, 3));
  // Makes the fixture's account current again before the test ends.
  NRConfig::loadConfigByUn(account_);

  const auto requests = lbsServer_.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].uin, "1001");
  EXPECT_EQ(requests[1].uin, "2002");
}

}  // namespace
}  // namespace lists_test
