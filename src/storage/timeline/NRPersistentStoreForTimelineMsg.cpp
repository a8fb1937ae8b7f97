/*
 * Keeps timeline pages in database tables, where the page type picks which three tables hold a
 * page's messages, the messages they refer to and the accounts. A save replaces the page whole. A
 * read returns messages newest first from a cursor, then adds the referenced messages and accounts
 * that share a batch (groupId) with them. The methods that reach the database take the sub-store
 * lock first and do their work in one transaction. A page type without tables is no error: the
 * call returns kNRStoreOk and does nothing. The list of groups has a table of its own and is also
 * replaced whole.
 */
#include "storage/NRPersistentStoreForTimelineMsg.h"

#include <algorithm>
#include <mutex>
#include <string>

#include "db/RecordColumns.h"
#include "foundation/AccountRecords.h"
#include "foundation/MessageAttachments.h"
#include "foundation/MessageRecords.h"
#include "foundation/PlaceTopicListRecords.h"
#include "storage/Database.h"
#include "storage/Rows.h"
#include "storage/StoreResult.h"

namespace {

using storage::Predicate;
using storage::Query;
using storage::RowWriter;

constexpr std::uint8_t kGroupPageType = 11;

// The three tables that together hold the pages of one page type.
struct Triple {
  std::uint8_t pageType;
  const char* message;
  const char* refMessage;
  const char* account;
};

// The table names follow no common suffix (type 9 pairs MessageForAtMeMyFollow with
// RefMessageForAtMeFollow), so they are listed here and can't be built from the page type.
constexpr Triple kTriples[] = {
    {0, "Message", "RefMessage", "SimpleAccount"},
    {2, "MessageForAtMe", "RefMessageForAtMe", "SimpleAccountForAtMe"},
    {9, "MessageForAtMeMyFollow", "RefMessageForAtMeFollow", "SimpleAccForAtMeMyFollow"},
    {10, "MessageForAtMeVip", "RefMessageForAtMeVip", "SimpleAccForAtMeVip"},
    {kGroupPageType, "MsgForTimelineGroup", "RefMsgForTimelineGroup", "RefAcctForTimelineGroup"},
};

// Returns a pointer into the constant table, so nobody has to free it. Null means that pages of
// this type are not stored.
const Triple* tripleFor(std::uint8_t pageType) {
  for (const auto& triple : kTriples) {
    if (triple.pageType == pageType) return &triple;
  }
  return nullptr;
}

bool isGroup(const MsgTypeParam& page) { return page.timeLineType == kGroupPageType; }

// Side rows of a group page carry the group id as their session id.
NROptString sessionIdFor(const MsgTypeParam& page) {
  // Without a value the page has no session id; only a group page needs one to keep its side rows
  // apart from those of other groups.
  if (!isGroup(page)) return std::nullopt;
  // The id is written as an unsigned 64-bit number, so a signed -1 would become
  // 18446744073709551615. Save, read and clear all take the text from here and so agree on it.
  return std::to_string(static_cast<unsigned long long>(page.msgGroupId));
}

// The rows of a page: page type, the group id for a group, content and sub
// type under the sub-type rule.
Predicate pageRows(const MsgTypeParam& page) {
  // Reads and deletes both start from this predicate, so a clear removes just the rows that a read
  // of the same page could find.
  Predicate where;
  where.equals("pageType", std::int64_t{page.timeLineType});
  if (isGroup(page)) where.equals("msgGroupId", page.msgGroupId);
  // When the rule leaves the sub types out, the page covers rows of whatever content and sub type,
  // and a clear removes them all.
  if (NRPersistentStoreForMsg::comparesSubTypes(page)) {
    where.equals("contentType", std::int64_t{page.msgContentType});
    where.equals("msgSubType", std::int64_t{page.msgSubType});
  }
  return where;
}

// A null list and an empty list both count as having no elements.
template <class T>
bool hasElements(const NRList<T>& list) {
  return list && !list->empty();
}

// ---- Message rows --------------------------------------------------------

void writePageColumns(RowWriter& row, const MsgTypeParam& page) {
  // Content and sub type are written even for pages whose reads don't compare them; pageRows
  // decides whether they matter.
  row.setInt("pageType", page.timeLineType).setInt("contentType", page.msgContentType).setInt("msgSubType", page.msgSubType);
  if (isGroup(page)) row.setInt("msgGroupId", page.msgGroupId);
}

// Writes one row for either message table. The lists themselves are not put in the row here: the
// flags record which of them the message has, and saveMessages stores their contents separately
// through collectSideData.
void writeMessageRow(RowWriter& row, const NRDataMessage& m, const MsgTypeParam& page) {
  writePageColumns(row, page);
  storage::writeMessageColumns(row, m);
  row.setInt("groupId", m.groupId())
      .setInt("extSource", m.extSource())
      .setInt("subCntType", m.subCntType())
      .setInt("wqId", m.wqId())
      .setInt("imageUrlsFlag", hasElements(m.imageUrls()) ? 1 : 0)
      .setInt("audiosFlag", hasElements(m.audioArray()) ? 1 : 0)
      .setInt("videosFlag", hasElements(m.videoArray()) ? 1 : 0)
      .setInt("picUrlsFlag", hasElements(m.picInfList()) ? 1 : 0)
      .setInt("gpsInfoFlag", m.gpsInfo() ? 1 : 0);
}

// The message of a row, without side data; `flags` gets the row's flags.
std::shared_ptr<NRDataMessage> readMessageRow(const Query& row, NRMsgSideFlags* flags) {
  // The caller passes fresh flags for each row and uses them afterwards to load the side data.
  auto m = std::make_shared<NRDataMessage>();
  // "contentType" holds the page's content type, not the message's.
  storage::readMessageColumns(row, *m, *flags);
  m->setGroupId(static_cast<std::int32_t>(row.int64("groupId")));
  m->setExtSource(static_cast<std::int32_t>(row.int64("extSource")));
  m->setSubCntType(static_cast<std::int32_t>(row.int64("subCntType")));
  m->setWqId(row.int64("wqId"));
  // The page's own kind, not the message's.
  m->setMsgType(static_cast<std::int8_t>(row.int64("pageType")));
  // Only a stored 1 counts as set.
  flags->picInfs = row.int64("picUrlsFlag") == 1;
  flags->askPicInfs = true;
  return m;
}

// ---- Account rows --------------------------------------------------------

void writeAccountRow(RowWriter& row, const NRDataSimpleAccount& a, const MsgTypeParam& page) {
  // The page columns go first here too, so that pageRows can find account rows with the same
  // predicate as messages.
  writePageColumns(row, page);
  storage::writeAccountColumns(row, a, a.accountId());
  // The batch number is what ties an account to the messages it came with; getMessage selects on
  // it.
  row.setInt("groupId", a.groupId());
}

std::shared_ptr<NRDataSimpleAccount> readAccountRow(const Query& row) {
  auto a = storage::readAccountColumns(row);
  a->setGroupId(static_cast<std::int32_t>(row.int64("groupId")));
  return a;
}

// Puts the message's non-empty side fields under its id.
void collectSideData(NRMsgAdditionalData& side, const NRDataMessage& m) {
  // A later message with the same id replaces the fields it has and leaves the others alone. If a
  // message has images and its second copy has only a video, both are kept under the id.
  const auto id = m.messageId();
  if (hasElements(m.imageUrls())) side.imageUrls[id] = m.imageUrls();
  if (hasElements(m.videoArray())) side.videos[id] = m.videoArray();
  if (hasElements(m.audioArray())) side.audios[id] = m.audioArray();
  if (m.gpsInfo()) side.gpsInfos[id] = m.gpsInfo();
  if (hasElements(m.picInfList())) side.picInfs[id] = m.picInfList();
  if (m.shareInfo()) side.shareInfos[id] = m.shareInfo();
}

}  // namespace

