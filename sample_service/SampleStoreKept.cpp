// What the accounts keep and set: favourites, relations, subscribed topics,
// settings and flags, marks on other accounts, muted reminders, chat forbids,
// reports, profile values, head pictures, search words, micro-group members
// and the home timeline's own groups.
#include "SampleStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "SampleStoreSql.h"

namespace sample {

using namespace storesql;

// ---- What the accounts keep ----

bool SampleStore::keepMessage(const std::string& account, std::int64_t messageId, std::int32_t time) {
  // The lock is held until sqlite3_changes is read below: that count belongs to the connection, so
  // another write on db_ in between would replace it. The mutex is recursive, so a thread that
  // already holds it can call in here.
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "INSERT OR IGNORE INTO kept_messages(account, message_id, time) VALUES (?, ?, ?)");
  s.bind(lowered(account)).bind(messageId).bind(std::int64_t{time}).step();
  // A row passed over by OR IGNORE counts as no change, so this is true only when the favourite is
  // new. A repeated call answers false and leaves the first time as it was, and with it the
  // favourite's place in keptMessages.
  return sqlite3_changes(db_) > 0;
}

// True only when a row was there to delete, so taking back a favourite twice answers true, then
// false.
bool SampleStore::unkeepMessage(const std::string& account, std::int64_t messageId) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "DELETE FROM kept_messages WHERE account = ? AND message_id = ?");
  s.bind(lowered(account)).bind(messageId).step();
  return sqlite3_changes(db_) > 0;
}

// Looks at the favourite's own row alone, without the join and the reading condition that
// keptMessages and countKept put on the message.
bool SampleStore::isKept(const std::string& account, std::int64_t messageId) {
  const Reading r(*this);
  Statement s(r.db(), "SELECT 1 FROM kept_messages WHERE account = ? AND message_id = ?");
  s.bind(lowered(account)).bind(messageId);
  return s.step();
}

std::vector<SampleStore::KeptMessage> SampleStore::keptMessages(const std::string& account,
                                                                const std::optional<KeptCursor>& after, int limit) {
  const Reading r(*this);
  // Favourites whose message was deleted are not listed (nor counted).
  std::string sql = "SELECT k.time, " + prefixedColumns(kMessageColumns, "m");
  sql += " FROM kept_messages k JOIN messages m ON m.id = k.message_id WHERE k.account = ?" + readableCondition("m");
  // Goes on after the last favourite of the page before, by time and then message id, in the same
  // order as the sort below. After the cursor (time 100, id 7) come the favourites of time 100
  // with ids under 7, then those of earlier times. As the place is a value and not an offset,
  // favourites added meanwhile at the top do not shift the next page.
  if (after) sql += " AND (k.time < ? OR (k.time = ? AND k.message_id < ?))";
  sql += " ORDER BY k.time DESC, k.message_id DESC LIMIT ?";
  Statement s(r.db(), sql);
  s.bind(lowered(account));
  // Values are bound in the order of the question marks in the text: the account, those of
  // readableCondition, the cursor's three, the limit. A condition moved in the SQL has to move
  // here too.
  bindReader(s);
  if (after) s.bind(std::int64_t{after->time}).bind(std::int64_t{after->time}).bind(after->id);
  // The page is held between 1 and 200 rows: a limit of 0 or less reads 1, a limit of 500 reads
  // 200. A negative LIMIT would mean no limit at all to SQLite.
  s.bind(std::int64_t{std::max(1, std::min(limit, 200))});
  std::vector<KeptMessage> out;
  while (s.step()) {
    KeptMessage k;
    k.keptTime = static_cast<std::int32_t>(s.number(0));
    // The favourite's time is column 0, so the message's columns begin at 1.
    k.message = readMessage(s, 1);
    out.push_back(std::move(k));
  }
  return out;
}

// Uses the same join and reading condition as keptMessages, so that the total agrees with what
// paging through the list gives. A change to one of the two belongs in the other as well.
int SampleStore::countKept(const std::string& account) {
  const Reading r(*this);
  Statement s(r.db(), "SELECT COUNT(*) FROM kept_messages k JOIN messages m ON m.id = k.message_id WHERE k.account = ?" +
                       readableCondition("m"));
  s.bind(lowered(account));
  bindReader(s);
  s.step();
  return static_cast<int>(s.number(0));
}

