/*
 * Shows the accounts found for a search word in a table and lets the user pick or unpick them
 * through the delegate. The page registers with the logic service under kTypeKey and starts the
 * search as soon as it is built. Each successful answer replaces dataArray_ with the service's
 * stored results, less duplicates, and every answer reloads the table. One extra last row shows
 * state_: 2 while more may come, 0 at the end of a list, 3 for nothing found and 1 after a
 * failure. When that row comes into view in state 2, the next results are requested.
 */
#include "compose/NRAtlistSearchResultViewController.h"

#include <set>

#include "ComposeSupport.h"
#include "compose/NRLoadMoreCell.h"
#include "compose/NRMultiSelectCell.h"
#include "foundation/AccountRecords.h"
#include "logic_facade/NRLogicService.h"
#include "pf/ui/ActivityIndicatorView.h"

using pf::gfx::Rect;

std::shared_ptr<NRAtlistSearchResultViewController> NRAtlistSearchResultViewController::initWithFrame(
    const Rect& frame, const std::string& searchText) {
  auto page = std::make_shared<NRAtlistSearchResultViewController>();
  // Must be set before build, which ends by sending the search with this word.
  page->searchWord_ = searchText;
  page->build(frame);
  return page;
}

NRAtlistSearchResultViewController::NRAtlistSearchResultViewController() = default;

NRAtlistSearchResultViewController::~NRAtlistSearchResultViewController() {
  // Unregistering cancels a running search and drops the stored results.
  NRLogicService::shareService()->accountResultManagerSetDelegate(nullptr, kTypeKey);
  if (tableView_) {
    tableView_->setDataSource({});
    tableView_->setDelegate({});
  }
}

void NRAtlistSearchResultViewController::build(const Rect& frame) {
  setTitle(compose::localized("搜索结果"));
  auto self = std::static_pointer_cast<NRAtlistSearchResultViewController>(shared_from_this());
  tableView_ = std::make_shared<pf::ui::TableView>(Rect(0, 0, frame.size.width, frame.size.height),
                                                   pf::ui::TableViewStyle::Plain);
  tableView_->setSeparatorColor(pf::gfx::Color::clear());
  tableView_->setDataSource(std::static_pointer_cast<pf::ui::TableViewDataSource>(self));
  tableView_->setDelegate(std::static_pointer_cast<pf::ui::TableViewDelegate>(self));
  view()->addSubview(tableView_);
  // Until the first answer the table has just the state row, which therefore shows the loading
  // style.
  state_ = 2;
  // Registered before the search starts, so that its answer has a receiver.
  NRLogicService::shareService()->accountResultManagerSetDelegate(
      std::static_pointer_cast<NRAccountResultManagerDelegate>(self), kTypeKey);
  refreshResult();
}

// Keeps the first record of each id in the given order and skips nulls: ids 7, 9, 7 become 7, 9.
// Records without an id all count as the empty id, so one of them at most remains.
std::vector<std::shared_ptr<NRDataSimpleAccount>> NRAtlistSearchResultViewController::setDataWithRemoveRepeat(
    const std::vector<std::shared_ptr<NRDataSimpleAccount>>& records) {
  std::vector<std::shared_ptr<NRDataSimpleAccount>> out;
  std::set<std::string> seen;
  for (auto& r : records)
    if (r && seen.insert(r->accountId().value_or("")).second) out.push_back(r);
  return out;
}

void NRAtlistSearchResultViewController::refreshResult() {
  NRLogicService::shareService()->accountResultManagerRefreshData(searchWord_, kTypeKey);
}

void NRAtlistSearchResultViewController::loadMoreResult() {
  NRLogicService::shareService()->accountResultManagerGetMoreData(kTypeKey);
}

void NRAtlistSearchResultViewController::reloadData() { tableView_->reloadData(); }

void NRAtlistSearchResultViewController::viewDidLayoutSubviews() {
  const auto b = view()->bounds();
  tableView_->setFrame(Rect(0, 0, b.size.width, b.size.height));
}

long NRAtlistSearchResultViewController::numberOfRowsInSection(pf::ui::TableView&, long) {
  // The extra row is the state row, present even with no accounts. With 3 accounts, rows 0 to 2
  // are accounts and row 3 is the state.
  return long(dataArray_.size()) + 1;
}

