/*
 * Lists the saved drafts and lets the user open or delete one. listData_ is a snapshot taken from
 * NRDraftOpenList, which leaves out drafts that are already open. It must be taken again after
 * every change and before the table is told, because the row callbacks index straight into it. The
 * page shows either the table or a placeholder, depending on whether the snapshot is empty.
 * Opening and deleting both end by telling the selector delegate.
 */
#include "compose/NRDraftManageViewController.h"

#include <cmath>

#include "ComposeSupport.h"
#include "logic/NRDraftManager.h"
#include "app_shell/NRNullContentView.h"
#include "compose/NRDraftOpenList.h"
#include "compose/NRDraftViewCell.h"
#include "foundation/DraftRecord.h"
#include "logic_facade/NRLogicService.h"
#include "pf/core/NotificationCenter.h"
#include "pf/ui/TableViewCell.h"

using pf::gfx::Rect;

// Built in a second step because build calls shared_from_this, which does not work inside a
// constructor.
std::shared_ptr<NRDraftManageViewController> NRDraftManageViewController::draftManageViewController() {
  auto page = std::make_shared<NRDraftManageViewController>();
  page->build();
  return page;
}

NRDraftManageViewController::NRDraftManageViewController() = default;

NRDraftManageViewController::~NRDraftManageViewController() {
  // The observer was registered with this same pointer as its key.
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
  if (tableView_) {
    tableView_->setDelegate({});
    tableView_->setDataSource({});
  }
}

void NRDraftManageViewController::build() {
  // Comes first, since the choice below to show the table depends on the data.
  initListData();
  setTitle(compose::localized("edit_draft_title"));
  tableView_ = std::make_shared<pf::ui::TableView>(view()->bounds(), pf::ui::TableViewStyle::Grouped);
  auto self = std::static_pointer_cast<NRDraftManageViewController>(shared_from_this());
  tableView_->setDataSource(std::static_pointer_cast<pf::ui::TableViewDataSource>(self));
  tableView_->setDelegate(std::static_pointer_cast<pf::ui::TableViewDelegate>(self));
  // With no drafts the table stays off the view; the placeholder is then added in viewWillAppear.
  if (!listData_.empty()) view()->addSubview(tableView_);
  // The list follows the drafts: a draft held back at start goes, or says
  // no more that it is being checked, once the service answered.
  std::weak_ptr<NRDraftManageViewController> weak = self;
  pf::core::NotificationCenter::defaultCenter().addObserver(
      static_cast<const void*>(this), kNotificationOfDraftUpdated, [weak](const pf::core::Notification&) {
        // Holding the page strongly in the callback would keep it alive through its own observer,
        // and the destructor that unregisters it would never run.
        auto page = weak.lock();
        if (!page || !page->tableView_) return;
        page->initListData();
        page->tableView_->reloadData();
        page->updateViewWithListData();
      });
}

void NRDraftManageViewController::initListData() { listData_ = NRDraftOpenList::listedDrafts(); }

void NRDraftManageViewController::viewWillAppear(bool animated) {
  pf::ui::ViewController::viewWillAppear(animated);
  // A new placeholder is made on each appearance, so the former one has to go first or two would
  // lie on top of each other.
  if (nullContentView_) nullContentView_->removeFromSuperview();
  nullContentView_ = NRNullContentView::initWithFrame(Rect(0, 0, NRNullContentView::width(), NRNullContentView::height()));
  nullContentView_->setHintText(compose::localized("setting_draft_no_msg"));
  placeSubviews();
  // With drafts present it is still kept ready, so that updateViewWithListData can show it once
  // the last draft goes.
  if (listData_.empty()) view()->addSubview(nullContentView_);
}

// A page pushed on a navigation stack gets its final size only after it was
// told it will appear: the table and the placeholder follow every new size.
void NRDraftManageViewController::viewDidLayoutSubviews() { placeSubviews(); }