// Both ids are stored in lower case, and the triggers on follows copy them into follower_counts
// and following_counts, so the counts are keyed in lower case too.
bool SampleStore::follow(const std::string& follower, const std::string& followed, std::int32_t time) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  // OR IGNORE matters to the counts: an ignored row fires no insert trigger, so following again
  // adds nothing. OR REPLACE would not do here, as SQLite fires delete triggers for the replaced
  // row only when recursive_triggers is on; the counts could then go up without having gone down.
  Statement s(db_, "INSERT OR IGNORE INTO follows(follower, followed, time) VALUES (?, ?, ?)");
  s.bind(lowered(follower)).bind(lowered(followed)).bind(std::int64_t{time}).step();
  return sqlite3_changes(db_) > 0;
}

// The delete triggers take one off both counts for the row removed. When no row matches, no
// trigger fires and the counts stay as they are.
bool SampleStore::unfollow(const std::string& follower, const std::string& followed) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "DELETE FROM follows WHERE follower = ? AND followed = ?");
  s.bind(lowered(follower)).bind(lowered(followed)).step();
  return sqlite3_changes(db_) > 0;
}

bool SampleStore::follows(const std::string& follower, const std::string& followed) {
  const Reading r(*this);
  Statement s(r.db(), "SELECT 1 FROM follows WHERE follower = ? AND followed = ?");
  s.bind(lowered(follower)).bind(lowered(followed));
  return s.step();
}

// The newest follow comes first, and the rowid orders those of equal time so that pages do not
// overlap through ties. Pages go by offset here, unlike the favourites' cursor, so a follow made
// between two calls moves the rows along by one.
std::vector<AccountRow> SampleStore::followers(const std::string& account, int offset, int limit) {
  const Reading r(*this);
  // INDEXED BY makes SQLite refuse the statement when that index is gone or unusable, so
  // follows_followed_time cannot be dropped or renamed without changing this. The index holds the
  // followed account, then the time, and is read backwards for the order wanted. The relations
  // hold lowered ids while accounts may hold capitals, hence the NOCASE join.
  Statement s(r.db(), "SELECT " + prefixedColumns(kAccountColumns, "a") +
                       " FROM follows AS f INDEXED BY follows_followed_time JOIN accounts a ON a.id = f.follower "
                       "COLLATE NOCASE WHERE f.followed = ? ORDER BY f.time DESC, f.rowid DESC LIMIT ? OFFSET ?");
  s.bind(lowered(account)).bind(std::int64_t{std::max(1, std::min(limit, 200))}).bind(std::int64_t{std::max(0, offset)});
  std::vector<AccountRow> out;
  while (s.step()) out.push_back(readAccount(s));
  return out;
}

std::vector<AccountRow> SampleStore::following(const std::string& account, int offset, int limit) {
  const Reading r(*this);
  // The mirror of followers: the range is that of the follower, so it needs the index that begins
  // with that column, and the join goes to the followed account.
  Statement s(r.db(), "SELECT " + prefixedColumns(kAccountColumns, "a") +
                       " FROM follows AS f INDEXED BY follows_follower_time JOIN accounts a ON a.id = f.followed "
                       "COLLATE NOCASE WHERE f.follower = ? ORDER BY f.time DESC, f.rowid DESC LIMIT ? OFFSET ?");
  s.bind(lowered(account)).bind(std::int64_t{std::max(1, std::min(limit, 200))}).bind(std::int64_t{std::max(0, offset)});
  std::vector<AccountRow> out;
  while (s.step()) out.push_back(readAccount(s));
  return out;
}

// The counts are kept by the follows' triggers: one row read, however many
// accounts are followed.
int SampleStore::countFollowers(const std::string& account) {
  const Reading r(*this);
  Statement s(r.db(), "SELECT followers FROM follower_counts WHERE account = ?");
  s.bind(lowered(account));
  // The row first appears with the first follower and stays at 0 after the last one leaves, so no
  // row and a row of 0 both answer 0. Two follows and one unfollow take it through 1, 2 and 1.
  return s.step() ? static_cast<int>(s.number(0)) : 0;
}