NRPersistentStoreForTimelineMsg::NRPersistentStoreForTimelineMsg() = default;
NRPersistentStoreForTimelineMsg::~NRPersistentStoreForTimelineMsg() = default;

// Needs no lock, since it looks only at the constant table.
bool NRPersistentStoreForTimelineMsg::isStoredPageType(std::uint8_t timeLineType) {
  return tripleFor(timeLineType) != nullptr;
}

// Reads up to msgCnt messages at or before refMsgTime, leaving out refMsgId. With refMsgTime 1000
// and refMsgId 5, another message of time 1000 is still returned but message 5 is not. Each output
// pointer may be null. The outputs stay untouched when the call fails, and also when the page type
// has no tables, although that returns kNRStoreOk.
int NRPersistentStoreForTimelineMsg::getMessage(const MsgTypeParam& page, std::int32_t msgCnt,
                                                std::int64_t refMsgId, std::int32_t refMsgTime,
                                                NRRefMsgDict* refMsgDict, NRRefAcctDict* refAcctDict,
                                                NRMessageList* retMsgList, NRMessageList* retRefMsgList,
                                                NRSimpleAccountList* retRefAccountList) {
  std::lock_guard guard(subStoreLock());
  const Triple* triple = tripleFor(page.timeLineType);
  if (!triple) return kNRStoreOk;
  auto db = persistentStoreCoordinator();
  if (!db) return kNRStoreErrorNoStore;
  const auto& schema = db->schema();
  const NROptString sessionId = sessionIdFor(page);

  // One transaction spans the reads of all three tables, so the messages and what belongs to them
  // come from the same state of the database.
  storage::Transaction tx(*db);
  auto messages = NRMakeList<std::shared_ptr<NRDataMessage>>();
  auto refMessages = NRMakeList<std::shared_ptr<NRDataMessage>>();
  auto accounts = NRMakeList<std::shared_ptr<NRDataSimpleAccount>>();
  // Results gather in locals and reach the caller only after the commit.
  NRRefMsgDict refByBatch;
  NRRefAcctDict acctByBatch;
  std::vector<std::int32_t> batches;  // in order of first appearance

  // Used for both message tables. It loads the side data of a row while the query that delivered
  // the row is still open.
  auto readMessage = [&](const Query& row) {
    NRMsgSideFlags flags;
    auto m = readMessageRow(row, &flags);
    buildMsgAdditionalData(*db, *m, m->messageId(), flags, page, sessionId);
    return m;
  };

  {
    Predicate where = pageRows(page);
    where.compare("time", "<=", std::int64_t{refMsgTime});
    // The cursor's own row is left out before counting, so a read returns up
    // to msgCnt messages and a page survives any number of reload-and-save
    // cycles whole.
    where.notEquals("msgId", std::int64_t{refMsgId});
    // Newest first; messages of equal time keep the order they were saved in.
    Query rows(*db, *schema.table(triple->message), where, "\"time\" DESC, rowid", msgCnt);
    while (rows.next()) {
      auto m = readMessage(rows);
      // Messages with batches 7, 7, 5 give the list 7, 5. The flat lists of referenced messages
      // and accounts follow this order.
      if (std::find(batches.begin(), batches.end(), m->groupId()) == batches.end()) batches.push_back(m->groupId());
      messages->push_back(std::move(m));
    }
  }
  // The predicate is built anew without time or count limits. A batch of which msgCnt let through
  // only some messages still gets all its referenced messages and accounts.
  for (const auto batch : batches) {
    Predicate where = pageRows(page);
    where.equals("groupId", std::int64_t{batch});
    // A batch without referenced messages still gets an entry, holding an empty list.
    auto refs = NRMakeList<std::shared_ptr<NRDataMessage>>();
    {
      Query rows(*db, *schema.table(triple->refMessage), where, "rowid");
      while (rows.next()) refs->push_back(readMessage(rows));
    }
    auto accts = NRMakeList<std::shared_ptr<NRDataSimpleAccount>>();
    {
      Query rows(*db, *schema.table(triple->account), where, "rowid");
      while (rows.next()) accts->push_back(readAccountRow(rows));
    }
    // The elements have to be copied before the lists are moved into the dictionaries below. The
    // flat list and the dictionary then share the same message and account objects.
    refMessages->insert(refMessages->end(), refs->begin(), refs->end());
    accounts->insert(accounts->end(), accts->begin(), accts->end());
    refByBatch[batch] = std::move(refs);
    acctByBatch[batch] = std::move(accts);
  }
  const int result = tx.commit();
  if (result != kNRStoreOk) return result;

  // The caller's lists are replaced, whereas the dictionaries below are merged into: a batch read
  // now overwrites its entry, and entries of other batches stay.
  if (retMsgList) *retMsgList = std::move(messages);
  if (retRefMsgList) *retRefMsgList = std::move(refMessages);
  if (retRefAccountList) *retRefAccountList = std::move(accounts);
  if (refMsgDict) {
    for (auto& [batch, list] : refByBatch) (*refMsgDict)[batch] = std::move(list);
  }
  if (refAcctDict) {
    for (auto& [batch, list] : acctByBatch) (*refAcctDict)[batch] = std::move(list);
  }
  return kNRStoreOk;
}

