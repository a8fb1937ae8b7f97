#include "SampleStore.h"

#include <sqlite3.h>

#include "SampleSeed.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace sample {

namespace {

const char* const kSchema = R"SQL(
CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT);
CREATE TABLE IF NOT EXISTS accounts(id TEXT PRIMARY KEY, nick TEXT, pwd TEXT, gender INTEGER, vip INTEGER,
  summary TEXT, city TEXT, uin INTEGER, lat INTEGER, lon INTEGER);
CREATE TABLE IF NOT EXISTS sessions(sid TEXT PRIMARY KEY, account TEXT);
CREATE TABLE IF NOT EXISTS messages(id INTEGER PRIMARY KEY, time INTEGER, author TEXT, type INTEGER,
  content TEXT, root_id INTEGER, root_author TEXT, parent_id INTEGER, parent_author TEXT, pictures TEXT,
  lat INTEGER, lon INTEGER, address TEXT, channel INTEGER, grp INTEGER, forwards INTEGER);
CREATE INDEX IF NOT EXISTS messages_parent ON messages(parent_id);
CREATE INDEX IF NOT EXISTS messages_author ON messages(author);
CREATE TABLE IF NOT EXISTS private_messages(id INTEGER PRIMARY KEY, time INTEGER, sender TEXT, receiver TEXT,
  content TEXT);
CREATE TABLE IF NOT EXISTS topics(id INTEGER PRIMARY KEY, name TEXT, summary TEXT, picture TEXT);
CREATE TABLE IF NOT EXISTS channels(id INTEGER PRIMARY KEY, name TEXT, summary TEXT, picture TEXT);
CREATE TABLE IF NOT EXISTS groups(id INTEGER PRIMARY KEY, name TEXT, summary TEXT, picture TEXT);
CREATE TABLE IF NOT EXISTS banners(id INTEGER PRIMARY KEY, name TEXT, summary TEXT, picture TEXT);
CREATE TABLE IF NOT EXISTS uploads(name TEXT PRIMARY KEY, bytes BLOB);
)SQL";

// What the accounts keep: favourites, relations, subscribed topics. Account
// ids are stored in lower case.
const char* const kKeptSchema = R"SQL(
CREATE TABLE IF NOT EXISTS kept_messages(account TEXT NOT NULL, message_id INTEGER NOT NULL, time INTEGER NOT NULL,
  PRIMARY KEY(account, message_id));
CREATE TABLE IF NOT EXISTS follows(follower TEXT NOT NULL, followed TEXT NOT NULL, time INTEGER NOT NULL,
  PRIMARY KEY(follower, followed));
CREATE INDEX IF NOT EXISTS follows_followed ON follows(followed);
CREATE TABLE IF NOT EXISTS kept_topics(account TEXT NOT NULL, topic_id INTEGER NOT NULL, time INTEGER NOT NULL,
  PRIMARY KEY(account, topic_id));
)SQL";

// What the accounts set and the service keeps for them: profile values and
// settings (by key), the head pictures used, kept search words, the members
// of the micro-groups, the accounts' own groups of followed accounts (the
// home timeline's groups), walls, and the music and voice clips of messages.
// Added after the first folders were made: only new tables, so an older
// folder opens unchanged and gets them empty (the seed adds their rows once).
const char* const kAccountValuesSchema = R"SQL(
CREATE TABLE IF NOT EXISTS account_values(account TEXT NOT NULL, key TEXT NOT NULL, value TEXT NOT NULL,
  PRIMARY KEY(account, key));
CREATE TABLE IF NOT EXISTS head_history(account TEXT NOT NULL, url TEXT NOT NULL, time INTEGER NOT NULL,
  PRIMARY KEY(account, url));
CREATE TABLE IF NOT EXISTS search_records(account TEXT NOT NULL, keyword TEXT NOT NULL, time INTEGER NOT NULL,
  PRIMARY KEY(account, keyword));
CREATE TABLE IF NOT EXISTS group_members(wq_id INTEGER NOT NULL, account TEXT NOT NULL, role INTEGER NOT NULL,
  time INTEGER NOT NULL, PRIMARY KEY(wq_id, account));
CREATE TABLE IF NOT EXISTS timeline_groups(owner TEXT NOT NULL, id INTEGER NOT NULL, name TEXT NOT NULL,
  PRIMARY KEY(owner, id));
CREATE TABLE IF NOT EXISTS timeline_group_members(owner TEXT NOT NULL, group_id INTEGER NOT NULL,
  account TEXT NOT NULL, PRIMARY KEY(owner, group_id, account));
CREATE TABLE IF NOT EXISTS walls(id INTEGER PRIMARY KEY, name TEXT NOT NULL, summary TEXT NOT NULL,
  place TEXT NOT NULL, lat INTEGER NOT NULL, lon INTEGER NOT NULL, radius INTEGER NOT NULL, topic_id INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS message_audio(message_id INTEGER PRIMARY KEY, song INTEGER NOT NULL, name TEXT NOT NULL,
  singer TEXT NOT NULL, seconds INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS private_audio(private_id INTEGER PRIMARY KEY, song INTEGER NOT NULL, seconds INTEGER NOT NULL);
)SQL";

// ---- indexes of the message listings ----------------------------------------
// Every listing is newest first (time, then id) under a filter; each has an
// index that gives its rows in that order (the id rides along in every index),
// so a page reads about as many rows as it shows, however large the table.
// The queries name their index (INDEXED BY: a statement that could not use it
// fails to prepare rather than fall back to scanning and sorting the table).
const char* const kMessageIndexes = R"SQL(
CREATE INDEX IF NOT EXISTS messages_time ON messages(time);
CREATE INDEX IF NOT EXISTS messages_author_time ON messages(author COLLATE NOCASE, time);
CREATE INDEX IF NOT EXISTS messages_parent_time ON messages(parent_id, time);
CREATE INDEX IF NOT EXISTS messages_channel_time ON messages(channel, time);
CREATE INDEX IF NOT EXISTS messages_group_time ON messages(grp, time);
CREATE INDEX IF NOT EXISTS messages_type_forwards ON messages(type, forwards);
)SQL";

