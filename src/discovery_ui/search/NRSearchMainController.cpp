/*
 * Runs the result side of a search: three result pages, for messages, topics and accounts, made
 * when first needed, and a history view laid over them while the user types. A search stores the
 * text, hands it to the adapter of the current type and starts that type's page, whose adapter
 * then asks the service. The answer comes back through the manager callbacks and ends the loading
 * of the page for that type, even if another one is shown by now. The type number ties it all
 * together, as it picks the page, the adapter and the callbacks' target. Taps are passed on to the
 * base class when they fit the current type.
 */
#include "discovery_ui/NRSearchMainController.h"

#include "app_shell/NRTipsView.h"
#include "discovery_ui/NRSearchHistoryDetailView.h"
#include "discovery_ui/NRSearchTopicAdapter.h"
#include "discovery_ui/NRSearchTweetAdapter.h"
#include "discovery_ui/NRSearchUserAdapter.h"
#include "foundation/MessageRecords.h"
#include "foundation/PlaceTopicListRecords.h"
#include "logic_facade/NRLogicService.h"
#include "pf/core/NotificationCenter.h"
#include "pf/gfx/Color.h"
#include "pf/ui/UiTypes.h"
#include "richtext/NRElement.h"
#include "timeline_ui/BaseTimelineCell.h"
#include "timeline_ui/NRBasePageView.h"
#include "timeline_ui/NRBasePageViewAdapter.h"
#include "timeline_ui/NRQuotedMessage.h"

using pf::gfx::Rect;

namespace {
using nrfacade::facade;
// These numbers index lists_ and equal the tags of the type buttons on the search page, so the two
// have to change together.
constexpr std::int32_t kTypeMessages = 0;
constexpr std::int32_t kTypeTopics = 1;
constexpr std::int32_t kTypeUsers = 2;
}  // namespace

std::shared_ptr<NRSearchMainController> NRSearchMainController::initWithFrame(
    const Rect& frame, const std::shared_ptr<NRContainerViewDelegate>& delegate) {
  auto controller = std::make_shared<NRSearchMainController>(frame, delegate);
  // build() needs shared_from_this() and so runs once the controller is owned by a shared_ptr.
  controller->build();
  return controller;
}

NRSearchMainController::NRSearchMainController(const Rect& frame,
                                               const std::shared_ptr<NRContainerViewDelegate>& delegate)
    : NRHallListTab(frame, 5, delegate) {}

NRSearchMainController::~NRSearchMainController() {
  // The observer was registered under this raw pointer, so it has to be removed before the object
  // goes.
  pf::core::NotificationCenter::defaultCenter().removeObserver(this);
  auto service = facade();
  service->msgResultManagerSetDelegate(nullptr);
  service->topicResultManagerSetDelegate(nullptr);
  service->accountResultManagerSetDelegate(nullptr, NRSearchUserAdapter::kListKey);
  for (auto& l : lists_) {
    // A type that was never opened has no page.
    if (!l) continue;
    // Both links to the adapter are cut, so a page that somebody else still holds does not call
    // into it after the controller is gone.
    l->setNrDelegate(nullptr);
    l->setTableViewDataSource(nullptr);
  }
}

void NRSearchMainController::build() {
  setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth | pf::ui::kAutoresizingFlexibleHeight);
  auto self = std::static_pointer_cast<NRSearchMainController>(shared_from_this());
  auto service = facade();
  // From here on the service reports search results to this object. The destructor takes back all
  // three registrations.
  service->msgResultManagerSetDelegate(self);
  service->topicResultManagerSetDelegate(self);
  service->accountResultManagerSetDelegate(self, NRSearchUserAdapter::kListKey);
  historyView_ = NRSearchHistoryDetailView::initWithFrame(bounds());
  historyView_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth | pf::ui::kAutoresizingFlexibleHeight);
  std::weak_ptr<NRSearchMainController> weak = self;
  // The history view announces deletions without knowing who listens. The weak pointer lets a late
  // notification pass without effect.
  pf::core::NotificationCenter::defaultCenter().addObserver(
      this, NRSearchHistoryDetailView::kCleanNotification, [weak](const pf::core::Notification&) {
        if (auto me = weak.lock()) me->reloadAfterHistoryClean();
      });
}

