/*
 * Ties one message list to the logic service and to the container that opens what is tapped. A
 * view registers itself with the facade as engine delegate under its message type and account, and
 * an adapter feeds the rows to the page view. Answers from the service come back through the
 * engine callbacks, which pass them to the page view and update the unread counts. Taps become
 * click items that go to the container. The factories must be used, since initBase does the
 * wiring, and a later change of page type has to undo the old registration before making the new
 * one.
 */
#include "timeline_ui/NRTimelineView.h"

#include <optional>
#include <string>

#include "app_shell/NRTipsView.h"
#include "app_shell_ui/NRPushBannerInsideJumpViewController.h"
#include "foundation/AccountIds.h"
#include "foundation/AccountRecords.h"
#include "foundation/MessageRecords.h"
#include "foundation/NRConfig.h"
#include "foundation/PlaceTopicListRecords.h"
#include "logic/NRLoginManager.h"
#include "logic_facade/NRLogicService.h"
#include "pf/core/Bundle.h"
#include "pf/core/NotificationCenter.h"
#include "storage/NRUnityCacheManager.h"
#include "richtext/NRClickItem.h"
#include "richtext/NRElement.h"
#include "timeline_ui/BaseTimelineCell.h"
#include "timeline_ui/NRBasePageView.h"
#include "timeline_ui/NRBasePageViewAdapter.h"
#include "timeline_ui/NRQuotedMessage.h"

using pf::gfx::Rect;

namespace {
using nrfacade::facade;
using pf::core::localized;
constexpr std::int32_t kNoNetwork = -10001;

// The account whose home list the page caches hold as the service last
// answered it. Until a refresh the list shows what was stored in an earlier
// run or when the account was left: the user's own posts of that time may be
// missing from it, and a new post would be put on top of it with a gap below.
// Every login forgets it, and so does a home list made for another account:
// an account change (also one through the account list, which sends no
// login) loads the page caches again from what was stored.
std::optional<std::string>& freshHomeListAccount() {
  static std::optional<std::string> fresh;
  return fresh;
}

// The address of the static serves as the observer key. Removing before adding keeps a single
// registration however many home lists are made, and as the callback captures no view it may
// outlive them all.
void forgetFreshHomeListAtLogin() {
  auto& centre = pf::core::NotificationCenter::defaultCenter();
  auto* owner = &freshHomeListAccount();
  centre.removeObserver(static_cast<const void*>(owner), kNotificationForLogout);
  centre.addObserver(static_cast<const void*>(owner), kNotificationForLogout,
                     [](const pf::core::Notification&) { freshHomeListAccount().reset(); });
}
}  // namespace

NRTimelineView::NRTimelineView(const Rect& frame, int pageType, const std::shared_ptr<NRContainerViewDelegate>& delegate)
    : NRContainerView(frame, pageType, delegate) {}

// clearEngineDelegate can't be used here: it needs shared_from_this, which throws once the last
// owner is gone. The page view is cut loose from its data source and delegate, in case something
// else still holds it.
NRTimelineView::~NRTimelineView() {
  stopObserving();
  // The engine forgets this delegate (the facade compares it by identity).
  auto& messages = *facade();
  messages.cleanupMemCacheForEngine(msgTypeParam_, hostId_);
  if (pageView_) {
    pageView_->setTableViewDataSource(nullptr);
    pageView_->setNrDelegate(nullptr);
  }
}

// Wiring waits until make_shared has returned, because initBase calls shared_from_this, which
// works only when a shared_ptr already owns the view.
std::shared_ptr<NRTimelineView> NRTimelineView::initWithFrame(const Rect& frame, int pageType,
                                                              const std::shared_ptr<NRContainerViewDelegate>& delegate,
                                                              std::uint8_t msgType, std::uint8_t contentType,
                                                              std::uint8_t subType) {
  auto view = std::make_shared<NRTimelineView>(frame, pageType, delegate);
  view->initBase(pageType, msgType, contentType, subType, 0);
  return view;
}

// A group's list has a fixed message type of 11 and is told apart by its group id alone.
std::shared_ptr<NRTimelineView> NRTimelineView::initWithFrame(const Rect& frame, int pageType,
                                                              const std::shared_ptr<NRContainerViewDelegate>& delegate,
                                                              std::int64_t groupID) {
  auto view = std::make_shared<NRTimelineView>(frame, pageType, delegate);
  view->initBase(pageType, 11, 0, 0, groupID);
  return view;
}

