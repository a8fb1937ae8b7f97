/*
 * Runs the profile page of one group: a head, a panel with details, and a table that switches
 * between members and messages. After creation the page registers with the managers, and
 * viewShouldLoad builds the views and opens the member tab. Switching tabs swaps the table's
 * adapter, and list answers count only while their tab is showing. The message tab also needs an
 * engine key taken from the group's details, so it waits for them and starts its list when they
 * arrive. The destructor gives the engine back for the group's timeline.
 */
#include "microgroups_ui/NRMicroGroupProfileRootView.h"

#include <cmath>

#include "app_shell/NRTipsView.h"
#include "app_shell/YLNavigationCtrView.h"
#include "app_shell_ui/NRDetailRequest.h"
#include "app_shell_ui/NRPageFactory.h"
#include "app_shell_ui/NRRightSideActionDelegate.h"
#include "foundation/AccountRecords.h"
#include "foundation/GroupRecords.h"
#include "foundation/MessageRecords.h"
#include "logic/NRContextNumber.h"
#include "logic_facade/NRLogicService.h"
#include "microgroups/NRWQGroupMessageEngine.h"
#include "microgroups_ui/NRMgBroadcastAdapter.h"
#include "pf/core/Bundle.h"
#include "pf/core/MainThread.h"
#include "pf/core/NotificationCenter.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"
#include "pf/ui/UiTypes.h"
#include "protocol/ProtocolRecords.h"
#include "richtext/NRClickItem.h"
#include "storage/NRImagesManagerV2.h"
#include "timeline_ui/NRBasePageView.h"

using pf::gfx::Rect;

namespace {

using nrfacade::facade;

bool isWebAddress(const std::optional<std::string>& url) {
  if (!url) return false;
  auto starts = [&](const std::string& scheme) {
    if (url->size() <= scheme.size()) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
      if (std::tolower(static_cast<unsigned char>((*url)[i])) != scheme[i]) return false;
    }
    return true;
  };
  return starts("http://") || starts("https://");
}

// Read at the time of each tap, so a new page gets the bounds for the orientation the device has
// then.
Rect detailFrame() {
  return YLView::viewBoundsOfInterfaceOrientation(YLNavigationCtrView::currentInterfaceOrientation());
}

}  // namespace

// ---- Creation ------------------------------------------------------------------------

std::shared_ptr<NRMicroGroupProfileRootView> NRMicroGroupProfileRootView::microGroupProfileViewWithGroupId(
    std::int64_t groupId, const std::optional<std::string>& groupName) {
  auto page = YLView::create<NRMicroGroupProfileRootView>(Rect(), groupId, groupName);
  // Registration hands out references to the page, so it waits until the page has been created and
  // is owned.
  page->start();
  return page;
}

NRMicroGroupProfileRootView::NRMicroGroupProfileRootView(const Rect& frame, std::int64_t groupId,
                                                         std::optional<std::string> groupName)
    : YLView(frame), groupId_(groupId), groupName_(std::move(groupName)) {}

// Observers are registered under the page's own address, which the destructor uses to remove them.
// The handlers hold the page weakly, so registering does not keep it alive.
void NRMicroGroupProfileRootView::start() {
  facade()->wqGroupInfoManagerAddDelegate(self<NRWQGroupInfoManagerDelegate>());
  facade()->wqGroupMemberManagerAddDelegate(self<NRWQGroupMemberManagerDelegate>(), groupId_);
  std::weak_ptr<NRMicroGroupProfileRootView> weak = self<NRMicroGroupProfileRootView>();
  pf::core::NotificationCenter::defaultCenter().addObserver(
      static_cast<const void*>(this), kDeleteNotification, [weak](const pf::core::Notification& n) {
        if (auto page = weak.lock()) page->onDeleteMgMsgNotification(n);
      });
  pf::core::NotificationCenter::defaultCenter().addObserver(
      static_cast<const void*>(this), kNotificationForWQMsgListChanged, [weak](const pf::core::Notification& n) {
        if (auto page = weak.lock()) page->onGroupListChanged(n);
      });
}

