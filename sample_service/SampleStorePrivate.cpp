// The store's private messages: conversations, their partners, what an
// account deletes of them, and the pictures and voice clips they carry.
#include "SampleStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "SampleStoreSql.h"

namespace sample {

using namespace storesql;

// An id of 0 leaves the id to SQLite; another value is kept as given. The insert also fires
// private_partners_put, which raises the conversation rows of both sides (one row when sender and
// receiver are the same), so no caller has to update private_partners after a send.
std::int64_t SampleStore::putPrivate(const PrivateRow& p) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, p.id != 0 ? "INSERT INTO private_messages(id, time, sender, receiver, content) VALUES (?, ?, ?, ?, ?)"
                               : "INSERT INTO private_messages(time, sender, receiver, content) VALUES (?, ?, ?, ?)");
  if (p.id != 0) s.bind(p.id);
  s.bind(std::int64_t{p.time}).bind(p.from).bind(p.to).bind(p.content).step();
  // Read under the same lock as the insert, so another thread's insert through this method cannot
  // come between. The trigger's own inserts do not show here: SQLite restores the value when a
  // trigger ends.
  return sqlite3_last_insert_rowid(db_);
}

namespace storesql {

// Each account's conversations, kept by a trigger as private messages are
// sent: the partner, its newest message the account sees and how many it
// sees (what the account hides is taken out as it hides it). A page of
// conversations reads its own rows; a conversation reads its pages through
// the index of its two directions.
const char* const kConversationSchema = R"SQL(
CREATE TABLE IF NOT EXISTS private_partners(account TEXT NOT NULL, partner TEXT NOT NULL, last_id INTEGER NOT NULL,
  messages INTEGER NOT NULL, PRIMARY KEY(account, partner)) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS private_partners_last ON private_partners(account, last_id);
CREATE TRIGGER IF NOT EXISTS private_partners_put AFTER INSERT ON private_messages BEGIN
  INSERT INTO private_partners(account, partner, last_id, messages) VALUES (lower(new.sender), lower(new.receiver),
    new.id, 1) ON CONFLICT(account, partner) DO UPDATE SET last_id = max(last_id, excluded.last_id),
    messages = messages + 1;
  INSERT INTO private_partners(account, partner, last_id, messages) SELECT lower(new.receiver), lower(new.sender),
    new.id, 1 WHERE lower(new.receiver) != lower(new.sender) ON CONFLICT(account, partner) DO UPDATE SET
    last_id = max(last_id, excluded.last_id), messages = messages + 1;
END;
CREATE INDEX IF NOT EXISTS private_pair ON private_messages(sender COLLATE NOCASE, receiver COLLATE NOCASE, id);
)SQL";

}  // namespace storesql

namespace {

// The pair's conversation as `account` sees it, counted again (after it hid some).
void recountConversation(sqlite3* db, const std::string& account, const std::string& partner) {
  // The numbered parameters let this text stand twice in the UPDATE below while account and
  // partner are bound once. Swapping ?1 and ?2 would count what the partner sees, since the hidden
  // rows are looked up for ?1.
  const std::string visible =
      " FROM private_messages WHERE ((sender = ?1 COLLATE NOCASE AND receiver = ?2 COLLATE NOCASE) OR (sender = ?2 "
      "COLLATE NOCASE AND receiver = ?1 COLLATE NOCASE)) AND id NOT IN (SELECT private_id FROM private_hidden WHERE "
      "account = lower(?1))";
  // With no visible message left, MAX(id) is NULL, which the NOT NULL last_id would refuse;
  // COALESCE makes it 0 and the count is 0 too.
  Statement s(db, "UPDATE private_partners SET last_id = (SELECT COALESCE(MAX(id), 0)" + visible +
                      "), messages = (SELECT COUNT(*)" + visible + ") WHERE account = lower(?1) AND partner = lower(?2)");
  s.bind(account).bind(partner).step();
  // Runs after the update, whose fresh count decides whether the row goes: a conversation hidden
  // whole leaves the account's list.
  Statement gone(db, "DELETE FROM private_partners WHERE account = lower(?) AND partner = lower(?) AND messages = 0");
  gone.bind(account).bind(partner).step();
}

}  // namespace

