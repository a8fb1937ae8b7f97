// A store file written by the previous schema version gains the tables of
// the small lists, private messages and relations and keeps its rows.

#include <gtest/gtest.h>

#include <set>

#include "foundation/PrivateMessageRecords.h"
#include "store_fixture.h"
#include "storage/AccountStoreSchema.h"

namespace {

// The list in which the hand-written row with pageType 0 has to turn up after the upgrade.
constexpr MsgTypeParam kHomeList{0, 0, 0, 0};

// These tables are held back from the old file and expected after the upgrade. A new table that is
// not named here would be created in the old file too, and its upgrade would go untested.
const std::set<std::string> kAddedTables = {
    "SearchHistory",   "ChannelEntity", "ChannelIconEntity",     "WQSmpInfEntity",        "PushBannerData",
    "KeptRecordInfo",  "UserInputTopic", "KeptTopic",            "PrivateMsgMainPage",    "PrivateMsgSessionPage",
    "PrivateUser",     "PrivateMsgSimpleAcct", "Followers",      "Fans",                  "RecentFollowers",
    "RecentFans",      "PrivateMsgSessionMode"};

using SchemaUpgradeTest = StoreTest;

// The inner block writes and closes an old file before store_ is first used. SetUp has already
// made store_, but it opens its file only on first use, so the getMessage call is what triggers
// the upgrade.
TEST_F(SchemaUpgradeTest, APreviousVersionFileGainsTheNewTablesAndKeepsItsRows) {
  {
    // The previous version: every table but the added ones, at version 1.
    storage::Schema previous(1);
    // The old schema is the current one minus the added tables, so the remaining tables already
    // have their current columns.
    for (const auto& table : storage::accountStoreSchema().tables()) {
      if (!kAddedTables.count(table.name())) previous.add(table);
    }
    std::filesystem::create_directories(documents());
    auto db = storage::Database::open(storePath("alice"), previous);
    ASSERT_TRUE(db);
    ASSERT_EQ(db->userVersion(), 1);
    storage::Transaction tx(*db);
    storage::RowWriter(*db, *previous.table("Message"))
        .setInt("pageType", 0)
        .setInt("msgId", 42)
        .setInt("time", 100)
        .setText("content", "kept")
        .insert();
    ASSERT_EQ(tx.commit(), kNRStoreOk);
  }

  NRMessageList messages;
  ASSERT_EQ(store_->getMessage(kHomeList, 10, INT64_MAX, INT32_MAX, nullptr, nullptr, &messages, nullptr, nullptr),
            kNRStoreOk);
  ASSERT_EQ(ids(messages), std::vector<std::int64_t>{42});
  EXPECT_EQ(messages->at(0)->content(), "kept");
  EXPECT_EQ(store_->persistentStoreCoordinator()->userVersion(), storage::kAccountStoreSchemaVersion);
  // A count of 0 means that the table exists and is empty; rows() gives -1 when there is no
  // database.
  for (const auto& name : kAddedTables) {
    SCOPED_TRACE(name);
    EXPECT_EQ(rows(name), 0);
  }

  // The new tables work at once.
  ASSERT_EQ(store_->updateUserInputTopics({"t"}), kNRStoreOk);
  ASSERT_EQ(store_->saveAllFans({account("bob")}), kNRStoreOk);
  ASSERT_EQ(store_->savePrivateMsgForSessionPage("BOB", {}, {}, {account("carol")}), kNRStoreOk);
  store_->cleanup();
  auto store = makeStore("alice");
  EXPECT_EQ(*store->loadUserInputTopics(), std::vector<std::string>{"t"});
  EXPECT_EQ(store->loadAllFans()->size(), 1u);
  EXPECT_TRUE(failures_.empty());
}

}  // namespace
