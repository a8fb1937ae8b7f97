#include "migration/OldDatabase.h"

#include <sqlite3.h>

namespace migration {

int OldRow::columnCount() const { return sqlite3_column_count(stmt_); }

std::int64_t OldRow::int64(int column) const {
  return column < columnCount() ? sqlite3_column_int64(stmt_, column) : 0;
}

double OldRow::real(int column) const { return column < columnCount() ? sqlite3_column_double(stmt_, column) : 0; }

std::optional<std::string> OldRow::text(int column) const {
  if (column >= columnCount() || sqlite3_column_type(stmt_, column) == SQLITE_NULL) return std::nullopt;
  const auto* bytes = sqlite3_column_text(stmt_, column);
  if (!bytes) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

bool OldDatabase::open(const std::string& path) {
  if (db_) return true;
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    sqlite3_close(db_);
    db_ = nullptr;
    return false;
  }
  sqlite3_busy_timeout(db_, 1000);
  return true;
}

OldDatabase::~OldDatabase() {
  if (db_) sqlite3_close(db_);
}

bool OldDatabase::select(const std::string& sql, const std::function<void(const OldRow&)>& row) {
  if (!db_) return false;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK || !stmt) {
    sqlite3_finalize(stmt);
    return false;
  }
  const OldRow current(stmt);
  while (sqlite3_step(stmt) == SQLITE_ROW) row(current);
  sqlite3_finalize(stmt);
  return true;
}

}  // namespace migration
