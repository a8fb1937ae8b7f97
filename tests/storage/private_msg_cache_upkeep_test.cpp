// Messages being sent and the upkeep of the conversation list and of a
// conversation.

#include "private_msg_cache_fixture.h"

using namespace pmcache;

namespace {

// Checks the changes made to a cache outside of paging: sending a message, moving or removing an
// entry of the conversation list, and deleting rows of a conversation. A cache holds records for
// the rows, raw messages and partners, and the tests compare these side by side because some calls
// change only one of them. A message being sent carries a negative local id until
// updateMsgStateForSendMsg gives its raw message the server's id. Partners are matched without
// regard to case. Saving clears the update flag, so tests save first and then check whether a call
// sets it again.
TEST_F(PrivateMsgCacheTest, SendingShowsAtOnceAndConfirmationTakesServerId) {
  auto cache = sessionCache();
  refresh(*cache, conversation({20, 10}), true, 20);
  cache->saveDataToLocalForSessionPage(store_);
  ASSERT_FALSE(cache->isMsgListUpdate());

  cache->insertMsgRecordForSending(record(-1, 30, 1), pmsg({.id = -1, .box = 2, .state = 2, .time = 30}),
                                   user("Bob", 3));
  EXPECT_EQ(visibleIds(*cache), (Ids{-1, 20, 10}));
  EXPECT_EQ(msgIds(*cache), (Ids{-1, 20, 10}));
  EXPECT_EQ(cache->privateUserForAccountId("bob")->targetCount(), 3);
  EXPECT_TRUE(cache->isMsgListUpdate());

  cache->saveDataToLocalForSessionPage(store_);
  // Only the raw message moves from -1 to 777; the row's record keeps -1, which is why both ids
  // are checked.
  cache->updateMsgStateForSendMsg(-1, NRPrivateMsgCacher::kMsgStateSent, 777);
  EXPECT_TRUE(cache->isMsgListUpdate());
  EXPECT_EQ(cache->msgDataForMsgId(-1), nullptr);
  EXPECT_EQ(cache->msgDataForMsgId(777)->msgState(), 3);
  EXPECT_EQ(recordIds(*cache), (Ids{-1, 20, 10}));  // the caller updates its record
}

TEST_F(PrivateMsgCacheTest, FailedSendKeepsItsIdAndResendConfirms) {
  auto cache = sessionCache();
  cache->insertMsgRecordForSending(record(-4, 30, 1), pmsg({.id = -4, .box = 2, .state = 2, .time = 30}), nullptr);
  // A failed state ignores the id passed with it: 999 is dropped and the message stays reachable
  // under -4, so that a resend can still find it.
  cache->updateMsgStateForSendMsg(-4, NRPrivateMsgCacher::kMsgStateFailed, 999);
  ASSERT_NE(cache->msgDataForMsgId(-4), nullptr);
  EXPECT_EQ(cache->msgDataForMsgId(-4)->msgState(), 2);

  // Resent: sending again, then confirmed.
  cache->updateMsgStateForSendMsg(-4, NRPrivateMsgCacher::kMsgStateSending, 0);
  EXPECT_EQ(cache->msgDataForMsgId(-4)->msgState(), 1);
  cache->updateMsgStateForSendMsg(-4, NRPrivateMsgCacher::kMsgStateSent, 1001);
  EXPECT_EQ(cache->msgDataForMsgId(1001)->msgState(), 3);
  // The cache has updated only its raw message, so the test sets the record's state itself, as the
  // caller does.
  cache->allMsgRecords()->front()->setMsgState(NRPrivateMsgCacher::kMsgStateSent);

  // The next refresh swaps in the server's copy.
  refresh(*cache, pmsgs({{.id = 1001, .box = 2, .time = 31}}), true, 20);
  // The record still carried -4, yet no second row appears beside 1001. State 0 shows that the
  // server's copy took the place of the local one, which had state 3.
  EXPECT_EQ(recordIds(*cache), (Ids{1001}));
  EXPECT_EQ(msgIds(*cache), (Ids{1001}));
  EXPECT_EQ(cache->msgDataForMsgId(1001)->msgState(), 0);

  // Unknown ids change nothing.
  cache->saveDataToLocalForSessionPage(store_);
  // The save just before cleared the flag, so a false flag afterwards proves that neither call
  // touched the cache.
  cache->updateMsgStateForSendMsg(5, NRPrivateMsgCacher::kMsgStateSent, 6);
  cache->updateImageUrlsForSendMsg(5, "http://img.example/x.jpg");
  EXPECT_FALSE(cache->isMsgListUpdate());
}

// The whole list {a, b} gives way to the one uploaded address, and the row's record gets the same
// address, so both views of the message agree.
TEST_F(PrivateMsgCacheTest, UploadedPictureReplacesImageList) {
  auto cache = sessionCache();
  auto pm = pmsg({.id = -2, .box = 2, .state = 2, .time = 30});
  pm->message()->setImageUrls(NRMakeList<std::string>({"a", "b"}));
  cache->insertMsgRecordForSending(record(-2, 30, 1), pm, nullptr);

  cache->updateImageUrlsForSendMsg(-2, "http://img.example/up.jpg");
  EXPECT_EQ(*cache->msgDataForMsgId(-2)->message()->imageUrls(), (std::vector<std::string>{"http://img.example/up.jpg"}));
  EXPECT_EQ(cache->msgRecordForCurIndex(0)->messageRecord()->imageUrl(), "http://img.example/up.jpg");
}

// Record and user may both be null: the raw message is stored, but the visible count must not grow
// without a row to show.
TEST_F(PrivateMsgCacheTest, InsertWithoutRecordDoesNotAddARow) {
  auto cache = sessionCache();
  cache->insertMsgRecordForSending(nullptr, pmsg({.id = -3, .box = 2, .state = 2}), nullptr);
  EXPECT_EQ(cache->numbersOfMsgRecordForDataSource(), 0);
  EXPECT_EQ(msgIds(*cache), (Ids{-3}));
}

// Ids serve as times here, so the order carol, bob, dave follows from 30, 20, 10. Bob sits in the
// middle, which lets tests see an entry move up, move down or vanish between two others.
class ConversationListUpkeep : public PrivateMsgCacheTest {
 protected:
  // carol (30) and bob (20, 5 messages, 2 unread), dave (10).
  std::shared_ptr<NRPrivateMsgCacher> list() {
    auto cache = mainCache();
    auto partners = NRMakeList<std::shared_ptr<NRDataPrivateUser>>({user("carol"), user("bob", 5, 2), user("dave")});
    refresh(*cache,
            pmsgs({{.id = 30, .partner = "carol"}, {.id = 20, .partner = "bob"}, {.id = 10, .partner = "dave"}}),
            true, 20, partners);
    return cache;
  }
};

TEST_F(ConversationListUpkeep, NewestRecordOfListedConversationKeepsPartner) {
  auto cache = list();
  auto newest = record(40, 40, 0, user("bob"));  // a bare partner without counts
  // A conversation has one entry, so bob's 20 is replaced by 40 in both lists. The counts 5 and 2
  // are carried over from the cached partner to the new record, whose own partner has none.
  cache->updateMsgRecordAndDataForMainPage(newest, pmsg({.id = 40, .partner = "bob", .box = 2}), "BOB");

  EXPECT_EQ(recordIds(*cache), (Ids{40, 30, 10}));
  EXPECT_EQ(msgIds(*cache), (Ids{40, 30, 10}));
  EXPECT_EQ(newest->privateUser()->targetCount(), 5);
  EXPECT_EQ(newest->privateUser()->targetUnreadCount(), 2);
  EXPECT_EQ(cache->numbersOfMsgRecordForDataSource(), 3);

  // An older message moves the entry down by its time.
  cache->updateMsgRecordAndDataForMainPage(record(25, 25, 0), pmsg({.id = 25, .partner = "bob"}), "bob");
  // Message 25 replaces 40 although it is older, and its time puts it between 30 and 10. Its
  // record came without a partner and receives the cached one.
  EXPECT_EQ(recordIds(*cache), (Ids{30, 25, 10}));
  EXPECT_EQ(cache->allMsgRecords()->at(1)->privateUser()->targetCount(), 5);
}

// Conversations whose newest messages carry one time keep their order when
// one of them is shown again (its page opened or refreshed); a new newest
// message of that same time brings its conversation to the top of them.
TEST_F(PrivateMsgCacheTest, ConversationsOfEqualTimesKeepTheirOrder) {
  // newestId decides the case: the id already listed is a repeat, another id is a new message.
  struct Case {
    const char* partner;
    std::int64_t newestId;
    Ids expected;
  };
  // Bob's 20 is already listed and stays second; 25 is new and goes first. Dave's 15 goes first as
  // well although it is below 20 and 30, so ids play no part in the order.
  const Case cases[] = {
      {"carol", 30, {30, 20, 10}},
      {"bob", 20, {30, 20, 10}},
      {"dave", 10, {30, 20, 10}},
      {"BOB", 20, {30, 20, 10}},
      {"bob", 25, {25, 30, 10}},
      {"dave", 15, {15, 30, 20}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.partner) + " " + std::to_string(c.newestId));
    auto cache = mainCache();
    refresh(*cache,
            pmsgs({{.id = 30, .partner = "carol", .time = 100},
                   {.id = 20, .partner = "bob", .time = 100},
                   {.id = 10, .partner = "dave", .time = 100}}),
            true, 20, users({"carol", "bob", "dave"}));
    ASSERT_EQ(recordIds(*cache), (Ids{30, 20, 10}));
    // Repeating the call must change nothing more: from the second round on, even 25 or 15 is the
    // id already listed and keeps its place.
    for (int again = 0; again < 3; ++again) {
      cache->updateMsgRecordAndDataForMainPage(record(c.newestId, 100, 0, user(c.partner)),
                                               pmsg({.id = c.newestId, .partner = c.partner, .time = 100}), c.partner);
      EXPECT_EQ(recordIds(*cache), c.expected);
    }
  }
}