// Called from the layout pass, so it sets a frame only when it differs, which avoids setting off
// layout again for nothing.
void NRDraftManageViewController::placeSubviews() {
  const auto b = view()->bounds();
  if (tableView_ && !(tableView_->frame() == b)) tableView_->setFrame(b);
  if (!nullContentView_) return;
  const double w = NRNullContentView::width();
  const double h = NRNullContentView::height();
  // Centres the placeholder and rounds down to whole units: a width of 201 in bounds of 320 gives
  // x = 59 instead of 59.5.
  const Rect placeholder(std::floor((b.size.width - w) * 0.5), std::floor((b.size.height - h) * 0.5), w, h);
  if (!(nullContentView_->frame() == placeholder)) nullContentView_->setFrame(placeholder);
}

// Swaps table and placeholder to match listData_. The superview checks make repeated calls
// harmless, and before the first viewWillAppear there is no placeholder to add.
void NRDraftManageViewController::updateViewWithListData() {
  if (!listData_.empty()) {
    if (nullContentView_) nullContentView_->removeFromSuperview();
    if (tableView_->superview() != view()) view()->addSubview(tableView_);
  } else {
    tableView_->removeFromSuperview();
    if (nullContentView_ && nullContentView_->superview() != view()) view()->addSubview(nullContentView_);
  }
}

long NRDraftManageViewController::numberOfRowsInSection(pf::ui::TableView&, long) { return long(listData_.size()); }

std::shared_ptr<pf::ui::TableViewCell> NRDraftManageViewController::cellForRowAtIndexPath(pf::ui::TableView& table,
                                                                                          const pf::ui::IndexPath& ip) {
  auto draft = listData_.at(std::size_t(ip.row));
  auto cell = std::dynamic_pointer_cast<NRDraftViewCell>(table.dequeueReusableCellWithIdentifier(NRDraftViewCell::kIdentifier));
  if (!cell) cell = NRDraftViewCell::initWithDraftType(draft, NRDraftViewCell::kIdentifier);
  // Fills new and reused cells alike; a reused one still holds the draft of another row.
  cell->layoutSubviewsWithDraftType(draft);
  return cell;
}

std::optional<double> NRDraftManageViewController::heightForRowAtIndexPath(pf::ui::TableView&,
                                                                           const pf::ui::IndexPath& ip) {
  // Rows differ in height: a draft with a second line needs the taller one.
  return NRDraftViewCell::cellHeight(*listData_.at(std::size_t(ip.row)));
}

void NRDraftManageViewController::didSelectRowAtIndexPath(pf::ui::TableView& table, const pf::ui::IndexPath& ip) {
  auto delegate = selectorDelegate();
  if (!delegate || std::size_t(ip.row) >= listData_.size()) return;
  auto draft = listData_[std::size_t(ip.row)];
  // Held back until the service says whether it went out: not opened, so
  // that it is not sent twice.
  if (NRDraftManager::heldBack(*draft)) return;
  // Marking the draft open is what takes it out of the next snapshot. listData_ must have lost the
  // row before the table animates the deletion: with 5 drafts, numberOfRowsInSection has to answer
  // 4 by endUpdates.
  NRDraftOpenList::markOpen(draft->idx());
  initListData();
  table.beginUpdates();
  table.deleteRowsAtIndexPaths({ip}, pf::ui::TableViewRowAnimation::Middle);
  table.endUpdates();
  // Told last, when list and table agree again. The local draft pointer keeps the record alive
  // although listData_ no longer holds it.
  delegate->didSelectedDraft(draft);
}

void NRDraftManageViewController::commitEditingStyle(pf::ui::TableView& table, pf::ui::TableViewCellEditingStyle style,
                                                     const pf::ui::IndexPath& ip) {
  if (style != pf::ui::TableViewCellEditingStyle::Delete || std::size_t(ip.row) >= listData_.size()) return;
  auto draft = listData_[std::size_t(ip.row)];
  // Despite the method's name this passes the draft's own idx, not the row number; the two differ
  // as soon as a draft is hidden or deleted.
  NRLogicService::shareService()->draftManageDeleteDraftAtIndex(std::int32_t(draft->idx()));
  initListData();
  table.reloadData();
  // Deleting the last draft brings up the placeholder.
  updateViewWithListData();
  if (auto delegate = selectorDelegate()) delegate->didDeletedDraft(draft);
}
