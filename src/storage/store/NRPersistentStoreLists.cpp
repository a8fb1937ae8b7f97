// The small lists of NRPersistentStore: search history, channel lists with
// their icons, micro-groups, banners, kept search words, typed topics and
// kept topics. Each replace-all save deletes and inserts in one transaction,
// so a failure keeps the previous list.

#include <mutex>

#include "foundation/GroupRecords.h"
#include "foundation/NRConfig.h"
#include "foundation/PlaceTopicListRecords.h"
#include "pf/core/Clock.h"
#include "storage/Database.h"
#include "storage/NRPersistentStore.h"
#include "storage/Rows.h"
#include "storage/StoreResult.h"

namespace {

using storage::Predicate;
using storage::Query;
using storage::RowWriter;

// Gives the definition of a list table by name. The name has to be in the schema, because the
// looked-up pointer is dereferenced without a test.
const storage::TableDef& listTable(storage::Database& db, const char* name) { return *db.schema().table(name); }

// Rows whose text key is exactly `value`; an absent value matches the rows
// without one.
void deleteByText(storage::Database& db, const char* name, const char* column, const NROptString& value) {
  // Opens no transaction of its own. The callers in these lists have one open, so this delete and
  // the insert that may follow it belong to the same commit.
  const auto& t = listTable(db, name);
  if (value) {
    // The value goes in through the predicate and is not spliced into SQL text.
    storage::deleteRows(db, t, Predicate().equals(column, *value));
  } else {
    // In SQL a comparison with NULL is never true, so an equality test would miss the rows without
    // a key and IS NULL is needed. Only identifiers are joined into the text, and both are quoted.
    db.prepare("DELETE FROM " + t.quotedName() + " WHERE " + storage::quoteIdentifier(column) + " IS NULL").run();
  }
}

// The single mapping from a banner to its columns, shared by the whole-list save and the
// one-banner update. It only inserts, so the caller must first delete the rows it replaces. A new
// column has to be added here and in loadPushBannerDataFromLocal.
void writeBanner(RowWriter& row, const NRDataBannerInfo& b) {
  row.setInt("bannerId", b.bannerId())
      .setInt("linkType", b.linkType())
      .setText("picUrl", b.picUrl())
      .setText("linkUrl", b.linkUrl())
      .setInt("startTime", b.startTime())
      .setInt("endTime", b.endTime())
      .setInt("playTime", b.playTime())
      .setInt("secPlayInterTime", b.secPlayInterTime())
      .setInt("showNum", b.showNum())
      .setInt("clickMode", b.clickMode())
      .setInt("bannerCodeId", b.bannerCodeId())
      .setInt("bannerGroupId", b.bannerGroupId())
      .setInt("lbsAcceId", b.lbsAcceId())
      .setText("bannerName", b.bannerName())
      .insert();
}

// Used by both kept-word saves, and inserts without looking for an older row. The record's keyword
// and updtime go to the columns keyWord and updateTime, the names that the load and its sort order
// rely on.
void writeKeptRecord(RowWriter& row, const NRDataKeptRecordInf& r) {
  row.setText("keyWord", r.keyword()).setInt("updateTime", r.updtime()).insert();
}

// The access time is stored as a real, and loadSearchHistory reads it back as one, so fractions
// are not cut off.
void writeSearchHistory(RowWriter& row, const NRSearchHistoryInfo& info) {
  row.setText("word", info.word()).setReal("accessTime", info.accessTime()).insert();
}

}  // namespace

// ---- Search history ----------------------------------------------------------

int NRPersistentStore::updateSearchHistory(const NRSearchHistoryInfo& info) {
  std::lock_guard guard(lock_);
  auto db = databaseFor(nullptr);
  if (!db) return noStoreResult();
  storage::Transaction tx(*db);
  // Deleting before inserting keeps one row per word and also moves the word to the end, since the
  // load sorts by rowid. With a, b, c stored, updating a gives b, c, a.
  deleteByText(*db, "SearchHistory", "word", info.word());
  RowWriter row(*db, listTable(*db, "SearchHistory"));
  writeSearchHistory(row, info);
  return check(tx.commit(), db, "updateSearchHistory");
}

