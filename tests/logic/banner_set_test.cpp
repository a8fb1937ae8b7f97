// Banner sets: a set loaded from the server (sorted, stored, its common
// banner's picture fetched), from the store, the same id again, a negative
// id, the user closing the common banner, and failed loads that leave the
// lists alone and are tried again.

#include <algorithm>

#include <gtest/gtest.h>

#include "ManagerTestSupport.h"
#include "http_server.h"
#include "pf/core/SharedInstances.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"

namespace manager_test {
namespace {

// Builds a banner as the store keeps it, so a test can fill the store without a server answer. The
// acceId picks the list a banner ends up in: 0 is a common banner, -4 an operation banner, a
// positive number such as 7 or 9 an LBS banner, while -1 and -2 are shown in no list. The default
// linkType of 0 leaves the banner open, as opposed to kClosedLinkType.
std::shared_ptr<NRDataBannerInfo> storedBanner(std::int64_t id, std::int64_t acceId, std::int64_t endTime,
                                               std::string picUrl = {}, std::uint8_t linkType = 0) {
  auto b = std::make_shared<NRDataBannerInfo>();
  b->setBannerId(id);
  b->setLbsAcceId(acceId);
  b->setEndTime(endTime);
  b->setPicUrl(std::move(picUrl));
  b->setLinkType(linkType);
  return b;
}

// Two servers take part: server_ answers the commands that load a set, and pictures_ serves the
// banner images, so a test can count picture requests apart from commands.
class BannerSetTest : public ManagerTest {
 protected:
  void SetUp() override {
    ManagerTest::SetUp();
    // Read once in whole seconds, so that all end times of a test are measured from one moment:
    // now_ + 3600 outlives the test, and now_ - 5 is over before it begins.
    now_ = static_cast<std::int64_t>(pf::core::now().secondsSince1970);
    // Every path gets the same 6 by 3 picture. The width of 6 later shows that an image was
    // decoded, while the request's path shows which banner's picture was asked for.
    pictures_.setHandler([](const nrtest::HttpRequestRecord&) {
      auto png = pf::gfx::encodePNG(*pf::gfx::Image::filled(6, 3, pf::gfx::Color::rgba(0.9, 0.3, 0.1)));
      return nrtest::HttpReply::ok(std::string(png->begin(), png->end()));
    });
  }

  // A set of every kind, the first common banner with a picture.
  std::vector<brisel::BannerInfo> fullSet() const {
    auto common = wireBanner(10, 0, now_ + 3600, pictures_.url("/common.png"));
    // Decodes to "a b中": %20 is the space, and %E4%B8%AD are the three UTF-8 bytes of one
    // character.
    common.bannerName = "a%20b%E4%B8%AD";
    auto spare = wireBanner(11, 0, now_ + 3600, pictures_.url("/spare.png"));
    // A percent sign with no hex digits after it is not an escape, so this name has to come
    // through unchanged.
    spare.bannerName = "100%";
    auto operation = wireBanner(20, -4, now_ + 3600);
    operation.bannerName = "%E4%B8";  // not a whole character: kept as sent
    return {common,
            spare,
            operation,
            wireBanner(21, -4, now_ - 5),  // over already
            wireBanner(30, 7, now_ + 3600),
            wireBanner(40, -1, now_ + 3600)};  // shown in no list
  }

  // Loads `id` from the server answering `answer`; waits for its reply.
  void loadFromServer(std::int64_t id, const AnswerPacket& answer) {
    // The answer is queued before the set is asked for, so the command finds it waiting.
    server_.enqueue(CommandReply::answer(answer));
    banners()->getBannerSetById(id);
    // The wait ends at once if no load is running, so this helper suits ids that are asked of the
    // server. A failed ASSERT here leaves the helper but not the test that called it.
    ASSERT_TRUE(protocol_test::pumpMainUntil([&] { return !banners()->isLoading(); }));
  }

