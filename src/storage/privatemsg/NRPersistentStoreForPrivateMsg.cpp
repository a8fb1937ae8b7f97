/*
 * Keeps private messages in database tables: one list for the main page, and one set of messages
 * and accounts per conversation, found by an upper-case session key. The load, save and remove
 * methods take the sub-store lock, return kNRStoreErrorNoStore when there is no database, and do
 * their work in one transaction whose commit result they return. Saves delete the old rows first,
 * then write the message rows while gathering media and position data by message id, and store
 * that side data in one call at the end. Loads rebuild each message from its row, then use the
 * row's flags to fetch its side data. Output pointers are written only after a successful commit.
 */
#include "storage/NRPersistentStoreForPrivateMsg.h"

#include <algorithm>
#include <mutex>

#include "foundation/AccountRecords.h"
#include "foundation/MessageAttachments.h"
#include "foundation/MessageRecords.h"
#include "db/RecordColumns.h"
#include "foundation/PrivateMessageRecords.h"
#include "storage/Database.h"
#include "storage/Rows.h"
#include "storage/StoreResult.h"

namespace {

using storage::Predicate;
using storage::Query;
using storage::RowWriter;

constexpr const char* kMainPage = "PrivateMsgMainPage";
constexpr const char* kSessionPage = "PrivateMsgSessionPage";
constexpr const char* kPrivateUser = "PrivateUser";
constexpr const char* kSimpleAcct = "PrivateMsgSimpleAcct";
constexpr const char* kSessionMode = "PrivateMsgSessionMode";

// The page type keeps the side data of the two pages apart. Calls with this one pass no session
// key, while calls with kSessionPageParam pass the conversation's key, and save, load and delete
// must agree on that pair.
constexpr MsgTypeParam kMainPageParam{NRPersistentStoreForPrivateMsg::kMainPageType, 0, 0, 0};
constexpr MsgTypeParam kSessionPageParam{NRPersistentStoreForPrivateMsg::kSessionPageType, 0, 0, 0};

// Boxes of a private message.
constexpr std::int8_t kStoreBoxReceived = 1;
constexpr std::int8_t kStoreBoxSent = 2;

// The name must be one the schema knows, as the lookup result is dereferenced at once.
const storage::TableDef& privateMsgTable(storage::Database& db, const char* name) { return *db.schema().table(name); }

// A null list and an empty one count the same: neither is stored, and neither sets a flag.
template <class T>
bool hasElements(const NRList<T>& list) {
  return list && !list->empty();
}

// The partner of a message: its author when received, the account it
// answers when sent; none for any other box.
NROptString partnerKeyOf(const NRDataPrivateMessage& pm) {
  const auto& m = pm.message();
  if (!m) return std::nullopt;
  const NROptString* id = pm.msgBox() == kStoreBoxReceived ? &m->author()
                          : pm.msgBox() == kStoreBoxSent   ? &m->parentAuthor()
                                                      : nullptr;
  // Two cases end here: a box that is neither received nor sent, and a message whose id field is
  // unset. Otherwise a received message by "ab12" gives "AB12".
  if (!id || !*id) return std::nullopt;
  return NRPersistentStoreForPrivateMsg::sessionKey(**id);
}

// Puts the message's non-empty media under its id; the local lists only
// when asked (conversation pages keep them, the conversation list does not).
void collectSideData(NRMsgAdditionalData& side, const NRDataMessage& m, bool withLocal) {
  // The maps hold one entry per message id, so when two messages in a save share an id, the later
  // non-empty list replaces the earlier one.
  const auto id = m.messageId();
  if (hasElements(m.imageUrls())) side.imageUrls[id] = m.imageUrls();
  if (hasElements(m.videoArray())) side.videos[id] = m.videoArray();
  if (hasElements(m.audioArray())) side.audios[id] = m.audioArray();
  if (withLocal) {
    if (hasElements(m.localImageUrls())) side.localImageUrls[id] = m.localImageUrls();
    if (hasElements(m.localVideoArray())) side.localVideos[id] = m.localVideoArray();
    if (hasElements(m.localAudioArray())) side.localAudios[id] = m.localAudioArray();
  }
  if (m.gpsInfo()) side.gpsInfos[id] = m.gpsInfo();
}

// Writes one message row; `keyColumn` gets `key` (the partner).
void writeMessageRow(RowWriter& row, const char* keyColumn, const NROptString& key, const NRDataPrivateMessage& pm) {
  static const NRDataMessage kEmpty;
  // An entry without a message still gets a row, filled from the empty one, so its box, state and
  // group are kept.
  const NRDataMessage& m = pm.message() ? *pm.message() : kEmpty;
  row.setText(keyColumn, key)
      .setInt("msgBox", pm.msgBox())
      .setInt("msgState", pm.msgState())
      .setInt("readFlag", pm.readFlag())
      .setInt("groupId", static_cast<std::int32_t>(pm.groupId()));
  storage::writeMessageColumns(row, m);
  // Each media flag covers the remote and the local list together, so a message with only local
  // images still gets imageUrlsFlag 1. The row holds just these flags; the lists themselves are
  // saved apart from it.
  row.setInt("contentType", m.contentType())
      .setInt("imageUrlsFlag", hasElements(m.imageUrls()) || hasElements(m.localImageUrls()) ? 1 : 0)
      .setInt("audiosFlag", hasElements(m.audioArray()) || hasElements(m.localAudioArray()) ? 1 : 0)
      .setInt("videosFlag", hasElements(m.videoArray()) || hasElements(m.localVideoArray()) ? 1 : 0)
      .setInt("gpsInfoFlag", m.gpsInfo() ? 1 : 0);
}

// Partner ids are stored in upper case.
void writePartnerAccountColumns(RowWriter& row, const NRDataSimpleAccount& a) {
  // The id is folded with sessionKey because the conversation load looks up the PrivateUser row by
  // that form; an id stored as "ab12" would not equal the key "AB12". An account without an id
  // keeps none.
  storage::writeAccountColumns(
      row, a, a.accountId() ? NROptString(NRPersistentStoreForPrivateMsg::sessionKey(*a.accountId())) : std::nullopt);
}

std::shared_ptr<NRDataPrivateUser> readPrivateUser(const Query& row) {
  auto user = std::make_shared<NRDataPrivateUser>();
  user->setTargetCount(static_cast<std::int32_t>(row.int64("targetCount")));
  user->setTargetUnreadCount(static_cast<std::int32_t>(row.int64("targetUnreadCount")));
  user->setSimpleAccount(storage::readAccountColumns(row));
  return user;
}

// The private message of a row, without side data; `flags` gets the row's.
std::shared_ptr<NRDataPrivateMessage> readMessageRow(const Query& row, NRMsgSideFlags* flags) {
  auto pm = std::make_shared<NRDataPrivateMessage>();
  pm->setMsgBox(static_cast<std::int8_t>(row.int64("msgBox")));
  pm->setMsgState(static_cast<std::uint8_t>(row.int64("msgState")));
  pm->setReadFlag(static_cast<std::int8_t>(row.int64("readFlag")));
  // Group ids are unsigned but stored as signed 32-bit values: 4,000,000,000 is written as
  // -294,967,296, and this cast turns it back.
  pm->setGroupId(static_cast<std::uint32_t>(row.int64("groupId")));
  auto m = std::make_shared<NRDataMessage>();
  storage::readMessageColumns(row, *m, *flags);
  // The message is set for every row, even one saved without a message, so the load methods can
  // dereference pm->message() unchecked.
  pm->setMessage(std::move(m));
  // Has to follow readMessageColumns, which receives the same flags and could otherwise set this
  // one again.
  flags->askPicInfs = false;
  return pm;
}

}  // namespace