// Returns the words in the order they were last written, oldest first. Null means there was no
// database or the commit failed; an empty table gives an empty list that is not null.
NRList<std::shared_ptr<NRSearchHistoryInfo>> NRPersistentStore::loadSearchHistory() {
  std::lock_guard guard(lock_);
  auto db = databaseFor(nullptr);
  if (!db) return nullptr;
  storage::Transaction tx(*db);
  auto list = NRMakeList<std::shared_ptr<NRSearchHistoryInfo>>();
  {
    // The query lives in its own block so that it is destroyed before the transaction commits. The
    // other loads are built the same way.
    Query rows(*db, listTable(*db, "SearchHistory"), Predicate(), "rowid");
    while (rows.next()) {
      auto info = std::make_shared<NRSearchHistoryInfo>();
      info->setWord(rows.text("word"));
      info->setAccessTime(rows.real("accessTime"));
      list->push_back(std::move(info));
    }
  }
  // Even a pure read must commit cleanly, or the rows already collected are dropped and the caller
  // gets null.
  if (check(tx.commit(), db, "loadSearchHistory") != kNRStoreOk) return nullptr;
  return list;
}

// Takes no lock itself, so the caller must hold lock_, as both callers below do. The argument has
// three cases: a null pointer clears the whole history, a pointer to an absent word removes the
// rows without a word, and a pointer to a word removes that word's rows.
int NRPersistentStore::deleteSearchHistoryWithPredicate(const NROptString* word) {
  auto db = databaseFor(nullptr);
  if (!db) return noStoreResult();
  storage::Transaction tx(*db);
  if (word) {
    deleteByText(*db, "SearchHistory", "word", *word);
  } else {
    storage::deleteRows(*db, listTable(*db, "SearchHistory"), Predicate());
  }
  return check(tx.commit(), db, "deleteSearchHistory");
}

int NRPersistentStore::deleteSearchHistoryWithWord(const NROptString& word) {
  std::lock_guard guard(lock_);
  // The address is never null, so an absent word here cannot turn into a delete of the whole
  // history.
  return deleteSearchHistoryWithPredicate(&word);
}

int NRPersistentStore::deleteAllSearchHistory() {
  std::lock_guard guard(lock_);
  // Null is the signal for every row, as opposed to a pointer to an absent word.
  return deleteSearchHistoryWithPredicate(nullptr);
}

// ---- Channel lists ---------------------------------------------------------------

int NRPersistentStore::saveOrUpdateChannelList(const std::vector<std::shared_ptr<NRDataChannel>>& channels,
                                               std::uint8_t type) {
  // Replaces the channels of one content type. An empty vector therefore clears that type and its
  // icons.
  std::lock_guard guard(lock_);
  auto db = databaseFor(nullptr);
  if (!db) return noStoreResult();
  const auto& channelTable = listTable(*db, "ChannelEntity");
  const auto& iconTable = listTable(*db, "ChannelIconEntity");
  storage::Transaction tx(*db);
  {
    // The icons of this type's channels go with them; other types stay.
    std::vector<std::int64_t> oldIds;
    {
      // Icon rows carry a channelId but no content type, so the ids must be gathered while the
      // channel rows still exist. Collecting them in a vector also lets this query end before any
      // delete runs.
      Query rows(*db, channelTable, Predicate().equals("contentType", std::int64_t{type}));
      while (rows.next()) oldIds.push_back(rows.int64("channelId"));
    }
    for (const auto id : oldIds) storage::deleteRows(*db, iconTable, Predicate().equals("channelId", id));
    storage::deleteRows(*db, channelTable, Predicate().equals("contentType", std::int64_t{type}));
  }
  RowWriter channelRow(*db, channelTable);
  RowWriter iconRow(*db, iconTable);
  // Counts the channels written, not the positions in the input. For A, null, B the stored indexes
  // are 0 and 1, without a gap.
  std::int64_t index = 0;
  for (const auto& c : channels) {
    if (!c) continue;
    // The contentType column takes the type argument, not the value held by the channel object.
    // This keeps the new rows in the same set that was cleared above and that the load selects.
    channelRow.setInt("channelId", c->channelId())
        .setText("channelName", c->channelName())
        .setText("summary", c->summary())
        .setInt("channelType", c->channelType())
        .setInt("parentChannelId", c->parentChannelId())
        .setInt("channelIndex", index++)
        .setInt("contentType", type)
        .insert();
    // A channel without an icon list is still saved. It comes back with an empty list, so the
    // difference between absent and empty does not survive a round trip.
    if (!c->iconUrl()) continue;
    for (const auto& url : *c->iconUrl()) iconRow.setInt("channelId", c->channelId()).setText("iconUrl", url).insert();
  }
  return check(tx.commit(), db, "saveOrUpdateChannelList");
}