// What an account changes of its own settings and marks, and registrations
// by mobile number (added later: a folder of an earlier run gets the tables
// on its next start, and nothing of it changes).
const char* const kAccountChangesSchema = R"SQL(
CREATE TABLE IF NOT EXISTS user_settings(account TEXT PRIMARY KEY, timestamp INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS user_setting_values(account TEXT NOT NULL, key TEXT NOT NULL, value TEXT NOT NULL,
  PRIMARY KEY(account, key));
CREATE TABLE IF NOT EXISTS user_flags(account TEXT PRIMARY KEY, flag INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS black_list(account TEXT NOT NULL, other TEXT NOT NULL, time INTEGER NOT NULL,
  PRIMARY KEY(account, other));
CREATE TABLE IF NOT EXISTS praises(account TEXT NOT NULL, other TEXT NOT NULL, time INTEGER NOT NULL,
  PRIMARY KEY(account, other));
CREATE INDEX IF NOT EXISTS praises_other ON praises(other);
CREATE TABLE IF NOT EXISTS muted_reminders(account TEXT NOT NULL, message_id INTEGER NOT NULL, time INTEGER NOT NULL,
  PRIMARY KEY(account, message_id));
CREATE TABLE IF NOT EXISTS chat_forbids(account TEXT NOT NULL, target TEXT NOT NULL, room INTEGER NOT NULL,
  time INTEGER NOT NULL, PRIMARY KEY(account, target, room));
CREATE TABLE IF NOT EXISTS informs(id INTEGER PRIMARY KEY, account TEXT NOT NULL, type INTEGER NOT NULL,
  text BLOB NOT NULL, time INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS mobiles(mobile TEXT PRIMARY KEY, account TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS verifications(mobile TEXT PRIMARY KEY, code TEXT NOT NULL, sent INTEGER NOT NULL,
  wrong_tries INTEGER NOT NULL, checked INTEGER NOT NULL);
)SQL";

// A prepared statement with bound values, finalised on scope exit.
class Statement {
 public:
  Statement(sqlite3* db, const std::string& sql) {
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt_, nullptr) != SQLITE_OK)
      throw std::runtime_error(std::string("sample store: ") + sqlite3_errmsg(db));
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement& bind(const std::string& text) {
    sqlite3_bind_text(stmt_, ++index_, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Statement& bind(std::int64_t value) {
    sqlite3_bind_int64(stmt_, ++index_, value);
    return *this;
  }
  Statement& bindBlob(const std::vector<std::uint8_t>& bytes) {
    sqlite3_bind_blob(stmt_, ++index_, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
    return *this;
  }
  bool step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw std::runtime_error(std::string("sample store: ") + sqlite3_errmsg(sqlite3_db_handle(stmt_)));
  }
  std::string text(int column) const {
    const auto* p = sqlite3_column_text(stmt_, column);
    return p ? std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)))
             : std::string();
  }
  std::int64_t number(int column) const { return sqlite3_column_int64(stmt_, column); }
  std::vector<std::uint8_t> blob(int column) const {
    const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, column));
    return p ? std::vector<std::uint8_t>(p, p + sqlite3_column_bytes(stmt_, column)) : std::vector<std::uint8_t>();
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
  int index_ = 0;
};

void exec(sqlite3* db, const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    std::string text = message ? message : "error";
    sqlite3_free(message);
    throw std::runtime_error("sample store: " + text);
  }
}

std::string joinLines(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& p : parts) {
    if (!out.empty()) out += '\n';
    out += p;
  }
  return out;
}

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < text.size()) {
    const auto end = text.find('\n', at);
    out.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return out;
}

constexpr const char* kMessageColumns =
    "id, time, author, type, content, root_id, root_author, parent_id, parent_author, pictures, lat, lon, address, "
    "channel, grp, forwards";

// Reads the message columns from column `at` on.
MessageRow readMessage(const Statement& s, int at = 0) {
  MessageRow m;
  m.id = s.number(at + 0);
  m.time = static_cast<std::int32_t>(s.number(at + 1));
  m.author = s.text(at + 2);
  m.type = static_cast<int>(s.number(at + 3));
  m.content = s.text(at + 4);
  m.rootId = s.number(at + 5);
  m.rootAuthor = s.text(at + 6);
  m.parentId = s.number(at + 7);
  m.parentAuthor = s.text(at + 8);
  m.pictures = splitLines(s.text(at + 9));
  m.lat = s.number(at + 10);
  m.lon = s.number(at + 11);
  m.address = s.text(at + 12);
  m.channel = static_cast<std::int32_t>(s.number(at + 13));
  m.group = s.number(at + 14);
  m.forwards = static_cast<std::int32_t>(s.number(at + 15));
  return m;
}

// "a, b" with table "t": "t.a, t.b".
std::string prefixedColumns(const char* columns, const char* table) {
  std::string out;
  std::string column;
  auto flush = [&] {
    if (!out.empty()) out += ", ";
    out += std::string(table) + "." + column;
    column.clear();
  };
  for (const char* c = columns; *c; ++c) {
    if (*c == ',') flush();
    else if (*c != ' ') column += *c;
  }
  flush();
  return out;
}

std::string lowered(std::string text) {
  for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool knownTable(const std::string& table) {
  return table == "topics" || table == "channels" || table == "groups" || table == "banners";
}

}  // namespace

std::unique_ptr<SampleStore> SampleStore::open(const std::string& folder, std::string* error) {
  sqlite3* db = nullptr;
  const std::string path = folder + "/sample.sqlite";
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr) !=
      SQLITE_OK) {
    if (error) *error = db ? sqlite3_errmsg(db) : "cannot open " + path;
    sqlite3_close(db);
    return nullptr;
  }
  try {
    exec(db, "PRAGMA journal_mode=WAL;");
    exec(db, kSchema);
    exec(db, kKeptSchema);
    exec(db, kMessageIndexes);
    exec(db, kAccountChangesSchema);
    exec(db, kAccountValuesSchema);
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    sqlite3_close(db);
    return nullptr;
  }
  return std::unique_ptr<SampleStore>(new SampleStore(db));
}

SampleStore::SampleStore(sqlite3* db) : db_(db) {}

SampleStore::~SampleStore() { sqlite3_close(db_); }

bool SampleStore::seeded() {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "SELECT value FROM meta WHERE key = ?");
  s.bind(std::string("seeded"));
  return s.step() && s.text(0) == "1";
}

