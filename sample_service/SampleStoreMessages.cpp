// The store's messages: originals, reposts, comments and micro-group
// messages, their listings (each through its index) and counts, the walls
// listing the messages of a place, and the music links of messages.
#include "SampleStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <utility>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "SampleSeed.h"
#include "SampleStoreSql.h"

namespace sample {

using namespace storesql;

namespace {
// The highest message id ever handed out (or named by a row of an earlier
// run), kept in `meta`: a deleted message's id is never given again, so what
// is kept by message id never passes to another message.
constexpr const char* kMessageIdHighKey = "message-id-high";

std::int64_t messageIdHigh(sqlite3* db) {
  Statement s(db, "SELECT MAX(COALESCE((SELECT CAST(value AS INTEGER) FROM meta WHERE key = ?), 0), "
                  "COALESCE((SELECT MAX(id) FROM messages), 0))");
  s.bind(std::string(kMessageIdHighKey)).step();
  return s.number(0);
}

// What is kept of a deleted message of a thread: a digest of its author
// (in lower case) and words, enough to know a quote of it again.
std::string quoteDigest(const std::string& author, const std::string& words) {
  return sha256Hex("deleted-quote:" + lowered(author) + "\n" + words);
}

void setMessageIdHigh(sqlite3* db, std::int64_t high) {
  Statement s(db, "INSERT OR REPLACE INTO meta(key, value) VALUES (?, ?)");
  s.bind(std::string(kMessageIdHighKey)).bind(std::to_string(high)).step();
}

// The account whose request this thread answers (SampleStore::ReadingAs).
thread_local std::optional<std::string> tReader;

// What is kept by message id besides the message itself.
constexpr std::array<const char*, 4> kKeptByMessage = {"kept_messages", "group_only", "muted_reminders",
                                                        "message_audio"};
}  // namespace

namespace storesql {

// A message kept inside its micro-group is read by its author and by the
// group's members (stored in lower case), by nobody else.
std::string readableCondition(const char* table) {
  if (!tReader) return {};
  const std::string t = table ? std::string(table) + "." : std::string();
  return " AND (" + t + "id NOT IN (SELECT message_id FROM group_only) OR " + t + "author = ? COLLATE NOCASE OR " + t +
         "grp IN (SELECT wq_id FROM group_members WHERE account = ?))";
}

void bindReader(Statement& s) {
  if (tReader) s.bind(*tReader).bind(lowered(*tReader));
}

}  // namespace storesql

SampleStore::ReadingAs::ReadingAs(const std::string& account) : previous_(tReader) { tReader = account; }

SampleStore::ReadingAs::~ReadingAs() { tReader = previous_; }

std::int64_t SampleStore::putMessage(MessageRow m) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  atomically(db_, "put_message", [&] {
    const std::int64_t high = messageIdHigh(db_);
    if (m.id == 0) m.id = high + 1;
    Statement s(db_, std::string("INSERT OR REPLACE INTO messages(") + kMessageColumns +
                         ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    s.bind(m.id).bind(std::int64_t{m.time}).bind(m.author).bind(std::int64_t{m.type}).bind(m.content).bind(m.rootId)
        .bind(m.rootAuthor).bind(m.parentId).bind(m.parentAuthor).bind(joinLines(m.pictures)).bind(m.lat).bind(m.lon)
        .bind(m.address).bind(std::int64_t{m.channel}).bind(m.group).bind(std::int64_t{m.forwards}).step();
    noteMentions(db_, m.id, m.time, m.content);
    notePictures(db_, m.id, m.pictures);
    if (m.id > high) setMessageIdHigh(db_, m.id);
    if (m.type == 2 && m.rootId != 0) {
      Statement f(db_, "UPDATE messages SET forwards = forwards + 1 WHERE id = ?");
      f.bind(m.rootId).step();
    }
  });
  return m.id;
}

std::optional<MessageRow> SampleStore::message(std::int64_t id) {
  const Reading r(*this);
  Statement s(r.db(), std::string("SELECT ") + kMessageColumns + " FROM messages WHERE id = ?" + readableCondition());
  s.bind(id);
  bindReader(s);
  if (!s.step()) return std::nullopt;
  return readMessage(s);
}

std::vector<MessageRow> SampleStore::messagesWithIds(const std::vector<std::int64_t>& ids) {
  const Reading r(*this);
  Statement s(r.db(), std::string("SELECT ") + prefixedColumns(kMessageColumns, "m") +
                       " FROM json_each(?) AS j JOIN messages AS m ON m.id = j.value WHERE 1" +
                       readableCondition("m") + " ORDER BY j.key");
  s.bind(idArray(ids));
  bindReader(s);
  std::vector<MessageRow> out;
  while (s.step()) out.push_back(readMessage(s));
  return out;
}

bool SampleStore::messagesExist(const std::vector<std::int64_t>& ids) {
  const Reading r(*this);
  Statement s(r.db(), "SELECT NOT EXISTS (SELECT 1 FROM json_each(?) AS j WHERE NOT EXISTS "
                   "(SELECT 1 FROM messages WHERE id = j.value" + readableCondition() + "))");
  s.bind(idArray(ids));
  bindReader(s);
  s.step();
  return s.number(0) != 0;
}

bool SampleStore::deleteMessage(std::int64_t id, const std::string& author) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  bool deleted = false;
  // The message goes with what is kept of it: favourites, its group mark,
  // muted reminders, its music link. Its comments and reposts stay, naming
  // an id no other message gets. A message of a thread leaves the digest of
  // its author and words under the thread's root (never the words
  // themselves): a comment or repost that quotes it is refused later.
  atomically(db_, "delete_message", [&] {
    std::optional<std::pair<std::int64_t, std::string>> quoted;
    {
      Statement read(db_, "SELECT root_id, author, content FROM messages WHERE id = ? AND author = ? COLLATE NOCASE");
      read.bind(id).bind(author);
      if (read.step() && read.number(0) != 0) quoted.emplace(read.number(0), quoteDigest(read.text(1), read.text(2)));
    }
    Statement s(db_, "DELETE FROM messages WHERE id = ? AND author = ? COLLATE NOCASE");
    s.bind(id).bind(author).step();
    deleted = sqlite3_changes(db_) > 0;
    if (!deleted) return;
    for (const char* table : kKeptByMessage)
      Statement(db_, std::string("DELETE FROM ") + table + " WHERE message_id = ?").bind(id).step();
    if (quoted)
      Statement(db_, "INSERT OR IGNORE INTO deleted_quotes(root_id, digest) VALUES (?, ?)")
          .bind(quoted->first)
          .bind(quoted->second)
          .step();
  });
  return deleted;
}