int SampleStore::countFollowing(const std::string& account) {
  const Reading r(*this);
  Statement s(r.db(), "SELECT following FROM following_counts WHERE account = ?");
  s.bind(lowered(account));
  // An account that has followed nobody has no row here, which reads as 0.
  return s.step() ? static_cast<int>(s.number(0)) : 0;
}

bool SampleStore::keepTopic(const std::string& account, std::int64_t topicId, std::int32_t time) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  // Subscribing again leaves the first time in place, so the topic does not move up in keptTopics.
  Statement s(db_, "INSERT OR IGNORE INTO kept_topics(account, topic_id, time) VALUES (?, ?, ?)");
  s.bind(lowered(account)).bind(topicId).bind(std::int64_t{time}).step();
  return sqlite3_changes(db_) > 0;
}

bool SampleStore::unkeepTopic(const std::string& account, std::int64_t topicId) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "DELETE FROM kept_topics WHERE account = ? AND topic_id = ?");
  s.bind(lowered(account)).bind(topicId).step();
  return sqlite3_changes(db_) > 0;
}

bool SampleStore::isTopicKept(const std::string& account, std::int64_t topicId) {
  const Reading r(*this);
  Statement s(r.db(), "SELECT 1 FROM kept_topics WHERE account = ? AND topic_id = ?");
  s.bind(lowered(account)).bind(topicId);
  return s.step();
}

std::vector<SampleStore::KeptTopic> SampleStore::keptTopics(const std::string& account,
                                                            const std::optional<KeptCursor>& after, int limit) {
  const Reading r(*this);
  std::string sql =
      "SELECT k.time, t.id, t.name, t.summary, t.picture FROM kept_topics k JOIN topics t ON t.id = k.topic_id "
      "WHERE k.account = ?";
  // The same cursor as for favourites, with the topic's id in its id field: it has to be made from
  // the last topic of the page before, not from a message.
  if (after) sql += " AND (k.time < ? OR (k.time = ? AND k.topic_id < ?))";
  sql += " ORDER BY k.time DESC, k.topic_id DESC LIMIT ?";
  Statement s(r.db(), sql);
  s.bind(lowered(account));
  if (after) s.bind(std::int64_t{after->time}).bind(std::int64_t{after->time}).bind(after->id);
  s.bind(std::int64_t{std::max(1, std::min(limit, 200))});
  std::vector<KeptTopic> out;
  while (s.step())
    out.push_back({{s.number(1), s.text(2), s.text(3), s.text(4)}, static_cast<std::int32_t>(s.number(0))});
  return out;
}

int SampleStore::countKeptTopics(const std::string& account) {
  const Reading r(*this);
  // The join leaves out subscriptions whose topic has no row, as the list does.
  Statement s(r.db(), "SELECT COUNT(*) FROM kept_topics k JOIN topics t ON t.id = k.topic_id WHERE k.account = ?");
  s.bind(lowered(account)).step();
  return static_cast<int>(s.number(0));
}

int SampleStore::countFollowersSince(const std::string& account, std::int32_t since) {
  const Reading r(*this);
  // The inner LIMIT stops the scan at unreadScanRows_, so the cost stays bounded however many
  // followers came: with a bound of 100, 250 new followers answer 100. The comparison is strict,
  // so a follow made exactly at `since` is not counted.
  Statement s(r.db(), "SELECT COUNT(*) FROM (SELECT 1 FROM follows INDEXED BY follows_followed_time WHERE followed = ? AND "
                      "time > ? LIMIT ?)");
  s.bind(lowered(account)).bind(std::int64_t{since}).bind(std::int64_t{unreadScanRows_}).step();
  return static_cast<int>(s.number(0));
}

// ---- What an account changes of its own settings and marks ----

namespace {
// A table's name cannot be bound as a value, so the mark methods join `kind` into their SQL text.
// They call this first and throw on other names; a new kind of mark needs its table and its name
// here.
bool markTable(const std::string& kind) { return kind == "black_list" || kind == "praises"; }
}  // namespace

SampleStore::UserSettings SampleStore::userSettings(const std::string& account) {
  const Reading r(*this);
  UserSettings out;
  Statement t(r.db(), "SELECT timestamp FROM user_settings WHERE account = ?");
  t.bind(lowered(account));
  // Without a row the timestamp keeps the default of UserSettings, and without values the map
  // stays empty, so an account that set nothing is no error.
  if (t.step()) out.timestamp = t.number(0);
  Statement v(r.db(), "SELECT key, value FROM user_setting_values WHERE account = ? ORDER BY key");
  v.bind(lowered(account));
  while (v.step()) out.values[v.text(0)] = v.text(1);
  return out;
}