void SampleStore::markSeeded() {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "INSERT OR REPLACE INTO meta(key, value) VALUES (?, ?)");
  s.bind(std::string("seeded")).bind(std::string("1")).step();
}

void SampleStore::transaction(const std::function<void()>& work) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  exec(db_, "BEGIN IMMEDIATE");
  try {
    work();
  } catch (...) {
    exec(db_, "ROLLBACK");
    throw;
  }
  exec(db_, "COMMIT");
}

void SampleStore::putAccount(const AccountRow& a) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_,
              "INSERT OR REPLACE INTO accounts(id, nick, pwd, gender, vip, summary, city, uin, lat, lon) "
              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  s.bind(a.id).bind(a.nick).bind(a.pwdDigest).bind(std::int64_t{a.gender}).bind(std::int64_t{a.vip}).bind(a.summary)
      .bind(a.city).bind(a.uin).bind(a.lat).bind(a.lon).step();
}

namespace {
AccountRow readAccount(const Statement& s) {
  AccountRow a;
  a.id = s.text(0);
  a.nick = s.text(1);
  a.pwdDigest = s.text(2);
  a.gender = static_cast<int>(s.number(3));
  a.vip = static_cast<int>(s.number(4));
  a.summary = s.text(5);
  a.city = s.text(6);
  a.uin = s.number(7);
  a.lat = s.number(8);
  a.lon = s.number(9);
  return a;
}
constexpr const char* kAccountColumns = "id, nick, pwd, gender, vip, summary, city, uin, lat, lon";
}  // namespace

std::optional<AccountRow> SampleStore::account(const std::string& id) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, std::string("SELECT ") + kAccountColumns + " FROM accounts WHERE id = ? COLLATE NOCASE");
  s.bind(id);
  if (!s.step()) return std::nullopt;
  return readAccount(s);
}

std::vector<AccountRow> SampleStore::accounts() {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, std::string("SELECT ") + kAccountColumns + " FROM accounts ORDER BY uin");
  std::vector<AccountRow> out;
  while (s.step()) out.push_back(readAccount(s));
  return out;
}

void SampleStore::putSession(const std::string& sid, const std::string& account) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "INSERT OR REPLACE INTO sessions(sid, account) VALUES (?, ?)");
  s.bind(storedSession(sid)).bind(account).step();
}

std::optional<std::string> SampleStore::sessionAccount(const std::string& sid) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "SELECT account FROM sessions WHERE sid = ?");
  s.bind(storedSession(sid));
  if (!s.step()) return std::nullopt;
  return s.text(0);
}

std::int64_t SampleStore::putMessage(MessageRow m) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  if (m.id == 0) {
    Statement next(db_, "SELECT COALESCE(MAX(id), 0) + 1 FROM messages");
    next.step();
    m.id = next.number(0);
  }
  Statement s(db_, std::string("INSERT OR REPLACE INTO messages(") + kMessageColumns +
                       ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  s.bind(m.id).bind(std::int64_t{m.time}).bind(m.author).bind(std::int64_t{m.type}).bind(m.content).bind(m.rootId)
      .bind(m.rootAuthor).bind(m.parentId).bind(m.parentAuthor).bind(joinLines(m.pictures)).bind(m.lat).bind(m.lon)
      .bind(m.address).bind(std::int64_t{m.channel}).bind(m.group).bind(std::int64_t{m.forwards}).step();
  if (m.type == 2 && m.rootId != 0) {
    Statement f(db_, "UPDATE messages SET forwards = forwards + 1 WHERE id = ?");
    f.bind(m.rootId).step();
  }
  return m.id;
}

std::optional<MessageRow> SampleStore::message(std::int64_t id) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, std::string("SELECT ") + kMessageColumns + " FROM messages WHERE id = ?");
  s.bind(id);
  if (!s.step()) return std::nullopt;
  return readMessage(s);
}

bool SampleStore::deleteMessage(std::int64_t id, const std::string& author) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "DELETE FROM messages WHERE id = ? AND author = ? COLLATE NOCASE");
  s.bind(id).bind(author).step();
  return sqlite3_changes(db_) > 0;
}

// ---- message listings (each through its index; see kMessageIndexes) --------

void SampleStore::setPlanObserver(std::function<void(const std::string&, const std::string&)> observer) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  planObserver_ = std::move(observer);
}

void SampleStore::observePlan(const std::string& sql) {
  if (!planObserver_) return;
  Statement explain(db_, "EXPLAIN QUERY PLAN " + sql);
  std::string plan;
  while (explain.step()) plan += explain.text(3) + "\n";
  planObserver_(sql, plan);
}

std::vector<MessageRow> SampleStore::messages(const char* index, const std::string& where,
                                              const std::vector<std::string>& texts,
                                              const std::vector<std::int64_t>& numbers, const Page& page) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  // Pages follow the listing's order (time, then id): older than the message
  // `before`, newer than `after`, as a range of the index. A message no
  // longer there pages by its id alone.
  auto timeOf = [&](std::int64_t id) -> std::optional<std::int64_t> {
    Statement t(db_, "SELECT time FROM messages WHERE id = ?");
    t.bind(id);
    if (!t.step()) return std::nullopt;
    return t.number(0);
  };
  std::optional<std::int64_t> beforeTime, afterTime;
  if (page.before) beforeTime = timeOf(*page.before);
  if (page.after) afterTime = timeOf(*page.after);
  std::string sql = std::string("SELECT ") + kMessageColumns + " FROM messages INDEXED BY " + index + " WHERE (" + where + ")";
  if (page.before) sql += beforeTime ? " AND time <= ? AND (time < ? OR id < ?)" : " AND id < ?";
  if (page.after) sql += afterTime ? " AND time >= ? AND (time > ? OR id > ?)" : " AND id > ?";
  sql += " ORDER BY time DESC, id DESC LIMIT ? OFFSET ?";
  observePlan(sql);
  Statement s(db_, sql);
  for (const auto& t : texts) s.bind(t);
  for (auto n : numbers) s.bind(n);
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

std::vector<MessageRow> SampleStore::timeline(const Page& page) {
  return messages("messages_time", "type IN (1, 2, 4)", {}, {}, page);
}

std::vector<MessageRow> SampleStore::byAuthor(const std::string& author, const Page& page) {
  return messages("messages_author_time", "type IN (1, 2, 4) AND author = ? COLLATE NOCASE", {author}, {}, page);
}

