#pragma once
// A row of the search history: the word (the typed word in blue at the top)
// and, on stored words, a delete button that tells the delegate which word
// the row shows.

#include <memory>
#include <string>

#include "pf/ui/TableViewCell.h"

namespace pf::ui {
class Button;
class Label;
}  // namespace pf::ui

class NRSearchHistoryDeleteDelegate {
 public:
  virtual ~NRSearchHistoryDeleteDelegate();
  // The delete button of the row at `row` that shows `word`.
  virtual void deleteSearchHistoryByIndex(long row, const std::string& word) = 0;
};

class NRSearchHistoryDetailCell : public pf::ui::TableViewCell {
 public:
  static std::shared_ptr<NRSearchHistoryDetailCell> initWithIndexRow(long row, const std::string& reuseIdentifier);
  NRSearchHistoryDetailCell(long row, const std::string& reuseIdentifier);  // use initWithIndexRow
  ~NRSearchHistoryDetailCell() override;

  long rowIndex() const { return rowIndex_; }
  void setRowIndex(long row) { rowIndex_ = row; }
  const std::shared_ptr<pf::ui::Label>& searchHistoryTextLabel() const { return label_; }
  const std::shared_ptr<pf::ui::Button>& deleteBtn() const { return deleteBtn_; }
  void setDelegate(const std::shared_ptr<NRSearchHistoryDeleteDelegate>& d) { delegate_ = d; }
  // The word and whether it is the typed word (blue, no delete button).
  void setWord(const std::string& word, bool typed);
  void deleteHistoryAction();
  void layoutSubviews() override;

 private:
  void build();
  std::shared_ptr<pf::ui::Label> label_;
  std::shared_ptr<pf::ui::Button> deleteBtn_;
  long rowIndex_;
  std::weak_ptr<NRSearchHistoryDeleteDelegate> delegate_;
};
