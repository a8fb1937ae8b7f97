#pragma once
// One open SQLite store file: the connection, a cache of prepared statements,
// nested transactions and the error bookkeeping that the stores build on.
//
//   auto db = storage::Database::open(path, schema, &report);
//   storage::Transaction tx(*db);               // takes the database's lock
//   db->prepare("DELETE FROM \"T\" WHERE \"k\" = ?").bindInt(1, key).run();
//   tx.commit();                                // rolls back if a statement failed
//
// SQL text is always made by this program from constant pieces and schema
// names; every value goes through a bound parameter.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "pf/core/Lock.h"

struct sqlite3;
struct sqlite3_stmt;

namespace storage {

class Database;
class Schema;

// A value bound to a placeholder.
using BoundValue = std::variant<std::nullptr_t, std::int64_t, double, std::string>;

// A prepared statement borrowed from the database's cache (or made for this use
// when the cached one is busy). Bindings are cleared and the statement reset
// when the handle goes away. Placeholders count from 1, columns from 0.
class Statement {
 public:
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&&) = delete;
  Statement(const Statement&) = delete;
  ~Statement();

  bool valid() const { return stmt_ != nullptr; }

  Statement& bindNull(int index);
  Statement& bindInt(int index, std::int64_t value);
  Statement& bindReal(int index, double value);
  // Absent text binds NULL.
  Statement& bindText(int index, const std::optional<std::string>& value);
  Statement& bind(int index, const BoundValue& value);
  // Binds the values to placeholders first, first + 1, ...
  Statement& bindAll(const std::vector<BoundValue>& values, int first = 1);

  // One step: true while a row is available. A failure is recorded on the
  // database (and fails the enclosing transaction) and gives false.
  bool step();
  // Steps to the end; kNRStoreOk or kNRStoreErrorSql.
  int run();
  // Ready to run again: bindings back to NULL.
  void reset();

  bool isNull(int column) const;
  std::int64_t int64(int column) const;  // NULL reads as 0
  double real(int column) const;         // NULL reads as 0
  std::optional<std::string> text(int column) const;  // NULL reads as absent

 private:
  friend class Database;
  // `busy` is the cache entry's in-use flag; null for a statement of its own.
  Statement(Database* db, sqlite3_stmt* stmt, bool* busy, std::string_view sql);

  Database* db_;
  sqlite3_stmt* stmt_;
  bool* busy_;
  bool failed_ = false;
  std::string_view sql_;
};

class Database {
 public:
  struct OpenReport {
    int result = 0;                              // NRStoreResult
    std::string message;                         // what went wrong, when something did
    std::optional<std::string> movedAsidePath;   // where a damaged file was moved
  };

  // Opens (creating when missing) the file at `path` in write-ahead-log mode
  // and brings its tables up to `schema`. A file that is not a readable
  // database is moved aside ("<path>.damaged-<n>", with its log files) and a
  // new one is made; the report says so (kNRStoreErrorCorrupt). Null when no
  // usable store could be opened; the report then holds the reason
  // (kNRStoreErrorFull when the disk had no room for it, else
  // kNRStoreErrorOpen).
  // `schema` must outlive the database.
  static std::shared_ptr<Database> open(const std::string& path, const Schema& schema,
                                        OpenReport* report = nullptr);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  const std::string& path() const { return path_; }
  const Schema& schema() const { return schema_; }

  // Held by every transaction: one operation at a time on the connection.
  pf::core::RecursiveLock& lock() { return lock_; }

  // The prepared statement for this SQL text. An SQL error gives a handle
  // that is not valid and records the failure.
  Statement prepare(std::string_view sql);
  // Prepares and runs SQL that has no placeholders; kNRStoreOk or kNRStoreErrorSql.
  int execute(std::string_view sql);

  int userVersion();
  std::size_t cachedStatementCount() const { return cache_.size(); }
  // Rows changed by the last INSERT, UPDATE or DELETE.
  int changes() const;

  // Failures so far (a transaction commits only when this did not move).
  std::uint64_t failureCount() const { return failures_; }
  // The last failure: its SQLite result code and message.
  int lastFailureCode() const { return lastFailureCode_; }
  const std::string& lastFailureMessage() const { return lastFailureMessage_; }
  // kNRStoreErrorCorrupt when the last failure said the file is damaged,
  // kNRStoreErrorFull when it found no room (the disk full, or a file grown
  // to the size allowed), else kNRStoreErrorSql.
  int lastFailureResult() const;
  void noteFailure(int sqliteCode, std::string message);

  // Diagnostics: called with the SQL text before every step of a statement
  // (tracing, and stopping a process at a chosen point in crash tests).
  void setStepHook(std::function<void(std::string_view sql)> hook) { stepHook_ = std::move(hook); }

 private:
  friend class Statement;
  friend class Transaction;
  Database(sqlite3* db, std::string path, const Schema& schema);
  // `systemError`: the errno of the failure, when the system refused it.
  static std::shared_ptr<Database> openOnce(const std::string& path, const Schema& schema, int* code,
                                            std::string* message, int* systemError);
  void release(sqlite3_stmt* stmt, bool* busy);
  void beforeStep(std::string_view sql);

  struct CacheEntry {
    sqlite3_stmt* stmt = nullptr;
    bool busy = false;
  };

  sqlite3* db_;
  std::string path_;
  const Schema& schema_;
  pf::core::RecursiveLock lock_;
  std::unordered_map<std::string, CacheEntry> cache_;
  std::uint64_t failures_ = 0;
  int lastFailureCode_ = 0;
  int lastSystemError_ = 0;  // errno of the last failure's system call, when one failed
  std::string lastFailureMessage_;
  int depth_ = 0;  // open transactions
  std::function<void(std::string_view)> stepHook_;
};

// One operation's unit of work. The outermost transaction on a database
// writes the file when it commits; inner ones only mark a point that a failure
// rolls back to, so an operation that calls another (a save that first clears)
// keeps or loses the changes of both together. Holds the database's lock for
// its whole life; rolls back when it goes away uncommitted.
class Transaction {
 public:
  explicit Transaction(Database& db);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  Database& database() { return db_; }
  // Keeps the changes; when a statement failed since the transaction began, or
  // the commit itself fails, rolls back and returns the failure
  // (kNRStoreErrorSql or kNRStoreErrorCorrupt).
  int commit();
  void rollback();

 private:
  Database& db_;
  std::uint64_t failuresAtStart_;
  bool open_ = false;
};

}  // namespace storage
