/*
 * Stacks the subscription strip above a message list and serves as the strip's data source and
 * delegate. Keyword and topic lists are loaded through the facade page by page, and the strip is
 * updated once no more pages remain. The strip then announces its current item back to this page,
 * which refreshes the messages. Flags carry from a request to its answer whether messages should
 * reload and whether a topic load counts as the first. The list's frame is derived from the
 * strip's, so it is placed again after the strip moves or changes size.
 */
#include "discovery_ui/NRSubscribeViewController.h"

#include <cmath>
#include <utility>

#include "app_shell/NRContainerView.h"
#include "app_shell/NRTipsView.h"
#include "discovery_ui/NRSubscribeListMainView.h"
#include "foundation/PlaceTopicListRecords.h"
#include "logic_facade/NRLogicService.h"
#include "pf/core/Bundle.h"
#include "pf/core/NotificationCenter.h"
#include "pf/ui/Application.h"
#include "pf/ui/UiTypes.h"
#include "timeline_ui/NRBasePageView.h"

using pf::gfx::Rect;

namespace {
using nrfacade::facade;
constexpr double kMainViewHeight = 88;
}  // namespace

std::shared_ptr<NRSubscribeViewController> NRSubscribeViewController::initWithFrame(
    const Rect& frame, const std::shared_ptr<NRContainerViewDelegate>& delegate) {
  // Both setup steps need shared_from_this, so they run only after make_shared has given the page
  // an owner.
  auto page = std::make_shared<NRSubscribeViewController>(frame, delegate);
  page->initLogicData();
  page->initUIElement();
  return page;
}

NRSubscribeViewController::NRSubscribeViewController(const Rect& frame,
                                                     const std::shared_ptr<NRContainerViewDelegate>& delegate)
    : pf::ui::View(frame), delegate_(delegate) {}

NRSubscribeViewController::~NRSubscribeViewController() {
  // The topic manager holds its delegates weakly: this page's entry has
  // expired and removing prunes it. No delegate also stops the kept-keyword
  // request and empties that list.
  facade()->subscribeManagerRemoveDelegate(nullptr);
  facade()->getSearchRecordManagerSetDelegate(nullptr);
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
  if (subscribeMainView_) subscribeMainView_->removeFromSuperview();
  if (subscribeListView_) subscribeListView_->removeFromSuperview();
}

void NRSubscribeViewController::initLogicData() {
  isSubcribeAreaZoomIn_ = false;
  isFinishGetAllWord_ = isFinishGetAllTopic_ = false;
  isFinishFirstGetTopicList_ = isIgnoreFinishGetAllTopicFlag_ = false;
  isGetSubscribeWordList_ = isGetSubscribeTopicList_ = false;
  auto self = std::static_pointer_cast<NRSubscribeViewController>(shared_from_this());
  facade()->subscribeManagerAddDelegate(self);
  facade()->getSearchRecordManagerSetDelegate(self);
  std::weak_ptr<NRSubscribeViewController> weak = self;
  pf::core::NotificationCenter::defaultCenter().addObserver(
      static_cast<const void*>(this), NRBasePageView::kDidEndDraggingNotification,
      [weak](const pf::core::Notification& n) {
        if (auto page = weak.lock()) page->zoomInScribeAreaByNotify(n);
      });
  // The first load starts before initUIElement has built the main view, which is why showWordList
  // tests for it.
  getSubscribeWordList();
}

void NRSubscribeViewController::initUIElement() {
  const double w = bounds().size.width, h = bounds().size.height;
  auto self = std::static_pointer_cast<NRSubscribeViewController>(shared_from_this());
  subscribeMainView_ = NRSubscribeMainView::initWithFrame(Rect(0, 0, w, kMainViewHeight));
  subscribeMainView_->setDataSource(self);
  subscribeMainView_->setDelegate(self);
  setClipsToBounds(true);
  addSubview(subscribeMainView_);
  subscribeListView_ =
      NRSubscribeListMainView::initWithFrame(Rect(0, 0, w, h - kMainViewHeight), kNRPageTypeSearch, delegate_.lock());
  subscribeListView_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth | pf::ui::kAutoresizingFlexibleHeight);
  // Gives the list its real place: in a page 500 high the main view takes 88, so the list starts
  // at y = 88 and is 412 high.
  adjustFrameOfListView(NRSubscribeMainView::kKeywordTab, false);
  addSubview(subscribeListView_);
}

