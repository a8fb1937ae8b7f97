/*
 * Holds two message pages, slot 0 for a keyword and slot 1 for a topic, and shows one at a time. A
 * refresh method sets the record on that page's adapter and starts the page's refresh; the answer
 * comes back through the manager callbacks, which finish it on the same slot whether or not that
 * page is on screen. One clear cover view, shared by both pages, is laid on top when there is
 * nothing subscribed to list. Taps become click items that go to the container delegate. Instances
 * have to come from initWithFrame, because the setup needs a shared owner.
 */
#include "discovery_ui/NRSubscribeListMainView.h"

#include <algorithm>
#include <utility>

#include "app_shell/NRTipsView.h"
#include "discovery_ui/NRSubcribeTopicAdapter.h"
#include "discovery_ui/NRSubscribeKeywordAdapter.h"
#include "foundation/MessageRecords.h"
#include "foundation/PlaceTopicListRecords.h"
#include "logic/NRMsgDeleteNotification.h"
#include "logic_facade/NRLogicService.h"
#include "pf/core/DelayedCall.h"
#include "pf/core/Bundle.h"
#include "pf/core/NotificationCenter.h"
#include "pf/ui/UiTypes.h"
#include "richtext/NRClickItem.h"
#include "richtext/NRElement.h"
#include "timeline_ui/BaseTimelineCell.h"
#include "timeline_ui/NRBasePageView.h"
#include "timeline_ui/NRQuotedMessage.h"
#include "timeline_ui/NRTopicView.h"

using pf::gfx::Rect;

namespace {
using nrfacade::facade;

// Matches ASCII blanks only. Bytes of a multi-byte UTF-8 character are 0x80 or above, so trimming
// cannot cut one in half.
bool isBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Cuts the end first, then skips the front: " tea \n" becomes " tea", then i stops at 1 and "tea"
// is returned. Text made of blanks alone is emptied by the first loop, so i stays 0 and substr(0)
// is still valid.
std::string trimmed(std::string s) {
  while (!s.empty() && isBlank(static_cast<unsigned char>(s.back()))) s.pop_back();
  std::size_t i = 0;
  while (i < s.size() && isBlank(static_cast<unsigned char>(s[i]))) ++i;
  return s.substr(i);
}
}  // namespace

std::shared_ptr<NRSubscribeListMainView> NRSubscribeListMainView::initWithFrame(
    const Rect& frame, std::int32_t type, const std::shared_ptr<NRContainerViewDelegate>& delegate) {
  auto view = std::make_shared<NRSubscribeListMainView>(frame, type, delegate);
  // build() calls shared_from_this(), which works only once a shared_ptr owns the view, so this
  // cannot be done in the constructor.
  view->build();
  return view;
}

void NRSubscribeListMainView::build() {
  // Both flags are set before the first switch, which reads them: otherwise it could lay the cover
  // over a page that has not been asked yet. Only the keyword page is built here; the topic page
  // waits until it is needed.
  isHaveSubcribeKeyWord_ = true;
  isHaveSubcribeTopic_ = true;
  switchSubscribeListByType(0);
  auto self = std::static_pointer_cast<NRSubscribeListMainView>(shared_from_this());
  facade()->msgResultKeyManagerSetDelegate(self);
  // The observers capture a weak pointer. A strong one would keep the view alive through the
  // notification center, and the destructor that removes them would not run.
  std::weak_ptr<NRSubscribeListMainView> weak = self;
  auto& center = pf::core::NotificationCenter::defaultCenter();
  for (const char* name : {kMessageDidDeleteNotification, kMsgDeleteCommonNotification}) {
    center.addObserver(static_cast<const void*>(this), name, [weak](const pf::core::Notification&) {
      if (auto v = weak.lock()) v->onMessageDidDelete();
    });
  }
}

NRSubscribeListMainView::~NRSubscribeListMainView() {
  // Delayed calls and observers are both registered under this pointer as key, so one call each
  // clears them all.
  pf::core::cancelPreviousPerformRequests(static_cast<const void*>(this));
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
  // The topic list holds this view weakly: its entry has expired by now.
  facade()->msgResultKeyManagerSetDelegate(nullptr);
  // A page may be held elsewhere for longer than this view, so it is cut off from its adapter as
  // delegate.
  for (auto& page : subscribeListView_) {
    if (page) page->setNrDelegate(nullptr);
  }
}