NRMicroGroupProfileRootView::~NRMicroGroupProfileRootView() {
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
  // The request is keyed by this address, so it has to be cancelled while the address still
  // belongs to the page.
  cancelFaceIcon();
  // This page can no longer be named: the managers and the engine drop a
  // registration whose holder is gone and keep anyone else's.
  facade()->wqGroupInfoManagerRemoveDelegate(nullptr);
  facade()->wqGroupMemberManagerRemoveDelegate(nullptr, groupId_);
  if (engineKey_.wqId != 0) {
    // The engine is released before the notification goes out, so whoever answers it finds the
    // engine free. A group ID of 0 in the key means no engine was ever set.
    facade()->removeWQMessageEngine(engineKey_, nullptr);
    // The group timeline takes the engine back if it still shows the group.
    pf::core::NotificationCenter::defaultCenter().post(kEngineReleasedNotification,
                                                       pf::core::Value(static_cast<std::int64_t>(engineKey_.wqId)));
  }
  if (tableView_) {
    // Unhooks the adapters and takes the table off the screen, in case something else still holds
    // it.
    tableView_->setNrDelegate(nullptr);
    tableView_->setTableViewDataSource(nullptr);
    tableView_->removeFromSuperview();
  }
}

void NRMicroGroupProfileRootView::registerWithPageFactory() {
  // The factory's frame is not used: the page starts with an empty one.
  NRPageFactory::registerDetailPage(static_cast<int>(NRDetailKind::MicroGroupProfile),
                                    [](const NRDetailRequest& request, const Rect&) -> std::shared_ptr<YLView> {
                                      return microGroupProfileViewWithGroupId(request.groupId, request.groupName);
                                    });
}

// ---- Building ------------------------------------------------------------------------

void NRMicroGroupProfileRootView::viewShouldLoad() {
  setBackgroundColor(pf::gfx::Color::rgba(1, 1, 1, 1));
  nrContentView()->setBackgroundColor(pf::gfx::Color::rgba(1, 1, 1, 1));
  const Rect page = nrContentBounds();
  // Each piece is built only if it is missing, so a second load keeps the existing views and the
  // text they show.
  if (!profileHeadView_) {
    profileHeadView_ = NRMgProfileHeadView::initWithFrame(page, self<NRMgProfileHeadProtocol>());
    profileHeadView_->setGroupId(groupId_, groupName_);
    // Details and icon can arrive before the views exist. They are kept in fields and put in here.
    if (groupData_) profileHeadView_->setGroupInfo(groupData_);
    if (faceIcon_) profileHeadView_->setFaceView(faceIcon_);
    nrContentView()->addSubview(profileHeadView_);
  }
  if (!profileBriefView_) {
    profileBriefView_ = NRMgProfileBriefView::initWithFrame(page);
    // Filling the panel below already reports a size change, but onSizeChanged returns early
    // because there is no table yet.
    profileBriefView_->setDelegate(self<NRMgProfileBriefProtocol>());
    if (groupData_) profileBriefView_->setGroupProfile(groupData_);
    nrContentView()->addSubview(profileBriefView_);
  }
  const double head = profileHeadView_->frame().size.height;
  if (!tableView_) {
    // The table starts a little above the head's lower edge so that rows slide under the shadow.
    // With a head of 100 and an overlap of 10 it would start at 90 and be 90 shorter than the
    // page.
    tableView_ = NRBasePageView::initWithFrame(
        Rect(page.origin.x, head - kShadowOverlap, page.size.width, page.size.height - (head - kShadowOverlap)), 1, 1,
        4);
    tableView_->setBackgroundColor(pf::gfx::Color::clear());
    tableView_->setTableViewBackgroundColor(pf::gfx::Color::clear());
    memberAdapter_ = NRMgMemberAdapter::initWithMsgType(1, self<NRMgMemberSelectDelegate>(), groupId_);
    broadcastAdapter_ = NRMgBroadcastAdapter::initWithMsgType(0, self<NRMsgItemViewProtocol>());
    broadcastAdapter_->setReporter(self<NRWQGroupMsgManagerReportDelegate>());
    std::weak_ptr<NRMicroGroupProfileRootView> weak = self<NRMicroGroupProfileRootView>();
    // Lets the adapter ask for the details when it has no key. The page owns the adapter, so the
    // callback holds the page weakly.
    broadcastAdapter_->setKeyWanted([weak] {
      if (auto page = weak.lock()) page->askDetails();
    });
    nrContentView()->addSubview(tableView_);
  }
  tableView_->setTableViewHeader(profileBriefView_);
  // The same sum is used in onSizeChanged; the two must stay in step.
  tableView_->setHeadViewHeight(static_cast<int>(profileBriefView_->frame().size.height + head));
  switchProfileList(kMembers);
  // The table was added after the head and would otherwise cover it and its shadow.
  nrContentView()->bringSubviewToFront(profileHeadView_);
}