void SampleStore::setUserSettings(const std::string& account, const UserSettings& settings) {
  // The timestamp and the values change together: a failure after the DELETE would otherwise leave
  // the account with its old values gone and the new ones only partly written.
  transaction([&] {
    const std::string id = lowered(account);
    Statement t(db_, "INSERT OR REPLACE INTO user_settings(account, timestamp) VALUES (?, ?)");
    t.bind(id).bind(settings.timestamp).step();
    // The given settings replace the whole set. With values for a and b stored and only b given, a
    // is gone afterwards, so a caller changing one setting has to pass the others along. Clearing
    // first also lets the plain INSERT below meet no older row of the same key.
    Statement clear(db_, "DELETE FROM user_setting_values WHERE account = ?");
    clear.bind(id).step();
    for (const auto& [key, value] : settings.values) {
      Statement put(db_, "INSERT INTO user_setting_values(account, key, value) VALUES (?, ?, ?)");
      put.bind(id).bind(key).bind(value).step();
    }
  });
}

std::int64_t SampleStore::userFlag(const std::string& account) {
  const Reading r(*this);
  Statement s(r.db(), "SELECT flag FROM user_flags WHERE account = ?");
  s.bind(lowered(account));
  // An account without a row and one whose flag was set to 0 read the same.
  return s.step() ? s.number(0) : 0;
}

void SampleStore::setUserFlag(const std::string& account, std::int64_t flag) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "INSERT OR REPLACE INTO user_flags(account, flag) VALUES (?, ?)");
  s.bind(lowered(account)).bind(flag).step();
}

bool SampleStore::mark(const std::string& kind, const std::string& account, const std::string& other,
                       std::int32_t time) {
  if (!markTable(kind)) throw std::invalid_argument("sample store: no marks " + kind);
  std::lock_guard<std::recursive_mutex> g(mutex_);
  // Marking again keeps the time of the first mark and answers false. `account` is the one who
  // marks and `other` the one marked; the direction matters, as marked() does not look the other
  // way round.
  Statement s(db_, "INSERT OR IGNORE INTO " + kind + "(account, other, time) VALUES (?, ?, ?)");
  s.bind(lowered(account)).bind(lowered(other)).bind(std::int64_t{time}).step();
  return sqlite3_changes(db_) > 0;
}

bool SampleStore::unmark(const std::string& kind, const std::string& account, const std::string& other) {
  if (!markTable(kind)) throw std::invalid_argument("sample store: no marks " + kind);
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "DELETE FROM " + kind + " WHERE account = ? AND other = ?");
  s.bind(lowered(account)).bind(lowered(other)).step();
  return sqlite3_changes(db_) > 0;
}

bool SampleStore::marked(const std::string& kind, const std::string& account, const std::string& other) {
  if (!markTable(kind)) throw std::invalid_argument("sample store: no marks " + kind);
  const Reading r(*this);
  Statement s(r.db(), "SELECT 1 FROM " + kind + " WHERE account = ? AND other = ?");
  s.bind(lowered(account)).bind(lowered(other));
  return s.step();
}

// Counts from the marked side: how many accounts put this mark on `other`, not how many marks
// `other` has made.
int SampleStore::countMarkedBy(const std::string& kind, const std::string& other) {
  if (!markTable(kind)) throw std::invalid_argument("sample store: no marks " + kind);
  const Reading r(*this);
  Statement s(r.db(), "SELECT COUNT(*) FROM " + kind + " WHERE other = ?");
  s.bind(lowered(other)).step();
  return static_cast<int>(s.number(0));
}

int SampleStore::muteReminders(const std::string& account, const std::vector<std::int64_t>& messageIds,
                               std::int32_t time) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  // One statement takes the whole list: json_each turns the array of ids into rows, and the
  // account and time are repeated for each. The bind order follows the text, so the time comes
  // before the array.
  Statement s(db_,
              "INSERT OR IGNORE INTO muted_reminders(account, message_id, time) SELECT ?, value, ? FROM json_each(?)");
  s.bind(lowered(account)).bind(std::int64_t{time}).bind(idArray(messageIds)).step();
  // Counts the newly muted ones only: for ids 5 and 6 with 5 muted already, the answer is 1.
  return sqlite3_changes(db_);
}

