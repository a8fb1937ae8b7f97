// The store's reads whose rows are not one range of a message index: texts
// searched (a full-text index of words of three characters) and mentions (an
// index of who is mentioned). Each reads about as many rows as it answers,
// however many messages the store holds.
#include "SampleStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "SampleStoreSql.h"

namespace sample {

using namespace storesql;

namespace {

// The characters of an account id after "@" in a text.
bool mentionChar(unsigned char c) { return std::isalnum(c) || c == '_' || c == '-'; }

// The characters of a UTF-8 text, one string each (the text is checked as
// UTF-8 before it is stored).
std::vector<std::string> characters(const std::string& text) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t n = 1;
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0xF0) n = 4;
    else if (c >= 0xE0) n = 3;
    else if (c >= 0xC0) n = 2;
    n = std::min(n, text.size() - i);
    out.push_back(text.substr(i, n));
    i += n;
  }
  return out;
}

// A full-text query that holds the word: each of (at most 16, spread over
// it) of its runs of three characters. The index keeps which runs a message
// holds, not where, so the query finds a few messages more than hold the
// word; the statement keeps only those that do (instr).
std::string wordQuery(const std::string& word) {
  const auto chars = characters(word);
  const std::size_t runs = chars.size() - 2;
  const std::size_t taken = std::min<std::size_t>(runs, 16);
  std::set<std::size_t> starts;
  for (std::size_t k = 0; k < taken; ++k) starts.insert(taken == 1 ? 0 : k * (runs - 1) / (taken - 1));
  std::string query;
  for (std::size_t at : starts) {
    std::string run = chars[at] + chars[at + 1] + chars[at + 2];
    std::string quoted = "\"";
    for (char c : run) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    quoted += "\"";
    if (!query.empty()) query += " AND ";
    query += quoted;
  }
  return query;
}

bool searchable(const std::string& word) { return characters(word).size() >= 3; }

std::optional<std::int64_t> timeOfMessage(sqlite3* db, std::int64_t id) {
  Statement t(db, "SELECT time FROM messages WHERE id = ?");
  t.bind(id);
  if (!t.step()) return std::nullopt;
  return t.number(0);
}

}  // namespace

