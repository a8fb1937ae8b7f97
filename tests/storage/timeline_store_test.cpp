// The timeline sub-store through the object store: pages of messages, quoted
// messages and accounts with their side data, on real store files.

#include <gtest/gtest.h>

#include "foundation/PlaceTopicListRecords.h"
#include "store_fixture.h"

namespace {

// Each test saves a page through the object store, reads it back with getMessage and checks which
// messages, quoted messages and accounts return, and in what order. fullMessage supplies the
// richly filled input, the fixture's read helpers gather a read's results into one Page, and the
// tests compare ids, fields or raw row counts. Rows outlive the store object that wrote them, so
// what one step of a test saves is still there for the next until that page is saved again or
// cleared. The sub type test also depends on a flag set through NRConfig, which changes the rows a
// read matches.
constexpr MsgTypeParam kHomeInTimelineStoreTest{0, 0, 0, 0};
// Used together with the newest time below: no message saved here has this id, so a read that
// starts from both bounds leaves nothing out.
constexpr std::int64_t kNoRefInTimelineStoreTest = INT64_MAX;
constexpr std::int32_t kNewestInTimelineStoreTest = INT32_MAX;

// Height, width and size differ by one, so swapped columns would show: size 20 gives height 21 and
// width 22.
std::shared_ptr<NRDataPicInf> picInf(const std::string& url, int size) {
  auto p = std::make_shared<NRDataPicInf>();
  p->setPicUrl(url);
  p->setPicSize(size);
  p->setPicHeight(size + 1);
  p->setPicWidth(size + 2);
  p->setPicXDPI(72);
  p->setPicYDPI(96);
  return p;
}

// A message with every stored field and every kind of side data set.
std::shared_ptr<NRDataMessage> fullMessage(std::int64_t id) {
  // The third argument is the batch, read back as groupId; quoted messages and accounts must carry
  // the same 42 to come back with this message.
  auto m = StoreTest::message(id, 1'300'000'000, 42);
  // The negative numbers here and below check that the sign survives storage; -300 in the reply
  // depth also lies outside the range of a signed byte.
  m->setStatus(-3);
  m->setType(5);
  m->setMsgType(7);       // not stored: reads back as the page type
  m->setContentType(9);   // not stored: reads back as the page's content type
  m->setSource(2);
  m->setExtSource(123456);
  m->setAccessLevel(1);
  // One below the 64-bit maximum: a detour through a double would round it and fail the
  // comparison.
  m->setRootId(INT64_MAX - 1);
  m->setRootAuthor("root");
  m->setParentId(-77);
  // An absent parent author must come back absent, not as an empty string.
  m->setParentAuthor(std::nullopt);
  m->setForwardTimes(1'000'000);
  m->setReplyDepth(-300);
  m->setSubCntType(4);
  // Above 4,294,967,295, so a 32-bit column or cast would change it.
  m->setWqId(5'000'000'000LL);
  m->setImageUrls(NRMakeList<std::string>({"http://img/1", "http://img/2"}));
  m->setLocalImageUrls(NRMakeList<std::string>({"/local/1.png"}));
  auto video = std::make_shared<NRDataVideo>();
  video->setMiniPicUrl("mini");
  video->setRealUrl("real");
  video->setPlayerUrl("player");
  video->setTitle("标题");
  video->setShortUrl("short");
  // The null entry is skipped on saving: two entries go in and one video is read back.
  m->setVideoArray(NRMakeList<std::shared_ptr<NRDataVideo>>({video, nullptr}));
  auto audio = std::make_shared<NRDataAudio>();
  audio->setMusicId(11);
  audio->setMusicSourceId(12);
  audio->setUrl("http://a/1.mp3");
  audio->setName("song");
  audio->setAuthor("singer");
  audio->setSource("src");
  audio->setShortUrl("s");
  m->setAudioArray(NRMakeList<std::shared_ptr<NRDataAudio>>({audio}));
  auto gps = std::make_shared<NRDataGpsInfo>();
  gps->setLongitude(116'397'128);
  gps->setLatitude(39'916'527);
  gps->setAltitude(-12);
  gps->setPoiId(987654321012LL);
  gps->setMchtName("店");
  gps->setAddress("北京");
  m->setGpsInfo(gps);
  auto share = std::make_shared<NRDataShareInfo>();
  share->setTagNo(1);
  share->setShareAccId("bob");
  share->setShareWallId(31);
  share->setShareMsgId(32);
  share->setShareTime(33);
  m->setShareInfo(share);
  m->setPicInfList(NRMakeList<std::shared_ptr<NRDataPicInf>>({picInf("p1", 10), picInf("p2", 20)}));
  return m;
}

class TimelineStoreTest : public StoreTest {
 protected:
  // Holds what one getMessage call returns, so a test can check the lists and the dictionaries of
  // the same read together.
  struct Page {
    int result = 0;
    NRMessageList messages, refMessages;
    NRSimpleAccountList accounts;
    // Both dictionaries are keyed by batch, the groupId of the messages that were read.
    NRRefMsgDict refByBatch;
    NRRefAcctDict acctByBatch;
  };

  // Takes the store explicitly and keeps the result code unchecked, leaving it to the test to
  // decide which code it expects. The defaults read up to 100 messages from the newest end.
  Page read(NRPersistentStore& store, const MsgTypeParam& page, std::int32_t count = 100,
            std::int64_t refId = kNoRefInTimelineStoreTest, std::int32_t refTime = kNewestInTimelineStoreTest) {
    Page p;
    p.result = store.getMessage(page, count, refId, refTime, &p.refByBatch, &p.acctByBatch, &p.messages,
                                &p.refMessages, &p.accounts);
    return p;
  }
  Page read(const MsgTypeParam& page, std::int32_t count = 100, std::int64_t refId = kNoRefInTimelineStoreTest,
            std::int32_t refTime = kNewestInTimelineStoreTest) {
    // Looks up store_ at the time of the call, so a read after the test has replaced the store
    // goes to the new one.
    return read(*store_, page, count, refId, refTime);
  }
};

TEST_F(TimelineStoreTest, APageReadsBackWithEveryFieldAfterReopening) {
  const MsgTypeParam page{2, 3, 0, 0};
  auto original = fullMessage(1001);
  auto quoted = fullMessage(2002);
  // Only the quoted message loses its image list, which shows that side data is matched to its own
  // message: the main one must still return two urls.
  quoted->setImageUrls(nullptr);
  // The account is saved under batch 42, the batch of the message, and is therefore part of what
  // the read returns.
  ASSERT_EQ(store_->saveMessages({original}, {quoted}, {account("Alice", 42)}, page), kNRStoreOk);
  store_ = makeStore("alice");  // a new store object opens the file again

  auto p = read(page);
  ASSERT_EQ(p.result, kNRStoreOk);
  ASSERT_EQ(ids(p.messages), std::vector<std::int64_t>{1001});
  const auto& m = *p.messages->front();
  EXPECT_EQ(m.time(), 1'300'000'000);
  EXPECT_EQ(m.author(), "author1001");
  EXPECT_EQ(m.content(), original->content());
  EXPECT_EQ(m.status(), -3);
  EXPECT_EQ(m.type(), 5);
  // The page is {2, 3, 0, 0}, so the 7 and 9 set by fullMessage give way to 2 and 3.
  EXPECT_EQ(m.msgType(), 2);
  EXPECT_EQ(m.contentType(), 3);
  EXPECT_EQ(m.source(), 2);
  EXPECT_EQ(m.extSource(), 123456);
  EXPECT_EQ(m.accessLevel(), 1);
  EXPECT_EQ(m.rootId(), INT64_MAX - 1);
  EXPECT_EQ(m.rootAuthor(), "root");
  EXPECT_EQ(m.parentId(), -77);
  EXPECT_EQ(m.parentAuthor(), std::nullopt);
  EXPECT_EQ(m.forwardTimes(), 1'000'000);
  EXPECT_EQ(m.replyDepth(), -300);
  EXPECT_EQ(m.groupId(), 42);
  EXPECT_EQ(m.subCntType(), 4);
  EXPECT_EQ(m.wqId(), 5'000'000'000LL);
  ASSERT_TRUE(m.imageUrls());
  EXPECT_EQ(*m.imageUrls(), (std::vector<std::string>{"http://img/1", "http://img/2"}));
  EXPECT_FALSE(m.localImageUrls());  // local lists are not kept for timelines
  ASSERT_TRUE(m.videoArray());
  ASSERT_EQ(m.videoArray()->size(), 1u);
  EXPECT_EQ(m.videoArray()->front()->title(), "标题");
  EXPECT_EQ(m.videoArray()->front()->playerUrl(), "player");
  ASSERT_TRUE(m.audioArray());
  EXPECT_EQ(m.audioArray()->front()->musicSourceId(), 12);
  EXPECT_EQ(m.audioArray()->front()->author(), "singer");
  ASSERT_TRUE(m.gpsInfo());
  EXPECT_EQ(m.gpsInfo()->longitude(), 116'397'128);
  EXPECT_EQ(m.gpsInfo()->poiId(), 987654321012LL);
  EXPECT_EQ(m.gpsInfo()->altitude(), -12);
  EXPECT_EQ(m.gpsInfo()->address(), "北京");
  ASSERT_TRUE(m.shareInfo());
  EXPECT_EQ(m.shareInfo()->shareAccId(), "bob");
  EXPECT_EQ(m.shareInfo()->shareTime(), 33);
  // Picture infos are kept on picture pages only: here the list comes back empty.
  ASSERT_TRUE(m.picInfList());
  EXPECT_TRUE(m.picInfList()->empty());

  ASSERT_EQ(ids(p.refMessages), std::vector<std::int64_t>{2002});
  EXPECT_FALSE(p.refMessages->front()->imageUrls());
  EXPECT_TRUE(p.refMessages->front()->gpsInfo());
  ASSERT_EQ(p.accounts->size(), 1u);
  // The account id keeps the capital letter it was saved with.
  EXPECT_EQ(p.accounts->front()->accountId(), "Alice");
  EXPECT_EQ(p.accounts->front()->faceUrl(), "http://face.example/Alice");
  EXPECT_TRUE(failures_.empty());
}

TEST_F(TimelineStoreTest, PictureInfosAreKeptOnPicturePages) {
  // The third field, the sub type, is 6 here; the page of the previous test has 0 there and gets
  // an empty picture list for the same message.
  const MsgTypeParam picturePage{0, 0, 6, 0};
  ASSERT_EQ(store_->saveMessages({fullMessage(1)}, {}, {}, picturePage), kNRStoreOk);
  auto p = read(picturePage);
  ASSERT_EQ(ids(p.messages), std::vector<std::int64_t>{1});
  const auto& infs = p.messages->front()->picInfList();
  ASSERT_TRUE(infs);
  ASSERT_EQ(infs->size(), 2u);
  // Checking the second entry shows that both the order of the list and the pairing of values
  // within an entry survive.
  EXPECT_EQ((*infs)[1]->picUrl(), "p2");
  EXPECT_EQ((*infs)[1]->picWidth(), 22);
  EXPECT_EQ((*infs)[1]->picYDPI(), 96);
}

TEST_F(TimelineStoreTest, ReadsNewestFirstUpToTheReferenceLeavingItOut) {
  // Messages 2 and 3 share the time 90, which lets the cases below tell a bound on time alone from
  // one that also looks at the id.
  ASSERT_EQ(store_->saveMessages({message(1, 100), message(2, 90), message(3, 90), message(4, 80), message(5, 70)}, {},
                                 {}, kHomeInTimelineStoreTest),
            kNRStoreOk);
  struct Case {
    std::int32_t count;
    std::int64_t refId;
    std::int32_t refTime;
    std::vector<std::int64_t> expected;
  };
  // A read takes messages no later than refTime, drops the one whose id is refId and then applies
  // the count. With {3, 2, 90}, messages 2, 3, 4 and 5 pass the time bound, 2 is dropped and three
  // remain. The reference need not exist: id 99 with time 85 simply yields the messages at 80 and
  // 70.
  const std::vector<Case> cases = {
      {10, kNoRefInTimelineStoreTest, kNewestInTimelineStoreTest, {1, 2, 3, 4, 5}},
      {3, kNoRefInTimelineStoreTest, kNewestInTimelineStoreTest, {1, 2, 3}},
      {0, kNoRefInTimelineStoreTest, kNewestInTimelineStoreTest, {1, 2, 3, 4, 5}},  // no count: every message
      {10, 2, 90, {3, 4, 5}},                 // same time as the reference, other id: included
      {3, 2, 90, {3, 4, 5}},                  // the reference does not count against the limit
      {10, 99, 85, {4, 5}},
      {10, kNoRefInTimelineStoreTest, 69, {}},
  };
  for (const auto& c : cases) {
    auto p = read(kHomeInTimelineStoreTest, c.count, c.refId, c.refTime);
    // The ids are compared in order, so a wrong sort fails as well; the streamed values name the
    // failing case.
    EXPECT_EQ(ids(p.messages), c.expected) << c.count << " " << c.refId << " " << c.refTime;
  }
}

TEST_F(TimelineStoreTest, QuotedMessagesAndAccountsComeByBatch) {
  // The last number of each message and account is its batch, the only link between a message and
  // the quoted messages and accounts that belong to it.
  ASSERT_EQ(store_->saveMessages({message(1, 100, 7), message(2, 90, 8), message(3, 80, 9)},
                                 {message(11, 50, 7), message(12, 50, 8), message(13, 50, 9)},
                                 {account("a", 7), account("b", 7), account("c", 8), account("d", 9)}, kHomeInTimelineStoreTest),
            kNRStoreOk);
  auto p = read(kHomeInTimelineStoreTest, 2);  // messages of batches 7 and 8 only
  EXPECT_EQ(ids(p.messages), (std::vector<std::int64_t>{1, 2}));
  EXPECT_EQ(ids(p.refMessages), (std::vector<std::int64_t>{11, 12}));
  // Accounts a and b come from batch 7 and c from batch 8; d belongs to batch 9, whose message was
  // cut off by the count.
  ASSERT_EQ(p.accounts->size(), 3u);
  ASSERT_EQ(p.refByBatch.size(), 2u);
  EXPECT_EQ(ids(p.refByBatch.at(7)), std::vector<std::int64_t>{11});
  ASSERT_EQ(p.acctByBatch.at(7)->size(), 2u);
  EXPECT_EQ(p.acctByBatch.at(8)->front()->accountId(), "c");

  // Entries already in the dictionaries are replaced, others kept.
  NRRefMsgDict refs{{7, NRMakeList<std::shared_ptr<NRDataMessage>>()}, {99, nullptr}};
  NRRefAcctDict accts;
  NRMessageList messages, refMessages;
  NRSimpleAccountList accounts;
  // A count of 1 reads message 1 alone, so only batch 7 is filled in: its empty list gives way to
  // message 11, while the null entry under 99 stays.
  store_->getMessage(kHomeInTimelineStoreTest, 1, kNoRefInTimelineStoreTest, kNewestInTimelineStoreTest, &refs, &accts, &messages, &refMessages, &accounts);
  EXPECT_EQ(ids(refs.at(7)), std::vector<std::int64_t>{11});
  EXPECT_TRUE(refs.count(99));
}

TEST_F(TimelineStoreTest, SavingReplacesThePageAndItsSideRows) {
  auto first = fullMessage(1);
  ASSERT_EQ(store_->saveMessages({first}, {fullMessage(2)}, {account("a")}, kHomeInTimelineStoreTest), kNRStoreOk);
  EXPECT_EQ(rows("ImageUrls"), 4);  // two of the message, two of the quoted message
  // The new message has no position or share data, so any such row found after the second save
  // would be left over from the first.
  auto second = message(3, 50);
  second->setImageUrls(NRMakeList<std::string>({"http://only"}));
  ASSERT_EQ(store_->saveMessages({second}, {}, {}, kHomeInTimelineStoreTest), kNRStoreOk);
  auto p = read(kHomeInTimelineStoreTest);
  EXPECT_EQ(ids(p.messages), std::vector<std::int64_t>{3});
  EXPECT_TRUE(p.refMessages->empty());
  EXPECT_TRUE(p.accounts->empty());
  EXPECT_EQ(*p.messages->front()->imageUrls(), std::vector<std::string>{"http://only"});
  // Counts the whole table, which a read of the page could not replace: rows left behind by
  // messages 1 or 2 would not show up in the messages it returns.
  EXPECT_EQ(rows("ImageUrls"), 1);
  EXPECT_EQ(rows("GPSInfoForMessage"), 0);
  EXPECT_EQ(rows("ShareInfo"), 0);
}

TEST_F(TimelineStoreTest, SubTypeRowsAreMatchedByTheAccountsFlag) {
  // The two pages differ only in the third field, the sub type.
  const MsgTypeParam filtered{2, 0, 1, 0};
  const MsgTypeParam unfiltered{2, 0, 0, 0};
  ASSERT_EQ(store_->saveMessages({message(1, 100)}, {}, {}, filtered), kNRStoreOk);
  // With the flag on for type 2 and content type 0, the page with sub type 0 matches its own rows
  // only, so message 1 stays out of its read.
  NRConfig::setValidOfSubTypeField(true, 2, 0);
  ASSERT_EQ(store_->saveMessages({message(2, 90)}, {}, {}, unfiltered), kNRStoreOk);
  EXPECT_EQ(ids(read(unfiltered).messages), std::vector<std::int64_t>{2});
  EXPECT_EQ(ids(read(filtered).messages), std::vector<std::int64_t>{1});

  NRConfig::setValidOfSubTypeField(false, 2, 0);
  // With the flag off, the same read ignores the sub type and finds the rows of both pages, sorted
  // by time: message 1 at 100 before message 2 at 90.
  EXPECT_EQ(ids(read(unfiltered).messages), (std::vector<std::int64_t>{1, 2}));
  // The filtered page is always matched on its sub type.
  EXPECT_EQ(ids(read(filtered).messages), std::vector<std::int64_t>{1});
}

TEST_F(TimelineStoreTest, GroupPagesAreKeptApartAndClearedAlone) {
  // The fourth field is the group, stored as the text "7" in the sessionId column. Sub type 6
  // makes the picture infos part of what is kept.
  const MsgTypeParam group7{11, 0, 6, 7};
  const MsgTypeParam group8{11, 0, 6, 8};
  ASSERT_EQ(store_->saveMessages({fullMessage(1)}, {}, {account("a", 42)}, group7), kNRStoreOk);
  // The same message id goes into both groups on purpose: clearing by message id alone would take
  // the side rows of group 8 along with those of group 7.
  ASSERT_EQ(store_->saveMessages({fullMessage(1)}, {}, {account("b", 42)}, group8), kNRStoreOk);
  // Home pages are untouched by group operations.
  ASSERT_EQ(store_->saveMessages({message(5, 10)}, {}, {}, kHomeInTimelineStoreTest), kNRStoreOk);

  ASSERT_EQ(store_->clearMsgDataForPage(group7), kNRStoreOk);
  EXPECT_TRUE(read(group7).messages->empty());
  // Looks at the table itself, since a page without messages would read as empty even if its
  // picture rows were still there.
  EXPECT_EQ(rows("PicUrls", storage::Predicate().equals("sessionId", std::string("7"))), 0);

  auto p = read(group8);
  ASSERT_EQ(ids(p.messages), std::vector<std::int64_t>{1});
  const auto& m = *p.messages->front();
  ASSERT_TRUE(m.picInfList());
  EXPECT_EQ(m.picInfList()->size(), 2u);
  EXPECT_EQ(m.imageUrls()->size(), 2u);
  EXPECT_TRUE(m.gpsInfo());
  EXPECT_TRUE(m.shareInfo());
  ASSERT_EQ(p.accounts->size(), 1u);
  // Accounts a and b share batch 42, so only the group can tell them apart.
  EXPECT_EQ(p.accounts->front()->accountId(), "b");
  EXPECT_EQ(ids(read(kHomeInTimelineStoreTest).messages), std::vector<std::int64_t>{5});
}

TEST_F(TimelineStoreTest, PageTypesWithoutEntitiesStoreNothing) {
  const MsgTypeParam notStored{3, 0, 0, 0};
  // Saving to such a page reports success although nothing is kept, so callers can't learn from
  // the code whether a page type is stored.
  EXPECT_EQ(store_->saveMessages({message(1, 100)}, {}, {}, notStored), kNRStoreOk);
  // Comparing list pointers with this one shows that the outs were not assigned at all; a fresh
  // empty list would fail the check.
  NRMessageList sentinel = NRMakeList<std::shared_ptr<NRDataMessage>>({message(9, 9)});
  NRMessageList messages = sentinel, refMessages = sentinel;
  NRSimpleAccountList accounts = nullptr;
  EXPECT_EQ(store_->getMessage(notStored, 10, kNoRefInTimelineStoreTest, kNewestInTimelineStoreTest, nullptr, nullptr, &messages, &refMessages, &accounts),
            kNRStoreOk);
  EXPECT_EQ(messages, sentinel);  // outs untouched
  EXPECT_EQ(refMessages, sentinel);
  EXPECT_EQ(accounts, nullptr);
  EXPECT_TRUE(read(kHomeInTimelineStoreTest).messages->empty());
}

TEST_F(TimelineStoreTest, TheGroupListKeepsItsOrder) {
  auto group = [](std::int64_t id, const char* name) {
    auto g = std::make_shared<NRDataGroupInfo>();
    g->setGroupId(id);
    g->setGroupType(2);
    g->setGroupName(std::string(name));
    return g;
  };
  // Saved as 5 then 3, so a load sorted by ascending id would fail.
  ASSERT_EQ(store_->saveTimelineMsgGroupInfo({group(5, "五"), group(3, "三")}), kNRStoreOk);
  auto groups = store_->loadAllTimelineMsgGroupInfo();
  ASSERT_TRUE(groups);
  ASSERT_EQ(groups->size(), 2u);
  EXPECT_EQ((*groups)[0]->groupId(), 5);
  EXPECT_EQ((*groups)[0]->groupName(), "五");
  EXPECT_EQ((*groups)[1]->groupId(), 3);
  EXPECT_EQ((*groups)[1]->groupType(), 2);

  // Each save replaces the whole list: groups 5 and 3 are gone, not merged with 8.
  ASSERT_EQ(store_->saveTimelineMsgGroupInfo({group(8, "八")}), kNRStoreOk);
  groups = store_->loadAllTimelineMsgGroupInfo();
  ASSERT_EQ(groups->size(), 1u);
  EXPECT_EQ(groups->front()->groupId(), 8);
}

TEST_F(TimelineStoreTest, WithoutAnAccountNothingIsReadOrWritten) {
  // Leaves the store object without an account; the calls below must then fail by their result
  // alone.
  store_->cleanup();
  NRMessageList messages;
  EXPECT_EQ(store_->getMessage(kHomeInTimelineStoreTest, 10, kNoRefInTimelineStoreTest, kNewestInTimelineStoreTest, nullptr, nullptr, &messages, nullptr, nullptr),
            kNRStoreErrorNoStore);
  EXPECT_EQ(messages, nullptr);
  EXPECT_EQ(store_->saveMessages({message(1, 1)}, {}, {}, kHomeInTimelineStoreTest), kNRStoreErrorNoStore);
  // Null here means that there is no store, unlike the empty lists an existing but empty page
  // gives.
  EXPECT_EQ(store_->loadAllTimelineMsgGroupInfo(), nullptr);
  // A missing account is told through the return values and is not recorded as a store failure.
  EXPECT_TRUE(failures_.empty());
}

}  // namespace