NRList<std::shared_ptr<NRDataChannel>> NRPersistentStore::loadChannelListWithType(std::uint8_t type) {
  std::lock_guard guard(lock_);
  auto db = databaseFor(nullptr);
  if (!db) return nullptr;
  storage::Transaction tx(*db);
  auto list = NRMakeList<std::shared_ptr<NRDataChannel>>();
  {
    // The saved index restores the caller's order, and rowid settles any ties so that the order
    // stays stable.
    Query rows(*db, listTable(*db, "ChannelEntity"), Predicate().equals("contentType", std::int64_t{type}),
               "\"channelIndex\", rowid");
    while (rows.next()) {
      auto c = std::make_shared<NRDataChannel>();
      c->setChannelId(static_cast<std::int32_t>(rows.int64("channelId")));
      c->setChannelName(rows.text("channelName"));
      c->setSummary(rows.text("summary"));
      c->setChannelType(static_cast<std::uint8_t>(rows.int64("channelType")));
      c->setContentType(static_cast<std::uint8_t>(rows.int64("contentType")));
      c->setParentChannelId(static_cast<std::int32_t>(rows.int64("parentChannelId")));
      list->push_back(std::move(c));
    }
  }
  // The icons are read in a second pass, after the channel query has ended, with one query per
  // channel. This runs in the same transaction as the first pass, so icons and channels come from
  // one state of the database.
  for (const auto& c : *list) {
    auto icons = NRMakeList<std::string>();
    Query rows(*db, listTable(*db, "ChannelIconEntity"), Predicate().equals("channelId", std::int64_t{c->channelId()}),
               "rowid");
    while (rows.next()) icons->push_back(rows.text("iconUrl").value_or(""));
    // Set even when no icon row was found, so a loaded channel has a list that is not null.
    c->setIconUrl(std::move(icons));
  }
  if (check(tx.commit(), db, "loadChannelListWithType") != kNRStoreOk) return nullptr;
  return list;
}

// ---- Micro-groups --------------------------------------------------------------------

int NRPersistentStore::saveWQSmpInfArrayToLocal(const std::vector<std::shared_ptr<NRDataWQSmpInf>>& groups) {
  std::lock_guard guard(lock_);
  auto db = databaseFor(nullptr);
  if (!db) return noStoreResult();
  const auto& t = listTable(*db, "WQSmpInfEntity");
  storage::Transaction tx(*db);
  // An empty predicate matches every row, so this table holds just the groups of the latest save.
  storage::deleteRows(*db, t, Predicate());
  RowWriter row(*db, t);
  // Null entries use up no index, so the stored order has no gaps.
  std::int64_t index = 0;
  for (const auto& g : groups) {
    if (!g) continue;
    row.setInt("index", index++)
        .setText("name", g->wqName())
        .setInt("wqId", g->wqId())
        .setInt("type", g->wqType())
        .setText("url", g->wqIconUrl())
        .insert();
  }
  return check(tx.commit(), db, "saveWQSmpInfArrayToLocal");
}

