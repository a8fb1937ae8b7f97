#pragma once
// Row <-> value helpers over a table definition: inserting a row by column
// name, selecting rows with a bound predicate, deleting by predicate. Each
// entity's mapping to and from its record is written once with these.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/Database.h"
#include "storage/Schema.h"

namespace storage {

// A conjunction of column comparisons with bound values:
//   Predicate().equals("pageType", 2).compare("time", "<=", t)
// Column names and operators come from this program; values are bound.
class Predicate {
 public:
  Predicate& equals(std::string_view column, BoundValue value) { return compare(column, "=", std::move(value)); }
  Predicate& compare(std::string_view column, std::string_view op, BoundValue value);
  Predicate& notEquals(std::string_view column, BoundValue value) { return compare(column, "<>", std::move(value)); }

  const std::string& sql() const { return sql_; }  // empty: every row
  const std::vector<BoundValue>& values() const { return values_; }

 private:
  std::string sql_;
  std::vector<BoundValue> values_;
};

// Inserts rows into one table. Columns not set in a row are NULL.
class RowWriter {
 public:
  RowWriter(Database& db, const TableDef& table);

  RowWriter& setInt(std::string_view column, std::int64_t value);
  RowWriter& setReal(std::string_view column, double value);
  RowWriter& setText(std::string_view column, const std::optional<std::string>& value);
  // Inserts the row and clears the values for the next one.
  int insert();

 private:
  int placeholder(std::string_view column);

  Database& db_;
  const TableDef& table_;
  Statement stmt_;
  int cursor_ = 0;  // where the next column is looked for first
};

// The rows of one table that match a predicate, all columns, read by name.
class Query {
 public:
  // `orderBy` is SQL of this program ("\"time\" DESC"); a limit <= 0 reads
  // every row.
  Query(Database& db, const TableDef& table, const Predicate& where,
        std::string_view orderBy = {}, std::int64_t limit = 0);

  bool next();
  bool isNull(std::string_view column) const;
  std::int64_t int64(std::string_view column) const;
  double real(std::string_view column) const;
  std::optional<std::string> text(std::string_view column) const;

 private:
  int column(std::string_view name) const;

  Database& db_;
  const TableDef& table_;
  Statement stmt_;
};

// Deletes the rows of a table that match the predicate; kNRStoreOk or a failure.
int deleteRows(Database& db, const TableDef& table, const Predicate& where);
// How many rows of a table match the predicate (-1 on failure).
std::int64_t countRows(Database& db, const TableDef& table, const Predicate& where);

}  // namespace storage