bool SampleStore::quotesDeletedMessage(std::int64_t rootId, const std::string& content) {
  if (rootId == 0) return false;
  const Reading r(*this);
  // The editor puts what it answers after the words typed as
  // " || @author: words" (the words may quote further in the same way):
  // each such start is tried.
  static const std::string kMark = " || @";
  for (std::size_t at = content.find(kMark); at != std::string::npos; at = content.find(kMark, at + 1)) {
    const std::size_t nameStart = at + kMark.size();
    const std::size_t colon = content.find(": ", nameStart);
    if (colon == std::string::npos) break;
    if (colon == nameStart) continue;
    const std::string name = content.substr(nameStart, colon - nameStart);
    if (name.find_first_of(" \t\n@|") != std::string::npos) continue;
    const std::string words = content.substr(colon + 2);
    Statement gone(r.db(), "SELECT 1 FROM deleted_quotes WHERE root_id = ? AND digest = ?");
    gone.bind(rootId).bind(quoteDigest(name, words));
    if (!gone.step()) continue;
    // The same words of the same author may stand in the thread still.
    Statement live(r.db(), "SELECT 1 FROM messages WHERE author = ? COLLATE NOCASE AND content = ? AND "
                           "(id = ? OR root_id = ?) LIMIT 1");
    live.bind(name).bind(words).bind(rootId).bind(rootId);
    if (!live.step()) return true;
  }
  return false;
}

