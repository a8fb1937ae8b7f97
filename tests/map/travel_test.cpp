// The paper-aircraft trip against the loopback command server, through the
// logic facade: the request as the server receives it, the destination and
// what came with it, failures each ending in one report with a code that is
// never 0, a second trip replacing the first, and cancelling.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../logic/ManagerTestSupport.h"
#include "foundation/MessageAttachments.h"
#include "map/NRTravelManager.h"
#include "wire/BixOutputStream.h"
#include "wire/MessageStructs.h"

namespace manager_test {
namespace {

using Events = std::vector<std::string>;

// Turns each callback into one line of text, so that order, number and content of the reports can
// be checked by comparing a single vector.
class TripScreen : public NRTravelDelegate {
 public:
  void travelSucceedToLocation(const std::shared_ptr<NRDataGpsInfo>& destination,
                               const std::vector<std::string>& extraInfo,
                               const std::optional<pf::core::Bytes>& mode) override {
    // Coordinates print as the raw integers, and a destination without a name prints as "-". A
    // missing mode and an empty one both print as 0.
    std::string text = "landed " + std::to_string(destination->latitude()) + "," +
                       std::to_string(destination->longitude()) + " " + destination->mchtName().value_or("-");
    for (const auto& extra : extraInfo) text += " " + extra;
    text += " mode " + std::to_string(mode ? mode->size() : 0);
    events.push_back(text);
  }
  void travelFailed(std::int32_t errorType) override { events.push_back("failed " + std::to_string(errorType)); }
  Events events;
};

// Coordinates are whole millionths of a degree, so 30'500'000 stands for 30.5.
brisel::GpsInf place(std::int64_t lat, std::int64_t lon, const std::string& name) {
  brisel::GpsInf g{};
  g.latitude = lat;
  g.longitude = lon;
  g.mchtName = name;
  return g;
}

// Builds a trip's answer with the given places, two extra strings and a mode of three bytes. With
// no places the gpsInfoList attribute is left out altogether rather than sent empty, which the "no
// place" case relies on.
AnswerPacket tripAnswer(const std::vector<brisel::GpsInf>& places) {
  AnswerPacket answer;
  if (!places.empty()) putList(answer, "gpsInfoList", places);
  qor::BixOutputStream extras;
  // The list is written by hand: its head, the number of elements, then the elements, each with
  // tag 0. The count of 2 has to match the strings that follow.
  extras.writeHead(qor::kBixList, 0);
  extras.writeInt32(2, 0);
  extras.writeString("far", 0);
  extras.writeString("windy", 0);
  // The attribute map is taken out, extended under name and type, and made into a new body.
  // gpsInfoList, put in earlier, comes along with it; modList is set afterwards on the new body.
  qor::AttrMap map = answer.body().map();
  map["extraInfoList"]["list<string>"] = qor::Bytes(extras.data(), extras.data() + extras.length());
  answer.body() = nrtest::CommandAttrs(std::move(map));
  // The zero in the middle matters: "mode 3" in the expected text shows that the bytes were not
  // cut at it.
  answer.body().set("modList", qor::Bytes{7, 0, 9});
  return answer;
}

class TravelTest : public ManagerTest {
 protected:
  void SetUp() override {
    ManagerTest::SetUp();
    // The shared manager outlives a single test, so it is dropped before and after each one;
    // otherwise a destination or a delegate could carry over.
    NRTravelManager::setSharedInstance(nullptr);
    screen_ = std::make_shared<TripScreen>();
  }
  void TearDown() override {
    NRTravelManager::setSharedInstance(nullptr);
    ManagerTest::TearDown();
  }

  // Waits for n events in total, not n more. The settling afterwards gives a surplus report time
  // to arrive, so a later check of the exact number means something.
  bool waitForEvents(std::size_t n) {
    const bool got = protocol_test::pumpMainUntil([&] { return screen_->events.size() >= n; });
    settle();
    return got;
  }

  // A first trip that lands at (30.5, 120.25) "Lake".
  void firstTrip() {
    server_.enqueue(CommandReply::answer(tripAnswer({place(30'500'000, 120'250'000, "Lake"), place(1, 2, "Hill")})));
    service()->travelFromLatitude(39'906'217, -116'391'275, 3, 7);
    // The delegate is set after the trip has started, and the landing is still expected to reach
    // it.
    service()->setTravelDelegate(screen_);
    ASSERT_TRUE(waitForEvents(1));
    ASSERT_EQ(screen_->events, (Events{"landed 30500000,120250000 Lake far windy mode 3"}));
  }

  std::shared_ptr<TripScreen> screen_;
};

TEST_F(TravelTest, ATripSendsItsStartAndReportsTheDestination) {
  firstTrip();
  const auto sent = commandsNamed("blowMsg");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].servantName, "DivezOderUzadez");
  ASSERT_TRUE(sent[0].body);
  EXPECT_EQ(sent[0].body->stringMap("params"),
            (qor::StringMap{{"lat", "39906217"}, {"lon", "-116391275"}, {"time", "3"}, {"strength", "7"}}));