NRContextNumberRef NRSubscribeListMainView::requestContext() const {
  // The cast picks the address of the delegate base, which can differ from that of the whole
  // object under multiple inheritance. The topic adapter and the kept check both take their
  // context from here, so they name the same list.
  return NRTopicRequestContextOf(static_cast<const NRTopicMsgListViewManagerDelegate*>(this));
}

std::shared_ptr<NRBasePageView> NRSubscribeListMainView::page(std::int32_t type) const {
  return type == 0 || type == 1 ? subscribeListView_[static_cast<std::size_t>(type)] : nullptr;
}

std::shared_ptr<NRBasePageView> NRSubscribeListMainView::buildSubscribeListViewByViewType(std::int32_t type) {
  // The index is not checked here: callers must pass 0 or 1. The slot is a reference, so the
  // assignment below stores the new page in the array, and later calls return that same page.
  auto& slot = subscribeListView_[static_cast<std::size_t>(type)];
  if (slot) return slot;
  auto self = std::static_pointer_cast<NRSubscribeListMainView>(shared_from_this());
  slot = NRBasePageView::initWithFrame(bounds(), 0, 5, 8);
  slot->setContainerView(self);
  slot->setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth | pf::ui::kAutoresizingFlexibleHeight);
  slot->setCaptureScrollFlag(true);
  slot->setIsCaptureScrollForSearch(true);
  slot->setTableViewBackgroundColor(pf::gfx::Color::clear());
  if (type == 0) {
    // The adapter is kept in a member as well as given to the page, because the refresh methods
    // set the keyword on it directly.
    if (!subscribeKeyWordAdapter_) subscribeKeyWordAdapter_ = std::make_shared<NRSubscribeKeywordAdapter>(5, self);
    slot->setNrDelegate(subscribeKeyWordAdapter_);
    slot->setTableViewDataSource(subscribeKeyWordAdapter_);
  } else {
    if (!subscribeTopicAdapter_)
      subscribeTopicAdapter_ = std::make_shared<NRSubcribeTopicAdapter>(5, self, requestContext());
    slot->setNrDelegate(subscribeTopicAdapter_);
    slot->setTableViewDataSource(subscribeTopicAdapter_);
  }
  return slot;
}

void NRSubscribeListMainView::switchSubscribeListByType(std::int32_t type) {
  if (type != 0 && type != 1) return;
  // Switching to the type already shown does nothing, but only once a page exists. The first call
  // from build() asks for type 0 with no page shown and has to go through even if the current type
  // is already 0.
  if (shownPage_ && type == currentSubscribeType_) return;
  currentSubscribeType_ = type;
  auto next = buildSubscribeListViewByViewType(type);
  if (shownPage_ && shownPage_ != next) {
    // The old page serves as the reference for the insertion, so it must still be a subview at
    // this point and is removed last.
    insertSubviewBelow(next, shownPage_);
    bringSubviewToFront(next);
    shownPage_->removeFromSuperview();
  } else if (!shownPage_) {
    addSubview(next);
  }
  shownPage_ = next;
  const Rect b = bounds();
  // A hidden page is not resized by the rotation handler, so its frame may be stale and is set
  // again each time it comes on screen.
  next->setFrame(Rect(0, 0, b.size.width, b.size.height));
  // The cover is shared, so every switch decides anew whether the page now shown needs it.
  const bool haveItem = type == 0 ? isHaveSubcribeKeyWord_ : isHaveSubcribeTopic_;
  if (!haveItem) {
    loadWaitToRefreshView();
  } else {
    removeWaitToRefreshView();
  }
}

void NRSubscribeListMainView::loadWaitToRefreshView() {
  // Removing any earlier cover first keeps it to one, and adding the new one last puts it above a
  // page that was just brought to the front.
  removeWaitToRefreshView();
  const Rect b = bounds();
  waitToRefreshView_ = std::make_shared<pf::ui::View>(Rect(0, 0, b.size.width, b.size.height));
  waitToRefreshView_->setBackgroundColor(pf::gfx::Color::clear());
  waitToRefreshView_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth | pf::ui::kAutoresizingFlexibleHeight);
  addSubview(waitToRefreshView_);
}

void NRSubscribeListMainView::removeWaitToRefreshView() {
  if (waitToRefreshView_) waitToRefreshView_->removeFromSuperview();
  waitToRefreshView_.reset();
}

