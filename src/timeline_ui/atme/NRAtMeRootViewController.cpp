/*
 * Shows the mentions page: a head strip above one timeline list for the chosen tab. A list is
 * built when its tab is first shown and kept for later. A touch on the strip arrives through
 * HeadButtonDidClick and ends in ShowTheViewByType, which readies the list, loads it and swaps it
 * in. For each tab shielding_ holds the blank-relay setting its list was last given, so that a
 * change can be noticed. Loading, refreshing and rotation are passed to the shown list only.
 */
#include "timeline_ui/NRAtMeRootViewController.h"

#include "app_shell_ui/NRPageFactory.h"
#include "foundation/NRConfig.h"
#include "pf/core/NotificationCenter.h"
#include "pf/ui/Application.h"
#include "settings_diagnostics/PreferenceNames.h"
#include "timeline_ui/NRAtMeHeadView.h"
#include "timeline_ui/NRTimelineView.h"

using pf::gfx::Rect;

namespace {
int statusBarOrientation() { return pf::ui::Application::sharedApplication().statusBarOrientation(); }
}  // namespace

std::shared_ptr<NRAtMeRootViewController> NRAtMeRootViewController::initWithFrame(
    const Rect& frame, std::int32_t pageType, const std::shared_ptr<NRContainerViewDelegate>& delegate) {
  auto page = std::make_shared<NRAtMeRootViewController>(frame, pageType, delegate);
  // Runs after construction because build calls shared_from_this.
  page->build();
  return page;
}

NRAtMeRootViewController::NRAtMeRootViewController(const Rect& frame, std::int32_t pageType,
                                                   const std::shared_ptr<NRContainerViewDelegate>& delegate)
    : NRContainerView(frame, pageType, delegate) {}

NRAtMeRootViewController::~NRAtMeRootViewController() {
  // The observer was added under this raw pointer and has to be removed under the same one before
  // the object is gone.
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
  for (auto& list : nrTableViews_) {
    // A list may outlive the page if someone else holds it, so its delegate is cleared first.
    if (list) list->setDelegate(nullptr);
  }
}

void NRAtMeRootViewController::registerWithPageFactory() {
  NRPageFactory::registerContentPage(kNRPageTypeMentions, [](const Rect& frame, std::int32_t pageType,
                                                             const std::shared_ptr<NRContainerViewDelegate>& delegate,
                                                             int) -> std::shared_ptr<NRContainerView> {
    return initWithFrame(frame, pageType, delegate);
  });
}

// Tab 1 gives 9 and tab 2 gives 10; tab 0 and other numbers give 2. The timeline store has
// separate tables for each of these three page types.
std::uint8_t NRAtMeRootViewController::getMsgTypeByAtType(int tab) {
  switch (tab) {
    case 1: return 9;
    case 2: return 10;
    default: return 2;
  }
}

bool NRAtMeRootViewController::isShieldingNullRefer() {
  // -1 (no answer) counts as off.
  return NRConfig::profileValueForKey(kYLKD_PAD_KEY_ShieldBlankRelay) > 0;
}

void NRAtMeRootViewController::build() {
  setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth | pf::ui::kAutoresizingFlexibleHeight);
  auto self = std::static_pointer_cast<NRAtMeRootViewController>(shared_from_this());
  // The head view has to exist before the first list is shown, since ShowTheViewByType brings it
  // to the front.
  headView_ = NRAtMeHeadView::initWithFrame(Rect(0, 0, frame().size.width, kHeadHeight));
  headView_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth);
  headView_->setDelegate(self);
  addSubview(headView_);
  ShowTheViewByType(0);
  // A strong pointer in the handler would keep the page alive for as long as it is registered.
  std::weak_ptr<NRAtMeRootViewController> weak = self;
  pf::core::NotificationCenter::defaultCenter().addObserver(
      static_cast<const void*>(this), kNotificationOfShieldNullReferFinishToInformUI,
      [weak](const pf::core::Notification& n) {
        if (auto page = weak.lock()) page->processShieldNullRefer(n);
      });
}

Rect NRAtMeRootViewController::getCurClientRect() const {
  // This is only the frame a list is created with; ShowTheViewByType then sets it from the real
  // bounds.
  return Rect(0, kHeadHeight, frame().size.width, pf::ui::isPortrait(statusBarOrientation()) ? 962 : 706);
}

// Returns the kept list of a tab or builds it, and null for a tab out of range. It neither loads
// the list nor adds it to the page.
std::shared_ptr<NRTimelineView> NRAtMeRootViewController::BuildViewByType(int tab) {
  if (tab < 0 || tab >= kTabs) return nullptr;
  auto& slot = nrTableViews_[static_cast<std::size_t>(tab)];
  if (slot) return slot;
  const bool hiding = isShieldingNullRefer();
  // The lists report to the page's own delegate, not to the page.
  auto container = delegate();
  auto list = NRTimelineView::initWithFrame(getCurClientRect(), kNRPageTypeMentions, hiding ? kHidingSubType : 0,
                                            container, getMsgTypeByAtType(tab));
  list->setHeadViewHeight(static_cast<int>(kHeadHeight));
  list->setCaptureScrollFlag(true);
  list->setisNeedsRefreshHint(true);
  list->setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth | pf::ui::kAutoresizingFlexibleHeight);
  list->setDelegate(container);
  // Recorded so that ShowTheViewByType doesn't take a new list for one with an outdated setting.
  shielding_[static_cast<std::size_t>(tab)] = hiding;
  slot = list;
  return list;
}

