/*
 * Runs the user's own profile page: a fixed head on top and one table below that shows posts,
 * favourites, followers or followed accounts in turn. curShowType_ names the list shown; switching
 * puts that list's adapter into the table and starts a refresh. The adapters ask the service, the
 * managers answer through the callbacks here, and an answer for a list not shown is dropped. The
 * head's record is fetched separately, and a changed count can make the shown list load again.
 * Taps become click items sent to the container's delegate.
 */
#include "profiles_accounts/NRPersonalProfileRootController.h"

#include <cmath>
#include <utility>

#include "../common/ProfileUiSupport.h"
#include "app_shell/NRTipsView.h"
#include "app_shell_ui/NRBaseUIViewController.h"
#include "app_shell_ui/NRPageFactory.h"
#include "foundation/AccountRecords.h"
#include "foundation/MessageRecords.h"
#include "foundation/NRConfig.h"
#include "logic/NRDraftManager.h"
#include "logic/NRManagerConfig.h"
#include "logic/NRMsgDeleteNotification.h"
#include "logic/NRTimeLineMessageEngine.h"
#include "logic_facade/NRLogicService.h"
#include "pf/core/NotificationCenter.h"
#include "pf/ui/Application.h"
#include "pf/ui/UiTypes.h"
#include "profiles_accounts/NRFriendsAdapter.h"
#include "profiles_accounts/NRPersonalBroadcastAdapter.h"
#include "profiles_accounts/NRPersonalFavoriteAdapter.h"
#include "profiles_accounts/NRProfileStaticView.h"
#include "profiles_accounts/NRProfileTopHeadView.h"
#include "richtext/NRClickItem.h"
#include "richtext/NRElement.h"
#include "timeline_ui/BaseTimelineCell.h"
#include "timeline_ui/NRBasePageView.h"
#include "timeline_ui/NRBasePageViewAdapter.h"
#include "timeline_ui/NRQuotedMessage.h"

using pf::gfx::Rect;

namespace {

std::shared_ptr<NRLogicService> profileFacade() { return NRLogicService::shareService(); }

}  // namespace

// Building is a second step because build() calls shared_from_this(), which needs a shared_ptr
// that already owns the page; inside the constructor there is none.
std::shared_ptr<NRPersonalProfileRootController> NRPersonalProfileRootController::initWithFrame(
    const Rect& frame, std::int32_t pageType, const std::shared_ptr<NRContainerViewDelegate>& delegate) {
  auto page = std::make_shared<NRPersonalProfileRootController>(frame, pageType, delegate);
  page->build();
  return page;
}

NRPersonalProfileRootController::NRPersonalProfileRootController(
    const Rect& frame, std::int32_t pageType, const std::shared_ptr<NRContainerViewDelegate>& delegate)
    : NRContainerView(frame, pageType, delegate) {}

NRPersonalProfileRootController::~NRPersonalProfileRootController() {
  // Removes in one call the observers that build() added, since all of them were registered under
  // this same address.
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
  // The table exists only once build() has run. It is detached from its adapters here in case
  // something else still holds it.
  if (tableView_) {
    tableView_->setNrDelegate(nullptr);
    tableView_->setTableViewDataSource(nullptr);
  }
  auto facade = profileFacade();
  if (managerConfig_) facade->broadcastManagerUnregisterService(managerConfig_);
  // The managers hold their delegates weakly; a removal drops the expired
  // entries, this page's among them.
  const pf::core::ObjectRef self(pf::core::ObjectRef(), static_cast<pf::core::Object*>(this));
  // These references carry the page's address without owning it. shared_from_this() cannot serve
  // here, because the last owner is already gone when the destructor runs.
  facade->collectManagerRemoveDelegate(NRCollectionDelegateRef(NRCollectionDelegateRef(), this));
  // currentUn_ must be the id the page was added under in build(), so it must not change during
  // the page's life.
  facade->followManagerRemoveDelegate(self, currentUn_);
  facade->listenManagerRemoveDelegate(self, currentUn_);
}

