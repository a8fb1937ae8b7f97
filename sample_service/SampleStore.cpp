/*
 * Keeps accounts, sessions, topics, uploads, short links and mobile registrations in one SQLite
 * file. open() sets the file's mode, creates the tables and runs the build steps before handing
 * out a store, or returns null with a reason. The writes here go through one shared connection
 * under a recursive mutex, so a method may call another that takes the same lock; the larger
 * lookups use separate read-only connections lent by reader(). Changes that must stand or fall
 * together run inside transaction(), which does not nest. An owned upload passes its bounds, gets
 * its owner row and its bytes in one such transaction, and its listener is told afterwards.
 */
#include "SampleStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "SampleSeed.h"
#include "SampleStoreSql.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <utility>

namespace sample {

using namespace storesql;

namespace {

// Run at each start, so every statement has to be harmless on a file that already has its tables.
// IF NOT EXISTS compares only the name: a column added to a definition here would not reach a
// table made earlier, which is why later additions come as tables and indexes of their own.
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
-- Micro-group posts kept inside their group (not also published outside it).
CREATE TABLE IF NOT EXISTS group_only(message_id INTEGER PRIMARY KEY);
CREATE TABLE IF NOT EXISTS banners(id INTEGER PRIMARY KEY, name TEXT, summary TEXT, picture TEXT);
CREATE TABLE IF NOT EXISTS uploads(name TEXT PRIMARY KEY, bytes BLOB);
CREATE TABLE IF NOT EXISTS short_links(id INTEGER PRIMARY KEY, url TEXT NOT NULL UNIQUE);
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
CREATE INDEX IF NOT EXISTS private_receiver_time ON private_messages(receiver COLLATE NOCASE, time);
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

// What one account hid of its private messages (the other party still sees
// them), the pictures private messages carry, and who uploaded which voice
// clip with its size (the bound of what an account keeps), and when each
// account registered by mobile number was made (the seed's and those of
// earlier runs have no row). Added later, as the tables above.
const char* const kOwnedSchema = R"SQL(
CREATE TABLE IF NOT EXISTS private_hidden(account TEXT NOT NULL, private_id INTEGER NOT NULL,
  PRIMARY KEY(account, private_id));
CREATE TABLE IF NOT EXISTS private_pictures(private_id INTEGER PRIMARY KEY, picture TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS upload_owners(account TEXT NOT NULL, name TEXT NOT NULL, bytes INTEGER NOT NULL,
  time INTEGER NOT NULL, PRIMARY KEY(account, name));
CREATE TABLE IF NOT EXISTS upload_sizes(id INTEGER PRIMARY KEY, name TEXT NOT NULL, size INTEGER NOT NULL,
  longer INTEGER NOT NULL, length INTEGER NOT NULL, bytes BLOB NOT NULL);
CREATE UNIQUE INDEX IF NOT EXISTS upload_sizes_name ON upload_sizes(name, size);
CREATE TABLE IF NOT EXISTS account_births(account TEXT PRIMARY KEY, time INTEGER NOT NULL);
)SQL";

// Topics are found by name, and who made which (the bound of what one
// account makes; topics of the seed and of earlier runs have no maker).
// Added later, as the tables above.
const char* const kTopicSchema = R"SQL(
CREATE INDEX IF NOT EXISTS topics_name ON topics(name);
CREATE TABLE IF NOT EXISTS topic_makers(topic_id INTEGER PRIMARY KEY, account TEXT NOT NULL, time INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS topic_makers_account ON topic_makers(account);
)SQL";

// The deleted messages of each thread, by a digest of their author and
// words only (a comment or repost quoting one is refused). Added later, as
// the tables above.
const char* const kDeletedQuotesSchema = R"SQL(
CREATE TABLE IF NOT EXISTS deleted_quotes(root_id INTEGER NOT NULL, digest TEXT NOT NULL,
  PRIMARY KEY(root_id, digest));
)SQL";

// A table name cannot be bound as a parameter, so putNamed() and named() splice it into their SQL,
// and this list is what they check it against first. The four tables share the columns id, name,
// summary and picture; a table added here needs the same ones.
bool knownTable(const std::string& table) {
  return table == "topics" || table == "channels" || table == "groups" || table == "banners";
}

}  // namespace

