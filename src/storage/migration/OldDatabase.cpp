/*
 * Loads an SQLite file whole into memory and runs bounded, read-only queries on that copy. open
 * reads and checks the file, then attaches the buffer to an in-memory connection, so it has to
 * succeed before select can hand out rows. select resets the step count and deadline, lets
 * checkTable confirm that the name is an ordinary table, then steps the statement and passes each
 * row to the callback. onProgress runs inside SQLite during those steps and shares the count,
 * deadline and timeout flag with select. Failures go through refuse, which stores the text that
 * problem() returns.
 */
#include "migration/OldDatabase.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>

#include "files/RegularFile.h"
#include "pf/core/Clock.h"

namespace migration {

namespace {

// Steps between two calls of the progress handler.
constexpr int kStepsPerProgressCall = 1000;

// Only text is folded to upper case, so prefix must already be upper case: "  create virtual table
// t" matches "CREATE VIRTUAL", while a lower-case prefix would match nothing.
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
  text.remove_prefix(i);
  if (text.size() < prefix.size()) return false;
  for (std::size_t k = 0; k < prefix.size(); ++k) {
    char c = text[k];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != prefix[k]) return false;
  }
  return true;
}

}  // namespace

int OldRow::columnCount() const { return sqlite3_column_count(stmt_); }

// Columns count from 0. One past the end reads as 0, so a three-column result gives 0 for column
// 3.
std::int64_t OldRow::int64(int column) const {
  return column < columnCount() ? sqlite3_column_int64(stmt_, column) : 0;
}

double OldRow::real(int column) const { return column < columnCount() ? sqlite3_column_double(stmt_, column) : 0; }

std::optional<std::string> OldRow::text(int column) const {
  if (column >= columnCount() || sqlite3_column_type(stmt_, column) == SQLITE_NULL) return std::nullopt;
  // The text call comes before sqlite3_column_bytes because it may convert the value to UTF-8, and
  // the length must be that of the converted form. The bytes are copied because SQLite's pointer
  // does not outlive the next step.
  const auto* bytes = sqlite3_column_text(stmt_, column);
  if (!bytes) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

OldDatabase::OldDatabase(ReadLimits limits) : limits_(limits) {}

OldDatabase::~OldDatabase() {
  // sqlite3_close refuses while statements are pending; checkTable and select finalize theirs
  // before they return.
  if (db_) sqlite3_close(db_);
}

OldDatabase::Open OldDatabase::open(const std::string& folder, const std::vector<std::string>& components) {
  // A second call keeps the first file and ignores its arguments.
  if (db_) return Open::kOpened;
  name_ = components.empty() ? std::string() : components.back();
  problem_.clear();
  int error = 0;
  auto file = storage::openRegularFile(folder, components, &error);
  if (!file) {
    // A missing file leaves problem() empty, unlike the refusals below.
    if (error == ENOENT) return Open::kMissing;
    problem_ = name_ + ": " + (error == ELOOP ? "a link" : error == ENODEV ? "not a regular file" : std::strerror(error));
    return Open::kRefused;
  }
  // Checked before the allocation, so an oversized file costs no memory.
  if (file->size > limits_.maxFileBytes) {
    problem_ = name_ + ": larger than " + std::to_string(limits_.maxFileBytes) + " bytes";
    return Open::kRefused;
  }
  const auto size = static_cast<std::size_t>(file->size);
  // SQLite's allocator is required because SQLite will free the buffer itself. Asking it for 0
  // bytes returns null, which would pass for a lack of memory, so an empty file asks for 1.
  auto* bytes = static_cast<unsigned char*>(sqlite3_malloc64(size > 0 ? size : 1));
  if (!bytes) {
    problem_ = name_ + ": out of memory";
    return Open::kRefused;
  }
  if (!storage::readExactly(file->handle.get(), bytes, size)) {
    sqlite3_free(bytes);
    problem_ = name_ + ": cannot be read";
    return Open::kRefused;
  }
  // A file last written in WAL mode reads as a rollback-journal file here:
  // the copy in memory has no WAL beside it, and what was checkpointed is there.
  if (size >= 20 && bytes[18] == 2 && bytes[19] == 2) bytes[18] = bytes[19] = 1;

  // A failed open can still leave a handle behind, so it is closed on that path too. The buffer is
  // not yet SQLite's and has to be freed by hand.
  if (sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    sqlite3_free(bytes);
    sqlite3_close(db_);
    db_ = nullptr;
    problem_ = name_ + ": no database connection";
    return Open::kRefused;
  }
  // Defences for a database of unknown origin.
  sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
  sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
  sqlite3_limit(db_, SQLITE_LIMIT_LENGTH, limits_.maxValueBytes);
  sqlite3_limit(db_, SQLITE_LIMIT_ATTACHED, 0);
  sqlite3_progress_handler(db_, kStepsPerProgressCall, &OldDatabase::onProgress, this);
  // The memory now belongs to SQLite, which frees it when the connection closes.
  const int rc = sqlite3_deserialize(db_, "main", bytes, static_cast<sqlite3_int64>(size),
                                     static_cast<sqlite3_int64>(size),
                                     SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_READONLY);
  // No sqlite3_free here: with FREEONCLOSE, SQLite frees the buffer even when the call fails, and
  // a second free would corrupt the heap.
  if (rc != SQLITE_OK) {
    sqlite3_close(db_);
    db_ = nullptr;
    problem_ = name_ + ": not a database";
    return Open::kRefused;
  }
  return Open::kOpened;
}

int OldDatabase::onProgress(void* self) {
  auto* db = static_cast<OldDatabase*>(self);
  // Counts in blocks of 1000, so a short statement may report 0 steps. With a limit of 100,000,000
  // the first count to exceed it is 100,001,000. Returning 1 makes the running step end with
  // SQLITE_INTERRUPT.
  db->steps_ += kStepsPerProgressCall;
  if (db->steps_ > db->limits_.maxSteps) return 1;
  if (pf::core::monotonicNow() > db->deadline_) {
    db->timedOut_ = true;
    return 1;
  }
  return 0;
}

// The fraction is cut off: 20.0 gives "20" and 0.5 gives "0".
std::string OldDatabase::seconds() const { return std::to_string(static_cast<long long>(limits_.maxSeconds)); }

OldDatabase::Read OldDatabase::refuse(Read result, std::string problem) {
  problem_ = name_ + ": " + std::move(problem);
  return result;
}

OldDatabase::Read OldDatabase::checkTable(std::string_view table) {
  sqlite3_stmt* stmt = nullptr;
  // SQLite table names ignore case, so the lookup does too.
  const char* sql = "SELECT type, sql FROM sqlite_master WHERE name = ?1 COLLATE NOCASE";
  if (sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr) != SQLITE_OK || !stmt) {
    sqlite3_finalize(stmt);
    return refuse(Read::kFailed, std::string("no readable schema (") + sqlite3_errmsg(db_) + ")");
  }
  sqlite3_bind_text(stmt, 1, table.data(), static_cast<int>(table.size()), SQLITE_TRANSIENT);
  Read result = Read::kNoTable;
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    const auto* create = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
    if (!type || std::string_view(type) != "table") {
      result = Read::kRefused;
      break;
    }
    // Virtual tables also have the type "table" in the schema; only their CREATE text tells them
    // apart.
    if (create && startsWithNoCase(create, "CREATE VIRTUAL")) {
      result = Read::kRefused;
      break;
    }
    result = Read::kAll;
  }
  sqlite3_finalize(stmt);
  if (result == Read::kRefused) return refuse(result, std::string(table) + " is not a table");
  // SQLITE_ROW is let through because a break leaves it in rc. A step that fails after a matching
  // row still turns kAll into kFailed.
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) return refuse(Read::kFailed, std::string("schema unreadable (") +
                                                                              sqlite3_errstr(rc) + ")");
  return result;
}

