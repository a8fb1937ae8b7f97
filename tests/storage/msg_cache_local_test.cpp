// The local list of a timeline page cache (the newest raw messages with their
// quoted messages and accounts per batch number), its write-back to a real
// store file and the page's reads from it.

#include <gtest/gtest.h>

#include <set>

#include "msg_cache_fixture.h"
#include "storage/StoreResult.h"

using namespace msgcache;

namespace {

// The account id is also worked into the nick name, so two accounts made here differ in both
// fields. The face is left alone; accountWithFace adds one.
std::shared_ptr<NRDataSimpleAccount> account(const std::string& id) {
  auto a = std::make_shared<NRDataSimpleAccount>();
  a->setAccountId(id);
  a->setNickName("nick " + id);
  return a;
}

// An answer whose first message quotes `quotedId`, with the quoted message
// and the first message's author.
struct Answer {
  // The cache writes batch numbers into these very message and account objects, so a test can read
  // groupId() from its Answer after the save.
  NRMessageList msgs;
  NRMessageList quoted;
  NRSimpleAccountList accounts;
};

// `ids` must not be empty, since the first message carries the quote. With {2000, 1990} and 700,
// message 2000 refers to 700, 1990 stays plain, and the only account is "author2000".
Answer answerQuoting(const Ids& ids, std::int64_t quotedId) {
  Answer a;
  a.msgs = messages(ids);
  a.msgs->front()->setType(2);
  a.msgs->front()->setRootId(quotedId);
  a.quoted = messages({quotedId});
  a.accounts = NRMakeList<std::shared_ptr<NRDataSimpleAccount>>({account(*a.msgs->front()->author())});
  return a;
}

// The page size is fixed at 30 and the count of added messages is not asked for. Pass the newest
// cached id as `endId` to have the answer join the cached messages.
void refreshWith(NRMsgMemoryCacher& cache, const Answer& a, bool hasGap, std::int64_t endId = kOpen) {
  cache.saveRawMsgDataToCacheForRefresh(a.msgs, a.quoted, a.accounts, hasGap, 30, nullptr, endId);
}

// A null list gives no ids, so a lookup of a batch that is gone shows up as a plain mismatch and
// not as a crash.
Ids ids(const NRMessageList& list) {
  Ids out;
  if (list) {
    for (const auto& m : *list) out.push_back(m->messageId());
  }
  return out;
}

}  // namespace

// Every part of one answer must carry the same number, because the quoted messages and accounts
// are later looked up by the batch number found on a message.
TEST_F(MsgCacheTest, OneBatchNumberTiesAnAnswerTogether) {
  auto cache = makeCache();
  const auto first = answerQuoting({2000, 1990}, 700);
  const auto second = answerQuoting({2100}, 800);
  refreshWith(*cache, first, false);
  refreshWith(*cache, second, false);

  const std::int32_t b1 = first.msgs->at(0)->groupId();
  const std::int32_t b2 = second.msgs->at(0)->groupId();
  EXPECT_NE(b1, b2);
  EXPECT_EQ(first.msgs->at(1)->groupId(), b1);
  EXPECT_EQ(first.quoted->at(0)->groupId(), b1);
  EXPECT_EQ(first.accounts->at(0)->groupId(), b1);
  EXPECT_EQ(second.quoted->at(0)->groupId(), b2);
  EXPECT_EQ(ids(cache->refMsgListForBatch(b1)), Ids{700});
  EXPECT_EQ(ids(cache->refMsgListForBatch(b2)), Ids{800});
  // Checked fatally because the next line dereferences the list.
  ASSERT_TRUE(cache->refAccountListForBatch(b1));
  EXPECT_EQ(cache->refAccountListForBatch(b1)->at(0)->accountId(), first.accounts->at(0)->accountId());
}