// Works in two stages. Until the store object exists the connection is a bare handle that each
// failure path must close; afterwards the store owns it and a failure only has to return. Every
// failure gives null, with the reason in error if the caller passed one.
std::unique_ptr<SampleStore> SampleStore::open(const std::string& folder, std::string* error) {
  sqlite3* db = nullptr;
  const std::string path = folder + "/sample.sqlite";
  // The store holds sessions and password digests: only the service's user
  // reads it. SQLite gives its -wal and -shm files the mode of the store, so
  // the store is made (or set) owner-only before SQLite opens it; those of an
  // earlier run are set too.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  // The message is built before close() because close() may overwrite errno. The descriptor is
  // valid when only fchmod failed, hence the second test of fd.
  if (fd < 0 || ::fchmod(fd, 0600) != 0) {
    if (error) *error = "cannot open " + path + ": " + std::strerror(errno);
    if (fd >= 0) ::close(fd);
    return nullptr;
  }
  ::close(fd);
  // These files exist only if an earlier run left them, so a missing one is skipped. The overloads
  // taking an error_code report a failure there instead of throwing, as no handler encloses this
  // loop.
  for (const char* companion : {"-wal", "-shm", "-journal"}) {
    std::error_code ec;
    if (std::filesystem::exists(path + companion, ec))
      std::filesystem::permissions(path + companion, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                   std::filesystem::perm_options::replace, ec);
  }
  // FULLMUTEX makes SQLite serialize calls on this connection, which all threads of the service
  // share. That alone does not keep a statement and the sqlite3_changes() after it together; the
  // store's own mutex does.
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr) !=
      SQLITE_OK) {
    // A failed open usually still yields a handle, which holds the message and has to be closed;
    // without memory for one it stays null. The text is copied into error before the close, since
    // it belongs to the connection.
    if (error) *error = db ? sqlite3_errmsg(db) : "cannot open " + path;
    sqlite3_close(db);
    return nullptr;
  }
  try {
    // With a write-ahead log the read-only connections of reader() can go on reading while the
    // shared one writes. The mode is recorded in the file, so those connections need not set it.
    exec(db, "PRAGMA journal_mode=WAL;");
    // What SQLite would put in temporary files (statement journals, sorts,
    // transient indexes) stays in memory: the service writes nothing
    // outside its data folder.
    exec(db, "PRAGMA temp_store=MEMORY;");
    // The base tables come first because later scripts put indexes on them: kMessageIndexes needs
    // messages and private_messages, kTopicSchema needs topics. Moving one of those ahead would
    // make the start fail on an empty folder.
    exec(db, kSchema);
    exec(db, kKeptSchema);
    exec(db, kMessageIndexes);
    exec(db, kAccountChangesSchema);
    exec(db, kAccountValuesSchema);
    exec(db, kOwnedSchema);
    exec(db, kTopicSchema);
    exec(db, kDeletedQuotesSchema);
    exec(db, kReadIndexSchema);
    exec(db, kAccountIndexSchema);
    exec(db, kPlaceIndexSchema);
    exec(db, kThreadCountSchema);
    exec(db, kConversationSchema);
    // A message written again in place (INSERT OR REPLACE) leaves the word
    // index and the mentions through their delete triggers.
    exec(db, "PRAGMA recursive_triggers=ON;");
  } catch (const std::exception& e) {
    // The reason is copied out first, then the handle is closed by hand, as no store owns it yet.
    if (error) *error = e.what();
    sqlite3_close(db);
    return nullptr;
  }
  // From here the store owns the connection, so the handler below must not close it: returning
  // destroys the store, and its destructor does the closing.
  std::unique_ptr<SampleStore> store(new SampleStore(db, path));
  try {
    // These steps run after the whole schema is in place and before a caller can see the store.
    // One that throws makes open() return null, so a caller does not get a store with only some of
    // them done.
    store->buildReadIndexes();
    store->buildAccountIndexes();
    store->buildPlaceIndexes();
    store->buildThreadCounts();
    store->buildConversations();
    store->keepRoomLedger();
    store->keepCopiesDue();
    store->keepMessageIdsApart();
    store->dropRepostWordCopies();
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return nullptr;
  }
  return store;
}

SampleStore::SampleStore(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}

// readers_ holds only idle connections, since reader() takes one out of the list when it lends it.
// A Reader refers to its store, so it has to be gone before the store is destroyed.
SampleStore::~SampleStore() {
  for (sqlite3* r : readers_) sqlite3_close(r);
  sqlite3_close(db_);
}

// Lends a read-only connection: an idle one if there is any, otherwise a new one. The mutex guards
// just the list and is released before a file is opened, so a slow open does not hold up threads
// that could take an idle connection.
SampleStore::Reader SampleStore::reader() {
  {
    std::lock_guard<std::mutex> g(readersMutex_);
    if (!readers_.empty()) {
      sqlite3* db = readers_.back();
      readers_.pop_back();
      return Reader(*this, db);
    }
  }
  sqlite3* db = nullptr;
  // NOMUTEX leaves out SQLite's own locking, which holds as long as one thread at a time uses the
  // connection; taking it off the list when it is lent provides that. READONLY makes a write sent
  // here by mistake fail.
  if (sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    const std::string why = db ? sqlite3_errmsg(db) : "cannot open " + path_;
    sqlite3_close(db);
    throw std::runtime_error("sample store: " + why);
  }
  try {
    exec(db, "PRAGMA temp_store=MEMORY;");
    // Sixteen of them are kept open: each keeps a MiB of pages (the system
    // keeps the file's pages for all of them).
    exec(db, "PRAGMA cache_size=-1024;");
    // A moment's wait rather than a failure while the file's log is being
    // reset by the shared connection.
    sqlite3_busy_timeout(db, 2000);
  } catch (...) {
    sqlite3_close(db);
    throw;
  }
  return Reader(*this, db);
}