void NRPersonalProfileRootController::registerWithPageFactory() {
  NRPageFactory::registerContentPage(kNRPageTypeOwnProfile,
                                     [](const Rect& frame, std::int32_t pageType,
                                        const std::shared_ptr<NRContainerViewDelegate>& delegate,
                                        int) -> std::shared_ptr<NRContainerView> {
                                       return initWithFrame(frame, pageType, delegate);
                                     });
}

// Sets the page up in an order that matters: the heads come first because the table's frame and
// the adapters' bar are taken from them, the service registration comes before the adapters that
// use it, and the first list is chosen last, as that already starts a request.
void NRPersonalProfileRootController::build() {
  auto self = std::static_pointer_cast<NRPersonalProfileRootController>(shared_from_this());
  // The observers hold the page weakly. A strong reference would keep it alive through its own
  // observers, and the destructor that removes them would not run.
  std::weak_ptr<NRPersonalProfileRootController> weak = self;
  auto& center = pf::core::NotificationCenter::defaultCenter();
  const void* key = this;
  center.addObserver(key, kRightRemoved, [weak](const pf::core::Notification&) {
    if (auto page = weak.lock()) page->rightViewRemoved();
  });
  center.addObserver(key, kClearPreSelectedState, [weak](const pf::core::Notification& n) {
    if (auto page = weak.lock()) page->changeSelectedState(n);
  });
  // Starting from no list makes the switchList(kPosts) below a real change; otherwise it would be
  // taken for a second tap on the list shown.
  curShowType_ = kNone;
  setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth | pf::ui::kAutoresizingFlexibleHeight);
  const Rect f = frame();
  const double w = f.size.width;

  topHeadView_ = NRProfileTopHeadView::initWithFrame(Rect(0, 0, w, NRProfileTopHeadView::kHeight));
  addSubview(topHeadView_);
  wrapHeadView_ = NRWrapHeadView::initWithFrame(Rect(0, 0, w, f.size.height), self);
  // Kept as the old height for onSizeChanged, which moves the scroll position by the difference.
  wrapHeadHeight_ = wrapHeadView_->frame().size.height;
  wrapHeadView_->startRefresh();

  // Read once and used for every registration, so the managers and the adapters work on the same
  // account.
  currentUn_ = NRConfig::unOfCurrentUser();
  auto facade = profileFacade();
  const std::string serviceName = facade->broadcastManagerSreviceName("ServiceName-" + currentUn_.value_or(""), 1);
  managerConfig_ = std::make_shared<NRManagerConfig>(serviceName, pf::core::Value(std::int32_t{1}),
                                                     std::static_pointer_cast<pf::core::Object>(self));
  // The same configuration object is kept for unregistering in the destructor and is given to the
  // posts adapter, which takes the service name from it.
  facade->broadcastManagerRegisterService(managerConfig_);
  facade->collectManagerAddDelegate(self);
  center.addObserver(key, kFavoriteMessageDidChange, [weak](const pf::core::Notification& n) {
    if (auto page = weak.lock()) page->onFavoriteMessageDidChange(n);
  });
  center.addObserver(key, kMsgDeleteCommonNotification, [weak](const pf::core::Notification&) {
    if (auto page = weak.lock()) page->onMessageDeleted();
  });
  // A post of the user's that the service has just taken (it is stored by now).
  for (const char* sent : {kNotificationForAddForgedMsg, kNotificationForAddForgedWQMsg}) {
    center.addObserver(key, sent, [weak](const pf::core::Notification&) {
      if (auto page = weak.lock()) page->onOwnPostSent();
    });
  }
  facade->followManagerSetCurrentAccountId(currentUn_);
  facade->followManagerAddDelegate(self, currentUn_);
  facade->listenManagerAddDelegate(self, currentUn_);

  const auto msgType = static_cast<std::uint8_t>(pageType());
  // Takes its frame from the top head made above, so it has to come after it.
  tableView_ = NRBasePageView::initWithFrame(getCurClientRect(), pageType(), msgType, 4);
  tableView_->setContainerView(self);
  tableView_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth | pf::ui::kAutoresizingFlexibleHeight);
  tableView_->setTableViewBackgroundColor(pf::gfx::Color::clear());
  tableView_->setCaptureScrollFlag(true);

  broadcastAdapter_ = NRPersonalBroadcastAdapter::initWithMsgType(msgType, self, currentUn_, managerConfig_);
  faovriteAdapter_ = NRPersonalFavoriteAdapter::initWithMsgType(msgType, self);
  // The last argument picks the manager: 1 reads the listen manager's list, 0 the follow
  // manager's.
  listenAdapter_ = NRFriendsAdapter::initWithMsgType(msgType, self, currentUn_, 1);
  followAdapter_ = NRFriendsAdapter::initWithMsgType(msgType, self, currentUn_, 0);
  // One bar serves all four adapters. That works because the table has one of them as its data
  // source at a time.
  const std::shared_ptr<pf::ui::View> bar = wrapHeadView_->staticView();
  broadcastAdapter_->setSectionHeadView(bar);
  faovriteAdapter_->setSectionHeadView(bar);
  listenAdapter_->setSectionHeadView(bar);
  followAdapter_->setSectionHeadView(bar);

  addSubview(tableView_);
  // Needs the table and the four adapters, because it attaches one of them and starts its first
  // load.
  switchList(kPosts);
  updateHeadHeight();
  tableView_->reloadData();
}