void SampleStore::dropKeptOfGoneMessages() {
  for (const char* table : kKeptByMessage)
    exec(db_, (std::string("DELETE FROM ") + table +
               " WHERE NOT EXISTS (SELECT 1 FROM messages WHERE messages.id = " + table + ".message_id)")
                  .c_str());
}

void SampleStore::keepMessageIdsApart() {
  onceInTransaction("message-ids-kept-apart", [&] {
    // Earlier runs gave the id of a deleted newest message to the next post;
    // the highest id a kept row names counts as handed out. (A comment or
    // repost always has a higher id than what it names, so no thread of a
    // deleted message can have passed on that way.)
    std::int64_t high = messageIdHigh(db_);
    for (const char* table : kKeptByMessage) {
      Statement s(db_, std::string("SELECT COALESCE(MAX(message_id), 0) FROM ") + table);
      s.step();
      high = std::max(high, s.number(0));
    }
    // Favourites and muted reminders kept before the message of their id was
    // posted, and group marks of messages posted outside every group, were
    // those of a deleted message.
    exec(db_,
         "DELETE FROM kept_messages WHERE time < (SELECT time FROM messages WHERE messages.id = "
         "kept_messages.message_id)");
    exec(db_,
         "DELETE FROM muted_reminders WHERE time < (SELECT time FROM messages WHERE messages.id = "
         "muted_reminders.message_id)");
    exec(db_, "DELETE FROM group_only WHERE (SELECT grp FROM messages WHERE messages.id = group_only.message_id) = 0");
    dropKeptOfGoneMessages();
    setMessageIdHigh(db_, high);
  });
}

void SampleStore::keepGroupPostsToMembers() {
  onceInTransaction("group-posts-of-members", [&] {
    exec(db_,
         "UPDATE messages SET grp = 0 WHERE grp != 0 AND id NOT IN (SELECT message_id FROM group_only) AND NOT EXISTS "
         "(SELECT 1 FROM group_members WHERE group_members.wq_id = messages.grp AND "
         "group_members.account = lower(messages.author))");
  });
}

void SampleStore::dropRepostWordCopies() {
  onceInTransaction("repost-word-copies-dropped", [&] {
    exec(db_,
         "DELETE FROM messages WHERE type = 3 AND EXISTS (SELECT 1 FROM messages AS r WHERE r.type = 2 AND "
         "r.parent_id = messages.parent_id AND r.time = messages.time AND r.author = messages.author AND "
         "r.content = messages.content)");
    dropKeptOfGoneMessages();
  });
}

// ---- message listings (each through its index; see kMessageIndexes) --------

void SampleStore::setPlanObserver(std::function<void(const std::string&, const std::string&)> observer) {
  std::lock_guard<std::mutex> g(planMutex_);
  planObserver_ = std::move(observer);
}

void SampleStore::setStatementObserver(std::function<void(const std::string&, const std::string&)> observer) {
  const std::unique_lock<std::shared_mutex> g(statementObserverMutex);
  observingStatements = static_cast<bool>(observer);
  statementObserver = std::move(observer);
}

void SampleStore::observePlan(sqlite3* db, const std::string& sql) {
  std::function<void(const std::string&, const std::string&)> observer;
  {
    std::lock_guard<std::mutex> g(planMutex_);
    observer = planObserver_;
  }
  if (!observer) return;
  Statement explain(db, "EXPLAIN QUERY PLAN " + sql);
  std::string plan;
  while (explain.step()) plan += explain.text(3) + "\n";
  observer(sql, plan);
}

