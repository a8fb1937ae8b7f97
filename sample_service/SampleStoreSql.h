#pragma once
// What the store's files share: a prepared statement with bound values, the
// message and account columns and how a row of them is read. Only the
// store's own files include this.

#include <sqlite3.h>

#include <atomic>
#include <mutex>
#include <shared_mutex>
#include <optional>
#include <utility>
#include <cctype>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "SampleStore.h"

namespace sample::storesql {

// Statements prepared by every store of the process (SampleStore::statementsPrepared).
inline std::atomic<std::uint64_t> preparedStatements{0};

// Steps of SQLite's machine run by every statement of every store of the
// process (SampleStore::stepsRun): what the requests read, row by row.
inline std::atomic<std::uint64_t> stepsCounted{0};

// What sees the plan of every statement prepared (SampleStore::setStatementObserver).
inline std::atomic<bool> observingStatements{false};
// A call holds the lock shared to its end, so that the observer set again
// (or taken away) is never called after: work beside the requests (copies of
// uploads) prepares statements too.
inline std::shared_mutex statementObserverMutex;
inline std::function<void(const std::string&, const std::string&)> statementObserver;

inline void observeStatement(sqlite3* db, const std::string& sql) {
  const std::shared_lock<std::shared_mutex> g(statementObserverMutex);
  const auto& observer = statementObserver;
  if (!observer) return;
  sqlite3_stmt* explain = nullptr;
  if (sqlite3_prepare_v2(db, ("EXPLAIN QUERY PLAN " + sql).c_str(), -1, &explain, nullptr) != SQLITE_OK) {
    sqlite3_finalize(explain);
    return;
  }
  std::string plan;
  while (sqlite3_step(explain) == SQLITE_ROW) {
    const auto* step = sqlite3_column_text(explain, 3);
    plan += (step ? reinterpret_cast<const char*>(step) : "") + std::string("\n");
  }
  sqlite3_finalize(explain);
  observer(sql, plan);
}

// A prepared statement with bound values, finalised on scope exit.
class Statement {
 public:
  Statement(sqlite3* db, const std::string& sql) {
    preparedStatements.fetch_add(1, std::memory_order_relaxed);
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt_, nullptr) != SQLITE_OK)
      throw std::runtime_error(std::string("sample store: ") + sqlite3_errmsg(db));
    if (observingStatements.load(std::memory_order_relaxed)) observeStatement(db, sql);
  }
  ~Statement() {
    countSteps();
    sqlite3_finalize(stmt_);
  }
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
  // Runs the statement again, with values bound anew.
  Statement& reset() {
    countSteps();
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    index_ = 0;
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
  // Adds the steps run since the last count to stepsCounted.
  void countSteps() {
    if (stmt_) stepsCounted.fetch_add(static_cast<std::uint64_t>(sqlite3_stmt_status(stmt_, SQLITE_STMTSTATUS_VM_STEP, 1)),
                                      std::memory_order_relaxed);
  }
  sqlite3_stmt* stmt_ = nullptr;
  int index_ = 0;
};

inline void exec(sqlite3* db, const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    std::string text = message ? message : "error";
    sqlite3_free(message);
    throw std::runtime_error("sample store: " + text);
  }
}

// Runs `work` as one step, inside a transaction already open or on its own.
inline void atomically(sqlite3* db, const char* name, const std::function<void()>& work) {
  exec(db, (std::string("SAVEPOINT ") + name).c_str());
  try {
    work();
  } catch (...) {
    exec(db, (std::string("ROLLBACK TO ") + name + "; RELEASE " + name).c_str());
    throw;
  }
  exec(db, (std::string("RELEASE ") + name).c_str());
}

inline std::string joinLines(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& p : parts) {
    if (!out.empty()) out += '\n';
    out += p;
  }
  return out;
}