// ---- Calls of the search page ---------------------------------------------------------

void NRSubscribeViewController::switchToTabWithType(int type) {
  if (type != NRSubscribeMainView::kKeywordTab && type != NRSubscribeMainView::kTopicTab) return;
  // Choosing the other tab opens it fully; choosing the shown tab again toggles between collapsed
  // and open.
  if (type != subscribeMainView_->type()) {
    subscribeMainView_->switchToTabWithType(type);
    zoomOutScribeArea(true);
  } else if (isSubcribeAreaZoomIn_) {
    zoomOutScribeArea(true);
  } else {
    zoomInScribeArea(true);
  }
}

void NRSubscribeViewController::refresh() {
  zoomOutScribeArea(true);
  subscribeMainView_->refresh();
  if (subscribeMainView_->type() == NRSubscribeMainView::kTopicTab)
    getSubscribeTopicList();
  else
    getSubscribeWordList();
  subscribeListView_->refreshSubscribeNullListView();
}

// Only the shown tab is loaded now. The other is marked, and subscribeTabSwitchTo loads it,
// messages included, when it is next opened.
void NRSubscribeViewController::reloadSubscriptions() {
  refresh();
  if (subscribeMainView_->type() == NRSubscribeMainView::kTopicTab)
    keywordsStale_ = true;
  else
    isFinishFirstGetTopicList_ = false;
}

void NRSubscribeViewController::respondToUIInterfaceOrientation(int orientation) {
  subscribeListView_->willRotateToInterfaceOrientation(orientation);
}

void NRSubscribeViewController::willAppear() { subscribeMainView_->willAppear(); }
void NRSubscribeViewController::willDisAppear() { subscribeMainView_->willDisappear(); }

// ---- Collapsing ------------------------------------------------------------------------

void NRSubscribeViewController::zoomInScribeArea(bool animated) {
  // The main view must move first, because adjustFrameOfListView works out the list's place from
  // the main view's frame.
  subscribeMainView_->zoomInScribeArea(animated);
  isSubcribeAreaZoomIn_ = true;
  adjustFrameOfListView(subscribeMainView_->type(), animated);
}

void NRSubscribeViewController::zoomOutScribeArea(bool animated) {
  subscribeMainView_->zoomOutScribeArea(animated);
  isSubcribeAreaZoomIn_ = false;
  adjustFrameOfListView(subscribeMainView_->type(), animated);
}

void NRSubscribeViewController::adjustFrameOfListView(int type, bool animated) {
  if (type != NRSubscribeMainView::kKeywordTab && type != NRSubscribeMainView::kTopicTab) return;
  // The list begins where the main view ends. In a page 500 high, a main view 99 high moved to y =
  // -55 ends at 44, so the list gets y = 44 and a height of 456. The type is only checked for
  // validity and does not affect the result.
  const double y = subscribeMainView_->frame().origin.y + subscribeMainView_->bounds().size.height;
  const Rect target(0, y, bounds().size.width, bounds().size.height - y);
  std::weak_ptr<NRSubscribeListMainView> weak = subscribeListView_;
  auto place = [weak, target] {
    if (auto list = weak.lock()) list->setNewRect(target);
  };
  if (animated) {
    pf::ui::View::animateWithDuration(
        NRSubscribeMainView::kAnimationSeconds, 0,
        pf::ui::kAnimationOptionCurveEaseInOut | pf::ui::kAnimationOptionBeginFromCurrentState, place);
  } else {
    place();
  }
  subscribeListView_->setHeadViewHeight(static_cast<int>(y));
}

void NRSubscribeViewController::zoomInScribeAreaByNotify(const pf::core::Notification& n) {
  // Only drags of this page's own lists count.
  auto page = n.object.objectAs<NRBasePageView>();
  // A post whose object is not a page passes this test and is followed as well.
  if (page && page != subscribeListView_->page(0) && page != subscribeListView_->page(1)) return;
  if (n.userInfo[NRBasePageView::kNeedZoomInKey].toBool()) {
    if (!isSubcribeAreaZoomIn_)
      zoomInScribeArea(true);
    else
      adjustFrameOfListView(subscribeMainView_->type(), false);
  } else {
    zoomOutScribeArea(true);
    adjustFrameOfListView(subscribeMainView_->type(), true);
  }
}

// ---- Kept keywords ---------------------------------------------------------------------