std::vector<MessageRow> SampleStore::picturesBy(const std::string& author, const Page& page) {
  return messages("messages_author_time", "type IN (1, 2, 4) AND pictures != '' AND author = ? COLLATE NOCASE", {author},
                  {}, page);
}

// Mentions and texts have no index of their own: newest first through the
// time index, the listing stops as soon as its page is full.
std::vector<MessageRow> SampleStore::mentioning(const std::string& account, const Page& page) {
  return messages("messages_time", "instr(lower(content), lower(?)) > 0", {"@" + account}, {}, page);
}

std::vector<MessageRow> SampleStore::comments(std::int64_t parentId, const Page& page) {
  return messages("messages_parent_time", "type = 3 AND parent_id = ?", {}, {parentId}, page);
}

std::vector<MessageRow> SampleStore::withText(const std::string& text, const Page& page) {
  return messages("messages_time", "type IN (1, 2, 4) AND instr(content, ?) > 0", {text}, {}, page);
}

std::vector<MessageRow> SampleStore::inChannel(std::int32_t channel, const Page& page) {
  return messages("messages_channel_time", "type IN (1, 2, 4) AND channel = ?", {}, {channel}, page);
}

std::vector<MessageRow> SampleStore::inGroup(std::int64_t group, const Page& page) {
  return messages("messages_group_time", "grp = ?", {}, {group}, page);
}

std::vector<MessageRow> SampleStore::located(const Page& page) {
  return messages("messages_time", "type IN (1, 2, 4) AND (lat != 0 OR lon != 0)", {}, {}, page);
}

std::vector<MessageRow> SampleStore::hottest(int limit) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  const std::string sql = std::string("SELECT ") + kMessageColumns +
                          " FROM messages INDEXED BY messages_type_forwards WHERE type = 1 ORDER BY forwards DESC, id DESC "
                          "LIMIT ?";
  observePlan(sql);
  Statement s(db_, sql);
  s.bind(std::int64_t{limit});
  std::vector<MessageRow> out;
  while (s.step()) out.push_back(readMessage(s));
  return out;
}

int SampleStore::countComments(std::int64_t parentId) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  const std::string sql = "SELECT COUNT(*) FROM messages INDEXED BY messages_parent_time WHERE type = 3 AND parent_id = ?";
  observePlan(sql);
  Statement s(db_, sql);
  s.bind(parentId).step();
  return static_cast<int>(s.number(0));
}

int SampleStore::countWithText(const std::string& text) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "SELECT COUNT(*) FROM messages WHERE type IN (1, 2, 4) AND instr(content, ?) > 0");
  s.bind(text).step();
  return static_cast<int>(s.number(0));
}

int SampleStore::countMessages(const std::string& author) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  const std::string sql = "SELECT COUNT(*) FROM messages INDEXED BY messages_author_time WHERE author = ? COLLATE NOCASE";
  observePlan(sql);
  Statement s(db_, sql);
  s.bind(author).step();
  return static_cast<int>(s.number(0));
}

std::int64_t SampleStore::putPrivate(const PrivateRow& p) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, p.id != 0 ? "INSERT INTO private_messages(id, time, sender, receiver, content) VALUES (?, ?, ?, ?, ?)"
                               : "INSERT INTO private_messages(time, sender, receiver, content) VALUES (?, ?, ?, ?)");
  if (p.id != 0) s.bind(p.id);
  s.bind(std::int64_t{p.time}).bind(p.from).bind(p.to).bind(p.content).step();
  return sqlite3_last_insert_rowid(db_);
}

std::vector<PrivateRow> SampleStore::conversation(const std::string& a, const std::string& b, const Page& page) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  std::string sql =
      "SELECT id, time, sender, receiver, content FROM private_messages WHERE ((sender = ? COLLATE NOCASE AND "
      "receiver = ? COLLATE NOCASE) OR (sender = ? COLLATE NOCASE AND receiver = ? COLLATE NOCASE))";
  if (page.before) sql += " AND id < ?";
  sql += " ORDER BY id DESC LIMIT ?";
  Statement s(db_, sql);
  s.bind(a).bind(b).bind(b).bind(a);
  if (page.before) s.bind(*page.before);
  s.bind(std::int64_t{std::max(1, std::min(page.limit, 200))});
  std::vector<PrivateRow> out;
  while (s.step()) out.push_back({s.number(0), static_cast<std::int32_t>(s.number(1)), s.text(2), s.text(3), s.text(4)});
  return out;
}

std::vector<std::string> SampleStore::partners(const std::string& account) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_,
              "SELECT partner FROM (SELECT CASE WHEN sender = ?1 COLLATE NOCASE THEN receiver ELSE sender END AS "
              "partner, MAX(id) AS last FROM private_messages WHERE sender = ?1 COLLATE NOCASE OR receiver = ?1 "
              "COLLATE NOCASE GROUP BY partner) ORDER BY last DESC");
  s.bind(account);
  std::vector<std::string> out;
  while (s.step()) out.push_back(s.text(0));
  return out;
}

void SampleStore::putNamed(const std::string& table, const NamedRow& row) {
  if (!knownTable(table)) throw std::invalid_argument("sample store: no table " + table);
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "INSERT OR REPLACE INTO " + table + "(id, name, summary, picture) VALUES (?, ?, ?, ?)");
  s.bind(row.id).bind(row.name).bind(row.summary).bind(row.picture).step();
}

std::vector<NamedRow> SampleStore::named(const std::string& table) {
  if (!knownTable(table)) throw std::invalid_argument("sample store: no table " + table);
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "SELECT id, name, summary, picture FROM " + table + " ORDER BY id");
  std::vector<NamedRow> out;
  while (s.step()) out.push_back({s.number(0), s.text(1), s.text(2), s.text(3)});
  return out;
}

void SampleStore::putUpload(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "INSERT OR REPLACE INTO uploads(name, bytes) VALUES (?, ?)");
  s.bind(name).bindBlob(bytes).step();
}

std::optional<std::vector<std::uint8_t>> SampleStore::upload(const std::string& name) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "SELECT bytes FROM uploads WHERE name = ?");
  s.bind(name);
  if (!s.step()) return std::nullopt;
  return s.blob(0);
}

