// Nearby users and nearby messages against the loopback command server:
// pages by location-data block (sent unchanged) and by offset coordinate,
// the repeat filter, cursors that move on only when a page arrived, the
// removal of the user's own position, failures and cancel-all each ending in
// one report, the hall and map instances kept apart, and the user's new
// message put on top.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ListsTestSupport.h"
#include "foundation/MessageAttachments.h"
#include "logic/NRAroundMsgManager.h"
#include "logic/NRGetSurroundingUserListManager.h"
#include "logic/NRTimeLineMessageEngine.h"
#include "wire/MessageStructs.h"

namespace lists_test {
namespace {

using Events = std::vector<std::string>;

// Has a zero byte in third place, so code that handled the block as a C string would cut it to two
// bytes and fail the comparisons with the sent lbsData.
const pf::core::Bytes kBlock{0x01, 0xfe, 0x00, 0x7f, 0x42};

// Copies byte for byte between the two byte types, so that expected values compare directly with
// what a command body returns.
qor::Bytes wireBytes(const pf::core::Bytes& b) { return qor::Bytes(b.begin(), b.end()); }
qor::Bytes wireText(const std::string& s) { return qor::Bytes(s.begin(), s.end()); }

// Turns each report into one line of text. Flags print as 1 or 0 and a missing text as "-", so
// "failed 5 busy" is code 5 with a text and "failed -10005 -" has none.
class UserEvents : public NRGetSurroundingUserListManagerReportDelegate {
 public:
  void SurroundingUserManagerRemoveLocationFailed(const std::optional<std::string>& text) override {
    events.push_back("remove failed " + text.value_or("-"));
  }
  void SurroundingUserManagerDidRemoveLocation(const std::string& accountId) override {
    events.push_back("removed " + accountId);
  }
  void SurroundingUserManagerLoadFailed(std::int32_t code, const std::optional<std::string>& text) override {
    events.push_back("failed " + std::to_string(code) + " " + text.value_or("-"));
  }
  void SurroundingUserManagerDidLoadNextPage(std::int32_t count, bool hasMore) override {
    events.push_back("next " + std::to_string(count) + " " + std::to_string(hasMore));
  }
  void SurroundingUserManagerDidLoadFirstPage(std::int32_t count, bool hasMore) override {
    events.push_back("first " + std::to_string(count) + " " + std::to_string(hasMore));
  }
  Events events;
};

// Page reports go to events and reload calls to heights, so a message put on top does not disturb
// the counts of page reports.
class MsgEvents : public NRAroundMsgManagerDelegate {
 public:
  void dataSourceNeedReload(std::int32_t height) override { heights.push_back(height); }
  void aroundMsgGetMoreSucceed(std::int32_t count, bool hasMore) override {
    events.push_back("more " + std::to_string(count) + " " + std::to_string(hasMore));
  }
  void aroundmsgGetFailed(std::int32_t code) override { events.push_back("failed " + std::to_string(code)); }
  void aroundMsgRefreshSucceed(std::int32_t count, bool hasMore) override {
    events.push_back("refresh " + std::to_string(count) + " " + std::to_string(hasMore));
  }
  Events events;
  std::vector<std::int32_t> heights;
};

// One page of users. The cursor is what the request for the following page has to send back as
// contextData.
AnswerPacket usersAnswer(const std::vector<std::string>& ids, bool hasMore, const std::string& cursor) {
  AnswerPacket answer;
  std::vector<brisel::SimpleAccount> users;
  for (const auto& id : ids) users.push_back(handler_test::wireAccount(id, "nick " + id));
  handler_test::putList(answer, "surroundingUserList", users);
  // The flag travels as a one-byte integer, not as a bool.
  answer.body().set("hasMore", static_cast<std::int8_t>(hasMore ? 1 : 0));
  answer.body().set("contextData", wireText(cursor));
  brisel::GpsInf gps;
  gps.latitude = 39906217;
  gps.longitude = 116391275;
  answer.body().set("gpsInfo", gps);
  return answer;
}

// One page of messages. Radius and gridId are the values the next request must return as
// lastRadius and lastGridId.
AnswerPacket aroundAnswer(const std::vector<std::int64_t>& ids, bool hasNext, std::int32_t radius,
                          std::int64_t gridId) {
  AnswerPacket answer = messagesAnswer(ids);
  answer.body().set("hasNext", static_cast<std::int8_t>(hasNext ? 1 : 0));
  answer.body().set("radius", radius);
  answer.body().set("gridId", gridId);
  brisel::GpsInf gps;
  gps.latitude = 1;
  gps.longitude = 2;
  // The grid id is also put in the position's name, so a test can tell which page a position came
  // from: grid 77 gives "grid 77".
  gps.mchtName = "grid " + std::to_string(gridId);
  answer.body().set("gpsInfo", gps);
  return answer;
}

std::vector<std::string> nearbyAccountIds(const NRSurroundingUserList& users) {
  std::vector<std::string> ids;
  // A user without an account id shows up as an empty string and still takes a place, so the
  // length of the list stays comparable.
  for (const auto& u : users) ids.push_back(u->accountId().value_or(""));
  return ids;
}

std::vector<std::int64_t> msgIds(const NRAroundMsgList& list) {
  std::vector<std::int64_t> ids;
  for (const auto& m : list) ids.push_back(m->msgId());
  return ids;
}

// The failures every request kind is checked against.
struct NearbyFailure {
  const char* name;
  // A function and not a finished reply, so every use in a loop gets a fresh one.
  std::function<CommandReply()> reply;
};
const std::vector<NearbyFailure>& nearbyFailures() {
  // Built once, on first use. Only the first case carries an error text, and its code 5 and "busy"
  // are checked literally by the users test.
  static const std::vector<NearbyFailure> cases = {
      {"server ret", [] { return CommandReply::answer(AnswerPacket().ret(5).errorstring("busy")); }},
      {"envelope iRet", [] { return CommandReply::answer(AnswerPacket().iRet(3)); }},
      {"network", [] { return CommandReply::dropped(); }},
  };
  return cases;
}

// Every request goes through service(), while userList() and msgList() give access to the state
// behind it. A test starts with empty recorders and without the shared managers of the test
// before.
class NearbyTest : public ListsTest {
 protected:
  void SetUp() override {
    ListsTest::SetUp();
    // The hall and map instances are shared across the process; dropping all four keeps lists,
    // cursors and delegates of an earlier test out of this one.
    NRGetSurroundingUserListManager::setSharedManager(nullptr);
    NRGetSurroundingUserListManager::setSharedMapManager(nullptr);
    NRAroundMsgManager::setSharedInstance(nullptr);
    NRAroundMsgManager::setSharedMapInstance(nullptr);
    users_ = std::make_shared<UserEvents>();
    msgs_ = std::make_shared<MsgEvents>();
  }
  void TearDown() override {
    // The base fixture is taken down first, while the shared managers still exist; they are
    // dropped only after that.
    ListsTest::TearDown();
    NRGetSurroundingUserListManager::setSharedManager(nullptr);
    NRGetSurroundingUserListManager::setSharedMapManager(nullptr);
    NRAroundMsgManager::setSharedInstance(nullptr);
    NRAroundMsgManager::setSharedMapInstance(nullptr);
  }
  // Asked for anew on each call and not kept in a member, because SetUp replaces the shared
  // instance.
  static std::shared_ptr<NRGetSurroundingUserListManager> userList() {
    return NRGetSurroundingUserListManager::shareManager();
  }
  static std::shared_ptr<NRAroundMsgManager> msgList() { return NRAroundMsgManager::sharedInstance(); }