// Here subType stands before the delegate and msgType comes last. Both are the same integer type,
// so swapped arguments would compile unnoticed.
std::shared_ptr<NRTimelineView> NRTimelineView::initWithFrame(const Rect& frame, int pageType, std::uint8_t subType,
                                                              const std::shared_ptr<NRContainerViewDelegate>& delegate,
                                                              std::uint8_t msgType) {
  auto view = std::make_shared<NRTimelineView>(frame, pageType, delegate);
  view->initBase(pageType, msgType, 0, subType, 0);
  return view;
}

// Shares ownership of this very view, so the pointer given when registering and the one given when
// clearing name the same object.
std::shared_ptr<NRMessageEngineDelegate> NRTimelineView::engineDelegate() {
  return std::static_pointer_cast<NRTimelineView>(shared_from_this());
}

// Reads the type fields and the group id, so these must be assigned first. It also rebuilds
// msgTypeParam_, the key used for the engine calls: registering has to come after this, and
// clearing an old registration before it.
void NRTimelineView::makeAdapter() {
  auto self = std::static_pointer_cast<NRTimelineView>(shared_from_this());
  pageAdapter_ = NRBasePageViewAdapter::initWithMsgType(msgType_, self);
  pageAdapter_->setGroupID(groupID_);
  msgTypeParam_ = MsgTypeParam{msgType_, msgContentType_, msgSubType_, groupID_};
  pageAdapter_->setMsgTypeParam(msgTypeParam_);
}

// Runs once, straight after construction. The type fields come first because makeAdapter reads
// them, and the adapter is attached to the page view before local data is loaded, since the rows
// come through it.
void NRTimelineView::initBase(int pageType, std::uint8_t msgType, std::uint8_t contentType, std::uint8_t subType,
                              std::int64_t groupID) {
  const auto current = NRConfig::unOfCurrentUser();
  // Without a signed-in user hostId_ stays unset. It is fixed here for the life of the view, which
  // lets refreshDataFinish notice a later change of account.
  if (current && !current->empty()) hostId_ = current;
  pagetype_ = pageType;
  msgType_ = msgType;
  msgContentType_ = contentType;
  msgSubType_ = subType;
  groupID_ = groupID;
  makeAdapter();
  setEngineDelegate();
  const Rect f = frame();
  pageView_ = NRBasePageView::initWithFrame(Rect(0, 0, f.size.width, f.size.height), pageType, msgType, kTipType);
  pageView_->setContainerView(std::static_pointer_cast<pf::ui::View>(shared_from_this()));
  pageView_->setGroupID(groupID_);
  pageView_->setNrDelegate(pageAdapter_);
  pageView_->setTableViewBackgroundColor(pf::gfx::Color::clear());
  pageView_->setIsCaptureScrollForTimeline(true);
  pageView_->setTableViewDataSource(pageAdapter_);
  pageView_->initLocalData();
  // A stored home list (an empty one refreshes by itself) is shown at once
  // and brought up to date once per login or change of account.
  if (isPlainHomeList()) {
    forgetFreshHomeListAtLogin();
    // If the mark names account A, another home list for A shows its rows with no refresh from
    // here. One made for B clears the mark and refreshes when it has stored rows; a successful
    // answer then sets the mark to B.
    if (!nrids::sameAccountId(freshHomeListAccount(), hostId_)) {
      freshHomeListAccount().reset();
      if (pageAdapter_->getDataCountFromCore() > 0) pageView_->startRefresh();
    }
  }
  addSubview(pageView_);
  observe();
}

// Page type 2 also serves group lists, hence the test for no group. The sub type plays no part in
// the answer.
bool NRTimelineView::isPlainHomeList() const { return pagetype_ == 2 && groupID_ == 0 && msgContentType_ == 0; }

