// The store's reads whose rows are not one range of a message index: texts
// searched (a full-text index of words of three characters), mentions (an
// index of who is mentioned), and the home timeline (the newest of each
// author it holds, merged). Each reads about as many rows as it answers,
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

// A page's bounds (newest first by time, then id) on the columns given: older
// than `before`, newer than `after` (a message no longer there pages by its
// id alone). Appends to `sql` and the values to bind.
struct PageBounds {
  std::string sql;
  std::vector<std::int64_t> values;
};

std::optional<std::int64_t> timeOfMessage(sqlite3* db, std::int64_t id) {
  Statement t(db, "SELECT time FROM messages WHERE id = ?");
  t.bind(id);
  if (!t.step()) return std::nullopt;
  return t.number(0);
}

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

// Lists outside a micro-group leave out the posts kept inside their group.
constexpr const char* kOutsideGroups = " AND m.id NOT IN (SELECT message_id FROM group_only)";

}  // namespace

namespace storesql {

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

// The messages holding `text` in their text (`index` message_words) or
// their place (message_places): through the index (the newest
// kSearchedMessages holding its runs of three characters), or, for a word
// of fewer characters, among the newest kShortWordRows messages. The
// messages are found by their ids (NOT INDEXED: no index of the table's
// columns is read besides).
std::string textSource(const char* index, const std::string& text, const char* columns) {
  if (searchable(text))
    return std::string("SELECT ") + columns + " FROM messages AS m NOT INDEXED WHERE m.id IN (SELECT rowid FROM " + index +
           " WHERE " + index + " MATCH ? ORDER BY rowid DESC LIMIT " + std::to_string(SampleStore::kSearchedMessages) + ")";
  return std::string("SELECT ") + columns + " FROM (SELECT " + prefixedColumns(kMessageColumns, "newest") +
         " FROM messages AS newest INDEXED BY messages_time ORDER BY newest.time DESC, newest.id DESC LIMIT " +
         std::to_string(SampleStore::kShortWordRows) + ") AS m WHERE 1";
}

void bindTextSource(Statement& s, const std::string& text) {
  if (searchable(text)) s.bind(wordQuery(text));
}

constexpr const char* kTextCondition = " AND m.type IN (1, 2, 4) AND instr(m.content, ?) > 0";
constexpr const char* kPlaceCondition = " AND m.type IN (1, 2, 4) AND instr(m.address, ?) > 0";

}  // namespace

std::vector<MessageRow> SampleStore::withText(const std::string& text, const Page& page) {
  return holding("message_words", kTextCondition, text, page);
}

int SampleStore::countWithText(const std::string& text) { return countHolding("message_words", kTextCondition, text); }

// The messages posted at a place: those whose place (the address the
// client sends with a position) holds its name.
std::vector<MessageRow> SampleStore::atPlace(const std::string& place, const Page& page) {
  return holding("message_places", kPlaceCondition, place, page);
}

int SampleStore::countAtPlace(const std::string& place) { return countHolding("message_places", kPlaceCondition, place); }

std::vector<MessageRow> SampleStore::holding(const char* index, const char* condition, const std::string& text,
                                             const Page& page) {
  const Reading r(*this);
  const PageBounds bounds = pageBounds(r.db(), page, "m.time", "m.id");
  const std::string sql = textSource(index, text, prefixedColumns(kMessageColumns, "m").c_str()) + condition +
                          readableCondition("m") + bounds.sql + " ORDER BY m.time DESC, m.id DESC LIMIT ? OFFSET ?";
  observePlan(r.db(), sql);
  Statement s(r.db(), sql);
  bindTextSource(s, text);
  s.bind(text);
  bindReader(s);
  for (auto v : bounds.values) s.bind(v);
  s.bind(std::int64_t{pageLimit(page)}).bind(std::int64_t{std::max(0, page.offset)});
  std::vector<MessageRow> out;
  while (s.step()) out.push_back(readMessage(s));
  return out;
}

int SampleStore::countHolding(const char* index, const char* condition, const std::string& text) {
  const Reading r(*this);
  const std::string sql = textSource(index, text, "COUNT(*)") + condition + readableCondition("m");
  observePlan(r.db(), sql);
  Statement s(r.db(), sql);
  bindTextSource(s, text);
  s.bind(text);
  bindReader(s);
  s.step();
  return static_cast<int>(s.number(0));
}

// ---- mentions ------------------------------------------------------------------

