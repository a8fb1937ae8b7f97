/*
 * Opens an SQLite file in write-ahead mode, adds what its schema lacks, and runs reusable
 * statements and nestable transactions on it. Failures are not thrown: each is counted and
 * remembered on the Database, and Transaction::commit compares that count with the one at its
 * start, so callers may chain calls and check only the end. A Statement borrows its handle from
 * the Database's cache and gives it back when destroyed, so it must not outlive the Database. A
 * Transaction holds the database lock for its whole life.
 */
#include "storage/Database.h"

#include <sqlite3.h>

#include <cerrno>

#include <filesystem>
#include <system_error>

#include "pf/core/AtomicFile.h"
#include "storage/Schema.h"
#include "storage/StoreResult.h"

namespace storage {

namespace {

// SQLite's extended codes keep the primary code in the low byte: SQLITE_CORRUPT_INDEX is 779, and
// 779 & 0xFF is 11, SQLITE_CORRUPT.
bool isDamage(int code) {
  const int primary = code & 0xFF;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// No room for what was written: SQLite's own word, or a write that the
// system refused for want of space (a file grown to the size allowed gives
// an I/O error with EFBIG).
bool isNoRoom(int code, int systemError) {
  const int primary = code & 0xFF;
  if (primary == SQLITE_FULL) return true;
  return primary == SQLITE_IOERR && pf::core::isNoRoomError(systemError);
}

// Adds what `schema` has and the file lacks: tables, columns, indexes.
// Nothing is ever removed or changed.
int migrate(Database& db, const Schema& schema) {
  const int version = db.userVersion();
  // A failed read also gives version 0, which would look like a new file, so the failure count is
  // checked before the version is used.
  if (db.failureCount() != 0) return db.lastFailureResult();
  // A file with a higher version than the schema's is left as it is.
  if (version >= schema.version()) return kNRStoreOk;
  // Tables, columns, indexes and the version number go in together. If any step fails, commit()
  // undoes them all and the next open starts again from the old version.
  Transaction tx(db);
  for (const auto& table : schema.tables()) {
    // The inner scope hands the query back, and so ends its read, before the tables are changed.
    bool present = false;
    {
      auto exists = db.prepare("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?");
      exists.bindText(1, table.name());
      present = exists.step() && exists.int64(0) > 0;
      exists.run();
    }
    if (!present) {
      db.execute(table.createSql());
    } else {
      // The names are collected first, so that no query on the table is still running when ALTER
      // TABLE is executed.
      std::vector<std::string> have;
      {
        auto info = db.prepare("SELECT name FROM pragma_table_info(?)");
        info.bindText(1, table.name());
        while (info.step()) have.push_back(info.text(0).value_or(""));
      }
      for (const auto& column : table.columns()) {
        bool found = false;
        for (const auto& name : have) found = found || name == column.name;
        if (found) continue;
        const char* type = column.type == ColumnType::Integer ? " INTEGER"
                           : column.type == ColumnType::Real  ? " REAL"
                                                              : " TEXT";
        // Rows already in the table hold NULL in the new column, which int64() gives as 0 and
        // text() as nullopt.
        db.execute("ALTER TABLE " + table.quotedName() + " ADD COLUMN " + quoteIdentifier(column.name) + type);
      }
    }
    // Indexes come last because they may name a column that was only just added.
    for (const auto& sql : table.indexSql()) db.execute(sql);
  }
  // The version is this program's own number, not outside input.
  db.execute("PRAGMA user_version = " + std::to_string(schema.version()));
  return tx.commit();
}

// Moves a damaged file and its log files aside; the new name, or none.
std::optional<std::string> moveAside(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  std::string target;
  // Takes the first free number: if ".damaged-1" exists, the file becomes ".damaged-2". A leftover
  // log under the target name also makes a number taken, since it would be paired with the wrong
  // file.
  for (int n = 1;; ++n) {
    target = path + ".damaged-" + std::to_string(n);
    if (!fs::exists(target, ec) && !fs::exists(target + "-wal", ec)) break;
    if (n > 1000) return std::nullopt;
  }
  // The main file goes first. If it cannot be moved, its log files stay with it.
  fs::rename(path, target, ec);
  if (ec) return std::nullopt;
  // A log left under the old name would lie beside the new database as if it belonged to it. A
  // failure to move one is ignored.
  for (const char* suffix : {"-wal", "-shm", "-journal"}) {
    std::error_code ignored;
    if (fs::exists(path + suffix, ignored)) fs::rename(path + suffix, target + suffix, ignored);
  }
  return target;
}

}  // namespace

// ---- Statement ---------------------------------------------------------

Statement::Statement(Database* db, sqlite3_stmt* stmt, bool* busy, std::string_view sql)
    : db_(db), stmt_(stmt), busy_(busy), sql_(sql) {}

Statement::Statement(Statement&& other) noexcept
    : db_(other.db_), stmt_(other.stmt_), busy_(other.busy_), failed_(other.failed_), sql_(other.sql_) {
  // The moved-from statement must not release the handle as well, or it would be given back twice.
  other.stmt_ = nullptr;
}

Statement::~Statement() {
  if (stmt_) db_->release(stmt_, busy_);
}

// The bind methods report through noteFailure and return the statement, so calls can be chained.
// Without a handle they do nothing, as prepare() has already noted why.
Statement& Statement::bindNull(int index) {
  if (stmt_) {
    const int rc = sqlite3_bind_null(stmt_, index);
    if (rc != SQLITE_OK) db_->noteFailure(rc, sqlite3_errstr(rc));
  }
  return *this;
}

Statement& Statement::bindInt(int index, std::int64_t value) {
  if (stmt_) {
    const int rc = sqlite3_bind_int64(stmt_, index, value);
    if (rc != SQLITE_OK) db_->noteFailure(rc, sqlite3_errstr(rc));
  }
  return *this;
}

Statement& Statement::bindReal(int index, double value) {
  if (stmt_) {
    const int rc = sqlite3_bind_double(stmt_, index, value);
    if (rc != SQLITE_OK) db_->noteFailure(rc, sqlite3_errstr(rc));
  }
  return *this;
}

// No value binds NULL, which stays distinct from an empty string. SQLITE_TRANSIENT makes SQLite
// copy the bytes, so the string may be gone before the statement runs.
Statement& Statement::bindText(int index, const std::optional<std::string>& value) {
  if (!value) return bindNull(index);
  if (stmt_) {
    const int rc = sqlite3_bind_text64(stmt_, index, value->data(), value->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    if (rc != SQLITE_OK) db_->noteFailure(rc, sqlite3_errstr(rc));
  }
  return *this;
}

Statement& Statement::bind(int index, const BoundValue& value) {
  if (std::holds_alternative<std::int64_t>(value)) return bindInt(index, std::get<std::int64_t>(value));
  if (std::holds_alternative<double>(value)) return bindReal(index, std::get<double>(value));
  if (std::holds_alternative<std::string>(value)) return bindText(index, std::get<std::string>(value));
  return bindNull(index);
}

// SQLite counts parameters from 1: with `first` 1, three values fill parameters 1 to 3.
Statement& Statement::bindAll(const std::vector<BoundValue>& values, int first) {
  for (std::size_t i = 0; i < values.size(); ++i) bind(first + static_cast<int>(i), values[i]);
  return *this;
}

// True means a row is ready. False means either the end or a failure, which run() or the failure
// count tells apart.
bool Statement::step() {
  if (!stmt_) {
    failed_ = true;
    return false;
  }
  if (db_->depth_ > 0 && sqlite3_get_autocommit(db_->db_)) {
    // SQLite rolled the operation's transaction back by itself (a full disk
    // may): what follows would be written on its own, outside it. Nothing
    // more of the operation runs; the failure told stays the one that ended it.
    failed_ = true;
    return false;
  }
  db_->beforeStep(sql_);
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  failed_ = true;
  db_->noteFailure(rc, sqlite3_errmsg(db_->db_));
  return false;
}

// Steps through whatever rows are left, so after a step() that gave a row it finishes the
// statement. A failure in an earlier step counts too, until reset().
int Statement::run() {
  while (step()) {
  }
  return failed_ ? db_->lastFailureResult() : kNRStoreOk;
}

// Makes the statement ready to run again. Parameters not bound anew are NULL, not the values of
// the last run.
void Statement::reset() {
  if (!stmt_) return;
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
  failed_ = false;
}

bool Statement::isNull(int column) const {
  return !stmt_ || sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

std::int64_t Statement::int64(int column) const { return stmt_ ? sqlite3_column_int64(stmt_, column) : 0; }

double Statement::real(int column) const { return stmt_ ? sqlite3_column_double(stmt_, column) : 0.0; }

std::optional<std::string> Statement::text(int column) const {
  if (isNull(column)) return std::nullopt;
  // The text is fetched before its size, because fetching may convert the value and the size must
  // be that of the converted bytes. The explicit size also keeps zero bytes inside the text.
  const auto* bytes = sqlite3_column_text(stmt_, column);
  const int size = sqlite3_column_bytes(stmt_, column);
  return std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size));
}

// ---- Database ----------------------------------------------------------

Database::Database(sqlite3* db, std::string path, const Schema& schema)
    : db_(db), path_(std::move(path)), schema_(schema) {}

Database::~Database() {
  // Cached statements are finalized before the connection closes, as they belong to it.
  for (auto& [sql, entry] : cache_) sqlite3_finalize(entry.stmt);
  cache_.clear();
  sqlite3_close_v2(db_);
}

std::shared_ptr<Database> Database::openOnce(const std::string& path, const Schema& schema, int* code,
                                            std::string* message, int* systemError) {
  sqlite3* handle = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &handle,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
  // SQLite usually gives a handle even when opening fails. The error is read from it first, and
  // then it must still be closed.
  if (rc != SQLITE_OK) {
    *code = rc;
    *message = handle ? sqlite3_errmsg(handle) : sqlite3_errstr(rc);
    *systemError = handle ? sqlite3_system_errno(handle) : 0;
    sqlite3_close_v2(handle);
    return nullptr;
  }
  // Waits up to 5000 ms for another connection's lock before a statement fails as busy.
  sqlite3_busy_timeout(handle, 5000);
  std::shared_ptr<Database> db(new Database(handle, path, schema));
  // Write-ahead log: a process that dies mid-write leaves the last committed
  // state, and readers never see half a transaction.
  auto mode = db->prepare("PRAGMA journal_mode = WAL");
  const bool wal = mode.step() && mode.text(0).value_or("") == "wal";
  mode.run();
  if (db->failureCount() == 0 && !wal) db->noteFailure(SQLITE_CANTOPEN, "write-ahead log not available");
  // With a write-ahead log, NORMAL does not sync at each commit: a power cut may lose the latest
  // commits but leaves the file consistent.
  if (db->failureCount() == 0) db->execute("PRAGMA synchronous = NORMAL");
  if (db->failureCount() == 0) migrate(*db, schema);
  if (db->failureCount() != 0) {
    *code = db->lastFailureCode();
    *message = db->lastFailureMessage();
    *systemError = db->lastSystemError_;
    return nullptr;
  }
  return db;
}

// A non-null result may still carry kNRStoreErrorCorrupt in the report: the store works but starts
// empty, and the old data is at movedAsidePath. If the second attempt fails, the report tells that
// failure instead of the damage.
std::shared_ptr<Database> Database::open(const std::string& path, const Schema& schema, OpenReport* report) {
  OpenReport local;
  OpenReport& out = report ? *report : local;
  out = OpenReport{};
  int code = 0;
  int systemError = 0;
  std::string message;
  if (auto db = openOnce(path, schema, &code, &message, &systemError)) return db;
  if (isDamage(code)) {
    // Kept aside because the second openOnce may overwrite `message`.
    const std::string reason = message;
    if (auto moved = moveAside(path)) {
      if (auto db = openOnce(path, schema, &code, &message, &systemError)) {
        out.result = kNRStoreErrorCorrupt;
        out.message = "damaged store file (" + reason + ") moved to " + *moved + "; a new one was made";
        out.movedAsidePath = moved;
        return db;
      }
    } else {
      message = reason + "; the damaged file could not be moved aside";
    }
  }
  // No room for the file, its log or its tables (a full disk): said as a
  // full disk, as a write that finds no room is.
  const bool noRoom =
      isNoRoom(code, systemError) || ((code & 0xFF) == SQLITE_CANTOPEN && pf::core::isNoRoomError(systemError));
  out.result = noRoom ? kNRStoreErrorFull : kNRStoreErrorOpen;
  out.message = "cannot open " + path + ": " + message;
  return nullptr;
}

// Gives the cached statement if it is idle, else compiles one. Statements hold a pointer to the
// entry's busy flag and a view of its SQL, so entries must stay until the Database is destroyed.
// If compiling fails, the statement has no handle: its steps fail and its binds do nothing.
Statement Database::prepare(std::string_view sql) {
  auto it = cache_.find(std::string(sql));
  if (it != cache_.end() && !it->second.busy) {
    it->second.busy = true;
    return Statement(this, it->second.stmt, &it->second.busy, it->first);
  }
  sqlite3_stmt* stmt = nullptr;
  const int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                    &stmt, nullptr);
  if (rc != SQLITE_OK) {
    noteFailure(rc, sqlite3_errmsg(db_));
    sqlite3_finalize(stmt);
    return Statement(this, nullptr, nullptr, {});
  }
  if (it == cache_.end()) {
    auto [pos, inserted] = cache_.emplace(std::string(sql), CacheEntry{stmt, true});
    return Statement(this, stmt, &pos->second.busy, pos->first);
  }
  // The cached one is in use further up the stack: this use gets its own.
  return Statement(this, stmt, nullptr, sqlite3_sql(stmt));
}

// Only the first statement in the text runs, since prepare() compiles just that one.
int Database::execute(std::string_view sql) { return prepare(sql).run(); }

int Database::userVersion() {
  auto stmt = prepare("PRAGMA user_version");
  const int version = stmt.step() ? static_cast<int>(stmt.int64(0)) : 0;
  stmt.run();
  return version;
}

int Database::changes() const { return sqlite3_changes(db_); }

// Classifies the latest failure, whichever statement caused it. Damage is tested first, then lack
// of room; anything else is a plain SQL error.
int Database::lastFailureResult() const {
  if (isDamage(lastFailureCode_)) return kNRStoreErrorCorrupt;
  if (isNoRoom(lastFailureCode_, lastSystemError_)) return kNRStoreErrorFull;
  return kNRStoreErrorSql;
}

void Database::noteFailure(int sqliteCode, std::string message) {
  // The count only grows. A rollback restores the code and message but not the count, so an
  // enclosing transaction still sees that something failed.
  ++failures_;
  lastFailureCode_ = sqliteCode;
  // Read at once, as later calls on the connection may change it.
  lastSystemError_ = db_ ? sqlite3_system_errno(db_) : 0;
  lastFailureMessage_ = std::move(message);
}

// The reset ends any read still open, and clearing the bindings gives the next user NULLs rather
// than old values. A null `busy` marks a statement outside the cache, which is destroyed.
void Database::release(sqlite3_stmt* stmt, bool* busy) {
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  if (busy) {
    *busy = false;
  } else {
    sqlite3_finalize(stmt);
  }
}

void Database::beforeStep(std::string_view sql) {
  if (stepHook_) stepHook_(sql);
}

// ---- Transaction -------------------------------------------------------

Transaction::Transaction(Database& db) : db_(db), failuresAtStart_(0) {
  db_.lock_.lock();
  // Read under the lock and before the savepoint, so a savepoint that fails is counted as well.
  failuresAtStart_ = db_.failures_;
  // Nested transactions reuse one name; SQLite applies RELEASE and ROLLBACK TO to the newest
  // savepoint so called. Releasing the outermost is what commits.
  open_ = db_.execute("SAVEPOINT nr_op") == kNRStoreOk;
  // Raised only after the savepoint exists: step() refuses to run at a depth above 0 outside a
  // transaction, and would refuse the outermost SAVEPOINT itself.
  if (open_) ++db_.depth_;
}

Transaction::~Transaction() {
  // Leaving the scope without a commit, by an early return for example, undoes the work.
  if (open_) rollback();
  db_.lock_.unlock();
}

int Transaction::commit() {
  if (!open_) return db_.lastFailureResult();
  // One failure undoes everything, even if the caller ignored it: if the second of three inserts
  // fails, none is kept. A failed inner transaction makes the outer one fail here too.
  if (db_.failures_ != failuresAtStart_) {
    const int result = db_.lastFailureResult();
    rollback();
    return result;
  }
  // A failed release leaves the savepoint to be undone.
  if (db_.execute("RELEASE nr_op") != kNRStoreOk) {
    const int result = db_.lastFailureResult();
    rollback();
    return result;
  }
  open_ = false;
  --db_.depth_;
  return kNRStoreOk;
}

void Transaction::rollback() {
  if (!open_) return;
  // What made the operation fail stays the failure told: SQLite may have
  // rolled back by itself (a full disk), and then the savepoint is gone.
  const int code = db_.lastFailureCode_;
  const int systemError = db_.lastSystemError_;
  std::string message = db_.lastFailureMessage_;
  // ROLLBACK TO undoes the changes but leaves the savepoint in place, so it takes the RELEASE to
  // remove it.
  db_.execute("ROLLBACK TO nr_op");
  db_.execute("RELEASE nr_op");
  db_.lastFailureCode_ = code;
  db_.lastSystemError_ = systemError;
  db_.lastFailureMessage_ = std::move(message);
  open_ = false;
  --db_.depth_;
}

}  // namespace storage