// The callbacks hold the view weakly: a strong pointer in the centre would keep the view alive,
// and its destructor, which removes the observers, would never run. They are registered under this
// view's address so that stopObserving can drop them together.
void NRTimelineView::observe() {
  auto& center = pf::core::NotificationCenter::defaultCenter();
  std::weak_ptr<NRTimelineView> weak = std::static_pointer_cast<NRTimelineView>(shared_from_this());
  center.addObserver(static_cast<const void*>(this), kMsgDeleteNotification, [weak](const pf::core::Notification&) {
    if (auto view = weak.lock(); view && view->pageView_) view->pageView_->reloadData();
  });
  center.addObserver(static_cast<const void*>(this), kBannerReadyNotification, [weak](const pf::core::Notification&) {
    if (auto view = weak.lock(); view && view->pageView_) view->pageView_->reloadData();
  });
  // A message's comment count changed (its comment page answered): its
  // row shows the new count.
  center.addObserver(static_cast<const void*>(this), kNotificationForMsgCountChanged,
                     [weak](const pf::core::Notification& n) {
                       // The notification's object carries the message id. The table is reloaded
                       // only when the adapter reports that it laid that message out again, so
                       // lists without the message do no work.
                       auto view = weak.lock();
                       if (view && view->pageView_ && view->pageAdapter_ &&
                           view->pageAdapter_->relayoutMsgId(n.object.toInt64()))
                         view->pageView_->reloadData();
                     });
}

// Removes what was registered under this view's address. The home list's login observer has a key
// of its own and stays.
void NRTimelineView::stopObserving() {
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
}

void NRTimelineView::setEngineDelegate() { facade()->setEngineDelegateV2(engineDelegate(), msgTypeParam_, hostId_); }

// Must run while msgTypeParam_ still holds the values the delegate was registered with; after
// makeAdapter it would address the new type and leave the old registration in place.
void NRTimelineView::clearEngineDelegate() {
  facade()->cleanupMemCacheForEngine(msgTypeParam_, hostId_);
  facade()->clearEngineByMsgTypeV2(msgTypeParam_, hostId_, engineDelegate());
}

// Turns an existing view into another kind of list, keeping its page view, group id and account.
// The order matters: observers stop and the data source is detached before the adapter goes, and
// the old engine registration is cleared before the type fields change. Only then are the new
// adapter and registration made, local data loaded and the observers added again.
void NRTimelineView::changeAdapterWithPageType(int pageType, std::uint8_t msgType, std::uint8_t subType) {
  stopObserving();
  pageView_->setTableViewDataSource(nullptr);
  pageAdapter_.reset();
  clearEngineDelegate();
  pagetype_ = pageType;
  msgType_ = msgType;
  msgSubType_ = subType;
  // No content type is passed in, so a filter left from the former page must not carry over.
  msgContentType_ = 0;
  makeAdapter();
  pageView_->setNrDelegate(pageAdapter_);
  pageView_->setTableViewDataSource(pageAdapter_);
  setEngineDelegate();
  pageView_->initLocalData();
  observe();
}

// Does nothing for lists without a group and for groups 3551 and 3552. The engine callbacks use it
// after an error, so that other group pages still redraw their rows.
void NRTimelineView::reloadGroupPage() {
  if (pagetype_ == 2 && groupID_ != 0 && groupID_ != 3551 && groupID_ != 3552) pageView_->reloadData();
}

// ---- Container hooks ------------------------------------------------------------

void NRTimelineView::startRefresh() {
  NRContainerView::startRefresh();
  pageView_->startRefresh();
}

void NRTimelineView::setisNeedsRefreshHint(bool need) { pageView_->setIsNeedsRefreshHint(need); }
void NRTimelineView::setHeadViewHeight(int height) { pageView_->setHeadViewHeight(height); }
void NRTimelineView::willRotateToInterfaceOrientation(int orientation) {
  pageView_->willRotateToInterfaceOrientation(orientation);
}
void NRTimelineView::setCaptureScrollFlag(bool) { pageView_->setCaptureScrollFlag(true); }
void NRTimelineView::viewWillLoad() { pageView_->shownAgain(); }

// A layout pass may come before initBase has made the page view, and then there is nothing to
// size.
void NRTimelineView::layoutSubviews() {
  if (!pageView_) return;
  pageView_->setFrame(bounds());
  pageView_->setNeedsLayout();
}

// ---- Engine delegate ---------------------------------------------------------------

