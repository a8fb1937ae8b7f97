#include "compose/NRDraftViewController.h"

#include "ComposeSupport.h"
#include "logic/NRDraftManager.h"
#include "compose/NRDraftOpenList.h"
#include "compose/NRDraftViewCell.h"
#include "foundation/DraftRecord.h"
#include "logic_facade/NRLogicService.h"
#include "pf/core/NotificationCenter.h"
#include "pf/ui/TableViewCell.h"

using pf::gfx::Rect;

std::shared_ptr<NRDraftViewController> NRDraftViewController::draftViewController() {
  return std::make_shared<NRDraftViewController>();
}

NRDraftViewController::NRDraftViewController() = default;

NRDraftViewController::~NRDraftViewController() {
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
  if (tableView_) {
    tableView_->setDelegate({});
    tableView_->setDataSource({});
  }
}

void NRDraftViewController::initListData() { listData_ = NRDraftOpenList::listedDrafts(); }

void NRDraftViewController::viewDidLoad() {
  initListData();
  setTitle(compose::localized("edit_draft_title"));
  tableView_ = std::make_shared<pf::ui::TableView>(view()->bounds(), pf::ui::TableViewStyle::Plain);
  auto self = std::static_pointer_cast<NRDraftViewController>(shared_from_this());
  tableView_->setDataSource(std::static_pointer_cast<pf::ui::TableViewDataSource>(self));
  tableView_->setDelegate(std::static_pointer_cast<pf::ui::TableViewDelegate>(self));
  view()->addSubview(tableView_);
  // The list follows the drafts while it is open: a draft held back at start
  // goes, or says no more that it is being checked, once the service answered.
  std::weak_ptr<NRDraftViewController> weak = self;
  pf::core::NotificationCenter::defaultCenter().addObserver(
      static_cast<const void*>(this), kNotificationOfDraftUpdated, [weak](const pf::core::Notification&) {
        auto list = weak.lock();
        if (!list || !list->tableView_) return;
        list->initListData();
        list->tableView_->reloadData();
      });
}

void NRDraftViewController::viewWillAppear(bool animated) {
  pf::ui::ViewController::viewWillAppear(animated);
  const auto b = view()->bounds();
  tableView_->setFrame(Rect(0, 0, b.size.width, b.size.height));
}

// The popover gives the list its size only after it was told it will appear:
// the table follows every new size, so its rows end at the popover's edge.
void NRDraftViewController::viewDidLayoutSubviews() {
  if (!tableView_) return;
  const auto b = view()->bounds();
  const Rect f(0, 0, b.size.width, b.size.height);
  if (!(tableView_->frame() == f)) tableView_->setFrame(f);
}

long NRDraftViewController::numberOfRowsInSection(pf::ui::TableView&, long) { return long(listData_.size()); }

std::shared_ptr<pf::ui::TableViewCell> NRDraftViewController::cellForRowAtIndexPath(pf::ui::TableView& table,
                                                                                    const pf::ui::IndexPath& ip) {
  auto draft = listData_.at(std::size_t(ip.row));
  auto cell = std::dynamic_pointer_cast<NRDraftViewCell>(table.dequeueReusableCellWithIdentifier(NRDraftViewCell::kIdentifier));
  if (!cell) cell = NRDraftViewCell::initWithDraftType(draft, NRDraftViewCell::kIdentifier);
  cell->layoutSubviewsWithDraftType(draft);
  return cell;
}

std::optional<double> NRDraftViewController::heightForRowAtIndexPath(pf::ui::TableView&, const pf::ui::IndexPath& ip) {
  return NRDraftViewCell::cellHeight(*listData_.at(std::size_t(ip.row)));
}

void NRDraftViewController::didSelectRowAtIndexPath(pf::ui::TableView& table, const pf::ui::IndexPath& ip) {
  auto delegate = selectorDelegate();
  if (!delegate || std::size_t(ip.row) >= listData_.size()) return;
  auto draft = listData_[std::size_t(ip.row)];
  // Held back until the service says whether it went out: not opened, so
  // that it is not sent twice.
  if (NRDraftManager::heldBack(*draft)) return;
  // The draft leaves the list now and the store when its editor closes.
  NRDraftOpenList::markOpen(draft->idx());
  initListData();
  table.beginUpdates();
  table.deleteRowsAtIndexPaths({ip}, pf::ui::TableViewRowAnimation::Middle);
  table.endUpdates();
  delegate->didSelectedDraft(draft);
}

void NRDraftViewController::commitEditingStyle(pf::ui::TableView& table, pf::ui::TableViewCellEditingStyle style,
                                               const pf::ui::IndexPath& ip) {
  if (style != pf::ui::TableViewCellEditingStyle::Delete || std::size_t(ip.row) >= listData_.size()) return;
  NRLogicService::shareService()->draftManageDeleteDraftAtIndex(std::int32_t(listData_[std::size_t(ip.row)]->idx()));
  initListData();
  table.reloadData();
}