void NRSubscribeViewController::getSubscribeWordList() {
  // Marks the coming answer as one that also reloads the messages; showWordList uses the mark up
  // once.
  isGetSubscribeWordList_ = true;
  isIgnoreFinishGetAllTopicFlag_ = false;
  facade()->getSearchRecordManagerRefreshData();
}

// Leaves isGetSubscribeWordList_ as it is, so a full refresh still under way keeps its mark.
void NRSubscribeViewController::getSubscribeWordListWithoutRefreshMsgList() {
  facade()->getSearchRecordManagerRefreshData();
}

void NRSubscribeViewController::getSearchRecordManagerDidLoadDataHasMore(bool hasMore) {
  // Each page asks for the next, and the list is taken over only after the last one, so the strip
  // never shows a partial list from here.
  if (hasMore) {
    facade()->getSearchRecordManagerGetMoreData();
    return;
  }
  finishGetWordList();
}

void NRSubscribeViewController::getSearchRecordManagerDidLoadDataFailed(const std::string&, std::int32_t) {
  failGetWordList();
}

void NRSubscribeViewController::getSearchRecordManagerDidLoadDataNoResponse(std::int32_t) { failGetWordList(); }

void NRSubscribeViewController::finishGetWordList() {
  arKeywordList_ = facade()->getSearchRecordManagerGetDataSource();
  // currentKeyword_ is a weak reference, so the list just stored is what keeps the word alive
  // here. It must be assigned before this line.
  currentKeyword_ = arKeywordList_.empty() ? nullptr : arKeywordList_.front();
  showWordList();
}

void NRSubscribeViewController::failGetWordList() {
  // A failed read is no empty list: the strip keeps the words it last had
  // (the manager may hold only the pages read before the failure) and says
  // that the read failed.
  showWordList();
  sayStripLoadFailed(NRSubscribeMainView::kKeywordTab, !arKeywordList_.empty());
}

void NRSubscribeViewController::showWordList() {
  isFinishGetAllWord_ = true;
  if (!subscribeMainView_) return;
  if (std::exchange(isGetSubscribeWordList_, false)) {
    // The main view announces its current word, which refreshes the message
    // list (or covers it when there is none); refreshing it here as well
    // would cancel that request and send another.
    subscribeListView_->finishRefreshSubscribeNullListView();
    subscribeMainView_->updateAfterGetSubscribeItemList(NRSubscribeMainView::kKeywordTab, true);
  } else {
    subscribeMainView_->updateAfterGetSubscribeItemList(NRSubscribeMainView::kKeywordTab, false);
  }
  // Comes after the update, which may have changed the main view's height. It applies to whichever
  // tab is shown, as the place depends on the frame alone.
  adjustFrameOfListView(NRSubscribeMainView::kKeywordTab, false);
}

// Must follow showWordList or showTopicList, because their update dismisses the strip's gauge. The
// tip appears only when older items are still listed.
void NRSubscribeViewController::sayStripLoadFailed(int type, bool itemsKept) {
  if (!subscribeMainView_) return;
  subscribeMainView_->area(type)->presentLoadFailed();
  if (!itemsKept) return;
  NRTipsView::shareInstance()->showLoadFailedTips(
      pf::core::Bundle::mainBundle()->localizedStringForKey("str_data_load_error"));
}

// ---- Subscribed topics -----------------------------------------------------------------

void NRSubscribeViewController::getSubscribeTopicList() {
  isGetSubscribeTopicList_ = true;
  isIgnoreFinishGetAllTopicFlag_ = false;
  facade()->subscribeManagerLoadHomePage();
}

void NRSubscribeViewController::getSubscribeTopicListWithoutRefreshMsgList() {
  isIgnoreFinishGetAllTopicFlag_ = false;
  facade()->subscribeManagerLoadHomePage();
}

// Reloads after a topic changed, without counting as the first load. If that happens while the
// keyword tab is shown, isFinishFirstGetTopicList_ stays false, and opening the topic tab still
// loads the topics together with their messages.
void NRSubscribeViewController::refreshSubscribeTopicList() {
  isIgnoreFinishGetAllTopicFlag_ = true;
  facade()->subscribeManagerLoadHomePage();
}