namespace storesql {

PageBounds pageBounds(sqlite3* db, const SampleStore::Page& page, const std::string& time, const std::string& id) {
  PageBounds b;
  if (page.before) {
    if (auto t = timeOfMessage(db, *page.before)) {
      b.sql += " AND " + time + " <= ? AND (" + time + " < ? OR " + id + " < ?)";
      b.values.insert(b.values.end(), {*t, *t, *page.before});
    } else {
      b.sql += " AND " + id + " < ?";
      b.values.push_back(*page.before);
    }
  }
  if (page.after) {
    if (auto t = timeOfMessage(db, *page.after)) {
      b.sql += " AND " + time + " >= ? AND (" + time + " > ? OR " + id + " > ?)";
      b.values.insert(b.values.end(), {*t, *t, *page.after});
    } else {
      b.sql += " AND " + id + " > ?";
      b.values.push_back(*page.after);
    }
  }
  return b;
}

int pageLimit(const SampleStore::Page& page) { return std::max(1, std::min(page.limit, 200)); }

bool wordIndexed(const std::string& word) { return searchable(word); }
std::string wordMatch(const std::string& word) { return wordQuery(word); }

// The word index holds the originals, reposts and converses (what a search
// lists) by their runs of three characters (without case), not where they
// stand: it is built from the messages' own texts, and kept by triggers.
// The mentions: one row for each account a message names, with its time.
// The home timeline reads each author's range of messages_home.
const char* const kReadIndexSchema = R"SQL(
CREATE VIRTUAL TABLE IF NOT EXISTS message_words USING fts5(content, content='messages', content_rowid='id',
  tokenize='trigram', detail='none');
CREATE TRIGGER IF NOT EXISTS message_words_put AFTER INSERT ON messages WHEN new.type IN (1, 2, 4) BEGIN
  INSERT INTO message_words(rowid, content) VALUES (new.id, new.content);
END;
CREATE TRIGGER IF NOT EXISTS message_words_drop AFTER DELETE ON messages WHEN old.type IN (1, 2, 4) BEGIN
  INSERT INTO message_words(message_words, rowid, content) VALUES ('delete', old.id, old.content);
END;
CREATE TRIGGER IF NOT EXISTS message_words_change AFTER UPDATE OF content, type ON messages BEGIN
  INSERT INTO message_words(message_words, rowid, content) SELECT 'delete', old.id, old.content
    WHERE old.type IN (1, 2, 4);
  INSERT INTO message_words(rowid, content) SELECT new.id, new.content WHERE new.type IN (1, 2, 4);
END;
CREATE VIRTUAL TABLE IF NOT EXISTS message_places USING fts5(address, content='messages', content_rowid='id',
  tokenize='trigram', detail='none');
CREATE TRIGGER IF NOT EXISTS message_places_put AFTER INSERT ON messages
  WHEN new.type IN (1, 2, 4) AND new.address != '' BEGIN
  INSERT INTO message_places(rowid, address) VALUES (new.id, new.address);
END;
CREATE TRIGGER IF NOT EXISTS message_places_drop AFTER DELETE ON messages
  WHEN old.type IN (1, 2, 4) AND old.address != '' BEGIN
  INSERT INTO message_places(message_places, rowid, address) VALUES ('delete', old.id, old.address);
END;
CREATE TRIGGER IF NOT EXISTS message_places_change AFTER UPDATE OF address, type ON messages BEGIN
  INSERT INTO message_places(message_places, rowid, address) SELECT 'delete', old.id, old.address
    WHERE old.type IN (1, 2, 4) AND old.address != '';
  INSERT INTO message_places(rowid, address) SELECT new.id, new.address WHERE new.type IN (1, 2, 4) AND new.address != '';
END;
CREATE INDEX IF NOT EXISTS messages_located ON messages(lat, lon) WHERE type IN (1, 2, 4) AND (lat != 0 OR lon != 0);
CREATE TABLE IF NOT EXISTS mentions(account TEXT NOT NULL, time INTEGER NOT NULL, message_id INTEGER NOT NULL,
  PRIMARY KEY(account, time, message_id)) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS mentions_message ON mentions(message_id);
CREATE TRIGGER IF NOT EXISTS mentions_drop AFTER DELETE ON messages BEGIN
  DELETE FROM mentions WHERE message_id = old.id;
END;
CREATE INDEX IF NOT EXISTS messages_home ON messages(author COLLATE NOCASE, time) WHERE type IN (1, 2, 4);
CREATE INDEX IF NOT EXISTS messages_timeline_time ON messages(time) WHERE type IN (1, 2, 4);
CREATE TABLE IF NOT EXISTS texts_written(account TEXT NOT NULL, time INTEGER NOT NULL, bytes INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS texts_written_account ON texts_written(account, time);
CREATE INDEX IF NOT EXISTS private_sender_time ON private_messages(sender COLLATE NOCASE, time);
CREATE TABLE IF NOT EXISTS message_pictures(name TEXT NOT NULL, message_id INTEGER NOT NULL,
  PRIMARY KEY(name, message_id)) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS message_pictures_message ON message_pictures(message_id);
CREATE TRIGGER IF NOT EXISTS message_pictures_drop AFTER DELETE ON messages BEGIN
  DELETE FROM message_pictures WHERE message_id = old.id;
END;
CREATE INDEX IF NOT EXISTS private_pictures_picture ON private_pictures(picture);
CREATE INDEX IF NOT EXISTS head_history_url ON head_history(url);
CREATE INDEX IF NOT EXISTS kept_messages_message ON kept_messages(message_id);
CREATE INDEX IF NOT EXISTS muted_reminders_message ON muted_reminders(message_id);
CREATE INDEX IF NOT EXISTS informs_account ON informs(account);
)SQL";

std::vector<std::string> mentionedIn(const std::string& text) {
  std::set<std::string> names;
  for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + 1)) {
    std::size_t end = at + 1;
    while (end < text.size() && mentionChar(static_cast<unsigned char>(text[end]))) ++end;
    if (end > at + 1) names.insert(lowered(text.substr(at + 1, end - at - 1)));
  }
  return {names.begin(), names.end()};
}

void notePictures(sqlite3* db, std::int64_t id, const std::vector<std::string>& pictures) {
  Statement put(db, "INSERT OR IGNORE INTO message_pictures(name, message_id) VALUES (?, ?)");
  for (const auto& name : pictures) {
    if (name.empty()) continue;
    put.reset();
    put.bind(name).bind(id).step();
  }
}