// Adds the heights of both heads and of the counter bar, and rounds down. Heights of 44, 200.5 and
// 50, for example, add up to 294.5 and give 294. Must be called again whenever the wrap head
// changes its size.
void NRPersonalProfileRootController::updateHeadHeight() {
  tableView_->setHeadViewHeight(static_cast<int>(std::floor(
      topHeadView_->frame().size.height + wrapHeadView_->frame().size.height + NRProfileStaticView::kHeight)));
}

// The area below the top head, as wide as the page. The height depends on the orientation and not
// on the page's frame: with a head 44 high it is 1004 - 44 = 960 in portrait and 748 - 44 = 704 in
// landscape. Without a head yet, the head's standard height is used.
Rect NRPersonalProfileRootController::getCurClientRect() const {
  const double top = std::floor(topHeadView_ ? topHeadView_->bounds().size.height : NRProfileTopHeadView::kHeight);
  const bool portrait = pf::ui::isPortrait(pf::ui::Application::sharedApplication().statusBarOrientation());
  return Rect(0, top, frame().size.width, (portrait ? 1004 : 748) - top);
}

void NRPersonalProfileRootController::viewWillLoad() {
  // The page shown: the head's record and the favourites' total are asked
  // again (both may have moved in another client of the account).
  wrapHeadView_->startRefresh();
  wrapHeadView_->refreshFavouritesCount();
  // The list shown, whose last load failed (the service was away), too.
  if (tableView_->refreshIfLastLoadFailed()) listAskedWithRecord_ = curShowType_;
}

void NRPersonalProfileRootController::initLocalData() { tableView_->initLocalData(); }

void NRPersonalProfileRootController::willRotateToInterfaceOrientation(int orientation) {
  // listAskedWithRecord_ notes that the list is already being fetched, so that a record arriving
  // with a changed count does not fetch it a second time. It is set just when a retry really
  // starts.
  if (tableView_->refreshIfLastLoadFailed()) listAskedWithRecord_ = curShowType_;
  tableView_->willRotateToInterfaceOrientation(orientation);
}

// Scrolls back to where the counter bar meets the top, if the table was further down. With a wrap
// head 200 high, an offset of 500 becomes 200 and one of 150 stays. The x value comes from
// curOffset_, so callers store the offset first.
void NRPersonalProfileRootController::keepCounterBarAtTop() {
  const double wrapHeight = wrapHeadView_->frame().size.height;
  if (tableView_->getContentOffset().y > wrapHeight) tableView_->setContentOffset({curOffset_.x, wrapHeight}, false);
}