TEST_F(MsgCacheTest, AnAnswerOfCachedMessagesStillDrawsABatchAndMarksThePageChanged) {
  auto cache = makeCache();
  const auto first = answerQuoting({2000, 1990}, 700);
  refreshWith(*cache, first, false);
  // Moves forward on each pass, so get-more is compared with the batch of the refresh before it
  // and not only with the first one.
  std::int32_t previousBatch = first.quoted->at(0)->groupId();

  // Refresh, then get-more, each answering only messages the cache holds.
  struct Case {
    const char* name;
    bool refresh;
  };
  for (const Case& c : {Case{"refresh", true}, Case{"get-more", false}}) {
    SCOPED_TRACE(c.name);
    // Saving first clears the changed mark. Without this the later check for a changed page would
    // pass on the mark left by the answer before.
    cache->saveRawMsgDataToLocal(store_);
    ASSERT_FALSE(cache->isLocalDataDirty());
    // The quoted id is 701 here and 700 before, so the lookup by batch cannot succeed with the
    // first answer's quoted message.
    const auto again = answerQuoting({2000, 1990}, 701);
    std::int32_t added = -1;
    if (c.refresh)
      cache->saveRawMsgDataToCacheForRefresh(again.msgs, again.quoted, again.accounts, false, 30, &added, kOpen);
    else
      cache->saveRawMsgDataToCacheForGetMore(again.msgs, again.quoted, again.accounts, 1990, kOpen, false, 30);
    // Only the refresh call takes a pointer for the count; on the get-more pass `added` keeps its
    // -1.
    if (c.refresh) {
      EXPECT_EQ(added, 0);
    }
    EXPECT_EQ(localIds(*cache), (Ids{2000, 1990}));  // nothing added twice
    EXPECT_TRUE(cache->isLocalDataDirty());
    const std::int32_t batch = again.quoted->at(0)->groupId();
    EXPECT_NE(batch, previousBatch);
    previousBatch = batch;
    EXPECT_EQ(again.accounts->at(0)->groupId(), batch);
    EXPECT_EQ(ids(cache->refMsgListForBatch(batch)), Ids{701});
  }
}

TEST_F(MsgCacheTest, LocalListKeepsTheNewestHundredAndTheBatchesItStillNeeds) {
  auto cache = makeCache();
  // The ids run from 950 down to 10, so the get-more below continues from id 10, the oldest one
  // cached.
  const auto older = answerQuoting(down(950, 95), 5);
  refreshWith(*cache, older, false);
  const auto more = answerQuoting(down(9, 9, 1), 6);  // 9 .. 1, quoting 6
  more.msgs->push_back(message(0));
  cache->saveRawMsgDataToCacheForGetMore(more.msgs, more.quoted, more.accounts, 10, kOpen, false, 30);
  const std::int32_t b1 = older.msgs->front()->groupId();
  const std::int32_t b2 = more.msgs->front()->groupId();

  // 95 + 10: the list keeps 100; batch b2 still has a message at index 99.
  EXPECT_EQ(localIds(*cache), concat({down(950, 95), down(9, 5, 1)}));
  // The 95 older messages take indexes 0 to 94 and 9, 8, 7, 6, 5 take 95 to 99. One remaining
  // message is enough to keep the batch's lists.
  EXPECT_TRUE(cache->refMsgListForBatch(b2));
  EXPECT_EQ(cache->allCachedMsgRecords()->size(), 105u);  // the record cache is not cut

  // Ten newer messages push all of b2 out; b1 keeps its message at index 99.
  const auto newer = answerQuoting(down(2000, 10), 7);
  refreshWith(*cache, newer, false);
  // The ten new ids take indexes 0 to 9 and 950 down to 60 take 10 to 99. So b1 loses its messages
  // 50 to 10 as well, but not its lists.
  EXPECT_EQ(localIds(*cache), concat({down(2000, 10), down(950, 90)}));
  EXPECT_FALSE(cache->refMsgListForBatch(b2));
  EXPECT_FALSE(cache->refAccountListForBatch(b2));
  EXPECT_TRUE(cache->refMsgListForBatch(b1));
  EXPECT_TRUE(cache->refMsgListForBatch(newer.msgs->front()->groupId()));
}

// A page of type 11 with a group id has a lower limit than the hundred above: of 600 down to 10,
// the local list keeps 600 down to 110, while the records keep all 60.
TEST_F(MsgCacheTest, TimelineGroupKeepsFiftyLocalMessages) {
  auto cache = makeCache(11, 0, 0, 7);
  refresh(*cache, down(600, 60), false, 30);
  EXPECT_EQ(localIds(*cache), down(600, 50));
  EXPECT_EQ(cache->allCachedMsgRecords()->size(), 60u);
}

// ---- Write-back ------------------------------------------------------------------------