void NRSubscribeViewController::subscribeManagerDidLoadHomePageWithCount(std::int32_t) { topicPageArrived(); }
void NRSubscribeViewController::subscribeManagerDidLoadNextPageWithCount(std::int32_t) { topicPageArrived(); }
void NRSubscribeViewController::subscribeManagerDidFailedLoadTopicList(std::int32_t) {
  // As for the words: the topics last listed stay, and the strip says that
  // the read failed.
  isFinishFirstGetTopicList_ = true;
  showTopicList();
  sayStripLoadFailed(NRSubscribeMainView::kTopicTab, !arTopicList_.empty());
}

void NRSubscribeViewController::topicPageArrived() {
  // Pages are fetched until the manager has no more, for the first page and later ones alike.
  if (facade()->subscribeManagerHasMoreToLoad()) {
    facade()->subscribeManagerLoadNextPage();
    return;
  }
  finishGetTopicList(!isIgnoreFinishGetAllTopicFlag_);
}

void NRSubscribeViewController::finishGetTopicList(bool countAsFirstLoad) {
  arTopicList_ = facade()->subscribeManagerGetTopicList();
  currentTopic_ = arTopicList_.empty() ? nullptr : arTopicList_.front();
  if (countAsFirstLoad) isFinishFirstGetTopicList_ = true;
  showTopicList();
}

void NRSubscribeViewController::showTopicList() {
  isFinishGetAllTopic_ = true;
  if (!subscribeMainView_) return;
  if (std::exchange(isGetSubscribeTopicList_, false)) {
    // As for the words: the main view's announcement refreshes the list once.
    subscribeListView_->finishRefreshSubscribeNullListView();
    subscribeMainView_->updateAfterGetSubscribeItemList(NRSubscribeMainView::kTopicTab, true);
  } else {
    subscribeMainView_->updateAfterGetSubscribeItemList(NRSubscribeMainView::kTopicTab, false);
  }
  adjustFrameOfListView(NRSubscribeMainView::kTopicTab, false);
}

// ---- Main view -------------------------------------------------------------------------

std::shared_ptr<NRDataKeptRecordInf> NRSubscribeViewController::currentKeyword(NRSubscribeMainView&) {
  return currentKeyword_.lock();
}

std::shared_ptr<NRDataTopic> NRSubscribeViewController::currentTopic(NRSubscribeMainView&) {
  return currentTopic_.lock();
}

void NRSubscribeViewController::subscribeTabSwitchTo(int type) {
  // Topics are loaded when their tab is first opened, or again after reloadSubscriptions cleared
  // the flag. Keywords are loaded at startup, so their tab reloads only when marked stale, and the
  // mark is used up here.
  if (type == NRSubscribeMainView::kTopicTab && !isFinishFirstGetTopicList_) getSubscribeTopicList();
  if (type == NRSubscribeMainView::kKeywordTab && std::exchange(keywordsStale_, false)) getSubscribeWordList();
  subscribeListView_->switchSubscribeListByType(type);
  adjustFrameOfListView(type, false);
}

void NRSubscribeViewController::currentKeywordChangeTo(const std::shared_ptr<NRDataKeptRecordInf>& keyword) {
  // Replaces the front item that a finished load had set, so the data source and the bar agree on
  // the current word.
  currentKeyword_ = keyword;
  subscribeListView_->refreshSubscribeKeyWordListView(keyword);
}

void NRSubscribeViewController::currentTopicChangeTo(const std::shared_ptr<NRDataTopic>& topic) {
  currentTopic_ = topic;
  subscribeListView_->refreshSubscribeTopicListView(topic);
}

void NRSubscribeViewController::subscribeKeywordSuccess() {
  // Takes over the manager's list at once, so currentKeyword_ is up to date before the reload
  // answers. An empty list leaves no current word.
  arKeywordList_ = facade()->getSearchRecordManagerGetDataSource();
  if (arKeywordList_.empty()) {
    currentKeyword_.reset();
    isFinishGetAllWord_ = false;
  } else {
    currentKeyword_ = arKeywordList_.front();
  }
  getSubscribeWordListWithoutRefreshMsgList();
}

// The reload leaves the messages alone. Once OnSubscribeSuccess has turned the bar to
// unsubscribed, followLetGoElsewhere does not act on the missing word, so it stays in the bar and
// can be subscribed again.
void NRSubscribeViewController::unSubscribeKeywordSuccess() { getSubscribeWordListWithoutRefreshMsgList(); }
void NRSubscribeViewController::subscribeTopicSuccess() { getSubscribeTopicListWithoutRefreshMsgList(); }
void NRSubscribeViewController::unSubscribeTopicSuccess() { getSubscribeTopicListWithoutRefreshMsgList(); }