NRList<std::shared_ptr<NRDataWQSmpInf>> NRPersistentStore::loadWQSmpInfArrayFromLocal() {
  std::lock_guard guard(lock_);
  auto db = databaseFor(nullptr);
  if (!db) return nullptr;
  storage::Transaction tx(*db);
  auto list = NRMakeList<std::shared_ptr<NRDataWQSmpInf>>();
  {
    // INDEX is an SQL keyword, so the column name must stay quoted in the sort order.
    Query rows(*db, listTable(*db, "WQSmpInfEntity"), Predicate(), "\"index\", rowid");
    while (rows.next()) {
      auto g = std::make_shared<NRDataWQSmpInf>();
      g->setWqType(static_cast<std::uint8_t>(rows.int64("type")));
      // The save writes no column for this count, so a loaded group starts at zero whatever it had
      // when it was saved.
      g->setWqNewMsgNo(0);
      g->setWqName(rows.text("name"));
      g->setWqId(rows.int64("wqId"));
      g->setWqIconUrl(rows.text("url"));
      list->push_back(std::move(g));
    }
  }
  if (check(tx.commit(), db, "loadWQSmpInfArrayFromLocal") != kNRStoreOk) return nullptr;
  return list;
}

// ---- Banners -------------------------------------------------------------------------

int NRPersistentStore::savePushBannerDataToLocal(const std::vector<std::shared_ptr<NRDataBannerInfo>>& banners) {
  std::lock_guard guard(lock_);
  auto db = databaseFor(nullptr);
  if (!db) return noStoreResult();
  const auto& t = listTable(*db, "PushBannerData");
  storage::Transaction tx(*db);
  storage::deleteRows(*db, t, Predicate());
  RowWriter row(*db, t);
  for (const auto& b : banners) {
    if (b) writeBanner(row, *b);
  }
  return check(tx.commit(), db, "savePushBannerDataToLocal");
}

// Replaces one banner by its id and leaves the others alone. If no row has that id, the delete
// matches nothing and the banner is simply added.
int NRPersistentStore::updatePushBannerWithBannerInfo(const NRDataBannerInfo& banner) {
  std::lock_guard guard(lock_);
  auto db = databaseFor(nullptr);
  if (!db) return noStoreResult();
  const auto& t = listTable(*db, "PushBannerData");
  storage::Transaction tx(*db);
  // Removes every row with this id, which covers duplicates that a list save could have written,
  // since that save does not compare ids.
  storage::deleteRows(*db, t, Predicate().equals("bannerId", banner.bannerId()));
  RowWriter row(*db, t);
  writeBanner(row, banner);
  return check(tx.commit(), db, "updatePushBannerWithBannerInfo");
}

NRList<std::shared_ptr<NRDataBannerInfo>> NRPersistentStore::loadPushBannerDataFromLocal() {
  std::lock_guard guard(lock_);
  auto db = databaseFor(nullptr);
  if (!db) return nullptr;
  storage::Transaction tx(*db);
  auto list = NRMakeList<std::shared_ptr<NRDataBannerInfo>>();
  {
    // Sorted by banner id, with rowid deciding between rows that share one.
    Query rows(*db, listTable(*db, "PushBannerData"), Predicate(), "\"bannerId\", rowid");
    while (rows.next()) {
      auto b = std::make_shared<NRDataBannerInfo>();
      b->setBannerId(rows.int64("bannerId"));
      // Integers are read as 64-bit values and narrowed to the width each setter takes, so these
      // casts must follow any change of a field's type.
      b->setLinkType(static_cast<std::uint8_t>(rows.int64("linkType")));
      b->setPicUrl(rows.text("picUrl"));
      b->setLinkUrl(rows.text("linkUrl"));
      b->setStartTime(rows.int64("startTime"));
      b->setEndTime(rows.int64("endTime"));
      b->setPlayTime(static_cast<std::int32_t>(rows.int64("playTime")));
      b->setSecPlayInterTime(static_cast<std::int32_t>(rows.int64("secPlayInterTime")));
      b->setShowNum(static_cast<std::int32_t>(rows.int64("showNum")));
      b->setClickMode(static_cast<std::uint8_t>(rows.int64("clickMode")));
      b->setBannerCodeId(rows.int64("bannerCodeId"));
      b->setBannerGroupId(rows.int64("bannerGroupId"));
      b->setLbsAcceId(rows.int64("lbsAcceId"));
      b->setBannerName(rows.text("bannerName"));
      list->push_back(std::move(b));
    }
  }
  if (check(tx.commit(), db, "loadPushBannerDataFromLocal") != kNRStoreOk) return nullptr;
  return list;
}

