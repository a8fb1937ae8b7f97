// The private-message sub-store through the object store: the conversation
// list with its partners, conversations with their short accounts and media,
// on real store files.

#include <gtest/gtest.h>

#include "foundation/PrivateMessageRecords.h"
#include "store_fixture.h"

namespace {

// Checks that private messages survive a round trip through real store files. The conversation
// list, with one message per partner, and each conversation's own messages are saved separately;
// accounts and media sit in side tables that must be written, replaced and removed along with
// their owner. Tests save through store_, often close and reopen it so that the answer must come
// from the file, then load or count rows. The load takes its partner from the conversation list,
// so tests that expect one save that list as well.
constexpr std::int64_t kNoRef = INT64_MAX;
// The upper limit for times: a load starting here takes in the newest message.
constexpr std::int32_t kNewest = INT32_MAX;

// Builds messages and partners by hand so that each test controls ids and times separately; the
// order of a load follows the time, not the id.
class PrivateMsgStoreTest : public StoreTest {
 protected:
  // A message of the conversation with `partner`: received (box 1) from
  // them, or sent (box 2) in answer to them.
  static std::shared_ptr<NRDataPrivateMessage> pm(std::int64_t id, std::int32_t time, const std::string& partner,
                                                  std::uint32_t group = 1, std::int8_t box = 1) {
    auto m = message(id, time);
    // The partner is stored in a different field for each direction: the author when received, the
    // parent author when sent. The store has to derive the conversation's key from the right one.
    if (box == 1) {
      m->setAuthor(partner);
    } else {
      m->setAuthor("alice");
      m->setParentAuthor(partner);
    }
    auto p = std::make_shared<NRDataPrivateMessage>();
    p->setMsgBox(box);
    p->setGroupId(group);
    p->setMessage(m);
    return p;
  }

  // The unread count is half the total in whole numbers, so 5 gives 2, and a test can tell the two
  // columns apart.
  static std::shared_ptr<NRDataPrivateUser> user(const std::string& id, std::int32_t count) {
    auto u = std::make_shared<NRDataPrivateUser>();
    u->setSimpleAccount(account(id));
    u->setTargetCount(count);
    u->setTargetUnreadCount(count / 2);
    return u;
  }

  // Gathers all outputs of one load. The list pointers start as null, which lets a test tell an
  // untouched output from an empty list.
  struct Session {
    int result = 0;
    NRPrivateSimpleAcctDict dict;
    NRPrivateMessageList messages;
    NRPrivateUserList users;
    NRSimpleAccountList accounts;
  };

  Session loadSession(NRPersistentStore& store, const std::string& id, std::int32_t count = 50,
                      std::int64_t refId = kNoRef, std::int32_t refTime = kNewest) {
    Session s;
    s.result = store.loadPrivateMsgForSessionPage(id, count, refId, refTime, &s.dict, &s.messages, &s.users,
                                                  &s.accounts);
    return s;
  }

  // A null list gives the same result as an empty one, so tests that care about the difference
  // check the pointer themselves.
  static std::vector<std::int64_t> pmIds(const NRPrivateMessageList& list) {
    std::vector<std::int64_t> out;
    if (list) {
      for (const auto& p : *list) out.push_back(p->message()->messageId());
    }
    return out;
  }

