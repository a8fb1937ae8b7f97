/*
 * Runs the home page, which keeps several timeline lists in slots and shows one at a time under a
 * header and a filter bar. A choice arrives as a group ID and an index and ends in
 * ShowTheViewByType, which builds the list on first use and swaps it in. Slots 0 to 3 are the
 * filters of group 0, 4 and 5 belong to one fixed group each, and 6 is shared by all other groups.
 * curIndex_ and curTimelineView_ describe what is on screen, while curGroupID_ remembers the group
 * in slot 6.
 */
#include "timeline_ui/NRTimeLineRootViewController.h"

#include "timeline_ui/NRMsgDetailView.h"

#include "app_shell_ui/NRPageFactory.h"
#include "pf/core/NotificationCenter.h"
#include "pf/ui/Application.h"
#include "timeline_ui/NRBasePageView.h"
#include "timeline_ui/NRTimeLineHeaderView.h"
#include "timeline_ui/NRTimelineHeaderSubClassView.h"
#include "timeline_ui/NRTimelineView.h"

using pf::gfx::Rect;

namespace {

// The arguments that set one filter's list apart from the others. The table below is read by page
// index, so its order must not change.
struct FilterList {
  int pageType;
  std::uint8_t contentType;
  std::uint8_t subType;
};
// Page indexes 0 to 3: all posts, own posts, pictures, music.
constexpr FilterList kFilterLists[4] = {{2, 0, 0}, {7, 0, 1}, {8, 4, 0}, {9, 16, 0}};

int statusBarOrientation() { return pf::ui::Application::sharedApplication().statusBarOrientation(); }

}  // namespace

std::shared_ptr<NRTimeLineRootViewController> NRTimeLineRootViewController::initWithFrame(
    const Rect& frame, std::int32_t pageType, const std::shared_ptr<NRContainerViewDelegate>& delegate) {
  auto page = std::make_shared<NRTimeLineRootViewController>(frame, pageType, delegate);
  page->build();
  return page;
}

NRTimeLineRootViewController::NRTimeLineRootViewController(const Rect& frame, std::int32_t pageType,
                                                           const std::shared_ptr<NRContainerViewDelegate>& delegate)
    : NRContainerView(frame, pageType, delegate) {}

NRTimeLineRootViewController::~NRTimeLineRootViewController() {
  // The page's address is the key it registered under in build, so the same pointer has to be used
  // here.
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
}

void NRTimeLineRootViewController::registerWithPageFactory() {
  NRPageFactory::registerContentPage(kNRPageTypeHome, [](const Rect& frame, std::int32_t pageType,
                                                         const std::shared_ptr<NRContainerViewDelegate>& delegate,
                                                         int) -> std::shared_ptr<NRContainerView> {
    return initWithFrame(frame, pageType, delegate);
  });
  NRMsgDetailView::registerWithPageFactory();
}

void NRTimeLineRootViewController::build() {
  setBackgroundColor(pf::gfx::Color::clear());
  setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth | pf::ui::kAutoresizingFlexibleHeight);
  auto self = std::static_pointer_cast<NRTimeLineRootViewController>(shared_from_this());
  headView_ = NRTimeLineHeaderView::initWithFrame(Rect(0, 0, 200, kHeadHeight));
  headView_->setDelegate(self);
  addSubview(headView_);
  // The header must exist by now, because showing a list ends with bringing the header to the
  // front.
  ShowTheViewByType(0, 0);
  // A strong capture in the app-wide notification centre would keep the page from ever being
  // destroyed.
  std::weak_ptr<NRTimeLineRootViewController> weak = self;
  pf::core::NotificationCenter::defaultCenter().addObserver(
      static_cast<const void*>(this), NRBasePageView::kContentOffsetNotification,
      [weak](const pf::core::Notification& n) {
        if (auto page = weak.lock()) page->handleScrollNotification(n);
      });
}

// Group 0 leads to slot 0 here, whatever filter was chosen last.
int NRTimeLineRootViewController::getIndexByGroupID(std::int64_t groupID) {
  if (groupID == 0) return 0;
  if (groupID == 3551) return 4;
  if (groupID == 3552) return 5;
  return 6;
}