NRPersistentStoreForPrivateMsg::NRPersistentStoreForPrivateMsg() = default;
NRPersistentStoreForPrivateMsg::~NRPersistentStoreForPrivateMsg() = default;

// Folds ASCII letters only, whatever the locale, and leaves other bytes alone: "ab-9z" becomes
// "AB-9Z". Folding a key twice changes nothing, so methods may pass on a key that is already
// folded.
std::string NRPersistentStoreForPrivateMsg::sessionKey(const std::string& accountId) {
  std::string key = accountId;
  for (char& c : key) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return key;
}

int NRPersistentStoreForPrivateMsg::loadPrivateMsgForMainPage(NRPrivateMessageList* retMsgList,
                                                              NRPrivateUserList* retPrivateUserList) {
  std::lock_guard guard(subStoreLock());
  auto db = persistentStoreCoordinator();
  if (!db) return kNRStoreErrorNoStore;

  // One transaction spans both queries and the side-data lookups, so the messages and the users
  // come from the same state of the store.
  storage::Transaction tx(*db);
  auto messages = NRMakeList<std::shared_ptr<NRDataPrivateMessage>>();
  auto users = NRMakeList<std::shared_ptr<NRDataPrivateUser>>();
  {
    // Newest first; equal times in the order they were saved.
    Query rows(*db, privateMsgTable(*db, kMainPage), Predicate(), "\"time\" DESC, rowid");
    while (rows.next()) {
      NRMsgSideFlags flags;
      auto pm = readMessageRow(rows, &flags);
      // The row is read first because it supplies both the message id and the flags this lookup
      // needs.
      buildMsgAdditionalData(*db, *pm->message(), pm->message()->messageId(), flags, kMainPageParam, std::nullopt);
      messages->push_back(std::move(pm));
    }
  }
  {
    Query rows(*db, privateMsgTable(*db, kPrivateUser), Predicate(), "rowid");
    while (rows.next()) users->push_back(readPrivateUser(rows));
  }
  const int result = tx.commit();
  // On a failed commit the caller's lists stay untouched. On success, empty tables give empty
  // lists, not null ones, and a null output pointer just skips that result.
  if (result != kNRStoreOk) return result;
  if (retMsgList) *retMsgList = std::move(messages);
  if (retPrivateUserList) *retPrivateUserList = std::move(users);
  return kNRStoreOk;
}

