#include "microgroups_ui/NRMicroGroupLabelWallView.h"

#include <cmath>

#include "foundation/GroupRecords.h"
#include "microgroups/NRWQNewMsgController.h"
#include "microgroups_ui/NRMicroGroupNameButton.h"
#include "pf/core/NotificationCenter.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/ui/ActivityIndicatorView.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"
#include "pf/ui/NavigationController.h"

using pf::gfx::Point;
using pf::gfx::Rect;

namespace {

std::string badgeText(std::int32_t n) { return n < 100 ? std::to_string(n) : std::string("99+"); }

}  // namespace

std::shared_ptr<NRMicroGroupLabelWallView> NRMicroGroupLabelWallView::initWithFrame(const Rect& frame) {
  auto wall = std::make_shared<NRMicroGroupLabelWallView>(frame);
  wall->build();
  return wall;
}

NRMicroGroupLabelWallView::NRMicroGroupLabelWallView(const Rect& frame) : pf::ui::View(frame) {}

NRMicroGroupLabelWallView::~NRMicroGroupLabelWallView() {
  if (popoverContr_) popoverContr_->setDelegate({});
}

void NRMicroGroupLabelWallView::build() {
  setBackgroundColor(pf::gfx::Color::clear());
  microGroupNameItemFont_ = pf::gfx::Font::systemFont(18);
  headView_ = std::make_shared<pf::ui::ImageView>(Rect(0, 0, 480, 11));
  headView_->setImage(pf::gfx::imageNamed("pelto_weiqun_mid_top.png"));
  addSubview(headView_);
  mainView_ = std::make_shared<pf::ui::View>(Rect(0, kMainTop, bounds().size.width, 2 * kRowHeight));
  mainView_->setBackgroundColor(pf::gfx::Color::clear());
  addSubview(mainView_);
  moreBtn_ = std::make_shared<pf::ui::Button>(Rect(0, 0, kMoreWidth, kRowHeight));
  moreBtn_->setImage(pf::gfx::imageNamed("pelto_weiqun_mid_more_default.png"), pf::ui::kControlStateNormal);
  moreBtn_->setImage(pf::gfx::imageNamed("pelto_weiqun_mid_more_pressed.png"), pf::ui::kControlStateHighlighted);
  moreBtn_->setHidden(true);
  std::weak_ptr<NRMicroGroupLabelWallView> weak = std::static_pointer_cast<NRMicroGroupLabelWallView>(shared_from_this());
  moreBtn_->addTarget(
      weak, [weak](pf::ui::Control&, const pf::ui::Event*) {
        if (auto w = weak.lock()) w->moreButtonClicked();
      },
      pf::ui::kControlEventTouchUpInside);
  mainView_->addSubview(moreBtn_);
}

std::vector<std::shared_ptr<NRMicroGroupNameItem>> NRMicroGroupLabelWallView::items() const {
  std::vector<std::shared_ptr<NRMicroGroupNameItem>> out;
  for (const auto& v : mainView_->subviews())
    if (auto item = std::dynamic_pointer_cast<NRMicroGroupNameItem>(v)) out.push_back(item);
  return out;
}

std::shared_ptr<NRMicroGroupNameItem> NRMicroGroupLabelWallView::makeItem(const std::shared_ptr<NRDataWQSmpInf>& record,
                                                                        std::int32_t tag) {
  auto item = NRMicroGroupNameItem::initGroupNameItem(record);
  item->setDelegate(std::static_pointer_cast<NRMicroGroupLabelWallView>(shared_from_this()));
  item->setItemTag(tag);
  return item;
}

// ---- Placement ---------------------------------------------------------------------

NRMicroGroupLabelWallView::Placement NRMicroGroupLabelWallView::measureRecordItem(double width, Point p, int row,
                                                                                Point* next, bool isLastItem) const {
  const double wallWidth = mainView_->bounds().size.width;
  const double t = std::trunc(p.x + width + 12);
  if (row == 1 && (t > wallWidth || (!isLastItem && t + kMoreWidth > wallWidth))) return kOverflow;
  if (t > wallWidth) {
    *next = Point{width + 12, p.y + kRowHeight};
    return kWrap;
  }
  *next = Point{p.x + width + 6, p.y};
  return kFits;
}