TEST_F(MsgCacheTest, WriteBackStoresTheNewestHundredWithTheirBatches) {
  const MsgTypeParam page{0, 0, 0, 0};
  auto cache = makeCache();
  refreshWith(*cache, answerQuoting(down(1000, 60), 5), false);
  // 1000 is the newest cached id, so the new ids 2000 down to 1410 join the older ones without a
  // gap mark. A mark would end the write-back early, hence the check that follows.
  refreshWith(*cache, answerQuoting(down(2000, 60), 6), false, 1000);
  ASSERT_TRUE(cache->gapMarkedMsgIds().empty());
  ASSERT_TRUE(cache->isLocalDataDirty());

  cache->saveRawMsgDataToLocal(store_);
  EXPECT_FALSE(cache->isLocalDataDirty());
  // Sixty new messages leave room for forty of the older sixty: 1000 down to 610.
  EXPECT_EQ(storedIds(page), concat({down(2000, 60), down(1000, 40)}));
  NRMessageList msgs, quoted;
  NRSimpleAccountList accounts;
  store_->getMessage(page, 0, 0, 2147483647, nullptr, nullptr, &msgs, &quoted, &accounts);
  // Sorted because the order in which the store returns quoted messages is not part of what is
  // tested.
  EXPECT_EQ(sorted(ids(quoted)), (Ids{5, 6}));
  EXPECT_EQ(accounts->size(), 2u);

  // A clean cache writes nothing.
  store_->clearMsgDataForPage(page);
  // The store was emptied behind the cache's back, so a page that is still empty after this call
  // proves that nothing was written.
  cache->saveRawMsgDataToLocal(store_);
  EXPECT_TRUE(storedIds(page).empty());

  // A repost count or a deletion makes it write again.
  EXPECT_TRUE(cache->updateForwardTimes(1990, 42));
  cache->deleteMsg(2000);
  EXPECT_TRUE(cache->isLocalDataDirty());
  cache->saveRawMsgDataToLocal(store_);
  // Deleting 2000 leaves 99 local messages. The list is not topped up from the record cache,
  // although that still holds 600 and older.
  EXPECT_EQ(storedIds(page), concat({down(1990, 59), down(1000, 40)}));
  store_->getMessage(page, 1, 0, 2147483647, nullptr, nullptr, &msgs, nullptr, nullptr);
  // With 2000 deleted, 1990 is the newest stored message and so comes first.
  EXPECT_EQ(msgs->at(0)->forwardTimes(), 42);
}

TEST_F(MsgCacheTest, ReloadAndSaveCyclesKeepTheWholeStoredPage) {
  const MsgTypeParam page{0, 0, 0, 0};
  {
    // The writer lives only in this block, so the caches below can get the messages from the store
    // alone.
    auto writer = makeCache();
    refreshWith(*writer, answerQuoting(down(1000, 100), 3), false);
    writer->saveRawMsgDataToLocal(store_);
  }
  // Each launch reads the page back, changes a repost count and saves: the
  // page must come back whole every time.
  for (int launch = 0; launch < 3; ++launch) {
    auto cache = makeCache();
    cache->setPersistentStore(store_);
    cache->loadFirstPageFromLocal(30);
    // The save below writes from the local list, so the background read has to finish filling it
    // first.
    cache->waitUntilBackgroundLoadFinished();
    // The count is 10, 11, then 12, so each launch has a real change to save.
    ASSERT_TRUE(cache->updateForwardTimes(1000, 10 + launch));
    cache->saveRawMsgDataToLocal(store_);
    EXPECT_EQ(storedIds(page), down(1000, 100)) << "launch " << launch;
  }
}

// The stored page must have no hole in it, so messages below a gap are held back from the write.
TEST_F(MsgCacheTest, WriteBackStopsAtTheFirstMarkedMessage) {
  const MsgTypeParam page{2, 0, 0, 0};
  auto cache = makeCache(2);
  refresh(*cache, down(400, 40), false, 30);
  refresh(*cache, down(1000, 21), true, 30);  // not spliced: 800 (local index 20) is marked
  ASSERT_EQ(cache->gapMarkedMsgIds(), Ids{800});
  cache->saveRawMsgDataToLocal(store_);
  // The marked message 800 is itself written, as the last of 21 rows; the 40 messages from 400
  // down lie beyond the gap and stay out.
  EXPECT_EQ(storedIds(page), down(1000, 21));
}

TEST_F(MsgCacheTest, FirstWriteOfAnUnfilteredPageSetsItsSubTypeFlag) {
  auto unfiltered = makeCache(2);
  // Content type 1 makes this a filtered page; its write must leave the flag of page type 9 unset.
  auto filtered = makeCache(9, 1, 0);
  refresh(*unfiltered, down(100, 5), false, 30);
  refresh(*filtered, down(100, 5), false, 30);
  // Makes sure the flag starts unset, so that finding it set later can only come from the write.
  ASSERT_FALSE(NRConfig::isValidOfSubTypeField(2, 0));
  unfiltered->saveRawMsgDataToLocal(store_);
  filtered->saveRawMsgDataToLocal(store_);
  EXPECT_TRUE(NRConfig::isValidOfSubTypeField(2, 0));
  EXPECT_FALSE(NRConfig::isValidOfSubTypeField(9, 0));
}

