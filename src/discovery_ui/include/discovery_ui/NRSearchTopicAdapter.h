/*
 * Feeds a list page with the topics found for a search word: the word is stored first, the page
 * then asks for a refresh or for more data, and the row methods answer by row index.
 */
#pragma once
// The topic results of the search page: topic rows (NRHotTopicCell), 44
// high, 50 a page.

#include <string>

#include "discovery_ui/NRHallRowAdapter.h"

class NRDataTopic;

class NRSearchTopicAdapter : public NRHallRowAdapter {
 public:
  static constexpr const char* kCellIdentifier = "NrSearchTopicViewCell";
  static constexpr double kRowHeight = 44;
  using NRHallRowAdapter::NRHallRowAdapter;

  const std::string& searchTopicWord() const { return word_; }
  // Replaces the stored word and does nothing else: no request starts and no row changes here, so
  // a refresh has to be asked for separately.
  void setSearchTopicWord(std::string word) { word_ = std::move(word); }
  std::shared_ptr<NRDataTopic> topicAt(long row);

  int rowCount() override;
  std::optional<std::string> rowId(unsigned row) override;
  void selectRow(unsigned row) override;
  double getCellHeightWithIndex(unsigned row) override;
  void refreshDataWithTableView(NRBasePageView& page) override;
  void getMoreDataWithTableView(NRBasePageView& page) override;
  void willShowNullContentView(NRBasePageView& page, int orientation) override;
  std::shared_ptr<pf::ui::TableViewCell> cellForRowAtIndexPath(pf::ui::TableView& table,
                                                               const pf::ui::IndexPath& indexPath) override;

 private:
  std::string word_;
};