void NRAtMeRootViewController::ShowTheViewByType(int tab) {
  if (tab < 0 || tab >= kTabs) return;
  // This path doesn't compare the blank-relay setting; for the shown list processShieldNullRefer
  // does so.
  if (curAtMeView_ && tab == curAtMeType_) {
    // The tab tapped again (or the page shown again) is shown again: a list
    // whose last load failed asks again.
    curAtMeView_->viewWillLoad();
    return;
  }
  auto list = BuildViewByType(tab);
  const Rect b = bounds();
  // A kept list was out of the view tree and missed any resizing meanwhile, so its frame is set at
  // each switch.
  list->setFrame(Rect(0, kHeadHeight, b.size.width, b.size.height - kHeadHeight));
  // Every kept list follows the switch as it is now, not only the first.
  const bool hiding = isShieldingNullRefer();
  bool& applied = shielding_[static_cast<std::size_t>(tab)];
  // If a list was built with hiding off and the setting is now on, the list is given
  // kHidingSubType. This has to come before viewWillLoad, or the load would still use the old sub
  // type.
  if (applied != hiding) {
    applied = hiding;
    list->changeAdapterWithPageType(kNRPageTypeMentions, getMsgTypeByAtType(tab), hiding ? kHidingSubType : 0);
  }
  list->viewWillLoad();
  if (curAtMeView_) {
    // The new list goes in below the old one and is raised before the old one is removed, so the
    // area is not left empty during the swap.
    insertSubviewBelow(list, curAtMeView_);
    curAtMeView_->viewWillUnload();
    bringSubviewToFront(list);
    curAtMeView_->removeFromSuperview();
  } else {
    addSubview(list);
  }
  curAtMeView_ = list;
  curAtMeType_ = tab;
  // Raising or adding the list put it above the head view, which has to be on top again.
  bringSubviewToFront(headView_);
}

// Acts only on a result of 0 that also carries a status; a status above 0 means hiding.
void NRAtMeRootViewController::processShieldNullRefer(const pf::core::Notification& n) {
  const auto* info = n.userInfo.dictionary();
  if (!info) return;
  const auto ret = info->find(kKeyOfShieldNullReferResultRet);
  const auto status = info->find(kKeyOfShieldNullReferResultStatus);
  if (ret == info->end() || ret->second.toInt64() != 0 || status == info->end()) return;
  const bool hiding = status->second.toInt64() > 0;
  // The check for a negative tab also guards the index into shielding_. An unchanged setting keeps
  // the lists and what they have loaded.
  if (curAtMeType_ < 0 || hiding == shielding_[static_cast<std::size_t>(curAtMeType_)]) return;
  const int shown = curAtMeType_;
  // All lists go, not just the shown one, as each was built with the old setting. With
  // curAtMeView_ empty the next call builds a new list and doesn't just reload. That list reads
  // the setting from the profile, not from the notification, so the profile must already hold the
  // new value.
  destroyAllTimelineViews();
  ShowTheViewByType(shown);
}

void NRAtMeRootViewController::destroyAllTimelineViews() {
  for (auto& list : nrTableViews_) {
    if (!list) continue;
    list->setDelegate(nullptr);
    list->removeFromSuperview();
    list.reset();
  }
  // curAtMeType_ is kept, so a later viewWillLoad returns to the same tab.
  curAtMeView_.reset();
}

void NRAtMeRootViewController::HeadButtonDidClick(int tab) { ShowTheViewByType(tab); }

// Before a tab has been chosen, the first one is shown.
void NRAtMeRootViewController::viewWillLoad() { ShowTheViewByType(curAtMeType_ < 0 ? 0 : curAtMeType_); }

void NRAtMeRootViewController::viewWillUnload() {
  if (curAtMeView_) curAtMeView_->viewWillUnload();
}

void NRAtMeRootViewController::initLocalData() {
  if (curAtMeView_) curAtMeView_->initLocalData();
}

void NRAtMeRootViewController::startRefresh() {
  if (curAtMeView_) curAtMeView_->startRefresh();
}

void NRAtMeRootViewController::startRefresh(int tabIndex) {
  // For index 0 the head view acts as if it had been touched, which shows that tab's list through
  // the delegate before the refresh below reaches it.
  headView_->switchTabByIndex(tabIndex);
  if (curAtMeView_) curAtMeView_->startRefresh();
}

void NRAtMeRootViewController::willRotateToInterfaceOrientation(int orientation) {
  // Kept lists that are not shown hear nothing of the rotation and get their new frame when next
  // shown.
  if (curAtMeView_) curAtMeView_->willRotateToInterfaceOrientation(orientation);
}