// A missing row and a value other than "1" both count as not seeded, so a new file needs no row to
// start from.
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

// Runs work as one unit: it commits if work returns and rolls back if it throws. The mutex is
// recursive, so work may call the store's other methods, but SQLite refuses a BEGIN inside an open
// transaction, so it must not call one that starts its own, such as dropUnusedUploads(). Returning
// early from work still commits what it wrote so far.
void SampleStore::transaction(const std::function<void()>& work) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  const WritingOn writing(this);
  // IMMEDIATE takes the file's write lock at the start. A plain BEGIN would take it at the first
  // write, where it could be refused after work had already read and decided something.
  exec(db_, "BEGIN IMMEDIATE");
  try {
    work();
  } catch (...) {
    // The original exception is passed on after the rollback, so the caller learns why work failed
    // and finds the database as it was before.
    exec(db_, "ROLLBACK");
    throw;
  }
  exec(db_, "COMMIT");
}

// Writes the whole row, so a caller changing one field has to pass the others with their present
// values. The replacement goes by the primary key, which distinguishes case, while account()
// ignores it: pass an existing account's id as it is stored.
void SampleStore::putAccount(const AccountRow& a) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_,
              "INSERT OR REPLACE INTO accounts(id, nick, pwd, gender, vip, summary, city, uin, lat, lon) "
              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  s.bind(a.id).bind(a.nick).bind(a.pwdDigest).bind(std::int64_t{a.gender}).bind(std::int64_t{a.vip}).bind(a.summary)
      .bind(a.city).bind(a.uin).bind(a.lat).bind(a.lon).step();
}

// Relaxed loads are enough for plain counters: a value may lag a little behind other threads, and
// nothing else is synchronized through it.
std::uint64_t SampleStore::statementsPrepared() { return preparedStatements.load(std::memory_order_relaxed); }
std::uint64_t SampleStore::stepsRun() { return storesql::stepsCounted.load(std::memory_order_relaxed); }


// Ids match whatever their case: "Anna" finds a row stored as "anna". NOCASE folds the ASCII
// letters only, so other letters have to match exactly.
std::optional<AccountRow> SampleStore::account(const std::string& id) {
  const Reading r(*this);
  Statement s(r.db(), std::string("SELECT ") + kAccountColumns + " FROM accounts WHERE id = ? COLLATE NOCASE");
  s.bind(id);
  if (!s.step()) return std::nullopt;
  return readAccount(s);
}

std::vector<AccountRow> SampleStore::accounts() {
  const Reading r(*this);
  Statement s(r.db(), std::string("SELECT ") + kAccountColumns + " FROM accounts ORDER BY uin");
  std::vector<AccountRow> out;
  while (s.step()) out.push_back(readAccount(s));
  return out;
}

// The key is what storedSession() makes of the sid, and sessionAccount() looks up the same form. A
// new method touching this table has to convert the sid likewise, or it will not find its rows.
// This one checks no password; startSession() does.
void SampleStore::putSession(const std::string& sid, const std::string& account) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "INSERT OR REPLACE INTO sessions(sid, account) VALUES (?, ?)");
  s.bind(storedSession(sid)).bind(account).step();
}

// Checks the password and writes the session in a single statement, so no password change can slip
// in between. If setPassword() and endSessions() ran after the caller read the old digest, the
// SELECT here yields no row, nothing is inserted and the answer is false.
bool SampleStore::startSession(const std::string& sid, const std::string& account, const std::string& pwdDigest) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_,
              "INSERT OR REPLACE INTO sessions(sid, account) SELECT ?, ? WHERE EXISTS (SELECT 1 FROM accounts WHERE "
              "id = ? COLLATE NOCASE AND pwd = ?)");
  s.bind(storedSession(sid)).bind(account).bind(account).bind(pwdDigest).step();
  // The count is that of the latest write on the shared connection, so it has to be read before
  // the lock is released. It is 1 if the session was written and 0 if the account or digest did
  // not match.
  return sqlite3_changes(db_) > 0;
}