int NRPersistentStoreForPrivateMsg::savePrivateMsgForMainPage(
    const std::vector<std::shared_ptr<NRDataPrivateMessage>>& msgList,
    const std::vector<std::shared_ptr<NRDataPrivateUser>>& userList) {
  std::lock_guard guard(subStoreLock());
  auto db = persistentStoreCoordinator();
  if (!db) return kNRStoreErrorNoStore;

  // The old list goes in the same transaction that writes the new one.
  storage::Transaction tx(*db);
  storage::deleteRows(*db, privateMsgTable(*db, kMainPage), Predicate());
  storage::deleteRows(*db, privateMsgTable(*db, kPrivateUser), Predicate());
  // Side data lives outside the message rows, so it needs its own delete; otherwise entries of
  // messages that left the list would stay behind.
  deleteAdditionalDataForMsg(*db, kMainPageParam, std::nullopt);
  NRMsgAdditionalData side;
  {
    RowWriter row(*db, privateMsgTable(*db, kMainPage));
    for (const auto& pm : msgList) {
      if (!pm) continue;
      // False leaves out the local lists; only the conversation page stores those.
      if (pm->message()) collectSideData(side, *pm->message(), false);
      // The row is keyed by the partner, not by the author: a sent message is filed under the
      // account it answers. A message with no known partner is still written, with no key.
      writeMessageRow(row, "accountId", partnerKeyOf(*pm), *pm);
      row.insert();
    }
  }
  // Runs once, after the loop has gathered the side data of the whole list.
  saveMsgAdditionalData(*db, side, kMainPageParam, std::nullopt);
  {
    RowWriter row(*db, privateMsgTable(*db, kPrivateUser));
    for (const auto& user : userList) {
      if (!user) continue;
      static const NRDataSimpleAccount kNoAccount;
      // A user without an account still gets a row, so its two counts are not lost.
      writePartnerAccountColumns(row, user->simpleAccount() ? *user->simpleAccount() : kNoAccount);
      row.setInt("targetCount", user->targetCount()).setInt("targetUnreadCount", user->targetUnreadCount()).insert();
    }
  }
  return tx.commit();
}

