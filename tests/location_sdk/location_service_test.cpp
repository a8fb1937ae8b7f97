/*
 * Runs ZLBSService from end to end against a local server that understands its packets. The usual
 * order is an account, then a locate, then requests: a request needs the account and a saved fix,
 * and its outcome comes back as a notification that MessageLog records. Two kinds of time are at
 * work: the network needs real time, given by spinning the run loop, while time-outs and time
 * stamps follow the virtual clock. The tests cover the requests sent, the exported device data,
 * the error codes for failed locates and bad answers, and cancelling.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "location_sdk/NetManager.h"
#include "location_sdk/ZLBSGPSInfo.h"
#include "location_sdk/ZLBSService.h"
#include "location_server.h"
#include "pf/core/Clock.h"
#include "pf/core/RunLoop.h"
#include "pf/geo/Location.h"
#include "pf/geo/PositionSource.h"
#include "service_test_support.h"

namespace {

using lbs_test::spinFor;
using lbs_test::spinUntil;
using nrtest::HttpReply;
using nrtest::LocationAnswer;
using pf::geo::PositionSetting;
using pf::geo::PositionSource;

constexpr const char* kUser = "lbs-tester";
constexpr const char* kPassword = "s3cret-Pw!";
// The fraction makes truncation visible: locatetime must be 1700000000, where rounding would give
// 1700000001.
constexpr double kStart = 1700000000.75;

std::string asText(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A service wired to a local test server, with virtual time, captured logs and recorded
// notifications. The log capture is declared before the service and the message recorder after it,
// so that logging during the service's creation is seen and the recorder goes away before the
// service it points to.
class LocationService : public ::testing::Test {
 protected:
  void SetUp() override {
    service->setSettings({kUser, kPassword, server.url()});
    // The largest unsigned 64-bit number, which a signed or narrower type on the way would spoil;
    // it is sent as decimal text.
    service->setCurrentUIN(18446744073709551615ull);
  }

  // Runs after each test of the fixture, so those that fail, time out or get bad answers on
  // purpose are held to the same rule: account, host and path stay out of the log.
  void TearDown() override {
    // Neither the account nor the server's address ever reaches the log.
    for (const auto& line : logs.lines()) {
      EXPECT_EQ(line.find(kUser), std::string::npos) << line;
      EXPECT_EQ(line.find(kPassword), std::string::npos) << line;
      EXPECT_EQ(line.find("127.0.0.1"), std::string::npos) << line;
      EXPECT_EQ(line.find("drunbin"), std::string::npos) << line;
    }
  }

  // Runs a locate over the position setting; expects its one message.
  void locate() {
    std::size_t before = messages.size();
    ASSERT_TRUE(service->startLocate());
    EXPECT_EQ(service->currGps(), nullptr);
    pf::core::RunLoop::current()->runFor(0);
    ASSERT_EQ(messages.size(), before + 1);
    ASSERT_EQ(messages.messages.back().notification, kZLBSServiceLocate);
    ASSERT_TRUE(messages.messages.back().result);
  }

  // Sends a position request and waits for its one notification.
  const lbs_test::Received& positionOutcome(std::int32_t id = 4101) {
    std::size_t before = messages.size();
    EXPECT_TRUE(service->requestGetCurrentPosition(id));
    EXPECT_TRUE(spinUntil([&] { return messages.size() > before; }));
    spinFor(std::chrono::milliseconds(30));
    EXPECT_EQ(messages.size(), before + 1);
    return messages.messages.back();
  }

  std::shared_ptr<pf::core::VirtualClock> clock = std::make_shared<pf::core::VirtualClock>(pf::core::Date{kStart});
  pf::core::ScopedClock scope{clock};
  PositionSource::Scoped position{PositionSetting::fix(39.904211, 116.407395, 35, 43.6)};
  nrtest::LocationServer server{kUser, kPassword};
  lbs_test::LogCapture logs;
  std::shared_ptr<ZLBSService> service = ZLBSService::create(NetManager::create());
  lbs_test::MessageLog messages{service.get()};
};

TEST_F(LocationService, LocatesAsksForThePositionAndExportsTheDeviceData) {
  locate();
  const auto& located = messages.messages[0];
  EXPECT_TRUE(located.senderIsService);
  EXPECT_EQ(located.serviceName, kZLBSServiceLocate);
  EXPECT_EQ(located.reqID, 0);
  EXPECT_EQ(located.errcode, 0);
  ASSERT_TRUE(service->currGps());
  EXPECT_EQ(service->currGps()->type, 0);
  EXPECT_DOUBLE_EQ(service->currGps()->lat, 39.904211);
  EXPECT_DOUBLE_EQ(service->currGps()->log, 116.407395);
  EXPECT_DOUBLE_EQ(service->currGps()->alt, 43.6);
  ASSERT_TRUE(service->currLocation());
  EXPECT_DOUBLE_EQ(service->currLocation()->horizontalAccuracy(), 35);
  EXPECT_EQ(service->locatetime(), 1700000000);

  // The offset position and address.
  server.enqueue(LocationAnswer::position());
  const auto& answered = positionOutcome(4101);
  EXPECT_EQ(answered.notification, kZLBSServiceGetCurrPosition);
  EXPECT_EQ(answered.serviceName, kZLBSServiceGetCurrPosition);
  EXPECT_TRUE(answered.senderIsService);
  EXPECT_TRUE(answered.result);
  EXPECT_EQ(answered.reqID, 4101);
  EXPECT_EQ(answered.errcode, 0);
  EXPECT_EQ(answered.desc, std::nullopt);
  ASSERT_TRUE(answered.position);
  EXPECT_EQ(answered.position->marsGps->type, 1);
  EXPECT_DOUBLE_EQ(answered.position->marsGps->lat, 39.915);
  EXPECT_DOUBLE_EQ(answered.position->marsGps->log, 116.404);
  EXPECT_EQ(answered.position->range, 120);
  EXPECT_EQ(answered.position->province, "北京市");
  EXPECT_EQ(answered.position->road, "东长安街");
  EXPECT_EQ(answered.position->premises, "天安门");
  EXPECT_EQ(answered.position->districtCode, 110101);
  // The message does not keep its data beyond the delivery.
  messages.messages[1].position.reset();
  EXPECT_TRUE(answered.msg->data.expired());

  // What went over the wire.
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto& r = requests[0];
  EXPECT_EQ(r.http.header("UA"), "iPhone_1.5.2");
  // Despite its name, this header carries the account name; the number set with setCurrentUIN goes
  // inside the packet.
  EXPECT_EQ(r.http.header("LBS-UIN"), kUser);
  ASSERT_TRUE(r.understood);
  EXPECT_EQ(r.requestId, 4101);
  EXPECT_EQ(r.servantName, "LBS.AddressServer.AddressServantObj");
  EXPECT_EQ(r.funcName, "ReqGetPosition");
  ASSERT_TRUE(r.hasHeader);
  EXPECT_EQ(r.headerVersion, 1);
  EXPECT_EQ(r.mode, 0);
  EXPECT_EQ(r.platform, 4);
  EXPECT_EQ(r.uin, "18446744073709551615");
  EXPECT_EQ(r.authName, kUser);
  EXPECT_EQ(r.authPassword, kPassword);
  ASSERT_TRUE(r.hasBody);
  // Degrees travel as whole millionths, 39.904211 becoming 39904211, and the altitude loses its
  // fraction, 43.6 becoming 43.
  EXPECT_EQ(r.lat, 39904211);
  EXPECT_EQ(r.log, 116407395);
  EXPECT_EQ(r.alt, 43);
  EXPECT_EQ(r.gpsType, 0);
  // The password is never sent in clear.
  EXPECT_EQ(r.http.body.find(kPassword), std::string::npos);

  // The device-data block of the saved fix.
  auto block = service->exportPlatformDeviceData();
  ASSERT_TRUE(block);
  ASSERT_GE(block->size(), 4u);
  // The block opens with its length in four big-endian bytes, and that length counts those four
  // bytes as well.
  std::uint32_t prefix = (std::uint32_t{(*block)[0]} << 24) | ((*block)[1] << 16) | ((*block)[2] << 8) | (*block)[3];
  EXPECT_EQ(prefix, block->size());
  std::string clear = asText(*block);
  EXPECT_NE(clear.find("AuthName"), std::string::npos);
  EXPECT_NE(clear.find("DeviceDataStr"), std::string::npos);
  EXPECT_NE(clear.find(kUser), std::string::npos);
  EXPECT_EQ(clear.find("iPhone_1.5.2"), std::string::npos);  // only inside the enciphered packet
  // There are two packets, one inside the other: the outer one in clear names the account, and the
  // inner one, enciphered with the account's key, holds the position.
  auto decoded = nrtest::decodeDeviceData(*block, kUser, kPassword);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->requestId, 0);
  EXPECT_EQ(decoded->servantName, "LBS.AddressServer.AddressServantObj");
  EXPECT_EQ(decoded->funcName, "DeviceData");
  EXPECT_EQ(decoded->authName, kUser);
  ASSERT_TRUE(decoded->innerUnderstood);
  EXPECT_EQ(decoded->innerRequestId, 0);
  EXPECT_EQ(decoded->innerServantName, "LBS");
  EXPECT_EQ(decoded->innerFuncName, "DeviceData");
  EXPECT_EQ(decoded->time, 1700000000);
  EXPECT_EQ(decoded->lat, 39904211);
  EXPECT_EQ(decoded->log, 116407395);
  EXPECT_EQ(decoded->alt, 43);
  EXPECT_EQ(decoded->gpsType, 0);
  EXPECT_EQ(decoded->ua, "iPhone_1.5.2");
  EXPECT_EQ(decoded->platform, 4);
  EXPECT_EQ(decoded->measureListSize, 0);
  EXPECT_EQ(decoded->wifiListSize, 0);
  EXPECT_EQ(decoded->cellListSize, 0);
  EXPECT_EQ(decoded->extraText1, "");
  // The inner packet opens only with the account's key.
  auto wrongKey = nrtest::decodeDeviceData(*block, kUser, "other password");
  ASSERT_TRUE(wrongKey);
  EXPECT_FALSE(wrongKey->innerUnderstood);
}

TEST_F(LocationService, ExportsTheDeviceDataOfAGivenPoint) {
  auto block = service->exportPlatformDeviceData(22.543096, 114.057865, 1650000000);
  ASSERT_TRUE(block);  // no locate needed for a given point
  auto decoded = nrtest::decodeDeviceData(*block, kUser, kPassword);
  ASSERT_TRUE(decoded);
  ASSERT_TRUE(decoded->innerUnderstood);
  EXPECT_EQ(decoded->time, 1650000000);
  EXPECT_EQ(decoded->lat, 22543096);
  EXPECT_EQ(decoded->log, 114057865);
  // A given point comes without an altitude, and -1 is sent in its place.
  EXPECT_EQ(decoded->alt, -1);
  EXPECT_EQ(decoded->gpsType, 0);
  // Two exports of one point differ (random framing) but carry the same data.
  auto again = service->exportPlatformDeviceData(22.543096, 114.057865, 1650000000);
  ASSERT_TRUE(again);
  EXPECT_NE(*again, *block);
  EXPECT_EQ(nrtest::decodeDeviceData(*again, kUser, kPassword)->lat, 22543096);
}

TEST_F(LocationService, LocateTimeIsSecondsSince1970InEveryTimeZone) {
  // TZ belongs to the whole process, so its old value, or its absence, is kept and put back for
  // the tests that follow.
  std::optional<std::string> oldTz;
  if (const char* tz = std::getenv("TZ")) oldTz = tz;
  // Some of these zones have offsets that are not whole hours, such as 5:30 for Kolkata. A time
  // built from local calendar fields would come out wrong in at least one of them.
  for (const char* tz : {"UTC", "Asia/Shanghai", "America/New_York", "Pacific/Chatham", "Asia/Kolkata"}) {
    setenv("TZ", tz, 1);
    tzset();
    locate();
    EXPECT_EQ(service->locatetime(), 1700000000) << tz;
    auto decoded = nrtest::decodeDeviceData(*service->exportPlatformDeviceData(), kUser, kPassword);
    EXPECT_EQ(decoded->time, 1700000000) << tz;
  }
  if (oldTz) setenv("TZ", oldTz->c_str(), 1);
  else unsetenv("TZ");
  tzset();
}

TEST_F(LocationService, RefusesWithoutAccountOrFix) {
  // A service without an account.
  auto bare = ZLBSService::create(NetManager::create());
  EXPECT_FALSE(bare->requestGetCurrentPosition(1));
  EXPECT_TRUE(logs.contains("ZLBSService 'Please Set userName & password'"));
  // A given point needs no fix, but it does need the account, whose key enciphers the inner
  // packet.
  EXPECT_FALSE(bare->exportPlatformDeviceData(30, 120, 1));
  EXPECT_FALSE(bare->exportPlatformDeviceData());

  // An account but no fix yet.
  EXPECT_FALSE(service->requestGetCurrentPosition(4101));
  EXPECT_TRUE(logs.contains("ZLBSService 'Please Call startLocate: first'"));
  EXPECT_FALSE(service->requestGetNearPoiList({}, 100, 0, 10, 0, 2));
  EXPECT_FALSE(service->exportPlatformDeviceData());

  // A fix, but an empty keyword.
  locate();
  EXPECT_FALSE(service->requestSearchNearPoiList("", {}, 100, 0, 10, 3));

  // A request sent in spite of the refusal would need a moment to reach the server, so the loop
  // runs on before the counts are taken.
  spinFor(std::chrono::milliseconds(30));
  EXPECT_EQ(server.requestCount(), 0u);
  EXPECT_EQ(messages.size(), 1u);  // the locate only
}

TEST_F(LocationService, LocateFailuresAndTimeOuts) {
  struct Case {
    const char* what;
    PositionSetting setting;
    bool waitsForTimeOut;
    bool result;
    std::int32_t errcode;
  };
  // Denied and switched-off services share code 1. The platform's code 0 for an unavailable
  // position becomes 10, which leaves 0 to mean no error, and 11 marks a time-out without a usable
  // fix. A time-out with a poor fix still counts as a result, with code 0.
  const Case cases[] = {
      {"denied", PositionSetting::denied(), false, false, 1},
      {"services off", PositionSetting::disabled(), false, false, 1},
      {"unavailable", PositionSetting::unavailable(), false, false, 10},
      // A fix of unknown accuracy starts the time-out but is not usable.
      {"only an unusable fix", PositionSetting::fix(31.2, 121.5, -1), true, false, 11},
      {"one poor fix", PositionSetting::fix(31.2, 121.5, 500), true, true, 0},
  };
  for (const auto& c : cases) {
    PositionSource::Scoped setting(c.setting);
    // Only switched-off services count as unable to locate; a denied permission shows up later as
    // a failure. startLocate itself returns true in both cases.
    EXPECT_EQ(service->isAbleLocate(), c.setting.kind != PositionSetting::Kind::Disabled) << c.what;
    std::size_t before = messages.size();
    ASSERT_TRUE(service->startLocate()) << c.what;
    pf::core::RunLoop::current()->runFor(0);
    if (c.waitsForTimeOut) {
      EXPECT_EQ(messages.size(), before) << c.what;
      clock->advance(9.9);
      EXPECT_EQ(messages.size(), before) << c.what;
      clock->advance(0.2);
    }
    ASSERT_EQ(messages.size(), before + 1) << c.what;
    const auto& m = messages.messages.back();
    EXPECT_EQ(m.notification, kZLBSServiceLocate) << c.what;
    EXPECT_EQ(m.result, c.result) << c.what;
    EXPECT_EQ(m.errcode, c.errcode) << c.what;
    EXPECT_EQ(m.desc, std::nullopt) << c.what;
    EXPECT_EQ(service->currGps() != nullptr, c.result) << c.what;
    clock->advance(30);
    EXPECT_EQ(messages.size(), before + 1) << c.what;
  }
}

TEST_F(LocationService, StopLocatePostsNothing) {
  ASSERT_TRUE(service->startLocate());
  service->stopLocate();
  // The fixture's 35 m fix would arrive on this turn if the run were still alive.
  pf::core::RunLoop::current()->runFor(0);
  clock->advance(30);
  EXPECT_EQ(messages.size(), 0u);
}

TEST_F(LocationService, PoiRequestsAndServerErrors) {
  locate();
  // A server error for the nearby list.
  server.enqueue(LocationAnswer::serverError(3, "服务繁忙"));
  // The text value is left out of the types and 2.0 is sent as 2. The other arguments are radius,
  // start position, number wanted, sort mode and request id.
  ASSERT_TRUE(service->requestGetNearPoiList({pf::core::Value(1), pf::core::Value("x"), pf::core::Value(2.0)}, 500,
                                             20, 15, 1, 77));
  ASSERT_TRUE(spinUntil([&] { return messages.size() == 2; }));
  const auto& failed = messages.messages[1];
  EXPECT_EQ(failed.notification, kZLBSServiceGetNearPOIList);
  EXPECT_FALSE(failed.result);
  EXPECT_EQ(failed.reqID, 77);
  EXPECT_EQ(failed.errcode, 3);
  EXPECT_EQ(failed.desc, "服务繁忙");
  EXPECT_TRUE(logs.contains("ZLBSService Request ZLBSService.GetNearPOIList Error:<3:服务繁忙>"));
  auto sent = server.requests().at(0);
  EXPECT_EQ(sent.funcName, "ReqGetPoiList");
  EXPECT_EQ(sent.types, (std::vector<std::int32_t>{1, 2}));
  EXPECT_EQ(sent.radius, 500);
  EXPECT_EQ(sent.beginPos, 20);
  EXPECT_EQ(sent.reqNum, 15);
  EXPECT_EQ(sent.sortMode, 1);
  EXPECT_EQ(sent.gpsType, 0);

  // A page of the search.
  nrtest::LocationPoi poi;
  poi.name = "故宫博物院";
  poi.type = 12;
  poi.typeName = "景点";
  poi.address = "景山前街4号";
  poi.poiID = 9000000001234;
  poi.lat = 39916345;
  poi.log = 116397155;
  poi.distance = 850;
  server.enqueue(LocationAnswer::poiList(42, {poi}));
  ASSERT_TRUE(service->requestSearchNearPoiList("博物院", {pf::core::Value(12)}, 1000, 0, 10, 78));
  ASSERT_TRUE(spinUntil([&] { return messages.size() == 3; }));
  const auto& page = messages.messages[2];
  EXPECT_EQ(page.notification, kZLBSServiceSearchNearPOIList);
  EXPECT_TRUE(page.result);
  EXPECT_EQ(page.reqID, 78);
  ASSERT_TRUE(page.batch);
  EXPECT_EQ(page.batch->totalNum, 42);
  EXPECT_EQ(page.batch->marsGps->type, 1);
  EXPECT_DOUBLE_EQ(page.batch->marsGps->lat, 39.915);
  ASSERT_EQ(page.batch->poiList.size(), 1u);
  EXPECT_EQ(page.batch->poiList[0]->name, "故宫博物院");
  EXPECT_EQ(page.batch->poiList[0]->poiID, 9000000001234);
  EXPECT_DOUBLE_EQ(page.batch->poiList[0]->marsGps->lat, 39.916345);
  EXPECT_EQ(page.batch->poiList[0]->distance, 850);
  auto search = server.requests().at(1);
  EXPECT_EQ(search.funcName, "ReqSearchNearPoiList");
  EXPECT_EQ(search.keyword, "博物院");
  EXPECT_EQ(search.types, (std::vector<std::int32_t>{12}));
  EXPECT_EQ(search.radius, 1000);
}

TEST_F(LocationService, EveryBadAnswerEndsInOneConnectionFailure) {
  locate();
  struct Case {
    const char* what;
    LocationAnswer answer;
  };
  // A valid position answer labelled with another known function, so its contents must not be
  // taken.
  LocationAnswer otherFunction = LocationAnswer::position();
  otherFunction.funcName = "ReqGetPoiList";
  // A whole, valid answer whose head announces more than it holds, and one
  // cut off halfway.
  LocationAnswer announcedLonger = LocationAnswer::position();
  announcedLonger.announcedLength = 4096;
  LocationAnswer cutMidBody = LocationAnswer::position();
  cutMidBody.cutAfter = 24;
  // It carries error code 5, yet a connection failure must be reported, so the function name
  // counts before the error in the packet.
  LocationAnswer unknownFunction = LocationAnswer::serverError(5, "x");
  unknownFunction.funcName = "ReqSomethingElse";
  const Case cases[] = {
      {"status 500", LocationAnswer::rawReply(HttpReply::withStatus(500, "oops"))},
      {"status 404", LocationAnswer::rawReply(HttpReply::withStatus(404))},
      {"garbage body", LocationAnswer::rawReply(HttpReply::ok("this is not a packet at all"))},
      {"empty body", LocationAnswer::rawReply(HttpReply::ok(""))},
      {"enciphered garbage", LocationAnswer::undecodable()},
      {"answer to another function", otherFunction},
      {"body shorter than announced", announcedLonger},
      {"connection dropped mid-body", cutMidBody},
      {"unknown function", unknownFunction},
      {"connection dropped", LocationAnswer::rawReply(HttpReply::dropped())},
  };
  for (const auto& c : cases) {
    server.enqueue(c.answer);
    const auto& m = positionOutcome(4101);
    EXPECT_EQ(m.notification, kZLBSServiceGetCurrPosition) << c.what;
    EXPECT_FALSE(m.result) << c.what;
    EXPECT_EQ(m.reqID, 4101) << c.what;
    EXPECT_EQ(m.errcode, kZLBSErrorConnectionFailed) << c.what;
    EXPECT_EQ(m.desc, "Connection Failed") << c.what;
    EXPECT_EQ(m.position, nullptr) << c.what;
  }
  // (A dropped connection may be retried once by the transport.)
  EXPECT_GE(server.requestCount(), std::size(cases));
}

TEST_F(LocationService, AnAnswerUnderAnotherRequestIdIsTakenWithThePacketsId) {
  locate();
  LocationAnswer otherId = LocationAnswer::position();
  otherId.requestId = 9999;
  server.enqueue(otherId);
  // The id in the notification comes from the answer's packet, so a listener that waits for 4101
  // sees 9999 here. A different id is no reason to refuse the answer.
  const auto& m = positionOutcome(4101);
  EXPECT_EQ(m.notification, kZLBSServiceGetCurrPosition);
  EXPECT_TRUE(m.result);
  EXPECT_EQ(m.reqID, 9999);
  ASSERT_TRUE(m.position);
}

TEST_F(LocationService, ServerErrorTextsAreEscapedInTheLog) {
  locate();
  // The text would start a new log line and clear a terminal, and it ends in a backslash. In the
  // log these come out as \n, \x1B and a doubled backslash, while the Chinese character passes
  // unchanged.
  server.enqueue(LocationAnswer::serverError(7, "忙\nZLBSService forged line\x1b[2J\\"));
  const auto& m = positionOutcome(4101);
  EXPECT_EQ(m.desc, "忙\nZLBSService forged line\x1b[2J\\") << "the message keeps the server's text";
  EXPECT_TRUE(logs.contains("Error:<7:忙\\nZLBSService forged line\\x1B[2J\\\\>"));
  for (const auto& line : logs.lines()) {
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;
  }
}

TEST_F(LocationService, AStallAfterTheHeadIsAReceiveTimeOut) {
  locate();
  service->setNetworkTimeOut(4.0);
  LocationAnswer stalled = LocationAnswer::position();
  stalled.holdAfterHead = nrtest::HttpHold::untilReleased();
  server.enqueue(stalled);
  ASSERT_TRUE(service->requestGetCurrentPosition(4101));
  // A held answer means that the server has the request and the client is waiting. Only then may
  // the clock move, or the time-out could strike before the request is out.
  ASSERT_TRUE(spinUntil([&] { return server.http().heldCount() == 1; }));
  spinFor(std::chrono::milliseconds(30));  // the head is in
  // 4.1 s of virtual time pass the limit of 4 s, and receiving the head has not ended the wait.
  // The timer fires inside advance, so the message is there without more spinning.
  clock->advance(4.1);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages.messages[1].errcode, kZLBSErrorReceiveTimeOut);
  server.http().release();
  spinFor(std::chrono::milliseconds(100));
  EXPECT_EQ(messages.size(), 2u);
}

TEST_F(LocationService, ConnectionRefusedIsAConnectionFailure) {
  locate();
  std::string closedURL;
  {
    // The server lives just long enough to be given an address. Once the block ends nothing
    // listens there, so the connection is refused.
    nrtest::HttpServer gone;
    closedURL = gone.url("/drunbin");
  }
  service->setSettings({kUser, kPassword, closedURL});
  const auto& m = positionOutcome(5);
  EXPECT_EQ(m.errcode, kZLBSErrorConnectionFailed);
  EXPECT_EQ(m.reqID, 5);
}

TEST_F(LocationService, NoAnswerInTimeIsAReceiveTimeOut) {
  locate();
  service->setNetworkTimeOut(4.0);
  LocationAnswer late = LocationAnswer::position();
  late.hold = nrtest::HttpHold::untilReleased();
  server.enqueue(late);
  ASSERT_TRUE(service->requestGetCurrentPosition(4101));
  ASSERT_TRUE(spinUntil([&] { return server.http().heldCount() == 1; }));
  clock->advance(3.9);
  EXPECT_EQ(messages.size(), 1u);
  clock->advance(0.2);
  ASSERT_EQ(messages.size(), 2u);
  const auto& m = messages.messages[1];
  EXPECT_EQ(m.notification, kZLBSServiceGetCurrPosition);
  EXPECT_FALSE(m.result);
  EXPECT_EQ(m.reqID, 4101);
  EXPECT_EQ(m.errcode, kZLBSErrorReceiveTimeOut);
  EXPECT_EQ(m.desc, "Receive Time Out");
  // The answer that comes afterwards is not reported.
  server.http().release();
  spinFor(std::chrono::milliseconds(100));
  EXPECT_EQ(messages.size(), 2u);
}

TEST_F(LocationService, CancelledRequestPostsNothing) {
  locate();
  LocationAnswer late = LocationAnswer::position();
  late.hold = nrtest::HttpHold::untilReleased();
  server.enqueue(late);
  ASSERT_TRUE(service->requestGetCurrentPosition(4101));
  ASSERT_TRUE(spinUntil([&] { return server.http().heldCount() == 1; }));
  service->cancelRequestGetCurrentPosition(4102);  // another id: no effect
  service->cancelRequestGetNearPoiList(4101);      // another type: no effect
  service->cancelRequestGetCurrentPosition(4101);
  server.http().release();
  spinFor(std::chrono::milliseconds(100));
  // Long enough for the request's time-out, which must have been cancelled along with it.
  clock->advance(30);
  EXPECT_EQ(messages.size(), 1u);

  // The next request goes through as usual.
  server.enqueue(LocationAnswer::position());
  EXPECT_TRUE(positionOutcome(4101).result);
}

// The shared service is one for the whole process, so this needs the other tests to work on
// instances of their own; an account set on it elsewhere would let the export succeed.
TEST(LocationServiceShared, OneInstanceWithoutAccount) {
  auto shared = ZLBSService::sharedService();
  EXPECT_EQ(shared, ZLBSService::sharedService());
  lbs_test::LogCapture logs;
  EXPECT_FALSE(shared->exportPlatformDeviceData(30, 120, 1));
  EXPECT_TRUE(logs.contains("Please Set userName & password"));
}

}  // namespace
