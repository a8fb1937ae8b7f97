// The map's nearby adapters against the loopback command and location
// servers with the real location, nearby and trip managers: the locate
// chain sending the device-data block unchanged, lists around a point in
// truncated millionths, annotations only for positioned messages, failures
// by code, and the paper-aircraft trip ending in the list around its
// destination.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../logic/ListsTestSupport.h"
#include "foundation/MessageAttachments.h"
#include "location_sdk/ZLBSService.h"
#include "location_server.h"
#include "logic/NRAroundMsgManager.h"
#include "logic/NRGetSurroundingUserListManager.h"
#include "logic/NRLocationManager.h"
#include "map/NRMapPicTweetAnnotation.h"
#include "map/NRMapTweetAnnotation.h"
#include "map/NRMapUserAnnotation.h"
#include "map/NRTravelManager.h"
#include "map_ui/NRMapAroundAnnotationDelegate.h"
#include "map_ui/NRMapAroundTweetAdapter.h"
#include "map_ui/NRMapAroundUserAdapter.h"
#include "pf/geo/PositionSource.h"
#include "wire/MessageStructs.h"
#include "wire/PlaceStructs.h"

namespace lists_test {
namespace {

using Events = std::vector<std::string>;
// The loopback location server and the manager's settings both take these two values, so the pair
// has to stay the same on both sides.
constexpr const char* kLbsUser = "nr-map-test";
constexpr const char* kLbsPassword = "pw4-map";

// Writes each callback down as a line of text in order of arrival, so that a test can compare the
// whole sequence at once and notice a report that is missing, doubled or out of order.
class Reports : public NRMapAroundAnnotationDelegate {
 public:
  void relocateSucceed(pf::map::Coordinate c) override {
    // std::to_string prints six decimals, so 39.915 is recorded as "39.915000"; expected strings
    // have to be written that way.
    events.push_back("relocated " + std::to_string(c.latitude) + " " + std::to_string(c.longitude));
  }
  void relocateFailed(std::int32_t code) override { events.push_back("relocate failed " + std::to_string(code)); }
  void refreshAroundAnnotationsFinish() override { events.push_back("finish"); }
  void refreshAroundAnnotationsFailed(std::int32_t code) override { events.push_back("failed " + std::to_string(code)); }
  void travelSucceed() override { events.push_back("travel ok"); }
  void travelFailed() override { events.push_back("travel failed"); }
  void removeUserLocationDidFinish() override { events.push_back("removed"); }
  void removeUserLocationFailed() override { events.push_back("remove failed"); }
  Events events;
};

// Messages with ids; those in `positioned` carry their own place, those in
// `pictured` a picture of their own.
AnswerPacket aroundMessages(const std::vector<std::int64_t>& ids, const std::vector<std::int64_t>& positioned,
                            const std::vector<std::int64_t>& pictured = {}) {
  AnswerPacket answer;
  std::vector<brisel::Msg> msgs;
  auto in = [](const std::vector<std::int64_t>& set, std::int64_t id) {
    return std::find(set.begin(), set.end(), id) != set.end();
  };
  for (std::size_t i = 0; i < ids.size(); ++i) {
    // Each message is a minute older than the one before, so the ids are listed from newest to
    // oldest whatever their values.
    auto m = wireMsg(ids[i], 1'700'000'000 - static_cast<std::int32_t>(i) * 60);
    if (in(positioned, ids[i])) {
      brisel::GpsInf g;
      // The place follows from the id, which lets a test tell whose place an annotation has: id 30
      // gives latitude 39918000, that is 39.918 degrees.
      g.latitude = 39915000 + ids[i] * 100;
      g.longitude = 116404000 + ids[i] * 100;
      m.gpsInfo = g;
    }
    if (in(pictured, ids[i])) m.imageUrls = std::vector<std::string>{"http://pic.example.invalid/" + std::to_string(ids[i])};
    msgs.push_back(m);
  }
  handler_test::putList(answer, "msgList", msgs);
  handler_test::putList(answer, "refAccountList",
                        std::vector<brisel::SimpleAccount>{handler_test::wireAccount("bob", "Bob")});
  // The cast gives the flag its one-byte type; a bare 0 would be passed as an int.
  answer.body().set("hasNext", static_cast<std::int8_t>(0));
  return answer;
}

// Answers with one account per id, in the order given, and with no further page. The accounts get
// no place here, yet the user adapter still makes an annotation for each.
AnswerPacket aroundUsers(const std::vector<std::string>& ids) {
  AnswerPacket answer;
  std::vector<brisel::SimpleAccount> users;
  for (const auto& id : ids) users.push_back(handler_test::wireAccount(id, "nick " + id));
  handler_test::putList(answer, "surroundingUserList", users);
  answer.body().set("hasMore", static_cast<std::int8_t>(0));
  return answer;
}

// Answers a trip with a list holding a single destination, its coordinates already in millionths
// of a degree.
AnswerPacket tripAnswer(std::int64_t lat, std::int64_t lon) {
  AnswerPacket answer;
  brisel::GpsInf g;
  g.latitude = lat;
  g.longitude = lon;
  g.mchtName = "目的地";
  handler_test::putList(answer, "gpsInfoList", std::vector<brisel::GpsInf>{g});
  return answer;
}

// Puts a location manager that talks to the loopback server in place of the shared one for the
// length of a test. The adapters and managers are shared instances, so whatever one test leaves in
// them would reach the next unless it is cleared on both sides.
class NearbyAdapterTest : public ListsTest {
 protected:
  void SetUp() override {
    ListsTest::SetUp();
    sdk_ = ZLBSService::create();
    manager_ = std::make_shared<NRLocationManager>(sdk_, ZLBSSettings{kLbsUser, kLbsPassword, lbsServer_.url()});
    // The setter hands back the manager it replaces, which is kept so that TearDown can put it
    // back.
    previous_ = NRLocationManager::setSharedInstance(manager_);
    // Clearing the shared map managers keeps a test from starting with one that an earlier test
    // has used.
    NRGetSurroundingUserListManager::setSharedMapManager(nullptr);
    NRAroundMsgManager::setSharedMapInstance(nullptr);
    reports_ = std::make_shared<Reports>();
  }
  // Undoes the setup from the outside in: the adapters go first, then a trip still under way is
  // cancelled, then the shared managers are restored, and the base fixture that they run on is
  // taken down last.
  void TearDown() override {
    NRMapAroundTweetAdapter::freeInstance();
    NRMapAroundUserAdapter::freeInstance();
    service()->cancelTravel();
    NRLocationManager::setSharedInstance(previous_);
    NRGetSurroundingUserListManager::setSharedMapManager(nullptr);
    NRAroundMsgManager::setSharedMapInstance(nullptr);
    ListsTest::TearDown();
  }
  // The count is the total since events was last cleared, not the number of new ones: after
  // wait(1), a second report is awaited with wait(2).
  bool wait(std::size_t n) { return waitForEvents(reports_->events, n); }

  // The device's own fix differs from the 39.915, 116.404 that the location server answers, so a
  // report of the latter shows that the server's place was used.
  pf::geo::PositionSource::Scoped position_{pf::geo::PositionSetting::fix(39.906217, 116.3912757, 30)};
  nrtest::LocationServer lbsServer_{kLbsUser, kLbsPassword};
  std::shared_ptr<ZLBSService> sdk_;
  std::shared_ptr<NRLocationManager> manager_, previous_;
  std::shared_ptr<Reports> reports_;
};

TEST_F(NearbyAdapterTest, LocateChainSendsTheBlockUnchangedAndKeepsTheChosenKindOfMessages) {
  // The list asked with the device-data block holds messages of every kind
  // (30 and 20 with a picture; 30, 10 and 5 with a place of their own).
  struct Case {
    std::int32_t tweetType;
    bool pictureAnnotations;
    std::vector<std::int64_t> annotated, listed;
  };
  const std::vector<Case> cases{
      // Pictures chosen: only the positioned picture message is drawn, and
      // only the picture messages go to the pager.
      {1, true, {30}, {30, 20}},
      // Every message: each positioned one, as a message.
      {0, false, {30, 10, 5}, {30, 20, 10, 5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tweetType);
    // A fresh adapter for each case, so that neither the type nor the list of the case before
    // carries over.
    NRMapAroundTweetAdapter::freeInstance();
    reports_->events.clear();
    // Commands add up over the cases, so each case finds its own request at the count taken before
    // it began.
    const std::size_t sent = server_.commandCount();
    auto adapter = NRMapAroundTweetAdapter::instance();
    EXPECT_EQ(NRMapAroundTweetAdapter::instance(), adapter);
    adapter->setDelegate(reports_);
    adapter->setTweetType(c.tweetType);
    // The chain needs both answers: the location server's place first, then the command server's
    // list, which is asked for only once the place is found.
    lbsServer_.enqueue(nrtest::LocationAnswer::position());
    server_.enqueue(CommandReply::answer(aroundMessages({30, 20, 10, 5}, {30, 10, 5}, {30, 20})));
    adapter->reLocateAndRefresh();
    // A full chain reports twice, once for the place and once for the list.
    ASSERT_TRUE(wait(2));
    EXPECT_EQ(reports_->events, (Events{"relocated 39.915000 116.404000", "finish"}));
    // The block the locate exported went out as it was.
    const auto block = service()->LBSGetEncryptData();
    ASSERT_TRUE(block);
    ASSERT_EQ(commandName(sent), "getAroundMsgList");
    EXPECT_EQ(commandBody(sent).bytes("lbsData"), qor::Bytes(block->begin(), block->end()));
    std::vector<std::int64_t> annotated, listed;
    for (const auto& a : adapter->getAnnotations()) {
      auto pic = std::dynamic_pointer_cast<NRMapPicTweetAnnotation>(a);
      auto tweet = std::dynamic_pointer_cast<NRMapTweetAnnotation>(a);
      ASSERT_TRUE(c.pictureAnnotations ? bool(pic) : bool(tweet));
      // The id is read from whichever of the two casts succeeded; the assertion above has made
      // sure that the kind the case expects is there.
      annotated.push_back(pic ? pic->msgRecord()->msgId() : tweet->msgRecord()->msgId());
    }
    for (const auto& r : adapter->getDataSource()) listed.push_back(r->msgId());
    // Comparing whole vectors checks the order too. With pictures chosen, 20 is listed but not
    // drawn, having no place, while 10 and 5 drop out of both for want of a picture.
    EXPECT_EQ(annotated, c.annotated);
    EXPECT_EQ(listed, c.listed);
    ASSERT_FALSE(adapter->getAnnotations().empty());
    EXPECT_NEAR(adapter->getAnnotations()[0]->coordinate().latitude, 39.918, 1e-9);
  }
}

TEST_F(NearbyAdapterTest, ListsAroundAPointByKindInTruncatedMillionths) {
  // Messages of every kind: message annotations; no position, no annotation.
  auto tweets = NRMapAroundTweetAdapter::instance();
  tweets->setDelegate(reports_);
  server_.enqueue(CommandReply::answer(aroundMessages({8, 7}, {})));
  // The digits past the sixth decimal tell truncation from rounding: 39999999.9 becomes 39999999,
  // not 40000000, and -116000001.9 becomes -116000001, cut towards zero, not -116000002.
  tweets->refreshWithLatitude(39.9999999, -116.0000019);
  ASSERT_TRUE(wait(1));
  EXPECT_EQ(reports_->events, Events{"finish"});
  EXPECT_TRUE(tweets->getAnnotations().empty());
  // Messages without a place still count as part of the list; they are missing only from the
  // annotations.
  EXPECT_EQ(tweets->getDataSource().size(), 2u);
  auto body = commandBody(0);
  EXPECT_EQ(body.int64("latitude"), 39999999);
  EXPECT_EQ(body.int64("longitude"), -116000001);
  server_.enqueue(CommandReply::answer(aroundMessages({8, 7}, {7})));
  tweets->refreshWithLatitude(39.9, 116.4);
  // The "finish" of the first request is still in events, so the second one makes two.
  ASSERT_TRUE(wait(2));
  ASSERT_EQ(tweets->getAnnotations().size(), 1u);
  EXPECT_TRUE(std::dynamic_pointer_cast<NRMapTweetAnnotation>(tweets->getAnnotations()[0]));
  EXPECT_FALSE(std::dynamic_pointer_cast<NRMapPicTweetAnnotation>(tweets->getAnnotations()[0]));
  // Another type asks for nothing.
  tweets->setTweetType(2);
  tweets->refreshWithLatitude(39.9, 116.4);
  // That nothing is sent can only be seen by waiting: the condition is never true, so the main
  // loop runs for the full 50 ms before the count is read.
  protocol_test::pumpMainUntil([] { return false; }, std::chrono::milliseconds(50));
  EXPECT_EQ(server_.commandCount(), 2u);

  // Users: the gender goes out unchanged; one annotation per account.
  reports_->events.clear();
  auto users = NRMapAroundUserAdapter::instance();
  users->setDelegate(reports_);
  users->setGender(2);
  server_.enqueue(CommandReply::answer(aroundUsers({"ann", "bea", "cai"})));
  users->refreshWithLatitude(31.2304, 121.4737);
  ASSERT_TRUE(wait(1));
  // The call with type 2 sent nothing, so the users' request is the third command, at index 2.
  EXPECT_EQ(commandName(2), "getSurroundingUserList");
  EXPECT_EQ(commandBody(2).int64("latitude"), 31230400);
  EXPECT_EQ(commandBody(2).int8("gender"), 2);
  ASSERT_EQ(users->getAnnotations().size(), 3u);
  // The last account is also the last annotation, so the annotations keep the order of the answer.
  EXPECT_EQ(std::dynamic_pointer_cast<NRMapUserAnnotation>(users->getAnnotations()[2])->account()->accountId(),
            std::optional<std::string>("cai"));
}

TEST_F(NearbyAdapterTest, FailuresReportTheirCodeOnly) {
  struct Case {
    const char* name;
    CommandReply reply;
    std::string report;
  };
  // A command can fail in its own return code or in the envelope around it; both have to arrive
  // through the same failure callback.
  const std::vector<Case> cases{
      {"server ret", CommandReply::answer(AnswerPacket().ret(5)), "failed 5"},
      {"envelope", CommandReply::answer(AnswerPacket().iRet(3)), "failed 3"},
  };
  auto users = NRMapAroundUserAdapter::instance();
  users->setDelegate(reports_);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reports_->events.clear();
    server_.enqueue(c.reply);
    users->refreshWithLatitude(39.9, 116.4);
    ASSERT_TRUE(wait(1));
    // Exactly one report: a failed list must not be followed by a "finish".
    EXPECT_EQ(reports_->events.size(), 1u);
    EXPECT_EQ(reports_->events[0].rfind("failed ", 0), 0u) << reports_->events[0];
  }
  // A refused locate reports only its code; nothing is asked of the server.
  reports_->events.clear();
  const std::size_t sent = server_.commandCount();
  // Overrides the fixture's position until the end of the test, so the locate fails before there
  // is a place to ask around.
  pf::geo::PositionSource::Scoped denied(pf::geo::PositionSetting::denied());
  users->reLocateAndRefresh();
  ASSERT_TRUE(wait(1));
  EXPECT_EQ(reports_->events, Events{"relocate failed " + std::to_string(kLBSErrorDenied)});
  // The failure is reported first, so the loop runs on for a while to catch a list request that
  // might still follow it.
  protocol_test::pumpMainUntil([] { return false; }, std::chrono::milliseconds(50));
  EXPECT_EQ(server_.commandCount(), sent);
}

TEST_F(NearbyAdapterTest, TripListsAroundTheDestinationAndEndsOnce) {
  auto users = NRMapAroundUserAdapter::instance();
  users->setDelegate(reports_);
  server_.enqueue(CommandReply::answer(tripAnswer(22543096, 114057865)));
  // This second answer is for the list around the destination, which the adapter asks for by
  // itself once the trip's answer has come.
  server_.enqueue(CommandReply::answer(aroundUsers({"dan"})));
  users->travelFromLatitude(39.9152349, 116.4039871, 640, 118);
  // The trip counts as under way as soon as the call returns, before a reply has been handled, and
  // ends with the last of its reports.
  EXPECT_TRUE(users->isOnTravel());
  ASSERT_TRUE(wait(2));
  EXPECT_EQ(reports_->events, (Events{"travel ok", "finish"}));
  EXPECT_FALSE(users->isOnTravel());
  ASSERT_EQ(commandName(0), "blowMsg");
  ASSERT_EQ(commandName(1), "getSurroundingUserList");
  // The destination is already in millionths and goes into the list request unchanged, without a
  // detour through degrees.
  EXPECT_EQ(commandBody(1).int64("latitude"), 22543096);
  EXPECT_EQ(commandBody(1).int64("longitude"), 114057865);
  ASSERT_TRUE(users->travelDestination());
  EXPECT_EQ(users->travelDestination()->latitude(), 22543096);

  // The list around the destination fails: the trip fails, then the list.
  reports_->events.clear();
  server_.enqueue(CommandReply::answer(tripAnswer(30000000, 120000000)));
  server_.enqueue(CommandReply::answer(AnswerPacket().ret(9)));
  users->travelFromLatitude(0, 0, 100, 50);
  // The success of a trip is reported only once its list has come, so a failed list turns it into
  // "travel failed". The destination is kept all the same: 30000000 replaces 22543096, as the last
  // check shows.
  ASSERT_TRUE(wait(2));
  EXPECT_EQ(reports_->events, (Events{"travel failed", "failed 9"}));
  // The trip itself fails: only the trip's report.
  reports_->events.clear();
  // One answer is enough, because a trip that fails has no destination to list around.
  server_.enqueue(CommandReply::answer(AnswerPacket().ret(4)));
  users->travelFromLatitude(0, 0, 100, 50);
  ASSERT_TRUE(wait(1));
  protocol_test::pumpMainUntil([] { return false; }, std::chrono::milliseconds(50));
  EXPECT_EQ(reports_->events, Events{"travel failed"});
  // The destination of the last good trip stays.
  EXPECT_EQ(users->travelDestination()->latitude(), 30000000);
}

TEST_F(NearbyAdapterTest, ClearingTheOwnPositionAndAFreshInstanceAfterFree) {
  auto users = NRMapAroundUserAdapter::instance();
  users->setDelegate(reports_);
  server_.enqueue(CommandReply::answer());
  users->removeLocation(std::optional<std::string>("alice"));
  ASSERT_TRUE(wait(1));
  EXPECT_EQ(commandName(0), "removeLocation");
  server_.enqueue(CommandReply::answer(AnswerPacket().ret(2)));
  users->removeLocation(std::optional<std::string>("alice"));
  ASSERT_TRUE(wait(2));
  EXPECT_EQ(reports_->events, (Events{"removed", "remove failed"}));
  // A delegate that is not the adapter's stays.
  Reports other;
  // The adapter is shared, so a delegate may only remove itself. Otherwise an owner that goes away
  // late would cut off the one that has taken its place.
  users->removeDelegate(&other);
  EXPECT_EQ(users->delegate(), reports_);
  users->removeDelegate(reports_.get());
  EXPECT_FALSE(users->delegate());
  NRMapAroundUserAdapter::freeInstance();
  // The local pointer still holds the old adapter, so the new one cannot have been given the same
  // address and the comparison is reliable.
  EXPECT_NE(NRMapAroundUserAdapter::instance(), users);
}

}  // namespace
}  // namespace lists_test