void NRMicroGroupLabelWallView::setRecordList(const std::vector<std::shared_ptr<NRDataWQSmpInf>>& list) {
  removeAllRecords();
  if (list.empty()) {
    loadNoGroupLabel();
    return;
  }
  removeNoGroupLabel();
  Point p{6, 0};
  int row = 0;
  Placement last = kOverflow;
  const double wallWidth = mainView_->bounds().size.width;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const auto& record = list[i];
    if (!record) continue;
    const double w = NRMicroGroupNameItem::calculateGroupNameButtonSize(record->wqName()).width;
    Point next = p;
    last = measureRecordItem(w, p, row, &next, i + 1 == list.size());
    if (last == kOverflow) {
      moreRecordList_.push_back(record);
      p.x = wallWidth;
      continue;
    }
    Point origin = p;
    if (last == kWrap) {
      ++row;
      origin = Point{6, next.y};
    }
    auto item = makeItem(record, static_cast<std::int32_t>(1000 + i));
    item->setFrame(Rect(origin.x, origin.y, w, kRowHeight));
    mainView_->addSubview(item);
    p = next;
  }
  updateMoreButton(last, row, p);
}

void NRMicroGroupLabelWallView::layoutRecordItems() {
  Point p{6, 0};
  int row = 0;
  Placement last = kOverflow;
  bool any = false;
  std::size_t k = 0;
  const double wallWidth = mainView_->bounds().size.width;
  auto subviews = mainView_->subviews();
  for (std::size_t i = 0; i < subviews.size(); ++i) {
    auto item = std::dynamic_pointer_cast<NRMicroGroupNameItem>(subviews[i]);
    if (!item) continue;
    any = true;
    const double w = NRMicroGroupNameItem::calculateGroupNameButtonSize(
                         item->groupInfo() ? item->groupInfo()->wqName() : std::nullopt)
                         .width;
    const bool isLast = i + 1 == subviews.size() && moreRecordList_.empty();
    Point next = p;
    last = measureRecordItem(w, p, row, &next, isLast);
    if (last == kOverflow) {
      moreRecordList_.insert(moreRecordList_.begin() + static_cast<std::ptrdiff_t>(k++), item->groupInfo());
      p.x = wallWidth;
      item->removeFromSuperview();
      continue;
    }
    if (last == kWrap) {
      ++row;
      p = Point{6, next.y};
    }
    item->setFrame(Rect(p.x, p.y, w, kRowHeight));
    p.x = next.x;
  }
  if (!any) last = kOverflow;
  if (any && last != kOverflow) {
    while (!moreRecordList_.empty()) {
      auto record = moreRecordList_.front();
      const double w = NRMicroGroupNameItem::calculateGroupNameButtonSize(record ? record->wqName() : std::nullopt).width;
      Point next = p;
      const auto answer = measureRecordItem(w, p, row, &next, moreRecordList_.size() == 1);
      if (answer == kOverflow) {
        last = kOverflow;
        break;
      }
      last = answer;
      if (answer == kWrap) {
        ++row;
        p = Point{6, next.y};
      }
      auto item = makeItem(record, static_cast<std::int32_t>(1000 + items().size()));
      item->setFrame(Rect(p.x, p.y, w, kRowHeight));
      mainView_->addSubview(item);
      moreRecordList_.erase(moreRecordList_.begin());
      p.x = next.x;
    }
  }
  updateMoreButton(last, row, p);
}

void NRMicroGroupLabelWallView::updateMoreButton(Placement last, int row, Point next) {
  const double wallWidth = bounds().size.width;
  if (row == 1 && last == kOverflow) {
    const auto size = moreBtn_->frame().size;
    moreBtn_->setFrame(Rect(wallWidth - 10 - size.width, next.y, size.width, size.height));
    moreBtn_->setHidden(false);
  } else {
    moreBtn_->setHidden(true);
  }
  mainView_->setFrame(Rect(0, kMainTop, wallWidth, next.y + kRowHeight));
  auto f = frame();
  f.size.height = kMainTop + next.y + kRowHeight;
  setFrame(f);
  pf::core::Dictionary info;
  info[kNewHeightKey] = pf::core::Value(static_cast<double>(f.size.height));
  pf::core::NotificationCenter::defaultCenter().post(kHeightChangedNotification, pf::core::Value(),
                                                     pf::core::Value(std::move(info)));
}