int NRPersistentStore::deleteAllPushBannerFromLocal() {
  std::lock_guard guard(lock_);
  auto db = databaseFor(nullptr);
  if (!db) return noStoreResult();
  storage::Transaction tx(*db);
  // The empty predicate selects all banners. A table that is already empty is not a special case.
  storage::deleteRows(*db, listTable(*db, "PushBannerData"), Predicate());
  return check(tx.commit(), db, "deleteAllPushBannerFromLocal");
}

// ---- Kept search words -------------------------------------------------------------

int NRPersistentStore::saveKeptRecordInfo(const std::vector<std::shared_ptr<NRDataKeptRecordInf>>& records) {
  std::lock_guard guard(lock_);
  auto db = databaseFor(nullptr);
  if (!db) return noStoreResult();
  const auto& t = listTable(*db, "KeptRecordInfo");
  storage::Transaction tx(*db);
  // The whole table is cleared first, so an empty vector leaves no kept words. Keywords repeated
  // within the vector are not merged here.
  storage::deleteRows(*db, t, Predicate());
  RowWriter row(*db, t);
  for (const auto& r : records) {
    if (r) writeKeptRecord(row, *r);
  }
  return check(tx.commit(), db, "saveKeptRecordInfo");
}

// Adds one word or refreshes it. The older row with the same keyword goes first, so the new
// updateTime replaces the old one and the word moves in the load order.
int NRPersistentStore::saveOneKeptRecordInfo(const NRDataKeptRecordInf& record) {
  std::lock_guard guard(lock_);
  auto db = databaseFor(nullptr);
  if (!db) return noStoreResult();
  storage::Transaction tx(*db);
  deleteByText(*db, "KeptRecordInfo", "keyWord", record.keyword());
  RowWriter row(*db, listTable(*db, "KeptRecordInfo"));
  writeKeptRecord(row, record);
  return check(tx.commit(), db, "saveOneKeptRecordInfo");
}

int NRPersistentStore::deleteKeptRecordInfo(const NROptString& keyWord) {
  std::lock_guard guard(lock_);
  auto db = databaseFor(nullptr);
  if (!db) return noStoreResult();
  storage::Transaction tx(*db);
  // An absent keyword removes the rows stored without one, not the whole table.
  deleteByText(*db, "KeptRecordInfo", "keyWord", keyWord);
  return check(tx.commit(), db, "deleteKeptRecordInfo");
}

NRList<std::shared_ptr<NRDataKeptRecordInf>> NRPersistentStore::loadAllKeptRecordInfo() {
  std::lock_guard guard(lock_);
  auto db = databaseFor(nullptr);
  if (!db) return nullptr;
  storage::Transaction tx(*db);
  auto list = NRMakeList<std::shared_ptr<NRDataKeptRecordInf>>();
  {
    // Latest updateTime first. Words with times 10, 30, 20 come back as 30, 20, 10, and equal
    // times keep the order in which they were inserted.
    Query rows(*db, listTable(*db, "KeptRecordInfo"), Predicate(), "\"updateTime\" DESC, rowid");
    while (rows.next()) {
      auto r = std::make_shared<NRDataKeptRecordInf>();
      r->setKeyword(rows.text("keyWord"));
      r->setUpdtime(static_cast<std::int32_t>(rows.int64("updateTime")));
      list->push_back(std::move(r));
    }
  }
  if (check(tx.commit(), db, "loadAllKeptRecordInfo") != kNRStoreOk) return nullptr;
  return list;
}