int SampleStore::unmuteReminders(const std::string& account, const std::vector<std::int64_t>& messageIds) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "DELETE FROM muted_reminders WHERE account = ? AND message_id IN (SELECT value FROM json_each(?))");
  s.bind(lowered(account)).bind(idArray(messageIds)).step();
  // The rows really deleted; ids that were not muted add nothing.
  return sqlite3_changes(db_);
}

bool SampleStore::remindersMuted(const std::string& account, std::int64_t messageId) {
  const Reading r(*this);
  Statement s(r.db(), "SELECT 1 FROM muted_reminders WHERE account = ? AND message_id = ?");
  s.bind(lowered(account)).bind(messageId);
  return s.step();
}

bool SampleStore::forbidChat(const std::string& account, const std::string& target, std::int64_t room,
                             std::int32_t time) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  // A forbid with room 0 holds in whatever room chatForbidden is asked about, another number only
  // in that room.
  Statement s(db_, "INSERT OR IGNORE INTO chat_forbids(account, target, room, time) VALUES (?, ?, ?, ?)");
  s.bind(lowered(account)).bind(lowered(target)).bind(room).bind(std::int64_t{time}).step();
  return sqlite3_changes(db_) > 0;
}

bool SampleStore::allowChat(const std::string& account, const std::string& target, std::int64_t room) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  // Takes away the forbid of exactly this room. With forbids for room 0 and room 5, allowing room
  // 5 leaves the one for room 0, and chatForbidden still answers true for room 5.
  Statement s(db_, "DELETE FROM chat_forbids WHERE account = ? AND target = ? AND room = ?");
  s.bind(lowered(account)).bind(lowered(target)).bind(room).step();
  return sqlite3_changes(db_) > 0;
}

bool SampleStore::chatForbidden(const std::string& account, const std::string& target, std::int64_t room) {
  const Reading r(*this);
  // Either the room's own forbid or the one of room 0 is enough. Asked with room 0, both
  // conditions are the same and a forbid for a single room is not found.
  Statement s(r.db(), "SELECT 1 FROM chat_forbids WHERE account = ? AND target = ? AND (room = ? OR room = 0)");
  s.bind(lowered(account)).bind(lowered(target)).bind(room);
  return s.step();
}

std::int64_t SampleStore::putInform(const std::string& account, int type, const std::vector<std::uint8_t>& text,
                                    std::int32_t time) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  // A plain INSERT, so the same report sent twice makes two rows. The text is bound as a blob,
  // which keeps its bytes as given without taking them for UTF-8.
  Statement s(db_, "INSERT INTO informs(account, type, text, time) VALUES (?, ?, ?, ?)");
  s.bind(lowered(account)).bind(std::int64_t{type}).bindBlob(text).bind(std::int64_t{time}).step();
  // The last rowid belongs to the connection, so it is read while the lock still keeps other
  // inserts on db_ out.
  return sqlite3_last_insert_rowid(db_);
}

int SampleStore::countInforms(const std::string& account) {
  const Reading r(*this);
  Statement s(r.db(), "SELECT COUNT(*) FROM informs WHERE account = ?");
  s.bind(lowered(account)).step();
  return static_cast<int>(s.number(0));
}

// ---- Account values -----------------------------------------------------------

std::optional<std::string> SampleStore::value(const std::string& account, const std::string& key) {
  const Reading r(*this);
  Statement s(r.db(), "SELECT value FROM account_values WHERE account = ? AND key = ?");
  s.bind(lowered(account)).bind(key);
  // A key that was not set gives nullopt, which a caller can tell from a value set to empty text.
  if (!s.step()) return std::nullopt;
  return s.text(0);
}

void SampleStore::setValue(const std::string& account, const std::string& key, const std::string& value) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "INSERT OR REPLACE INTO account_values(account, key, value) VALUES (?, ?, ?)");
  s.bind(lowered(account)).bind(key).bind(value).step();
}