// Returns the list in the slot or makes one, and does not compare groups: a filled slot comes back
// even for another groupID. A new list is not added to the page here; that is left to the caller.
std::shared_ptr<NRTimelineView> NRTimeLineRootViewController::BuildViewByType(std::int64_t groupID, int index) {
  if (index < 0 || index >= kSlots) return nullptr;
  auto& slot = nrTableViews_[static_cast<std::size_t>(index)];
  if (slot) return slot;
  const double width = frame().size.width;
  const Rect listFrame(0, kHeadHeight, width, pf::ui::isPortrait(statusBarOrientation()) ? 952 : 696);
  auto container = delegate();
  std::shared_ptr<NRTimelineView> list;
  if (groupID == 0) {
    // Only indexes 0 to 3 have a filter; group 0 with a higher index gets the first one.
    const FilterList& f = kFilterLists[index <= 3 ? index : 0];
    list = NRTimelineView::initWithFrame(listFrame, f.pageType, container, 0, f.contentType, f.subType);
  } else {
    list = NRTimelineView::initWithFrame(listFrame, kNRPageTypeHome, container, groupID);
  }
  list->setHeadViewHeight(static_cast<int>(kHeadHeight));
  list->setCaptureScrollFlag(true);
  list->setisNeedsRefreshHint(true);
  list->setBackgroundColor(pf::gfx::Color::clear());
  list->setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth | pf::ui::kAutoresizingFlexibleHeight);
  list->setDelegate(container);
  auto& bar = subHeadView_[static_cast<std::size_t>(index)];
  // A bar belongs to the slot, not to the list, so it is reused when slot 6 gets a new list.
  if (!bar) {
    bar = NRTimelineHeaderSubClassView::initWithFrame(Rect(0, 0, width, kHeadHeight),
                                                      std::static_pointer_cast<NRTimeLineRootViewController>(shared_from_this()));
    bar->setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth);
    addSubview(bar);
  }
  slot = list;
  return list;
}

void NRTimeLineRootViewController::ShowTheViewByType(std::int64_t groupID, int index) {
  if (index < 0 || index >= kSlots) return;
  curIndex_ = index;
  // Indexes 4 to 6 leave the remembered filter alone, so coming back to group 0 restores it.
  if (index <= 3) curSubClass_ = index;
  const Rect b = bounds();
  std::shared_ptr<NRTimelineView> old;
  std::shared_ptr<NRTimelineView> list;
  Rect listFrame;
  // Slot 6 has to be refilled when its group changes: with group 7 remembered, a request for group
  // 9 at index 6 makes this true.
  const bool newGroup = index == 6 && groupID != curGroupID_;
  if (!nrTableViews_[static_cast<std::size_t>(index)]) {
    list = BuildViewByType(groupID, index);
    listFrame = Rect(0, kHeadHeight, b.size.width, b.size.height - kHeadHeight);
  } else if (newGroup) {
    // Moving the pointer out empties the slot, without which BuildViewByType would return the
    // former group's list. The old list stays alive until it has been taken off the page.
    old = std::move(nrTableViews_[6]);
    list = BuildViewByType(groupID, 6);
    listFrame = Rect(0, kHeadHeight, b.size.width, b.size.height - kHeadHeight);
  } else {
    list = nrTableViews_[static_cast<std::size_t>(index)];
    // A list shown before keeps its top edge, which scrolling may have moved. On a page 900 high,
    // a top of 40 leaves a height of 860, and a top of 0 gives the full 900.
    const double y = list->frame().origin.y;
    listFrame = Rect(0, y, b.size.width, y > 0 ? b.size.height - y : b.size.height);
  }
  list->setFrame(listFrame);
  list->viewWillLoad();
  if (curTimelineView_) {
    if (curTimelineView_ == list) {
      bringSubviewToFront(list);
    } else {
      // The new list is in place before the former one is unloaded and removed, so the page is not
      // left without a list in between.
      insertSubviewBelow(list, curTimelineView_);
      curTimelineView_->viewWillUnload();
      bringSubviewToFront(list);
      curTimelineView_->removeFromSuperview();
      curTimelineView_ = list;
    }
    if (newGroup) list->startRefresh();
  } else {
    addSubview(list);
    curTimelineView_ = list;
  }
  // The former list of slot 6 need not be the one that was on screen, in which case the swap above
  // has not removed it.
  if (old && old != list) old->removeFromSuperview();
  old.reset();
  // Group 0 and the two fixed groups are not remembered. Going from 9 to 3551 and back to 9
  // therefore finds slot 6 still valid and does not rebuild it.
  if (groupID != 0 && groupID != 3551 && groupID != 3552) curGroupID_ = groupID;
  // The list was just brought to the front, so the bar and then the header have to be raised above
  // it again.
  if (auto& bar = subHeadView_[static_cast<std::size_t>(curIndex_)]) bringSubviewToFront(bar);
  bringSubviewToFront(headView_);
}

