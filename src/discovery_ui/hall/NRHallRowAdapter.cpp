/*
 * Base for hall lists of plain rows such as users or topics. Subclasses give the row count, a
 * row's id and what a tap does; this class checks the bounds and remembers the id of the selected
 * row.
 */
#include "discovery_ui/NRHallRowAdapter.h"

#include "discovery_ui/NRHallListTab.h"
#include "pf/ui/IndexPath.h"

NRHallRowAdapter::NRHallRowAdapter(std::uint8_t msgType, const std::shared_ptr<NRMsgItemViewProtocol>& delegate)
    : NRBasePageViewAdapter(msgType, delegate) {}

NRHallRowAdapter::~NRHallRowAdapter() = default;

// Null when the delegate is gone or is not a hall tab, so callers test it before use.
std::shared_ptr<NRHallListTab> NRHallRowAdapter::tab() const {
  return std::dynamic_pointer_cast<NRHallListTab>(msgDelegate());
}

std::uint64_t NRHallRowAdapter::answeredOperations() const {
  return kLoadCacheData | kLoadCacheDataInitIsMore | kRefreshData | kGetMoreData | kWillShowNullContentView |
         kItemIdAtIndexPath | kSelectedItemId | kClearSelectedItemId | kDidSelectRow | kDidDeselectRow |
         kCanResponseSeclected;
}

std::optional<std::string> NRHallRowAdapter::itemIdAtIndexPath(const pf::ui::IndexPath& indexPath) {
  if (indexPath.row < 0 || indexPath.row >= rowCount()) return std::nullopt;
  return rowId(static_cast<unsigned>(indexPath.row));
}

void NRHallRowAdapter::didSelectRowAtIndexPath(unsigned row) {
  // The list may have shrunk since the row was drawn; a tap past its end is ignored and leaves the
  // earlier selection as it was.
  if (static_cast<int>(row) >= rowCount()) return;
  selectRow(row);
  // The id is stored rather than the row number, which may mean another item after a refresh.
  selectedItemId_ = rowId(row);
}

long NRHallRowAdapter::numberOfRowsInSection(pf::ui::TableView&, long) { return rowCount(); }