void NRSearchMainController::reloadAfterHistoryClean() {
  if (historyView_) historyView_->searchHistoryDetailTableView()->reloadData();
}

std::shared_ptr<NRBasePageView> NRSearchMainController::list(std::int32_t type) const {
  // Null is returned for a number outside 0 to 2 and also for a type not opened yet. The manager
  // callbacks depend on this to ignore answers that have no page.
  return type >= 0 && type < 3 ? lists_[static_cast<std::size_t>(type)] : nullptr;
}

// Returns the page of a type, making it with its adapter on the first call and giving back the
// same one later. The type indexes the array unchecked, so the caller must have limited it to 0 to
// 2, as switchSearchViewByViewType() does.
std::shared_ptr<NRBasePageView> NRSearchMainController::buildSearchViewByViewType(std::int32_t type) {
  // The slot is a reference into lists_, so assigning to it below also stores the page.
  auto& slot = lists_[static_cast<std::size_t>(type)];
  if (slot) return slot;
  const Rect b = bounds();
  slot = NRBasePageView::initWithFrame(Rect(0, 0, b.size.width, b.size.height), 0, kMsgType, kTipType);
  slot->setContainerView(std::static_pointer_cast<pf::ui::View>(shared_from_this()));
  slot->setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth | pf::ui::kAutoresizingFlexibleHeight);
  slot->setTableViewBackgroundColor(pf::gfx::Color::clear());
  slot->setCaptureScrollFlag(true);
  auto self = std::static_pointer_cast<NRMsgItemViewProtocol>(
      std::static_pointer_cast<NRSearchMainController>(shared_from_this()));
  std::shared_ptr<NRBasePageViewAdapter> adapter;
  switch (type) {
    case kTypeMessages:
      // The controller keeps the adapter under its own type as well, because startRefresh() sets
      // the search word on it directly.
      if (!tweetAdapter_) tweetAdapter_ = std::make_shared<NRSearchTweetAdapter>(kMsgType, self);
      adapter = tweetAdapter_;
      break;
    case kTypeTopics:
      if (!topicAdapter_) topicAdapter_ = std::make_shared<NRSearchTopicAdapter>(kMsgType, self);
      adapter = topicAdapter_;
      break;
    default:
      if (!userAdapter_) userAdapter_ = std::make_shared<NRSearchUserAdapter>(kMsgType, self);
      adapter = userAdapter_;
      break;
  }
  // One adapter serves as both delegate and data source, so the refresh calls and the row
  // questions reach the same object.
  slot->setNrDelegate(adapter);
  slot->setTableViewDataSource(adapter);
  return slot;
}

void NRSearchMainController::showHistory() {
  // startRefresh() takes the history view out of the hierarchy, so it may have to be added again
  // here.
  if (historyView_->superview().get() != this) addSubview(historyView_);
  bringSubviewToFront(historyView_);
  // The page is hidden but kept, with its rows, until startRefresh() shows it again.
  if (page_) page_->setHidden(true);
}

void NRSearchMainController::searchTextFieldBeginEditing(const std::string& text) {
  // Empty text is passed as no word at all, so the history shows without a typed row.
  historyView_->updateWithWord(text.empty() ? std::nullopt : std::optional<std::string>(text));
  // The word has to be set before the reload, since the table reads it from the service while
  // loading.
  historyView_->searchHistoryDetailTableView()->reloadData();
  showHistory();
}

void NRSearchMainController::searchTextFieldShouldReturn(const std::string& text) {
  if (text.empty()) return;
  auto info = std::make_shared<NRSearchHistoryInfo>();
  info->setWord(text);
  // The word is recorded before the search starts, so it enters the history whether or not the
  // search succeeds.
  historyView_->addRecent(info);
  historyView_->searchHistoryDetailTableView()->reloadData();
  setSearchText(text);
  startRefresh();
}