  std::int64_t now_ = 0;
  nrtest::HttpServer pictures_;
};

TEST_F(BannerSetTest, ASetFromTheServerIsSortedStoredAndItsPictureFetched) {
  // Both logs exist before the load starts, so no post made during it can be missed.
  NotificationLog arrays(kNotificationOfBannerArrayReady);
  NotificationLog common(kNotificationOfBannerReady);
  loadFromServer(5, bannerSetAnswer(fullSet()));

  const auto sent = commandsNamed("getBannerSetInfoById");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].body->int64("bannerSetId"), 5);
  // Banner 21 has the same acceId of -4 but ended five seconds ago, so 20 stands alone.
  EXPECT_EQ(idsOf(service()->getOperationBannerArray()), (std::vector<std::int64_t>{20}));
  EXPECT_EQ(idsOf(service()->getLbsBannerArray()), (std::vector<std::int64_t>{30}));
  EXPECT_EQ(idsOf(banners()->commonBannerArray()), (std::vector<std::int64_t>{10, 11}));
  // One post covers all the lists of the set, which is why its type is kAllBanners and not that of
  // a single list.
  ASSERT_EQ(arrays.count(), 1u);
  EXPECT_TRUE(arrays.infos[0][kNotificationBannerSetFromNetWork].toBool());
  EXPECT_EQ(arrays.infos[0][kNotificationBannerType].toInt64(), NRBannerSetManager::kAllBanners);

  // Names arrive percent-escaped.
  EXPECT_EQ(banners()->commonBannerArray()[0]->bannerName(), "a b中");
  EXPECT_EQ(banners()->commonBannerArray()[1]->bannerName(), "100%");
  // The two escapes decode to the first two bytes of a three-byte character. That is not valid
  // UTF-8, so the name is kept in its escaped form.
  EXPECT_EQ(service()->getOperationBannerArray()[0]->bannerName(), "%E4%B8");

  // The version and the whole set, over and hidden banners included, are stored.
  EXPECT_EQ(NRConfig::getPushBannerVersionId(), 5);
  const auto stored = cache()->loadPushBannerDataFromLocal();
  ASSERT_TRUE(stored);
  EXPECT_EQ(idsOf(*stored), (std::vector<std::int64_t>{10, 11, 20, 21, 30, 40}));

  // The first common banner's picture, then it is ready.
  ASSERT_TRUE(protocol_test::pumpMainUntil([&] { return common.count() == 1; }));
  // Banner 11 has a picture too, but a single request is made, for the first common banner.
  EXPECT_EQ(pictures_.requestCount(), 1u);
  EXPECT_EQ(pictures_.requests()[0].path(), "/common.png");
  ASSERT_TRUE(service()->getCurrentCommonBannerImage());
  EXPECT_EQ(service()->getCurrentCommonBannerImage()->pixelWidth(), 6);
  EXPECT_EQ(service()->getCurrentCommonBannerInfo()->bannerId(), 10);
  EXPECT_TRUE(service()->commonBannerIsNeedShow());

  // The same id again only checks end times: nothing is over, nothing said.
  banners()->getBannerSetById(5);
  // Gives an unwanted second command or post time to arrive, since the counts below would
  // otherwise be read too early to notice it.
  settle();
  EXPECT_EQ(commandsNamed("getBannerSetInfoById").size(), 1u);
  EXPECT_EQ(arrays.count(), 1u);
  EXPECT_EQ(common.count(), 1u);
}

