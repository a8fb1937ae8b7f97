#include "SampleStore.h"

#include <sqlite3.h>

#include "SampleSeed.h"

#include <algorithm>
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

MessageRow readMessage(const Statement& s) {
  MessageRow m;
  m.id = s.number(0);
  m.time = static_cast<std::int32_t>(s.number(1));
  m.author = s.text(2);
  m.type = static_cast<int>(s.number(3));
  m.content = s.text(4);
  m.rootId = s.number(5);
  m.rootAuthor = s.text(6);
  m.parentId = s.number(7);
  m.parentAuthor = s.text(8);
  m.pictures = splitLines(s.text(9));
  m.lat = s.number(10);
  m.lon = s.number(11);
  m.address = s.text(12);
  m.channel = static_cast<std::int32_t>(s.number(13));
  m.group = s.number(14);
  m.forwards = static_cast<std::int32_t>(s.number(15));
  return m;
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
    exec(db, kMessageIndexes);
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
  const std::optional<std::int64_t> beforeTime = page.before ? timeOf(*page.before) : std::nullopt;
  const std::optional<std::int64_t> afterTime = page.after ? timeOf(*page.after) : std::nullopt;
  std::string sql = std::string("SELECT ") + kMessageColumns + " FROM messages INDEXED BY " + index + " WHERE (" + where + ")";
  if (page.before) sql += beforeTime ? " AND time <= ? AND (time < ? OR id < ?)" : " AND id < ?";
  if (page.after) sql += afterTime ? " AND time >= ? AND (time > ? OR id > ?)" : " AND id > ?";
  sql += " ORDER BY time DESC, id DESC LIMIT ?";
  observePlan(sql);
  Statement s(db_, sql);
  for (const auto& t : texts) s.bind(t);
  for (auto n : numbers) s.bind(n);
  if (beforeTime) s.bind(*beforeTime).bind(*beforeTime);
  if (page.before) s.bind(*page.before);
  if (afterTime) s.bind(*afterTime).bind(*afterTime);
  if (page.after) s.bind(*page.after);
  s.bind(std::int64_t{std::max(1, std::min(page.limit, 200))});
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

}  // namespace sample