std::optional<std::string> SampleStore::sessionAccount(const std::string& sid) {
  const Reading r(*this);
  Statement s(r.db(), "SELECT account FROM sessions WHERE sid = ?");
  s.bind(storedSession(sid));
  if (!s.step()) return std::nullopt;
  return s.text(0);
}

// Returns false only when no such account exists: SQLite counts the rows it matched, so setting
// the same digest again is still true. Sessions opened with the old password stay until
// endSessions() is called.
bool SampleStore::setPassword(const std::string& account, const std::string& pwdDigest) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "UPDATE accounts SET pwd = ? WHERE id = ? COLLATE NOCASE");
  s.bind(pwdDigest).bind(account).step();
  return sqlite3_changes(db_) > 0;
}

// Deletes the account's sessions and tells the listener, even when there were none to delete. The
// listener runs with the store's mutex held: it may call the store on this thread, but must not
// wait for another thread that needs it.
int SampleStore::endSessions(const std::string& account) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "DELETE FROM sessions WHERE account = ? COLLATE NOCASE");
  s.bind(account).step();
  // Saved before the listener runs, because a write the listener makes through this connection
  // would change the count.
  const int ended = sqlite3_changes(db_);
  if (sessionsEnded_) sessionsEnded_(account);
  return ended;
}

// The name is checked before it becomes part of the SQL text; an unknown one throws and nothing is
// written. An existing id has its whole row replaced.
void SampleStore::putNamed(const std::string& table, const NamedRow& row) {
  if (!knownTable(table)) throw std::invalid_argument("sample store: no table " + table);
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "INSERT OR REPLACE INTO " + table + "(id, name, summary, picture) VALUES (?, ?, ?, ?)");
  s.bind(row.id).bind(row.name).bind(row.summary).bind(row.picture).step();
}

std::vector<NamedRow> SampleStore::named(const std::string& table) {
  if (!knownTable(table)) throw std::invalid_argument("sample store: no table " + table);
  const Reading r(*this);
  Statement s(r.db(), "SELECT id, name, summary, picture FROM " + table + " ORDER BY id");
  std::vector<NamedRow> out;
  while (s.step()) out.push_back({s.number(0), s.text(1), s.text(2), s.text(3)});
  return out;
}

std::optional<NamedRow> SampleStore::topic(std::int64_t id) {
  const Reading r(*this);
  Statement s(r.db(), "SELECT id, name, summary, picture FROM topics WHERE id = ?");
  s.bind(id);
  if (!s.step()) return std::nullopt;
  return NamedRow{s.number(0), s.text(1), s.text(2), s.text(3)};
}

// The name matches exactly, case included. The table does not force names to be unique, so with
// several of one name the lowest id wins and repeated calls agree. INDEXED BY makes the query
// depend on topics_name, which kTopicSchema creates.
std::optional<NamedRow> SampleStore::topicNamed(const std::string& name) {
  const Reading r(*this);
  Statement s(r.db(), "SELECT id, name, summary, picture FROM topics INDEXED BY topics_name WHERE name = ? ORDER BY id LIMIT 1");
  s.bind(name);
  if (!s.step()) return std::nullopt;
  return NamedRow{s.number(0), s.text(1), s.text(2), s.text(3)};
}



// Finds a topic or makes it, with search, checks and insert in one transaction so that two callers
// asking for the same name cannot both make it. The result starts as Unused and keeps that value
// when the lambda returns without setting another. An existing topic is returned before the
// caller's limit is looked at.
std::pair<SampleStore::TopicFound, std::optional<NamedRow>> SampleStore::topicOrMade(const std::string& name,
                                                                                    const std::string& account,
                                                                                    std::size_t maxMade,
                                                                                    std::int32_t time) {
  std::pair<TopicFound, std::optional<NamedRow>> result{TopicFound::Unused, std::nullopt};
  transaction([&] {
    if (auto there = topicNamed(name)) {
      result = {TopicFound::There, there};
      return;
    }
    // A topic is written in a message between two # signs, so the name "rain" is looked for as
    // "#rain#". Without a message using it the topic is not made.
    if (countWithText("#" + name + "#") == 0) return;
    Statement made(db_, "SELECT COUNT(*) FROM topic_makers WHERE account = ?");
    made.bind(lowered(account)).step();
    // With maxMade at 5, an account that has made 4 may make a fifth, and one that has made 5 is
    // refused.
    if (static_cast<std::size_t>(made.number(0)) >= maxMade) {
      result = {TopicFound::TooMany, std::nullopt};
      return;
    }
    Statement put(db_, "INSERT INTO topics(name, summary, picture) VALUES (?, '', '')");
    put.bind(name).step();
    // The INSERT names no id, so SQLite chose it. It is read right after that insert, because the
    // maker row and the returned topic both need it.
    const std::int64_t id = sqlite3_last_insert_rowid(db_);
    Statement maker(db_, "INSERT INTO topic_makers(topic_id, account, time) VALUES (?, ?, ?)");
    maker.bind(id).bind(lowered(account)).bind(std::int64_t{time}).step();
    result = {TopicFound::Made, NamedRow{id, name, std::string(), std::string()}};
  });
  return result;
}