void NRMicroGroupProfileRootView::layoutToInterfaceOrientation(int orientation) {
  YLView::layoutToInterfaceOrientation(orientation);
  // A rotation can come before the views are built.
  if (!tableView_) return;
  tableView_->willRotateToInterfaceOrientation(orientation);
  const Rect f = tableView_->frame();
  // Only the height depends on the orientation; position and width are kept.
  tableView_->setFrame(Rect(f.origin.x, f.origin.y, f.size.width, pf::ui::isPortrait(orientation) ? 941 : 685));
}

// ---- Tabs --------------------------------------------------------------------------------

void NRMicroGroupProfileRootView::switchProfileList(int listType) {
  // Every switch asks until the details have come once. Several asks in a row are merged by
  // askDetails.
  if (!hasGotProfile_) askDetails();
  if (listType == curListType_) {
    // The shown tab tapped again: a list whose last load failed (the service
    // was away) is asked again; a loaded one stays as it is.
    if (tableView_ && tableView_->isRefreshFail() && !tableView_->isRefresh()) {
      // A message tab without an engine tries to build its key again first, in case the details
      // are there by now.
      if (curListType_ == kBroadcasts && engineKey_.wqId == 0) refreshList();
      tableView_->startRefresh();
    }
    return;
  }
  // Set before refreshList, which picks the adapter by this field.
  curListType_ = listType;
  refreshList();
  if (!tableView_) return;
  // A refresh of the other list may still be marked as running; the mark is dropped so the new
  // list can begin its own.
  tableView_->setIsRefresh(false);
  tableView_->startRefresh();
}

// Points the table at the adapter of the current tab. The head can be used without a check further
// down, because viewShouldLoad creates it before the table.
void NRMicroGroupProfileRootView::refreshList() {
  if (!tableView_) return;
  if (curListType_ == kBroadcasts) {
    auto me = self<NRWQGroupMsgManagerReportDelegate>();
    // The old registration has to go while engineKey_ still names it; the field is overwritten
    // below.
    if (engineKey_.wqId != 0) facade()->removeWQMessageEngine(engineKey_, me);
    _STWQReqParam key;
    if (groupData_) {
      // The same key as the group's timeline: one engine for both.
      key.wqType = groupData_->wqType();
      key.wqId = groupData_->wqId();
    }
    broadcastAdapter_->setWqReqParam(key);
    // Remembered so that the destructor and the next switch release exactly this engine.
    engineKey_ = key;
    // An all-zero key addresses no group: the tab waits for the details.
    if (key.wqId != 0) facade()->setWQMessageEngine(key, me);
    tableView_->setNrDelegate(broadcastAdapter_);
    tableView_->setTableViewDataSource(broadcastAdapter_);
  } else if (curListType_ == kMembers) {
    tableView_->setNrDelegate(memberAdapter_);
    tableView_->setTableViewDataSource(memberAdapter_);
  } else {
    // An unknown list type leaves the table untouched.
    return;
  }
  // Follows the change of adapter, so the table's local state is set up for the new list before it
  // reloads.
  tableView_->initLocalData();
  const Rect page = nrContentBounds();
  const double head = profileHeadView_->frame().size.height;
  tableView_->setFrame(Rect(page.origin.x, head - kShadowOverlap, page.size.width,
                            page.size.height - head + kShadowOverlap));
  nrContentView()->bringSubviewToFront(profileHeadView_);
  tableView_->reloadData();
}

// Called from the panel's arrangeLayout whenever its pieces are stacked anew. The table gets the
// header and its height again, then reloads so the rows move with it.
void NRMicroGroupProfileRootView::onSizeChanged() {
  if (!tableView_ || !profileBriefView_ || !profileHeadView_) return;
  tableView_->setTableViewHeader(profileBriefView_);
  tableView_->setHeadViewHeight(
      static_cast<int>(profileBriefView_->frame().size.height + profileHeadView_->frame().size.height));
  tableView_->reloadData();
}

// ---- Details and icon ----------------------------------------------------------------------