void SampleStore::updateProfile(const std::string& account, int gender, const std::string& summary) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  // Accounts are matched without case instead of by lowered id, as their ids keep their capitals.
  // An unknown id changes no row and is not reported. The word index needs no update, as its
  // trigger watches only id and nick.
  Statement s(db_, "UPDATE accounts SET gender = ?, summary = ? WHERE id = ? COLLATE NOCASE");
  s.bind(std::int64_t{gender}).bind(summary).bind(account).step();
}

bool SampleStore::addHead(const std::string& account, const std::string& url, std::int32_t time) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  // OR REPLACE writes a picture already in the history anew with the new time, which moves it up
  // in heads(). The change count covers the inserted row and not the replaced one, so the answer
  // is true for a known picture as well.
  Statement s(db_, "INSERT OR REPLACE INTO head_history(account, url, time) VALUES (?, ?, ?)");
  s.bind(lowered(account)).bind(url).bind(std::int64_t{time}).step();
  return sqlite3_changes(db_) > 0;
}

bool SampleStore::removeHead(const std::string& account, const std::string& url) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "DELETE FROM head_history WHERE account = ? AND url = ?");
  s.bind(lowered(account)).bind(url).step();
  return sqlite3_changes(db_) > 0;
}

std::vector<std::string> SampleStore::keepNewestHeads(const std::string& account, std::size_t count) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  // Keeps the first `count` rows in the order heads() gives and deletes the rest. With pictures of
  // times 10, 20 and 30 and a count of 2, the one of time 10 goes; a count of 0 clears the
  // history. ?1 stands in two places but is bound once.
  Statement s(db_,
              "DELETE FROM head_history WHERE account = ?1 AND url NOT IN (SELECT url FROM head_history WHERE "
              "account = ?1 ORDER BY time DESC, rowid DESC LIMIT ?2) RETURNING url");
  s.bind(lowered(account)).bind(static_cast<std::int64_t>(count));
  // RETURNING hands back the urls just deleted, so the caller learns which pictures left the
  // history. SQLite promises no order for them.
  std::vector<std::string> out;
  while (s.step()) out.push_back(s.text(0));
  return out;
}

std::vector<std::string> SampleStore::heads(const std::string& account) {
  const Reading r(*this);
  Statement s(r.db(), "SELECT url FROM head_history WHERE account = ? ORDER BY time DESC, rowid DESC");
  s.bind(lowered(account));
  std::vector<std::string> out;
  while (s.step()) out.push_back(s.text(0));
  return out;
}

bool SampleStore::keepSearchWord(const std::string& account, const std::string& keyword, std::int32_t time) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  // A repeated search takes the new time and so comes to the front of searchWords; this too
  // answers true for a word already kept.
  Statement s(db_, "INSERT OR REPLACE INTO search_records(account, keyword, time) VALUES (?, ?, ?)");
  s.bind(lowered(account)).bind(keyword).bind(std::int64_t{time}).step();
  return sqlite3_changes(db_) > 0;
}

bool SampleStore::dropSearchWord(const std::string& account, const std::string& keyword) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "DELETE FROM search_records WHERE account = ? AND keyword = ?");
  s.bind(lowered(account)).bind(keyword).step();
  return sqlite3_changes(db_) > 0;
}

std::vector<std::pair<std::string, std::int32_t>> SampleStore::searchWords(const std::string& account, int offset,
                                                                          int limit) {
  const Reading r(*this);
  // The keyword orders words of equal time, so that the pages by offset stay the same from call to
  // call.
  Statement s(r.db(), "SELECT keyword, time FROM search_records WHERE account = ? ORDER BY time DESC, keyword LIMIT ? OFFSET ?");
  s.bind(lowered(account)).bind(std::int64_t{std::max(1, std::min(limit, 200))}).bind(std::int64_t{std::max(0, offset)});
  std::vector<std::pair<std::string, std::int32_t>> out;
  while (s.step()) out.emplace_back(s.text(0), static_cast<std::int32_t>(s.number(1)));
  return out;
}

int SampleStore::countSearchWords(const std::string& account) {
  const Reading r(*this);
  Statement s(r.db(), "SELECT COUNT(*) FROM search_records WHERE account = ?");
  s.bind(lowered(account)).step();
  return static_cast<int>(s.number(0));
}