void noteMentions(sqlite3* db, std::int64_t id, std::int64_t time, const std::string& text) {
  const auto names = mentionedIn(text);
  if (names.empty()) return;
  Statement put(db, "INSERT OR IGNORE INTO mentions(account, time, message_id) VALUES (?, ?, ?)");
  for (const auto& name : names) {
    put.reset();
    put.bind(name).bind(time).bind(id).step();
  }
}

}  // namespace storesql

void SampleStore::buildReadIndexes() {
  // Stores of earlier runs: their messages go into the word index and the
  // mentions once, in one step (the triggers keep both from then on).
  onceInTransaction("message-words-indexed", [&] {
    exec(db_, "INSERT INTO message_words(message_words) VALUES ('delete-all')");
    exec(db_, "INSERT INTO message_words(rowid, content) SELECT id, content FROM messages WHERE type IN (1, 2, 4)");
  });
  onceInTransaction("message-places-indexed", [&] {
    exec(db_, "INSERT INTO message_places(message_places) VALUES ('delete-all')");
    exec(db_,
         "INSERT INTO message_places(rowid, address) SELECT id, address FROM messages WHERE type IN (1, 2, 4) AND "
         "address != ''");
  });
  onceInTransaction("message-pictures-indexed", [&] {
    exec(db_, "DELETE FROM message_pictures");
    Statement all(db_, "SELECT id, pictures FROM messages WHERE pictures != ''");
    while (all.step()) notePictures(db_, all.number(0), splitLines(all.text(1)));
  });
  onceInTransaction("mentions-indexed", [&] {
    exec(db_, "DELETE FROM mentions");
    Statement all(db_, "SELECT id, time, content FROM messages WHERE instr(content, '@') > 0");
    while (all.step()) noteMentions(db_, all.number(0), all.number(1), all.text(2));
  });
}

// ---- searched texts ----------------------------------------------------------

namespace {

constexpr const char* kTextCondition = " AND m.type IN (1, 2, 4) AND instr(m.content, ?) > 0";
constexpr const char* kPlaceCondition = " AND m.type IN (1, 2, 4) AND instr(m.address, ?) > 0";

}  // namespace

std::vector<MessageRow> SampleStore::withText(const std::string& text, const Page& page) {
  return holding("message_words", kTextCondition, text, page);
}

int SampleStore::countWithText(const std::string& text, int upTo) {
  return countHolding("message_words", kTextCondition, text, upTo);
}

// Through the word index alone (its rows, not the texts): the messages
// holding the text's runs of three characters, those kept inside a
// micro-group left out.
int SampleStore::countIndexedText(const std::string& text, int upTo) {
  if (!searchable(text)) return countWithText(text, upTo);
  const Reading r(*this);
  Statement s(r.db(), "SELECT COUNT(*) FROM (SELECT rowid FROM message_words WHERE message_words MATCH ? AND rowid NOT IN "
                      "(SELECT message_id FROM group_only) LIMIT ?)");
  s.bind(wordQuery(text)).bind(std::int64_t{std::max(0, upTo)}).step();
  return static_cast<int>(s.number(0));
}

// The messages posted at a place: those whose place (the address the
// client sends with a position) holds its name.
std::vector<MessageRow> SampleStore::atPlace(const std::string& place, const Page& page) {
  return holding("message_places", kPlaceCondition, place, page);
}

// Through the index of places alone (its rows, not the messages), as a
// topic's count is.
int SampleStore::countAtPlace(const std::string& place, int upTo) {
  if (!searchable(place)) return countHolding("message_places", kPlaceCondition, place, upTo);
  const Reading r(*this);
  Statement s(r.db(), "SELECT COUNT(*) FROM (SELECT rowid FROM message_places WHERE message_places MATCH ? AND rowid NOT "
                      "IN (SELECT message_id FROM group_only) LIMIT ?)");
  s.bind(wordQuery(place)).bind(std::int64_t{std::max(0, upTo)}).step();
  return static_cast<int>(s.number(0));
}