void NRTimeLineRootViewController::timelineClassDidSelected(std::int64_t groupID, int index) {
  // For group 0 the index passed in is ignored in favour of the remembered filter: with
  // curSubClass_ at 2, slot 2 is shown.
  const int k = groupID == 0 ? curSubClass_ : index;
  ShowTheViewByType(groupID, k);
  if (k < 0 || k >= kSlots) return;
  if (auto& bar = subHeadView_[static_cast<std::size_t>(k)]) {
    bar->showSubClassViews(groupID == 0);
    // The loop below writes each selection into all existing bars, so bar 0 still holds the
    // previous one. The bar about to appear starts from there and animates to k.
    if (subHeadView_[0]) bar->setSelectedIndex(subHeadView_[0]->curSelectIndex());
    bar->animateSelectedIndex(k);
  }
  for (int i = 0; i < kSlots; ++i) {
    if (auto& bar = subHeadView_[static_cast<std::size_t>(i)]) {
      bar->setHidden(i != k);
      bar->setSelectedIndex(k);
    }
  }
}

// The filter has to be stored first, because timelineClassDidSelected takes it from curSubClass_
// for group 0. Unlike a group choice, a filter choice also refreshes the list.
void NRTimeLineRootViewController::timelineSubClassDidSelected(std::int64_t groupID, int index) {
  if (index > 3 || index < 0) return;
  curSubClass_ = index;
  timelineClassDidSelected(groupID, index);
  if (curTimelineView_) curTimelineView_->startRefresh();
}

void NRTimeLineRootViewController::handleScrollNotification(const pf::core::Notification& n) {
  // Only the list on screen moves the bar: the broadcast carries the page
  // view that scrolled (an @-me list or a hidden home list must not).
  if (!curTimelineView_ || n.object.objectAs<NRBasePageView>() != curTimelineView_->pageView()) return;
  const auto* info = n.userInfo.dictionary();
  if (!info) return;
  auto it = info->find(NRBasePageView::kContentOffsetKey);
  if (it == info->end()) return;
  // The bar moves first, since the list is then fitted to the bar's new lower edge.
  if (auto& bar = subHeadView_[static_cast<std::size_t>(curIndex_)]) bar->handleScrollChanging(it->second.toDouble());
  adjustFrameOfListView(statusBarOrientation());
}

void NRTimeLineRootViewController::adjustFrameOfListView(int) {
  auto& bar = subHeadView_[static_cast<std::size_t>(curIndex_)];
  if (!bar || !curTimelineView_) return;
  // The list begins where the bar ends: a bar at -20 with a height of 50 gives a top of 30, and
  // the list takes the rest of the page.
  const double y = bar->frame().origin.y + bar->bounds().size.height;
  const Rect b = bounds();
  curTimelineView_->setFrame(Rect(0, y, b.size.width, b.size.height - y));
  curTimelineView_->setHeadViewHeight(static_cast<int>(y));
}

void NRTimeLineRootViewController::startRefresh() {
  if (curTimelineView_) curTimelineView_->startRefresh();
}

// Only tab index 0 makes the header switch back to all groups; with any other index just the
// current list is refreshed.
void NRTimeLineRootViewController::startRefresh(int tabIndex) {
  headView_->switchTabByIndex(tabIndex);
  if (curTimelineView_) curTimelineView_->startRefresh();
}

void NRTimeLineRootViewController::viewWillLoad() {
  if (curTimelineView_) {
    curTimelineView_->viewWillLoad();
  } else {
    // With no list on screen, the remembered group is shown in the slot that belongs to it.
    ShowTheViewByType(curGroupID_, getIndexByGroupID(curGroupID_));
  }
}

void NRTimeLineRootViewController::viewWillUnload() {
  if (curTimelineView_) curTimelineView_->viewWillUnload();
}

void NRTimeLineRootViewController::initLocalData() {
  if (curTimelineView_) curTimelineView_->initLocalData();
}

void NRTimeLineRootViewController::willRotateToInterfaceOrientation(int orientation) {
  if (curTimelineView_) curTimelineView_->willRotateToInterfaceOrientation(orientation);
}