void NRSearchMainController::switchSearchViewByViewType(std::int32_t type, const std::string& searchFieldText) {
  if (type < 0 || type > 2) return;
  // The test for page_ lets the first opening through even when the wanted type already equals the
  // current one.
  if (page_ && type == currentSearchType_) return;
  currentSearchType_ = type;
  auto next = buildSearchViewByViewType(type);
  if (page_ && page_ != next) {
    // The new page goes in before the old one is taken out, so there is no moment with neither of
    // them in place.
    insertSubviewBelow(next, page_);
    bringSubviewToFront(next);
    page_->removeFromSuperview();
  } else if (next->superview().get() != this) {
    addSubview(next);
  }
  page_ = next;
  adapter_ = std::dynamic_pointer_cast<NRBasePageViewAdapter>(next->nrDelegate());
  const Rect b = bounds();
  // A page made earlier may still have the frame of another orientation, because layoutSubviews()
  // sizes just the current one.
  page_->setFrame(Rect(0, 0, b.size.width, b.size.height));
  // The text is stored first because startRefresh() reads it and returns at once when it is empty.
  setSearchText(searchFieldText);
  if (!searchFieldText.empty()) {
    startRefresh();
  } else {
    // With nothing to search for, the history covers the new page.
    showHistory();
  }
}

void NRSearchMainController::startRefresh() {
  if (searchText_.empty()) return;
  if (!page_) {
    // The first search has no page yet. The switch makes one and calls startRefresh() again, this
    // time with page_ set, so the round trip happens once.
    switchSearchViewByViewType(currentSearchType_, searchText_);
    return;
  }
  switch (currentSearchType_) {
    // The word has to be on the adapter before the page starts, as the adapter sends it to the
    // service when the page asks for a refresh. The adapter exists here because it was made
    // together with the page of this type.
    case kTypeMessages: tweetAdapter_->setSearchMsgWord(searchText_); break;
    case kTypeTopics: topicAdapter_->setSearchTopicWord(searchText_); break;
    default: userAdapter_->setSearchUserWord(searchText_); break;
  }
  // This undoes showHistory(): the history goes and the page it had hidden comes back.
  historyView_->removeFromSuperview();
  page_->setHidden(false);
  if (page_->isRefresh() || page_->isGetMore()) {
    // The list still awaits an earlier page (a service that hangs answers
    // late or never): the manager drops that request for this one, so the
    // list starts over instead of waiting on it.
    page_->onGetMoreFinish(page_->isHasMore());
    page_->setIsRefresh(false);
  }
  page_->startRefresh();
  // The list shows what its search holds while the answer is awaited: the
  // account search of a new word starts from an empty list.
  page_->reloadData();
}

void NRSearchMainController::layoutSubviews() {
  NRContainerView::layoutSubviews();
  const Rect b = bounds();
  // Pages that are not current are left out here and get their size when they are switched to.
  if (page_) page_->setFrame(Rect(0, 0, b.size.width, b.size.height));
  if (historyView_) historyView_->setFrame(b);
}

// ---- Manager reports ----------------------------------------------------------------

void NRSearchMainController::finishRefresh(std::int32_t type, bool hasMore) {
  if (auto l = list(type)) l->refreshDataFinish(hasMore, 0, 0, nullptr);
}

void NRSearchMainController::finishLoad(std::int32_t type, bool hasMore) {
  if (auto l = list(type)) l->getMoreDataFinish(hasMore, 0, 0, nullptr);
}

// Ends the loading of one type's page and tells the user. The reload flag is false where loading
// further messages or accounts failed, so the rows already shown stay untouched.
void NRSearchMainController::searchFailed(std::int32_t type, bool reload) {
  // The failed list may not be the one shown (its type was left while it
  // loaded): it is that list whose loading ends.
  auto failed = list(type);
  if (failed) failed->onRefreshFinishWithError();
  auto tips = NRTipsView::shareInstance();
  // An earlier tip is taken down first, as the tips view is shared.
  tips->hide();
  tips->showFailedTips(localized("search_failed"), 2.0, true);
  if (reload && failed) failed->reloadData();
}