// The ids of the messages holding `text` in their text (`index`
// message_words) or their place (message_places), newest first within the
// page's bounds, until `want` are found: through the index, in the order of
// the ids (the order messages were posted in), each message read by its id
// as the index gives it, kSearchedMessages of the index's rows looked at at
// most; a text of fewer characters among the next kShortWordRows messages
// by time. A page costs the rows it skips and shows, not every message
// holding the text.
std::vector<std::int64_t> SampleStore::heldIds(const char* index, const char* condition, const std::string& text,
                                               const Page& page, std::size_t want) {
  const Reading r(*this);
  const bool indexed = searchable(text);
  // The conditions in CASE: each stops at the first term that decides (a
  // micro-group's post is looked for only past a text that holds the word).
  std::string sql = std::string("SELECT m.id, CASE WHEN 1") + condition + readableCondition("m") + " THEN 1 ELSE 0 END";
  std::vector<std::int64_t> bounds;
  int rows = SampleStore::kShortWordRows;
  if (indexed) {
    sql += std::string(" FROM ") + index + " JOIN messages AS m ON m.id = " + index + ".rowid WHERE " + index +
           " MATCH ?";
    if (page.before) {
      sql += std::string(" AND ") + index + ".rowid < ?";
      bounds.push_back(*page.before);
    }
    if (page.after) {
      sql += std::string(" AND ") + index + ".rowid > ?";
      bounds.push_back(*page.after);
    }
    rows = SampleStore::kSearchedMessages;
    sql += std::string(" ORDER BY ") + index + ".rowid DESC LIMIT " + std::to_string(rows);
  } else {
    const PageBounds b = pageBounds(r.db(), page, "m.time", "m.id");
    sql = onAlias(sql + " FROM messages AS m INDEXED BY messages_time WHERE 1" + b.sql +
                      " ORDER BY m.time DESC, m.id DESC LIMIT " + std::to_string(rows),
                  "newest");
    bounds = b.values;
  }
  observePlan(r.db(), sql);
  Statement s(r.db(), sql);
  s.bind(text);
  bindReader(s);
  if (indexed) s.bind(wordQuery(text));
  for (auto v : bounds) s.bind(v);
  std::vector<std::int64_t> ids;
  for (int looked = 0; looked < rows && ids.size() < want && s.step(); ++looked)
    if (s.number(1)) ids.push_back(s.number(0));
  return ids;
}

std::vector<MessageRow> SampleStore::holding(const char* index, const char* condition, const std::string& text,
                                             const Page& page) {
  const auto skip = static_cast<std::size_t>(std::max(0, page.offset));
  auto ids = heldIds(index, condition, text, page, skip + static_cast<std::size_t>(pageLimit(page)));
  ids.erase(ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(std::min(skip, ids.size())));
  return messagesWithIds(ids);
}

int SampleStore::countHolding(const char* index, const char* condition, const std::string& text, int upTo) {
  return static_cast<int>(heldIds(index, condition, text, Page{}, static_cast<std::size_t>(std::max(0, upTo))).size());
}

// ---- mentions ------------------------------------------------------------------

// Through `mentions` newest first from the page's key, each message read by
// its key and kept when it meets the list's condition, until the page is
// full: kMentionRowsLooked of them at most, so a list few of whose mentions
// meet its condition (by verified accounts, in micro-groups) reads no more.
std::vector<MessageRow> SampleStore::mentionList(const std::string& account, const std::string& condition,
                                                 const std::vector<std::string>& texts, const Page& page) {
  std::vector<std::int64_t> ids;
  {
    const Reading r(*this);
    const PageBounds bounds = pageBounds(r.db(), page, "x.time", "x.message_id");
    const std::string sql = "SELECT x.message_id, CASE WHEN 1" + condition + readableCondition("m") +
                            " THEN 1 ELSE 0 END FROM mentions AS x JOIN messages AS m ON m.id = x.message_id WHERE "
                            "x.account = ?" +
                            bounds.sql + " ORDER BY x.time DESC, x.message_id DESC LIMIT " +
                            std::to_string(kMentionRowsLooked);
    observePlan(r.db(), sql);
    Statement s(r.db(), sql);
    for (const auto& t : texts) s.bind(t);
    bindReader(s);
    s.bind(lowered(account));
    for (auto v : bounds.values) s.bind(v);
    const auto skip = static_cast<std::size_t>(std::max(0, page.offset));
    const std::size_t want = skip + static_cast<std::size_t>(pageLimit(page));
    while (ids.size() < want && s.step())
      if (s.number(1)) ids.push_back(s.number(0));
    ids.erase(ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(std::min(skip, ids.size())));
  }
  return messagesWithIds(ids);
}