TEST_F(MsgCacheTest, FailedWriteStaysPendingForTheNextSave) {
  auto cache = makeCache();
  refresh(*cache, down(100, 5), false, 30);
  // This store was never given a current account, which makes the write fail.
  auto noAccount = std::make_shared<NRPersistentStore>();
  cache->saveRawMsgDataToLocal(noAccount);
  // The changed mark is cleared only by a write that succeeds; the sub-type flag likewise waits
  // for one.
  EXPECT_TRUE(cache->isLocalDataDirty());
  EXPECT_FALSE(NRConfig::isValidOfSubTypeField(0, 0));

  // Nothing was changed in between: the mark left by the failed write is enough for this save to
  // go through.
  cache->saveRawMsgDataToLocal(store_);
  EXPECT_FALSE(cache->isLocalDataDirty());
  EXPECT_EQ(storedIds({0, 0, 0, 0}), down(100, 5));
}

// ---- Reading the store ---------------------------------------------------------------------

TEST_F(MsgCacheTest, FirstPageReadsTenAtOnceAndTheRestInTheBackground) {
  {
    auto writer = makeCache();
    refreshWith(*writer, answerQuoting(down(1000, 100), 3), false);
    writer->saveRawMsgDataToLocal(store_);
  }
  auto cache = makeCache();
  cache->setPersistentStore(store_);
  cache->loadFirstPageFromLocal(30);
  // Read before waiting: ten messages are shown as soon as the call returns, although 30 were
  // asked for.
  EXPECT_EQ(cache->numbersOfMsgRecordForDataSource(), 10);
  EXPECT_TRUE(cache->isDidLoadLocalMsg());
  cache->waitUntilBackgroundLoadFinished();

  // The rest is asked for as 90 messages before the cursor; the cursor's own
  // row is not counted among them, so the whole stored page of 100 comes back
  // and a reload-and-save cycle loses nothing.
  EXPECT_EQ(cachedIds(*cache), down(1000, 100));
  EXPECT_EQ(localIds(*cache), down(1000, 100));
  EXPECT_EQ(cache->numbersOfMsgRecordForDataSource(), 10);  // until a splice or a next page
  // Filling the lists from the store is not a change, so it must not cause a write.
  EXPECT_FALSE(cache->isLocalDataDirty());
  const auto top = cache->allCachedMsgRecords()->front();
  // The quoted message has to come back from the store too and be attached to the record that
  // quotes it.
  ASSERT_TRUE(top->refMsgRecord());
  EXPECT_EQ(top->refMsgRecord()->msgId(), 3);

  // Later calls only set the shown count; the page is not read again.
  cache->loadFirstPageFromLocal(30);
  cache->waitUntilBackgroundLoadFinished();
  EXPECT_EQ(cache->allCachedMsgRecords()->size(), 100u);
  EXPECT_EQ(cache->numbersOfMsgRecordForDataSource(), 10);

  // The page after the first ten is served from the cache.
  std::int32_t count = 0, beginTime = 0, endTime = 0;
  bool gap = true;
  std::int64_t beginId = 0, endId = 0;
  // 910 is the last of the ten shown ids (1000 down to 910). The next thirty, 900 down to 610, are
  // already cached, which raises the shown count from 10 to 40.
  EXPECT_TRUE(cache->getNextPageMsgFromCache(30, 910, &count, &gap, &beginId, &beginTime, &endId, &endTime));
  EXPECT_EQ(count, 30);
  EXPECT_EQ(cache->numbersOfMsgRecordForDataSource(), 40);
}