void SampleStore::addGroupMember(std::int64_t group, const std::string& account, int role, std::int32_t time) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  // A member already in the group keeps its role and time: this call does not change a role.
  Statement s(db_, "INSERT OR IGNORE INTO group_members(wq_id, account, role, time) VALUES (?, ?, ?, ?)");
  s.bind(group).bind(lowered(account)).bind(std::int64_t{role}).bind(std::int64_t{time}).step();
}

bool SampleStore::isGroupMember(std::int64_t group, const std::string& account) {
  const Reading r(*this);
  Statement s(r.db(), "SELECT 1 FROM group_members WHERE wq_id = ? AND account = ?");
  s.bind(group).bind(lowered(account));
  return s.step();
}

std::vector<NamedRow> SampleStore::groupsOf(const std::string& account) {
  const Reading r(*this);
  // The join leaves out memberships whose group has no row of its own.
  Statement s(r.db(),
              "SELECT g.id, g.name, g.summary, g.picture FROM groups g JOIN group_members m ON m.wq_id = g.id "
              "WHERE m.account = ? ORDER BY g.id");
  s.bind(lowered(account));
  std::vector<NamedRow> out;
  while (s.step()) out.push_back({s.number(0), s.text(1), s.text(2), s.text(3)});
  return out;
}

std::vector<SampleStore::Member> SampleStore::groupMembers(std::int64_t group) {
  const Reading r(*this);
  // Higher role numbers come first, then those who joined earlier, then the lower account number.
  // The role and time stand before the account's columns and shift them by two.
  Statement s(r.db(), "SELECT m.role, m.time, " + prefixedColumns(kAccountColumns, "a") +
                       " FROM group_members m JOIN accounts a ON a.id = m.account COLLATE NOCASE WHERE m.wq_id = ? "
                       "ORDER BY m.role DESC, m.time, a.uin");
  s.bind(group);
  std::vector<Member> out;
  while (s.step()) {
    Member m;
    m.role = static_cast<int>(s.number(0));
    m.time = static_cast<std::int32_t>(s.number(1));
    // readAccount reads from column 0: read the account columns by hand.
    m.account.id = s.text(2);
    m.account.nick = s.text(3);
    // These numbers are the place in kAccountColumns plus 2, so the gender, at place 4 counted
    // from 0, is read at 5? The column before it, 4, is not read here. A change to the order of
    // kAccountColumns has to be followed here by hand.
    m.account.gender = static_cast<int>(s.number(5));
    m.account.vip = static_cast<int>(s.number(6));
    m.account.summary = s.text(7);
    m.account.city = s.text(8);
    m.account.uin = s.number(9);
    m.account.lat = s.number(10);
    m.account.lon = s.number(11);
    out.push_back(std::move(m));
  }
  return out;
}

void SampleStore::putTimelineGroup(const std::string& owner, std::int64_t id, const std::string& name,
                                   const std::vector<std::string>& members) {
  // Held over the group and its members, so that no other writer taking this mutex comes between
  // them.
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "INSERT OR REPLACE INTO timeline_groups(owner, id, name) VALUES (?, ?, ?)");
  s.bind(lowered(owner)).bind(id).bind(name).step();
  for (const auto& m : members) {
    // Members are stored lowered, so a name given twice with different capitals becomes the same
    // row, and OR IGNORE passes over the second.
    Statement add(db_, "INSERT OR IGNORE INTO timeline_group_members(owner, group_id, account) VALUES (?, ?, ?)");
    add.bind(lowered(owner)).bind(id).bind(lowered(m)).step();
  }
}

std::vector<NamedRow> SampleStore::timelineGroups(const std::string& owner) {
  const Reading r(*this);
  Statement s(r.db(), "SELECT id, name FROM timeline_groups WHERE owner = ? ORDER BY id");
  s.bind(lowered(owner));
  std::vector<NamedRow> out;
  while (s.step()) out.push_back({s.number(0), s.text(1), "", ""});
  return out;
}

std::vector<std::string> SampleStore::timelineGroupMembers(const std::string& owner, std::int64_t group) {
  const Reading r(*this);
  // Gives the lowered ids and not account rows. An unknown group and one without members both give
  // an empty list.
  Statement s(r.db(), "SELECT account FROM timeline_group_members WHERE owner = ? AND group_id = ? ORDER BY account");
  s.bind(lowered(owner)).bind(group);
  std::vector<std::string> out;
  while (s.step()) out.push_back(s.text(0));
  return out;
}

}  // namespace sample
