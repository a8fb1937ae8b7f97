// The user's new face, saved in the profile editor (told with
// kNotificationForAccountFaceSaved), reaches every list that keeps message
// records of its own: the user's rows take it at once, other authors' rows
// keep theirs, the account objects held before are left as they were. The
// account lists (found, hall and nearby users, followed and listening users)
// and a micro-group's members give the user's rows the face the same way; an
// account's posts and pictures (the own page and an account's page) are
// lists of records like the others. No list posts
// kNotificationForCachedAccountFaceChanged: the save step posts it once.

#include <gtest/gtest.h>

#include "ListsTestSupport.h"
#include "foundation/AccountFace.h"
#include "logic/NRAccountResultManager.h"
#include "logic/NRAroundMsgManager.h"
#include "logic/NRChannelMsgListManager.h"
#include "logic/NRCollectionManager.h"
#include "logic/NRGetFamousUserViewManager.h"
#include "logic/NRGetHotDirectMsgViewManager.h"
#include "logic/NRGetHotUserViewManager.h"
#include "logic/NRGetKnownUserViewManager.h"
#include "logic/NRGetSurroundingUserListManager.h"
#include "logic/NRManagerConfig.h"
#include "logic/NRMsgResultManager.h"
#include "logic/NRPersonalFollowUserListManager.h"
#include "logic/NRPersonalBroadcastListManager.h"
#include "logic/NRPersonalListenUserListManager.h"
#include "logic/NRTopicPicKey.h"
#include "logic/NRTopicPicListManager.h"
#include "microgroups/NRWQGroupMemberManager.h"