// Replaces the page by the given lists; empty lists leave it empty, and null elements are skipped.
// The order of msgList matters, because getMessage falls back on the order of insertion for
// messages of equal time.
int NRPersistentStoreForTimelineMsg::saveMessages(const std::vector<std::shared_ptr<NRDataMessage>>& msgList,
                                                  const std::vector<std::shared_ptr<NRDataMessage>>& refMsgList,
                                                  const std::vector<std::shared_ptr<NRDataSimpleAccount>>& refAccountList,
                                                  const MsgTypeParam& page) {
  std::lock_guard guard(subStoreLock());
  const Triple* triple = tripleFor(page.timeLineType);
  if (!triple) return kNRStoreOk;
  auto db = persistentStoreCoordinator();
  if (!db) return kNRStoreErrorNoStore;
  const auto& schema = db->schema();

  // The clear and the new rows commit together: a failure or a crash in
  // between keeps the page as it was.
  storage::Transaction tx(*db);
  // This call takes the sub-store lock again and opens a transaction inside the current one, so
  // both have to allow nesting on the same thread.
  clearMsgDataForPage(page);
  // Side data of both message lists is gathered here and written once. Since refMsgList comes
  // second, its fields win where an id is in both lists.
  NRMsgAdditionalData side;
  {
    RowWriter row(*db, *schema.table(triple->message));
    for (const auto& m : msgList) {
      if (!m) continue;
      collectSideData(side, *m);
      writeMessageRow(row, *m, page);
      row.insert();
    }
  }
  {
    RowWriter row(*db, *schema.table(triple->refMessage));
    for (const auto& m : refMsgList) {
      if (!m) continue;
      collectSideData(side, *m);
      writeMessageRow(row, *m, page);
      row.insert();
    }
  }
  // Has to follow both loops, which fill the collection.
  saveMsgAdditionalData(*db, side, page, sessionIdFor(page));
  {
    RowWriter row(*db, *schema.table(triple->account));
    for (const auto& a : refAccountList) {
      if (!a) continue;
      writeAccountRow(row, *a, page);
      row.insert();
    }
  }
  return tx.commit();
}