void NRMicroGroupLabelWallView::removeAllRecords() {
  for (auto& item : items()) item->removeFromSuperview();
  moreRecordList_.clear();
  updateMoreButton(kOverflow, 0, Point{6, 0});
}

// ---- Selection ---------------------------------------------------------------------

void NRMicroGroupLabelWallView::postSelected(const std::shared_ptr<NRDataWQSmpInf>& group) {
  if (!group) return;
  pf::core::Dictionary info;
  info["KeyForPeltoGroupInfo"] = pf::core::Value(group);
  pf::core::NotificationCenter::defaultCenter().post("NotificationForPeltoGroupChanged", pf::core::Value(),
                                                     pf::core::Value(std::move(info)));
}

void NRMicroGroupLabelWallView::changeCurrentGroup(NRMicroGroupNameItem& item) {
  for (auto& other : items())
    if (other->isSelected()) other->setIsSelected(false);
  item.setIsSelected(true);
  currentSelected_ = item.groupInfo();
  postSelected(item.groupInfo());
}

void NRMicroGroupLabelWallView::setSelectedItemByGroupId(std::int64_t groupId) {
  for (auto& item : items()) {
    if (item->isSelected()) item->setIsSelected(false);
    if (item->groupInfo() && item->groupInfo()->wqId() == groupId) {
      item->setIsSelected(true);
      currentSelected_ = item->groupInfo();
    }
  }
}

// ---- More list ---------------------------------------------------------------------

void NRMicroGroupLabelWallView::moreButtonClicked() {
  if (popoverContr_) {
    popoverContr_->setDelegate({});
    popoverContr_->dismissPopoverAnimated(false);
    popoverContr_.reset();
  }
  auto list = NRMicGroupMoreNameListViewController::moreRecordViewController();
  list->setRecordList(moreRecordList_);
  auto self = std::static_pointer_cast<NRMicroGroupLabelWallView>(shared_from_this());
  list->setSelectorDelegate(self);
  auto nav = pf::ui::NavigationController::create(list);
  popoverContr_ = std::make_shared<pf::ui::PopoverController>(nav);
  popoverContr_->setPopoverContentSize({300, 400});
  popoverContr_->setDelegate(self);
  popoverContr_->presentPopoverFromRect(moreBtn_->frame(), mainView_, pf::ui::kPopoverArrowDirectionLeft, true);
}

void NRMicroGroupLabelWallView::popoverControllerDidDismissPopover(pf::ui::PopoverController&) { popoverContr_.reset(); }

void NRMicroGroupLabelWallView::didSelectedRecord(const std::shared_ptr<NRDataWQSmpInf>& record) {
  if (!record) return;
  for (auto it = moreRecordList_.begin(); it != moreRecordList_.end(); ++it) {
    if (*it == record) {
      moreRecordList_.erase(it);
      break;
    }
  }
  auto item = createRecordItemAndAddToFirst(record);
  updateNameButtonSelectedStates();
  currentSelected_ = record;
  layoutRecordItems();
  createAndSaveGroupListToCache();
  postSelected(item->groupInfo());
  if (popoverContr_) {
    auto popover = popoverContr_;
    popoverContr_.reset();
    popover->setDelegate({});
    popover->dismissPopoverAnimated(true);
  }
}

std::shared_ptr<NRMicroGroupNameItem> NRMicroGroupLabelWallView::createRecordItemAndAddToFirst(
    const std::shared_ptr<NRDataWQSmpInf>& record) {
  auto item = makeItem(record, 1000);
  mainView_->insertSubviewAt(item, 0);
  return item;
}