void NRPersonalProfileRootController::startRefresh() {
  curOffset_ = tableView_->getContentOffset();
  wrapHeadHeight_ = wrapHeadView_->frame().size.height;
  wrapHeadView_->startRefresh();
  tableView_->startRefresh();
  // The shown favourites bring their count with the first page asked for above, so it is asked
  // separately just for the other lists.
  if (curShowType_ != kFavorites) wrapHeadView_->refreshFavouritesCount();
  // Record and list were asked together, so a count that moved needs no further fetch of the list.
  listAskedWithRecord_ = curShowType_;
  keepCounterBarAtTop();
}

// The followers list comes from the follow manager's adapter and the followed accounts from the
// listen manager's. A type outside the four, such as kNone, has no adapter, and callers must allow
// for null.
std::shared_ptr<NRBasePageViewAdapter> NRPersonalProfileRootController::adapterOf(std::int32_t type) const {
  switch (type) {
    case kPosts: return broadcastAdapter_;
    case kFavorites: return faovriteAdapter_;
    case kFollowers: return followAdapter_;
    case kFollowed: return listenAdapter_;
    default: return nullptr;
  }
}

void NRPersonalProfileRootController::switchList(std::int32_t type) {
  if (type == curShowType_) {
    // The shown list's counter tapped again: a list whose last load failed
    // (the service was away) is asked again; a loaded one waits for its count.
    if (tableView_->refreshIfLastLoadFailed()) listAskedWithRecord_ = curShowType_;
    return;
  }
  // Set before anything is asked, because refreshList picks the adapter by it and the managers'
  // callbacks use it to decide whether an answer still matters.
  curShowType_ = type;
  curOffset_ = tableView_->getContentOffset();
  tableView_->resetToDefault();
  tableView_->setCaptureScrollFlag(true);
  // The list being left may still be loading, and its answer will be dropped by its callback. Its
  // refresh is therefore ended here, before the new list starts one.
  tableView_->setIsRefresh(false);
  refreshList();
  keepCounterBarAtTop();
}

void NRPersonalProfileRootController::refreshList() {
  auto adapter = adapterOf(curShowType_);
  if (!adapter) return;
  // The adapter has to be in place before the refresh starts, since it is the one that sends the
  // request for its list.
  tableView_->setNrDelegate(adapter);
  tableView_->setTableViewDataSource(adapter);
  tableView_->startRefresh();
  listAskedWithRecord_ = curShowType_;
  // Keeps the top head above the table, which was added to the page after it.
  bringSubviewToFront(topHeadView_);
}

// ---- Wrap head -------------------------------------------------------------

void NRPersonalProfileRootController::onAccountInfoReached(const std::shared_ptr<NRDataAccount>& account) {
  // A null account is handed on as well, and the table still gets its header; the check for null
  // comes further down.
  topHeadView_->setAccount(account);
  tableView_->setTableViewHeader(wrapHeadView_);
  tableView_->reloadData();
  // A head refreshed alone (a tap on the shown list's button, the page shown
  // again, new followers) whose count of the list shown moved: the list
  // changed elsewhere (a post made or deleted, an account followed or left),
  // and it is fetched again so that it matches its count.
  const std::int32_t asked = std::exchange(listAskedWithRecord_, kNone);
  // The mark was taken and cleared above, so an answer without an account uses it up too.
  if (!account) return;
  // Favourites are missing on purpose: their count comes with their own first page, not through
  // this comparison.
  const std::pair<std::int32_t, std::int32_t> counts[] = {
      {kPosts, account->postAmount()}, {kFollowers, account->followerAmount()}, {kFollowed, account->followingAmount()}};
  bool moved = false;
  for (const auto& [type, amount] : counts) {
    auto last = lastAmounts_.find(type);
    // Only the shown list can ask for a fetch, and a first count has nothing to compare with. With
    // posts shown, 10 followed by 12 counts as moved; the same change in followers is just stored.
    if (type == curShowType_ && last != lastAmounts_.end() && last->second != amount) moved = true;
    lastAmounts_[type] = amount;
  }
  // If the list was asked along with this record, its fresh rows are already on the way.
  if (moved && asked != curShowType_) tableView_->startRefresh();
}