  // Message ids repeat across conversations, so a media row is only identified with its page type
  // and session id; counting by message id would mix them.
  std::int64_t sideRows(const std::string& table, std::int64_t pageType, const std::string& sessionId) {
    return rows(table, storage::Predicate().equals("pageType", pageType).equals("sessionId", sessionId));
  }
};

TEST_F(PrivateMsgStoreTest, AConversationReloadsNewestFirstWithItsShortAccountsByGroup) {
  // The values sit at the edges of their types: this group exceeds the signed 32-bit range, and
  // the negative flags and INT64_MIN must return with their sign.
  auto full = pm(2, 300, "bob", 0xFFFFFFF0u);
  full->setMsgState(3);
  full->setReadFlag(-1);
  auto& m = *full->message();
  m.setStatus(-2);
  m.setType(4);
  m.setContentType(5);
  m.setSource(6);
  m.setAccessLevel(7);
  m.setRootId(INT64_MIN);
  m.setRootAuthor("root");
  m.setParentId(99);
  m.setForwardTimes(100000);
  m.setReplyDepth(-5);
  m.setImageUrls(NRMakeList<std::string>({"http://img/a", "http://img/b"}));
  m.setLocalImageUrls(NRMakeList<std::string>({"/tmp/a.png"}));
  auto audio = std::make_shared<NRDataAudio>();
  audio->setUrl("http://a.mp3");
  // Only the local audio list is set. The check after loading that the other audio list is null
  // shows that the two are not mixed up.
  m.setLocalAudioArray(NRMakeList<std::shared_ptr<NRDataAudio>>({audio}));
  auto video = std::make_shared<NRDataVideo>();
  video->setRealUrl("http://v");
  m.setVideoArray(NRMakeList<std::shared_ptr<NRDataVideo>>({video}));
  auto gps = std::make_shared<NRDataGpsInfo>();
  gps->setLatitude(39'916'527);
  gps->setAddress("北京");
  m.setGpsInfo(gps);

  auto acct = [](const std::string& id, std::int32_t group) {
    auto a = account(id, group);
    a->setIsVIP(1);
    a->setFollowerAmount(12345);
    return a;
  };
  // The same message id goes into the conversation list as a plain copy. It supplies bob's partner
  // entry and must not replace the fuller copy saved in the conversation next.
  ASSERT_EQ(store_->savePrivateMsgForMainPage({pm(2, 300, "bob")}, {user("bob", 4)}), kNRStoreOk);
  ASSERT_EQ(store_->savePrivateMsgForSessionPage(
                "BOB", {pm(1, 100, "bob", 7), full, pm(3, 200, "bob", 7, 2)}, {user("ignored", 1)},
                {acct("carol", 7), acct("dave", 7), acct("erin", static_cast<std::int32_t>(0xFFFFFFF0u))}),
            kNRStoreOk);

  // Closing and reopening forces the load to read the files instead of anything kept in memory.
  store_->cleanup();
  store_ = makeStore("alice");
  auto store = store_;
  auto s = loadSession(*store, "BOB");
  ASSERT_EQ(s.result, kNRStoreOk);
  // Saved as 1, 2, 3 with the times 100, 300 and 200, the messages return by time: 2, 3, 1.
  EXPECT_EQ(pmIds(s.messages), (std::vector<std::int64_t>{2, 3, 1}));
  const auto& back = *(*s.messages)[0];
  EXPECT_EQ(back.msgBox(), 1);
  EXPECT_EQ(back.msgState(), 3);
  EXPECT_EQ(back.readFlag(), -1);
  EXPECT_EQ(back.groupId(), 0xFFFFFFF0u);
  const auto& bm = *back.message();
  EXPECT_EQ(bm.author(), "bob");
  EXPECT_EQ(bm.content(), m.content());
  EXPECT_EQ(bm.status(), -2);
  EXPECT_EQ(bm.type(), 4);
  EXPECT_EQ(bm.contentType(), 5);
  EXPECT_EQ(bm.source(), 6);
  EXPECT_EQ(bm.accessLevel(), 7);
  EXPECT_EQ(bm.rootId(), INT64_MIN);
  EXPECT_EQ(bm.rootAuthor(), "root");
  EXPECT_EQ(bm.parentId(), 99);
  // A field that was not set returns as absent, not as an empty string.
  EXPECT_EQ(bm.parentAuthor(), std::nullopt);
  EXPECT_EQ(bm.forwardTimes(), 100000);
  EXPECT_EQ(bm.replyDepth(), -5);
  ASSERT_TRUE(bm.imageUrls());
  EXPECT_EQ(*bm.imageUrls(), (std::vector<std::string>{"http://img/a", "http://img/b"}));
  ASSERT_TRUE(bm.localImageUrls());
  EXPECT_EQ(*bm.localImageUrls(), std::vector<std::string>{"/tmp/a.png"});
  ASSERT_TRUE(bm.localAudioArray());
  EXPECT_EQ(bm.localAudioArray()->at(0)->url(), "http://a.mp3");
  EXPECT_FALSE(bm.audioArray());
  ASSERT_TRUE(bm.videoArray());
  EXPECT_EQ(bm.videoArray()->at(0)->realUrl(), "http://v");
  ASSERT_TRUE(bm.gpsInfo());
  EXPECT_EQ(bm.gpsInfo()->latitude(), 39'916'527);
  EXPECT_EQ(bm.gpsInfo()->address(), "北京");
  EXPECT_EQ((*s.messages)[1]->msgBox(), 2);
  // A message without pictures gets a null list, not an empty one.
  EXPECT_FALSE((*s.messages)[1]->message()->imageUrls());

  // The partner comes from the conversation list; the list given with the
  // conversation is not stored.
  ASSERT_EQ(s.users->size(), 1u);
  EXPECT_EQ(s.users->at(0)->simpleAccount()->accountId(), "BOB");
  EXPECT_EQ(s.users->at(0)->targetCount(), 4);
  EXPECT_EQ(rows("PrivateUser", storage::Predicate().equals("accountId", "IGNORED")), 0);

  ASSERT_EQ(s.accounts->size(), 3u);
  // Accounts are grouped by the group id they were saved with: two under 7 and one under the large
  // id.
  ASSERT_EQ(s.dict.size(), 2u);
  ASSERT_EQ(s.dict[7]->size(), 2u);
  EXPECT_EQ(s.dict[7]->at(0)->accountId(), "CAROL");
  EXPECT_EQ(s.dict[7]->at(1)->accountId(), "DAVE");
  EXPECT_EQ(s.dict[7]->at(0)->groupId(), 7);
  EXPECT_EQ(s.dict[7]->at(0)->isVIP(), 1);
  EXPECT_EQ(s.dict[7]->at(0)->followerAmount(), 12345);
  // An account holds its group as a signed number, -16 here, while the dictionary is keyed
  // unsigned. Both must meet at 0xFFFFFFF0, or erin would land under a key no message has.
  ASSERT_EQ(s.dict[0xFFFFFFF0u]->size(), 1u);
  EXPECT_EQ(s.dict[0xFFFFFFF0u]->at(0)->accountId(), "ERIN");
}

TEST_F(PrivateMsgStoreTest, AConversationLoadHonoursCountReferenceIdAndTime) {
  ASSERT_EQ(store_->savePrivateMsgForSessionPage(
                "BOB", {pm(1, 100, "bob"), pm(2, 200, "bob"), pm(3, 300, "bob"), pm(4, 400, "bob")}, {}, {}),
            kNRStoreOk);
  struct Case {
    std::int32_t count;
    std::int64_t refId;
    std::int32_t refTime;
    std::vector<std::int64_t> expected;
  };
  // The time limit includes its own value: with id 3 and time 300, messages 3, 2 and 1 qualify. A
  // count of 2 takes 3 and 2, then 3 is dropped as the reference, so one message remains. A caller
  // can therefore get one fewer than it asked for. A limit of 250 starts at the message of time
  // 200.
  const Case cases[] = {
      {50, kNoRef, kNewest, {4, 3, 2, 1}},
      {2, kNoRef, kNewest, {4, 3}},
      {50, 3, 300, {2, 1}},  // the reference message itself is left out
      {2, 3, 300, {2}},      // ... after the count was taken
      {50, kNoRef, 250, {2, 1}},
      {50, kNoRef, 50, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " " << c.refId << " " << c.refTime);
    auto s = loadSession(*store_, "BOB", c.count, c.refId, c.refTime);
    ASSERT_EQ(s.result, kNRStoreOk);
    ASSERT_TRUE(s.messages && s.users && s.accounts);  // empty lists, never null
    EXPECT_EQ(pmIds(s.messages), c.expected);
  }
}

// One message object is saved to both places, so the different results come from the store and not
// from the input.
TEST_F(PrivateMsgStoreTest, LocalPicturesAreKeptInAConversationButNotInTheList) {
  auto local = pm(5, 100, "bob");
  local->message()->setLocalImageUrls(NRMakeList<std::string>({"/photos/1.jpg"}));
  ASSERT_EQ(store_->savePrivateMsgForSessionPage("BOB", {local}, {}, {}), kNRStoreOk);
  ASSERT_EQ(store_->savePrivateMsgForMainPage({local}, {}), kNRStoreOk);
  EXPECT_EQ(rows("PrivateMsgSessionPage", storage::Predicate().equals("imageUrlsFlag", 1)), 1);
  // The flag is set in the list's row too, although loading the list yields neither kind of
  // picture; it does not promise that pictures can be read back.
  EXPECT_EQ(rows("PrivateMsgMainPage", storage::Predicate().equals("imageUrlsFlag", 1)), 1);

  auto s = loadSession(*store_, "BOB");
  ASSERT_EQ(s.messages->size(), 1u);
  ASSERT_TRUE(s.messages->at(0)->message()->localImageUrls());
  EXPECT_EQ(*s.messages->at(0)->message()->localImageUrls(), std::vector<std::string>{"/photos/1.jpg"});

  NRPrivateMessageList list;
  NRPrivateUserList users;
  ASSERT_EQ(store_->loadPrivateMsgForMainPage(&list, &users), kNRStoreOk);
  ASSERT_EQ(list->size(), 1u);
  EXPECT_FALSE(list->at(0)->message()->localImageUrls());
  EXPECT_FALSE(list->at(0)->message()->imageUrls());
}

// Bob's message 1 appears in both saves, first with a picture and then without. This shows that a
// replaced list also drops the side rows of an id that stays.
TEST_F(PrivateMsgStoreTest, TheConversationListIsReplacedWholeWithItsPartners) {
  auto withPicture = pm(1, 100, "bob");
  withPicture->message()->setImageUrls(NRMakeList<std::string>({"http://p/1"}));
  ASSERT_EQ(store_->savePrivateMsgForMainPage({withPicture, pm(2, 200, "carol", 1, 2)},
                                              {user("bob", 1), user("carol", 2)}),
            kNRStoreOk);
  ASSERT_EQ(store_->savePrivateMsgForMainPage({pm(3, 300, "Dave"), pm(1, 100, "bob")},
                                              {user("Dave", 5), user("bob", 6)}),
            kNRStoreOk);

  // Reopened so that the replaced list is read from the file.
  store_->cleanup();
  store_ = makeStore("alice");
  auto store = store_;
  NRPrivateMessageList list;
  NRPrivateUserList users;
  ASSERT_EQ(store->loadPrivateMsgForMainPage(&list, &users), kNRStoreOk);
  EXPECT_EQ(pmIds(list), (std::vector<std::int64_t>{3, 1}));
  EXPECT_FALSE(list->at(1)->message()->imageUrls());  // the old side rows went with the old list
  EXPECT_EQ(rows("ImageUrls"), 0);
  ASSERT_EQ(users->size(), 2u);
  EXPECT_EQ(users->at(0)->simpleAccount()->accountId(), "DAVE");
  // Only the account id is changed to upper case; the nickname keeps the case it was given.
  EXPECT_EQ(users->at(0)->simpleAccount()->nickName(), "nick Dave");
  EXPECT_EQ(users->at(0)->targetCount(), 5);
  EXPECT_EQ(users->at(0)->targetUnreadCount(), 2);
  EXPECT_EQ(users->at(1)->simpleAccount()->accountId(), "BOB");
  // The entry's key is its partner in upper case: the author when received,
  // the answered account when sent.
  EXPECT_EQ(rows("PrivateMsgMainPage", storage::Predicate().equals("accountId", "DAVE").equals("msgId", 3)), 1);
}

// The store compares the id as given with its upper-case key, so a caller must pass the key
// itself. A call that matches nothing still reports success, which is why the rows are counted
// after it.
TEST_F(PrivateMsgStoreTest, RemovingAListEntryMatchesTheStoredIdExactly) {
  ASSERT_EQ(store_->savePrivateMsgForMainPage({pm(1, 100, "bob"), pm(2, 200, "carol", 1, 2)},
                                              {user("bob", 1), user("carol", 2)}),
            kNRStoreOk);
  ASSERT_EQ(store_->removeRecordForMainPage("bob"), kNRStoreOk);
  EXPECT_EQ(rows("PrivateMsgMainPage"), 2);
  EXPECT_EQ(rows("PrivateUser"), 2);

  ASSERT_EQ(store_->removeRecordForMainPage("BOB"), kNRStoreOk);
  NRPrivateMessageList list;
  NRPrivateUserList users;
  ASSERT_EQ(store_->loadPrivateMsgForMainPage(&list, &users), kNRStoreOk);
  // Removing the entry takes its partner along: message 2 and CAROL are all that is left.
  EXPECT_EQ(pmIds(list), std::vector<std::int64_t>{2});
  ASSERT_EQ(users->size(), 1u);
  EXPECT_EQ(users->at(0)->simpleAccount()->accountId(), "CAROL");
}

TEST_F(PrivateMsgStoreTest, SavingAConversationAgainReplacesItsSideRows) {
  // Builds a new message for each save, so the second save does not depend on an object the first
  // one has handled.
  auto withPictures = [] {
    auto p = pm(1, 100, "bob");
    p->message()->setImageUrls(NRMakeList<std::string>({"http://p/1", "http://p/2"}));
    return p;
  };
  ASSERT_EQ(store_->savePrivateMsgForSessionPage("BOB", {withPictures()}, {}, {account("x")}), kNRStoreOk);
  ASSERT_EQ(store_->savePrivateMsgForSessionPage("BOB", {withPictures()}, {}, {account("x")}), kNRStoreOk);
  auto s = loadSession(*store_, "BOB");
  ASSERT_EQ(s.messages->size(), 1u);
  // Two pictures in their order, not four: the second save must clear the earlier side rows before
  // adding its own.
  EXPECT_EQ(*s.messages->at(0)->message()->imageUrls(), (std::vector<std::string>{"http://p/1", "http://p/2"}));
  EXPECT_EQ(s.accounts->size(), 1u);
  EXPECT_EQ(rows("PrivateMsgSessionPage"), 1);
}

// Because both messages have id 1, a removal that went by message id alone would also take carol's
// pictures and position.
TEST_F(PrivateMsgStoreTest, RemovingOneConversationKeepsTheOthersRows) {
  // Both conversations hold a message with id 1, with pictures and a position.
  auto media = [](const std::string& partner, const std::string& url) {
    auto p = pm(1, 100, partner);
    p->message()->setImageUrls(NRMakeList<std::string>({url}));
    // An empty position is enough: what counts is whether its row exists.
    p->message()->setGpsInfo(std::make_shared<NRDataGpsInfo>());
    return p;
  };
  ASSERT_EQ(store_->savePrivateMsgForSessionPage("BOB", {media("bob", "http://bob")}, {}, {account("x")}),
            kNRStoreOk);
  ASSERT_EQ(store_->savePrivateMsgForSessionPage("CAROL", {media("carol", "http://carol")}, {}, {account("y")}),
            kNRStoreOk);
  ASSERT_EQ(store_->savePrivateMsgForMainPage({pm(1, 100, "bob")}, {user("bob", 1)}), kNRStoreOk);

  ASSERT_EQ(store_->removeAllRecordsForSessionPage("BOB"), kNRStoreOk);
  EXPECT_TRUE(loadSession(*store_, "BOB").messages->empty());
  EXPECT_EQ(sideRows("ImageUrls", 15, "BOB"), 0);
  EXPECT_EQ(sideRows("GPSInfoForMessage", 15, "BOB"), 0);
  EXPECT_EQ(rows("PrivateMsgSimpleAcct", storage::Predicate().equals("sessionId", "BOB")), 0);
  // The partner belongs to the conversation list, which outlives the removal of a conversation's
  // messages.
  EXPECT_EQ(rows("PrivateUser"), 1);  // the partner stays

  auto carol = loadSession(*store_, "CAROL");
  ASSERT_EQ(carol.messages->size(), 1u);
  EXPECT_EQ(*carol.messages->at(0)->message()->imageUrls(), std::vector<std::string>{"http://carol"});
  EXPECT_TRUE(carol.messages->at(0)->message()->gpsInfo());
  EXPECT_EQ(carol.accounts->size(), 1u);
}

// A save replaces the old conversation, so a failure half way must bring back what was removed as
// well as undo what was added.
TEST_F(PrivateMsgStoreTest, AFailedConversationSaveKeepsTheStoredConversation) {
  auto first = pm(1, 100, "bob");
  first->message()->setImageUrls(NRMakeList<std::string>({"http://p/1"}));
  ASSERT_EQ(store_->savePrivateMsgForSessionPage("BOB", {first}, {}, {account("x")}), kNRStoreOk);
  auto db = store_->persistentStoreCoordinator();
  // In SQLite, RAISE(ABORT) undoes only the statement that fired the trigger. Earlier statements
  // of the same save stay in effect unless the store rolls back its transaction, and that is what
  // the checks below depend on. The trigger names BOOM because ids are stored in upper case.
  ASSERT_EQ(db->execute("CREATE TRIGGER refuse BEFORE INSERT ON PrivateMsgSimpleAcct WHEN NEW.accountId = 'BOOM' "
                        "BEGIN SELECT RAISE(ABORT, 'refused'); END"),
            kNRStoreOk);
  EXPECT_EQ(store_->savePrivateMsgForSessionPage("BOB", {pm(2, 200, "bob")}, {}, {account("boom")}),
            kNRStoreErrorSql);
  // The failure is also reported to the handler, with the name of the method that failed.
  ASSERT_FALSE(failures_.empty());
  EXPECT_NE(failures_.back().description.find("savePrivateMsgForSessionPage"), std::string::npos);

  auto s = loadSession(*store_, "BOB");
  // Message 1 with its picture and account is back, and nothing of message 2 remains.
  EXPECT_EQ(pmIds(s.messages), std::vector<std::int64_t>{1});
  ASSERT_TRUE(s.messages->at(0)->message()->imageUrls());
  EXPECT_EQ(s.accounts->size(), 1u);
}

TEST_F(PrivateMsgStoreTest, HostileIdsAreOnlyValues) {
  // Quotes and statement text, pattern characters and path separators: each would change the
  // meaning of a query or path built by joining strings.
  const std::string hostile[] = {"o'brien\"; DROP TABLE PrivateUser;--", "100%_", "../../etc", "a/b\\c"};
  std::vector<std::shared_ptr<NRDataPrivateMessage>> list;
  std::vector<std::shared_ptr<NRDataPrivateUser>> users;
  std::int64_t id = 1;
  for (const auto& h : hostile) {
    // Every id gets its own message id, so the later load shows which conversation a row really
    // came from.
    ASSERT_EQ(store_->savePrivateMsgForSessionPage(h, {pm(id, 100, h)}, {}, {account(h)}), kNRStoreOk);
    list.push_back(pm(id, 100, h));
    users.push_back(user(h, 1));
    ++id;
  }
  ASSERT_EQ(store_->savePrivateMsgForMainPage(list, users), kNRStoreOk);
  // "%" and "_" match nothing but themselves.
  ASSERT_EQ(store_->removeAllRecordsForSessionPage("%"), kNRStoreOk);
  // Read as patterns, the percent sign above would cover every conversation and this one would
  // cover 100%_. Taken as plain values, neither equals a stored id, and all four entries must
  // survive.
  ASSERT_EQ(store_->removeRecordForMainPage("100%"), kNRStoreOk);
  id = 1;
  for (const auto& h : hostile) {
    SCOPED_TRACE(h);
    auto s = loadSession(*store_, h);
    EXPECT_EQ(pmIds(s.messages), std::vector<std::int64_t>{id});
    // One partner per id shows that the lookup in the conversation list copes with the same
    // characters.
    ASSERT_EQ(s.users->size(), 1u);
    EXPECT_EQ(s.accounts->size(), 1u);
    ++id;
  }
  ASSERT_EQ(store_->removeAllRecordsForSessionPage("../../etc"), kNRStoreOk);
  EXPECT_TRUE(loadSession(*store_, "../../etc").messages->empty());
  // One of the four conversations was removed, and the other three stay.
  EXPECT_EQ(rows("PrivateMsgSessionPage"), 3);
}

// The same conversation key exists for two accounts, so only the separation of their stores keeps
// alice's BOB apart from carol's.
TEST_F(PrivateMsgStoreTest, EachAccountHasItsOwnConversations) {
  ASSERT_EQ(store_->savePrivateMsgForSessionPage("BOB", {pm(1, 100, "bob")}, {}, {}), kNRStoreOk);
  ASSERT_EQ(store_->savePrivateMsgForMainPage({pm(1, 100, "bob")}, {user("bob", 1)}), kNRStoreOk);
  auto other = makeStore("carol");
  EXPECT_TRUE(loadSession(*other, "BOB").messages->empty());
  NRPrivateMessageList list;
  NRPrivateUserList users;
  ASSERT_EQ(other->loadPrivateMsgForMainPage(&list, &users), kNRStoreOk);
  EXPECT_TRUE(list->empty());
  EXPECT_TRUE(users->empty());
  // Removing from carol's store succeeds with nothing to remove and must not reach alice's
  // message.
  ASSERT_EQ(other->removeAllRecordsForSessionPage("BOB"), kNRStoreOk);
  EXPECT_EQ(pmIds(loadSession(*store_, "BOB").messages), std::vector<std::int64_t>{1});
}

TEST_F(PrivateMsgStoreTest, WithoutAStoreLoadsLeaveTheirOutsUntouched) {
  // A store object that was never opened. Its loads return an error and leave the pointers null,
  // whereas an open store with no rows gives empty lists; callers can tell the two apart.
  auto none = std::make_shared<NRPersistentStore>();
  NRPrivateMessageList list;
  NRPrivateUserList users;
  EXPECT_EQ(none->loadPrivateMsgForMainPage(&list, &users), kNRStoreErrorNoStore);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(users, nullptr);
  auto s = loadSession(*none, "BOB");
  EXPECT_EQ(s.result, kNRStoreErrorNoStore);
  EXPECT_EQ(s.messages, nullptr);
  // The dictionary is no pointer, so for it untouched means still empty.
  EXPECT_TRUE(s.dict.empty());
  EXPECT_EQ(none->savePrivateMsgForSessionPage("BOB", {pm(1, 1, "bob")}, {}, {}), kNRStoreErrorNoStore);
}

}  // namespace