// Stores the bytes under the name, replacing earlier ones, and checks neither owner nor bounds.
// putOwnedUpload() does that around its call to this.
void SampleStore::putUpload(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "INSERT OR REPLACE INTO uploads(name, bytes) VALUES (?, ?)");
  s.bind(name).bindBlob(bytes).step();
}

// Reads through a connection of its own, so a large blob does not keep the store's mutex busy.
// Such a connection sees committed data only: called inside transaction(), this would miss an
// upload written by that same transaction.
std::optional<std::vector<std::uint8_t>> SampleStore::upload(const std::string& name) {
  const Reader r = reader();
  Statement s(r.db(), "SELECT bytes FROM uploads WHERE name = ?");
  s.bind(name);
  if (!s.step()) return std::nullopt;
  return s.blob(0);
}

namespace {

// The kind of an upload: its name up to the first "/" ("up/" pictures,
// "audio/" voice clips). Each kind has bounds of its own.
std::string uploadKind(const std::string& name) {
  // The slash is kept, so "up/a.jpg" gives "up/" and that can serve directly as the lower end of
  // the range. A name without a slash gives an empty kind.
  const auto slash = name.find('/');
  return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

// The end of the range of names of a kind ("up/" .. "up0"): the rows of one
// account and kind are one range of the owners' key.
std::string kindEnd(std::string kind) {
  // In ASCII "0" comes directly after "/", so raising the last character gives the first string
  // past every name with that prefix. The bound is exclusive: queries use name >= kind and name <
  // kindEnd(kind).
  if (!kind.empty()) ++kind.back();
  return kind;
}

}  // namespace

// Tells whether one more upload of this size fits, and writes nothing. The answer holds only while
// the lock is kept, so putOwnedUpload() asks inside the transaction that stores the bytes. The
// checks run in order and the first one that fails names the refusal.
SampleStore::UploadKept SampleStore::uploadRoom(const std::string& account, const std::string& kind, std::size_t size,
                                                const UploadBound& bound, std::int32_t time) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  const std::string owner = lowered(account);
  // What the account keeps of the kind: its uploads still there (a dropped
  // one no longer counts).
  Statement sum(db_,
                "SELECT COUNT(*), COALESCE(SUM(o.bytes), 0) FROM upload_owners AS o "
                "WHERE o.account = ? AND o.name >= ? AND o.name < ? "
                "AND EXISTS (SELECT 1 FROM uploads AS u WHERE u.name = o.name)");
  // An aggregate without GROUP BY gives exactly one row, so the result of step() needs no test.
  // SUM over no rows is NULL, which COALESCE turns into 0.
  sum.bind(owner).bind(kind).bind(kindEnd(kind)).step();
  // The new upload is counted in: with maxCount 20, an account keeping 19 passes (20 > 20 is
  // false) and one keeping 20 is refused. The byte bound works the same way, so filling it exactly
  // is allowed.
  if (static_cast<std::size_t>(sum.number(0)) + 1 > bound.maxCount) return UploadKept::TooMany;
  if (static_cast<std::size_t>(sum.number(1)) + size > bound.maxBytes) return UploadKept::TooLarge;
  // A window of 0 switches the rate check off. Unlike the sum above, this one counts dropped
  // uploads too, so uploading and dropping in turn still uses up the rate. With time 10000 and
  // window 3600, rows later than 6400 count and one at exactly 6400 does not.
  if (bound.window > 0) {
    Statement recent(db_,
                     "SELECT COUNT(*), COALESCE(SUM(bytes), 0) FROM upload_owners "
                     "WHERE account = ? AND name >= ? AND name < ? AND time > ?");
    recent.bind(owner).bind(kind).bind(kindEnd(kind)).bind(std::int64_t{time} - bound.window).step();
    if (static_cast<std::size_t>(recent.number(0)) + 1 > bound.windowCount ||
        static_cast<std::size_t>(recent.number(1)) + size > bound.windowBytes)
      return UploadKept::TooFast;
  }
  switch (roomFor(account, size, time)) {
    case Room::Enough: break;
    case Room::StoreFull: return UploadKept::StoreFull;
    case Room::ShareFull: return UploadKept::ShareFull;
  }
  return UploadKept::Kept;
}