std::vector<MessageRow> SampleStore::messages(const char* index, const std::string& where,
                                              const std::vector<std::string>& texts,
                                              const std::vector<std::int64_t>& numbers, const Page& page) {
  const Reading r(*this);
  // Pages follow the listing's order (time, then id): older than the message
  // `before`, newer than `after`, as a range of the index. A message no
  // longer there pages by its id alone.
  auto timeOf = [&](std::int64_t id) -> std::optional<std::int64_t> {
    Statement t(r.db(), "SELECT time FROM messages WHERE id = ?");
    t.bind(id);
    if (!t.step()) return std::nullopt;
    return t.number(0);
  };
  std::optional<std::int64_t> beforeTime, afterTime;
  if (page.before) beforeTime = timeOf(*page.before);
  if (page.after) afterTime = timeOf(*page.after);
  std::string sql = std::string("SELECT ") + kMessageColumns + " FROM messages INDEXED BY " + index + " WHERE (" + where +
                    ")" + readableCondition();
  if (page.before) sql += beforeTime ? " AND time <= ? AND (time < ? OR id < ?)" : " AND id < ?";
  if (page.after) sql += afterTime ? " AND time >= ? AND (time > ? OR id > ?)" : " AND id > ?";
  sql += " ORDER BY time DESC, id DESC LIMIT ? OFFSET ?";
  observePlan(r.db(), sql);
  Statement s(r.db(), sql);
  for (const auto& t : texts) s.bind(t);
  for (auto n : numbers) s.bind(n);
  bindReader(s);
  if (beforeTime) s.bind(*beforeTime).bind(*beforeTime);
  if (page.before) s.bind(*page.before);
  if (afterTime) s.bind(*afterTime).bind(*afterTime);
  if (page.after) s.bind(*page.after);
  s.bind(std::int64_t{std::max(1, std::min(page.limit, 200))});
  s.bind(std::int64_t{std::max(0, page.offset)});
  std::vector<MessageRow> out;
  while (s.step()) out.push_back(readMessage(s));
  return out;
}

void SampleStore::keepInsideGroup(std::int64_t messageId) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "INSERT OR IGNORE INTO group_only(message_id) VALUES (?)");
  s.bind(messageId).step();
}

bool SampleStore::keptInsideGroup(std::int64_t messageId) {
  const Reading r(*this);
  Statement s(r.db(), "SELECT 1 FROM group_only WHERE message_id = ?");
  s.bind(messageId);
  return s.step();
}

std::vector<MessageRow> SampleStore::byAuthor(const std::string& author, const Page& page) {
  return messages("messages_author_time", "type IN (1, 2, 4) AND author = ? COLLATE NOCASE", {author}, {}, page);
}

std::vector<MessageRow> SampleStore::picturesBy(const std::string& author, const Page& page) {
  return messages("messages_author_time", "type IN (1, 2, 4) AND pictures != '' AND author = ? COLLATE NOCASE", {author},
                  {}, page);
}

namespace {
// A message's thread: its comments and the reposts passing it on, the words
// of a repost standing there once, as the repost itself.
constexpr const char* kThreadCondition = "type IN (2, 3) AND parent_id = ?";
}  // namespace

std::vector<MessageRow> SampleStore::comments(std::int64_t parentId, const Page& page) {
  return messages("messages_parent_time", kThreadCondition, {}, {parentId}, page);
}


std::vector<MessageRow> SampleStore::inChannel(std::int32_t channel, const Page& page) {
  return messages("messages_channel_time", "type IN (1, 2, 4) AND channel = ?", {}, {channel}, page);
}

// A comment made in a group (type 3) stays in its thread: the group's list
// and its counts hold its posts, talks and rebroadcasts.
std::vector<MessageRow> SampleStore::inGroup(std::int64_t group, const Page& page) {
  return messages("messages_group_time", "grp = ? AND type != 3", {}, {group}, page);
}