  const auto destination = service()->getTravelResult();
  ASSERT_TRUE(destination);
  EXPECT_EQ(destination->latitude(), 30'500'000);
  EXPECT_EQ(destination->mchtName(), "Lake");
  // Both places of the answer are kept, though only the first, "Lake", is reported as the
  // destination.
  EXPECT_EQ(NRTravelManager::sharedInstance()->travelResult().size(), 2u);
}

// Runs five failing trips after one that landed. The command's own result 5 comes through
// unchanged, the envelope's -5 becomes -10005, and an answer without a place ends with that same
// code.
TEST_F(TravelTest, FailedTripsReportOnceAndKeepTheLastDestination) {
  firstTrip();
  struct Case {
    const char* name;
    std::function<CommandReply()> reply;
    bool cancelAll;
    std::int32_t code;
  };
  const std::vector<Case> cases = {
      {"command result", [] { return CommandReply::answer(AnswerPacket().ret(5)); }, false, 5},
      {"envelope result", [] { return CommandReply::answer(AnswerPacket().iRet(-5)); }, false, -10005},
      {"no place", [] { return CommandReply::answer(tripAnswer({})); }, false, -10005},
      {"network failure", [] { return CommandReply::dropped(); }, false, -10003},
      {"cancel-all", [] { return CommandReply::stalled(); }, true, kNRCommonErrorCancelled},
  };
  std::size_t n = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A handler answers every command while it is set, unlike a queued reply, which serves one.
    server_.setHandler([reply = c.reply](const CommandRecord&) { return reply(); });
    const std::size_t before = server_.commandCount();
    service()->travelFromLatitude(1, 2, 3, 4);
    if (c.cancelAll) {
      // The command count runs on over the cases, so the wait is for one more than before.
      // Cancelling only after the server has the command makes sure that a running request is
      // cancelled.
      ASSERT_TRUE(server_.waitForCommands(before + 1));
      NRHandlerQueue::sharedInstance()->cancelAllOperations();
    }
    // The landing is event 1, so the first failure is event 2 and the fifth is event 6.
    ASSERT_TRUE(waitForEvents(++n));
    server_.setHandler(nullptr);
    server_.release();
    EXPECT_EQ(screen_->events.back(), "failed " + std::to_string(c.code));
    EXPECT_EQ(screen_->events.size(), n);
    ASSERT_TRUE(service()->getTravelResult());
    EXPECT_EQ(service()->getTravelResult()->mchtName(), "Lake");
  }
}

TEST_F(TravelTest, ASecondTripReplacesTheFirstWhichReportsNothing) {
  service()->setTravelDelegate(screen_);
  server_.enqueue(CommandReply::stalled());
  service()->travelFromLatitude(1, 1, 1, 1);
  // The first trip has to be at the server before the second starts, so that a request under way
  // is what gets replaced.
  ASSERT_TRUE(server_.waitForCommands(1));
  server_.enqueue(CommandReply::answer(tripAnswer({place(5, 6, "Second")})));
  service()->travelFromLatitude(2, 2, 2, 2);
  ASSERT_TRUE(waitForEvents(1));
  // Letting the stalled reply go after the landing gives the replaced trip its chance to report;
  // the single event shows that it does not.
  server_.release();
  settle();
  EXPECT_EQ(screen_->events, (Events{"landed 5,6 Second far windy mode 3"}));
  EXPECT_EQ(commandsNamed("blowMsg").size(), 2u);
}

TEST_F(TravelTest, ACancelledTripReportsNothing) {
  service()->setTravelDelegate(screen_);
  server_.enqueue(CommandReply::stalled());
  service()->travelFromLatitude(1, 1, 1, 1);
  ASSERT_TRUE(server_.waitForCommands(1));
  service()->cancelTravel();
  EXPECT_FALSE(NRTravelManager::sharedInstance()->travelRequestContext());
  // A cancel-all afterwards has nothing of the trip to end either.
  NRHandlerQueue::sharedInstance()->cancelAllOperations();
  server_.release();
  settle();
  settle();
  // Still one command: cancelling did not make the trip send its request again.
  EXPECT_EQ(server_.commandCount(), 1u);
  EXPECT_TRUE(screen_->events.empty());
  EXPECT_FALSE(service()->getTravelResult());
}

TEST_F(TravelTest, OnlyTheDelegateItselfCanLeave) {
  auto other = std::make_shared<TripScreen>();
  service()->setTravelDelegate(screen_);
  service()->removeTravelDelegate(other);
  EXPECT_EQ(NRTravelManager::sharedInstance()->delegate(), screen_);
  service()->removeTravelDelegate(screen_);
  EXPECT_FALSE(NRTravelManager::sharedInstance()->delegate());

  // A trip without a delegate lands all the same.
  server_.enqueue(CommandReply::answer(tripAnswer({place(8, 9, "Quiet")})));
  service()->travelFromLatitude(1, 1, 1, 1);
  // Without a delegate there is no event to wait for, so the manager's result is polled instead.
  ASSERT_TRUE(protocol_test::pumpMainUntil([] { return NRTravelManager::sharedInstance()->getTravelResult() != nullptr; }));
  EXPECT_EQ(service()->getTravelResult()->mchtName(), "Quiet");
  EXPECT_TRUE(screen_->events.empty());
}

}  // namespace
}  // namespace manager_test