OldDatabase::Read OldDatabase::select(std::string_view table, const std::string& sql,
                                      const std::function<bool(const OldRow&)>& row) {
  problem_.clear();
  // Reset before checkTable, so the schema lookup and the statement share one budget of steps and
  // time.
  steps_ = 0;
  timedOut_ = false;
  deadline_ = pf::core::monotonicNow() + limits_.maxSeconds;
  if (!db_) return Read::kNoTable;
  if (const Read checked = checkTable(table); checked != Read::kAll) return checked;

  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK || !stmt) {
    sqlite3_finalize(stmt);
    return refuse(Read::kFailed, std::string(table) + " cannot be read (" + sqlite3_errmsg(db_) + ")");
  }
  const OldRow current(stmt);
  std::int64_t rows = 0;
  Read result = Read::kAll;
  for (;;) {
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_DONE) break;
    if (rc == SQLITE_INTERRUPT) {
      result = refuse(Read::kStopped, std::string(table) + ": reading stopped after " +
                                          (timedOut_ ? seconds() + " seconds"
                                                     : std::to_string(limits_.maxSteps) + " steps"));
      break;
    }
    if (rc != SQLITE_ROW) {
      result = refuse(Read::kFailed, std::string(table) + ": reading failed (" + sqlite3_errstr(rc) + ")");
      break;
    }
    // Tested before the row is counted: with a limit of 10,000, a table of exactly 10,000 rows
    // ends as kAll, and row 10,001 stops the read.
    if (rows == limits_.maxRows) {
      result = refuse(Read::kStopped, std::string(table) + ": reading stopped after " + std::to_string(rows) + " rows");
      break;
    }
    ++rows;
    // A stop asked for by the callback leaves problem() empty, which tells it from a limit.
    if (!row(current)) {
      result = Read::kStopped;
      break;
    }
    // onProgress runs only while SQLite is working, so time spent in the callback is caught here.
    // A slow callback on the last row therefore also ends as kStopped.
    if (pf::core::monotonicNow() > deadline_) {
      timedOut_ = true;
      result = refuse(Read::kStopped, std::string(table) + ": reading stopped after " +
                                          seconds() + " seconds");
      break;
    }
  }
  sqlite3_finalize(stmt);
  return result;
}

}  // namespace migration