std::shared_ptr<pf::ui::TableViewCell> NRAtlistSearchResultViewController::cellForRowAtIndexPath(
    pf::ui::TableView& table, const pf::ui::IndexPath& ip) {
  if (std::size_t(ip.row) >= dataArray_.size()) {
    auto cell = std::dynamic_pointer_cast<NRLoadMoreCell>(table.dequeueReusableCellWithIdentifier("loadMoreCellId"));
    if (!cell) cell = NRLoadMoreCell::initWithReuseIdentifier("loadMoreCellId", 2);
    // A reused cell still has its earlier style, so the style is set on every pass.
    cell->setStyle(state_);
    if (cell->indicatorView()) cell->indicatorView()->startAnimating();
    return cell;
  }
  auto account = dataArray_[std::size_t(ip.row)];
  auto cell = std::dynamic_pointer_cast<NRMultiSelectCell>(table.dequeueReusableCellWithIdentifier("searchResultCellId"));
  if (!cell) cell = NRMultiSelectCell::initWithAccount(account, "searchResultCellId", 1);
  cell->setSelected(false, false);
  // Needed for reused cells, which still show another account.
  cell->resetData(account, 1);
  auto d = delegate();
  // The pick state is asked from the delegate each time and not stored here, so a reload is enough
  // to bring the marks up to date.
  cell->setIsMark(d && d->userIsSelectedAccout(account));
  return cell;
}

void NRAtlistSearchResultViewController::willDisplayCell(pf::ui::TableView&, pf::ui::TableViewCell&,
                                                         const pf::ui::IndexPath& ip) {
  // An empty list is left out because the first search may still be running. States 0, 1 and 3
  // request nothing, so a failure does not lead to endless retries while scrolling.
  if (std::size_t(ip.row) == dataArray_.size() && !dataArray_.empty() && state_ == 2) loadMoreResult();
}

void NRAtlistSearchResultViewController::didSelectRowAtIndexPath(pf::ui::TableView& table, const pf::ui::IndexPath& ip) {
  // A tap on the state row picks nothing.
  if (std::size_t(ip.row) < dataArray_.size()) {
    auto d = delegate();
    auto account = dataArray_[std::size_t(ip.row)];
    if (d) {
      if (d->userIsSelectedAccout(account))
        d->userCancelSelectedWithAccout(account);
      else
        d->userSelectedWithAccount(account);
    }
  }
  // The marks are drawn in cellForRowAtIndexPath, so the rows must be asked for again after a pick
  // changed.
  table.reloadData();
}

void NRAtlistSearchResultViewController::didDeselectRowAtIndexPath(pf::ui::TableView& table, const pf::ui::IndexPath&) {
  table.reloadData();
}

void NRAtlistSearchResultViewController::accountResultManagerDidRefreshData(bool hasMore) {
  dataArray_ = setDataWithRemoveRepeat(NRLogicService::shareService()->accountResultManagerGetDataSource(kTypeKey));
  // With no more results the outcome depends on the list: some accounts give 0, none give 3.
  state_ = hasMore ? 2 : !dataArray_.empty() ? 0 : 3;
  reloadData();
}

void NRAtlistSearchResultViewController::accountResultManagerDidFailRefreshData(std::int32_t ret) {
  // With ret 0 the state stays as it was; the table is reloaded either way.
  if (ret != 0) state_ = 1;
  reloadData();
}

void NRAtlistSearchResultViewController::accountResultManagerDidLoadData(bool hasMore) {
  // The whole list is fetched again rather than appended to, so an account repeated across two
  // loads is also filtered out.
  dataArray_ = setDataWithRemoveRepeat(NRLogicService::shareService()->accountResultManagerGetDataSource(kTypeKey));
  state_ = hasMore ? 2 : 0;
  reloadData();
}

void NRAtlistSearchResultViewController::accountResultManagerDidLoadDataNoResponse(std::int32_t) {
  // Accounts loaded earlier stay in the table; just the last row changes to the failure style.
  state_ = 1;
  reloadData();
}