TEST_F(BannerSetTest, TheStoredVersionLoadsFromTheStore) {
  // The save returns 0 on success. Of the five banners, 1 is common but closed by the user, 3
  // ended a second ago and 5 belongs to no list, which leaves 2 and 4 to be shown.
  ASSERT_EQ(cache()->savePushBannerDataToLocal({
                storedBanner(1, 0, now_ + 3600, pictures_.url("/closed.png"), NRBannerSetManager::kClosedLinkType),
                storedBanner(2, -4, now_ + 3600),
                storedBanner(3, -4, now_ - 1),
                storedBanner(4, 9, now_ + 3600),
                storedBanner(5, -2, now_ + 3600),
            }),
            0);
  // The saved version must equal the id announced below; that match is what sends the manager to
  // the store and not to the server.
  NRConfig::savePushBannerVersionId(9);
  NotificationLog arrays(kNotificationOfBannerArrayReady);

  banners()->getBannerSetById(9);
  // No pumping is needed: the store is read within the call, so lists and notification are checked
  // right after it.
  EXPECT_FALSE(banners()->isLoading());
  EXPECT_EQ(idsOf(service()->getOperationBannerArray()), (std::vector<std::int64_t>{2}));
  EXPECT_EQ(idsOf(service()->getLbsBannerArray()), (std::vector<std::int64_t>{4}));
  ASSERT_EQ(arrays.count(), 1u);
  // The flag tells listeners where the set came from: false here, true for a set that the server
  // sent.
  EXPECT_FALSE(arrays.infos[0][kNotificationBannerSetFromNetWork].toBool());
  // The closed common banner is kept, but its picture is not fetched.
  ASSERT_TRUE(banners()->preparingCommonBannerInfo());
  EXPECT_EQ(banners()->preparingCommonBannerInfo()->bannerId(), 1);
  settle();
  EXPECT_EQ(pictures_.requestCount(), 0u);
  EXPECT_FALSE(service()->commonBannerIsNeedShow());
  EXPECT_TRUE(server_.commands().empty());

}

// A stored version whose banners the store does not hold (an account that
// never stored a set has version 0, and the service may announce set 0; a
// store that was emptied keeps its version) is asked of the server.
TEST_F(BannerSetTest, AStoredVersionWithoutStoredBannersIsAskedOfTheServer) {
  // The 0 has to come first, because that pass relies on the version an account has before one was
  // saved. Only the pass for 10 saves its version itself.
  for (const std::int64_t id : {std::int64_t{0}, std::int64_t{10}}) {
    SCOPED_TRACE(id);
    // Removes the banners but not the version. In the second pass it also clears the six banners
    // stored by the first.
    ASSERT_EQ(cache()->deleteAllPushBannerFromLocal(), 0);
    // Sets the current id back to -1, so the announced id is not taken for the set already held,
    // which would merely have its end times checked.
    banners()->bannerSetReset();
    // Commands pile up over both passes, so each pass compares with the count at its own start.
    const std::size_t before = commandsNamed("getBannerSetInfoById").size();
    if (id != 0) NRConfig::savePushBannerVersionId(id);
    ASSERT_EQ(NRConfig::getPushBannerVersionId(), id);
    NotificationLog arrays(kNotificationOfBannerArrayReady);
    loadFromServer(id, bannerSetAnswer(fullSet()));
    const auto sent = commandsNamed("getBannerSetInfoById");
    ASSERT_EQ(sent.size(), before + 1);
    EXPECT_EQ(sent.back().body->int64("bannerSetId"), id);
    EXPECT_EQ(idsOf(service()->getOperationBannerArray()), (std::vector<std::int64_t>{20}));
    ASSERT_EQ(arrays.count(), 1u);
    EXPECT_TRUE(arrays.infos[0][kNotificationBannerSetFromNetWork].toBool());
    const auto stored = cache()->loadPushBannerDataFromLocal();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->size(), 6u);
  }
}

TEST_F(BannerSetTest, ANegativeIdClearsTheSetTheStoreAndTheVersion) {
  loadFromServer(5, bannerSetAnswer(fullSet()));
  // Waits for the picture as well, so that there is an image for the negative id to clear.
  ASSERT_TRUE(protocol_test::pumpMainUntil([&] { return service()->commonBannerIsNeedShow(); }));
  // Opened after the load, so the logs count just the posts caused by the negative id.
  NotificationLog arrays(kNotificationOfBannerArrayReady);
  NotificationLog common(kNotificationOfBannerReady);

  // Everything is checked straight after the call, with no answer queued: clearing happens at once
  // and needs no reply.
  banners()->getBannerSetById(-1);
  EXPECT_TRUE(service()->getOperationBannerArray().empty());
  EXPECT_TRUE(service()->getLbsBannerArray().empty());
  EXPECT_FALSE(service()->getCurrentCommonBannerInfo());
  EXPECT_FALSE(service()->getCurrentCommonBannerImage());
  EXPECT_EQ(banners()->currentBannerSetId(), -1);
  EXPECT_EQ(NRConfig::getPushBannerVersionId(), -1);
  const auto stored = cache()->loadPushBannerDataFromLocal();
  // An engaged but empty result means the store was read and holds nothing, which differs from a
  // read that gave no result.
  ASSERT_TRUE(stored);
  EXPECT_TRUE(stored->empty());
  // The ready notification is posted for the removal too, so a listener has to cope with there
  // being no current common banner.
  EXPECT_EQ(common.count(), 1u);
  ASSERT_EQ(arrays.count(), 1u);
  EXPECT_TRUE(arrays.infos[0][kNotificationBannerSetFromNetWork].toBool());
  EXPECT_EQ(arrays.infos[0][kNotificationBannerType].toInt64(), NRBannerSetManager::kAllBanners);
}

