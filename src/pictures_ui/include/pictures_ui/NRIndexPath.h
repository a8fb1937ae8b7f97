#pragma once
// The column and row of a cell of the waterfall list.

#include <memory>

class NRIndexPath {
 public:
  NRIndexPath(int column, int row) : column_(column), row_(row) {}
  static std::shared_ptr<NRIndexPath> indexPathWithCulume(int column, int row) {
    return std::make_shared<NRIndexPath>(column, row);
  }
  int column() const { return column_; }
  int row() const { return row_; }
  void setColumn(int c) { column_ = c; }
  void setRow(int r) { row_ = r; }
  // Equality of column and row; no path never equals.
  bool compare(const NRIndexPath* other) const {
    return other != nullptr && other->column_ == column_ && other->row_ == row_;
  }

 private:
  int column_;
  int row_;
};