void NRPersonalProfileRootController::onFaceImageUpdated(const std::shared_ptr<pf::gfx::Image>& image) {
  topHeadView_->setFaceIcon(image);
}

void NRPersonalProfileRootController::onSizeChanged(bool animated) {
  // The table is given the resized head again, and the total height is worked out anew from it.
  tableView_->setTableViewHeader(wrapHeadView_);
  updateHeadHeight();
  if (animated) {
    std::weak_ptr<NRPersonalProfileRootController> weak =
        std::static_pointer_cast<NRPersonalProfileRootController>(shared_from_this());
    pf::ui::View::animateWithDuration(0.3, [weak] {
      // The frame is computed when the block runs, and the page may be gone by then, hence the
      // weak reference.
      if (auto page = weak.lock()) page->tableView_->setFrame(page->getCurClientRect());
    });
  } else {
    tableView_->setFrame(getCurClientRect());
  }
  const double newHeight = wrapHeadView_->frame().size.height;
  const pf::gfx::Point offset = tableView_->getContentOffset();
  // Keeps the same rows in view when the head above them grows or shrinks. From 200 to 260, an
  // offset of 350 becomes 410, while one of 100 still lies within the head and stays. The old
  // height is overwritten only after this.
  if (offset.y > wrapHeadHeight_) tableView_->setContentOffset({offset.x, offset.y + (newHeight - wrapHeadHeight_)}, false);
  wrapHeadHeight_ = newHeight;
  tableView_->reloadData();
}

// The record is asked on each tap, even when posts are shown already. In that case switchList
// loads nothing unless the last load failed, and a moved count in the record brings the new rows.
void NRPersonalProfileRootController::onStaticViewBroadCastClicked(pf::ui::Control&) {
  wrapHeadView_->startRefresh();
  switchList(kPosts);
}

void NRPersonalProfileRootController::onStaticViewFavoriteClicked(pf::ui::Control&) {
  wrapHeadView_->startRefresh();
  // The favourites' count comes with their first page: tapped again while
  // shown, the page is asked again, and count and list follow a message
  // kept or un-kept elsewhere.
  if (curShowType_ == kFavorites) {
    tableView_->startRefresh();
    return;
  }
  switchList(kFavorites);
}

void NRPersonalProfileRootController::onStaticViewFollowClicked(pf::ui::Control&) {
  wrapHeadView_->startRefresh();
  switchList(kFollowers);
}

void NRPersonalProfileRootController::onStaticViewListenClicked(pf::ui::Control&) {
  wrapHeadView_->startRefresh();
  switchList(kFollowed);
}

void NRPersonalProfileRootController::onStaticViewMicroAlbumClicked(pf::ui::Control&) {
  // The album is opened directly by the top page and does not pass through send(); without a top
  // page the tap has no effect.
  if (auto page = NRBaseUIViewController::topPage()) page->showPhotoAlbum(wrapHeadView_->dataAccount(), currentUn_);
}

// ---- List managers -----------------------------------------------------------

void NRPersonalProfileRootController::failureTip() {
  auto tips = NRTipsView::shareInstance();
  tips->showLoadFailedTips(nrprofile::localized("str_net_error_retry"));
}

void NRPersonalProfileRootController::broadcastManagerDidRefreshMsgList(bool hasNext, std::int32_t retCount,
                                                                        const std::string&) {
  // The table is shared by four lists, so finishing it with another list's answer would end the
  // wrong refresh. The same test opens the other list callbacks.
  if (curShowType_ != kPosts) return;
  tableView_->refreshDataFinish(hasNext, 0, retCount, nullptr);
}

void NRPersonalProfileRootController::broadcastManagerDidLoadMsgList(bool hasNext, std::int32_t retCount,
                                                                     const NROptString&) {
  if (curShowType_ != kPosts) return;
  tableView_->getMoreDataFinish(hasNext, 0, retCount, nullptr);
}