int SampleStore::deletePrivate(const std::string& account, const std::string& partner,
                               const std::vector<std::int64_t>& ids) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  const std::string party =
      "((sender = ?1 COLLATE NOCASE AND receiver = ?2 COLLATE NOCASE) OR "
      "(sender = ?2 COLLATE NOCASE AND receiver = ?1 COLLATE NOCASE))";
  if (ids.empty()) {
    Statement s(db_, "DELETE FROM private_messages WHERE " + party);
    s.bind(account).bind(partner).step();
    return sqlite3_changes(db_);
  }
  int deleted = 0;
  for (auto id : ids) {
    Statement s(db_, "DELETE FROM private_messages WHERE " + party + " AND id = ?3");
    s.bind(account).bind(partner).bind(id).step();
    deleted += sqlite3_changes(db_);
  }
  return deleted;
}

// ---- What the accounts keep ----

bool SampleStore::keepMessage(const std::string& account, std::int64_t messageId, std::int32_t time) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "INSERT OR IGNORE INTO kept_messages(account, message_id, time) VALUES (?, ?, ?)");
  s.bind(lowered(account)).bind(messageId).bind(std::int64_t{time}).step();
  return sqlite3_changes(db_) > 0;
}

bool SampleStore::unkeepMessage(const std::string& account, std::int64_t messageId) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "DELETE FROM kept_messages WHERE account = ? AND message_id = ?");
  s.bind(lowered(account)).bind(messageId).step();
  return sqlite3_changes(db_) > 0;
}

bool SampleStore::isKept(const std::string& account, std::int64_t messageId) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "SELECT 1 FROM kept_messages WHERE account = ? AND message_id = ?");
  s.bind(lowered(account)).bind(messageId);
  return s.step();
}

std::vector<SampleStore::KeptMessage> SampleStore::keptMessages(const std::string& account,
                                                                const std::optional<KeptCursor>& after, int limit) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  // Favourites whose message was deleted are not listed (nor counted).
  std::string sql = "SELECT k.time, " + prefixedColumns(kMessageColumns, "m");
  sql += " FROM kept_messages k JOIN messages m ON m.id = k.message_id WHERE k.account = ?";
  if (after) sql += " AND (k.time < ? OR (k.time = ? AND k.message_id < ?))";
  sql += " ORDER BY k.time DESC, k.message_id DESC LIMIT ?";
  Statement s(db_, sql);
  s.bind(lowered(account));
  if (after) s.bind(std::int64_t{after->time}).bind(std::int64_t{after->time}).bind(after->id);
  s.bind(std::int64_t{std::max(1, std::min(limit, 200))});
  std::vector<KeptMessage> out;
  while (s.step()) {
    KeptMessage k;
    k.keptTime = static_cast<std::int32_t>(s.number(0));
    k.message = readMessage(s, 1);
    out.push_back(std::move(k));
  }
  return out;
}

int SampleStore::countKept(const std::string& account) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "SELECT COUNT(*) FROM kept_messages k JOIN messages m ON m.id = k.message_id WHERE k.account = ?");
  s.bind(lowered(account)).step();
  return static_cast<int>(s.number(0));
}

bool SampleStore::follow(const std::string& follower, const std::string& followed, std::int32_t time) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "INSERT OR IGNORE INTO follows(follower, followed, time) VALUES (?, ?, ?)");
  s.bind(lowered(follower)).bind(lowered(followed)).bind(std::int64_t{time}).step();
  return sqlite3_changes(db_) > 0;
}

bool SampleStore::unfollow(const std::string& follower, const std::string& followed) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "DELETE FROM follows WHERE follower = ? AND followed = ?");
  s.bind(lowered(follower)).bind(lowered(followed)).step();
  return sqlite3_changes(db_) > 0;
}

bool SampleStore::follows(const std::string& follower, const std::string& followed) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "SELECT 1 FROM follows WHERE follower = ? AND followed = ?");
  s.bind(lowered(follower)).bind(lowered(followed));
  return s.step();
}

std::vector<AccountRow> SampleStore::followers(const std::string& account, int offset, int limit) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "SELECT " + prefixedColumns(kAccountColumns, "a") +
                       " FROM follows f JOIN accounts a ON a.id = f.follower COLLATE NOCASE WHERE f.followed = ? "
                       "ORDER BY f.time DESC, a.uin LIMIT ? OFFSET ?");
  s.bind(lowered(account)).bind(std::int64_t{std::max(1, std::min(limit, 200))}).bind(std::int64_t{std::max(0, offset)});
  std::vector<AccountRow> out;
  while (s.step()) out.push_back(readAccount(s));
  return out;
}

std::vector<AccountRow> SampleStore::following(const std::string& account, int offset, int limit) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "SELECT " + prefixedColumns(kAccountColumns, "a") +
                       " FROM follows f JOIN accounts a ON a.id = f.followed COLLATE NOCASE WHERE f.follower = ? "
                       "ORDER BY f.time DESC, a.uin LIMIT ? OFFSET ?");
  s.bind(lowered(account)).bind(std::int64_t{std::max(1, std::min(limit, 200))}).bind(std::int64_t{std::max(0, offset)});
  std::vector<AccountRow> out;
  while (s.step()) out.push_back(readAccount(s));
  return out;
}

int SampleStore::countFollowers(const std::string& account) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "SELECT COUNT(*) FROM follows WHERE followed = ?");
  s.bind(lowered(account)).step();
  return static_cast<int>(s.number(0));
}

int SampleStore::countFollowing(const std::string& account) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "SELECT COUNT(*) FROM follows WHERE follower = ?");
  s.bind(lowered(account)).step();
  return static_cast<int>(s.number(0));
}

bool SampleStore::keepTopic(const std::string& account, std::int64_t topicId, std::int32_t time) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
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
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "SELECT 1 FROM kept_topics WHERE account = ? AND topic_id = ?");
  s.bind(lowered(account)).bind(topicId);
  return s.step();
}