void NRTimelineView::systemError(std::int32_t errCode) {
  // Error -10001 gets the network text that suggests a retry; every other code gets the general
  // loading error.
  const std::string text = localized(errCode == kNoNetwork ? "str_net_error_retry" : "str_data_load_error");
  auto tips = NRTipsView::shareInstance();
  tips->showLoadFailedTips(text);
  // Ends the refresh in the page view as well, as no normal finish is reported from here.
  pageView_->onRefreshFinishWithError();
  reloadGroupPage();
}

void NRTimelineView::refreshDataFinish(bool hasMore, std::int32_t errCode, std::int32_t retCount,
                                       const pf::core::ObjectRef& context) {
  // The page view is told first and for failures too, so that it can end its refresh. The steps
  // after the error check happen only on success: a failed refresh neither clears unread counts
  // nor marks the home list as fresh.
  pageView_->refreshDataFinish(hasMore, errCode, retCount, context);
  if (errCode != 0) {
    reloadGroupPage();
    return;
  }
  if (isPlainHomeList()) {
    // An answer can arrive after the user has changed account. If this view belongs to A and the
    // current user is now B, the mark is left alone, so A's late answer can't pass for B's fresh
    // list.
    if (nrids::sameAccountId(hostId_, NRConfig::unOfCurrentUser())) freshHomeListAccount() = hostId_;
    facade()->setUnReadHome(0, -1, -1, -1);
  } else if (pagetype_ == 3 && msgType_ == 2) {
    // The zero stands in the second place here and in the first for the home list, so each page
    // resets its own count. Other pages reset none.
    facade()->setUnReadHome(-1, 0, -1, -1);
  }
}

void NRTimelineView::getMoreDataFinish(bool hasMore, std::int32_t errCode, std::int32_t retCount,
                                       const pf::core::ObjectRef& context) {
  pageView_->getMoreDataFinish(hasMore, errCode, retCount, context);
}

void NRTimelineView::dataSourceNeedReload(std::int32_t offset) {
  // A row put on top (the user's own new post) keeps a reader who scrolled
  // down where he is; at the top of the list the new row is shown.
  const bool atTop = pageView_->getContentOffset().y <= 0;
  // The position was read before this reload, so it tells where the reader was. With an offset of
  // 80, a reader at y 200 is scrolled by 80 and one at y 0 is not; an offset of 0 never scrolls.
  pageView_->reloadData();
  if (offset != 0 && !atTop) pageView_->scrollWithOffset(offset, false);
}

// ---- Taps ---------------------------------------------------------------------------

std::uint64_t NRTimelineView::answeredOperations() const {
  // Names the taps this view handles. A handler added below needs its bit here too, or a caller
  // that asks first will pass it over.
  return kItemSelected | kItemCanSelect | kCloseRight | kRefItemSelected | kRefItemDeSelected | kPushbunnerClicked |
         kPushbunnerRemoved | kImageClicked | kImageClickedInWindow | kAudioImageClicked | kVideoImageClicked |
         kShareAlbumClicked | kNickClicked;
}

// The single way out for click items; without a container the tap is dropped.
void NRTimelineView::send(const std::shared_ptr<NRClickItem>& item) {
  if (auto container = delegate()) container->OnItemClick(item);
}

void NRTimelineView::itemSelected(const Record& record) {
  auto item = std::make_shared<NRClickTweeter>(NRClickItemTypeTweeter);
  item->setMsgRecord(record);
  // Tells the container that the message was opened from a page of type 3.
  item->setIsFromAtMe(pageType() == 3);
  send(item);
}

void NRTimelineView::CloseRight() {
  if (auto container = delegate()) container->CloseRight();
}

