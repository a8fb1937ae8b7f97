#pragma once
// A database file of the previous version, opened read-only: a missing file
// is not created and nothing is ever written to it.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace migration {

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
  // Opens the file read-only; false when it does not exist or is no database.
  bool open(const std::string& path);
  ~OldDatabase();

  bool isOpen() const { return db_ != nullptr; }
  // Runs a fixed statement and calls `row` for each result row. False when the
  // statement cannot be prepared; a step that fails ends the reading, keeping
  // the rows already read.
  bool select(const std::string& sql, const std::function<void(const OldRow&)>& row);

 private:
  sqlite3* db_ = nullptr;
};

}  // namespace migration