void NRSubscribeListMainView::refreshSubscribeKeyWordListView(const std::shared_ptr<NRDataKeptRecordInf>& keyword) {
  if (!keyword) {
    // No word left (the last let go, here or elsewhere): no word's messages
    // stay listed under a bar that names none.
    isHaveSubcribeKeyWord_ = false;
    // The adapter is cleared before the reload, since messages() returns no rows only once its
    // record is gone.
    if (subscribeKeyWordAdapter_) subscribeKeyWordAdapter_->setKeptRecordInf(nullptr);
    if (auto keywords = subscribeListView_[0]) keywords->reloadData();
    loadWaitToRefreshView();
    return;
  }
  if (!subscribeKeyWordAdapter_) return;
  subscribeKeyWordAdapter_->setKeptRecordInf(keyword);
  // No null check is needed: the page in slot 0 is created before the keyword adapter, and the
  // adapter is known to exist here.
  auto keywords = subscribeListView_[0];
  keywords->setIsRefresh(false);
  // Marks the coming answer as started by this view rather than by a pull. It is set before
  // startRefresh so that it already holds if the answer arrives within that call.
  keywordRefreshByPage_ = true;
  keywords->startRefresh();
}

void NRSubscribeListMainView::refreshSubscribeTopicListView(const std::shared_ptr<NRDataTopic>& topic) {
  auto self = std::static_pointer_cast<NRSubscribeListMainView>(shared_from_this());
  // The old topic is unregistered while its text is still at hand. This also runs when the same
  // topic is passed again, so the view is removed and added once rather than added twice.
  if (currentTopic_) {
    facade()->topicMsgListManagerRemoveDelegate(self, currentTopic_->text());
    currentTopic_.reset();
  }
  if (!topic) {
    isHaveSubcribeTopic_ = false;
    if (subscribeTopicAdapter_) subscribeTopicAdapter_->setSubcribeTopic(nullptr);
    if (auto topics = subscribeListView_[1]) topics->reloadData();
    loadWaitToRefreshView();
    return;
  }
  // A topic between "#" marks is asked for by its bare name (the shared record keeps it).
  const std::string text = topic->text().value_or("");
  if (text.size() >= 2 && text.front() == '#') topic->setText(trimmed(text.substr(1, text.size() - 2)));
  // Registration comes after the name is rewritten, because the adapter's requests and the later
  // removal read the same text().
  facade()->topicMsgListManagerAddDelegate(self, topic->text());
  currentTopic_ = topic;
  // The topic page may never have been shown. Building it creates the adapter used on the next
  // line, without putting the page on screen.
  buildSubscribeListViewByViewType(1);
  subscribeTopicAdapter_->setSubcribeTopic(topic);
  auto topics = subscribeListView_[1];
  topics->setIsRefresh(false);
  topics->startRefresh();
}

void NRSubscribeListMainView::setHeadViewHeight(int height) {
  // Only the page on screen takes the height; the other one keeps its own until this is called
  // while it is shown.
  if (shownPage_) shownPage_->setHeadViewHeight(height);
}

void NRSubscribeListMainView::willRotateToInterfaceOrientation(int orientation) {
  if (!shownPage_) return;
  const Rect b = bounds();
  shownPage_->setFrame(Rect(0, 0, b.size.width, b.size.height));
  shownPage_->willRotateToInterfaceOrientation(orientation);
}

void NRSubscribeListMainView::setContentOffset(pf::gfx::Point offset, bool animated) {
  if (shownPage_) shownPage_->setContentOffset(offset, animated);
}

void NRSubscribeListMainView::onMessageDidDelete() {
  // The topic's list drops a deleted message itself (it may hear of it after
  // this view): the page shows the list on the next turn.
  std::weak_ptr<NRSubscribeListMainView> weak = std::static_pointer_cast<NRSubscribeListMainView>(shared_from_this());
  // The call is keyed by this view so the destructor can cancel it. The topic and page are tested
  // again when it runs, since the topic may have been let go in between.
  pf::core::performAfterDelay(
      static_cast<const void*>(this),
      [weak] {
        auto v = weak.lock();
        if (v && v->currentTopic_ && v->subscribeListView_[1]) v->subscribeListView_[1]->reloadData();
      },
      0);
}

void NRSubscribeListMainView::failureTip(const char* key) {
  auto tips = NRTipsView::shareInstance();
  // The tips view is a shared instance, so a tip still showing is hidden before the new one
  // appears.
  tips->hide();
  tips->showFailedTips(pf::core::Bundle::mainBundle()->localizedStringForKey(key), 2.0, true);
}