void NRSearchMainController::msgResultManagerDidRefreshData(bool hasMore) { finishRefresh(kTypeMessages, hasMore); }
void NRSearchMainController::msgResultManagerDidLoadData(bool hasMore) { finishLoad(kTypeMessages, hasMore); }
void NRSearchMainController::msgResultManagerDidFailRefreshData(std::int32_t) { searchFailed(kTypeMessages, true); }
void NRSearchMainController::msgResultManagerDidFailLoadData(std::int32_t) { searchFailed(kTypeMessages, false); }
void NRSearchMainController::msgResultManagerDidLoadDataNoResponse(std::int32_t) {
  searchFailed(kTypeMessages, true);
}
// An error in the answer is treated like no answer at all: loading ends, the tip shows and the
// list is reloaded.
void NRSearchMainController::msgResultManagerDidLoadDataResponseError(std::int32_t) { searchFailed(kTypeMessages, true); }

void NRSearchMainController::topicResultManagerDidRefreshData(bool hasMore) { finishRefresh(kTypeTopics, hasMore); }
void NRSearchMainController::topicResultManagerDidLoadData(bool hasMore) { finishLoad(kTypeTopics, hasMore); }
void NRSearchMainController::topicResultManagerDidFailRefreshData(std::int32_t) { searchFailed(kTypeTopics, true); }
void NRSearchMainController::topicResultManagerDidLoadDataNoResponse(std::int32_t) { searchFailed(kTypeTopics, true); }

void NRSearchMainController::accountResultManagerDidRefreshData(bool hasMore) { finishRefresh(kTypeUsers, hasMore); }
void NRSearchMainController::accountResultManagerDidLoadData(bool hasMore) { finishLoad(kTypeUsers, hasMore); }
void NRSearchMainController::accountResultManagerDidFailRefreshData(std::int32_t) { searchFailed(kTypeUsers, true); }
void NRSearchMainController::accountResultManagerDidFailLoadData(std::int32_t) { searchFailed(kTypeUsers, false); }
void NRSearchMainController::accountResultManagerDidLoadDataNoResponse(std::int32_t) { searchFailed(kTypeUsers, true); }

// ---- Taps ---------------------------------------------------------------------------

std::uint64_t NRSearchMainController::answeredOperations() const {
  // The base class's set is kept, and the two operations on quoted messages handled below are
  // added to it.
  return NRHallListTab::answeredOperations() | kRefItemSelected | kRefItemDeSelected;
}

void NRSearchMainController::itemSelected(const Record& record) {
  // A tap counts only while its own type is current. The topic and account versions below apply
  // the same rule.
  if (currentSearchType_ == kTypeMessages) NRHallListTab::itemSelected(record);
}

void NRSearchMainController::topicSelected(const std::shared_ptr<NRDataTopic>& topic) {
  if (currentSearchType_ == kTypeTopics) NRHallListTab::topicSelected(topic);
}

void NRSearchMainController::userSelected(const std::shared_ptr<NRDataSimpleAccount>& account) {
  if (currentSearchType_ == kTypeUsers) NRHallListTab::userSelected(account);
}

void NRSearchMainController::refItemSelected(const Record& record, const std::shared_ptr<pf::ui::TableViewCell>& cell) {
  if (currentSearchType_ != kTypeMessages || !page_) return;
  // Both conditions of the page must hold before anything changes, so a refused tap leaves the
  // present selection alone.
  if (!page_->canResponseSeclected() || !page_->canItemSeclected()) return;
  // The old selection is cleared before the quoted message is opened and the new cell is reported.
  page_->deselectCurSeclectedRow();
  if (auto quoted = quotedMessageWithoutAuthor(record)) itemSelected(quoted);
  auto adapter = page_->nrDelegate();
  // The adapter is asked whether it handles this call before it is made, since doing so is
  // optional for a page delegate.
  if (adapter && adapter->answers(NRBasePageViewDelegate::kDidSelectedRefMsg))
    adapter->didSelectedRefMsg(record, std::dynamic_pointer_cast<BaseTimelineCell>(cell));
}

void NRSearchMainController::refItemDeSelected(const Record&, const std::shared_ptr<pf::ui::TableViewCell>&) {
  CloseRight();
}