std::vector<SampleStore::KeptTopic> SampleStore::keptTopics(const std::string& account,
                                                            const std::optional<KeptCursor>& after, int limit) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  std::string sql =
      "SELECT k.time, t.id, t.name, t.summary, t.picture FROM kept_topics k JOIN topics t ON t.id = k.topic_id "
      "WHERE k.account = ?";
  if (after) sql += " AND (k.time < ? OR (k.time = ? AND k.topic_id < ?))";
  sql += " ORDER BY k.time DESC, k.topic_id DESC LIMIT ?";
  Statement s(db_, sql);
  s.bind(lowered(account));
  if (after) s.bind(std::int64_t{after->time}).bind(std::int64_t{after->time}).bind(after->id);
  s.bind(std::int64_t{std::max(1, std::min(limit, 200))});
  std::vector<KeptTopic> out;
  while (s.step())
    out.push_back({{s.number(1), s.text(2), s.text(3), s.text(4)}, static_cast<std::int32_t>(s.number(0))});
  return out;
}

int SampleStore::countKeptTopics(const std::string& account) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "SELECT COUNT(*) FROM kept_topics k JOIN topics t ON t.id = k.topic_id WHERE k.account = ?");
  s.bind(lowered(account)).step();
  return static_cast<int>(s.number(0));
}

std::vector<AccountRow> SampleStore::searchAccounts(const std::string& keyword) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, std::string("SELECT ") + kAccountColumns +
                       " FROM accounts WHERE instr(lower(id), lower(?1)) > 0 OR instr(nick, ?1) > 0 ORDER BY uin");
  s.bind(keyword);
  std::vector<AccountRow> out;
  while (s.step()) out.push_back(readAccount(s));
  return out;
}

std::vector<NamedRow> SampleStore::searchTopics(const std::string& keyword) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "SELECT id, name, summary, picture FROM topics WHERE instr(lower(name), lower(?)) > 0 ORDER BY id");
  s.bind(keyword);
  std::vector<NamedRow> out;
  while (s.step()) out.push_back({s.number(0), s.text(1), s.text(2), s.text(3)});
  return out;
}

bool SampleStore::relationsSeeded() {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "SELECT value FROM meta WHERE key = ?");
  s.bind(std::string("relations-seeded"));
  return s.step() && s.text(0) == "1";
}

void SampleStore::markRelationsSeeded() {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "INSERT OR REPLACE INTO meta(key, value) VALUES (?, ?)");
  s.bind(std::string("relations-seeded")).bind(std::string("1")).step();
}

bool SampleStore::seedAdditionMade(const std::string& name) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "SELECT value FROM meta WHERE key = ?");
  s.bind("seed-addition:" + name);
  return s.step() && s.text(0) == "1";
}

void SampleStore::markSeedAdditionMade(const std::string& name) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "INSERT OR REPLACE INTO meta(key, value) VALUES (?, ?)");
  s.bind("seed-addition:" + name).bind(std::string("1")).step();
}

// ---- What an account changes of its own settings and marks ----

namespace {
bool markTable(const std::string& kind) { return kind == "black_list" || kind == "praises"; }
}  // namespace

SampleStore::UserSettings SampleStore::userSettings(const std::string& account) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  UserSettings out;
  Statement t(db_, "SELECT timestamp FROM user_settings WHERE account = ?");
  t.bind(lowered(account));
  if (t.step()) out.timestamp = t.number(0);
  Statement v(db_, "SELECT key, value FROM user_setting_values WHERE account = ? ORDER BY key");
  v.bind(lowered(account));
  while (v.step()) out.values[v.text(0)] = v.text(1);
  return out;
}

void SampleStore::setUserSettings(const std::string& account, const UserSettings& settings) {
  transaction([&] {
    const std::string id = lowered(account);
    Statement t(db_, "INSERT OR REPLACE INTO user_settings(account, timestamp) VALUES (?, ?)");
    t.bind(id).bind(settings.timestamp).step();
    Statement clear(db_, "DELETE FROM user_setting_values WHERE account = ?");
    clear.bind(id).step();
    for (const auto& [key, value] : settings.values) {
      Statement put(db_, "INSERT INTO user_setting_values(account, key, value) VALUES (?, ?, ?)");
      put.bind(id).bind(key).bind(value).step();
    }
  });
}

std::int64_t SampleStore::userFlag(const std::string& account) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "SELECT flag FROM user_flags WHERE account = ?");
  s.bind(lowered(account));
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
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "SELECT 1 FROM " + kind + " WHERE account = ? AND other = ?");
  s.bind(lowered(account)).bind(lowered(other));
  return s.step();
}

int SampleStore::countMarkedBy(const std::string& kind, const std::string& other) {
  if (!markTable(kind)) throw std::invalid_argument("sample store: no marks " + kind);
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "SELECT COUNT(*) FROM " + kind + " WHERE other = ?");
  s.bind(lowered(other)).step();
  return static_cast<int>(s.number(0));
}

bool SampleStore::muteReminders(const std::string& account, std::int64_t messageId, std::int32_t time) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "INSERT OR IGNORE INTO muted_reminders(account, message_id, time) VALUES (?, ?, ?)");
  s.bind(lowered(account)).bind(messageId).bind(std::int64_t{time}).step();
  return sqlite3_changes(db_) > 0;
}

bool SampleStore::unmuteReminders(const std::string& account, std::int64_t messageId) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "DELETE FROM muted_reminders WHERE account = ? AND message_id = ?");
  s.bind(lowered(account)).bind(messageId).step();
  return sqlite3_changes(db_) > 0;
}

bool SampleStore::remindersMuted(const std::string& account, std::int64_t messageId) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "SELECT 1 FROM muted_reminders WHERE account = ? AND message_id = ?");
  s.bind(lowered(account)).bind(messageId);
  return s.step();
}

bool SampleStore::forbidChat(const std::string& account, const std::string& target, std::int64_t room,
                             std::int32_t time) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "INSERT OR IGNORE INTO chat_forbids(account, target, room, time) VALUES (?, ?, ?, ?)");
  s.bind(lowered(account)).bind(lowered(target)).bind(room).bind(std::int64_t{time}).step();
  return sqlite3_changes(db_) > 0;
}

bool SampleStore::allowChat(const std::string& account, const std::string& target, std::int64_t room) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "DELETE FROM chat_forbids WHERE account = ? AND target = ? AND room = ?");
  s.bind(lowered(account)).bind(lowered(target)).bind(room).step();
  return sqlite3_changes(db_) > 0;
}

bool SampleStore::chatForbidden(const std::string& account, const std::string& target, std::int64_t room) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "SELECT 1 FROM chat_forbids WHERE account = ? AND target = ? AND (room = ? OR room = 0)");
  s.bind(lowered(account)).bind(lowered(target)).bind(room);
  return s.step();
}