// ---- Keyword search ----------------------------------------------------------------

void NRSubscribeListMainView::msgResultManagerDidRefreshData(bool hasMore) {
  isHaveSubcribeKeyWord_ = true;
  removeWaitToRefreshView();
  if (auto p = subscribeListView_[0]) p->refreshDataFinish(hasMore, 0, 0, nullptr);
  // A pull on the word's messages also asks the kept words again: a word let
  // go in another program of the account then reads as not subscribed.
  if (!std::exchange(keywordRefreshByPage_, false)) facade()->getSearchRecordManagerRefreshData();
}

void NRSubscribeListMainView::msgResultManagerDidLoadData(bool hasMore) {
  if (auto p = subscribeListView_[0]) p->getMoreDataFinish(hasMore, 0, 0, nullptr);
}

void NRSubscribeListMainView::msgResultManagerDidFailRefreshData(std::int32_t) {
  // Cleared on failure too; left set, it would make the next successful pull look like a refresh
  // started by this view.
  keywordRefreshByPage_ = false;
  auto p = subscribeListView_[0];
  if (p) p->onRefreshFinishWithError();
  failureTip("search_failed");
  if (p) p->reloadData();
}

void NRSubscribeListMainView::msgResultManagerDidFailLoadData(std::int32_t) {
  // Failing to load more leaves the rows and the refresh flag as they are; only the waiting state
  // ends and the tip is shown.
  if (auto p = subscribeListView_[0]) p->onRefreshFinishWithError();
  failureTip("search_failed");
}

void NRSubscribeListMainView::msgResultManagerDidLoadDataNoResponse(std::int32_t) {
  // Ends the refresh as a failure does, but without a tip.
  keywordRefreshByPage_ = false;
  if (auto p = subscribeListView_[0]) {
    p->onRefreshFinishWithError();
    p->reloadData();
  }
}

void NRSubscribeListMainView::msgResultManagerDidLoadDataResponseError(std::int32_t code) {
  msgResultManagerDidLoadDataNoResponse(code);
}

// ---- Topic list -------------------------------------------------------------------------

void NRSubscribeListMainView::topicMsgListViewManagerDidRefreshDataSucceed(bool hasMore) {
  isHaveSubcribeTopic_ = true;
  removeWaitToRefreshView();
  if (auto p = subscribeListView_[1]) p->refreshDataFinish(hasMore, 0, 0, nullptr);
  // Runs after the page has finished its refresh, as the kept state it checks comes with this
  // answer.
  announceTopicLetGoElsewhere();
}

void NRSubscribeListMainView::announceTopicLetGoElsewhere() {
  // The answer says the topic shown is not kept, while the kept list still
  // holds it: it was let go in another program of the account. Told as any
  // change of a topic's subscription, the strip reloads without it and the
  // bar offers 订阅.
  if (!currentTopic_ || !currentTopic_->text()) return;
  // The name is copied, so the notification does not depend on currentTopic_, which may change
  // while observers react.
  const std::string name = *currentTopic_->text();
  if (facade()->topicMsgListViewManagerIsKept(name, requestContext())) return;
  const auto kept = facade()->subscribeManagerGetTopicList();
  // Nothing is posted if the kept list does not hold the name either. Once the topic has left that
  // list, further refreshes stop here and the change is not announced again.
  if (std::none_of(kept.begin(), kept.end(), [&](const auto& t) { return t && t->text() == name; })) return;
  pf::core::Dictionary info;
  info[NRTopicView::kTopicNameKey] = pf::core::Value(name);
  info[NRTopicView::kTopicIdKey] = pf::core::Value(static_cast<std::int64_t>(currentTopic_->topicId()));
  info[NRTopicView::kSubscribedKey] = pf::core::Value(false);
  pf::core::NotificationCenter::defaultCenter().post(NRTopicView::kTopicDidSubscribeNotification,
                                                     pf::core::Value(shared_from_this()),
                                                     pf::core::Value(std::move(info)));
}

void NRSubscribeListMainView::topicMsgListViewManagerDidLoadDataSucceed(bool hasMore) {
  if (auto p = subscribeListView_[1]) p->getMoreDataFinish(hasMore, 0, 0, nullptr);
}