  // Leaves the hall list with bob and carol, page 0 loaded and "cursor-1" in hand. The recorder
  // must be empty on entry, since exactly one event is expected afterwards.
  void firstUserPage() {
    server_.enqueue(CommandReply::answer(usersAnswer({"bob", "carol"}, true, "cursor-1")));
    service()->SurroundingUserAddDelegate(users_);
    service()->SurroundingUserLoadFirstPageWithLbsDataGender(kBlock, 2);
    ASSERT_TRUE(waitForEvents(users_->events, 1));
    ASSERT_EQ(users_->events, (Events{"first 2 1"}));
  }

  // Leaves the hall list with 11 and 10, and radius 5 and grid 77 as the place to go on from. Here
  // too the recorder must start empty.
  void firstMsgPage() {
    server_.enqueue(CommandReply::answer(aroundAnswer({11, 10}, true, 5, 77)));
    service()->aroundMsgSetDelegate(msgs_);
    service()->aroundMsgGetMsgWithLBSData(kBlock);
    ASSERT_TRUE(waitForEvents(msgs_->events, 1));
    ASSERT_EQ(msgs_->events, (Events{"refresh 2 1"}));
  }

  std::shared_ptr<UserEvents> users_;
  std::shared_ptr<MsgEvents> msgs_;
};

// ---- nearby users -------------------------------------------------------------------

TEST_F(NearbyTest, UsersArePagedByBlockWithoutRepeats) {
  firstUserPage();
  const auto first = commandBody(0);
  EXPECT_EQ(commandName(0), "getSurroundingUserList");
  // Pages are counted from 0, and 48 users are asked for at a time.
  EXPECT_EQ(first.int32("pageNo"), 0);
  EXPECT_EQ(first.int32("pageSize"), 48);
  EXPECT_EQ(first.bytes("lbsData"), wireBytes(kBlock));
  EXPECT_EQ(first.int8("gender"), 2);
  EXPECT_EQ(first.int32("requestFrom"), 0);
  // There is no cursor yet; a missing field and an empty one are both accepted.
  EXPECT_FALSE(first.bytes("contextData").value_or(qor::Bytes{}).size());
  EXPECT_EQ(service()->SurroundingUserGetGpsInfo()->latitude(), 39906217);

  // A repeat in other letter case is not added, yet counted.
  server_.enqueue(CommandReply::answer(usersAnswer({"BOB", "dave"}, false, "cursor-2")));
  service()->SurroundingUserLoadNextPage();
  ASSERT_TRUE(waitForEvents(users_->events, 2));
  // The count is of users received, 2, although only dave is new; the 0 says that no further page
  // follows.
  EXPECT_EQ(users_->events.back(), "next 2 0");
  const auto next = commandBody(1);
  EXPECT_EQ(next.int32("pageNo"), 1);
  EXPECT_EQ(next.bytes("lbsData"), wireBytes(kBlock));
  // The cursor is the one from the page before. Block and gender are repeated unchanged from the
  // first request.
  EXPECT_EQ(next.bytes("contextData"), wireText("cursor-1"));
  EXPECT_EQ(next.int8("gender"), 2);
  // The first spelling, bob, is kept and BOB is dropped, so four received users make three
  // entries.
  EXPECT_EQ(nearbyAccountIds(service()->SurroundingUserGetList()), (std::vector<std::string>{"bob", "carol", "dave"}));
}

TEST_F(NearbyTest, AFailedNextPageOfUsersIsAskedAgainFromTheSamePlace) {
  for (const auto& c : nearbyFailures()) {
    // Needed in each round, because firstUserPage expects to find exactly one event.
    users_->events.clear();
    // Starts over on the same manager: the new first page replaces the list and sets the cursor
    // back to "cursor-1".
    firstUserPage();
    const std::size_t sent = server_.commandCount();
    server_.enqueue(c.reply());
    service()->SurroundingUserLoadNextPage();
    ASSERT_TRUE(waitForEvents(users_->events, 2)) << c.name;
    // A failure is reported once, not once by the transport and again by the list.
    ASSERT_EQ(users_->events.size(), 2u) << c.name;
    // rfind with position 0 matches only at the start, so this asks whether the line begins with
    // "failed ".
    EXPECT_EQ(users_->events[1].rfind("failed ", 0), 0u) << c.name;
    // A failure must never carry code 0, whichever layer it came from.
    EXPECT_NE(users_->events[1].rfind("failed 0 ", 0), 0u) << c.name;
    if (std::string(c.name) == "server ret") {
      EXPECT_EQ(users_->events[1], "failed 5 busy");
    }
    EXPECT_EQ(nearbyAccountIds(service()->SurroundingUserGetList()), (std::vector<std::string>{"bob", "carol"}));

    server_.enqueue(CommandReply::answer(usersAnswer({"erin"}, false, "cursor-2")));
    service()->SurroundingUserLoadNextPage();
    ASSERT_TRUE(waitForEvents(users_->events, 3)) << c.name;
    // The number of earlier commands differs from round to round, so the retry is found as the
    // latest one.
    const auto retry = commandBody(server_.commandCount() - 1);
    // The failed request must not have moved the page number on: the retry asks for page 1 with
    // "cursor-1" again.
    EXPECT_EQ(retry.int32("pageNo"), 1) << c.name;
    EXPECT_EQ(retry.bytes("contextData"), wireText("cursor-1")) << c.name;
    EXPECT_GT(server_.commandCount(), sent);
  }
}

TEST_F(NearbyTest, ServerErrorTextAndCancelAllForUsers) {
  server_.enqueue(CommandReply::answer(AnswerPacket().ret(5).errorstring("busy")));
  service()->SurroundingUserAddDelegate(users_);
  service()->SurroundingUserLoadFirstPageWithLbsDataGender(kBlock, 0);
  ASSERT_TRUE(waitForEvents(users_->events, 1));
  EXPECT_EQ(users_->events, (Events{"failed 5 busy"}));

  server_.enqueue(CommandReply::stalled());
  service()->SurroundingUserLoadFirstPageWithLbsDataGender(kBlock, 0);
  // The refused request was the first command, so the stalled one is the second. It has to arrive
  // before the cancel, or there would be nothing to cancel.
  ASSERT_TRUE(server_.waitForCommands(2));
  NRHandlerQueue::sharedInstance()->cancelAllOperations();
  ASSERT_TRUE(waitForEvents(users_->events, 2));
  // A cancel brings its own code, -10005, and no text.
  EXPECT_EQ(users_->events, (Events{"failed 5 busy", "failed -10005 -"}));
}

TEST_F(NearbyTest, MapUsersByCoordinateInMillionthsTruncated) {
  server_.enqueue(CommandReply::answer(usersAnswer({"bob"}, false, "c")));
  service()->SurroundingUserAtMapAddDelegate(users_);
  // Chosen so that truncating and rounding differ. 39.9999999 gives 39999999, where rounding would
  // give 40000000; -116.0000019 gives -116000001, so the cut is toward zero and not downward.
  service()->SurroundingUserAtMapRefreshWithMarsCoordinateGender({39.9999999, -116.0000019}, 1);
  ASSERT_TRUE(waitForEvents(users_->events, 1));
  const auto body = commandBody(0);
  EXPECT_EQ(body.int64("latitude"), 39999999);
  EXPECT_EQ(body.int64("longitude"), -116000001);
  // The map sends requestFrom 1, the hall 0. A request by coordinate carries no location-data
  // block.
  EXPECT_EQ(body.int32("requestFrom"), 1);
  EXPECT_FALSE(body.bytes("lbsData").value_or(qor::Bytes{}).size());
  // The hall's list is another instance.
  EXPECT_EQ(nearbyAccountIds(service()->SurroundingUserAtMapGetList()), (std::vector<std::string>{"bob"}));
  EXPECT_TRUE(service()->SurroundingUserGetList().empty());
}

TEST_F(NearbyTest, RemovingTheOwnPosition) {
  service()->SurroundingUserAddDelegate(users_);
  server_.enqueue(CommandReply::answer());
  service()->SurroundingUserRemoveLocation(account_);
  ASSERT_TRUE(waitForEvents(users_->events, 1));
  EXPECT_EQ(commandName(0), "removeLocation");
  EXPECT_EQ(commandBody(0).string("accountId"), account_);

  server_.enqueue(CommandReply::answer(AnswerPacket().ret(2).errorstring("not now")));
  service()->SurroundingUserRemoveLocation(account_);
  // Queued behind the refusal, so it answers the third removal; replies are handed out in the
  // order they were queued.
  server_.enqueue(CommandReply::dropped());
  // The second removal has to be reported before the third is asked for, so that the replies and
  // events line up.
  ASSERT_TRUE(waitForEvents(users_->events, 2));
  service()->SurroundingUserRemoveLocation(account_);
  ASSERT_TRUE(waitForEvents(users_->events, 3));
  // The refusal passes on the server's text, while the dropped connection has none and shows "-".
  EXPECT_EQ(users_->events, (Events{"removed " + account_, "remove failed not now", "remove failed -"}));
}

TEST_F(NearbyTest, TheLastDelegateLeavingEmptiesTheListAndCancels) {
  firstUserPage();
  service()->SurroundingUserAddDelegate(users_);  // again: still one entry
  server_.enqueue(CommandReply::answer(usersAnswer({"dave"}, false, "c")));
  service()->SurroundingUserLoadNextPage();
  ASSERT_TRUE(waitForEvents(users_->events, 2));
  // A delegate entered twice would have heard this page twice and made it three events.
  EXPECT_EQ(users_->events.size(), 2u);

  server_.enqueue(CommandReply::stalled());
  service()->SurroundingUserLoadNextPage();
  // The page before said that there was no more, yet a further request is still started.
  ASSERT_TRUE(userList()->isLoading());
  service()->SurroundingUserRemoveDelegate(users_);
  // Checked right after the removal without pumping, so cancelling, emptying the list and
  // resetting the page number all happen inside that call.
  EXPECT_FALSE(userList()->isLoading());
  EXPECT_TRUE(service()->SurroundingUserGetList().empty());
  EXPECT_EQ(userList()->pageNo(), 0);
}

// ---- nearby messages ------------------------------------------------------------------

TEST_F(NearbyTest, MessagesArePagedAfterTheLastMessage) {
  firstMsgPage();
  const auto first = commandBody(0);
  EXPECT_EQ(commandName(0), "getAroundMsgList");
  EXPECT_EQ(first.bytes("lbsData"), wireBytes(kBlock));
  // A first page has no predecessor, and all three "last" fields say so with -1.
  EXPECT_EQ(first.int64("lastMsgId"), -1);
  EXPECT_EQ(first.int32("lastRadius"), -1);
  EXPECT_EQ(first.int64("lastGridId"), -1);
  EXPECT_EQ(first.int32("radius"), 1);
  EXPECT_EQ(first.int32("pageSize"), 30);
  EXPECT_EQ(first.int32("requestFrom"), 0);
  EXPECT_EQ(service()->aroundMsgGetGpsInfo()->mchtName(), std::optional<std::string>("grid 77"));

  // Radius 8 and grid 78 differ from the first page's 5 and 77, so the checks below can tell which
  // reply a value came from.
  server_.enqueue(CommandReply::answer(aroundAnswer({9}, false, 8, 78)));
  service()->aroundMsgGetMore();
  ASSERT_TRUE(waitForEvents(msgs_->events, 2));
  EXPECT_EQ(msgs_->events.back(), "more 1 0");
  const auto more = commandBody(1);
  EXPECT_EQ(more.bytes("lbsData"), wireBytes(kBlock));
  // The id is that of the last message in the list, 10, while radius and grid are taken from the
  // reply that brought it.
  EXPECT_EQ(more.int64("lastMsgId"), 10);
  EXPECT_EQ(more.int32("lastRadius"), 5);
  EXPECT_EQ(more.int64("lastGridId"), 77);
  EXPECT_EQ(msgIds(service()->aroundMsgGetMsgList()), (std::vector<std::int64_t>{11, 10, 9}));
  // The position is that of the first page.
  EXPECT_EQ(service()->aroundMsgGetGpsInfo()->mchtName(), std::optional<std::string>("grid 77"));
}

TEST_F(NearbyTest, AFailedMessagePageChangesNothing) {
  // Loaded once, outside the loop: since a failure changes nothing, each case starts from the same
  // list.
  firstMsgPage();
  for (const auto& c : nearbyFailures()) {
    msgs_->events.clear();
    server_.enqueue(c.reply());
    service()->aroundMsgGetMore();
    ASSERT_TRUE(waitForEvents(msgs_->events, 1)) << c.name;
    ASSERT_EQ(msgs_->events.size(), 1u) << c.name;
    EXPECT_EQ(msgs_->events[0].rfind("failed ", 0), 0u) << c.name;
    EXPECT_NE(msgs_->events[0], "failed 0") << c.name;
    EXPECT_EQ(msgIds(service()->aroundMsgGetMsgList()), (std::vector<std::int64_t>{11, 10}));
    // With the radius, the grid and the last message untouched, the next request would ask for the
    // same page again.
    EXPECT_EQ(msgList()->lastRadius(), 5);
    EXPECT_EQ(msgList()->lastGridId(), 77);
  }
  msgs_->events.clear();
  server_.enqueue(CommandReply::stalled());
  service()->aroundMsgGetMore();
  // The first page, three failed pages and this one make five commands.
  ASSERT_TRUE(server_.waitForCommands(5));
  NRHandlerQueue::sharedInstance()->cancelAllOperations();
  ASSERT_TRUE(waitForEvents(msgs_->events, 1));
  EXPECT_EQ(msgs_->events, (Events{"failed -10005"}));
}

TEST_F(NearbyTest, MapPicturesByCoordinateLeaveTheHallListAlone) {
  firstMsgPage();
  auto mapEvents = std::make_shared<MsgEvents>();
  server_.enqueue(CommandReply::answer(aroundAnswer({50}, false, 1, 1)));
  service()->aroundMsgAtMapSetDelegate(mapEvents);
  service()->aroundMsgAtMapRefreshPicsWithMarsCoordinate({31.2304, 121.4737});
  ASSERT_TRUE(waitForEvents(mapEvents->events, 1));
  const auto body = commandBody(1);
  // Coordinates are sent in millionths of a degree, so 31.2304 becomes 31230400.
  EXPECT_EQ(body.int64("latitude"), 31230400);
  EXPECT_EQ(body.int64("longitude"), 121473700);
  EXPECT_EQ(body.int32("aroundType"), 1);
  EXPECT_EQ(body.int32("requestFrom"), 1);
  EXPECT_EQ(msgIds(service()->aroundMsgAtMapGetMsgList()), (std::vector<std::int64_t>{50}));
  EXPECT_EQ(msgIds(service()->aroundMsgGetMsgList()), (std::vector<std::int64_t>{11, 10}));
  // Still only the event of the hall's own first page: the map's report went to the map's delegate
  // alone.
  EXPECT_EQ(msgs_->events.size(), 1u);
}

TEST_F(NearbyTest, TheUsersNewMessageWithAPositionGoesOnTop) {
  firstMsgPage();
  // Announces a message the way the app does for one the user has just written, through the
  // notification centre. Nothing is sent to the server.
  auto post = [](std::int64_t id, std::uint8_t type, bool withGps) {
    auto record = std::make_shared<NRDataMsgRecord>();
    record->setMsgId(id);
    record->setType(type);
    record->setContent(std::string("posted here"));
    if (withGps) {
      auto gps = std::make_shared<NRDataGpsInfo>();
      gps->setLatitude(39906217);
      gps->setLongitude(116391275);
      record->setGpsInfo(gps);
    }
    pf::core::NotificationCenter::defaultCenter().post(kNotificationForAddForgedMsg, pf::core::Value(record));
  };
  post(90, 2, true);   // not an original post
  post(91, 1, false);  // no position
  // Checked without waiting, as the list takes up a notification before post returns. Both
  // messages were passed over, each for one missing condition.
  EXPECT_TRUE(msgs_->heights.empty());
  post(92, 1, true);
  ASSERT_EQ(msgs_->heights.size(), 1u);
  // The delegate is told the height of the new entry, so it has to be above zero; the exact number
  // is left open.
  EXPECT_GT(msgs_->heights[0], 0);
  // Message 92 stands before the loaded page, and neither 90 nor 91 was let in.
  EXPECT_EQ(msgIds(service()->aroundMsgGetMsgList()), (std::vector<std::int64_t>{92, 11, 10}));
}

}  // namespace
}  // namespace lists_test