std::int64_t SampleStore::putInform(const std::string& account, int type, const std::vector<std::uint8_t>& text,
                                    std::int32_t time) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "INSERT INTO informs(account, type, text, time) VALUES (?, ?, ?, ?)");
  s.bind(lowered(account)).bind(std::int64_t{type}).bindBlob(text).bind(std::int64_t{time}).step();
  return sqlite3_last_insert_rowid(db_);
}

int SampleStore::countInforms(const std::string& account) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "SELECT COUNT(*) FROM informs WHERE account = ?");
  s.bind(lowered(account)).step();
  return static_cast<int>(s.number(0));
}

bool SampleStore::clearPosition(const std::string& account) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "UPDATE accounts SET lat = 0, lon = 0 WHERE id = ? COLLATE NOCASE");
  s.bind(account).step();
  return sqlite3_changes(db_) > 0;
}

std::int64_t SampleStore::nextUin() {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "SELECT COALESCE(MAX(uin), 10000) + 1 FROM accounts");
  s.step();
  return s.number(0);
}

std::optional<std::string> SampleStore::accountOfMobile(const std::string& mobile) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "SELECT account FROM mobiles WHERE mobile = ?");
  s.bind(mobile);
  if (!s.step()) return std::nullopt;
  return s.text(0);
}

void SampleStore::putMobile(const std::string& mobile, const std::string& account) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "INSERT INTO mobiles(mobile, account) VALUES (?, ?)");
  s.bind(mobile).bind(account).step();
}

std::optional<SampleStore::Verification> SampleStore::verification(const std::string& mobile) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "SELECT code, sent, wrong_tries, checked FROM verifications WHERE mobile = ?");
  s.bind(mobile);
  if (!s.step()) return std::nullopt;
  return Verification{s.text(0), s.number(1), static_cast<int>(s.number(2)), s.number(3)};
}

void SampleStore::putVerification(const std::string& mobile, const Verification& v) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_,
              "INSERT OR REPLACE INTO verifications(mobile, code, sent, wrong_tries, checked) VALUES (?, ?, ?, ?, ?)");
  s.bind(mobile).bind(v.codeDigest).bind(v.sent).bind(std::int64_t{v.wrongTries}).bind(v.checked).step();
}

void SampleStore::dropVerification(const std::string& mobile) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "DELETE FROM verifications WHERE mobile = ?");
  s.bind(mobile).step();
}

// ---- Listings added with the account values ---------------------------------

std::vector<MessageRow> SampleStore::mentioning(const std::string& account, MentionsBy by, const Page& page) {
  switch (by) {
    case MentionsBy::Anyone: return mentioning(account, page);
    case MentionsBy::Followed:
      return messages("messages_time",
                      "instr(lower(content), lower(?)) > 0 AND lower(author) IN "
                      "(SELECT followed FROM follows WHERE follower = ?)",
                      {"@" + account, lowered(account)}, {}, page);
    case MentionsBy::Verified:
      return messages("messages_time",
                      "instr(lower(content), lower(?)) > 0 AND author COLLATE NOCASE IN "
                      "(SELECT id FROM accounts WHERE vip = 1)",
                      {"@" + account}, {}, page);
  }
  return {};
}

std::vector<MessageRow> SampleStore::groupMentions(const std::string& account, const Page& page) {
  return messages("messages_group_time", "grp > 0 AND instr(lower(content), lower(?)) > 0", {"@" + account}, {}, page);
}

int SampleStore::countGroupMentions(const std::string& account, std::int32_t since) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "SELECT COUNT(*) FROM messages WHERE grp > 0 AND time > ? AND instr(lower(content), lower(?)) > 0");
  s.bind(std::int64_t{since}).bind("@" + account).step();
  return static_cast<int>(s.number(0));
}

int SampleStore::countInGroup(std::int64_t group, std::int32_t since) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "SELECT COUNT(*) FROM messages INDEXED BY messages_group_time WHERE grp = ? AND time > ?");
  s.bind(group).bind(std::int64_t{since}).step();
  return static_cast<int>(s.number(0));
}

std::vector<MessageRow> SampleStore::byAuthors(const std::vector<std::string>& authors, const Page& page) {
  if (authors.empty()) return {};
  std::string marks;
  for (std::size_t i = 0; i < authors.size(); ++i) marks += i ? ", ?" : "?";
  std::vector<std::string> lower;
  for (const auto& a : authors) lower.push_back(lowered(a));
  return messages("messages_time", "type IN (1, 2, 4) AND lower(author) IN (" + marks + ")", lower, {}, page);
}

std::vector<MessageRow> SampleStore::near(std::int64_t lat, std::int64_t lon, std::int64_t radius, bool picturesOnly,
                                          const Page& page) {
  return messages("messages_time",
                  std::string("type IN (1, 2, 4) AND (lat != 0 OR lon != 0) AND lat BETWEEN ? AND ? AND lon BETWEEN ? "
                              "AND ?") + (picturesOnly ? " AND pictures != ''" : ""),
                  {}, {lat - radius, lat + radius, lon - radius, lon + radius}, page);
}

int SampleStore::countMentions(const std::string& account, std::int32_t since) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "SELECT COUNT(*) FROM messages WHERE time > ? AND instr(lower(content), lower(?)) > 0");
  s.bind(std::int64_t{since}).bind("@" + account).step();
  return static_cast<int>(s.number(0));
}

int SampleStore::countTimelineSince(const std::string& viewer, std::int32_t since) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_,
              "SELECT COUNT(*) FROM messages INDEXED BY messages_time WHERE time > ? AND type IN (1, 2, 4) AND "
              "author != ? COLLATE NOCASE");
  s.bind(std::int64_t{since}).bind(viewer).step();
  return static_cast<int>(s.number(0));
}

int SampleStore::countPrivateTo(const std::string& account, std::int32_t since) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "SELECT COUNT(*) FROM private_messages WHERE receiver = ? COLLATE NOCASE AND time > ?");
  s.bind(account).bind(std::int64_t{since}).step();
  return static_cast<int>(s.number(0));
}

int SampleStore::countFollowersSince(const std::string& account, std::int32_t since) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "SELECT COUNT(*) FROM follows WHERE followed = ? AND time > ?");
  s.bind(lowered(account)).bind(std::int64_t{since}).step();
  return static_cast<int>(s.number(0));
}