namespace lists_test {
namespace {

// Handed to the nearby loads, hall and map, for messages as well as users. No check here reads the
// bytes back, so their content does not affect what the tests expect.
const pf::core::Bytes kLbsBlock{0x01, 0xfe, 0x00, 0x7f, 0x42};
const std::string kOldFace = "http://face.example/alice";
const std::string kNewFace = "http://face.example/alice-2";

// A page of two messages: 1 by alice, 2 by bob; the accounts under `accounts`.
AnswerPacket page(const char* accounts) {
  AnswerPacket answer;
  // Alice's message comes first and is 60 seconds newer than bob's, so the rows are expected as
  // ids 1, 2. The tests rely on that order, taking index 0 as the user's row and index 1 as the
  // other author's.
  handler_test::putList(answer, "msgList",
                        std::vector<brisel::Msg>{wireMsg(1, 1'700'000'000, "alice"), wireMsg(2, 1'699'999'940, "bob")});
  // The key differs between commands ("refAccList" for some, "refAccountList" for others), so each
  // case passes the one its answer uses.
  handler_test::putList(answer, accounts,
                        std::vector<brisel::SimpleAccount>{handler_test::wireAccount("alice", "Alice"),
                                                           handler_test::wireAccount("bob", "Bob")});
  answer.body().set("hasNext", static_cast<std::int8_t>(0));
  return answer;
}

// The same as an album's page of short messages.
AnswerPacket picturesPage() {
  AnswerPacket answer;
  std::vector<brisel::SmpMsg> msgs;
  std::vector<brisel::SmpAcc> accounts;
  // The first element spells out the pair type because the list's element type is deduced from it;
  // the bare braces of the second are then converted to that type.
  for (const auto& [id, author] : {std::pair<std::int64_t, std::string>{1, "alice"}, {2, "bob"}}) {
    brisel::SmpMsg m{};
    m.msgId = id;
    // Picture 1 gets 1'699'999'999 and picture 2 gets 1'699'999'998, so alice's is the newer one,
    // as in page(). The id is narrowed first because the time field is 32 bits wide while the id
    // is 64.
    m.time = 1'700'000'000 - static_cast<std::int32_t>(id);
    m.author = author;
    m.content = "picture " + std::to_string(id);
    msgs.push_back(m);
    brisel::SmpAcc a{};
    a.accId = author;
    a.nickName = author == "alice" ? "Alice" : "Bob";
    // "alice" gives kOldFace and "bob" gives the address the test expects to find untouched on the
    // second row, so this prefix has to stay in step with both.
    a.faceUrl = "http://face.example/" + author;
    accounts.push_back(a);
  }
  handler_test::putList(answer, "msgList", msgs);
  handler_test::putList(answer, "accList", accounts);
  // Kept equal to the number of messages put in above.
  answer.body().set("totolNum", static_cast<std::int32_t>(2));
  return answer;
}

// Overrides nothing, and can still be created because the delegate's callbacks have bodies of
// their own. The tests poll the list instead of waiting for a callback.
class AlbumScreen : public pf::core::Object, public NRTopicPicListManagerDelegate {};
// The callbacks are overridden with empty bodies: loading is noticed by polling postsOf(), so
// nothing has to be recorded here.
class PostsScreen : public pf::core::Object, public NRBroadcastListManagerReportDelegate {
 public:
  void broadcastManagerDidFailedLoadList(const std::string&, std::int32_t) override {}
  void broadcastManagerDidRefreshMsgList(bool, std::int32_t, const std::string&) override {}
  void broadcastManagerDidLoadMsgList(bool, std::int32_t, const NROptString&) override {}
};
// Serves both nearby message lists, the hall's and the map's, which take the same delegate type.
class AroundScreen : public NRAroundMsgManagerDelegate {
 public:
  void dataSourceNeedReload(std::int32_t) override {}
  void aroundMsgGetMoreSucceed(std::int32_t, bool) override {}
  void aroundmsgGetFailed(std::int32_t) override {}
  void aroundMsgRefreshSucceed(std::int32_t, bool) override {}
};

// Fixture that starts and ends each test with no list manager left over. The managers are shared
// objects that outlive a single test, so rows or delegates of an earlier list would otherwise
// still be there when the next one loads.
class OwnFaceTest : public ListsTest {
 protected:
  void SetUp() override {
    ListsTest::SetUp();
    reset();
  }
  void TearDown() override {
    // Needed although the loops remove their observer themselves: a failing ASSERT leaves the test
    // body at once, and the observer's lambda refers to locals of that body. It is removed before
    // the base class tears down, so nothing posted from there on can reach it.
    pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
    ListsTest::TearDown();
    // Runs after the base class is done, so that managers still present at that point do not carry
    // over into the next test.
    reset();
  }
  // Empties the shared slot of each manager the cases below use; the loads that follow count on a
  // fresh manager being there when the service is called. The loops call it per case too, so that
  // only the list under test holds rows when the face is saved. A new case with another manager
  // needs its setter added here.
  static void reset() {
    NRMsgResultManager::setSharedManager(nullptr);
    // Searches and kept words use the same manager class but separate shared instances, so both
    // slots are emptied. The nearby message and nearby user managers have a second slot for the
    // map in the same way.
    NRMsgResultManager::setSharedKeyManager(nullptr);
    NRGetHotDirectMsgViewManager::setSharedManager(nullptr);
    NRChannelMsgListManager::setSharedManager(nullptr);
    NRCollectionManager::setSharedManager(nullptr);
    NRAroundMsgManager::setSharedInstance(nullptr);
    NRAroundMsgManager::setSharedMapInstance(nullptr);
    NRTopicPicListManager::setSharedManager(nullptr);
    // Topic lists and comment lists have no single shared object: they are looked up by topic or
    // message, so all of their managers are dropped together.
    NRTopicMsgListViewManager::removeAllManagers();
    NRMsgCmtListManager::removeAllManagers();
    NRAccountResultManager::setSharedManager(nullptr);
    NRGetFamousUserViewManager::setSharedManager(nullptr);
    NRGetHotUserViewManager::setSharedManager(nullptr);
    NRGetKnownUserViewManager::setSharedManager(nullptr);
    NRGetSurroundingUserListManager::setSharedManager(nullptr);
    NRGetSurroundingUserListManager::setSharedMapManager(nullptr);
    NRPersonalFollowUserListManager::setSharedManager(nullptr);
    NRPersonalListenUserListManager::setSharedManager(nullptr);
    NRPersonalBroadcastListManager::setSharedManager(nullptr);
    NRWQGroupMemberManager::setSharedManager(nullptr);
  }