void NRMicroGroupProfileRootView::wqGroupInfoManagerDidGetGroupInfo(const std::shared_ptr<NRDataWQDtl>& info) {
  // The information manager answers whoever asked last; take only this group.
  if (!info || info->wqId() != groupId_) return;
  // Ends the repeated asking in switchProfileList.
  hasGotProfile_ = true;
  // Has to be stored before refreshList runs below, which builds the engine key from it. It is the
  // manager's object and not a copy.
  groupData_ = info;
  requestFaceIcon(info->wqIconUrl(), 50);
  if (profileHeadView_) profileHeadView_->setGroupInfo(info);
  if (profileBriefView_) profileBriefView_->setGroupProfile(info);
  // The message tab was waiting for the key.
  if (curListType_ == kBroadcasts && engineKey_.wqId == 0 && tableView_) {
    // The first refreshList had no group ID to work with; this one sets the engine, and the
    // refresh then loads the first page. Later details skip this block, as the engine key is set
    // by then.
    refreshList();
    tableView_->setIsRefresh(false);
    tableView_->startRefresh();
  }
}

// Asks for the group's details once for every ask made in one turn of the
// loop: a tab switch asks, and the message tab's refresh without a key asks
// again; a second ask would cancel the first one already on the wire.
void NRMicroGroupProfileRootView::askDetails() {
  if (detailsAskQueued_) return;
  detailsAskQueued_ = true;
  std::weak_ptr<NRMicroGroupProfileRootView> weak = self<NRMicroGroupProfileRootView>();
  // The request runs in a later turn, by which time the page may be gone.
  pf::core::performOnMainThread([weak] {
    auto page = weak.lock();
    if (!page) return;
    // Cleared before the request goes out, so that an ask made from now on queues a new one.
    page->detailsAskQueued_ = false;
    facade()->wqGroupInfoManagerRequestGroupInfo(page->groupId_);
  });
}

// The details could not be had (the service away): a message tab waiting for
// them ends its refresh as failed; its pull asks for them again.
void NRMicroGroupProfileRootView::wqGroupInfoManagerRequestFailedWithErrCode(std::int32_t) {
  // Once details have been received, a failed update is ignored and the old ones stay. The member
  // tab does not need them and its refresh is left alone.
  if (hasGotProfile_ || curListType_ != kBroadcasts || broadcastAdapter_->hasGroupKey()) return;
  if (tableView_ && tableView_->isRefresh()) failed();
}

// Loads the group's icon, replacing any request still running. The picture can come back at once
// through the out parameter or later through the callback, and both ways end in faceIcon_ and the
// head. Without an address the current face stays.
void NRMicroGroupProfileRootView::requestFaceIcon(const std::optional<std::string>& url, int imageSize) {
  cancelFaceIcon();
  if (!url || url->empty()) return;
  const bool head = url->find("/mqhead") != std::string::npos;
  std::weak_ptr<NRMicroGroupProfileRootView> weak = self<NRMicroGroupProfileRootView>();
  std::shared_ptr<pf::gfx::Image> image;
  // An address containing "/mqhead" is asked for with the given size and 0; any other with 60 and
  // 7. The returned context is what cancelFaceIcon needs.
  faceIconRequestContext_ = NRImagesManagerV2::sharedInstance()->getImage(
      &image, url, head ? imageSize : 60, false, head ? 0 : 7, static_cast<const void*>(this),
      [weak](const pf::core::Notification& n) {
        if (auto page = weak.lock()) page->faceIconLoadFinish(n);
      },
      {}, nullptr);
  if (image) {
    faceIcon_ = image;
    if (profileHeadView_) profileHeadView_->setFaceView(image);
  }
}

void NRMicroGroupProfileRootView::faceIconLoadFinish(const pf::core::Notification& notification) {
  // Drops the context of the request that has just ended. A failed answer then returns below with
  // the old face still showing.
  cancelFaceIcon();
  auto response = notification.object.objectAs<NRGetImageResponse>();
  if (!response || response->ret() != 0 || !response->image()) return;
  std::shared_ptr<const pf::gfx::Image> image = response->image();
  if (response->isGif() && response->gifPath() && !response->gifPath()->empty()) {
    // If the animation can't be decoded, the still picture from the response is used.
    if (auto gif = NRImagesManagerV2::decodeGifFile(*response)) image = gif;
  }
  // Kept for a later viewShouldLoad and for the large picture view opened from the head.
  faceIcon_ = image;
  if (profileHeadView_) profileHeadView_->setFaceView(image);
}

void NRMicroGroupProfileRootView::cancelFaceIcon() {
  // Without a running request this does nothing, so callers need not check first.
  if (!faceIconRequestContext_) return;
  NRImagesManagerV2::sharedInstance()->cancelRequestTarget(static_cast<const void*>(this), faceIconRequestContext_);
  faceIconRequestContext_.reset();
}

// ---- Lists ---------------------------------------------------------------------------------