void NRPersonalProfileRootController::broadcastManagerDidFailedLoadList(const std::string&, std::int32_t errCode) {
  if (curShowType_ != kPosts) return;
  // The failure ends the refresh with the error code and still reports more data, so a failed load
  // is not taken for the end of the list.
  tableView_->refreshDataFinish(true, errCode, 0, nullptr);
  tableView_->onRefreshFinishWithError();
}

void NRPersonalProfileRootController::collectManagerDidLoadHomePageData(bool hasMore) {
  if (curShowType_ != kFavorites) return;
  // The collect manager gives no number of new rows, so 0 is passed, as for the two account lists.
  tableView_->refreshDataFinish(hasMore, 0, 0, nullptr);
}

void NRPersonalProfileRootController::collectManagerDidLoadNextPageData(bool hasMore) {
  if (curShowType_ != kFavorites) return;
  tableView_->getMoreDataFinish(hasMore, 0, 0, nullptr);
}

void NRPersonalProfileRootController::collectManagerDidFailedLoadHomePageData(std::int32_t) {
  if (curShowType_ != kFavorites) return;
  // The manager's own error code is ignored and a fixed one passed, which marks the load as failed
  // for the table.
  tableView_->refreshDataFinish(true, -10001, 0, nullptr);
  tableView_->onRefreshFinishWithError();
  failureTip();
}

void NRPersonalProfileRootController::collectManagerDidFailedLoadNextPageData(std::int32_t) {
  // A failed next page ends the load-more; the rows shown stay.
  if (curShowType_ != kFavorites) return;
  tableView_->getMoreDataFinish(true, -10001, 0, nullptr);
  failureTip();
}

void NRPersonalProfileRootController::followManagerDidRefreshFollowList(bool hasNext, const std::string&) {
  if (curShowType_ != kFollowers) return;
  tableView_->refreshDataFinish(hasNext, 0, 0, nullptr);
  // Reached when the first page of followers has arrived while that list is shown. A further page
  // or a failure leaves these values alone.
  profileFacade()->setUnReadHome(-1, -1, -1, 0);
}

void NRPersonalProfileRootController::followManagerDidLoadFollowList(bool hasNext, const std::string&) {
  if (curShowType_ != kFollowers) return;
  tableView_->getMoreDataFinish(hasNext, 0, 0, nullptr);
}

void NRPersonalProfileRootController::followManagerDidFailedGetList(const std::string&, std::int32_t errCode) {
  if (curShowType_ != kFollowers) return;
  tableView_->refreshDataFinish(true, errCode, 0, nullptr);
  tableView_->onRefreshFinishWithError();
  failureTip();
}

// An account followed or left (from its profile, opened from here or
// elsewhere): the 收听 counter takes the record's new count. The list itself
// follows the listen manager.
void NRPersonalProfileRootController::followManagerDidFollowUser(const std::string&, std::int8_t, bool isSuccess) {
  // Not tied to the list shown, since the counters stand above all four. The list is not marked as
  // asked, so if the followed accounts are shown and their count moved, they are fetched again.
  if (isSuccess) wrapHeadView_->startRefresh();
}

void NRPersonalProfileRootController::listenManagerDidRefreshListenList(bool hasNext, const std::string&) {
  if (curShowType_ != kFollowed) return;
  tableView_->refreshDataFinish(hasNext, 0, 0, nullptr);
}

void NRPersonalProfileRootController::listenManagerDidLoadListenList(bool hasNext, const std::string&) {
  if (curShowType_ != kFollowed) return;
  tableView_->getMoreDataFinish(hasNext, 0, 0, nullptr);
}

void NRPersonalProfileRootController::listenManagerDidFailedLoadListenList(const std::string&, std::int32_t errCode) {
  if (curShowType_ != kFollowed) return;
  // Ends the refresh before the tip is shown, so the table is not left waiting for an answer that
  // has already failed.
  tableView_->refreshDataFinish(true, errCode, 0, nullptr);
  tableView_->onRefreshFinishWithError();
  failureTip();
}