void NRSubscribeListMainView::topicMsgListViewManagerDidRefreshDataFailed(std::int32_t) {
  if (auto p = subscribeListView_[1]) {
    // The waiting state ends before the rows are reloaded, so the page again shows what the topic
    // list holds.
    p->onRefreshFinishWithError();
    p->reloadData();
  }
}

void NRSubscribeListMainView::topicMsgListViewManagerDidLoadDataFailed(std::int32_t code) {
  // A failed load does not show that the list has ended, so the page is told there is more, along
  // with the error code.
  if (auto p = subscribeListView_[1]) p->getMoreDataFinish(true, code, 0, nullptr);
}

// ---- Taps -----------------------------------------------------------------------------------

std::uint64_t NRSubscribeListMainView::answeredOperations() const {
  // Names the operations this view answers; keep these bits in step with the handlers below.
  return kItemSelected | kItemCanSelect | kCloseRight | kRefItemSelected | kRefItemDeSelected | kImageClicked |
         kImageClickedInWindow | kVideoImageClicked | kShareAlbumClicked | kNickClicked;
}

void NRSubscribeListMainView::send(const std::shared_ptr<NRClickItem>& item) {
  // With no container the click is dropped.
  if (auto container = delegate()) container->OnItemClick(item);
}

void NRSubscribeListMainView::itemSelected(const Record& record) {
  auto item = std::make_shared<NRClickTweeter>(NRClickItemTypeTweeter);
  item->setMsgRecord(record);
  send(item);
}

void NRSubscribeListMainView::CloseRight() {
  if (auto container = delegate()) container->CloseRight();
}

void NRSubscribeListMainView::refItemSelected(const Record& record, const std::shared_ptr<pf::ui::TableViewCell>& cell) {
  auto p = page(currentSubscribeType_);
  if (!p || !p->canResponseSeclected()) return;
  // Only the keyword page has to pass this second test; the topic page goes on after the first.
  if (currentSubscribeType_ == 0 && !p->canItemSeclected()) return;
  p->deselectCurSeclectedRow();
  // The container gets the quoted message, while the adapter below gets the record that quotes it.
  // If there is no quoted message, nothing is sent but the adapter is still told.
  if (auto quoted = quotedMessageWithoutAuthor(record)) itemSelected(quoted);
  auto adapter = p->nrDelegate();
  if (adapter && adapter->answers(NRBasePageViewDelegate::kDidSelectedRefMsg))
    adapter->didSelectedRefMsg(record, std::dynamic_pointer_cast<BaseTimelineCell>(cell));
}

void NRSubscribeListMainView::refItemDeSelected(const Record&, const std::shared_ptr<pf::ui::TableViewCell>&) {
  CloseRight();
}

void NRSubscribeListMainView::imageClicked(const Record& record, const OptText& imageUrl,
                                           const std::shared_ptr<const pf::gfx::Image>& defaultImage) {
  auto item = std::make_shared<NRClickPicture>(NRClickItemTypePicture);
  item->setMsgRecord(record);
  item->setPicUrl(imageUrl);
  // The image is wrapped only if there is one, so the item otherwise keeps its default image
  // unset.
  if (defaultImage) item->setDefaultImage(std::make_shared<NRImageObject>(defaultImage));
  send(item);
}

void NRSubscribeListMainView::imageClicked(const Record& record, const OptText& imageUrl,
                                           const std::shared_ptr<const pf::gfx::Image>& defaultImage, const Rect&) {
  // The position in the window plays no part here, so both forms of the tap send the same item.
  imageClicked(record, imageUrl, defaultImage);
}

void NRSubscribeListMainView::videoImageClicked(const Record& record, const OptText& urlString) {
  auto item = std::make_shared<NRClickVideo>(NRClickItemTypeVideo);
  item->setMsgRecord(record);
  item->setVideoUrl(urlString);
  send(item);
}

void NRSubscribeListMainView::shareAlbumClicked(const std::shared_ptr<NRDataAccount>& account,
                                                const OptText& accountId) {
  auto item = std::make_shared<NRClickAlbum>(NRClickItemTypeAlbum);
  item->setAccount(account);
  item->setAccountId(accountId);
  send(item);
}

void NRSubscribeListMainView::nickClicked(const Record& record, const OptText&, const OptText&) {
  auto item = std::make_shared<NRClickUserInfo>(NRClickItemTypeUserInfo);
  // A null record still sends an item, with no account record in it.
  item->setAccountRecord(record ? record->account() : nullptr);
  send(item);
}