std::vector<MessageRow> SampleStore::located(const Page& page) {
  return messages("messages_time", "type IN (1, 2, 4) AND (lat != 0 OR lon != 0)", {}, {}, page);
}

std::vector<MessageRow> SampleStore::hottest(int limit) {
  const Reading r(*this);
  const std::string sql = std::string("SELECT ") + kMessageColumns +
                          " FROM messages INDEXED BY messages_type_forwards WHERE type = 1" + readableCondition() +
                          " ORDER BY forwards DESC, id DESC LIMIT ?";
  observePlan(r.db(), sql);
  Statement s(r.db(), sql);
  bindReader(s);
  s.bind(std::int64_t{limit});
  std::vector<MessageRow> out;
  while (s.step()) out.push_back(readMessage(s));
  return out;
}

// A thread's count is kept by triggers (thread_counts: its comments and
// reposts), and those of its messages kept inside a micro-group are listed
// apart (thread_inside), so a count reads one row and the thread's messages
// kept inside groups (those the reader may not see go), however long the
// thread.
int SampleStore::countComments(std::int64_t parentId) {
  const Reading r(*this);
  const std::string counted = "SELECT messages FROM thread_counts WHERE parent_id = ?";
  observePlan(r.db(), counted);
  Statement all(r.db(), counted);
  all.bind(parentId);
  const std::int64_t count = all.step() ? all.number(0) : 0;
  if (readableCondition().empty()) return static_cast<int>(count);
  const std::string sql = "SELECT COUNT(*) FROM thread_inside AS t JOIN messages ON messages.id = t.message_id WHERE "
                          "t.parent_id = ? AND NOT (1" + readableCondition() + ")";
  observePlan(r.db(), sql);
  Statement hidden(r.db(), sql);
  hidden.bind(parentId);
  bindReader(hidden);
  hidden.step();
  return static_cast<int>(count - hidden.number(0));
}

namespace storesql {

const char* const kThreadCountSchema = R"SQL(
CREATE TABLE IF NOT EXISTS thread_counts(parent_id INTEGER PRIMARY KEY, messages INTEGER NOT NULL);
CREATE TRIGGER IF NOT EXISTS thread_counts_put AFTER INSERT ON messages WHEN new.type IN (2, 3) BEGIN
  INSERT INTO thread_counts(parent_id, messages) VALUES (new.parent_id, 1)
    ON CONFLICT(parent_id) DO UPDATE SET messages = messages + 1;
END;
CREATE TRIGGER IF NOT EXISTS thread_counts_drop AFTER DELETE ON messages WHEN old.type IN (2, 3) BEGIN
  UPDATE thread_counts SET messages = messages - 1 WHERE parent_id = old.parent_id;
END;
CREATE TRIGGER IF NOT EXISTS thread_counts_change AFTER UPDATE OF type, parent_id ON messages BEGIN
  UPDATE thread_counts SET messages = messages - 1 WHERE parent_id = old.parent_id AND old.type IN (2, 3);
  INSERT INTO thread_counts(parent_id, messages) SELECT new.parent_id, 1 WHERE new.type IN (2, 3)
    ON CONFLICT(parent_id) DO UPDATE SET messages = messages + 1;
END;
CREATE TABLE IF NOT EXISTS thread_inside(parent_id INTEGER NOT NULL, message_id INTEGER NOT NULL,
  PRIMARY KEY(parent_id, message_id)) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS thread_inside_message ON thread_inside(message_id);
CREATE TRIGGER IF NOT EXISTS thread_inside_put AFTER INSERT ON group_only BEGIN
  INSERT OR IGNORE INTO thread_inside(parent_id, message_id)
    SELECT parent_id, id FROM messages WHERE id = new.message_id AND type IN (2, 3);
END;
CREATE TRIGGER IF NOT EXISTS thread_inside_drop AFTER DELETE ON group_only BEGIN
  DELETE FROM thread_inside WHERE message_id = old.message_id;
END;
CREATE TRIGGER IF NOT EXISTS thread_inside_gone AFTER DELETE ON messages BEGIN
  DELETE FROM thread_inside WHERE message_id = old.id;
END;
)SQL";

}  // namespace storesql