void NRMicroGroupLabelWallView::updateNameButtonSelectedStates() {
  for (auto& item : items()) item->setIsSelected(false);
  if (auto first = std::dynamic_pointer_cast<NRMicroGroupNameItem>(mainView_->subviews().front())) {
    first->setIsSelected(true);
  }
}

void NRMicroGroupLabelWallView::createAndSaveGroupListToCache() {
  pf::core::Array order;
  for (auto& item : items())
    if (item->groupInfo()) order.push_back(pf::core::Value(item->groupInfo()));
  for (auto& record : moreRecordList_) order.push_back(pf::core::Value(record));
  pf::core::Dictionary info;
  info[kSaveListKey] = pf::core::Value(std::move(order));
  pf::core::NotificationCenter::defaultCenter().post(kSaveListNotification, pf::core::Value(),
                                                     pf::core::Value(std::move(info)));
}

// ---- Badges ------------------------------------------------------------------------

void NRMicroGroupLabelWallView::setNewMsgCount() {
  auto poller = NRWQNewMsgController::shareInstance();
  for (auto& item : items()) {
    auto group = item->groupInfo();
    if (!group) continue;
    const auto n = poller->newMsgOfGroup(group->wqId());
    group->setWqNewMsgNo(n);
    if (n != 0) item->groupNameButton()->setUnRead(badgeText(n));
  }
  for (auto& group : moreRecordList_)
    if (group) group->setWqNewMsgNo(poller->newMsgOfGroup(group->wqId()));
}

void NRMicroGroupLabelWallView::setCurrentNewMsgCount(std::int32_t count, std::int64_t groupId) {
  for (auto& item : items()) {
    auto group = item->groupInfo();
    if (!group || group->wqId() != groupId) continue;
    item->groupNameButton()->setUnRead(count != 0 ? std::optional<std::string>(badgeText(count)) : std::nullopt);
    group->setWqNewMsgNo(count);
  }
}

// ---- Waiting and empty states --------------------------------------------------------

void NRMicroGroupLabelWallView::loadWaitingToRefreshView() {
  removeWaitingToRefreshView();
  waitToRefreshView_ = std::make_shared<pf::ui::View>(Rect(0, 11, bounds().size.width, bounds().size.height));
  waitToRefreshView_->setBackgroundColor(pf::gfx::Color::clear());
  auto spinner = std::make_shared<pf::ui::ActivityIndicatorView>(pf::ui::ActivityIndicatorViewStyle::Gray);
  const auto s = spinner->frame().size;
  spinner->setFrame(Rect((waitToRefreshView_->bounds().size.width - s.width) / 2,
                         (waitToRefreshView_->bounds().size.height - s.height) / 2, s.width, s.height));
  spinner->startAnimating();
  waitToRefreshView_->addSubview(spinner);
  addSubview(waitToRefreshView_);
  mainView_->setHidden(true);
}

void NRMicroGroupLabelWallView::removeWaitingToRefreshView() {
  if (waitToRefreshView_) waitToRefreshView_->removeFromSuperview();
  waitToRefreshView_.reset();
  mainView_->setHidden(false);
}

void NRMicroGroupLabelWallView::showLoadFailure(const std::string& text) {
  removeAllRecords();
  loadNoGroupLabel(text);
}

void NRMicroGroupLabelWallView::loadNoGroupLabel(const std::string& text) {
  removeNoGroupLabel();
  noGroupLabel_ = std::make_shared<pf::ui::Label>(Rect(0, 11, bounds().size.width, bounds().size.height));
  noGroupLabel_->setFont(pf::gfx::Font::systemFont(18));
  noGroupLabel_->setTextColor(pf::gfx::Color::rgba(0xA0 / 255.0, 0xA0 / 255.0, 0xA0 / 255.0, 1));
  noGroupLabel_->setBackgroundColor(pf::gfx::Color::clear());
  noGroupLabel_->setTextAlignment(pf::gfx::TextAlignment::Center);
  noGroupLabel_->setText(text);
  addSubview(noGroupLabel_);
}

void NRMicroGroupLabelWallView::removeNoGroupLabel() {
  if (noGroupLabel_) noGroupLabel_->removeFromSuperview();
  noGroupLabel_.reset();
}