// ---- Typed topics ---------------------------------------------------------------------

int NRPersistentStore::updateUserInputTopics(const std::vector<std::string>& topics) {
  std::lock_guard guard(lock_);
  auto db = databaseFor(nullptr);
  if (!db) return noStoreResult();
  const auto& t = listTable(*db, "UserInputTopic");
  storage::Transaction tx(*db);
  // The old topics go first, so the new positions, which start again at 0, cannot mix with earlier
  // ones.
  storage::deleteRows(*db, t, Predicate());
  RowWriter row(*db, t);
  for (std::size_t i = 0; i < topics.size(); ++i) {
    // The position is stored as idx because the load sorts by it. Repeated topics are kept, each
    // under its own position.
    row.setInt("idx", static_cast<std::int64_t>(i)).setText("topic", topics[i]).insert();
  }
  return check(tx.commit(), db, "updateUserInputTopics");
}

NRStringList NRPersistentStore::loadUserInputTopics() {
  std::lock_guard guard(lock_);
  auto db = databaseFor(nullptr);
  if (!db) return nullptr;
  storage::Transaction tx(*db);
  auto list = NRMakeList<std::string>();
  {
    // A row without a topic text becomes an empty string, because the list holds plain strings and
    // dropping the row would shift the later ones.
    Query rows(*db, listTable(*db, "UserInputTopic"), Predicate(), "\"idx\", rowid");
    while (rows.next()) list->push_back(rows.text("topic").value_or(""));
  }
  if (check(tx.commit(), db, "loadUserInputTopics") != kNRStoreOk) return nullptr;
  return list;
}

// ---- Kept topics ------------------------------------------------------------------------

int NRPersistentStore::saveKeptTopic(const std::vector<std::shared_ptr<NRDataTopic>>& topics) {
  std::lock_guard guard(lock_);
  // The update time is stamped whatever happens to the rows.
  if (auto config = NRConfig::sharedInstance()) config->setLastUpdate(kKeptTopicListType, pf::core::now());
  auto db = databaseFor(nullptr);
  if (!db) return noStoreResult();
  const auto& t = listTable(*db, "KeptTopic");
  storage::Transaction tx(*db);
  // There is no position column in this list. The topics keep their order because they are
  // inserted in sequence into the cleared table and read back by rowid.
  storage::deleteRows(*db, t, Predicate());
  RowWriter row(*db, t);
  for (const auto& topic : topics) {
    if (!topic) continue;
    row.setInt("topicId", topic->topicId())
        .setText("text", topic->text())
        .setInt("time", topic->time())
        .setInt("totalUser", topic->totalUser())
        .setInt("totalMessage", topic->totalMessage())
        .insert();
  }
  return check(tx.commit(), db, "saveKeptTopic");
}

// Unlike the other loads, this returns a plain vector. No database, a failed commit and an empty
// table all give an empty result, so the caller cannot tell them apart.
std::vector<std::shared_ptr<NRDataTopic>> NRPersistentStore::loadKeptTopic() {
  std::lock_guard guard(lock_);
  std::vector<std::shared_ptr<NRDataTopic>> topics;
  auto db = databaseFor(nullptr);
  if (!db) return topics;
  storage::Transaction tx(*db);
  {
    Query rows(*db, listTable(*db, "KeptTopic"), Predicate(), "rowid");
    while (rows.next()) {
      auto topic = std::make_shared<NRDataTopic>();
      topic->setTopicId(rows.int64("topicId"));
      topic->setText(rows.text("text"));
      topic->setTime(static_cast<std::int32_t>(rows.int64("time")));
      topic->setTotalUser(static_cast<std::int32_t>(rows.int64("totalUser")));
      topic->setTotalMessage(static_cast<std::int32_t>(rows.int64("totalMessage")));
      topics.push_back(std::move(topic));
    }
  }
  // Drops the rows already read, so that a failed load never passes for a complete list.
  if (check(tx.commit(), db, "loadKeptTopic") != kNRStoreOk) topics.clear();
  return topics;
}