TEST_F(BannerSetTest, ClosingTheCommonBannerIsStored) {
  loadFromServer(5, bannerSetAnswer(fullSet()));
  ASSERT_TRUE(protocol_test::pumpMainUntil([&] { return service()->commonBannerIsNeedShow(); }));

  // Closing does not delete the banner. It stays first in the store with its link type changed to
  // kClosedLinkType, and a banner loaded with that type does not have its picture fetched.
  service()->makeCurrentCommonBannerExpired();
  EXPECT_FALSE(service()->commonBannerIsNeedShow());
  const auto stored = cache()->loadPushBannerDataFromLocal();
  ASSERT_TRUE(stored && !stored->empty());
  EXPECT_EQ(stored->front()->bannerId(), 10);
  EXPECT_EQ(stored->front()->linkType(), NRBannerSetManager::kClosedLinkType);
}

TEST_F(BannerSetTest, AnEmptyOrRefusedSetEmptiesTheListsQuietly) {
  loadFromServer(5, bannerSetAnswer(fullSet()));
  NotificationLog arrays(kNotificationOfBannerArrayReady);
  // Id 6 gets a good answer with no banners, id 7 a full set with a return code of 3. By then the
  // lists are empty already, so the second pass shows that the banners of a refused answer do not
  // get in.
  for (std::int64_t id : {6, 7}) {
    AnswerPacket answer = id == 6 ? bannerSetAnswer({}) : bannerSetAnswer(fullSet());
    if (id == 7) answer.ret(3);
    loadFromServer(id, answer);
    EXPECT_TRUE(service()->getOperationBannerArray().empty()) << id;
    EXPECT_TRUE(service()->getLbsBannerArray().empty()) << id;
    // The version stays at 5, as neither answer counts as a stored set.
    EXPECT_EQ(NRConfig::getPushBannerVersionId(), 5) << id;
    EXPECT_EQ(arrays.count(), 0u) << id;
  }
}

