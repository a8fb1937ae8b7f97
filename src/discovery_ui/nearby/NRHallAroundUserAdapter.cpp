/*
 * Supplies the nearby-users page with rows of several tiles, taken from the logic service's flat
 * user list. Refreshing first locates the viewer; the located block and the saved gender filter
 * then go out with the first-page request, while later pages start no new locate. Cells are filled
 * when the table asks for them and load their face pictures in a separate step. finalFocusUser_
 * remembers the selected user across reloads, so the selection can be put back on the row that
 * holds that user.
 */
#include "discovery_ui/NRHallAroundUserAdapter.h"

#include "discovery_ui/NRSurroundUserCell.h"
#include "foundation/NRConfig.h"
#include "logic/NRGetSurroundingUserListManagerProtocol.h"
#include "logic_facade/NRLogicService.h"
#include "pf/core/Bundle.h"
#include "pf/ui/IndexPath.h"
#include "pf/ui/TableView.h"
#include "timeline_ui/NRBasePageView.h"

NRHallAroundUserAdapter::NRHallAroundUserAdapter(std::uint8_t msgType,
                                                 const std::shared_ptr<NRMsgItemViewProtocol>& delegate,
                                                 const std::shared_ptr<NRLocationManagerDelegate>& lbsDelegate,
                                                 const std::shared_ptr<NRSurroundUserViewDelegate>& cellDelegate)
    : NRBasePageViewAdapter(msgType, delegate), lbsDelegate_(lbsDelegate), cellDelegate_(cellDelegate) {}

NRHallAroundUserAdapter::~NRHallAroundUserAdapter() {
  auto service = NRLogicService::shareService();
  service->LBSCancel();
  if (auto lbs = lbsDelegate_.lock()) service->LBSRemoveObserver(lbs);
  finalFocusUser_.reset();
}

std::uint64_t NRHallAroundUserAdapter::answeredOperations() const {
  // These bits tell the page which optional calls this adapter takes, so a newly supported
  // operation needs its bit here too.
  return kLoadCacheData | kLoadCacheDataInitIsMore | kRefreshData | kGetMoreData | kWillShowNullContentView |
         kLoadImageWithTable | kClearSelectedItemId | kDidSelectRow | kDidDeselectRow | kCanResponseSeclected |
         kGetRefreshFailText;
}

std::optional<std::string> NRHallAroundUserAdapter::getRefreshFailTextWithTableView(NRBasePageView&) {
  if (!locatingFailed_) return std::nullopt;
  return pf::core::Bundle::mainBundle()->localizedStringForKey("str_location_error");
}

// Rounds up so that a part-filled last row counts: with 3 columns, 7 users would give (7 + 2) / 3
// = 3 rows. An empty list gives 0.
int NRHallAroundUserAdapter::getDataCountFromCore() {
  const auto n = NRLogicService::shareService()->SurroundingUserGetList().size();
  return static_cast<int>((n + kColumns - 1) / kColumns);
}

int NRHallAroundUserAdapter::getDataCountWithTableView(NRBasePageView&) { return getDataCountFromCore(); }

long NRHallAroundUserAdapter::numberOfRowsInSection(pf::ui::TableView&, long) { return getDataCountFromCore(); }

double NRHallAroundUserAdapter::getCellHeightWithIndex(unsigned) { return NRSurroundUserCell::cellHeight(0, 1); }

void NRHallAroundUserAdapter::refreshDataWithTableView(NRBasePageView&) {
  // Clears the previous failure so its text doesn't carry over to this attempt.
  locatingFailed_ = false;
  LBSGettingEncryptDataStart();
}

void NRHallAroundUserAdapter::getMoreDataWithTableView(NRBasePageView&) {
  NRLogicService::shareService()->SurroundingUserLoadNextPage();
}

void NRHallAroundUserAdapter::willShowNullContentView(NRBasePageView& page, int orientation) {
  NRBasePageViewAdapter::willShowNullContentView(page, orientation);
  page.setNullContentViewHintText(pf::core::Bundle::mainBundle()->localizedStringForKey("no_people_arround_yet"));
}

std::shared_ptr<pf::ui::TableViewCell> NRHallAroundUserAdapter::cellForRowAtIndexPath(
    pf::ui::TableView& table, const pf::ui::IndexPath& indexPath) {
  auto service = NRLogicService::shareService();
  // Every cell under this identifier carries its full row of tiles, since the
  // table hands any of them out again for any row: a row past the list (asked
  // for while the list changed and the table has not reloaded yet) gets a
  // cell like the others with all its tiles hidden.
  auto cell = std::dynamic_pointer_cast<NRSurroundUserCell>(table.dequeueReusableCellWithIdentifier(kCellIdentifier));
  if (!cell) {
    // Tile count, insets and delegate are set on creation; a reused cell keeps them.
    cell = NRSurroundUserCell::initWithFaceType(1, kColumns, 0, kCellIdentifier);
    cell->setContentEdgeInsets(pf::gfx::EdgeInsets{0, 0, 0, 0});
    cell->setAllowSelection(true);
    cell->setSelectorDelegate(cellDelegate_.lock());
  }
  const bool inList = indexPath.row >= 0 && indexPath.row < getDataCountFromCore();
  // A row beyond the list is given an empty list and row 0, so no index runs past the users there
  // are.
  const auto list = inList ? service->SurroundingUserGetList() : NRSurroundingUserList{};
  cell->setSurroundingUserList(&list, inList ? static_cast<std::int32_t>(indexPath.row) : 0,
                               service->SurroundingUserGetGpsInfo());
  // A row handed out starts deselected, as the table shows it: its tiles let
  // their touches through, so the first tap selects the row.
  const auto selected = table.indexPathForSelectedRow();
  if (!selected || selected->row != indexPath.row) cell->setSelected(false);
  return cell;
}

void NRHallAroundUserAdapter::loadImageByDisplayCell(pf::ui::TableView& table, pf::ui::TableViewCell& cell,
                                                     const pf::ui::IndexPath& indexPath) {
  auto* row = dynamic_cast<NRSurroundUserCell*>(&cell);
  if (!row) return;
  row->loadFaceIcons();
  // Rows may have shifted since the user was picked, so the match is made on the user and not on a
  // row number. On a match both the table's selection and the cell's own state are set, without
  // scrolling.
  if (row->setSelectedUserView(finalFocusUser_)) {
    table.selectRowAtIndexPath(indexPath, false, pf::ui::TableViewScrollPosition::None);
    row->setSelected(true);
  }
}

void NRHallAroundUserAdapter::LBSGettingEncryptDataStart() {
  auto service = NRLogicService::shareService();
  // Registered before the start, so a quick answer isn't lost.
  if (auto lbs = lbsDelegate_.lock()) service->LBSSetObserver(lbs);
  service->LBSResetAccuracyAndTimeout(1000.0f, 3);
  service->LBSStartLocateWithPoiInfo(false);
}

bool NRHallAroundUserAdapter::LBSGettingEncryptDataSucceed() {
  auto service = NRLogicService::shareService();
  if (auto lbs = lbsDelegate_.lock()) service->LBSRemoveObserver(lbs);
  const auto block = service->LBSGetEncryptData();
  if (!block) return false;
  // The filter is read now, not when the locate began, so a choice saved in between is honoured.
  service->SurroundingUserLoadFirstPageWithLbsDataGender(*block, NRConfig::getGenderFilter());
  return true;
}