std::vector<MessageRow> SampleStore::mentionList(const std::string& account, const std::string& condition,
                                                 const std::vector<std::string>& texts, const Page& page) {
  const Reading r(*this);
  const PageBounds bounds = pageBounds(r.db(), page, "x.time", "x.message_id");
  const std::string sql = "SELECT " + prefixedColumns(kMessageColumns, "m") +
                          " FROM mentions AS x JOIN messages AS m ON m.id = x.message_id WHERE x.account = ?" +
                          condition + readableCondition("m") + bounds.sql +
                          " ORDER BY x.time DESC, x.message_id DESC LIMIT ? OFFSET ?";
  observePlan(r.db(), sql);
  Statement s(r.db(), sql);
  s.bind(lowered(account));
  for (const auto& t : texts) s.bind(t);
  bindReader(s);
  for (auto v : bounds.values) s.bind(v);
  s.bind(std::int64_t{pageLimit(page)}).bind(std::int64_t{std::max(0, page.offset)});
  std::vector<MessageRow> out;
  while (s.step()) out.push_back(readMessage(s));
  return out;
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

// ---- the home timeline ----------------------------------------------------------

// Each author's newest messages through the author's range of messages_home
// (as many as the page could need of one author), merged newest first: a
// page costs about its size times the authors, whatever others posted.
std::vector<MessageRow> SampleStore::ofAuthors(const std::vector<std::string>& authors, const std::string& condition,
                                               const Page& page) {
  if (authors.empty()) return {};
  std::vector<std::pair<std::int64_t, std::int64_t>> found;  // time, id
  {
    const Reading r(*this);
    const PageBounds bounds = pageBounds(r.db(), page, "m.time", "m.id");
    const std::string sql = "SELECT m.time, m.id FROM messages AS m INDEXED BY messages_home WHERE m.author = ? "
                            "COLLATE NOCASE AND m.type IN (1, 2, 4)" + condition + readableCondition("m") +
                            bounds.sql + " ORDER BY m.time DESC, m.id DESC LIMIT ?";
    observePlan(r.db(), sql);
    const std::int64_t each = std::int64_t{pageLimit(page)} + std::max(0, page.offset);
    Statement s(r.db(), sql);
    std::set<std::string> seen;
    for (const auto& author : authors) {
      if (!seen.insert(lowered(author)).second) continue;
      s.reset();
      s.bind(author);
      bindReader(s);
      for (auto v : bounds.values) s.bind(v);
      s.bind(each);
      while (s.step()) found.emplace_back(s.number(0), s.number(1));
    }
  }
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a > b; });
  std::vector<std::int64_t> ids;
  for (std::size_t i = static_cast<std::size_t>(std::max(0, page.offset));
       i < found.size() && ids.size() < static_cast<std::size_t>(pageLimit(page)); ++i)
    ids.push_back(found[i].second);
  return messagesWithIds(ids);
}

std::vector<std::string> SampleStore::homeAuthors(const std::string& viewer) {
  std::vector<std::string> out{lowered(viewer)};
  const Reading r(*this);
  Statement s(r.db(), "SELECT followed FROM follows WHERE follower = ?");
  s.bind(lowered(viewer));
  while (s.step()) out.push_back(s.text(0));
  return out;
}

std::vector<MessageRow> SampleStore::timeline(const std::string& viewer, const Page& page) {
  return ofAuthors(homeAuthors(viewer), kOutsideGroups, page);
}

std::vector<MessageRow> SampleStore::timelinePictures(const std::string& viewer, const Page& page) {
  return ofAuthors(homeAuthors(viewer), std::string(" AND m.pictures != ''") + kOutsideGroups, page);
}

std::vector<MessageRow> SampleStore::withAudio(const std::string& viewer, const Page& page) {
  return ofAuthors(homeAuthors(viewer), " AND m.id IN (SELECT message_id FROM message_audio)", page);
}

std::vector<MessageRow> SampleStore::byAuthors(const std::vector<std::string>& authors, const Page& page) {
  return ofAuthors(authors, kOutsideGroups, page);
}

// Others' home posts after `since`: the accounts followed, each counted
// through its own range (at most unreadScanRows_ in all). As the list, it
// leaves out the posts kept inside their micro-group.
int SampleStore::countTimelineSince(const std::string& viewer, std::int32_t since) {
  auto authors = homeAuthors(viewer);
  const Reading r(*this);
  const std::string sql = "SELECT COUNT(*) FROM (SELECT 1 FROM messages AS m INDEXED BY messages_home WHERE m.author = ? "
                          "COLLATE NOCASE AND m.type IN (1, 2, 4) AND m.time > ?" + std::string(kOutsideGroups) + " LIMIT ?)";
  observePlan(r.db(), sql);
  Statement s(r.db(), sql);
  std::int64_t total = 0;
  std::set<std::string> seen{lowered(viewer)};
  for (const auto& author : authors) {
    if (!seen.insert(lowered(author)).second) continue;
    if (total >= unreadScanRows_) break;
    s.reset();
    s.bind(author).bind(std::int64_t{since}).bind(std::int64_t{unreadScanRows_} - total);
    s.step();
    total += s.number(0);
  }
  return static_cast<int>(total);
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