void NRMicroGroupProfileRootView::wqGroupMemberManagerDidRefresh(std::int8_t hasNext, std::int32_t total) {
  // Member answers keep coming after a switch of tabs. Without the tab check they would end the
  // message list's refresh with the wrong total.
  if (tableView_ && curListType_ == kMembers) tableView_->refreshDataFinish(hasNext != 0, 0, total, nullptr);
}

void NRMicroGroupProfileRootView::wqGroupMemberManagerDidGetMore(std::int8_t hasNext, std::int32_t total) {
  if (tableView_ && curListType_ == kMembers) tableView_->getMoreDataFinish(hasNext != 0, 0, total, nullptr);
}

void NRMicroGroupProfileRootView::wqGroupMemberManagerRequestFailedWithErrCode(std::int32_t) {
  // A failure of the hidden list shows no tip and does not touch the table.
  if (curListType_ == kMembers) failed();
}

void NRMicroGroupProfileRootView::refreshDataFinish(std::int8_t hasMore, std::int32_t errCode, std::int32_t retCount,
                                                    std::int32_t, const pf::core::ObjectRef&) {
  // The counterpart for messages: the engine reports here, and the answer is dropped while members
  // are showing.
  if (tableView_ && curListType_ == kBroadcasts) tableView_->refreshDataFinish(hasMore != 0, errCode, retCount, nullptr);
}

void NRMicroGroupProfileRootView::getMoreDataFinish(std::int8_t hasMore, std::int32_t errCode, std::int32_t retCount,
                                                    std::int32_t, const pf::core::ObjectRef&) {
  if (tableView_ && curListType_ == kBroadcasts) tableView_->getMoreDataFinish(hasMore != 0, errCode, retCount, nullptr);
}

void NRMicroGroupProfileRootView::systemError(std::int32_t) {
  if (curListType_ == kBroadcasts) failed();
}

// A message the user just posted to the group was put on top of the engine's
// list: the messages tab shows it at once; a reader scrolled down keeps his rows.
void NRMicroGroupProfileRootView::dataSourceNeedReload(std::int32_t cellHeight) {
  // A non-zero height is a message just posted to the group: it counts among
  // the group's messages from now on, whichever tab shows.
  if (cellHeight != 0 && groupData_) {
    // Changes the stored details, so a panel built later shows the raised total too: 41 becomes
    // 42. The next details from the service replace it.
    groupData_->setWqMsgTotal(groupData_->wqMsgTotal() + 1);
    if (profileBriefView_) profileBriefView_->setBroadcastCount(groupData_->wqMsgTotal());
  }
  if (curListType_ != kBroadcasts || !tableView_) return;
  // Read before the reload, which adds the new row on top and may move the offset.
  const bool atTop = tableView_->getContentOffset().y <= 0;
  tableView_->reloadData();
  // Scrolling on by the new row's height keeps the rows being read in place: a new row of 80 moves
  // the list by 80. At the top nothing is scrolled, so the new message is visible.
  if (cellHeight != 0 && !atTop) tableView_->scrollWithOffset(cellHeight, false);
}

void NRMicroGroupProfileRootView::failed() {
  if (tableView_) {
    // Ends the refresh with error -1 and no rows, and leaves "more" set so the list is not taken
    // as complete.
    tableView_->refreshDataFinish(true, -1, 0, nullptr);
    tableView_->onRefreshFinishWithError();
  }
  // The tip appears even when there is no table yet.
  auto tips = NRTipsView::shareInstance();
  tips->showLoadFailedTips(pf::core::Bundle::mainBundle()->localizedStringForKey("str_net_error_retry"));
}

// Reloads whichever list is showing, then asks for the details again, even if they were received
// before.
void NRMicroGroupProfileRootView::onDeleteMgMsgNotification(const pf::core::Notification&) {
  if (tableView_) {
    // The broadcast rows keep the selected message where it now lies; the
    // member rows show no message, their selected place is kept.
    if (curListType_ == kMembers)
      tableView_->reloadDataKeepingSelectedMessage(*memberAdapter_);
    else
      tableView_->reloadDataKeepingSelectedMessage(*broadcastAdapter_);
  }
  // The message total may have changed.
  askDetails();
}