// Deleted rows leave free pages inside the file for reuse, so the file's size would overstate what
// is kept. With 1000 pages, 200 of them free, of 4096 bytes each, the result is 800 * 4096 =
// 3276800. The clamps keep a negative number from becoming a huge unsigned one.
std::uint64_t SampleStore::usedBytes() {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement pages(db_,
                  "SELECT (SELECT page_count FROM pragma_page_count()) - "
                  "(SELECT freelist_count FROM pragma_freelist_count()), (SELECT page_size FROM pragma_page_size())");
  pages.step();
  return static_cast<std::uint64_t>(std::max<std::int64_t>(0, pages.number(0))) *
         static_cast<std::uint64_t>(std::max<std::int64_t>(0, pages.number(1)));
}

// The bounds apply only to a name this account has no owner row for. For a name it already has,
// the bytes are written again while the owner row keeps its first size and time. Several accounts
// may own the same name, each with a row of its own.
SampleStore::UploadKept SampleStore::putOwnedUpload(const std::string& account, const std::string& name,
                                                    const std::vector<std::uint8_t>& bytes, const UploadBound& bound,
                                                    std::int32_t time) {
  UploadKept result = UploadKept::Kept;
  transaction([&] {
    const std::string owner = lowered(account);
    Statement had(db_, "SELECT 1 FROM upload_owners WHERE account = ? AND name = ?");
    had.bind(owner).bind(name);
    if (!had.step()) {
      const std::string kind = uploadKind(name);
      result = uploadRoom(account, kind, bytes.size(), bound, time);
      // Returning here ends the transaction with nothing written; the refusal reaches the caller
      // through result.
      if (result != UploadKept::Kept) return;
      if (bound.window > 0) {
        // Rows of dropped uploads count only while they are recent.
        Statement old(db_,
                      "DELETE FROM upload_owners WHERE account = ? AND name >= ? AND name < ? AND time <= ? AND "
                      "NOT EXISTS (SELECT 1 FROM uploads AS u WHERE u.name = upload_owners.name)");
        // The cut is the same as in uploadRoom(): that one counts time > cut, this one deletes
        // time <= cut. A row removed here therefore no longer counts towards the rate, and as its
        // upload is gone it does not count as kept either.
        old.bind(owner).bind(kind).bind(kindEnd(kind)).bind(std::int64_t{time} - bound.window).step();
      }
      Statement own(db_, "INSERT INTO upload_owners(account, name, bytes, time) VALUES (?, ?, ?, ?)");
      own.bind(owner).bind(name).bind(static_cast<std::int64_t>(bytes.size())).bind(std::int64_t{time}).step();
    }
    putUpload(name, bytes);
    // rfind() from position 0 can match only at the start, which makes this a prefix test:
    // pictures are noted, voice clips are not.
    if (copiesDue_ && name.rfind("up/", 0) == 0) noteCopiesDue(name, owner, time);
  });
  // Called after the transaction has committed, so the listener does not hear of an upload that
  // was refused or rolled back.
  if (result == UploadKept::Kept && uploadOwned_) uploadOwned_(name, lowered(account));
  return result;
}

std::optional<SampleStore::ResizedUpload> SampleStore::resizedUpload(const std::string& name, int size) {
  const Reader r = reader();
  Statement s(r.db(), "SELECT longer, bytes FROM upload_sizes WHERE name = ? AND size = ?");
  s.bind(name).bind(std::int64_t{size});
  if (!s.step()) return std::nullopt;
  return ResizedUpload{static_cast<int>(s.number(0)), s.blob(1)};
}

std::optional<SampleStore::ResizedUpload> SampleStore::uploadCopy(const std::string& name, int size) {
  const Reader r = reader();
  Statement s(r.db(), "SELECT longer, bytes FROM upload_copies WHERE name = ? AND size = ?");
  s.bind(name).bind(std::int64_t{size});
  if (!s.step()) return std::nullopt;
  return ResizedUpload{static_cast<int>(s.number(0)), s.blob(1)};
}

std::vector<std::pair<std::string, int>> SampleStore::resizedUploadKeys() {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "SELECT name, size FROM upload_sizes");
  std::vector<std::pair<std::string, int>> out;
  while (s.step()) out.emplace_back(s.text(0), static_cast<int>(s.number(1)));
  return out;
}

// Lists name and account pairs of one kind, oldest first, leaving out uploads that were dropped. A
// name owned by several accounts appears once for each of them.
std::vector<std::pair<std::string, std::string>> SampleStore::uploadOwners(const std::string& kind) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_,
              "SELECT o.name, o.account FROM upload_owners AS o WHERE o.name >= ? AND o.name < ? "
              "AND EXISTS (SELECT 1 FROM uploads AS u WHERE u.name = o.name) ORDER BY o.time");
  s.bind(kind).bind(kindEnd(kind));
  std::vector<std::pair<std::string, std::string>> out;
  while (s.step()) out.emplace_back(s.text(0), s.text(1));
  return out;
}

