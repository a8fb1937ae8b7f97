// The store stack: one file per account, reopening, older files, damaged
// files, failures reported, and callers on several threads.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "foundation/DraftRecord.h"
#include "store_fixture.h"
#include "storage/AccountStoreSchema.h"

namespace {

constexpr MsgTypeParam kHomeInStoreStackTest{0, 0, 0, 0};

std::shared_ptr<NRDraftType> draft(std::uint32_t idx, const std::string& content) {
  auto d = std::make_shared<NRDraftType>();
  d->setIdx(idx);
  d->setContent(content);
  return d;
}

class StoreStackTest : public StoreTest {
 protected:
  // The limit of 100 is more than two 40-message pages together, so a mixture of both would show
  // in full.
  std::vector<std::int64_t> homeIds(NRPersistentStore& store) {
    NRMessageList messages;
    store.getMessage(kHomeInStoreStackTest, 100, INT64_MAX, INT32_MAX, nullptr, nullptr, &messages, nullptr, nullptr);
    return ids(messages);
  }
  // A failed load looks like an empty one here; tests that must tell them apart call loadAllDrafts
  // themselves.
  std::vector<std::string> draftContents(NRPersistentStore& store) {
    std::vector<std::string> out;
    auto drafts = store.loadAllDrafts();
    if (drafts) {
      for (const auto& d : *drafts) out.push_back(d->content().value_or(""));
    }
    return out;
  }
};

// Moves one store object from alice to bob and back, with and without cleanup() between, and
// expects each account to find only its own message and drafts.
TEST_F(StoreStackTest, EachAccountHasItsOwnFile) {
  ASSERT_EQ(store_->saveMessages({message(1, 10)}, {}, {}, kHomeInStoreStackTest), kNRStoreOk);
  ASSERT_EQ(store_->saveDrafts({draft(1, "alice's")}), kNRStoreOk);
  EXPECT_TRUE(std::filesystem::exists(documents() + "/alice_new.sqlite"));

  store_->cleanup();
  // cleanup() also forgets the account, so setCurAccount has to follow before the store is used
  // again.
  EXPECT_EQ(store_->curAccount(), std::nullopt);
  store_->setCurAccount("bob");
  EXPECT_TRUE(homeIds(*store_).empty());
  EXPECT_TRUE(draftContents(*store_).empty());
  ASSERT_EQ(store_->saveMessages({message(2, 20)}, {}, {}, kHomeInStoreStackTest), kNRStoreOk);
  EXPECT_TRUE(std::filesystem::exists(documents() + "/bob_new.sqlite"));

  // Switching without a cleanup also moves to the other file.
  store_->setCurAccount("alice");
  EXPECT_EQ(homeIds(*store_), std::vector<std::int64_t>{1});
  EXPECT_EQ(draftContents(*store_), std::vector<std::string>{"alice's"});
  store_->cleanup();
  store_->setCurAccount("bob");
  EXPECT_EQ(homeIds(*store_), std::vector<std::int64_t>{2});
}

// Opening an older file adds the missing columns and tables around the rows already there, and
// reports no failure.
TEST_F(StoreStackTest, AnOlderFileKeepsItsRowsAndGainsTheNewColumns) {
  {
    // A file of an earlier version: fewer columns, no other tables.
    storage::Schema none(0);
    // A schema without tables gives a bare file, in which Drafts can then be created by hand with
    // just two columns.
    auto db = storage::Database::open(storePath("alice"), none);
    ASSERT_TRUE(db);
    ASSERT_EQ(db->execute("CREATE TABLE Drafts (idx INTEGER, content TEXT)"), kNRStoreOk);
    ASSERT_EQ(db->execute("INSERT INTO Drafts VALUES (5, 'kept')"), kNRStoreOk);
  }
  // This first use of store_ opens the file and brings it up to date.
  auto drafts = store_->loadAllDrafts();
  ASSERT_TRUE(drafts);
  ASSERT_EQ(drafts->size(), 1u);
  EXPECT_EQ(drafts->front()->idx(), 5u);
  EXPECT_EQ(drafts->front()->content(), "kept");
  // The old row has no value for the added columns: the number reads as 0 and the date as absent.
  EXPECT_EQ(drafts->front()->wqId(), 0);
  EXPECT_FALSE(drafts->front()->saveDate());
  EXPECT_EQ(store_->persistentStoreCoordinator()->userVersion(), storage::kAccountStoreSchemaVersion);
  EXPECT_EQ(store_->saveMessages({message(1, 1)}, {}, {}, kHomeInStoreStackTest), kNRStoreOk);
  EXPECT_TRUE(failures_.empty());
}

TEST_F(StoreStackTest, ADamagedFileIsMovedAsideRecreatedAndReported) {
  std::filesystem::create_directories(documents());
  // A real header has a zero byte after "SQLite format 3". Here 0x7f follows, so SQLite does not
  // accept the file as a database.
  std::ofstream(storePath("alice"), std::ios::binary) << "SQLite format 3" << std::string(5000, '\x7f');
  // The caller's save succeeds in the recreated file; the damage shows only in the failure report
  // and in the file set aside.
  ASSERT_EQ(store_->saveDrafts({draft(1, "after")}), kNRStoreOk);
  ASSERT_EQ(failures_.size(), 1u);
  EXPECT_EQ(failures_[0].code, kNRStoreErrorCorrupt);
  EXPECT_EQ(failures_[0].domain, kNRStoreErrorDomain);
  EXPECT_EQ(store_->lastError()->code, kNRStoreErrorCorrupt);
  EXPECT_TRUE(std::filesystem::exists(storePath("alice") + ".damaged-1"));
  EXPECT_EQ(draftContents(*store_), std::vector<std::string>{"after"});
}

// A draft and its location are saved in one transaction, so a failure in the second part must also
// undo the first.
TEST_F(StoreStackTest, AFailedOperationIsReportedAndKeepsWhatWasStored) {
  ASSERT_EQ(store_->saveDrafts({draft(7, "old")}), kNRStoreOk);
  auto db = store_->persistentStoreCoordinator();
  // With only the location table gone, the draft's own row can still be written and the save fails
  // partway.
  ASSERT_EQ(db->execute("DROP TABLE GPSInfoForDraft"), kNRStoreOk);

  auto located = draft(7, "new");
  // Even a location record with no values set makes the save reach for the dropped table.
  located->setGpsInfo(std::make_shared<NRDataGpsInfo>());
  EXPECT_EQ(store_->saveDrafts({located}), kNRStoreErrorSql);
  ASSERT_FALSE(failures_.empty());
  EXPECT_EQ(failures_.back().code, kNRStoreErrorSql);
  EXPECT_NE(failures_.back().description.find("saveDrafts"), std::string::npos);
  // The delete that came first was rolled back with the failed insert.
  EXPECT_EQ(draftContents(*store_), std::vector<std::string>{"old"});

  ASSERT_EQ(db->execute("DROP TABLE Drafts"), kNRStoreOk);
  failures_.clear();
  // A load that fails answers null, not an empty list, and reports exactly one failure.
  EXPECT_EQ(store_->loadAllDrafts(), nullptr);
  EXPECT_EQ(failures_.size(), 1u);
}

TEST_F(StoreStackTest, AWriteThatChangesNothingWritesNothing) {
  ASSERT_EQ(store_->saveDrafts({draft(1, "x")}), kNRStoreOk);
  // In write-ahead mode a commit appends the changed pages to this file, so an unchanged size
  // shows that neither call below wrote a page. Both still answer kNRStoreOk although there was
  // nothing to remove.
  const std::string wal = storePath("alice") + "-wal";
  const auto before = std::filesystem::file_size(wal);
  EXPECT_EQ(store_->deleteDraftWithIndex(99), kNRStoreOk);
  EXPECT_EQ(store_->clearMsgDataForPage(kHomeInStoreStackTest), kNRStoreOk);
  EXPECT_EQ(std::filesystem::file_size(wal), before);
}

// One thread keeps replacing the page while the other reads it. A reader must get page A or page B
// complete, never a mixture and never the gap between removing one and inserting the other.
TEST_F(StoreStackTest, ConcurrentCallersSeeWholePagesOnly) {
  auto page = [](std::int64_t base) {
    std::vector<std::shared_ptr<NRDataMessage>> messages;
    // Times fall as ids rise (100 at 1000, 139 at 961), so loading newest first returns the ids in
    // the order saved and the lists can be compared directly.
    for (int i = 0; i < 40; ++i) messages.push_back(message(base + i, 1000 - i));
    return messages;
  };
  const auto pageA = page(100);
  const auto pageB = page(500);
  ASSERT_EQ(store_->saveMessages(pageA, {}, {}, kHomeInStoreStackTest), kNRStoreOk);
  std::vector<std::int64_t> idsA, idsB;
  for (const auto& m : pageA) idsA.push_back(m->messageId());
  for (const auto& m : pageB) idsB.push_back(m->messageId());

  std::atomic<bool> done{false};
  std::atomic<int> torn{0};
  std::thread writer([&] {
    for (int i = 0; i < 30; ++i) {
      store_->saveMessages(i % 2 ? pageA : pageB, {}, {}, kHomeInStoreStackTest);
      store_->saveDrafts({draft(static_cast<std::uint32_t>(i % 3), "d")});
    }
    done = true;
  });
  int reads = 0;
  // Reads at least five times, even if the writer finishes first.
  while (!done || reads < 5) {
    const auto seen = homeIds(*store_);
    if (seen != idsA && seen != idsB) ++torn;
    ++reads;
  }
  writer.join();
  EXPECT_EQ(torn, 0);
  // i % 3 gives only the indexes 0, 1 and 2, and a save under a stored index replaces that draft,
  // so thirty saves leave three.
  EXPECT_EQ(draftContents(*store_).size(), 3u);
  EXPECT_TRUE(failures_.empty());
}

}  // namespace