// The words typed in a conversation and not sent: one row per conversation,
// under its upper-case key.
TEST_F(PrivateMsgStoreTest, AConversationsInputTextIsKeptUnderItsKey) {
  // No saved text is reported as null and not as an object with empty text.
  std::shared_ptr<NRDataPrivateMsgSessionMode> none = store_->loadPrivateMsgSessionMode("bob");
  EXPECT_EQ(nullptr, none);

  NRDataPrivateMsgSessionMode mode;
  mode.setTextContent(std::string("没写完的话"));
  ASSERT_EQ(store_->savePrivateMsgSessionMode("bob", mode), kNRStoreOk);
  NRDataPrivateMsgSessionMode other;
  other.setTextContent(std::string("给卡罗尔"));
  other.setSessionMode(1);
  ASSERT_EQ(store_->savePrivateMsgSessionMode("carol", other), kNRStoreOk);

  // Saved as bob and read as BOB: the session key is brought to one case on both paths, unlike the
  // exact comparison used when removing a list entry.
  auto kept = store_->loadPrivateMsgSessionMode("BOB");
  ASSERT_NE(nullptr, kept);
  EXPECT_EQ(std::optional<std::string>("没写完的话"), kept->textContent());
  // The mode was not set for bob and returns as 0, while carol's 1 is checked further down.
  EXPECT_EQ(0, kept->sessionMode());

  // Replaced, not added to.
  mode.setTextContent(std::string("改过"));
  ASSERT_EQ(store_->savePrivateMsgSessionMode("Bob", mode), kNRStoreOk);
  EXPECT_EQ(std::optional<std::string>("改过"), store_->loadPrivateMsgSessionMode("bob")->textContent());
  // Three spellings of bob have been used by now, and they still share a single row.
  EXPECT_EQ(1, rows("PrivateMsgSessionMode", storage::Predicate().equals("sessionId", std::string("BOB"))));

  // Emptied: nothing left for bob; carol's stays.
  mode.setTextContent(std::string());
  ASSERT_EQ(store_->savePrivateMsgSessionMode("bob", mode), kNRStoreOk);
  // Saving empty text removes the entry, so a load gives null just as before the first save.
  EXPECT_EQ(nullptr, store_->loadPrivateMsgSessionMode("bob"));
  auto carol = store_->loadPrivateMsgSessionMode("carol");
  ASSERT_NE(nullptr, carol);
  EXPECT_EQ(std::optional<std::string>("给卡罗尔"), carol->textContent());
  EXPECT_EQ(1, carol->sessionMode());

  // A conversation's removal leaves its input text alone; without a store
  // nothing is kept or read.
  ASSERT_EQ(store_->removeAllRecordsForSessionPage("CAROL"), kNRStoreOk);
  EXPECT_NE(nullptr, store_->loadPrivateMsgSessionMode("carol"));
  store_->cleanup();
  // Once the store is closed, a save reports an error, while a load can only answer null, the same
  // answer as for a conversation without text.
  EXPECT_NE(kNRStoreOk, store_->savePrivateMsgSessionMode("bob", mode));
  EXPECT_EQ(nullptr, store_->loadPrivateMsgSessionMode("carol"));
}