void SampleStore::buildConversations() {
  onceInTransaction("private-partners-kept", [&] {
    // Emptied first, so that rows the trigger has already counted are not mixed with the recount.
    exec(db_, "DELETE FROM private_partners");
    // Both directions of each pair, with UNION dropping repeats: messages from A to B and back
    // give (a, b) and (b, a) once each, and a message to oneself gives a single (a, a).
    Statement pairs(db_,
                    "SELECT DISTINCT lower(sender), lower(receiver) FROM private_messages UNION SELECT lower(receiver), "
                    "lower(sender) FROM private_messages");
    std::vector<std::pair<std::string, std::string>> found;
    while (pairs.step()) found.emplace_back(pairs.text(0), pairs.text(1));
    for (const auto& [account, partner] : found) {
      // recountConversation only updates a row that exists, so an empty one is put first. The
      // zeros are overwritten, or the row is deleted when the account has hidden the whole
      // conversation.
      Statement put(db_, "INSERT OR IGNORE INTO private_partners(account, partner, last_id, messages) VALUES (?, ?, 0, 0)");
      put.bind(account).bind(partner).step();
      recountConversation(db_, account, partner);
    }
  });
}

// Newest first: each direction's page through private_pair, merged.
std::vector<PrivateRow> SampleStore::conversation(const std::string& a, const std::string& b, const Page& page) {
  const Reading r(*this);
  // Between 1 and 200 rows: a limit of 0 reads 1, a limit of 500 reads 200.
  const std::int64_t limit = std::max(1, std::min(page.limit, 200));
  std::string sql =
      "SELECT id, time, sender, receiver, content FROM private_messages INDEXED BY private_pair WHERE sender = ? COLLATE "
      "NOCASE AND receiver = ? COLLATE NOCASE AND id NOT IN (SELECT private_id FROM private_hidden WHERE account = ?)";
  if (page.before) sql += " AND id < ?";
  sql += " ORDER BY id DESC LIMIT ?";
  Statement s(r.db(), sql);
  std::vector<PrivateRow> out;
  // Each direction reads up to the full limit, since the newest rows may all come from one side.
  // With a limit of 2, ids 9 and 7 from one side and 8 and 3 from the other sort to 9, 8, 7, 3 and
  // are cut to 9, 8.
  for (const auto& [from, to] : {std::pair{a, b}, std::pair{b, a}}) {
    s.reset();
    // The hidden rows are those of `a` in both rounds, so `a` must be the account that is reading.
    s.bind(from).bind(to).bind(lowered(a));
    // Bound in the order the SQL was put together: the optional key comes before the limit.
    if (page.before) s.bind(*page.before);
    s.bind(limit);
    while (s.step()) out.push_back({s.number(0), static_cast<std::int32_t>(s.number(1)), s.text(2), s.text(3), s.text(4)});
    // In a conversation with oneself the second direction would return the same rows again.
    if (lowered(a) == lowered(b)) break;
  }
  std::sort(out.begin(), out.end(), [](const PrivateRow& x, const PrivateRow& y) { return x.id > y.id; });
  if (out.size() > static_cast<std::size_t>(limit)) out.resize(static_cast<std::size_t>(limit));
  return out;
}

int SampleStore::countConversation(const std::string& account, const std::string& partner) {
  const Reading r(*this);
  Statement s(r.db(), "SELECT messages FROM private_partners WHERE account = ? AND partner = ?");
  // These columns hold lowered names and are compared without NOCASE, so both names are lowered
  // here.
  s.bind(lowered(account)).bind(lowered(partner));
  return s.step() ? static_cast<int>(s.number(0)) : 0;
}

// `before` is the last_id of the last conversation already shown, not a partner. With last ids 40,
// 31 and 12 and a limit of 2, the first page holds 40 and 31, and `before` 31 then gives 12.
std::vector<std::string> SampleStore::partners(const std::string& account, std::optional<std::int64_t> before,
                                               int limit) {
  const Reading r(*this);
  Statement s(r.db(), std::string("SELECT partner FROM private_partners INDEXED BY private_partners_last WHERE account = ? "
                                  "AND last_id > 0") + (before ? " AND last_id < ?" : "") + " ORDER BY last_id DESC LIMIT ?");
  s.bind(lowered(account));
  if (before) s.bind(*before);
  s.bind(std::int64_t{std::max(1, limit)});
  std::vector<std::string> out;
  while (s.step()) out.push_back(s.text(0));
  return out;
}

