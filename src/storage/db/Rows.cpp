/*
 * Builds and runs the insert, select, delete and count statements for a table described by a
 * TableDef. A Predicate collects conditions and their values side by side, and the values are
 * bound as parameters in the same order. RowWriter and Query turn column names into positions
 * using the table's column order, which the generated SQL shares. Unknown columns and SQL errors
 * are noted on the Database, where a surrounding Transaction finds them.
 */
#include "storage/Rows.h"

#include <sqlite3.h>

#include "storage/StoreResult.h"

namespace storage {

// Conditions are joined with AND: compare("a", "=", 1) and compare("b", ">", 2) give "a" = ? AND
// "b" > ?, with the values 1 and 2. The operator goes into the SQL as it is, so it must be a fixed
// one from code.
Predicate& Predicate::compare(std::string_view column, std::string_view op, BoundValue value) {
  if (!sql_.empty()) sql_ += " AND ";
  sql_ += quoteIdentifier(column);
  sql_ += ' ';
  sql_ += op;
  sql_ += " ?";
  values_.push_back(std::move(value));
  return *this;
}

// ---- RowWriter ---------------------------------------------------------

RowWriter::RowWriter(Database& db, const TableDef& table)
    : db_(db), table_(table), stmt_(db.prepare(table.insertSql())) {}

// Gives the column's parameter number, counted from 1; 0 means no such column, and the setters
// then skip the bind.
int RowWriter::placeholder(std::string_view column) {
  // Mappings set columns in table order, so the next one is tried first.
  const auto& columns = table_.columns();
  const int count = static_cast<int>(columns.size());
  if (cursor_ < count && columns[cursor_].name == column) return ++cursor_;
  const int index = table_.columnIndex(column);
  if (index < 0) {
    db_.noteFailure(SQLITE_MISUSE, "table " + table_.name() + " has no column " + std::string(column));
    return 0;
  }
  // A column found at index 4 gives parameter 5, and index 5 is tried first next time.
  cursor_ = index + 1;
  return cursor_;
}

RowWriter& RowWriter::setInt(std::string_view column, std::int64_t value) {
  if (const int index = placeholder(column)) stmt_.bindInt(index, value);
  return *this;
}

RowWriter& RowWriter::setReal(std::string_view column, double value) {
  if (const int index = placeholder(column)) stmt_.bindReal(index, value);
  return *this;
}

RowWriter& RowWriter::setText(std::string_view column, const std::optional<std::string>& value) {
  if (const int index = placeholder(column)) stmt_.bindText(index, value);
  return *this;
}

// Afterwards the writer is ready for another row. A column that was not set is stored as NULL,
// never as the previous row's value.
int RowWriter::insert() {
  const int result = stmt_.run();
  stmt_.reset();
  cursor_ = 0;
  return result;
}

// ---- Query -------------------------------------------------------------

namespace {

std::string selectSql(const TableDef& table, const Predicate& where, std::string_view orderBy, bool limited) {
  std::string sql = "SELECT " + table.columnList() + " FROM " + table.quotedName();
  if (!where.sql().empty()) sql += " WHERE " + where.sql();
  if (!orderBy.empty()) {
    sql += " ORDER BY ";
    sql += orderBy;
  }
  if (limited) sql += " LIMIT ?";
  return sql;
}

}  // namespace

Query::Query(Database& db, const TableDef& table, const Predicate& where, std::string_view orderBy,
             std::int64_t limit)
    : db_(db), table_(table), stmt_(db.prepare(selectSql(table, where, orderBy, limit > 0))) {
  stmt_.bindAll(where.values());
  // The limit is the last parameter: after two predicate values it is number 3. A limit of 0 or
  // less means no limit.
  if (limit > 0) stmt_.bindInt(static_cast<int>(where.values().size()) + 1, limit);
}

// Must return true before the first column is read. False is either the end or a failure.
bool Query::next() { return stmt_.step(); }

// The table index fits the result as well, since selectSql lists the columns in table order.
int Query::column(std::string_view name) const {
  const int index = table_.columnIndex(name);
  if (index < 0) db_.noteFailure(SQLITE_MISUSE, "table " + table_.name() + " has no column " + std::string(name));
  return index;
}

bool Query::isNull(std::string_view name) const {
  const int index = column(name);
  return index < 0 || stmt_.isNull(index);
}

std::int64_t Query::int64(std::string_view name) const {
  const int index = column(name);
  return index < 0 ? 0 : stmt_.int64(index);
}

double Query::real(std::string_view name) const {
  const int index = column(name);
  return index < 0 ? 0.0 : stmt_.real(index);
}

std::optional<std::string> Query::text(std::string_view name) const {
  const int index = column(name);
  if (index < 0) return std::nullopt;
  return stmt_.text(index);
}

// ---- Deleting and counting ---------------------------------------------

int deleteRows(Database& db, const TableDef& table, const Predicate& where) {
  // An empty predicate deletes every row of the table.
  std::string sql = "DELETE FROM " + table.quotedName();
  if (!where.sql().empty()) sql += " WHERE " + where.sql();
  auto stmt = db.prepare(sql);
  stmt.bindAll(where.values());
  return stmt.run();
}

std::int64_t countRows(Database& db, const TableDef& table, const Predicate& where) {
  std::string sql = "SELECT count(*) FROM " + table.quotedName();
  if (!where.sql().empty()) sql += " WHERE " + where.sql();
  auto stmt = db.prepare(sql);
  stmt.bindAll(where.values());
  // -1 tells a failure apart from 0, no matching rows.
  if (!stmt.step()) return -1;
  const std::int64_t count = stmt.int64(0);
  stmt.run();
  return count;
}

}  // namespace storage