int NRPersistentStoreForPrivateMsg::loadPrivateMsgForSessionPage(
    const std::string& sessionId, std::int32_t msgCnt, std::int64_t refMsgId, std::int32_t refMsgTime,
    NRPrivateSimpleAcctDict* simpleAcctDict, NRPrivateMessageList* retMsgList, NRPrivateUserList* retPrivateUserList,
    NRSimpleAccountList* retSimpleAcctList) {
  std::lock_guard guard(subStoreLock());
  auto db = persistentStoreCoordinator();
  if (!db) return kNRStoreErrorNoStore;
  const std::string key = sessionKey(sessionId);

  storage::Transaction tx(*db);
  auto messages = NRMakeList<std::shared_ptr<NRDataPrivateMessage>>();
  auto users = NRMakeList<std::shared_ptr<NRDataPrivateUser>>();
  auto accounts = NRMakeList<std::shared_ptr<NRDataSimpleAccount>>();
  NRPrivateSimpleAcctDict byGroup;
  std::vector<std::uint32_t> groups;  // in order of first appearance
  {
    // The time bound is inclusive because several messages can share the reference time; a strict
    // one would lose the others. The reference message itself is dropped by its id in the loop.
    Predicate where;
    where.equals("sessionId", key).compare("time", "<=", std::int64_t{refMsgTime});
    Query rows(*db, privateMsgTable(*db, kSessionPage), where, "\"time\" DESC, rowid", msgCnt);
    while (rows.next()) {
      // The skip comes after the query has applied msgCnt, so a call for 20 that meets the
      // reference message hands out at most 19.
      if (rows.int64("msgId") == refMsgId) continue;
      NRMsgSideFlags flags;
      auto pm = readMessageRow(rows, &flags);
      buildMsgAdditionalData(*db, *pm->message(), pm->message()->messageId(), flags, kSessionPageParam, key);
      // Must run before the move below, which empties pm. The order in which groups first appear,
      // newest message first, becomes the order of the accounts in retSimpleAcctList.
      if (std::find(groups.begin(), groups.end(), pm->groupId()) == groups.end()) groups.push_back(pm->groupId());
      messages->push_back(std::move(pm));
    }
  }
  {
    // These rows are written by savePrivateMsgForMainPage; saving a conversation ignores its user
    // list. A partner absent from the main page therefore gives an empty list here.
    Query rows(*db, privateMsgTable(*db, kPrivateUser), Predicate().equals("accountId", key), "rowid");
    while (rows.next()) users->push_back(readPrivateUser(rows));
  }
  // Only groups seen in the messages just loaded are looked up, so accounts of older groups arrive
  // with the page that holds their messages.
  for (const auto group : groups) {
    auto list = NRMakeList<std::shared_ptr<NRDataSimpleAccount>>();
    // The group id is cast to its signed stored form before the comparison. Compared as unsigned,
    // a group such as 4,000,000,000 would never match its row, which holds -294,967,296.
    Predicate where;
    where.equals("sessionId", key).equals("groupId", std::int64_t{static_cast<std::int32_t>(group)});
    Query rows(*db, privateMsgTable(*db, kSimpleAcct), where, "rowid");
    while (rows.next()) {
      auto a = storage::readAccountColumns(rows);
      a->setGroupId(static_cast<std::int32_t>(rows.int64("groupId")));
      list->push_back(std::move(a));
    }
    // Copies the pointers before the list is moved into byGroup, so the flat list and the
    // dictionary share the same account objects. A group without accounts still gets an empty
    // entry.
    accounts->insert(accounts->end(), list->begin(), list->end());
    byGroup[group] = std::move(list);
  }
  const int result = tx.commit();
  if (result != kNRStoreOk) return result;
  if (retMsgList) *retMsgList = std::move(messages);
  if (retPrivateUserList) *retPrivateUserList = std::move(users);
  if (retSimpleAcctList) *retSimpleAcctList = std::move(accounts);
  // Merges into the caller's dictionary: groups of this page are replaced and others stay, so a
  // caller can collect several pages in one dictionary.
  if (simpleAcctDict) {
    for (auto& [group, list] : byGroup) (*simpleAcctDict)[group] = std::move(list);
  }
  return kNRStoreOk;
}

int NRPersistentStoreForPrivateMsg::savePrivateMsgForSessionPage(
    const std::string& sessionId, const std::vector<std::shared_ptr<NRDataPrivateMessage>>& msgList,
    const std::vector<std::shared_ptr<NRDataPrivateUser>>& /*userList*/,
    const std::vector<std::shared_ptr<NRDataSimpleAccount>>& simpleAcctList) {
  std::lock_guard guard(subStoreLock());
  auto db = persistentStoreCoordinator();
  if (!db) return kNRStoreErrorNoStore;
  const std::string key = sessionKey(sessionId);

  // The removal and the new rows commit together: a failure or a crash in
  // between keeps the conversation as it was.
  storage::Transaction tx(*db);
  // This call takes subStoreLock again and opens a transaction inside tx, so both have to allow
  // nesting on one thread. It must come before the inserts, or it would delete the new rows as
  // well.
  removeAllRecordsForSessionPage(key);
  NRMsgAdditionalData side;
  {
    RowWriter row(*db, privateMsgTable(*db, kSessionPage));
    for (const auto& pm : msgList) {
      if (!pm) continue;
      // True keeps the local lists too, which the main page leaves out.
      if (pm->message()) collectSideData(side, *pm->message(), true);
      // Every row of the conversation carries its key, whatever the box.
      writeMessageRow(row, "sessionId", key, *pm);
      row.insert();
    }
  }
  // Saved under the folded key, the same one the load and the removal pass; a raw session id here
  // would leave the side data out of their reach.
  saveMsgAdditionalData(*db, side, kSessionPageParam, key);
  {
    RowWriter row(*db, privateMsgTable(*db, kSimpleAcct));
    for (const auto& a : simpleAcctList) {
      if (!a) continue;
      writePartnerAccountColumns(row, *a);
      // The session key and the group id together are what the load selects by, so both are set on
      // each account row.
      row.setText("sessionId", key).setInt("groupId", a->groupId()).insert();
    }
  }
  return tx.commit();
}