// The reads bring 250 to 160, then 150 to 60, then 50 to 10, each starting where the one before
// stopped.
TEST_F(MsgCacheTest, NewestReadsMoveTheCursorUntilTheStoreHasNoMore) {
  {
    auto writer = makeCache();
    refresh(*writer, down(250, 25), false, 30);
    writer->saveRawMsgDataToLocal(store_);
  }
  auto cache = makeCache();
  cache->loadNewestMsgToCacheFromLocal(store_, 10);
  EXPECT_EQ(cachedIds(*cache), down(250, 10));
  cache->loadNewestMsgToCacheFromLocal(store_, 10);
  cache->loadNewestMsgToCacheFromLocal(store_, 10);
  EXPECT_EQ(cachedIds(*cache), down(250, 25));
  // The third read found only five of the ten it asked for, yet does not count as the end. Only
  // the fourth, which finds nothing, sets the finished mark.
  EXPECT_FALSE(cache->isLoadLocalMsgFinish());
  cache->loadNewestMsgToCacheFromLocal(store_, 10);
  EXPECT_TRUE(cache->isLoadLocalMsgFinish());
  // With the store read to its end, loading the rest must add no message a second time.
  cache->loadLeftLocalMsgToCache(store_);
  EXPECT_EQ(cachedIds(*cache), down(250, 25));
  EXPECT_EQ(localIds(*cache), down(250, 25));
}

TEST_F(MsgCacheTest, LeftLoadOfAnUnreadGroupFillsTheRecordsOnly) {
  {
    auto writer = makeCache(11, 0, 0, 7);
    refresh(*writer, down(600, 60), false, 30);
    writer->saveRawMsgDataToLocal(store_);
  }
  auto cache = makeCache(11, 0, 0, 7);
  cache->loadLeftLocalMsgToCache(store_);
  EXPECT_TRUE(cache->isDidLoadLocalMsg());
  // Fifty and not sixty, because the writer's local list for a group page had already been cut to
  // fifty when it was saved.
  EXPECT_EQ(cachedIds(*cache), down(600, 50));
  EXPECT_TRUE(localIds(*cache).empty());
}

TEST_F(MsgCacheTest, LeftLoadSkipsMessagesOfTheCursorTimeAlreadyRead) {
  std::vector<std::shared_ptr<NRDataMessage>> sameTime;
  for (std::int64_t id = 1; id <= 20; ++id) {
    auto m = message(id);
    // With one time for all twenty messages, a cursor made of a time alone cannot tell the rows
    // already read from those still to come.
    m->setTime(100);
    sameTime.push_back(m);
  }
  ASSERT_EQ(store_->saveMessages(sameTime, {}, {}, MsgTypeParam{0, 0, 0, 0}), kNRStoreOk);
  auto cache = makeCache();
  cache->loadNewestMsgToCacheFromLocal(store_, 10);
  cache->loadLeftLocalMsgToCache(store_);

  const Ids cached = cachedIds(*cache);
  EXPECT_EQ(cached.size(), 20u);
  // Twenty records with twenty different ids: none was lost at the cursor and none was read twice.
  EXPECT_EQ(std::set<std::int64_t>(cached.begin(), cached.end()).size(), 20u);
  // Compared sorted, since the order among messages of equal time is left open.
  EXPECT_EQ(sorted(localIds(*cache)), sorted(cached));
}

TEST_F(MsgCacheTest, LeftLoadKeepsAPendingWritePending) {
  {
    auto writer = makeCache();
    refresh(*writer, down(300, 30), false, 30);
    writer->saveRawMsgDataToLocal(store_);
  }
  auto cache = makeCache();
  cache->loadNewestMsgToCacheFromLocal(store_, 10);
  // The first read brought 300 down to 210. End id 300 joins 500 down to 460 on top of them and
  // leaves the page with a change to write.
  refresh(*cache, down(500, 5), false, 30, 300);  // arrives before the rest is read
  cache->loadLeftLocalMsgToCache(store_);
  EXPECT_EQ(localIds(*cache), concat({down(500, 5), down(300, 30)}));
  // The left load adds 200 down to 10 to the local list, but must not clear the mark set by the
  // refresh, or the five new messages would not be saved.
  EXPECT_TRUE(cache->isLocalDataDirty());
  cache->saveRawMsgDataToLocal(store_);
  EXPECT_EQ(storedIds({0, 0, 0, 0}), concat({down(500, 5), down(300, 30)}));
}