// Stores a resized copy and then drops the oldest copies until the total fits maxBytes. False
// means that nothing was stored: the copy alone exceeds the bound, or its picture is gone. Names
// and sizes of dropped copies are appended to dropped, which is not cleared first and may be null.
bool SampleStore::putResizedUpload(const std::string& name, int size, const ResizedUpload& copy, std::size_t maxBytes,
                                   std::vector<std::pair<std::string, int>>* dropped) {
  // The eviction below relies on this: since the new copy fits on its own, dropping the older ones
  // is always enough and it cannot evict itself.
  if (copy.bytes.size() > maxBytes) return false;
  bool kept = false;
  transaction([&] {
    // Only while the picture itself is kept: a copy never outlives it.
    Statement put(db_,
                  "INSERT OR REPLACE INTO upload_sizes(name, size, longer, length, bytes) "
                  "SELECT ?1, ?2, ?3, ?4, ?5 WHERE EXISTS (SELECT 1 FROM uploads WHERE name = ?1)");
    put.bind(name).bind(std::int64_t{size}).bind(std::int64_t{copy.longer})
        .bind(static_cast<std::int64_t>(copy.bytes.size())).bindBlob(copy.bytes).step();
    // The count is 0 when the EXISTS test found no picture and so no row was inserted.
    kept = sqlite3_changes(db_) > 0;
    if (!kept) return;
    Statement total(db_, "SELECT COALESCE(SUM(length), 0) FROM upload_sizes");
    total.step();
    // For example, maxBytes is 100 and the copies in id order have 40, 30 and 50 bytes, the last
    // one new. The total is 120, so over is 20; the first row brings it to -20, the loop stops
    // with last at its id, and 80 bytes remain. Replacing a copy deletes its row and inserts a new
    // one, so it counts as the youngest again.
    std::int64_t over = total.number(0) - static_cast<std::int64_t>(maxBytes);
    if (over <= 0) return;
    // The oldest made go first, until the copies fit again.
    Statement oldest(db_, "SELECT id, length, name, size FROM upload_sizes ORDER BY id");
    std::int64_t last = 0;
    // over is tested before step(), so the loop ends without touching the first row that stays.
    while (over > 0 && oldest.step()) {
      last = oldest.number(0);
      over -= oldest.number(1);
      if (dropped) dropped->emplace_back(oldest.text(2), static_cast<int>(oldest.number(3)));
    }
    Statement drop(db_, "DELETE FROM upload_sizes WHERE id <= ?");
    drop.bind(last).step();
  });
  return kept;
}

// The owner row stays when an upload is dropped, so the upload itself has to be looked for as
// well.
bool SampleStore::ownsUpload(const std::string& account, const std::string& name) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_,
              "SELECT 1 FROM upload_owners AS o WHERE o.account = ? AND o.name = ? AND "
              "EXISTS (SELECT 1 FROM uploads AS u WHERE u.name = o.name)");
  s.bind(lowered(account)).bind(name);
  return s.step();
}

// Goes by the owner rows alone, so an upload of that size still counts after its bytes were
// dropped.
bool SampleStore::ownsUploadOfSize(const std::string& account, const std::string& kind, std::size_t size) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "SELECT 1 FROM upload_owners WHERE account = ? AND name >= ? AND name < ? AND bytes = ?");
  s.bind(lowered(account)).bind(kind).bind(kindEnd(kind)).bind(static_cast<std::int64_t>(size));
  return s.step();
}

// The test for use and the delete share a transaction, so no message can start using a picture
// between them. Names of other kinds are passed over. Owner rows are left in place, because
// uploadRoom() still counts them towards the rate.
void SampleStore::dropUnusedUploads(const std::vector<std::string>& names) {
  transaction([&] {
    for (const auto& name : names) {
      if (name.rfind("up/", 0) != 0) continue;
      // Each through its index: the pictures of messages, of private
      // messages, the heads (the current one among them).
      Statement used(db_,
                     "SELECT 1 WHERE EXISTS (SELECT 1 FROM message_pictures WHERE name = ?1) OR EXISTS (SELECT 1 FROM "
                     "private_pictures WHERE picture = ?1) OR EXISTS (SELECT 1 FROM head_history WHERE url = ?1)");
      used.bind(name);
      if (used.step()) continue;
      Statement drop(db_, "DELETE FROM uploads WHERE name = ?");
      drop.bind(name).step();
      Statement sizes(db_, "DELETE FROM upload_sizes WHERE name = ?");
      // The resized copies go with their picture, keeping the rule that putResizedUpload() sets
      // when it inserts them.
      sizes.bind(name).step();
    }
  });
}

