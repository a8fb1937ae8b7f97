#pragma once
// The adapter of the hall's lists whose rows are not messages (topics and
// accounts): it reads its rows by index from the list a hall manager holds,
// asks the facade for the first and the next page, and hands a selected row
// to its tab. Subclasses give the rows' count, cells, heights and ids.
// Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "timeline_ui/NRBasePageViewAdapter.h"

class NRHallListTab;

class NRHallRowAdapter : public NRBasePageViewAdapter {
 public:
  NRHallRowAdapter(std::uint8_t msgType, const std::shared_ptr<NRMsgItemViewProtocol>& delegate);
  ~NRHallRowAdapter() override;

  // The tab (the item delegate), or null once it went.
  std::shared_ptr<NRHallListTab> tab() const;

  virtual int rowCount() = 0;
  // The row id of an index inside the list.
  virtual std::optional<std::string> rowId(unsigned row) = 0;
  // Tells the tab about the row's record.
  virtual void selectRow(unsigned row) = 0;

  std::uint64_t answeredOperations() const override;
  int getDataCountFromCore() override { return rowCount(); }
  std::shared_ptr<NRDataMsgRecord> getDataMsgRecordByIndex(unsigned) override { return nullptr; }
  bool isNeedShowPushbunner() override { return false; }
  int getDataCountWithTableView(NRBasePageView&) override { return rowCount(); }
  void loadCacheDataWithTableView(NRBasePageView&) override {}
  bool loadCacheDataInitIsMore() override { return false; }
  void refreshLayoutCache() override {}
  void loadImageByDisplayCell(pf::ui::TableViewCell&, unsigned) override {}
  std::optional<std::string> itemIdAtIndexPath(const pf::ui::IndexPath& indexPath) override;
  Record itemAtIndexPath(const pf::ui::IndexPath&) override { return nullptr; }
  void didSelectRowAtIndexPath(unsigned row) override;
  long numberOfRowsInSection(pf::ui::TableView& table, long section) override;
};