// ---- Taps --------------------------------------------------------------------

std::uint64_t NRPersonalProfileRootController::answeredOperations() const {
  // accountSelected is not among these because NRFriendsAdapter calls it without asking first.
  return kItemSelected | kRefItemSelected | kRefItemDeSelected | kCloseRight | kImageClicked | kVideoImageClicked |
         kNickClicked | kShareAlbumClicked;
}

void NRPersonalProfileRootController::send(const std::shared_ptr<NRClickItem>& item) {
  // With no delegate left the item is simply dropped.
  if (auto d = delegate()) d->OnItemClick(item);
}

void NRPersonalProfileRootController::itemSelected(const Record& record) {
  // Messages exist in two of the four lists, so a selection that arrives after a switch to an
  // account list is ignored.
  if (!record || (curShowType_ != kPosts && curShowType_ != kFavorites)) return;
  auto item = std::make_shared<NRClickTweeter>(NRClickItemTypeTweeter);
  item->setMsgRecord(record);
  if (curShowType_ == kFavorites) {
    for (const auto& kept : profileFacade()->collectManagerGetCollectsList()) {
      // Messages are matched by id, because the record passed in need not be the same object as
      // the one in the favourites. For a message opened from the posts, this mark is not set at
      // all.
      if (kept && kept->msgId() == record->msgId()) {
        item->setIsKept(true);
        break;
      }
    }
  }
  send(item);
}

void NRPersonalProfileRootController::accountSelected(const std::shared_ptr<NRDataSimpleAccount>& account) {
  // The counterpart of the test in itemSelected: accounts are accepted while one of the two
  // account lists is shown.
  if (!account || (curShowType_ != kFollowers && curShowType_ != kFollowed)) return;
  auto item = std::make_shared<NRClickUserInfo>(NRClickItemTypeUserInfo);
  item->setAccountRecord(account);
  send(item);
}

void NRPersonalProfileRootController::refItemSelected(const Record& record,
                                                      const std::shared_ptr<pf::ui::TableViewCell>& cell) {
  // Both answers must be yes before anything changes, so a refused tap keeps the current
  // selection.
  if (!tableView_->canResponseSeclected() || !tableView_->canItemSeclected()) return;
  tableView_->deselectCurSeclectedRow();
  // The old row is deselected before the quoted message opens. When there is no quoted message to
  // open, the adapter is still told of the tap below.
  if (auto quoted = quotedMessageWithoutAuthor(record)) itemSelected(quoted);
  // Every type other than posts falls to the favourites adapter, so this relies on quoted messages
  // being tapped in those two lists.
  std::shared_ptr<NRBasePageViewAdapter> adapter =
      curShowType_ == kPosts ? std::static_pointer_cast<NRBasePageViewAdapter>(broadcastAdapter_)
                             : std::static_pointer_cast<NRBasePageViewAdapter>(faovriteAdapter_);
  if (adapter->answers(NRBasePageViewDelegate::kDidSelectedRefMsg))
    adapter->didSelectedRefMsg(record, std::dynamic_pointer_cast<BaseTimelineCell>(cell));
}

void NRPersonalProfileRootController::refItemDeSelected(const Record&, const std::shared_ptr<pf::ui::TableViewCell>&) {
  CloseRight();
}

void NRPersonalProfileRootController::CloseRight() {
  if (auto d = delegate()) d->CloseRight();
}

void NRPersonalProfileRootController::imageClicked(const Record& record, const OptText& imageUrl,
                                                   const std::shared_ptr<const pf::gfx::Image>& defaultImage) {
  auto item = std::make_shared<NRClickPicture>(NRClickItemTypePicture);
  item->setMsgRecord(record);
  item->setPicUrl(imageUrl);
  // The image already on screen is wrapped and sent along, so the receiver has it next to the
  // address of the picture.
  item->setDefaultImage(std::make_shared<NRImageObject>(defaultImage));
  send(item);
}

