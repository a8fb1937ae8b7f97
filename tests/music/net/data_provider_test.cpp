/*
 * Checks what the music data provider asks of the service and what it passes on to its receiver.
 * The provider is itself the delegate of the commands it sends, and it turns their records into a
 * type, a code and a list of songs. The first tests deal with its other task: storing the time of
 * a session, from which the session manager tells whether that session has expired. Some tests go
 * through the loopback service, others call handleResult() and handleState() directly to reach
 * cases that the service would not produce.
 */
#include <gtest/gtest.h>

#include "music/MiniCmdBase.h"
#include "music/MiniDataProvider.h"
#include "music/MiniNetWorkHelp.h"
#include "music/MusicItem.h"
#include "music/MusicRegistration.h"
#include "pf/core/ClassRegistry.h"
#include "music_fixture.h"
#include "pf/core/Clock.h"

using musictest::MusicServiceTest;
using musictest::SessionObserver;
using nrtest::HttpReply;

namespace {

// Notes only the number of songs, not the songs. An unset count means that no list was passed at
// all, which is different from an empty list with count 0.
class Receiver : public MiniDataProviderDelegate {
 public:
  struct Result {
    int type;
    int code;
    std::optional<std::size_t> items;
  };
  std::vector<Result> results;
  std::vector<std::pair<int, int>> states;
  void handleResult(std::int32_t type, std::int32_t code,
                    const std::optional<std::vector<std::shared_ptr<MusicItem>>>& items) override {
    results.push_back({type, code, items ? std::optional<std::size_t>(items->size()) : std::nullopt});
  }
  void handleState(std::int32_t type, std::int32_t state) override { states.emplace_back(type, state); }
};

class DataProvider : public MusicServiceTest {
 protected:
  void SetUp() override {
    MusicServiceTest::SetUp();
    receiver = std::make_shared<Receiver>();
  }
  void TearDown() override {
    // Done before the base tears down the provider, which is the delegate of the commands held
    // here.
    MiniNetWorkHelp::SharedInstance().messages.clear();
    MusicServiceTest::TearDown();
  }
  std::string lastBody() { return service.bodies().empty() ? std::string() : service.bodies().back(); }
  std::shared_ptr<Receiver> receiver;
};

TEST_F(DataProvider, KeepsTheSessionTimeSoAFreshSessionIsNotAskedForAgain) {
  // The clock starts at 09:00 UTC on 1 January 2024. A fixed hour keeps the later step within the
  // same day, whatever time the test runs at.
  auto clock = std::make_shared<pf::core::VirtualClock>(pf::core::Date{1'704'067'200.0 + 9 * 3600});
  pf::core::ScopedClock scoped(clock);
  establishSession();
  EXPECT_EQ(MusicDataCacheManager::getInstance().lastSessionDay, MiniUtils::getCurrentTime());
  // A check within the hour is answered from the session held.
  auto observer = std::make_shared<SessionObserver>();
  CSessionMgr::SharedInstance()->CheckSession(observer, std::nullopt);
  // The answer is there without any spinning, and the body count stays at 1: no request was made.
  EXPECT_EQ(observer->answers, std::vector<bool>{true});
  EXPECT_EQ(service.bodies().size(), 1u);
  // Six hours later the session has expired and is asked for again.
  clock->advance(6 * 3600);
  service.enqueueAnswer(sessionAnswer("S2"));
  auto later = std::make_shared<SessionObserver>();
  CSessionMgr::SharedInstance()->CheckSession(later, std::nullopt);
  // This time the answer depends on the service, so the run loop has to turn until it arrives.
  ASSERT_TRUE(nrtest::spinUntil([&] { return !later->answers.empty(); }));
  EXPECT_EQ(service.bodies().size(), 2u);
  EXPECT_EQ(CSessionMgr::SharedInstance()->GetSessionNo(), "S2");
}

TEST_F(DataProvider, StartUpMakesTheProviderThatKeepsTheSessionTime) {
  // The fixture's own reference has to go as well as the shared one. Otherwise the old provider
  // would live on and might store the time in place of the one made at start-up.
  provider.reset();
  MiniDataProvider::releaseShared();
  registerMusicLibrary();
  EXPECT_TRUE(pf::core::ClassRegistry::shared().contains("SongInfo"));
  auto clock = std::make_shared<pf::core::VirtualClock>(pf::core::Date{1'704'067'200.0 + 14 * 3600});
  pf::core::ScopedClock scoped(clock);
  establishSession();
  // The base sets the time zone to UTC, so 14 hours after midnight reads as 14:00 here on every
  // machine.
  EXPECT_EQ(MusicDataCacheManager::getInstance().lastSessionDay, (MiniDayTime{2024, 1, 1, 14, 0}));
  EXPECT_FALSE(CSessionMgr::SharedInstance()->isSessionExpired());
}

TEST_F(DataProvider, SessionCheckWithANumberAndTheRefusal) {
  EXPECT_FALSE(provider->isForbidden());
  service.enqueueAnswer(sessionAnswer("FORBIDDEN"));
  provider->checkSessionWithJoloNumber(std::string("10086"));
  // A refusal also posts the session notification, so the count works as the end of the wait for
  // both answers.
  ASSERT_TRUE(nrtest::spinUntil([&] { return sessionNotifications == 1; }));
  EXPECT_NE(service.bodies()[0].find("<jolo>10086</jolo>"), std::string::npos);
  EXPECT_TRUE(provider->isForbidden());
  // White-listed by the next answer.
  service.enqueueAnswer(sessionAnswer("S5"));
  provider->checkSessionWithJoloNumber(std::nullopt);
  ASSERT_TRUE(nrtest::spinUntil([&] { return sessionNotifications == 2; }));
  // Without a number the element is sent empty. The number given to the earlier call is not
  // carried over.
  EXPECT_NE(service.bodies()[1].find("<jolo></jolo>"), std::string::npos);
  // The refusal is not kept for good: the flag follows the latest session answer.
  EXPECT_FALSE(provider->isForbidden());
}

TEST_F(DataProvider, ListRequestsAskForTheRightRange) {
  establishSession();
  provider->setDataCallBackReceiver(receiver);
  // The part of the body up to the first jolo is the same for all list commands and is cut off
  // below. It is empty because the cache was reset and no number was set.
  const std::string jolo = "<jolo></jolo>";
  // The end index is start + count - 1: from 20 with 20 songs gives 39. A count of 0 gives -1 and
  // is still sent. The background list sends sin 0 whatever the start, so from 10 with 10 songs it
  // asks for 0 to 19.
  struct Case {
    const char* name;
    std::function<std::int32_t()> send;
    int type;
    std::string tail;
  } cases[] = {
      {"hot from 20", [&] { return provider->requestHotMusicListFromIndex(20, 20); }, 13,
       "<cid>102</cid><gt>14</gt><gl>2</gl><sin>20</sin><ein>39</ein></root>"},
      {"hot", [&] { return provider->requestHotMusicList(5); }, 13,
       "<cid>102</cid><gt>14</gt><gl>2</gl><sin>0</sin><ein>4</ein></root>"},
      {"light none", [&] { return provider->requestLightMusicList(0); }, 11,
       "<cid>102</cid><gt>11</gt><gl>12</gl><sin>0</sin><ein>-1</ein></root>"},
      {"light from 3", [&] { return provider->requestLightMusicListFromIndex(3, 2); }, 11,
       "<cid>102</cid><gt>11</gt><gl>12</gl><sin>3</sin><ein>4</ein></root>"},
      {"background", [&] { return provider->requestBackgroundMusicList(10); }, 12,
       "<cid>119</cid><gt>0</gt><gl>0</gl><sin>0</sin><ein>9</ein></root>"},
      {"background from 10", [&] { return provider->requestBackgroundMusicListFromIndex(10, 10); }, 12,
       "<cid>119</cid><gt>0</gt><gl>0</gl><sin>0</sin><ein>19</ein></root>"},
      {"favourites", [&] { return provider->requestFavoriteRandomMusicList(std::string("138"), 10); }, 10,
       "<cid>113</cid><sin>0</sin><ein>9</ein><favor><seq>100</seq><reqtype>5</reqtype><jolo>138</jolo></favor></root>"},
  };
  for (const auto& c : cases) {
    // Without this the wait below would end at once on the result of the case before.
    receiver->results.clear();
    service.enqueueAnswer("<root><body><item><type>9</type><gl>G</gl><href1>http://a/1.mp3</href1></item></body></root>");
    const std::int32_t before = MiniNetWorkHelp::messageCounter();
    // The returned number is the message id, one above the counter read just before.
    EXPECT_EQ(c.send(), before + 1) << c.name;
    ASSERT_TRUE(nrtest::spinUntil([&] { return !receiver->results.empty(); })) << c.name;
    const std::string body = lastBody();
    // Finds the first jolo, the empty one. The favourites body has a second one with the number
    // 138, which must stay in the tail.
    EXPECT_EQ(body.substr(body.find(jolo) + jolo.size()), c.tail) << c.name;
    EXPECT_EQ(receiver->results[0].type, c.type) << c.name;
    // The scripted answer has no favor element with a ret, so the favourites command can't succeed
    // on it. For type 10 only the request and the type are checked.
    if (c.type != 10) {
      EXPECT_EQ(receiver->results[0].code, 0) << c.name;
      EXPECT_EQ(receiver->results[0].items, std::optional<std::size_t>(1)) << c.name;
    }
  }
  // Every list command reports its states as type 12.
  ASSERT_FALSE(receiver->states.empty());
  for (const auto& s : receiver->states) EXPECT_EQ(s.first, 12);
}

TEST_F(DataProvider, FailuresReachTheReceiverWithoutItems) {
  establishSession();
  provider->setDataCallBackReceiver(receiver);
  service.enqueueReply(HttpReply::withStatus(500));
  provider->requestHotMusicList(3);
  ASSERT_TRUE(nrtest::spinUntil([&] { return !receiver->results.empty(); }));
  EXPECT_EQ(receiver->results[0].type, 13);
  EXPECT_NE(receiver->results[0].code, 0);
  // The list is unset, not empty, so a receiver can tell a failure from a list without songs.
  EXPECT_FALSE(receiver->results[0].items);
}

TEST_F(DataProvider, ResultsOfOthersAndWithoutRecordOrReceiverGoNowhere) {
  provider->setDataCallBackReceiver(receiver);
  auto other = std::make_shared<Receiver>();
  auto foreign = std::make_shared<MsgResponseData>();
  // The response names no delegate, so the provider can't take it for one of its own and drops it,
  // even though code and record look like a success.
  foreign->setData(13, 13, std::weak_ptr<MiniNetWorkDelegate>(), std::make_shared<MiniCmdNormalList>());
  provider->handleResult(13, 0, foreign);
  // A null response says nothing about who sent the command, so neither a list nor an album result
  // is passed on.
  provider->handleResult(13, -2, nullptr);
  provider->handleResult(14, -2, nullptr);
  EXPECT_TRUE(receiver->results.empty());
  auto own = std::make_shared<MsgResponseData>();
  // Now the delegate is right, but type 15 is not one the provider passes on.
  own->setData(15, 15, provider, std::make_shared<MiniCmdNormalList>());
  provider->handleResult(15, 0, own);  // no such type
  EXPECT_TRUE(receiver->results.empty());
  // The same response with a known type gets through, and a failure code does not hold it back.
  own->cmdId = 11;
  provider->handleResult(11, -3, own);
  ASSERT_EQ(receiver->results.size(), 1u);
  EXPECT_FALSE(receiver->results[0].items);
  // Even the unknown type 99 is reported as 12, as the state's own type is not passed on.
  provider->handleState(99, 2);
  EXPECT_EQ(receiver->states, (std::vector<std::pair<int, int>>{{12, 2}}));
  // Without a receiver nothing is told.
  provider->setDataCallBackReceiver(std::weak_ptr<MiniDataProviderDelegate>());
  provider->handleResult(11, 0, own);
  provider->handleState(11, 2);
  EXPECT_EQ(receiver->results.size(), 1u);
}

TEST_F(DataProvider, AlbumPictureWhileNothingPlaysSendsNothing) {
  // A session is held, so its absence can't be the reason that nothing is sent.
  establishSession();
  const std::size_t sent = service.bodies().size();
  const std::int32_t before = MiniNetWorkHelp::messageCounter();
  // Zero means that no message was sent. It can't be mistaken for an id, since the counter goes
  // from its limit to 1.
  EXPECT_EQ(provider->requestAlbumImage(), 0);
  EXPECT_EQ(MiniNetWorkHelp::messageCounter(), before);
  EXPECT_EQ(service.bodies().size(), sent);
}

}  // namespace