// An unknown partner takes the other path: the visible count grows from 3 to 4, and the partner
// becomes known to later lookups in any case.
TEST_F(ConversationListUpkeep, NewPartnerAddsEntryAndUser) {
  auto cache = list();
  cache->updateMsgRecordAndDataForMainPage(record(50, 50, 1, user("erin")),
                                           pmsg({.id = 50, .partner = "erin", .box = 2, .state = 1}), "erin");
  EXPECT_EQ(recordIds(*cache), (Ids{50, 30, 20, 10}));
  EXPECT_EQ(cache->numbersOfMsgRecordForDataSource(), 4);
  EXPECT_NE(cache->privateUserForAccountId("ERIN"), nullptr);
  EXPECT_TRUE(cache->isMsgListUpdate());
}

TEST_F(ConversationListUpkeep, UnreadCountAndRemoval) {
  auto cache = list();
  cache->updateUnredMsgCntForMsgRecord(9, "BOB");
  EXPECT_EQ(cache->allMsgRecords()->at(1)->privateUser()->targetUnreadCount(), 9);
  cache->updateUnredMsgCntForMsgRecord(4, "nobody");
  // No entry may have taken the 4 meant for an unknown partner.
  const auto records = cache->allMsgRecords();
  for (const auto& r : *records) EXPECT_NE(r->privateUser()->targetUnreadCount(), 4);

  // bob with two raw messages (an extra one arrives without dedup).
  cache->updatePrivateMsgDataForMsgList(pmsg({.id = 15, .partner = "dave"}), "dave");
  // This insert puts 5 in front without replacing bob's 20, whereas the update above replaced
  // dave's 10 with 15. The raw list then holds two messages of bob.
  cache->insertMsgRecordForSending(nullptr, pmsg({.id = 5, .partner = "bob"}), nullptr);
  ASSERT_EQ(msgIds(*cache), (Ids{5, 30, 20, 15}));
  // Both 5 and 20 go, not just the first match. Dave's record still shows 10 while his raw message
  // is 15, since the earlier update touched only raw messages.
  cache->removeRecordForMainPage("Bob");
  EXPECT_EQ(recordIds(*cache), (Ids{30, 10}));
  EXPECT_EQ(msgIds(*cache), (Ids{30, 15}));
  EXPECT_EQ(cache->privateUserForAccountId("bob"), nullptr);
  EXPECT_EQ(cache->numbersOfMsgRecordForDataSource(), 2);

  // An unknown partner changes nothing.
  cache->saveDataToLocalForMainPage(store_);
  cache->removeRecordForMainPage("nobody");
  EXPECT_EQ(cache->numbersOfMsgRecordForDataSource(), 2);
  EXPECT_FALSE(cache->isMsgListUpdate());
}

TEST_F(PrivateMsgCacheTest, DeletingPositionsRemovesRecordsAndRawMessages) {
  auto cache = sessionCache();
  refresh(*cache, conversation({50, 40, 30, 20, 10}), true, 20);
  cache->saveDataToLocalForSessionPage(store_);

  // Positions refer to the list as it was before the call: 0 and 2 mean 50 and 30. Were they
  // applied one after the other to a shrinking list, position 2 would hit 20. Position 9 and id 77
  // match nothing and are skipped.
  cache->removeMsgRecordAndData({0, 2, 9}, {50, 30, 77});
  EXPECT_EQ(recordIds(*cache), (Ids{40, 20, 10}));
  EXPECT_EQ(msgIds(*cache), (Ids{40, 20, 10}));
  EXPECT_EQ(cache->numbersOfMsgRecordForDataSource(), 3);
  EXPECT_TRUE(cache->isMsgListUpdate());
}

}  // namespace