void NRPersonalProfileRootController::videoImageClicked(const Record& record, const OptText& urlString) {
  auto item = std::make_shared<NRClickVideo>(NRClickItemTypeVideo);
  item->setMsgRecord(record);
  item->setVideoUrl(urlString);
  send(item);
}

void NRPersonalProfileRootController::nickClicked(const Record& record, const OptText&, const OptText&) {
  // The account is read from the record, so there is nothing to open without one. The two texts
  // passed in are not used.
  if (!record) return;
  auto item = std::make_shared<NRClickUserInfo>(NRClickItemTypeUserInfo);
  item->setAccountRecord(record->account());
  send(item);
}

void NRPersonalProfileRootController::shareAlbumClicked(const std::shared_ptr<NRDataAccount>& account,
                                                        const OptText& accountId) {
  auto item = std::make_shared<NRClickAlbum>(NRClickItemTypeAlbum);
  item->setAccount(account);
  item->setAccountId(accountId);
  send(item);
}

// ---- Notifications -----------------------------------------------------------

void NRPersonalProfileRootController::clearSelectedState(const std::shared_ptr<NRBasePageViewAdapter>& adapter) {
  // adapterOf gives null for a type it does not know, so null is accepted here.
  if (!adapter) return;
  // Each operation is asked about before it is called, as the adapters differ: the account lists
  // answer for the selected id but do not name the quoted message.
  if (adapter->answers(NRBasePageViewDelegate::kClearSelectedItemId)) adapter->clearSelectedItemId();
  if (adapter->answers(NRBasePageViewDelegate::kClearSelectedRefMsgRecord)) adapter->clearSelectedRefMsgRecord();
}

// Clears the selection in every list except the one that sent the notification. The sender is
// compared by address and never used otherwise, and both sides are turned into the same base type
// first. If the sender is null or not one of the four adapters, all four are cleared.
void NRPersonalProfileRootController::changeSelectedState(const pf::core::Notification& n) {
  const auto* sender = n.object.objectAs<pf::core::Object>().get();
  for (std::int32_t type : {kPosts, kFavorites, kFollowers, kFollowed}) {
    auto adapter = adapterOf(type);
    if (static_cast<const pf::core::Object*>(adapter.get()) != sender) clearSelectedState(adapter);
  }
}

void NRPersonalProfileRootController::rightViewRemoved() {
  // No list is spared here, because with the right view gone no row has its content open any more.
  for (std::int32_t type : {kPosts, kFavorites, kFollowers, kFollowed}) clearSelectedState(adapterOf(type));
}

// A message deleted (one of the user's posts, from this page or elsewhere):
// the posts list has dropped it already, the record brings the new count.
void NRPersonalProfileRootController::onMessageDeleted() {
  // Marked before the record is asked: when the count then drops from 10 to 9, the posts are not
  // fetched again for a row they have already lost.
  if (curShowType_ == kPosts) listAskedWithRecord_ = kPosts;
  wrapHeadView_->startRefresh();
}

// A post sent while the page shows: its count, and the posts when they are
// shown, are fetched again, whatever the page asked before the post was
// stored.
void NRPersonalProfileRootController::onOwnPostSent() {
  // With another list shown, the new post count is just stored, and the posts are fetched when the
  // user switches to them.
  if (curShowType_ == kPosts) startRefresh();
  else wrapHeadView_->startRefresh();
}

void NRPersonalProfileRootController::onFavoriteMessageDidChange(const pf::core::Notification& n) {
  // Nothing is done for a hidden favourites list, since switching to it starts a refresh anyway.
  if (curShowType_ != kFavorites) return;
  // The notification must carry the message id as an integer; a post with any other kind of object
  // is ignored.
  if (n.object.kind() != pf::core::Value::Kind::Integer) return;
  // The table is reloaded when the manager reports that it removed the message, so an id that was
  // not in the list causes no redraw.
  if (profileFacade()->collectManagerRemoveCollectMsg(n.object.toInt64())) tableView_->reloadData();
}