int NRPersistentStoreForPrivateMsg::removeRecordForMainPage(const std::string& accountId) {
  std::lock_guard guard(subStoreLock());
  auto db = persistentStoreCoordinator();
  if (!db) return kNRStoreErrorNoStore;

  storage::Transaction tx(*db);
  storage::deleteRows(*db, privateMsgTable(*db, kMainPage), Predicate().equals("accountId", accountId));
  storage::deleteRows(*db, privateMsgTable(*db, kPrivateUser), Predicate().equals("accountId", accountId));
  return tx.commit();
}

// Clears the messages, side data and group accounts of one conversation. The main page list, the
// PrivateUser row and the session mode stay, so saving a conversation, which calls this first,
// does not reset its mode.
int NRPersistentStoreForPrivateMsg::removeAllRecordsForSessionPage(const std::string& sessionId) {
  std::lock_guard guard(subStoreLock());
  auto db = persistentStoreCoordinator();
  if (!db) return kNRStoreErrorNoStore;
  const std::string key = sessionKey(sessionId);

  storage::Transaction tx(*db);
  storage::deleteRows(*db, privateMsgTable(*db, kSessionPage), Predicate().equals("sessionId", key));
  deleteAdditionalDataForMsg(*db, kSessionPageParam, key);
  storage::deleteRows(*db, privateMsgTable(*db, kSimpleAcct), Predicate().equals("sessionId", key));
  return tx.commit();
}

int NRPersistentStoreForPrivateMsg::savePrivateMsgSessionMode(const std::string& sessionId,
                                                              const NRDataPrivateMsgSessionMode& mode) {
  std::lock_guard guard(subStoreLock());
  auto db = persistentStoreCoordinator();
  if (!db) return kNRStoreErrorNoStore;
  const std::string key = sessionKey(sessionId);

  storage::Transaction tx(*db);
  storage::deleteRows(*db, privateMsgTable(*db, kSessionMode), Predicate().equals("sessionId", key));
  // The old row is already gone, so a mode of 0 with no text or empty text simply leaves no row.
  // Mode 0 with the text "hi", or mode 1 without text, is written.
  if (!mode.textContent().value_or(std::string()).empty() || mode.sessionMode() != 0) {
    RowWriter row(*db, privateMsgTable(*db, kSessionMode));
    row.setText("sessionId", key)
        .setText("textContent", mode.textContent())
        .setInt("sessionMode", mode.sessionMode())
        .insert();
  }
  return tx.commit();
}

int NRPersistentStoreForPrivateMsg::loadPrivateMsgSessionMode(
    const std::string& sessionId, std::shared_ptr<NRDataPrivateMsgSessionMode>* retMode) {
  std::lock_guard guard(subStoreLock());
  auto db = persistentStoreCoordinator();
  if (!db) return kNRStoreErrorNoStore;

  storage::Transaction tx(*db);
  std::shared_ptr<NRDataPrivateMsgSessionMode> mode;
  {
    Query rows(*db, privateMsgTable(*db, kSessionMode), Predicate().equals("sessionId", sessionKey(sessionId)),
               "rowid");
    // One row is enough, because each save deletes the conversation's row before it inserts
    // another.
    if (rows.next()) {
      mode = std::make_shared<NRDataPrivateMsgSessionMode>();
      mode->setTextContent(rows.text("textContent"));
      mode->setSessionMode(static_cast<std::uint8_t>(rows.int64("sessionMode")));
    }
  }
  const int result = tx.commit();
  if (result != kNRStoreOk) return result;
  // With no row the result is kNRStoreOk and a null mode, which also replaces whatever the
  // caller's pointer held. Saving mode 0 with empty text therefore reads back as null, so callers
  // must check the pointer as well as the result.
  if (retMode) *retMode = std::move(mode);
  return kNRStoreOk;
}