namespace {

// Messages all written by `author`; the first quotes message 700 by `quotedAuthor`.
Answer answerBy(const Ids& ids, const std::string& author, const std::string& quotedAuthor,
                const NRSimpleAccountList& accounts) {
  Answer a;
  a.msgs = messages(ids);
  for (auto& m : *a.msgs) m->setAuthor(author);
  a.msgs->front()->setType(2);
  a.msgs->front()->setRootId(700);
  // The quoted writer is named both here and on the quoted message, so facesOf finds that writer
  // twice: once as the quoted writer of the first record and once as the writer of the quoted
  // record.
  a.msgs->front()->setRootAuthor(quotedAuthor);
  a.quoted = messages({700});
  a.quoted->front()->setAuthor(quotedAuthor);
  // Taken as given, so an answer can leave out the account of someone its messages name.
  a.accounts = accounts;
  return a;
}

std::shared_ptr<NRDataSimpleAccount> accountWithFace(const std::string& id, const std::string& face) {
  auto a = account(id);
  a->setFaceUrl(face);
  return a;
}

// The face every record shows for `author` (as writer, as quoted writer, and
// the quoted record's writer), in cache order.
std::vector<std::string> facesOf(const NRMsgRecordList& records, const std::string& author) {
  std::vector<std::string> faces;
  for (const auto& r : *records) {
    // Looks at the record and then at the one it quotes, which is null for a message without a
    // quote.
    for (const NRDataMsgRecord* x : {r.get(), r->refMsgRecord().get()}) {
      if (!x) continue;
      for (const auto& a : {x->account(), x->rootAccount()}) {
        // An account without a face still adds an entry, so a lost face appears as "(none)" in the
        // comparison and not as a shorter list.
        if (a && a->accountId() == author) faces.push_back(a->faceUrl().value_or("(none)"));
      }
    }
  }
  return faces;
}

}  // namespace

TEST_F(MsgCacheTest, ANewFaceInAnAnswerReachesEveryCachedRowAndTheStore) {
  auto cache = makeCache();
  const auto old = NRMakeList<std::shared_ptr<NRDataSimpleAccount>>(
      {accountWithFace("bob", "old-bob"), accountWithFace("carol", "old-carol")});
  refreshWith(*cache, answerBy({2000, 1990, 1980}, "bob", "carol", old), false);
  cache->saveRawMsgDataToLocal(store_);
  // Taken before any new face arrives, to show that records already handed out are updated in
  // place.
  const auto shownBefore = cache->listOfMsgRecordForDataSource();  // what the screen holds

  struct Case {
    const char* name;
    bool refresh;
  };
  for (const Case& c : {Case{"refresh", true}, Case{"get-more", false}}) {
    SCOPED_TRACE(c.name);
    // Each pass uses its own face, so get-more cannot pass on what the refresh left behind.
    const std::string face = std::string("new-bob-") + c.name;
    // The answer lists only one of the cached messages; carol is not in it.
    const auto newer = answerBy({2000}, "bob", "carol",
                                NRMakeList<std::shared_ptr<NRDataSimpleAccount>>({accountWithFace("bob", face)}));
    if (c.refresh)
      refreshWith(*cache, newer, false);
    else
      cache->saveRawMsgDataToCacheForGetMore(newer.msgs, newer.quoted, newer.accounts, 1980, kOpen, false, 30);
    // Three entries because bob wrote all three cached messages, though the answer lists only
    // 2000; the message quoted by 2000 is carol's.
    const std::vector<std::string> everyBob(3, face);
    EXPECT_EQ(facesOf(cache->allCachedMsgRecords(), "bob"), everyBob);
    EXPECT_EQ(facesOf(shownBefore, "bob"), everyBob);  // the same records, not copies
    EXPECT_EQ(facesOf(cache->allCachedMsgRecords(), "carol"), std::vector<std::string>(2, "old-carol"));
    EXPECT_TRUE(cache->isLocalDataDirty());
    // Stores the new face for the reread below and clears the changed mark, so the check on the
    // next pass is about that pass alone.
    cache->saveRawMsgDataToLocal(store_);

    // The page read back after a restart shows the new face too.
    auto reread = makeCache();
    reread->setPersistentStore(store_);
    reread->loadFirstPageFromLocal(30);
    reread->waitUntilBackgroundLoadFinished();
    EXPECT_EQ(cachedIds(*reread), (Ids{2000, 1990, 1980}));
    EXPECT_EQ(facesOf(reread->allCachedMsgRecords(), "bob"), everyBob);
    // Carol was missing from the newer answer, so her earlier face must survive both in the cache
    // and in the store.
    EXPECT_EQ(facesOf(reread->allCachedMsgRecords(), "carol"), std::vector<std::string>(2, "old-carol"));
  }
  // An answer with the faces the cache holds changes nothing.
  EXPECT_FALSE(cache->takeNewerAccounts(
      NRMakeList<std::shared_ptr<NRDataSimpleAccount>>({accountWithFace("bob", "new-bob-get-more")})));
}