// The group's message list changed, paged by whichever screen of the group
// asked (the group's timeline took the engine for its own refresh): the
// message tab shows the list as it now is, and after a first page the group's
// details are asked again for the message count (a message deleted elsewhere
// left it).
void NRMicroGroupProfileRootView::onGroupListChanged(const pf::core::Notification& notification) {
  // The notification carries the ID of the group it is about; changes in other groups are ignored.
  if (notification.object.toInt64() != groupId_) return;
  // The count is refreshed whichever tab is showing, but only after a first page, so paging
  // further down causes no extra requests.
  if (notification.userInfo[kWQMsgListRefreshedKey].toBool()) askDetails();
  // Without a key the adapter has no group whose messages it could show.
  if (tableView_ && curListType_ == kBroadcasts && broadcastAdapter_->hasGroupKey())
    tableView_->reloadDataKeepingSelectedMessage(*broadcastAdapter_);
}

// ---- Taps -----------------------------------------------------------------------------------

std::uint64_t NRMicroGroupProfileRootView::answeredOperations() const {
  // These four match the message handlers below; keep the mask in step when a handler is added or
  // removed.
  return kItemSelected | kNickClicked | kImageClicked | kVideoImageClicked;
}

void NRMicroGroupProfileRootView::pushPage(const std::shared_ptr<YLView>& page) {
  // Takes whatever the page factory returns, including null, so the tap handlers need no check of
  // their own.
  if (!page) return;
  if (auto stack = navigationCtr()) stack->pushView(page, true);
}

void NRMicroGroupProfileRootView::itemSelected(const Record& record) {
  // A tap that arrives after a switch to the member tab is dropped.
  if (curListType_ != kBroadcasts || !record) return;
  NRDetailRequest request;
  request.kind = NRDetailKind::MsgDetail;
  request.msgRecord = record;
  request.invokedByMicrogroup = true;
  pushPage(NRPageFactory::makeDetailPage(request, detailFrame()));
}

void NRMicroGroupProfileRootView::memberSelected(const std::shared_ptr<NRDataSimpleAccount>& member) {
  if (curListType_ != kMembers || !member) return;
  NRDetailRequest request;
  // The member's whole account record is passed on, whereas nickClicked has just an ID and a name
  // to give.
  request.kind = NRDetailKind::GuestProfile;
  request.account = member;
  pushPage(NRPageFactory::makeDetailPage(request, detailFrame()));
}

// Has no check of the tab, unlike itemSelected and imageClicked.
void NRMicroGroupProfileRootView::nickClicked(const Record&, const OptText& pelToId, const OptText& nickName) {
  NRDetailRequest request;
  request.kind = NRDetailKind::GuestProfile;
  request.accountId = pelToId;
  request.nickName = nickName;
  pushPage(NRPageFactory::makeDetailPage(request, detailFrame()));
}

void NRMicroGroupProfileRootView::imageClicked(const Record& record, const OptText& imageUrl,
                                               const std::shared_ptr<const pf::gfx::Image>& defaultImage) {
  if (curListType_ != kBroadcasts || !record || !imageUrl || imageUrl->empty()) return;
  auto stack = navigationCtr();
  // A page that is not in a navigation stack has no action delegate, and the tap does nothing.
  auto actions = stack ? stack->actionDelegate() : nullptr;
  if (!actions) return;
  pf::core::ObjectRef image;
  // The picture already shown goes along as an object; without one the reference stays empty.
  if (defaultImage) image = std::make_shared<NRImageObject>(defaultImage);
  actions->openLargeImage(imageUrl, record, image, 1);
}

void NRMicroGroupProfileRootView::videoImageClicked(const Record&, const OptText& urlString) {
  auto stack = navigationCtr();
  auto actions = stack ? stack->actionDelegate() : nullptr;
  // Only web addresses reach the web panel.
  if (actions && isWebAddress(urlString)) actions->openWebView(urlString);
}

void NRMicroGroupProfileRootView::onMgProfileHeadButtonClicked() {
  // The large picture is loaded from the address in the details, so the tap has no effect until
  // they arrive.
  if (!groupData_ || !groupData_->wqIconUrl()) return;
  auto stack = navigationCtr();
  auto actions = stack ? stack->actionDelegate() : nullptr;
  if (!actions) return;
  pf::core::ObjectRef image;
  // Passes the icon already loaded, if there is one, along with the address.
  if (faceIcon_) image = std::make_shared<NRImageObject>(faceIcon_);
  actions->openLargeImage(groupData_->wqIconUrl(), 0, 3, image);
}

void NRMicroGroupProfileRootView::onMgProfileHeadCloseClicked() {
  // Popping may release the last owner of this page, so nothing should touch its members after
  // this call.
  if (auto stack = navigationCtr()) stack->popViewWithAnimation(true);
}