// Removes the page's rows from its three tables together with its side data. It can be called
// alone or from within saveMessages.
int NRPersistentStoreForTimelineMsg::clearMsgDataForPage(const MsgTypeParam& page) {
  std::lock_guard guard(subStoreLock());
  const Triple* triple = tripleFor(page.timeLineType);
  if (!triple) return kNRStoreOk;
  auto db = persistentStoreCoordinator();
  if (!db) return kNRStoreErrorNoStore;
  const auto& schema = db->schema();

  storage::Transaction tx(*db);
  const Predicate where = pageRows(page);
  for (const char* name : {triple->message, triple->refMessage, triple->account}) {
    storage::deleteRows(*db, *schema.table(name), where);
  }
  // The side rows are found by page and session id, so the session id must be formed as it was
  // when they were saved.
  deleteAdditionalDataForMsg(*db, page, sessionIdFor(page));
  return tx.commit();
}

// Replaces the whole list of groups, so an empty vector empties the table.
int NRPersistentStoreForTimelineMsg::saveTimelineMsgGroupInfo(const std::vector<std::shared_ptr<NRDataGroupInfo>>& groups) {
  std::lock_guard guard(subStoreLock());
  auto db = persistentStoreCoordinator();
  if (!db) return kNRStoreErrorNoStore;
  const auto& table = *db->schema().table("MsgTimelineGroupInfo");

  storage::Transaction tx(*db);
  // An empty predicate sets no condition and matches every row.
  storage::deleteRows(*db, table, Predicate());
  RowWriter row(*db, table);
  // The index is the position in the given list. A null element leaves a gap, so A, null, B are
  // stored with 0 and 2, which still sort correctly.
  for (std::size_t i = 0; i < groups.size(); ++i) {
    const auto& group = groups[i];
    if (!group) continue;
    row.setInt("msgGroupId", group->groupId())
        .setInt("msgGroupType", group->groupType())
        .setText("msgGroupName", group->groupName())
        .setInt("groupIndex", static_cast<std::int64_t>(i))
        .insert();
  }
  return tx.commit();
}

// Null means that there is no store or that the transaction failed; a table without groups gives
// an empty list instead.
NRGroupInfoList NRPersistentStoreForTimelineMsg::loadAllTimelineMsgGroupInfo() {
  std::lock_guard guard(subStoreLock());
  auto db = persistentStoreCoordinator();
  if (!db) return nullptr;
  const auto& table = *db->schema().table("MsgTimelineGroupInfo");

  storage::Transaction tx(*db);
  auto groups = NRMakeList<std::shared_ptr<NRDataGroupInfo>>();
  {
    // Sorting by the saved index restores the order of the list given to saveTimelineMsgGroupInfo,
    // with rowid settling equal values.
    Query rows(*db, table, Predicate(), "\"groupIndex\", rowid");
    while (rows.next()) {
      auto group = std::make_shared<NRDataGroupInfo>();
      group->setGroupId(rows.int64("msgGroupId"));
      group->setGroupType(static_cast<std::int8_t>(rows.int64("msgGroupType")));
      group->setGroupName(rows.text("msgGroupName"));
      groups->push_back(std::move(group));
    }
  }
  if (tx.commit() != kNRStoreOk) return nullptr;
  return groups;
}
