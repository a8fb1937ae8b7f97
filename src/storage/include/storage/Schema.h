#pragma once
// The shape of a store file: its tables (one per entity), their columns and
// indexes, and the schema version kept in the file's user_version.
//
// Versions only ever add: a new table or a new column. Opening a file of an
// older version adds what is missing and keeps every row; an added column
// reads as absent (0 for numbers). Whoever adds a table or a column raises the
// schema version by one.

#include <string>
#include <string_view>
#include <vector>

namespace storage {

enum class ColumnType : unsigned char { Integer, Real, Text };

struct ColumnDef {
  std::string name;
  ColumnType type = ColumnType::Integer;
};

class TableDef {
 public:
  TableDef(std::string name, std::vector<ColumnDef> columns,
           std::vector<std::vector<std::string>> indexes = {});

  const std::string& name() const { return name_; }
  const std::vector<ColumnDef>& columns() const { return columns_; }
  const std::vector<std::vector<std::string>>& indexes() const { return indexes_; }

  // Position of a column in `columns()`; -1 when the table has none of that name.
  int columnIndex(std::string_view column) const;
  bool hasColumn(std::string_view column) const { return columnIndex(column) >= 0; }

  // SQL made once from the definition (names quoted; values are always bound):
  const std::string& createSql() const { return createSql_; }  // CREATE TABLE IF NOT EXISTS
  const std::string& insertSql() const { return insertSql_; }  // INSERT with one ? per column
  const std::string& columnList() const { return columnList_; }  // "a","b",... for SELECT
  const std::string& quotedName() const { return quotedName_; }
  // One CREATE INDEX IF NOT EXISTS per index.
  std::vector<std::string> indexSql() const;

 private:
  std::string name_;
  std::vector<ColumnDef> columns_;
  std::vector<std::vector<std::string>> indexes_;
  std::string createSql_, insertSql_, columnList_, quotedName_;
};

class Schema {
 public:
  explicit Schema(int version) : version_(version) {}

  int version() const { return version_; }
  void add(TableDef table);
  // The table of that name; nullptr when the schema has none.
  const TableDef* table(std::string_view name) const;
  const std::vector<TableDef>& tables() const { return tables_; }

 private:
  int version_;
  std::vector<TableDef> tables_;
};

// "name" with inner quotes doubled: an SQL identifier.
std::string quoteIdentifier(std::string_view name);

}  // namespace storage