// A message mentions an account when its text names it: "@" and the id
// (letters, digits, "_" and "-"), without case. A message kept inside its
// micro-group is in no list but its group's mentions.
std::vector<MessageRow> SampleStore::mentioning(const std::string& account, const Page& page) {
  return mentionList(account, kOutsideGroups, {}, page);
}

std::vector<MessageRow> SampleStore::mentioning(const std::string& account, MentionsBy by, const Page& page) {
  switch (by) {
    case MentionsBy::Anyone: return mentioning(account, page);
    case MentionsBy::Followed:
      return mentionList(account,
                         std::string(kOutsideGroups) + " AND lower(m.author) IN (SELECT followed FROM follows WHERE "
                                                       "follower = ?)",
                         {lowered(account)}, page);
    case MentionsBy::Verified:
      return mentionList(account,
                         std::string(kOutsideGroups) + " AND EXISTS (SELECT 1 FROM accounts WHERE accounts.id = "
                                                       "m.author COLLATE NOCASE AND accounts.vip = 1)",
                         {}, page);
  }
  return {};
}

std::vector<MessageRow> SampleStore::groupMentions(const std::string& account, const Page& page) {
  return mentionList(account, " AND m.grp > 0", {}, page);
}

int SampleStore::countMentions(const std::string& account, std::int32_t since) {
  const Reading r(*this);
  const std::string sql =
      "SELECT COUNT(*) FROM (SELECT message_id FROM mentions WHERE account = ? AND time > ? ORDER BY time DESC "
      "LIMIT ?) AS x WHERE x.message_id NOT IN (SELECT message_id FROM group_only)";
  observePlan(r.db(), sql);
  Statement s(r.db(), sql);
  s.bind(lowered(account)).bind(std::int64_t{since}).bind(std::int64_t{unreadScanRows_}).step();
  return static_cast<int>(s.number(0));
}

int SampleStore::countGroupMentions(const std::string& account, std::int32_t since) {
  const Reading r(*this);
  const std::string sql =
      "SELECT COUNT(*) FROM (SELECT message_id FROM mentions WHERE account = ? AND time > ? ORDER BY time DESC "
      "LIMIT ?) AS x JOIN messages AS m ON m.id = x.message_id WHERE m.grp > 0" + readableCondition("m");
  observePlan(r.db(), sql);
  Statement s(r.db(), sql);
  s.bind(lowered(account)).bind(std::int64_t{since}).bind(std::int64_t{unreadScanRows_});
  bindReader(s);
  s.step();
  return static_cast<int>(s.number(0));
}

// ---- what one account writes ---------------------------------------------------

SampleStore::TextKept SampleStore::noteText(const std::string& account, std::size_t bytes, const TextBound& bound,
                                            std::int32_t time) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  const std::string owner = lowered(account);
  constexpr std::int64_t kDay = 24 * 3600;
  // Rows older than a day count for nothing: they go as the account writes.
  Statement old(db_, "DELETE FROM texts_written WHERE account = ? AND time <= ?");
  old.bind(owner).bind(std::int64_t{time} - kDay).step();
  Statement recent(db_, "SELECT COUNT(*) FROM texts_written WHERE account = ? AND time > ?");
  recent.bind(owner).bind(std::int64_t{time} - bound.window).step();
  if (static_cast<std::size_t>(recent.number(0)) + 1 > bound.windowCount) return TextKept::TooFast;
  Statement day(db_, "SELECT COALESCE(SUM(bytes), 0) FROM texts_written WHERE account = ? AND time > ?");
  day.bind(owner).bind(std::int64_t{time} - kDay).step();
  if (static_cast<std::size_t>(day.number(0)) + bytes > bound.dayBytes) return TextKept::TooMuch;
  Statement put(db_, "INSERT INTO texts_written(account, time, bytes) VALUES (?, ?, ?)");
  put.bind(owner).bind(std::int64_t{time}).bind(static_cast<std::int64_t>(bytes)).step();
  return TextKept::Kept;
}

}  // namespace sample