// ---- Account values -----------------------------------------------------------

std::optional<std::string> SampleStore::value(const std::string& account, const std::string& key) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "SELECT value FROM account_values WHERE account = ? AND key = ?");
  s.bind(lowered(account)).bind(key);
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
  Statement s(db_, "UPDATE accounts SET gender = ?, summary = ? WHERE id = ? COLLATE NOCASE");
  s.bind(std::int64_t{gender}).bind(summary).bind(account).step();
}

bool SampleStore::addHead(const std::string& account, const std::string& url, std::int32_t time) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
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

std::vector<std::string> SampleStore::heads(const std::string& account) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "SELECT url FROM head_history WHERE account = ? ORDER BY time DESC, url");
  s.bind(lowered(account));
  std::vector<std::string> out;
  while (s.step()) out.push_back(s.text(0));
  return out;
}

bool SampleStore::keepSearchWord(const std::string& account, const std::string& keyword, std::int32_t time) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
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
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "SELECT keyword, time FROM search_records WHERE account = ? ORDER BY time DESC, keyword LIMIT ? OFFSET ?");
  s.bind(lowered(account)).bind(std::int64_t{std::max(1, std::min(limit, 200))}).bind(std::int64_t{std::max(0, offset)});
  std::vector<std::pair<std::string, std::int32_t>> out;
  while (s.step()) out.emplace_back(s.text(0), static_cast<std::int32_t>(s.number(1)));
  return out;
}

int SampleStore::countSearchWords(const std::string& account) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "SELECT COUNT(*) FROM search_records WHERE account = ?");
  s.bind(lowered(account)).step();
  return static_cast<int>(s.number(0));
}

void SampleStore::addGroupMember(std::int64_t group, const std::string& account, int role, std::int32_t time) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "INSERT OR IGNORE INTO group_members(wq_id, account, role, time) VALUES (?, ?, ?, ?)");
  s.bind(group).bind(lowered(account)).bind(std::int64_t{role}).bind(std::int64_t{time}).step();
}

std::vector<SampleStore::Member> SampleStore::groupMembers(std::int64_t group) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "SELECT m.role, m.time, " + prefixedColumns(kAccountColumns, "a") +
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
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "INSERT OR REPLACE INTO timeline_groups(owner, id, name) VALUES (?, ?, ?)");
  s.bind(lowered(owner)).bind(id).bind(name).step();
  for (const auto& m : members) {
    Statement add(db_, "INSERT OR IGNORE INTO timeline_group_members(owner, group_id, account) VALUES (?, ?, ?)");
    add.bind(lowered(owner)).bind(id).bind(lowered(m)).step();
  }
}

std::vector<NamedRow> SampleStore::timelineGroups(const std::string& owner) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "SELECT id, name FROM timeline_groups WHERE owner = ? ORDER BY id");
  s.bind(lowered(owner));
  std::vector<NamedRow> out;
  while (s.step()) out.push_back({s.number(0), s.text(1), "", ""});
  return out;
}

std::vector<std::string> SampleStore::timelineGroupMembers(const std::string& owner, std::int64_t group) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "SELECT account FROM timeline_group_members WHERE owner = ? AND group_id = ? ORDER BY account");
  s.bind(lowered(owner)).bind(group);
  std::vector<std::string> out;
  while (s.step()) out.push_back(s.text(0));
  return out;
}

void SampleStore::putWall(const WallRow& w) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "INSERT OR REPLACE INTO walls(id, name, summary, place, lat, lon, radius, topic_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
  s.bind(w.id).bind(w.name).bind(w.summary).bind(w.place).bind(w.lat).bind(w.lon).bind(w.radius).bind(w.topicId).step();
}

std::vector<WallRow> SampleStore::walls() {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "SELECT id, name, summary, place, lat, lon, radius, topic_id FROM walls ORDER BY id");
  std::vector<WallRow> out;
  while (s.step())
    out.push_back({s.number(0), s.text(1), s.text(2), s.text(3), s.number(4), s.number(5), s.number(6), s.number(7)});
  return out;
}

std::vector<MessageRow> SampleStore::atPlace(const std::string& place, const Page& page) {
  return messages("messages_time", "type IN (1, 2, 4) AND instr(address, ?) > 0", {place}, {}, page);
}

int SampleStore::countAtPlace(const std::string& place) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "SELECT COUNT(*) FROM messages WHERE type IN (1, 2, 4) AND instr(address, ?) > 0");
  s.bind(place).step();
  return static_cast<int>(s.number(0));
}

void SampleStore::putMessageAudio(std::int64_t messageId, const AudioRow& a) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "INSERT OR REPLACE INTO message_audio(message_id, song, name, singer, seconds) VALUES (?, ?, ?, ?, ?)");
  s.bind(messageId).bind(a.song).bind(a.name).bind(a.singer).bind(std::int64_t{a.seconds}).step();
}

std::optional<AudioRow> SampleStore::messageAudio(std::int64_t messageId) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "SELECT song, name, singer, seconds FROM message_audio WHERE message_id = ?");
  s.bind(messageId);
  if (!s.step()) return std::nullopt;
  return AudioRow{s.number(0), s.text(1), s.text(2), static_cast<int>(s.number(3))};
}

void SampleStore::putPrivateAudio(std::int64_t privateId, std::int64_t song, int seconds) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "INSERT OR REPLACE INTO private_audio(private_id, song, seconds) VALUES (?, ?, ?)");
  s.bind(privateId).bind(song).bind(std::int64_t{seconds}).step();
}

std::optional<AudioRow> SampleStore::privateAudio(std::int64_t privateId) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "SELECT song, seconds FROM private_audio WHERE private_id = ?");
  s.bind(privateId);
  if (!s.step()) return std::nullopt;
  return AudioRow{s.number(0), "", "", static_cast<int>(s.number(1))};
}

std::vector<MessageRow> SampleStore::timelinePictures(const Page& page) {
  return messages("messages_time", "type IN (1, 2, 4) AND pictures != ''", {}, {}, page);
}

std::vector<MessageRow> SampleStore::withAudio(const Page& page) {
  return messages("messages_time", "type IN (1, 2, 4) AND id IN (SELECT message_id FROM message_audio)", {}, {}, page);
}

}  // namespace sample