// Gives the same code for the same url each time, because the url column is unique and a repeated
// insert is ignored. The id is read back by url: after an ignored insert the last inserted rowid
// would belong to some other row. The row with id 42 has the code "u42".
std::string SampleStore::shortLinkCode(const std::string& url) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement(db_, "INSERT OR IGNORE INTO short_links(url) VALUES (?)").bind(url).step();
  Statement s(db_, "SELECT id FROM short_links WHERE url = ?");
  s.bind(url);
  if (!s.step()) throw std::runtime_error("short link not stored");
  return "u" + std::to_string(s.number(0));
}

std::optional<std::string> SampleStore::shortLinkTarget(const std::string& code) {
  // At least one digit must follow the "u", and at most 18 may. The largest 18-digit number lies
  // below the 64-bit limit of about 9.2 * 10^18, so the stoll() below can neither overflow nor
  // meet a character it cannot read.
  if (code.size() < 2 || code[0] != 'u' || code.size() > 19 ||
      code.find_first_not_of("0123456789", 1) != std::string::npos)
    return std::nullopt;
  const Reading r(*this);
  Statement s(r.db(), "SELECT url FROM short_links WHERE id = ?");
  s.bind(static_cast<std::int64_t>(std::stoll(code.substr(1))));
  if (!s.step()) return std::nullopt;
  return s.text(0);
}



// Has a key of its own in meta, apart from seeded(), so a file can have the one mark without the
// other.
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

// The prefix keeps the names of additions apart from the other keys in meta: an addition called
// "seeded" would not be mistaken for the mark of seeded().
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

// Runs work once for each name over the life of the file. The mark is written in the same
// transaction, so if work throws neither remains and the next call tries again. The lock is held
// from the check to the commit, so two threads cannot both find the mark missing. As work runs
// inside transaction(), it must not start another.
void SampleStore::onceInTransaction(const std::string& name, const std::function<void()>& work) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  if (seedAdditionMade(name)) return;
  transaction([&] {
    work();
    markSeedAdditionMade(name);
  });
}

bool SampleStore::clearPosition(const std::string& account) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "UPDATE accounts SET lat = 0, lon = 0 WHERE id = ? COLLATE NOCASE");
  s.bind(account).step();
  return sqlite3_changes(db_) > 0;
}

// One above the highest number in use: 10007 gives 10008, and an empty table gives 10001. The
// number is not reserved, so a caller has to ask and store the account within one transaction or
// two accounts could get the same one.
std::int64_t SampleStore::nextUin() {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "SELECT COALESCE(MAX(uin), 10000) + 1 FROM accounts");
  s.step();
  return s.number(0);
}

std::optional<std::string> SampleStore::accountOfMobile(const std::string& mobile) {
  const Reading r(*this);
  Statement s(r.db(), "SELECT account FROM mobiles WHERE mobile = ?");
  s.bind(mobile);
  if (!s.step()) return std::nullopt;
  return s.text(0);
}

// The account is stored in lower case, so a lookup in this table has to lower it too. Calling this
// again overwrites the earlier time.
void SampleStore::noteBirth(const std::string& account, std::int64_t time) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "INSERT OR REPLACE INTO account_births(account, time) VALUES (?, ?)");
  s.bind(lowered(account)).bind(time).step();
}

// A plain INSERT on purpose of the key: a number that is already registered makes it fail, where
// OR REPLACE would move the number to the new account.
void SampleStore::putMobile(const std::string& mobile, const std::string& account) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "INSERT INTO mobiles(mobile, account) VALUES (?, ?)");
  s.bind(mobile).bind(account).step();
}

std::optional<SampleStore::Verification> SampleStore::verification(const std::string& mobile) {
  const Reading r(*this);
  Statement s(r.db(), "SELECT code, sent, wrong_tries, checked FROM verifications WHERE mobile = ?");
  s.bind(mobile);
  if (!s.step()) return std::nullopt;
  return Verification{s.text(0), s.number(1), static_cast<int>(s.number(2)), s.number(3)};
}

// Replaces the whole row, the count of wrong tries and the checked time included. A caller
// recording one more wrong try has to read the row first and pass the other values back.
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

// A row is judged by one of two times: by when its code was sent while checked is 0, and by when
// it was checked afterwards. With sentBefore 1000 and checkedBefore 500, an unchecked row sent at
// 900 goes, while one sent at 400 and checked at 700 stays. A time equal to its limit stays as
// well.
void SampleStore::dropStaleVerifications(std::int64_t sentBefore, std::int64_t checkedBefore) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "DELETE FROM verifications WHERE (checked = 0 AND sent < ?) OR (checked > 0 AND checked < ?)");
  s.bind(sentBefore).bind(checkedBefore).step();
}

}  // namespace sample