  // Keeps the screens of a list alive for the test.
  std::vector<std::shared_ptr<void>> screens_;
};

std::shared_ptr<NRLogicService> service() { return NRLogicService::shareService(); }

// One message list as a row of the table. The test queues answer(), calls load() to send the
// request, then polls records() until two rows are there. Whatever the list looks like inside,
// records() has to yield ids 1 and 2 in that order.
struct ListCase {
  const char* name;
  // Asks the list's first page (the answer is queued already).
  std::function<void(std::vector<std::shared_ptr<void>>&)> load;
  // A function, not a finished packet, so the packet is built at the moment it is queued and the
  // static table holds none.
  std::function<AnswerPacket()> answer;
  // The list's records (the comment list's own message left out).
  std::function<std::vector<std::shared_ptr<NRDataMsgRecord>>()> records;
};

// Picks the message records out of a list of mixed objects, in order. Null entries and objects of
// other types are dropped, so such an entry shows up as a shorter result.
std::vector<std::shared_ptr<NRDataMsgRecord>> recordsOf(const std::vector<pf::core::ObjectRef>& items) {
  std::vector<std::shared_ptr<NRDataMsgRecord>> records;
  for (const auto& item : items)
    if (auto r = std::dynamic_pointer_cast<NRDataMsgRecord>(item)) records.push_back(r);
  return records;
}

const NROptString kTopic = std::string("news");
// The same record is used to add the delegate, to refresh and to read, so all three address one
// comment list. Its id 800 cannot be confused with the comments 1 and 2.
const std::shared_ptr<NRDataMsgRecord> kThread = shownRecord(800);
// The name the album is registered under; refreshing and reading must use the same string. The
// topic id itself, 77, travels in the NRTopicPicKey of the configuration.
const std::string kAlbum = "77_album";

// An account's profile list of the given kind (1 posts, 2 pictures), under
// the name a page registers it.
void loadPosts(std::vector<std::shared_ptr<void>>& keep, std::int32_t flag) {
  // The screen goes into `keep` before it is registered, so it outlives this function. The list is
  // registered first and refreshed afterwards, because the refresh finds it by its registered
  // name.
  auto screen = std::make_shared<PostsScreen>();
  keep.push_back(screen);
  // The name is derived from the account's page name and the flag. postsOf() derives it again in
  // the same way, so a change here has to be made there as well, or the reader asks for a list
  // nobody registered.
  const auto name = service()->broadcastManagerSreviceName("ServiceName-alice", flag);
  service()->broadcastManagerRegisterService(std::make_shared<NRManagerConfig>(name, pf::core::Value(flag), screen));
  service()->broadcastManagerRefreshMsgList(std::string("alice"), name);
}

std::vector<std::shared_ptr<NRDataMsgRecord>> postsOf(std::int32_t flag) {
  // Yields an empty vector while there is no list yet, so the waiting test sees 0 rows and keeps
  // pumping.
  const auto list = service()->broadcastManagerGetBroadcastList(
      std::string("alice"), service()->broadcastManagerSreviceName("ServiceName-alice", flag));
  return list ? recordsOf(*list) : std::vector<std::shared_ptr<NRDataMsgRecord>>{};
}

// One screen shared by the load and the read of the topic case. The topic list is looked up by
// topic and by the screen's context(), so a screen made anew for each call could not be relied on
// to find the loaded list. Being static, it needs no place in the kept screens.
std::shared_ptr<TopicRecorder>& topicScreen() {
  static auto screen = std::make_shared<TopicRecorder>();
  return screen;
}

// The table is built on first use and kept. Its lambdas capture nothing, so a case carries no
// state from one run to the next; what a load creates goes into the vector it is given.
const std::vector<ListCase>& lists() {
  static const std::vector<ListCase> cases = {
      {"search results",
       [](auto& keep) {
         // The pattern of most loads here: create the screen, keep it alive through `keep`, set it
         // as delegate, and only then ask for the first page.
         auto screen = std::make_shared<NRMsgResultManagerDelegate>();
         keep.push_back(screen);
         service()->msgResultManagerSetDelegate(screen);
         service()->msgResultManagerRefreshData("word");
       },
       [] { return page("refAccList"); }, [] { return service()->msgResultManagerGetDataSource(); }},
      {"a kept word's results (subscriptions)",
       [](auto& keep) {
         auto screen = std::make_shared<NRMsgResultManagerDelegate>();
         keep.push_back(screen);
         service()->msgResultKeyManagerSetDelegate(screen);
         service()->msgResultKeyManagerRefreshData("word");
       },
       [] { return page("refAccList"); }, [] { return service()->msgResultKeyManagerGetDataSource(); }},
      {"a topic's messages (topic lists, subscribed topics)",
       [](auto&) {
         service()->topicMsgListManagerAddDelegate(topicScreen(), kTopic);
         service()->topicMsgListViewManagerRefreshData(30, kTopic, topicScreen()->context());
       },
       [] {
         auto answer = page("refAccountList");
         const std::string ref = "r";
         // The page reference is set as bytes, not as a string, so the one-character text is
         // copied into a byte vector.
         answer.body().set("pageRef", qor::Bytes(ref.begin(), ref.end()));
         return answer;
       },
       [] { return service()->topicMsgListViewManagerGetDataSource(kTopic, topicScreen()->context()); }},
      {"the hall's hot messages",
       [](auto& keep) {
         auto screen = std::make_shared<NRGetHotDirectMsgViewManagerDelegate>();
         keep.push_back(screen);
         service()->getHotDirectMsgViewManagerSetDelegate(screen);
         service()->getHotDirectMsgViewManagerRefreshData(30);
       },
       [] { return page("refAccountList"); }, [] { return service()->getHotDirectMsgViewManagerGetDataSource(); }},
      {"a channel's messages (hall channels, picture blog)",
       [](auto& keep) {
         auto screen = std::make_shared<NRChannelMsgListManagerReportDelegate>();
         keep.push_back(screen);
         service()->ChannelMsgListManagerAddDelegate(screen, std::uint8_t{0});
         // Channel 7 with 0 selects the list; the reader below has to pass the same pair.
         service()->ChannelMsgListManagerLoadFirstPageWithChannelId(7, 0);
       },
       [] {
         auto answer = page("refAccountList");
         answer.body().set("totalMessage", static_cast<std::int32_t>(2));
         return answer;
       },
       [] { return service()->ChannelMsgListManagerGetChannelMsgList(7, 0); }},
      {"favourites",
       [](auto& keep) {
         auto screen = std::make_shared<NRCollectionManagerReportDelegate>();
         keep.push_back(screen);
         service()->collectManagerAddDelegate(screen);
         service()->collectManagerRequestHomePageData();
       },
       [] {
         auto answer = page("refAccList");
         answer.body().set("tNum", static_cast<std::int32_t>(2));
         return answer;
       },
       [] { return service()->collectManagerGetCollectsList(); }},
      {"nearby messages (hall)",
       [](auto& keep) {
         auto screen = std::make_shared<AroundScreen>();
         keep.push_back(screen);
         service()->aroundMsgSetDelegate(screen);
         service()->aroundMsgGetMsgWithLBSData(kLbsBlock);
       },
       [] { return page("refAccountList"); }, [] { return service()->aroundMsgGetMsgList(); }},
      {"nearby messages (map)",
       [](auto& keep) {
         auto screen = std::make_shared<AroundScreen>();
         keep.push_back(screen);
         service()->aroundMsgAtMapSetDelegate(screen);
         // The map has its own delegate, refresh and getter calls beside the hall's, so it is
         // loaded and checked as a separate list.
         service()->aroundMsgAtMapRefreshWithLBSData(kLbsBlock);
       },
       [] { return page("refAccountList"); }, [] { return service()->aroundMsgAtMapGetMsgList(); }},
      {"a message's comments (detail page, large picture)",
       [](auto& keep) {
         auto screen = std::make_shared<CommentRecorder>();
         keep.push_back(screen);
         service()->msgCmtListManagerAddDelegate(screen, kThread);
         service()->msgCmtListManagerRefreshData(10, kThread);
       },
       [] {
         auto answer = page("refAccountList");
         answer.body().set("tNum", static_cast<std::int32_t>(2));
         return answer;
       },
       [] {
         auto list = service()->msgCmtListManagerGetListWithMsgRecord(kThread);
         // The list starts with the message being commented on: 800, 1, 2 becomes 1, 2. Before
         // anything is loaded it may be empty, and erasing the first element of an empty vector is
         // undefined. Only the local copy is shortened.
         if (!list.empty()) list.erase(list.begin());
         return list;
       }},
      {"an account's posts (the own page, an account's page)", [](auto& keep) { loadPosts(keep, 1); },
       [] { return page("refAccountList"); }, [] { return postsOf(1); }},
      {"an account's pictures (the own page's album)", [](auto& keep) { loadPosts(keep, 2); },
       [] { return page("refAccountList"); }, [] { return postsOf(2); }},
      {"an album topic's pictures",
       [](auto& keep) {
         auto screen = std::make_shared<AlbumScreen>();
         keep.push_back(screen);
         // The configuration ties together the name, the topic key and the screen; the refresh
         // below passes only the name.
         service()->topicPicListManagerRegisterService(std::make_shared<NRManagerConfig>(
             kAlbum, pf::core::Value(std::make_shared<NRTopicPicKey>(77, "alice")), screen));
         service()->topicPicListManagerRefreshData(kAlbum);
       },
       picturesPage, [] { return recordsOf(service()->topicPicListManagerGetData(kAlbum).value_or(NRTopicPicList{})); }},
  };
  return cases;
}

std::string faceOf(const std::shared_ptr<NRDataMsgRecord>& record) {
  return record && record->account() && record->account()->faceUrl() ? *record->account()->faceUrl() : "<none>";
}

TEST_F(OwnFaceTest, TheUsersNewFaceReachesTheOwnRowsOfEveryList) {
  for (const auto& list : lists()) {
    SCOPED_TRACE(list.name);
    // Drops the previous case's managers while their screens still exist; the screens are released
    // on the next line.
    reset();
    screens_.clear();
    // Queued before the load, because the load sends the request that takes this answer.
    server_.enqueue(CommandReply::answer(list.answer()));
    list.load(screens_);
    // Keeps running the main queue until both rows have arrived. A timeout ends the whole test,
    // not only this case; the trace names the list that was being loaded.
    ASSERT_TRUE(protocol_test::pumpMainUntil([&] { return list.records().size() == 2; }));
    const auto records = list.records();
    ASSERT_EQ(idsOf(records), (std::vector<std::int64_t>{1, 2}));
    ASSERT_EQ(faceOf(records[0]), kOldFace);
    // Holds the account object itself and not only the record, since the record may be given
    // another account by the save. This pointer later shows whether the old object was changed in
    // place.
    const auto heldBefore = records[0]->account();
    const auto bobs = records[1]->account();

    std::vector<std::string> told;
    auto& center = pf::core::NotificationCenter::defaultCenter();
    // Added only once the page is loaded, so notices posted during loading are not counted. `this`
    // is the token by which TearDown can remove it.
    center.addObserver(static_cast<const void*>(this), kNotificationForCachedAccountFaceChanged,
                       [&](const pf::core::Notification& n) {
                         // A notice without an account id is recorded too, so it cannot slip past
                         // the check that nothing was told.
                         told.push_back(n.object.string() ? *n.object.string() : std::string("<none>"));
                       });
    // The id as the editor has it, in another case than the records'.
    NRPostAccountFaceSaved("Alice", kNewFace);
    // The list tells nobody: the save step posts the one notice.
    EXPECT_TRUE(told.empty());
    // Read without pumping in between: the list must have taken the new face by the time the post
    // returns.
    const auto after = list.records();
    ASSERT_EQ(idsOf(after), (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(faceOf(after[0]), kNewFace);
    // The replaced account has to carry over the other fields, not just the face.
    EXPECT_EQ(after[0]->account()->nickName(), std::optional<std::string>("Alice"));
    // The account object held before is a copy away: other holders keep theirs.
    EXPECT_EQ(heldBefore->faceUrl(), std::optional<std::string>(kOldFace));
    // Compares pointers: bob's row must keep the very same account object. The next check covers
    // what the pointer cannot show, that this object was not altered in place.
    EXPECT_EQ(after[1]->account(), bobs);
    EXPECT_EQ(faceOf(after[1]), "http://face.example/bob");

    // Nothing held with another face: the records stay as they are.
    NRPostAccountFaceSaved("alice", kNewFace);
    EXPECT_EQ(list.records()[0]->account(), after[0]->account());
    EXPECT_TRUE(told.empty());
    // `told` ends with this round of the loop while the lambda still refers to it, so the observer
    // has to go first.
    center.removeObserver(static_cast<const void*>(this));
  }
}

// ---- account rows ----

// A page of two accounts, alice and bob, under `name`.
AnswerPacket accountsPage(const char* name) {
  AnswerPacket answer;
  handler_test::putList(answer, name,
                        std::vector<brisel::SimpleAccount>{handler_test::wireAccount("alice", "Alice"),
                                                           handler_test::wireAccount("bob", "Bob")});
  // Sets the paging fields for all the account lists at once, so one packet serves every case and
  // only the key of the account list varies.
  answer.body().set("hasNext", static_cast<std::int8_t>(0));
  answer.body().set("hasMore", static_cast<std::int8_t>(0));
  answer.body().set("total", static_cast<std::int32_t>(2));
  return answer;
}

// Implements the delegate interfaces of all the account lists, so the test can hand one object to
// any case. Only the callbacks overridden here lack a body to inherit; they stay empty because the
// test polls the rows.
class AccountScreen : public pf::core::Object,
                      public NRAccountResultManagerDelegate,
                      public NRGetFamousUserViewManagerDelegate,
                      public NRGetHotUserViewManagerDelegate,
                      public NRGetKnownUserViewManagerDelegate,
                      public NRGetSurroundingUserListManagerReportDelegate,
                      public NRFollowUserListManagerReportDelegate,
                      public NRListenUserListManagerReportDelegate,
                      public NRWQGroupMemberManagerDelegate {
 public:
  void wqGroupMemberManagerDidRefresh(std::int8_t, std::int32_t) override {}
  void wqGroupMemberManagerDidGetMore(std::int8_t, std::int32_t) override {}
  void wqGroupMemberManagerRequestFailedWithErrCode(std::int32_t) override {}
  void listenManagerDidFailedLoadListenList(const std::string&, std::int32_t) override {}
  void listenManagerDidLoadListenList(bool, const std::string&) override {}
  void listenManagerDidRefreshListenList(bool, const std::string&) override {}
};

using Accounts = std::vector<std::shared_ptr<NRDataSimpleAccount>>;

// The counterpart of ListCase for lists whose rows are the accounts themselves. load() gets the
// screen from the test, which holds it for the whole round, and listName is the key under which
// the accounts are put into the answer.
struct AccountListCase {
  const char* name;
  // Asks the list's first page (the answer is queued already).
  std::function<void(const std::shared_ptr<AccountScreen>&)> load;
  const char* listName;
  std::function<Accounts()> accounts;
};

const std::vector<AccountListCase>& accountLists() {
  static const std::vector<AccountListCase> cases = {
      {"accounts found by a search",
       [](const auto& screen) {
         // The "all" given here, in the refresh and in the getter must agree, as it selects which
         // search results are meant.
         service()->accountResultManagerSetDelegate(screen, "all");
         service()->accountResultManagerRefreshData("ali", "all");
       },
       "accList", [] { return service()->accountResultManagerGetDataSource("all"); }},
      {"the hall's famous users",
       [](const auto& screen) {
         service()->getFamousUserViewManagerSetDelegate(screen);
         service()->getFamousUserViewManagerRefreshData("", 30);
       },
       "userList", [] { return service()->getFamousUserViewManagerGetDataSource(); }},
      {"the hall's hot users",
       [](const auto& screen) {
         service()->getHotUserViewManagerSetDelegate(screen);
         service()->getHotUserViewManagerRefreshData("", 30);
       },
       "hotUserList", [] { return service()->getHotUserViewManagerGetDataSource(); }},
      {"the hall's people you may know",
       [](const auto& screen) {
         service()->getKnownUserViewManagerSetDelegate(screen);
         service()->getKnownUserViewManagerRefreshData("", 20);
       },
       "accList", [] { return service()->getKnownUserViewManagerGetDataSource(); }},
      {"nearby users (hall)",
       [](const auto& screen) {
         service()->SurroundingUserAddDelegate(screen);
         service()->SurroundingUserLoadFirstPageWithLbsDataGender(kLbsBlock, 0);
       },
       "surroundingUserList", [] { return service()->SurroundingUserGetList(); }},
      {"nearby users (map)",
       [](const auto& screen) {
         service()->SurroundingUserAtMapAddDelegate(screen);
         service()->SurroundingUserAtMapRefreshWithLbsDataGender(kLbsBlock, 0);
       },
       "surroundingUserList", [] { return service()->SurroundingUserAtMapGetList(); }},
      {"an account's followers",
       [](const auto& screen) {
         // The list belongs to "host", who is neither alice nor bob, so the saved face concerns a
         // row in the list and not the list's owner.
         service()->followManagerAddDelegate(screen, std::string("host"));
         service()->followManagerRefreshFollowList(std::string("host"));
       },
       "accountList", [] { return service()->followManagerGetFollowList(std::string("host")).value_or(Accounts{}); }},
      {"the accounts an account listens to",
       [](const auto& screen) {
         service()->listenManagerAddDelegate(screen, std::string("host"));
         service()->listenManagerRefreshListenList(std::string("host"));
       },
       "accountList", [] { return service()->listenManagerGetListenList(std::string("host")).value_or(Accounts{}); }},
      {"a micro-group's members (the group's profile page)",
       [](const auto& screen) {
         service()->wqGroupMemberManagerAddDelegate(screen, 5);
         service()->wqGroupMemberManagerRefresh(5, 0);
       },
       "accountList",
       [] {
         // No member list may exist before the first answer; that counts as zero rows, and the
         // test goes on waiting.
         const auto members = service()->wqGroupMemberManagerGetMemberList(5);
         return members ? *members : Accounts{};
       }},
  };
  return cases;
}

std::vector<std::string> accountIdsOf(const Accounts& accounts) {
  std::vector<std::string> ids;
  for (const auto& a : accounts) ids.push_back(a && a->accountId() ? *a->accountId() : "<none>");
  return ids;
}

TEST_F(OwnFaceTest, TheUsersNewFaceReachesTheUsersRowInEveryAccountList) {
  for (const auto& list : accountLists()) {
    SCOPED_TRACE(list.name);
    reset();
    auto screen = std::make_shared<AccountScreen>();
    server_.enqueue(CommandReply::answer(accountsPage(list.listName)));
    list.load(screen);
    ASSERT_TRUE(protocol_test::pumpMainUntil([&] { return list.accounts().size() == 2; }));
    // Copies the row pointers, not the accounts. The checks below can therefore tell a row that
    // was exchanged for a new object from one that was changed in place.
    const auto before = list.accounts();
    ASSERT_EQ(accountIdsOf(before), (std::vector<std::string>{"alice", "bob"}));
    ASSERT_EQ(before[0]->faceUrl(), std::optional<std::string>(kOldFace));

    std::size_t told = 0;
    auto& center = pf::core::NotificationCenter::defaultCenter();
    center.addObserver(static_cast<const void*>(this), kNotificationForCachedAccountFaceChanged,
                       [&](const pf::core::Notification&) { ++told; });
    // Upper case on purpose of the check: the rows hold "alice", so the match must ignore case
    // here as well.
    NRPostAccountFaceSaved("ALICE", kNewFace);
    const auto after = list.accounts();
    ASSERT_EQ(accountIdsOf(after), (std::vector<std::string>{"alice", "bob"}));
    // Here the row is the account object, so the list itself must hold a new object at index 0,
    // whereas a message list keeps the record and gives it another account.
    EXPECT_EQ(after[0]->faceUrl(), std::optional<std::string>(kNewFace));
    EXPECT_EQ(after[0]->nickName(), std::optional<std::string>("Alice"));
    // The row held before is a copy away; another account's row is untouched.
    EXPECT_EQ(before[0]->faceUrl(), std::optional<std::string>(kOldFace));
    EXPECT_EQ(after[1], before[1]);
    EXPECT_EQ(told, 0u);
    center.removeObserver(static_cast<const void*>(this));
  }
}

// The notification names its account and face; one without an account id
// (or of another name) names none, and no face is a face too.
TEST_F(OwnFaceTest, TheNotificationCarriesTheAccountAndItsFace) {
  // One entry per notification heard, empty when no account could be read from it, so that a
  // notification naming nobody still counts towards the expected three.
  std::vector<std::optional<NRAccountFace>> heard;
  auto& center = pf::core::NotificationCenter::defaultCenter();
  center.addObserver(static_cast<const void*>(this), kNotificationForAccountFaceSaved,
                     [&](const pf::core::Notification& n) { heard.push_back(NRAccountFaceOf(n)); });
  NRPostAccountFaceSaved("alice", kNewFace);
  NRPostAccountFaceSaved("alice", std::nullopt);
  // Posted bare, with no object or details, as the case that names no account.
  center.post(kNotificationForAccountFaceSaved);
  ASSERT_EQ(heard.size(), 3u);
  // Both are dereferenced below, so the test must stop here if either is empty.
  ASSERT_TRUE(heard[0] && heard[1]);
  EXPECT_EQ(heard[0]->accountId, "alice");
  EXPECT_EQ(heard[0]->faceUrl, std::optional<std::string>(kNewFace));
  // A removed face still names its account: the entry is present and only its faceUrl is empty,
  // unlike the third entry, which is empty as a whole.
  EXPECT_EQ(heard[1]->faceUrl, std::nullopt);
  EXPECT_FALSE(heard[2]);
  // Carries "alice" as its object but has another name, so the name alone must be enough to reject
  // it.
  EXPECT_FALSE(NRAccountFaceOf(pf::core::Notification{"another", pf::core::Value("alice"), {}}));
}

}  // namespace
}  // namespace lists_test