TEST_F(BannerSetTest, AFailedLoadKeepsTheListsAndIsTriedAgain) {
  struct Case {
    const char* what;
    std::function<void()> fail;  // announces set 6 and makes its load fail
  };
  const std::vector<Case> cases = {
      {"envelope failure",
       [&] {
         server_.setCommandHandler("getBannerSetInfoById",
                                   [](const CommandRecord&) { return CommandReply::answer(AnswerPacket().iRet(-2)); });
         banners()->getBannerSetById(6);
       }},
      {"connection dropped",
       [&] {
         server_.setCommandHandler("getBannerSetInfoById", [](const CommandRecord&) { return CommandReply::dropped(); });
         banners()->getBannerSetById(6);
       }},
      {"every request cancelled",
       [&] {
         server_.setCommandHandler("getBannerSetInfoById", [](const CommandRecord&) { return CommandReply::stalled(); });
         const auto before = server_.commandCount();
         banners()->getBannerSetById(6);
         // The command must have reached the server before the cancel, so that a request in flight
         // is cancelled and not one still waiting to be sent.
         ASSERT_TRUE(server_.waitForCommands(before + 1));
         NRHandlerQueue::sharedInstance()->cancelAllOperations();
         // Lets the stalled reply go, so the server is not left holding it when the next step
         // needs an answer.
         server_.release();
       }},
  };
  // Set 5 is the state that each failure has to leave untouched.
  loadFromServer(5, bannerSetAnswer(fullSet()));
  NotificationLog arrays(kNotificationOfBannerArrayReady);
  for (const auto& c : cases) {
    const auto before = commandsNamed("getBannerSetInfoById").size();
    c.fail();
    ASSERT_TRUE(protocol_test::pumpMainUntil([&] { return !banners()->isLoading(); })) << c.what;
    settle();
    // Asks for more commands than before, not for exactly one more, so the check does not fix how
    // often a failed load is sent.
    EXPECT_GT(commandsNamed("getBannerSetInfoById").size(), before) << c.what;
    EXPECT_EQ(idsOf(service()->getOperationBannerArray()), (std::vector<std::int64_t>{20})) << c.what;
    EXPECT_EQ(idsOf(service()->getLbsBannerArray()), (std::vector<std::int64_t>{30})) << c.what;
    // If the id had moved to 6, the next announcement of 6 would pass for the same set again and
    // load nothing.
    EXPECT_EQ(banners()->currentBannerSetId(), 5) << c.what;
    EXPECT_EQ(banners()->networkHandler(), nullptr) << c.what;
    // A saved version of 6 would be just as wrong: the store still holds the banners of set 5, and
    // they would be served as set 6.
    EXPECT_EQ(NRConfig::getPushBannerVersionId(), 5) << c.what;
    EXPECT_EQ(arrays.count(), 0u) << c.what;
  }

  // The next announcement of set 6 loads it.
  server_.setCommandHandler("getBannerSetInfoById", [&](const CommandRecord&) {
    return CommandReply::answer(bannerSetAnswer({wireBanner(60, -4, now_ + 3600)}));
  });
  banners()->getBannerSetById(6);
  ASSERT_TRUE(protocol_test::pumpMainUntil([&] { return !banners()->isLoading(); }));
  EXPECT_EQ(idsOf(service()->getOperationBannerArray()), (std::vector<std::int64_t>{60}));
  EXPECT_EQ(NRConfig::getPushBannerVersionId(), 6);
}

TEST_F(BannerSetTest, ResetForgetsTheSetAndStopsItsLoad) {
  loadFromServer(5, bannerSetAnswer(fullSet()));
  ASSERT_TRUE(protocol_test::pumpMainUntil([&] { return service()->commonBannerIsNeedShow(); }));
  // The stalled answer keeps the load of set 6 open, so the reset has something to stop.
  server_.setCommandHandler("getBannerSetInfoById", [](const CommandRecord&) { return CommandReply::stalled(); });
  banners()->getBannerSetById(6);
  // Holds the handler beyond the reset, which drops the manager's own use of it, so that its
  // cancelled state can still be read.
  const auto pending = banners()->networkHandler();
  ASSERT_TRUE(pending);

  banners()->bannerSetReset();
  EXPECT_TRUE(pending->isCancelled());
  EXPECT_EQ(banners()->currentBannerSetId(), -1);
  EXPECT_FALSE(banners()->isLoading());
  EXPECT_TRUE(service()->getOperationBannerArray().empty());
  EXPECT_TRUE(service()->getLbsBannerArray().empty());
  EXPECT_TRUE(banners()->commonBannerArray().empty());
  EXPECT_FALSE(banners()->preparingCommonBannerInfo());
  EXPECT_FALSE(service()->getCurrentCommonBannerInfo());
  EXPECT_FALSE(service()->getCurrentCommonBannerImage());
  // The stored set stays for the account.
  EXPECT_EQ(NRConfig::getPushBannerVersionId(), 5);
}

// The shared manager, once made, is let go in the program's orderly end with
// the logic managers (while the picture manager its download went to is
// still there), not among the statics at exit.
TEST_F(BannerSetTest, TheSharedManagerIsLetGoInTheOrderlyEndWithTheLogicManagers) {
  // Drops the present instance, so the next call has to make a new one and enter it among the
  // pending steps.
  NRBannerSetManager::setSharedInstance(nullptr);
  const auto made = NRBannerSetManager::sharedInstance();
  ASSERT_TRUE(made);
  const auto steps = pf::core::SharedInstances::pending();
  EXPECT_NE(std::find(steps.begin(), steps.end(), "NRBannerSetManager"), steps.end());
}

}  // namespace
}  // namespace manager_test
