/*
 * Runs the profile page of an account: a fixed head, a scrolling brief, a counter bar and one
 * table that shows posts, followers or followed accounts. The factories set the ids and then call
 * setUp(), which registers for answers; viewShouldLoad() later builds the views and asks for the
 * first list and the record. Taps send requests to the logic service, and answers come back
 * through the manager callbacks, which check the account or the shown list before touching the
 * table. The shown list type, the full record and the simple record are shared by nearly all of
 * these paths.
 */
#include "profiles_accounts/NRGuestProfileRootView.h"

#include <utility>

#include <algorithm>
#include <cmath>

#include "../common/ProfileUiSupport.h"
#include "app_shell/NRTipsView.h"
#include "app_shell/YLNavigationCtrView.h"
#include "app_shell_ui/NRDetailRequest.h"
#include "app_shell_ui/NRPageFactory.h"
#include "app_shell_ui/NRRightSideActionDelegate.h"
#include "compose/NREditViewController.h"
#include "foundation/AccountFace.h"
#include "foundation/AccountRecords.h"
#include "foundation/MessageRecords.h"
#include "foundation/PlaceTopicListRecords.h"
#include "foundation/NRConfig.h"
#include "foundation/PrivateMessageRecords.h"
#include "logic/NRManagerConfig.h"
#include "logic_facade/NRLogicService.h"
#include "pf/core/NotificationCenter.h"
#include "pf/core/RunLoop.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/gfx/ImageCodec.h"
#include "pf/ui/Button.h"
#include "pf/ui/Pasteboard.h"
#include "private_messages/NRPrivateMessageIndexManage.h"
#include "private_messages/NRPrivateMessageSessionManage.h"
#include "profiles_accounts/NRFriendsAdapter.h"
#include "profiles_accounts/NRGuestBriefView.h"
#include "profiles_accounts/NRGuestBroadcastAdapter.h"
#include "profiles_accounts/NRGuestStaticView.h"
#include "profiles_accounts/NRPageHeadView.h"
#include "protocol/NRHelper.h"
#include "protocol/NRNetworEngine.h"
#include "protocol/ProtocolRecords.h"
#include "richtext/NRClickItem.h"
#include "richtext/NRElement.h"
#include "settings_diagnostics/NRThemeManager.h"
#include "storage/NRImagesManagerV2.h"
#include "timeline_ui/BaseTimelineCell.h"
#include "timeline_ui/NRBasePageView.h"
#include "timeline_ui/NRBasePageViewAdapter.h"
#include "timeline_ui/NRQuotedMessage.h"

using nrprofile::localized;
using pf::gfx::Rect;