void NRTimelineView::refItemSelected(const Record& record, const std::shared_ptr<pf::ui::TableViewCell>& cell) {
  // Quote taps share the time guard of row taps. canResponseSeclected stores the time whenever it
  // accepts, so after a tap accepted at 10.0 seconds one at 10.3 is refused, whether on a row or a
  // quote. It must therefore be called just once per tap.
  if (!pageView_->canResponseSeclected() || !pageView_->canItemSeclected()) return;
  // The quoted message is about to take the open place, so the row selected before gives up its
  // highlight and its remembered id.
  pageView_->deselectCurSeclectedRow();
  // Opens the copy without the author's name, while the adapter below receives the full outer
  // record. When the record quotes nothing, no item is opened but the adapter is still told. A
  // cell of another class reaches it as null.
  if (auto quoted = quotedMessageWithoutAuthor(record)) itemSelected(quoted);
  if (pageAdapter_ && pageAdapter_->answers(NRBasePageViewDelegate::kDidSelectedRefMsg)) {
    pageAdapter_->didSelectedRefMsg(record, std::dynamic_pointer_cast<BaseTimelineCell>(cell));
  }
}

void NRTimelineView::refItemDeSelected(const Record&, const std::shared_ptr<pf::ui::TableViewCell>&) { CloseRight(); }

void NRTimelineView::PushbunnerClicked() {
  auto info = facade()->getCurrentCommonBannerInfo();
  if (!info) return;
  // The link is read before the banner may be marked expired, so that a
  // banner that disappears on its tap still opens its link once.
  const std::uint8_t linkType = info->linkType();
  const auto linkUrl = info->linkUrl();
  // A click mode other than 0 sends a banner item to the container and leaves the banner in place.
  // Mode 0 expires the banner and reloads the list so that its row goes away. The jump to the link
  // follows in both cases.
  if (info->clickMode() != 0) {
    send(std::make_shared<NRClickTimelineBanner>(NRClickItemTypeTimelineBanner));
  } else {
    facade()->makeCurrentCommonBannerExpired();
    pageView_->reloadData();
  }
  NRPushBannerInsideJumpViewController::sharedInstance()->jumpToViewByLinkType(linkType, linkUrl);
}

// Dismissing a banner expires it like a tap in mode 0, but opens no link.
void NRTimelineView::PushbunnerRemoved() {
  facade()->makeCurrentCommonBannerExpired();
  pageView_->reloadData();
}

void NRTimelineView::imageClicked(const Record& record, const OptText& imageUrl,
                                  const std::shared_ptr<const pf::gfx::Image>& defaultImage) {
  auto item = std::make_shared<NRClickPicture>(NRClickItemTypePicture);
  item->setMsgRecord(record);
  item->setPicUrl(imageUrl);
  // The image already on screen is optional; when there is none, the item goes out with only the
  // record and the address.
  if (defaultImage) item->setDefaultImage(std::make_shared<NRImageObject>(defaultImage));
  send(item);
}

// The tapped image's rectangle isn't needed by the click item, so both forms of the call lead to
// the same result.
void NRTimelineView::imageClicked(const Record& record, const OptText& imageUrl,
                                  const std::shared_ptr<const pf::gfx::Image>& defaultImage, const Rect&) {
  imageClicked(record, imageUrl, defaultImage);
}

void NRTimelineView::audioImageClicked(const Record& record, const OptText& urlString, const OptText& name,
                                       const OptText& author, const std::shared_ptr<pf::ui::View>& imageView) {
  auto item = std::make_shared<NRClickAudio>(NRClickItemTypeAudio);
  item->setMsgRecord(record);
  item->setAudioUrl(urlString);
  item->setImageView(imageView);
  item->setAudioName(name);
  item->setAudioAuthor(author);
  send(item);
}

void NRTimelineView::videoImageClicked(const Record& record, const OptText& urlString) {
  auto item = std::make_shared<NRClickVideo>(NRClickItemTypeVideo);
  item->setMsgRecord(record);
  item->setVideoUrl(urlString);
  send(item);
}

// An album is opened through an account and its id, so this item carries no message record.
void NRTimelineView::shareAlbumClicked(const std::shared_ptr<NRDataAccount>& account, const OptText& accountId) {
  auto item = std::make_shared<NRClickAlbum>(NRClickItemTypeAlbum);
  item->setAccount(account);
  item->setAccountId(accountId);
  send(item);
}

void NRTimelineView::nickClicked(const Record& record, const OptText&, const OptText&) {
  auto item = std::make_shared<NRClickUserInfo>(NRClickItemTypeUserInfo);
  // With no record the item is still sent, with a null account. The two text arguments are not
  // used: the account comes from the record alone.
  item->setAccountRecord(record ? record->account() : nullptr);
  send(item);
}
