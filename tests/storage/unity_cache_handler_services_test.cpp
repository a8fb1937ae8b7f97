// The handler services registered over the facade's page-cache directory: a
// page a command handler answers into is the very cache the facade serves
// and writes to the account's store.

#include "protocol/NRHandlerServices.h"
#include "storage/NRPageCacheDirectory.h"
#include "storage/StorageHandlerServices.h"
#include "unity_cache_fixture.h"

using namespace unitycache;
using msgcache::messages;

namespace {

// Fills caches through the handler services and checks that the facade sees, saves and later
// replaces those same caches. The services are registered over the facade's page-cache directory,
// so both sides share its state and nothing is copied between them. Setup must start the facade's
// cache system before registering, and teardown puts the earlier services back before the base
// fixture drops the facade. Stored results are read through a separate store object, which shows
// what reached the account's file.
class UnityCacheHandlerServicesTest : public UnityCacheTest {
 protected:
  void SetUp() override {
    UnityCacheTest::SetUp();
    facade_->initCacheSystemForCurAccount(std::string("alice"));
    previous_ = setHandlerCacheServices(nullptr);
    services_ = registerStorageHandlerServices(facade_->pageCacheDirectory());
  }
  void TearDown() override {
    setHandlerCacheServices(previous_);
    UnityCacheTest::TearDown();
  }

  // What a handler does with a timeline answer.
  void handlerRefresh(const MsgTypeParam& page, const Ids& ids) {
    // Starts at -1 so that a count left unwritten fails the check. The calls in these tests
    // refresh an empty page, so the count equals the number of ids passed in.
    std::int32_t count = -1;
    services_->saveRawMsgDataToCacheForRefresh(page, messages(ids), nullptr, nullptr, false, 20, &count,
                                               NRMsgMemoryCacher::kOpenEndMsgId);
    ASSERT_EQ(static_cast<std::int32_t>(ids.size()), count);
  }

  std::shared_ptr<NRStorageHandlerServices> services_;
  std::shared_ptr<NRHandlerCacheServices> previous_;
};

}  // namespace

TEST_F(UnityCacheHandlerServicesTest, ATimelinePageFilledByAHandlerIsTheOneTheFacadeSaves) {
  ASSERT_EQ(facade_->pageCacheDirectory(), services_->directory());
  const MsgTypeParam home{0, 0, 0, 0};
  const MsgTypeParam group{11, 0, 0, 7};
  handlerRefresh(home, {303, 302, 301});
  handlerRefresh(group, {402, 401});

  const auto homeCache = facade_->existingMsgCacherForPage(home);
  ASSERT_NE(nullptr, homeCache);
  EXPECT_EQ(services_->directory()->msgMemoryCacherForPage(home), homeCache);
  EXPECT_EQ(services_->directory()->msgMemoryCacherForPage(group), facade_->existingMsgCacherForPage(group));
  // The key is built from type, sub type and content type; for a group page the group id takes the
  // place of the type, so {11, 0, 0, 7} becomes 7_0_0 and is listed apart.
  EXPECT_EQ((std::vector<std::string>{"0_0_0"}), facade_->msgCacherKeys());
  EXPECT_EQ((std::vector<std::string>{"7_0_0"}), facade_->msgGroupCacherKeys());
  EXPECT_EQ((Ids{303, 302, 301}), cachedIds(homeCache));
  EXPECT_TRUE(homeCache->isLocalDataDirty());

  // The synchronous save has finished when it returns, so the file can be read right after it.
  facade_->saveMsgToLocalSync();

  EXPECT_FALSE(homeCache->isLocalDataDirty());
  const auto store = openStore("alice");
  EXPECT_EQ((Ids{303, 302, 301}), storedIds(*store, home));
  EXPECT_EQ((Ids{402, 401}), storedIds(*store, group));

  // The facade's own refresh lands in the same cache as well.
  std::int32_t count = 0;
  facade_->saveRawMsgDataToCacheForRefresh(home, messages({304}), nullptr, nullptr, false, 20, &count,
                                           NRMsgMemoryCacher::kOpenEndMsgId);
  // Finding 304 ahead of the three ids the handler brought shows that both refreshes went into one
  // cache.
  EXPECT_EQ((Ids{304, 303, 302, 301}), cachedIds(services_->directory()->existingMsgCacherForPage(home)));
}

TEST_F(UnityCacheHandlerServicesTest, AConversationFilledByAHandlerIsTheOneTheFacadeSaves) {
  auto msgs = NRMakeList<std::shared_ptr<NRDataPrivateMessage>>({pmsg(20, "bob"), pmsg(10, "bob")});
  auto users = NRMakeList<std::shared_ptr<NRDataPrivateUser>>({user("bob")});
  std::int32_t count = -1;
  services_->saveDataToCacheWhenRefreshForSessionPage(msgs, users, nullptr, 1, 20, "bob", &count);
  EXPECT_EQ(2, count);

  // The conversation was filled as "bob" and is looked up as "BOB" and "Bob": the partner's id
  // must match whatever its case, or one conversation would be split over several caches.
  const auto cache = facade_->existingPrivateMsgCacherForSessionPage("BOB");
  ASSERT_NE(nullptr, cache);
  EXPECT_EQ(services_->directory()->privateMsgCacherForSessionPage("Bob"), cache);
  EXPECT_EQ(2, facade_->totalMsgRecordCntForSessionPage("bob"));

  facade_->saveMsgToLocalSync();

  const auto store = openStore("alice");
  EXPECT_EQ((std::vector<std::pair<std::int64_t, int>>{{20, 0}, {10, 0}}), storedConversation(*store, "BOB"));
}

TEST_F(UnityCacheHandlerServicesTest, TheServicesKeepReachingTheFacadesCachesAfterAnotherStart) {
  const MsgTypeParam home{0, 0, 0, 0};
  handlerRefresh(home, {303, 302, 301});
  // Holding this pointer keeps the old cache alive, so the new one can't reuse its address and the
  // comparison of the two below is meaningful.
  const auto before = facade_->existingMsgCacherForPage(home);

  login("carol");
  // Starting for carol first saves what alice still had in memory, so no explicit save is needed
  // before the switch.
  facade_->initCacheSystemForCurAccount(std::string("carol"));

  // The start wrote alice's page and emptied the shared directory.
  EXPECT_EQ((Ids{303, 302, 301}), storedIds(*openStore("alice"), home));
  EXPECT_EQ(nullptr, services_->directory()->existingMsgCacherForPage(home));
  EXPECT_EQ(nullptr, facade_->existingMsgCacherForPage(home));

  // Uses the services registered before the switch, without registering again.
  handlerRefresh(home, {505});
  const auto after = facade_->existingMsgCacherForPage(home);
  ASSERT_NE(nullptr, after);
  EXPECT_NE(before, after);
  EXPECT_EQ((Ids{505}), cachedIds(after));
  facade_->saveMsgToLocalSync();
  EXPECT_EQ((Ids{505}), storedIds(*openStore("carol"), home));
  // Saving carol's page must leave alice's file as it was.
  EXPECT_EQ((Ids{303, 302, 301}), storedIds(*openStore("alice"), home));
}