// An empty `ids` hides the whole conversation. Listed ids that belong to other conversations are
// passed over, because the pair condition applies in both cases. The result counts only messages
// newly hidden.
int SampleStore::deletePrivate(const std::string& account, const std::string& partner,
                               const std::vector<std::int64_t>& ids) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  const std::string party =
      "((sender = ?1 COLLATE NOCASE AND receiver = ?2 COLLATE NOCASE) OR "
      "(sender = ?2 COLLATE NOCASE AND receiver = ?1 COLLATE NOCASE))";
  // The messages stay for the partner: the account's deletion hides them
  // from the account's own views only.
  const std::string hide = "INSERT OR IGNORE INTO private_hidden(account, private_id) SELECT ?3, id FROM private_messages "
                           "WHERE " + party;
  int hidden = 0;
  atomically(db_, "hide_private", [&] {
    if (ids.empty()) {
      Statement s(db_, hide);
      s.bind(account).bind(partner).bind(lowered(account)).step();
    } else {
      // The listed ids go in as one array: one statement, each listed
      // message found by its key, however long the list.
      Statement s(db_, hide + " AND id IN (SELECT value FROM json_each(?4))");
      s.bind(account).bind(partner).bind(lowered(account)).bind(idArray(ids)).step();
    }
    // Must be read before the recount, whose UPDATE and DELETE would replace the figure. Rows
    // skipped by OR IGNORE are not in it, so when nothing new was hidden the recount is left out.
    // Only the account's own row is recounted; the partner's view has not changed.
    hidden = sqlite3_changes(db_);
    if (hidden > 0) recountConversation(db_, account, partner);
  });
  return hidden;
}

int SampleStore::countPrivateTo(const std::string& account, std::int32_t since) {
  const Reading r(*this);
  // The limit sits inside, before hidden messages are taken out, so the scan stays bounded. If
  // unreadScanRows_ were 100, with 150 newer messages and 5 of the newest 100 hidden, the result
  // would be 95.
  Statement s(r.db(),
              "SELECT COUNT(*) FROM (SELECT id FROM private_messages INDEXED BY private_receiver_time WHERE receiver = ? "
              "COLLATE NOCASE AND time > ? ORDER BY time DESC LIMIT ?) WHERE id NOT IN "
              "(SELECT private_id FROM private_hidden WHERE account = ?)");
  s.bind(account).bind(std::int64_t{since}).bind(std::int64_t{unreadScanRows_}).bind(lowered(account)).step();
  return static_cast<int>(s.number(0));
}

void SampleStore::putPrivateAudio(std::int64_t privateId, std::int64_t song, int seconds) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "INSERT OR REPLACE INTO private_audio(private_id, song, seconds) VALUES (?, ?, ?)");
  s.bind(privateId).bind(song).bind(std::int64_t{seconds}).step();
}

std::optional<AudioRow> SampleStore::privateAudio(std::int64_t privateId) {
  const Reading r(*this);
  Statement s(r.db(), "SELECT song, seconds FROM private_audio WHERE private_id = ?");
  s.bind(privateId);
  if (!s.step()) return std::nullopt;
  // The table keeps only the song and its seconds, so the two texts of the row stay empty for the
  // caller.
  return AudioRow{s.number(0), "", "", static_cast<int>(s.number(1))};
}

void SampleStore::putPrivatePicture(std::int64_t privateId, const std::string& picture) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "INSERT OR REPLACE INTO private_pictures(private_id, picture) VALUES (?, ?)");
  s.bind(privateId).bind(picture).step();
}

std::optional<std::string> SampleStore::privatePicture(std::int64_t privateId) {
  const Reading r(*this);
  Statement s(r.db(), "SELECT picture FROM private_pictures WHERE private_id = ?");
  s.bind(privateId);
  // No row gives nullopt, which differs from a stored empty name.
  if (!s.step()) return std::nullopt;
  return s.text(0);
}

}  // namespace sample