namespace {

// Observers are matched by these strings, so they must stay equal to what the posting side uses.
constexpr const char* kGuestRightRemoved = "kNotificationRightRemoved";
constexpr const char* kGuestClearPreSelected = "kNotificationClearPreSelectedState";

std::shared_ptr<NRLogicService> guestFacade() { return NRLogicService::shareService(); }

std::string guestLower(std::string s) {
  // The cast to unsigned char is needed because std::tolower is undefined for negative values,
  // which bytes above 127 have where char is signed.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// A request that never got the service's answer (no connection, time-out,
// the transport's final failure), as against one the service refused.
bool guestUnreached(std::int32_t code) {
  return code == kNRCommonErrorNoNetwork || code == kNRCommonErrorTimeout || code == kNRCommonErrorNetwork ||
         code == NRNetworEngine::kFinalNetworkFailure;
}

bool guestSameId(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  // Ids match without regard to case, so "Abc" equals "abC". A missing id matches nothing, not
  // even another missing one.
  return a && b && guestLower(*a) == guestLower(*b);
}

// Each page's posts engine gets a name of its own.
std::uint64_t nextGuestPageNumber() {
  // The first page gets 1 and numbers are not reused while the program runs.
  static std::uint64_t counter = 0;
  return ++counter;
}

}  // namespace

std::shared_ptr<NRGuestProfileRootView> NRGuestProfileRootView::guestProfileViewWithAccountId(
    const std::optional<std::string>& accountId, const std::optional<std::string>& nickName) {
  auto page = YLView::create<NRGuestProfileRootView>(Rect(0, 0, 0, 0));
  // The ids have to be in place before setUp(), which registers the page under them.
  page->accountId_ = accountId;
  page->nickName_ = nickName;
  page->simpleAccount_ = std::make_shared<NRDataSimpleAccount>();
  page->simpleAccount_->setAccountId(accountId);
  page->simpleAccount_->setNickName(nickName);
  page->setUp();
  return page;
}

std::shared_ptr<NRGuestProfileRootView> NRGuestProfileRootView::guestProfileViewWithSimpleAccount(
    const std::shared_ptr<NRDataSimpleAccount>& account) {
  auto page = YLView::create<NRGuestProfileRootView>(Rect(0, 0, 0, 0));
  // The caller's record is shared, not copied, so changes made here, such as a new face or
  // relation, show up for the caller too. A null record is replaced by an empty one, which lets
  // later code use simpleAccount_ without a check.
  page->simpleAccount_ = account ? account : std::make_shared<NRDataSimpleAccount>();
  page->accountId_ = page->simpleAccount_->accountId();
  page->nickName_ = page->simpleAccount_->nickName();
  page->setUp();
  return page;
}

NRGuestProfileRootView::NRGuestProfileRootView(const Rect& frame) : YLView(frame) {}

NRGuestProfileRootView::~NRGuestProfileRootView() {
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
  // The children and dialogs are cut off first, because some can outlive the page and would
  // otherwise call into it.
  if (briefView_) briefView_->setDelegate(nullptr);
  cancelFace();
  if (tableView_) {
    tableView_->setNrDelegate(nullptr);
    tableView_->setTableViewDataSource(nullptr);
  }
  if (moreActionSheet_) {
    moreActionSheet_->setDelegate({});
    if (moreActionSheet_->isVisible()) moreActionSheet_->dismissWithClickedButtonIndex(-1, false);
  }
  if (informAlert_) informAlert_->setDelegate({});
  auto facade = guestFacade();
  // The managers hold their delegates weakly; a removal drops the expired
  // entries, this page's among them.
  const pf::core::ObjectRef self(pf::core::ObjectRef(), static_cast<pf::core::Object*>(this));
  // The reference used here points at the page without owning it. shared_from_this() would throw
  // in a destructor, since the last owner is already gone.
  facade->accountManagerRemoveDelegate(self, accountId_);
  if (managerConfig_) facade->broadcastManagerUnregisterService(managerConfig_);
  // Mirrors setUp(), which registers for follow answers under the user's own id and, on someone
  // else's page, under the shown account's id as well.
  facade->followManagerRemoveDelegate(self, currentUn_);
  facade->followManagerRemoveDelegate(self, accountId_);
  facade->listenManagerRemoveDelegate(self, accountId_);
  facade->informManagerRemoveDelegate(NRInformDelegateRef(NRInformDelegateRef(), this));
}

void NRGuestProfileRootView::registerWithPageFactory() {
  NRPageFactory::registerDetailPage(static_cast<int>(NRDetailKind::GuestProfile),
                                    [](const NRDetailRequest& request, const Rect&) -> std::shared_ptr<YLView> {
                                      // A ready account record wins over the separate id and
                                      // nickname, as it may carry more, such as the face address.
                                      if (request.account) return guestProfileViewWithSimpleAccount(request.account);
                                      return guestProfileViewWithAccountId(request.accountId, request.nickName);
                                    });
}

const std::string& NRGuestProfileRootView::serviceName() const {
  // The function returns a reference, so the empty result needs an object that outlives the call.
  static const std::string none;
  return managerConfig_ && managerConfig_->name() ? *managerConfig_->name() : none;
}

bool NRGuestProfileRootView::isOwnPage() const { return guestSameId(accountId_, currentUn_); }

// Runs once from each factory, before any view exists. Registrations made here are undone in the
// destructor, so a new one needs its counterpart there.
void NRGuestProfileRootView::setUp() {
  auto self = std::static_pointer_cast<NRGuestProfileRootView>(shared_from_this());
  auto facade = guestFacade();
  facade->accountManagerAddDelegate(self, accountId_);
  // The seventh page, opened for account abc, uses "abc-7" as its base, so two open pages of one
  // account do not share a posts service.
  const std::string base = accountId_.value_or("") + "-" + std::to_string(nextGuestPageNumber());
  managerConfig_ = std::make_shared<NRManagerConfig>(facade->broadcastManagerSreviceName(base, 1),
                                                     pf::core::Value(std::int32_t{1}),
                                                     std::static_pointer_cast<pf::core::Object>(self));
  facade->broadcastManagerRegisterService(managerConfig_);
  // Must be read before isOwnPage() is asked below, as that compares the shown account with this
  // id.
  currentUn_ = NRConfig::unOfCurrentUser();
  facade->followManagerSetCurrentAccountId(currentUn_);
  facade->followManagerAddDelegate(self, currentUn_);
  // On the user's own page both ids are the same, and a second call would register the page twice
  // under one key.
  if (!isOwnPage()) facade->followManagerAddDelegate(self, accountId_);
  facade->listenManagerAddDelegate(self, accountId_);
  guestInfoLoaded_ = false;
  // There is no table yet, so this settles the list type without loading anything.
  switchList(kPosts);
  // The notification center keeps these handlers. A strong reference in them would keep the page
  // alive, and the destructor that removes them would never run.
  std::weak_ptr<NRGuestProfileRootView> weak = self;
  auto& center = pf::core::NotificationCenter::defaultCenter();
  const void* key = this;
  center.addObserver(key, kGuestRightRemoved, [weak](const pf::core::Notification&) {
    if (auto page = weak.lock()) {
      for (std::int32_t t : {kPosts, kFollowers, kFollowed}) page->clearSelectedState(page->adapterOf(t));
    }
  });
  center.addObserver(key, kGuestClearPreSelected, [weak](const pf::core::Notification& n) {
    if (auto page = weak.lock()) page->changeSelectedState(n);
  });
  // The user's own page, opened before the user saved a new face: the head
  // shows the new face at once.
  center.addObserver(key, kNotificationForAccountFaceSaved, [weak](const pf::core::Notification& n) {
    if (auto page = weak.lock()) page->accountFaceSaved(n);
  });
}

void NRGuestProfileRootView::accountFaceSaved(const pf::core::Notification& notification) {
  const auto face = NRAccountFaceOf(notification);
  if (!face) return;
  // Both calls are made before either result is tested, because a combined condition could skip
  // the second record once the first had matched.
  const bool record = NRTakeFaceOfAccount(dataAccount_, *face);
  const bool head = NRTakeFaceOfAccount(simpleAccount_, *face);
  if (!record && !head) return;
  if (face->faceUrl && !face->faceUrl->empty()) {
    requestFaceIcon(*face->faceUrl, 100);
  } else {
    // A request still under way is dropped first, or its late answer would cover the default face
    // with the old one.
    cancelFace();
    faceIcon_ = NRThemeManager::sharedInstance()->themeManagerGetImage("defaultface");
    if (pageHeadView_) pageHeadView_->setFaceView(faceIcon_);
  }
}

void NRGuestProfileRootView::viewShouldLoad() {
  auto self = std::static_pointer_cast<NRGuestProfileRootView>(shared_from_this());
  setBackgroundColor(pf::gfx::Color::clear());
  nrContentView()->setBackgroundColor(nrprofile::rgb(245, 245, 245));
  const Rect f = frame();
  const bool own = isOwnPage();
  // Each part is built only if it is missing, so a repeated call does not double the views. The
  // order matters: the head's height places the table, and the brief's height places the counter
  // bar and sizes the wrapper.
  if (!pageHeadView_) {
    pageHeadView_ = NRPageHeadView::initWithFrame(Rect(0, 0, f.size.width, f.size.height), self);
    nrContentView()->addSubview(pageHeadView_);
    pageHeadView_->setAccountId(accountId_, nickName_);
    if (own) pageHeadView_->hidePrivateMsgButton(true);
    pageHeadView_->hideTalkMsgButton(own);
    // The default is set before the request, since requestFaceIcon() may find a stored picture and
    // replace it immediately.
    faceIcon_ = pf::gfx::imageNamed("defaultface.png");
    if (simpleAccount_->faceUrl() && !simpleAccount_->faceUrl()->empty()) requestFaceIcon(*simpleAccount_->faceUrl(), 100);
  }
  if (!briefView_) briefView_ = NRGuestBriefView::initWithFrame(Rect(0, 0, f.size.width, f.size.height), self, self, own);
  if (!staticView_) {
    staticView_ = NRGuestStaticView::initWithFrame(Rect(0, std::floor(briefView_->frame().size.height), f.size.width, 41),
                                                   self);
  }
  if (!wrapHeadView_) {
    wrapHeadView_ = std::make_shared<pf::ui::View>(f);
    wrapHeadView_->addSubview(briefView_);
    // The wrapper starts with the page's frame and is then cut to the brief's height. That height
    // is also remembered, so that a later change can be taken out of the scroll position.
    wrapHeadView_->setFrame(Rect(0, 0, f.size.width, std::floor(briefView_->frame().size.height)));
    wrapHeadHeight_ = wrapHeadView_->frame().size.height;
  }
  if (!tableView_) {
    const double head = std::floor(pageHeadView_->frame().size.height);
    // The table fills what the head leaves free: a page 1004 high with a head of 200 gives a table
    // of 804.
    tableView_ = NRBasePageView::initWithFrame(Rect(f.origin.x, head, f.size.width, f.size.height - head), 1, 1, 4);
    broadcastAdapter_ = NRGuestBroadcastAdapter::initWithMsgType(1, self, accountId_, managerConfig_);
    listenAdapter_ = NRFriendsAdapter::initWithMsgType(1, self, accountId_, 1);
    followAdapter_ = NRFriendsAdapter::initWithMsgType(1, self, accountId_, 0);
    // All three adapters share one counter bar, so its numbers and its active button survive a
    // change of list.
    broadcastAdapter_->setSectionHeadView(staticView_);
    listenAdapter_->setSectionHeadView(staticView_);
    followAdapter_->setSectionHeadView(staticView_);
    tableView_->setBackgroundColor(pf::gfx::Color::clear());
    tableView_->setTableViewBackgroundColor(pf::gfx::Color::clear());
    nrContentView()->addSubview(tableView_);
    // The posts adapter is attached before startRefresh(), so the first load already has its
    // receiver.
    tableView_->setNrDelegate(broadcastAdapter_);
    tableView_->setTableViewDataSource(broadcastAdapter_);
    tableView_->startRefresh();
    updateHeader();
    tableView_->reloadData();
    nrContentView()->bringSubviewToFront(pageHeadView_);
    // Asked last, when the head, brief, counter bar and table that the answer fills are all there.
    guestFacade()->accountManagerRefreshAccount(accountId_);
  }
}

// Has to follow every change of the wrapper's height, as the table is given the header and its
// total height as separate values. A wrapper of 150 under a head of 200 makes 350.
void NRGuestProfileRootView::updateHeader() {
  tableView_->setTableViewHeader(wrapHeadView_);
  tableView_->setHeadViewHeight(
      static_cast<int>(std::floor(wrapHeadView_->frame().size.height + pageHeadView_->frame().size.height)));
}

void NRGuestProfileRootView::layoutToInterfaceOrientation(int orientation) {
  YLView::layoutToInterfaceOrientation(orientation);
  if (!tableView_) return;
  const double head = std::floor(pageHeadView_->frame().size.height);
  const Rect t = tableView_->frame();
  // Orientations 1 and 2 count as upright. With a head of 200 the table becomes 804 high upright
  // and 548 high otherwise; its width is left as it is.
  const bool portrait = orientation == 1 || orientation == 2;
  tableView_->setFrame(Rect(t.origin.x, t.origin.y, t.size.width, (portrait ? 1004 : 748) - head));
  // A turn shows the page again: what failed (the service away) is asked
  // again, the list shown and the record.
  if (tableView_->refreshIfLastLoadFailed()) listAskedWithRecord_ = currentListType_;
  // The flag is cleared as it is read, so one failure leads to one new request; another failure
  // sets it again.
  if (std::exchange(recordFailed_, false)) refreshProfile();
  tableView_->willRotateToInterfaceOrientation(orientation);
  updateHeader();
  if (moreActionSheet_ && moreActionSheet_->isVisible()) {
    // The open menu is closed and shown again so that it is placed for the new orientation. If
    // closing it released the sheet, showMoreMenu() makes another.
    moreActionSheet_->dismissWithClickedButtonIndex(-1, false);
    showMoreMenu();
  }
}

// ---- Record and face -----------------------------------------------------------

void NRGuestProfileRootView::accountManagerDidFailedGetAccount(const std::shared_ptr<NRDataAccount>&,
                                                               const std::string& accountId, std::int32_t) {
  // Nothing is shown to the user; the flag makes the next turn of the device ask again.
  if (guestSameId(accountId, accountId_)) recordFailed_ = true;
}

void NRGuestProfileRootView::accountManagerDidGetAccount(const std::shared_ptr<NRDataAccount>& account,
                                                         const std::string& accountId) {
  if (!guestSameId(accountId, accountId_)) return;
  recordFailed_ = false;
  // Worked out before the loaded flag is set on the next line, otherwise the first answer would
  // pass for a repeated one and the page would never be filled.
  const bool again = guestInfoLoaded_ && dataAccount_ && pageHeadView_;
  guestInfoLoaded_ = true;
  const bool hadFace = dataAccount_ && dataAccount_->faceUrl();
  // Takes and clears the note of which list was fetched along with this record; -1 stands for
  // none.
  const std::int32_t asked = std::exchange(listAskedWithRecord_, -1);
  if (!account) return;
  if (again) {
    // A record asked again by a counter tap: the counters take its numbers
    // (the head and brief stay as shown), and the list shown, when its
    // count moved, is fetched again.
    const std::pair<std::int32_t, std::int32_t> counts[] = {{kPosts, dataAccount_->postAmount()},
                                                            {kFollowers, dataAccount_->followerAmount()},
                                                            {kFollowed, dataAccount_->followingAmount()}};
    // The old numbers were copied just above, because these setters overwrite them and the
    // comparison below still needs them.
    dataAccount_->setPostAmount(account->postAmount());
    dataAccount_->setFollowerAmount(account->followerAmount());
    dataAccount_->setFollowingAmount(account->followingAmount());
    staticView_->setStaticNum(NRGuestStaticView::kPostsTag, account->postAmount());
    staticView_->setStaticNum(NRGuestStaticView::kFollowersTag, account->followerAmount());
    staticView_->setStaticNum(NRGuestStaticView::kFollowedTag, account->followingAmount());
    const std::int32_t now[] = {account->postAmount(), account->followerAmount(), account->followingAmount()};
    for (std::size_t i = 0; i < 3; ++i) {
      // If the post list is shown and its count went from 10 to 12, it is fetched again, unless it
      // was already fetched together with this record.
      if (counts[i].first == currentListType_ && counts[i].second != now[i] && asked != currentListType_ && tableView_)
        tableView_->startRefresh();
    }
    // The relation as the record has it: another program of the account may
    // have followed or unfollowed since (a follow of this page's own under way
    // answers for itself).
    if (!followPending_ && (dataAccount_->isFollowing() != account->isFollowing() ||
                            dataAccount_->isFollower() != account->isFollower())) {
      dataAccount_->setIsFollowing(account->isFollowing());
      dataAccount_->setIsFollower(account->isFollower());
      // The simple record is kept in step, since follow requests and the compose view are given
      // that one.
      if (simpleAccount_) {
        simpleAccount_->setIsFollowing(account->isFollowing());
        simpleAccount_->setIsFollower(account->isFollower());
      }
      pageHeadView_->updateRelationImage(dataAccount_);
      pageHeadView_->hidePrivateMsgButton(!account->isFollower());
    }
    return;
  }
  // From here on the first record fills the whole page. The record is stored even when the views
  // do not exist yet.
  dataAccount_ = account;
  auto simple = std::make_shared<NRDataSimpleAccount>();
  simple->setAccountId(account->accountId());
  simple->setNickName(account->nickName());
  simple->setFaceUrl(account->faceUrl());
  simple->setIsVIP(account->isVIP());
  simple->setIsFollowing(account->isFollowing());
  simple->setIsFollower(account->isFollower());
  simpleAccount_ = simple;
  if (!pageHeadView_) return;  // not shown yet: the record waits for the page
  // The brief stays hidden until onSummaryUpdateCompleted() shows it, which spares the user a
  // half-finished layout. Without a verification text that call comes from within setAccount()
  // below; with one it comes after the web page has loaded.
  briefView_->setHidden(true);
  pageHeadView_->setAccount(account);
  briefView_->setAccount(account);
  pageHeadView_->hidePrivateMsgButton(!account->isFollower());
  // Lays the page out with the height known so far; a verified account gets the same steps again
  // once its web page has been measured.
  const double briefHeight = std::floor(briefView_->frame().size.height);
  staticView_->setFrame(Rect(0, briefHeight, staticView_->frame().size.width, staticView_->frame().size.height));
  staticView_->setStaticNum(NRGuestStaticView::kPostsTag, account->postAmount());
  staticView_->setStaticNum(NRGuestStaticView::kFollowersTag, account->followerAmount());
  staticView_->setStaticNum(NRGuestStaticView::kFollowedTag, account->followingAmount());
  wrapHeadView_->setFrame(Rect(0, 0, frame().size.width, briefHeight));
  updateHeader();
  // Without a face address the default picture is put back only if an earlier record had a face.
  if (account->faceUrl() && !account->faceUrl()->empty()) {
    requestFaceIcon(*account->faceUrl(), 100);
  } else if (hadFace) {
    pageHeadView_->setFaceView(NRThemeManager::sharedInstance()->themeManagerGetImage("defaultface"));
  }
  tableView_->reloadData();
}

// The brief's height has changed, so the counter bar, the wrapper and the table header are moved
// to match before the scroll position is corrected.
void NRGuestProfileRootView::onSummaryUpdateCompleted() {
  const double briefHeight = std::floor(briefView_->frame().size.height);
  staticView_->setFrame(Rect(0, briefHeight, staticView_->frame().size.width, staticView_->frame().size.height));
  briefView_->setHidden(false);
  wrapHeadView_->setFrame(Rect(0, 0, frame().size.width, briefHeight));
  updateHeader();
  const pf::gfx::Point offset = tableView_->getContentOffset();
  // Keeps the rows in place when the user has scrolled past the brief: if it grows from 150 to
  // 210, an offset of 400 becomes 460. An offset of 100 still lies within the brief and stays.
  if (offset.y > wrapHeadHeight_)
    tableView_->setContentOffset({offset.x, offset.y + briefHeight - wrapHeadHeight_}, false);
  // Stored after the correction, which needs the previous height.
  wrapHeadHeight_ = briefHeight;
  tableView_->reloadData();
}

void NRGuestProfileRootView::cancelFace() {
  if (!faceIconRequestContext_) return;
  // A request is found by the page's address together with its context, so both must be the ones
  // passed to getImage().
  NRImagesManagerV2::sharedInstance()->cancelRequestTarget(static_cast<const void*>(this), faceIconRequestContext_);
  faceIconRequestContext_.reset();
}

void NRGuestProfileRootView::requestFaceIcon(const std::string& url, int size) {
  // One face request at a time: an older one ending late could otherwise put back the wrong
  // picture.
  cancelFace();
  std::weak_ptr<NRGuestProfileRootView> weak = std::static_pointer_cast<NRGuestProfileRootView>(shared_from_this());
  std::shared_ptr<pf::gfx::Image> image;
  // The picture can arrive in two ways: directly through the first argument, or later through the
  // handler. The handler holds the page weakly because the download may outlast it.
  faceIconRequestContext_ = NRImagesManagerV2::sharedInstance()->getImage(
      &image, url, size, false, 1, static_cast<const void*>(this), [weak](const pf::core::Notification& n) {
        if (auto page = weak.lock()) page->faceIconLoadFinish(n);
      });
  // Not held at this size: the face the rows already hold stands in (also
  // offline, where this size cannot come).
  if (!image) image = NRImagesManagerV2::sharedInstance()->getCachedFaceOfAnySize(url);
  if (image) {
    faceIcon_ = image;
    if (pageHeadView_) pageHeadView_->setFaceView(image);
  }
}

void NRGuestProfileRootView::faceIconLoadFinish(const pf::core::Notification& n) {
  // The request is over, so its context is dropped even if the answer turns out to be unusable.
  cancelFace();
  auto response = n.object.objectAs<NRGetImageResponse>();
  if (!response || response->ret() != 0) return;
  std::shared_ptr<pf::gfx::Image> image = response->image();
  if (response->isGif() && response->gifPath()) {
    // An animated face is decoded from its file and stripped of its frames, which leaves a still
    // picture for the head. If decoding fails, the image from the response is used.
    if (auto gif = NRImagesManagerV2::decodeGifFile(*response)) image = gif->withFrames({});
  }
  if (!image) return;
  faceIcon_ = image;
  if (pageHeadView_) pageHeadView_->setFaceView(image);
}

// ---- Head ------------------------------------------------------------------------

void NRGuestProfileRootView::onFollowClicked(pf::ui::Control&) {
  if (!dataAccount_) return;
  // Set before the request goes out: the failure handler ignores failures without it, and a record
  // arriving meanwhile leaves the relation alone. Both answer handlers clear it.
  followPending_ = true;
  pageHeadView_->followStart();
  guestFacade()->followManagerRequestFollowUser(dataAccount_->isFollowing() ? kNRFollowTypeUnfollow : kNRFollowTypeFollow,
                                                simpleAccount_);
}

void NRGuestProfileRootView::followManagerDidFollowUser(const std::string& accountId, std::int8_t followType,
                                                        bool isSuccess) {
  if (!guestSameId(accountId, accountId_) || !pageHeadView_) return;
  followPending_ = false;
  // Read before followFinish(), which changes the relation in this same record.
  const bool wasFollowing = dataAccount_ && dataAccount_->isFollowing();
  pageHeadView_->followFinish(isSuccess, followType);
  // The head flipped the shared record: the user joined or left the
  // account's listeners, and 听众 counts him at once.
  if (!dataAccount_ || dataAccount_->isFollowing() == wasFollowing) return;
  // With 10 followers, following gives 11 and unfollowing gives 9; the lower bound keeps a count
  // of 0 from becoming -1.
  const std::int32_t listeners = std::max(0, dataAccount_->followerAmount() + (wasFollowing ? -1 : 1));
  dataAccount_->setFollowerAmount(listeners);
  if (staticView_) staticView_->setStaticNum(NRGuestStaticView::kFollowersTag, listeners);
}

void NRGuestProfileRootView::followManagerFailedFollowUser(const std::string& key, std::int32_t errCode) {
  // The manager files a failure under the current user's id when the page
  // shows someone else: the page's own request is what counts, whatever the key.
  if (!followPending_ || !pageHeadView_) return;
  // An answer filed under some third account does not end this page's request.
  if (!guestSameId(key, accountId_) && !guestSameId(key, currentUn_)) return;
  followPending_ = false;
  // Hands the head the relation that still holds, 1 for following and 0 for not, since a failed
  // request changed nothing.
  pageHeadView_->followFinish(false, dataAccount_ && dataAccount_->isFollowing() ? 1 : 0);
  auto tips = NRTipsView::shareInstance();
  tips->hide();
  // A request that got no answer suggests trying again, while a refused one is reported as failed.
  tips->showFailedTips(localized(guestUnreached(errCode) ? "str_net_error_retry" : "topic_process_fail"), 1.5, false);
}

void NRGuestProfileRootView::onHeadButtonClicked() {
  if (!dataAccount_ || !dataAccount_->faceUrl() || dataAccount_->faceUrl()->empty()) return;
  auto stack = navigationCtr();
  auto action = stack ? stack->actionDelegate() : nullptr;
  // The small face already held goes along with the address of the large picture.
  if (action) action->openLargeImage(dataAccount_->faceUrl(), 0, 3, std::make_shared<NRImageObject>(faceIcon_));
}

void NRGuestProfileRootView::onPageHeadCloseClicked(pf::ui::Control&) {
  if (auto stack = navigationCtr()) stack->popViewWithAnimation(true);
}

void NRGuestProfileRootView::onPageHeadTalkClicked(pf::ui::Control&) {
  NREditViewController::shareShowTalkForUserEditViewController(simpleAccount_);
}

void NRGuestProfileRootView::onPageHeadPrivateMsgClicked(pf::ui::Control&) {
  std::shared_ptr<NRDataPrivateMsgRecord> record;
  if (auto session = NRPrivateMessageIndexManage::shareManager()->getSessionManageWithHostId(simpleAccount_->accountId())) {
    const std::int32_t count = session->getCount();
    // Takes the last message of the stored conversation; with 5 messages that is index 4.
    if (count > 0) record = session->getPrivateMessageByIndex(count - 1);
  }
  if (!record) {
    // Without earlier messages a new record carries just the account, which tells the message page
    // whom it is for.
    record = std::make_shared<NRDataPrivateMsgRecord>();
    auto user = std::make_shared<NRDataPrivateUser>();
    user->setSimpleAccount(simpleAccount_);
    record->setPrivateUser(user);
  }
  NRDetailRequest request;
  request.kind = NRDetailKind::PrivateMessage;
  request.privateMsg = record;
  push(NRPageFactory::makeDetailPage(request, Rect(0, 0, 480, 1004)));
}

void NRGuestProfileRootView::push(const std::shared_ptr<YLView>& page) {
  auto stack = navigationCtr();
  // Does nothing when the page is in no navigation stack or the factory made no page.
  if (stack && page) stack->pushView(page, true);
}

void NRGuestProfileRootView::onPageHeadMoreClicked(pf::ui::Control&) {
  if (moreActionSheet_) {
    // The delegate is removed before closing, so the old sheet cannot call
    // didDismissWithButtonIndex() and empty moreActionSheet_ while it is in use here.
    moreActionSheet_->setDelegate({});
    if (moreActionSheet_->isVisible()) moreActionSheet_->dismissWithClickedButtonIndex(-1, false);
    moreActionSheet_.reset();
  }
  showMoreMenu();
}

void NRGuestProfileRootView::showMoreMenu() {
  if (!moreActionSheet_) {
    // The order of the titles is fixed by clickedButtonAtIndex(), where 0 copies the id and 1
    // starts a report.
    moreActionSheet_ = std::make_shared<pf::ui::ActionSheet>(
        "", std::static_pointer_cast<NRGuestProfileRootView>(shared_from_this()), std::nullopt, std::nullopt,
        std::vector<std::string>{localized("str_copy") + "(@" + accountId_.value_or("") + ")", localized("str_inform")});
  }
  moreActionSheet_->showFromRect(Rect(416, 50, 30, 60), pageHeadView_, true);
}

void NRGuestProfileRootView::clickedButtonAtIndex(pf::ui::ActionSheet& sheet, long index) {
  // Closing the sheet from code passes -1, which matches neither branch.
  if (index == 0) {
    // For account abc this puts "@abc " on the pasteboard, with a space so that typing can go on
    // after the mention.
    pf::ui::Pasteboard::generalPasteboard()->setString(std::string("@").append(accountId_.value_or("")).append(" "));
  } else if (index == 1) {
    // Nothing is sent yet; the report goes out only after this question has been confirmed.
    informAlert_ = std::make_shared<pf::ui::AlertView>("", localized("str_confirm_inform_person"),
                                                       std::static_pointer_cast<NRGuestProfileRootView>(shared_from_this()),
                                                       localized("str_cancel"), std::vector<std::string>{localized("str_comfirm")});
    informAlert_->setTag(kInformAlertTag);
    informAlert_->show();
  }
}

void NRGuestProfileRootView::didDismissWithButtonIndex(pf::ui::ActionSheet&, long) {
  // The sheet is still running the code that called here. The empty task holds it until the run
  // loop gets there, so it is not destroyed in the middle of its own callback.
  auto sheet = std::move(moreActionSheet_);
  pf::core::RunLoop::current()->perform([sheet] {});
}

void NRGuestProfileRootView::didDismissWithButtonIndex(pf::ui::AlertView& alert, long index) {
  if (alert.tag() != kInformAlertTag) return;
  const bool confirmed = index != alert.cancelButtonIndex();
  // Kept alive past this callback in the same way as the menu sheet.
  auto kept = std::move(informAlert_);
  pf::core::RunLoop::current()->perform([kept] {});
  if (!confirmed) return;
  auto facade = guestFacade();
  // The page registers for the outcome before sending the report, so that an early answer is not
  // missed.
  facade->informManagerSetDelegate(std::static_pointer_cast<NRGuestProfileRootView>(shared_from_this()));
  facade->informManagerInformSomething(simpleAccount_->accountId(), 3);
}

void NRGuestProfileRootView::informManagerDidInformSuccess() {
  auto tips = NRTipsView::shareInstance();
  tips->hide();
  tips->showFinishTips(localized("str_inform_success"), 1.5, false);
}

void NRGuestProfileRootView::informManagerDidInformFailed(std::int32_t) {
  auto tips = NRTipsView::shareInstance();
  tips->hide();
  tips->showFailedTips(localized("str_inform_failed"), 1.5, false);
}

// ---- Counter bar and lists -------------------------------------------------------------

// The record is asked again on every counter tap, so that the counters
// follow the lists, which each switch fetches anew.
void NRGuestProfileRootView::refreshProfile() { guestFacade()->accountManagerRefreshAccount(accountId_); }

// The three counter handlers share one order. The record is requested first; if the list changes,
// switchList() then notes it as fetched along, so a changed count in the record does not fetch it
// twice.
void NRGuestProfileRootView::onStaticViewBroadCastClicked(pf::ui::Control& sender) {
  staticView_->activeButton(dynamic_cast<pf::ui::Button*>(&sender));
  briefView_->startRefresh();
  refreshProfile();
  switchList(kPosts);
}

void NRGuestProfileRootView::onStaticViewFollowClicked(pf::ui::Control& sender) {
  staticView_->activeButton(dynamic_cast<pf::ui::Button*>(&sender));
  briefView_->startRefresh();
  refreshProfile();
  // The "follow" counter leads to kFollowers and the "listen" counter below to kFollowed;
  // adapterOf() uses the same pairing.
  switchList(kFollowers);
}

void NRGuestProfileRootView::onStaticViewListenClicked(pf::ui::Control& sender) {
  staticView_->activeButton(dynamic_cast<pf::ui::Button*>(&sender));
  briefView_->startRefresh();
  refreshProfile();
  switchList(kFollowed);
}

void NRGuestProfileRootView::onStaticViewMicroAlbumClicked(pf::ui::Control&) {
  auto stack = navigationCtr();
  if (auto action = stack ? stack->actionDelegate() : nullptr) action->openPhotoAlbum(dataAccount_, accountId_);
}

// Returns null for an unknown type, and also before viewShouldLoad() has created the adapters, so
// callers must check.
std::shared_ptr<NRBasePageViewAdapter> NRGuestProfileRootView::adapterOf(std::int32_t type) const {
  switch (type) {
    case kPosts: return broadcastAdapter_;
    case kFollowers: return followAdapter_;
    case kFollowed: return listenAdapter_;
    default: return nullptr;
  }
}

void NRGuestProfileRootView::switchList(std::int32_t type) {
  if (type == currentListType_) {
    // The shown list's counter tapped again: a list whose last load failed
    // (the service was away) is asked again; a loaded one waits for its count.
    if (tableView_ && tableView_->refreshIfLastLoadFailed()) listAskedWithRecord_ = currentListType_;
    return;
  }
  // Recorded even without a table, because viewShouldLoad() builds the table later.
  currentListType_ = type;
  if (!tableView_) return;
  // Taken before the reset, so the sideways position can be restored below.
  curOffset_ = tableView_->getContentOffset();
  tableView_->resetToDefault();
  tableView_->setIsRefresh(false);
  refreshList();
  const double header = wrapHeadView_->frame().size.height;
  // Scrolls back so that the new list begins under the counter bar: with a header of 150 an offset
  // of 400 becomes 150, while 90 stays as it is.
  if (tableView_->getContentOffset().y > header) tableView_->setContentOffset({curOffset_.x, header}, false);
}

void NRGuestProfileRootView::refreshList() {
  auto adapter = adapterOf(currentListType_);
  if (!adapter) return;
  // The adapter is exchanged before the refresh and the reload, so that both work on the new list
  // and not on the one just left.
  tableView_->setNrDelegate(adapter);
  tableView_->setTableViewDataSource(adapter);
  tableView_->startRefresh();
  // Read by accountManagerDidGetAccount(), which then leaves this list alone when its count has
  // moved.
  listAskedWithRecord_ = currentListType_;
  nrContentView()->bringSubviewToFront(pageHeadView_);
  tableView_->reloadData();
}

void NRGuestProfileRootView::failedListTip() {
  auto tips = NRTipsView::shareInstance();
  tips->showLoadFailedTips(localized("str_net_error_retry"));
}

void NRGuestProfileRootView::broadcastManagerDidRefreshMsgList(bool hasNext, std::int32_t retCount, const std::string&) {
  // An answer for a list that is no longer shown is dropped; switching back to that list fetches
  // it anew.
  if (tableView_ && currentListType_ == kPosts) tableView_->refreshDataFinish(hasNext, 0, retCount, nullptr);
}

void NRGuestProfileRootView::broadcastManagerDidLoadMsgList(bool hasNext, std::int32_t retCount, const NROptString&) {
  if (tableView_ && currentListType_ == kPosts) tableView_->getMoreDataFinish(hasNext, 0, retCount, nullptr);
}

void NRGuestProfileRootView::broadcastManagerDidFailedLoadList(const std::string&, std::int32_t errCode) {
  if (!tableView_ || currentListType_ != kPosts) return;
  // A failure is passed on with hasNext true and no rows, because it does not prove that the list
  // has ended. Unlike the two account lists, the posts show no tip from here.
  tableView_->refreshDataFinish(true, errCode, 0, nullptr);
  tableView_->onRefreshFinishWithError();
}

void NRGuestProfileRootView::followManagerDidRefreshFollowList(bool hasNext, const std::string& accountId) {
  // The id is compared because the page also listens under the user's own id, so answers about the
  // user's own list can arrive here.
  if (tableView_ && currentListType_ == kFollowers && guestSameId(accountId, accountId_))
    tableView_->refreshDataFinish(hasNext, 0, 0, nullptr);
}

void NRGuestProfileRootView::followManagerDidLoadFollowList(bool hasNext, const std::string& accountId) {
  if (tableView_ && currentListType_ == kFollowers && guestSameId(accountId, accountId_))
    tableView_->getMoreDataFinish(hasNext, 0, 0, nullptr);
}

void NRGuestProfileRootView::followManagerDidFailedGetList(const std::string& accountId, std::int32_t errCode) {
  if (!tableView_ || currentListType_ != kFollowers || !guestSameId(accountId, accountId_)) return;
  // The table is told to end its refresh first and is then put into its error state, before the
  // tip appears.
  tableView_->refreshDataFinish(true, errCode, 0, nullptr);
  tableView_->onRefreshFinishWithError();
  failedListTip();
}

void NRGuestProfileRootView::listenManagerDidRefreshListenList(bool hasNext, const std::string&) {
  // The page registers for these answers under the shown account alone, so the list type is the
  // only check made here.
  if (tableView_ && currentListType_ == kFollowed) tableView_->refreshDataFinish(hasNext, 0, 0, nullptr);
}

void NRGuestProfileRootView::listenManagerDidLoadListenList(bool hasNext, const std::string&) {
  if (tableView_ && currentListType_ == kFollowed) tableView_->getMoreDataFinish(hasNext, 0, 0, nullptr);
}

void NRGuestProfileRootView::listenManagerDidFailedLoadListenList(const std::string&, std::int32_t errCode) {
  if (!tableView_ || currentListType_ != kFollowed) return;
  tableView_->refreshDataFinish(true, errCode, 0, nullptr);
  tableView_->onRefreshFinishWithError();
  failedListTip();
}

// ---- Taps -----------------------------------------------------------------------------

std::uint64_t NRGuestProfileRootView::answeredOperations() const {
  // One bit for each kind of tap the page answers; a handler added below needs its bit here to be
  // announced.
  return kItemSelected | kRefItemSelected | kRefItemDeSelected | kImageClicked | kVideoImageClicked |
         kShareAlbumClicked | kNickClicked | kUserClicked | kTopicClicked | kUrlClicked;
}

// Mentions, topics and links in the posts open what they do in a conversation:
// the account's page or the topic's page on this stack, links in the web panel.
void NRGuestProfileRootView::userClicked(const Record&, const OptText& pelToId, const OptText& nickName) {
  // Opens another page of this same class on top, so profiles can be stacked as deep as the user
  // goes.
  push(guestProfileViewWithAccountId(pelToId, nickName));
}

void NRGuestProfileRootView::topicClicked(const Record&, const OptText& topicString) {
  NRDetailRequest request;
  request.kind = NRDetailKind::Topic;
  request.topic = std::make_shared<NRDataTopic>();
  // Only the topic's text is known from the post, so the id is set to 0.
  request.topic->setTopicId(0);
  request.topic->setText(topicString);
  push(NRPageFactory::makeDetailPage(request, Rect(0, 0, 480, 1004)));
}

void NRGuestProfileRootView::urlClicked(const Record&, const OptText& urlString) {
  auto stack = navigationCtr();
  if (auto action = stack ? stack->actionDelegate() : nullptr) action->openWebView(urlString);
}

void NRGuestProfileRootView::itemSelected(const Record& record) {
  // Rows of the two account lists are handled by accountSelected(), which makes the opposite
  // check.
  if (!record || currentListType_ != kPosts) return;
  NRDetailRequest request;
  request.kind = NRDetailKind::MsgDetail;
  request.msgRecord = record;
  push(NRPageFactory::makeDetailPage(request, Rect(0, 0, 480, 1004)));
}

void NRGuestProfileRootView::accountSelected(const std::shared_ptr<NRDataSimpleAccount>& account) {
  if (!account || currentListType_ == kPosts) return;
  push(guestProfileViewWithSimpleAccount(account));
}

void NRGuestProfileRootView::refItemSelected(const Record& record, const std::shared_ptr<pf::ui::TableViewCell>& cell) {
  if (currentListType_ != kPosts || !tableView_->canResponseSeclected()) return;
  // The row selected before is released first, then the quoted post opens, and last the adapter
  // marks the quote as selected.
  tableView_->deselectCurSeclectedRow();
  // Nothing opens when no quoted message comes back, but the quote is still marked below.
  if (auto quoted = quotedMessageWithoutAuthor(record)) itemSelected(quoted);
  if (broadcastAdapter_->answers(NRBasePageViewDelegate::kDidSelectedRefMsg))
    broadcastAdapter_->didSelectedRefMsg(record, std::dynamic_pointer_cast<BaseTimelineCell>(cell));
}

void NRGuestProfileRootView::refItemDeSelected(const Record&, const std::shared_ptr<pf::ui::TableViewCell>&) {
  if (currentListType_ != kPosts) return;
  // The adapter is asked whether it supports the call before it is made.
  if (broadcastAdapter_->answers(NRBasePageViewDelegate::kClearSelectedRefMsgRecord))
    broadcastAdapter_->clearSelectedRefMsgRecord();
}

void NRGuestProfileRootView::imageClicked(const Record& record, const OptText& imageUrl,
                                          const std::shared_ptr<const pf::gfx::Image>& defaultImage) {
  if (currentListType_ != kPosts || !record || !imageUrl || imageUrl->empty()) return;
  auto stack = navigationCtr();
  // The picture already on screen is passed along with the address of the large one.
  if (auto action = stack ? stack->actionDelegate() : nullptr)
    action->openLargeImage(imageUrl, record, std::make_shared<NRImageObject>(defaultImage), 1);
}

void NRGuestProfileRootView::videoImageClicked(const Record&, const OptText& urlString) {
  auto stack = navigationCtr();
  // Videos are opened by address in the web view, just as links are.
  if (auto action = stack ? stack->actionDelegate() : nullptr) action->openWebView(urlString);
}

void NRGuestProfileRootView::shareAlbumClicked(const std::shared_ptr<NRDataAccount>& account, const OptText& accountId) {
  auto stack = navigationCtr();
  if (auto action = stack ? stack->actionDelegate() : nullptr) action->openPhotoAlbum(account, accountId);
}

void NRGuestProfileRootView::nickClicked(const Record&, const OptText& pelToId, const OptText& nickName) {
  push(guestProfileViewWithAccountId(pelToId, nickName));
}

void NRGuestProfileRootView::clearSelectedState(const std::shared_ptr<NRBasePageViewAdapter>& adapter) {
  if (!adapter) return;
  // The two selections are independent, so each is checked and cleared separately.
  if (adapter->answers(NRBasePageViewDelegate::kClearSelectedItemId)) adapter->clearSelectedItemId();
  if (adapter->answers(NRBasePageViewDelegate::kClearSelectedRefMsgRecord)) adapter->clearSelectedRefMsgRecord();
}

void NRGuestProfileRootView::changeSelectedState(const pf::core::Notification& n) {
  // Used for comparing addresses only and never followed, so it may be null; in that case all the
  // adapters are cleared.
  const auto* sender = n.object.objectAs<pf::core::Object>().get();
  for (std::int32_t type : {kPosts, kFollowers, kFollowed}) {
    auto adapter = adapterOf(type);
    // The adapter that sent the notice keeps its new selection and the others lose theirs. Both
    // sides are compared as the same base type, since one object can have different addresses
    // under different bases.
    if (adapter && static_cast<const pf::core::Object*>(adapter.get()) != sender) clearSelectedState(adapter);
  }
}