inline std::vector<std::string> splitLines(const std::string& text) {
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

inline constexpr const char* kMessageColumns =
    "id, time, author, type, content, root_id, root_author, parent_id, parent_author, pictures, lat, lon, address, "
    "channel, grp, forwards";

// Reads the message columns from column `at` on.
inline MessageRow readMessage(const Statement& s, int at = 0) {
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
inline std::string prefixedColumns(const char* columns, const char* table) {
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

// Ids as one JSON array, for a statement that takes a whole list at once
// (json_each): one statement, each listed row found by its key.
inline std::string idArray(const std::vector<std::int64_t>& ids) {
  std::string list = "[";
  for (std::size_t i = 0; i < ids.size(); ++i) list += (i ? "," : "") + std::to_string(ids[i]);
  return list + "]";
}

inline std::string lowered(std::string text) {
  for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

inline AccountRow readAccount(const Statement& s) {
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
inline constexpr const char* kAccountColumns = "id, nick, pwd, gender, vip, summary, city, uin, lat, lon";

// The condition every read of messages adds for the thread's reader
// (SampleStore::ReadingAs): " AND (...)" over the message columns, named
// with `table` ("m") when given; empty without a reader. `bindReader` binds
// its values where the condition stands among the statement's.
std::string readableCondition(const char* table = nullptr);
void bindReader(Statement& s);

// The accounts a text mentions ("@" and an id: letters, digits, "_", "-"),
// in lower case, each once; noteMentions keeps them for the message.
std::vector<std::string> mentionedIn(const std::string& text);
void noteMentions(sqlite3* db, std::int64_t id, std::int64_t time, const std::string& text);
// The pictures a message shows, by name (whether an upload is still used).
void notePictures(sqlite3* db, std::int64_t id, const std::vector<std::string>& pictures);
// The word index of the messages searched and the index of who is
// mentioned (SampleStoreSearch.cpp).
extern const char* const kReadIndexSchema;
extern const char* const kAccountIndexSchema;
// Each account's conversations (SampleStorePrivate.cpp).
extern const char* const kConversationSchema;
// The count of each thread's messages (SampleStoreMessages.cpp).
extern const char* const kThreadCountSchema;
// The R*Trees of located posts and accounts (SampleStorePlaces.cpp).
extern const char* const kPlaceIndexSchema;
// A page's bounds (newest first by time, then id) on the columns given:
// older than `before`, newer than `after` (a message no longer there pages
// by its id alone); the SQL to append and the values to bind (SampleStoreSearch.cpp).
struct PageBounds {
  std::string sql;
  std::vector<std::int64_t> values;
};
PageBounds pageBounds(sqlite3* db, const SampleStore::Page& page, const std::string& time, const std::string& id);
// The rows a page takes: its limit within 1 and 200.
int pageLimit(const SampleStore::Page& page);
// A statement written on the messages as "m" ("messages AS m", "m.id"), on
// them as `alias` instead.
inline std::string onAlias(const std::string& sql, const std::string& alias) {
  std::string out;
  for (std::size_t i = 0; i < sql.size(); ++i) {
    const bool start = i == 0 || !(std::isalnum(static_cast<unsigned char>(sql[i - 1])) || sql[i - 1] == '_');
    if (start && sql.compare(i, 2, "m.") == 0) {
      out += alias + ".";
      ++i;
    } else if (start && sql.compare(i, 5, "AS m ") == 0) {
      out += "AS " + alias + " ";
      i += 4;
    } else {
      out += sql[i];
    }
  }
  return out;
}
// Lists outside a micro-group leave out the posts kept inside their group.
inline constexpr const char* kOutsideGroups = " AND m.id NOT IN (SELECT message_id FROM group_only)";
// Whether a word is found through a word index (it has three characters at
// least), and the query of the index that finds the texts holding it.
bool wordIndexed(const std::string& word);
std::string wordMatch(const std::string& word);

// The store whose writer this thread holds a transaction open on (its reads
// go to the writer then: SampleStore::Reading).
inline thread_local const SampleStore* tWritingOn = nullptr;

class WritingOn {
 public:
  explicit WritingOn(const SampleStore* store) : previous_(std::exchange(tWritingOn, store)) {}
  ~WritingOn() { tWritingOn = previous_; }
  WritingOn(const WritingOn&) = delete;
  WritingOn& operator=(const WritingOn&) = delete;

 private:
  const SampleStore* previous_;
};

}  // namespace sample::storesql

namespace sample {

// A reading connection taken from the idle ones (or opened), given back
// when it goes; at most kIdleReaders are kept open between reads.
class SampleStore::Reader {
 public:
  Reader(SampleStore& store, sqlite3* db) : store_(store), db_(db) {}
  Reader(Reader&& other) noexcept : store_(other.store_), db_(std::exchange(other.db_, nullptr)) {}
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;
  Reader& operator=(Reader&&) = delete;
  ~Reader() {
    if (!db_) return;
    std::lock_guard<std::mutex> g(store_.readersMutex_);
    if (store_.readers_.size() < kIdleReaders) {
      store_.readers_.push_back(db_);
    } else {
      sqlite3_close(db_);
    }
  }
  sqlite3* db() const { return db_; }

 private:
  static constexpr std::size_t kIdleReaders = 16;
  SampleStore& store_;
  sqlite3* db_;
};

class SampleStore::Reading {
 public:
  explicit Reading(SampleStore& store) {
    if (storesql::tWritingOn == &store) {
      lock_.emplace(store.mutex_);
      db_ = store.db_;
    } else {
      reader_.emplace(store.reader());
      db_ = reader_->db();
    }
  }
  Reading(const Reading&) = delete;
  Reading& operator=(const Reading&) = delete;
  sqlite3* db() const { return db_; }

 private:
  std::optional<std::unique_lock<std::recursive_mutex>> lock_;
  std::optional<Reader> reader_;
  sqlite3* db_ = nullptr;
};

}  // namespace sample
