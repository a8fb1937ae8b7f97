#pragma once
// A database file of the previous version, read as data that anything may
// have left in its place:
//
// - only a regular file is opened, reached from the starting folder without
//   following a link, and a FIFO or device never blocks the open;
// - the file is read whole into memory (up to a size limit) and queried
//   there, read-only: the old file is never written, locked or journalled,
//   and no file beside it is looked at;
// - a statement reads only from an ordinary table (a view or virtual table
//   of the expected name is refused), with views and triggers switched off,
//   the schema untrusted and values limited in size;
// - every statement is bounded in rows, in virtual-machine steps (SQLite's
//   progress handler) and in time on the installed clock.
//
// What went wrong is kept as a short text of this program's own words
// (`problem`), for the migration to record.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace migration {

struct ReadLimits {
  std::size_t maxFileBytes = 64u << 20;
  int maxValueBytes = 1 << 20;       // one text or blob
  std::int64_t maxRows = 10'000;     // rows one statement hands out
  std::uint64_t maxSteps = 100'000'000;  // virtual-machine steps of one statement
  double maxSeconds = 20;            // one statement, on the installed clock
};

class OldRow {
 public:
  explicit OldRow(sqlite3_stmt* stmt) : stmt_(stmt) {}
  int columnCount() const;
  std::int64_t int64(int column) const;  // NULL reads as 0
  double real(int column) const;         // NULL reads as 0
  std::optional<std::string> text(int column) const;  // NULL reads as none

 private:
  sqlite3_stmt* stmt_;
};

class OldDatabase {
 public:
  enum class Open {
    kOpened,
    kMissing,  // no such file: nothing to read, nothing to record
    kRefused,  // a link, not a regular file, too large or not a database (problem())
  };
  enum class Read {
    kAll,      // every row was handed out
    kNoTable,  // no object of that name
    kRefused,  // the name is not an ordinary table (problem())
    kStopped,  // a limit was reached, or the row callback asked to stop; the rows before count
    kFailed,   // the statement could not be prepared or a step failed (problem())
  };

  explicit OldDatabase(ReadLimits limits = {});
  ~OldDatabase();
  OldDatabase(const OldDatabase&) = delete;
  OldDatabase& operator=(const OldDatabase&) = delete;

  // Opens `folder`/`components...` (see storage/files/RegularFile.h).
  Open open(const std::string& folder, const std::vector<std::string>& components);
  bool isOpen() const { return db_ != nullptr; }

  // Runs a fixed statement that reads from `table` only, and calls `row` for
  // each result row while it answers true.
  Read select(std::string_view table, const std::string& sql, const std::function<bool(const OldRow&)>& row);

  // Why the last open or select did not read everything; empty otherwise.
  const std::string& problem() const { return problem_; }
  // The steps the last select took.
  std::uint64_t stepsTaken() const { return steps_; }

 private:
  static int onProgress(void* self);
  Read refuse(Read result, std::string problem);
  Read checkTable(std::string_view table);
  std::string seconds() const;

  ReadLimits limits_;
  sqlite3* db_ = nullptr;
  std::string name_;  // the file's name, for problems
  std::string problem_;
  std::uint64_t steps_ = 0;
  double deadline_ = 0;
  bool timedOut_ = false;
};

}  // namespace migration