void SampleStore::buildThreadCounts() {
  // Stores of earlier runs: counted once from their messages (the triggers
  // keep the counts from then on).
  onceInTransaction("thread-counts-kept", [&] {
    exec(db_, "DELETE FROM thread_counts");
    exec(db_,
         "INSERT INTO thread_counts(parent_id, messages) SELECT parent_id, COUNT(*) FROM messages INDEXED BY "
         "messages_parent_time WHERE type IN (2, 3) GROUP BY parent_id");
    exec(db_, "DELETE FROM thread_inside");
    exec(db_,
         "INSERT OR IGNORE INTO thread_inside(parent_id, message_id) SELECT m.parent_id, m.id FROM group_only AS g JOIN "
         "messages AS m ON m.id = g.message_id WHERE m.type IN (2, 3)");
  });
}

// What the account's broadcast list holds (byAuthor): its originals, reposts
// and converses, each once; comments stand under the messages they answer.
int SampleStore::countMessages(const std::string& author) {
  const Reading r(*this);
  const std::string sql =
      "SELECT COUNT(*) FROM messages INDEXED BY messages_author_time WHERE type IN (1, 2, 4) AND author = ? COLLATE NOCASE";
  observePlan(r.db(), sql);
  Statement s(r.db(), sql);
  s.bind(author).step();
  return static_cast<int>(s.number(0));
}

// ---- Listings added with the account values ---------------------------------




int SampleStore::countInGroup(std::int64_t group, std::int32_t since, const std::string& except) {
  const Reading r(*this);
  Statement s(r.db(),
              "SELECT COUNT(*) FROM (SELECT id, author, grp, type FROM messages INDEXED BY messages_group_time "
              "WHERE grp = ? AND time > ? ORDER BY time DESC LIMIT ?) WHERE type != 3 AND lower(author) != lower(?)" +
                  readableCondition());
  s.bind(group).bind(std::int64_t{since}).bind(std::int64_t{unreadScanRows_}).bind(except);
  bindReader(s);
  s.step();
  return static_cast<int>(s.number(0));
}


void SampleStore::putWall(const WallRow& w) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "INSERT OR REPLACE INTO walls(id, name, summary, place, lat, lon, radius, topic_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
  s.bind(w.id).bind(w.name).bind(w.summary).bind(w.place).bind(w.lat).bind(w.lon).bind(w.radius).bind(w.topicId).step();
}

std::vector<WallRow> SampleStore::walls() {
  const Reading r(*this);
  Statement s(r.db(), "SELECT id, name, summary, place, lat, lon, radius, topic_id FROM walls ORDER BY id");
  std::vector<WallRow> out;
  while (s.step())
    out.push_back({s.number(0), s.text(1), s.text(2), s.text(3), s.number(4), s.number(5), s.number(6), s.number(7)});
  return out;
}



void SampleStore::putMessageAudio(std::int64_t messageId, const AudioRow& a) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "INSERT OR REPLACE INTO message_audio(message_id, song, name, singer, seconds) VALUES (?, ?, ?, ?, ?)");
  s.bind(messageId).bind(a.song).bind(a.name).bind(a.singer).bind(std::int64_t{a.seconds}).step();
}

std::optional<AudioRow> SampleStore::messageAudio(std::int64_t messageId) {
  const Reading r(*this);
  Statement s(r.db(), "SELECT song, name, singer, seconds FROM message_audio WHERE message_id = ?");
  s.bind(messageId);
  if (!s.step()) return std::nullopt;
  return AudioRow{s.number(0), s.text(1), s.text(2), static_cast<int>(s.number(3))};
}



}  // namespace sample
