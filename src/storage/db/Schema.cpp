/*
 * Describes tables and generates their SQL. A TableDef builds its statements once, in its
 * constructor, all from the same column order, so a column's index fits the select list and, plus
 * one, the insert parameters.
 */
#include "storage/Schema.h"

namespace storage {

// Quotes inside the name are doubled, so a"b becomes "a""b" and cannot end the identifier early.
std::string quoteIdentifier(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

namespace {

const char* typeName(ColumnType type) {
  switch (type) {
    case ColumnType::Integer: return "INTEGER";
    case ColumnType::Real: return "REAL";
    case ColumnType::Text: return "TEXT";
  }
  return "";
}

}  // namespace

// For columns a (Integer) and b (Text) the insert lists "a","b" with VALUES (?,?), and the create
// statement has "a" INTEGER, "b" TEXT.
TableDef::TableDef(std::string name, std::vector<ColumnDef> columns,
                   std::vector<std::vector<std::string>> indexes)
    : name_(std::move(name)), columns_(std::move(columns)), indexes_(std::move(indexes)) {
  quotedName_ = quoteIdentifier(name_);
  std::string defs, placeholders;
  for (const auto& column : columns_) {
    if (!columnList_.empty()) {
      columnList_ += ',';
      defs += ", ";
      placeholders += ',';
    }
    columnList_ += quoteIdentifier(column.name);
    defs += quoteIdentifier(column.name) + " " + typeName(column.type);
    placeholders += '?';
  }
  createSql_ = "CREATE TABLE IF NOT EXISTS " + quotedName_ + " (" + defs + ")";
  insertSql_ = "INSERT INTO " + quotedName_ + " (" + columnList_ + ") VALUES (" + placeholders + ")";
}

// Counts from 0 and compares exactly, including case; -1 if absent.
int TableDef::columnIndex(std::string_view column) const {
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    if (columns_[i].name == column) return static_cast<int>(i);
  }
  return -1;
}

// An index on a and b of table t is named t_by_a_b. Since IF NOT EXISTS goes by name, running
// these again is harmless.
std::vector<std::string> TableDef::indexSql() const {
  std::vector<std::string> out;
  for (const auto& index : indexes_) {
    std::string name = name_ + "_by";
    std::string cols;
    for (const auto& column : index) {
      name += "_" + column;
      if (!cols.empty()) cols += ',';
      cols += quoteIdentifier(column);
    }
    out.push_back("CREATE INDEX IF NOT EXISTS " + quoteIdentifier(name) + " ON " + quotedName_ + " (" +
                  cols + ")");
  }
  return out;
}

void Schema::add(TableDef table) { tables_.push_back(std::move(table)); }

// The pointer leads into tables_, so a later add() may invalidate it.
const TableDef* Schema::table(std::string_view name) const {
  for (const auto& table : tables_) {
    if (table.name() == name) return &table;
  }
  return nullptr;
}

}  // namespace storage
