/*
 * Drives the head of the current user's own page: it stacks the profile head above the micro
 * album, keeps the counters up to date and passes taps, size changes and face pictures to a weakly
 * held delegate. Account records arrive from the service or from a copy kept in the settings, and
 * both end in showAccount, which fills the child views, fixes the frames and starts the face
 * request. Notifications mostly just ask the service again, so new figures come back through the
 * same callbacks. Objects have to be made through initWithFrame, because the wiring needs a shared
 * owner.
 */
#include "profiles_accounts/NRWrapHeadView.h"

#include <cmath>

#include "app_shell_ui/NRShellHooks.h"
#include "foundation/AccountRecords.h"
#include "foundation/NRConfig.h"
#include "logic_facade/NRLogicService.h"
#include "pf/core/DelayedCall.h"
#include "pf/core/NotificationCenter.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"
#include "pf/ui/Button.h"
#include "profiles_accounts/NRProfileHeadView.h"
#include "profiles_accounts/NRProfileStaticView.h"
#include "protocol/ProtocolRecords.h"
#include "settings_diagnostics/NRThemeManager.h"
#include "storage/NRImagesManagerV2.h"

using pf::gfx::Rect;

namespace {

// The size test comes first because this form of std::equal reads as many characters from b as a
// has. The casts to unsigned char are needed since std::tolower is undefined for negative values.
// "Ab1" and "aB1" match; "Ab1" and "Ab" do not.
bool wrapSameIdIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The parts of the own record the page shows, as a settings value.
pf::core::Value heldValueOfAccount(const NRDataAccount& a) {
  pf::core::Dictionary d;
  // An absent text writes no key, so it reads back as absent and not as an empty string.
  auto putText = [&d](const char* key, const NROptString& v) {
    if (v) d[key] = pf::core::Value(*v);
  };
  // Numbers are written even when zero, so the same set of numeric keys is there each time and two
  // held values can be compared.
  auto number = [&d](const char* key, std::int64_t v) { d[key] = pf::core::Value(v); };
  putText("accountId", a.accountId());
  putText("nickName", a.nickName());
  putText("summary", a.summary());
  putText("faceUrl", a.faceUrl());
  putText("vipSummary", a.vipSummary());
  putText("country", a.country());
  putText("province", a.province());
  putText("city", a.city());
  putText("district", a.district());
  number("isVIP", a.isVIP());
  number("gender", a.gender());
  number("age", a.age());
  number("birthYear", a.birthYear());
  number("birthMonth", a.birthMonth());
  number("birthDay", a.birthDay());
  number("postAmount", a.postAmount());
  number("followerAmount", a.followerAmount());
  number("followingAmount", a.followingAmount());
  number("photoSharedNum", a.photoSharedNum());
  return pf::core::Value(std::move(d));
}

// The record from a held value; null when it holds none of the account.
std::shared_ptr<NRDataAccount> accountOfHeldValue(const pf::core::Value& value, const std::string& accountId) {
  const pf::core::Dictionary* d = value.dictionary();
  if (!d) return nullptr;
  // Mirrors putText: a missing key, or one that holds no string, gives nullopt.
  auto textAt = [d](const char* key) -> NROptString {
    auto it = d->find(key);
    const std::string* s = it == d->end() ? nullptr : it->second.string();
    return s ? NROptString(*s) : std::nullopt;
  };
  // A missing number reads as 0, so a value kept before a key existed still loads.
  auto number = [d](const char* key) -> std::int64_t {
    auto it = d->find(key);
    return it == d->end() ? 0 : it->second.toInt64();
  };
  // A held value without an id, or with the id of another account, is refused, so one account's
  // details do not appear on another's page.
  const NROptString id = textAt("accountId");
  if (!id || !wrapSameIdIgnoringCase(*id, accountId)) return nullptr;
  auto a = std::make_shared<NRDataAccount>();
  a->setAccountId(id);
  a->setNickName(textAt("nickName"));
  a->setSummary(textAt("summary"));
  a->setFaceUrl(textAt("faceUrl"));
  a->setVipSummary(textAt("vipSummary"));
  a->setCountry(textAt("country"));
  a->setProvince(textAt("province"));
  a->setCity(textAt("city"));
  a->setDistrict(textAt("district"));
  // Numbers come back as 64-bit values and are narrowed for their setters. A new field has to be
  // added here and in heldValueOfAccount under the same key, or it is lost between starts.
  a->setIsVIP(static_cast<std::int8_t>(number("isVIP")));
  a->setGender(static_cast<std::int32_t>(number("gender")));
  a->setAge(static_cast<std::int16_t>(number("age")));
  a->setBirthYear(static_cast<std::int16_t>(number("birthYear")));
  a->setBirthMonth(static_cast<std::int16_t>(number("birthMonth")));
  a->setBirthDay(static_cast<std::int16_t>(number("birthDay")));
  a->setPostAmount(static_cast<std::int32_t>(number("postAmount")));
  a->setFollowerAmount(static_cast<std::int32_t>(number("followerAmount")));
  a->setFollowingAmount(static_cast<std::int32_t>(number("followingAmount")));
  a->setPhotoSharedNum(static_cast<std::int32_t>(number("photoSharedNum")));
  return a;
}

}  // namespace

// Construction takes two steps because build() calls shared_from_this(), which works only once a
// shared_ptr owns the object; the constructor could not do it.
std::shared_ptr<NRWrapHeadView> NRWrapHeadView::initWithFrame(const Rect& frame,
                                                              const std::shared_ptr<NRWrapHeadViewDelegate>& delegate) {
  auto view = std::make_shared<NRWrapHeadView>(frame, delegate);
  view->build();
  return view;
}

NRWrapHeadView::NRWrapHeadView(const Rect& frame, const std::shared_ptr<NRWrapHeadViewDelegate>& delegate)
    : pf::ui::View(frame), delegate_(delegate) {}

NRWrapHeadView::~NRWrapHeadView() {
  // Observers and delayed calls are registered under this object's address, so both are dropped by
  // that address before the memory can be reused.
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
  pf::core::cancelPreviousPerformRequests(static_cast<const void*>(this));
  // The managers hold their delegates weakly; a removal drops the entries
  // that have expired, this one among them.
  auto facade = NRLogicService::shareService();
  // The last owner is gone here, so shared_from_this() would throw. The two-argument form gives a
  // reference that points at this object without owning it. The account id is the one build()
  // registered with.
  facade->accountManagerRemoveDelegate(pf::core::ObjectRef(pf::core::ObjectRef(), this), currentUn_);
  facade->collectManagerRemoveDelegate(NRCollectionDelegateRef(NRCollectionDelegateRef(), this));
  cancelFace();
}

// Wires the view up once: observers, service delegates, then the child views, which get this
// object as their delegate.
void NRWrapHeadView::build() {
  const Rect f = frame();
  const double w = f.size.width;
  setBackgroundColor(pf::gfx::Color::rgba(205 / 255.0, 205 / 255.0, 205 / 255.0, 0.4));
  // Read before anything else uses it: the delegate registration, the album and the later
  // refreshes all work with this id.
  currentUn_ = NRConfig::unOfCurrentUser();

  auto self = std::static_pointer_cast<NRWrapHeadView>(shared_from_this());
  // The observers capture a weak pointer, so the notification center does not keep the view alive
  // and a late notification finds nothing to call.
  std::weak_ptr<NRWrapHeadView> weak = self;
  auto& center = pf::core::NotificationCenter::defaultCenter();
  const void* key = this;
  center.addObserver(key, kUnreadChanged, [weak](const pf::core::Notification& n) {
    if (auto head = weak.lock()) head->unReadDidChange(n);
  });
  center.addObserver(key, kPersonalProfileDidChange, [weak](const pf::core::Notification&) {
    if (auto head = weak.lock()) head->startRefresh();
  });
  // A message kept or un-kept elsewhere: the first page again brings the new
  // total, so the favourites counter follows the list.
  center.addObserver(key, kFavoriteMessageDidChange, [](const pf::core::Notification&) {
    NRLogicService::shareService()->collectManagerRequestHomePageData();
  });
  auto facade = NRLogicService::shareService();
  facade->accountManagerAddDelegate(self, currentUn_);
  facade->collectManagerAddDelegate(self);

  // The head view is given height 0 and its frame is read back afterwards, so the album starts at
  // whatever height it took. The floor keeps that edge on a whole unit: 183.6 becomes 183.
  headView_ = NRProfileHeadView::initWithFrame(Rect(0, 0, w, 0), self);
  const double intro = std::floor(headView_->frame().size.height);
  albumView_ = NRProfileMicroAlbum::initWithFrame(Rect(0, intro, w, NRProfileMicroAlbum::kHeight), currentUn_, self);
  // The counter bar gets a frame below the album but is not added as a subview here, and the
  // height set for this view leaves it out.
  staticView_ = NRProfileStaticView::initWithFrame(
      Rect(0, intro + NRProfileMicroAlbum::kHeight, w, NRProfileStaticView::kHeight), self);
  addSubview(headView_);
  addSubview(albumView_);
  setFrame(Rect(f.origin.x, f.origin.y, w, intro + albumView_->frame().size.height));

  // The observer above hears only of later changes, so the count that already stands is read once
  // here.
  const int newFollowers = NRShellHooks::unreadCounts().unreadFollower;
  if (newFollowers > 0) staticView_->setNewFollower(newFollowers);
}

// Asks the service for the account and the album for its pictures. The account answer comes back
// through accountManagerDidGetAccount or accountManagerDidFailedGetAccount.
void NRWrapHeadView::startRefresh() {
  NRLogicService::shareService()->accountManagerRefreshAccount(currentUn_);
  albumView_->refreshAlbum();
  // Until the service answers, the page shows what is held of the account
  // (on the next turn: the page that asks may still be putting itself
  // together).
  if (dataAccount_) return;
  std::weak_ptr<NRWrapHeadView> weak = std::static_pointer_cast<NRWrapHeadView>(shared_from_this());
  // Registered under this address so that the destructor can cancel it. An answer may arrive
  // before the call runs, which is why showHeldRecord tests dataAccount_ again.
  pf::core::performAfterDelay(
      static_cast<const void*>(this),
      [weak] {
        if (auto head = weak.lock()) head->showHeldRecord();
      },
      0);
}

// Shows the kept record only while no other is on display, so a late call cannot put old data over
// a fresh answer. Both the delayed call in startRefresh and a failed request lead here.
void NRWrapHeadView::showHeldRecord() {
  if (dataAccount_ || !currentUn_) return;
  if (auto held = accountOfHeldValue(NRConfig::valueForSettingKey(kHeldRecordKey, true), *currentUn_))
    showAccount(held, true);
}

// A failed request falls back on the kept record; if a record is already shown, the page stays as
// it is.
void NRWrapHeadView::accountManagerDidFailedGetAccount(const std::shared_ptr<NRDataAccount>&, const std::string&,
                                                       std::int32_t) {
  showHeldRecord();
}

void NRWrapHeadView::refreshFavouritesCount() {
  // The favourites total is the one the favourites' first page brought: a
  // message kept or un-kept from another client since then is counted only
  // by a new first page.
  favouritesAsked_ = true;
  NRLogicService::shareService()->collectManagerRequestHomePageData();
}

void NRWrapHeadView::accountManagerDidGetAccount(const std::shared_ptr<NRDataAccount>& account,
                                                 const std::string& accountId) {
  // The user is read afresh and not taken from currentUn_, so an answer that arrives after the
  // user changed, or for some other account, is dropped.
  const auto current = NRConfig::unOfCurrentUser();
  if (!current || !wrapSameIdIgnoringCase(accountId, *current)) return;
  // An answer without a record changes nothing on the page; only the face address for the next
  // comparison is brought up to date.
  if (!account) {
    oldFaceUrl_ = dataAccount_ ? dataAccount_->faceUrl() : std::nullopt;
    return;
  }
  showAccount(account, false);
}

// Puts a record on the page, whether it came from the service (held false) or from the settings
// (held true). A held one is not written back to the settings and does not count as a change of
// face.
void NRWrapHeadView::showAccount(const std::shared_ptr<NRDataAccount>& account, bool held) {
  const bool hadFace = dataAccount_ && dataAccount_->faceUrl();
  // Has to be taken before dataAccount_ is replaced below, or the old and new addresses would be
  // the same and no change of face would be noticed.
  oldFaceUrl_ = dataAccount_ ? dataAccount_->faceUrl() : std::nullopt;
  const std::string accountId = account->accountId().value_or(currentUn_.value_or(""));
  if (!held) {
    // Kept for a later start while the service is away; written only when it changed.
    const pf::core::Value value = heldValueOfAccount(*account);
    if (NRConfig::valueForSettingKey(kHeldRecordKey, true) != value)
      NRConfig::setValueForSettingKey(kHeldRecordKey, true, value);
  } else if (account->faceUrl()) {
    // The held face is the one the account had: no change to tell.
    oldFaceUrl_ = account->faceUrl();
  }
  dataAccount_ = account;
  // The head view gets the record before its height is read, so a height that follows the content
  // also moves the album and resizes this view.
  headView_->setAccount(account);
  auto delegate = delegate_.lock();
  if (delegate) delegate->onAccountInfoReached(account);
  const double intro = std::floor(headView_->frame().size.height);
  albumView_->setFrame(Rect(0, intro, frame().size.width, NRProfileMicroAlbum::kHeight));
  staticView_->setStaticNum(NRProfileStaticView::kPostsTag, account->postAmount());
  staticView_->setStaticNum(NRProfileStaticView::kFollowersTag, account->followerAmount());
  staticView_->setStaticNum(NRProfileStaticView::kFollowedTag, account->followingAmount());
  const Rect f = frame();
  setFrame(Rect(f.origin.x, f.origin.y, f.size.width, intro + albumView_->frame().size.height));
  // A total asked for is on its way: the one held may be stale.
  if (!favouritesAsked_) {
    // A count below zero is not shown; the counter keeps what it had.
    const std::int32_t favourites = NRLogicService::shareService()->collectManagerGetNumberOfCollectMsgCount();
    if (favourites >= 0) staticView_->setStaticNum(NRProfileStaticView::kFavoritesTag, favourites);
  }
  if (account->faceUrl() && !account->faceUrl()->empty()) {
    const std::string url = *account->faceUrl();
    nowFaceUrl_ = url;
    requestFaceIcon(url, kFaceSize);
    // The address is stored only for a service record whose face differs from the one shown
    // before. With no earlier face it is stored too; "a" followed by "a" writes nothing.
    if (!held && (!oldFaceUrl_ || *oldFaceUrl_ != url)) NRConfig::setFaceUrl(url, accountId);
  } else if (hadFace) {
    // The earlier record had a face address and this one has none, so the default picture replaces
    // it. Without an earlier face the delegate is not called.
    if (delegate) delegate->onFaceImageUpdated(NRThemeManager::sharedInstance()->themeManagerGetImage("defaultface"));
  }
}

// Clears the flag so that the next showAccount may use the count the service holds.
void NRWrapHeadView::collectManagerDidFailedLoadHomePageData(std::int32_t) { favouritesAsked_ = false; }

void NRWrapHeadView::collectManagerDidLoadTotalCount(std::int32_t total) {
  // A negative total is ignored and the request still counts as open.
  if (total < 0) return;
  favouritesAsked_ = false;
  staticView_->setStaticNum(NRProfileStaticView::kFavoritesTag, total);
}

// Can be called at any time: with no request open it does nothing, and the reset keeps a second
// call from cancelling twice.
void NRWrapHeadView::cancelFace() {
  if (!faceIconRequestContext_) return;
  NRImagesManagerV2::sharedInstance()->cancelRequestTarget(static_cast<const void*>(this), faceIconRequestContext_);
  faceIconRequestContext_.reset();
}

void NRWrapHeadView::requestFaceIcon(const std::string& url, int size) {
  // An older request is dropped first, so its picture cannot arrive after that of a newer address.
  cancelFace();
  std::weak_ptr<NRWrapHeadView> weak = std::static_pointer_cast<NRWrapHeadView>(shared_from_this());
  std::shared_ptr<pf::gfx::Image> image;
  // The image may be filled in during this call, in which case it is shown at once below; the
  // callback brings the loaded one later.
  faceIconRequestContext_ = NRImagesManagerV2::sharedInstance()->getImage(
      &image, url, size, false, 1, static_cast<const void*>(this), [weak](const pf::core::Notification& n) {
        if (auto head = weak.lock()) head->faceIconLoadFinish(n);
      });
  // Not held at this size: the face the rows hold stands in meanwhile.
  if (!image) image = NRImagesManagerV2::sharedInstance()->getCachedFaceOfAnySize(url);
  if (image) {
    if (auto delegate = delegate_.lock()) delegate->onFaceImageUpdated(image);
  }
}

void NRWrapHeadView::faceIconLoadFinish(const pf::core::Notification& n) {
  // The request is over, so its context is let go before anything can return early.
  cancelFace();
  auto response = n.object.objectAs<NRGetImageResponse>();
  // A failed load leaves the picture on display untouched.
  if (!response || response->ret() != 0) return;
  std::shared_ptr<pf::gfx::Image> image = response->image();
  if (response->isGif() && response->gifPath()) {
    // If the GIF file cannot be decoded, the image from the response is used.
    if (auto gif = NRImagesManagerV2::decodeGifFile(*response)) image = gif->withFrames({});
  }
  if (!image) return;
  if (auto delegate = delegate_.lock()) delegate->onFaceImageUpdated(image);
  // The delegate gets the picture in either case, but the change is announced only for a new
  // address. A held record sets both addresses alike and stays silent; a first face from the
  // service has no old address and is announced.
  if (oldFaceUrl_ && oldFaceUrl_ == nowFaceUrl_) return;
  pf::core::Dictionary info;
  info[kHeadPortraitDidChangeKey] = pf::core::Value(std::static_pointer_cast<pf::core::Object>(image));
  pf::core::NotificationCenter::defaultCenter().post(kHeadPortraitDidChange, pf::core::Value(), pf::core::Value(info));
}

// Shows the count carried by the notification. With at least one new follower the follower total
// on the page is out of date, so the record is fetched again; a count of 0 just updates the mark.
void NRWrapHeadView::unReadDidChange(const pf::core::Notification& n) {
  const int newFollowers = NRShellHooks::unreadCounts(n.object).unreadFollower;
  staticView_->setNewFollower(newFollowers);
  if (newFollowers >= 1) NRLogicService::shareService()->accountManagerRefreshAccount(currentUn_);
}

void NRWrapHeadView::layoutParts(bool animated) {
  const double intro = std::floor(headView_->frame().size.height);
  // Both frames are set in one function so that an animation moves the album and resizes this view
  // together. The head view must already have its new height when this runs.
  auto apply = [this, intro] {
    albumView_->setFrame(Rect(0, intro, frame().size.width, NRProfileMicroAlbum::kHeight));
    const Rect f = frame();
    setFrame(Rect(f.origin.x, f.origin.y, f.size.width, intro + NRProfileMicroAlbum::kHeight));
  };
  if (animated) {
    pf::ui::View::animateWithDuration(0.3, apply);
  } else {
    apply();
  }
}

void NRWrapHeadView::onSizeChanged(bool animated) {
  // This view's own layout goes first, so the delegate is told after the new frame is under way.
  layoutParts(animated);
  if (auto delegate = delegate_.lock()) delegate->onSizeChanged(animated);
}

void NRWrapHeadView::onStaticViewBroadCastClicked(pf::ui::Control& sender) {
  // Marks the tapped counter before the delegate hears of it; the three handlers that follow do
  // the same for their counters. A sender that is not a Button turns into null in the cast.
  staticView_->activeButton(dynamic_cast<pf::ui::Button*>(&sender));
  if (auto delegate = delegate_.lock()) delegate->onStaticViewBroadCastClicked(sender);
}

void NRWrapHeadView::onStaticViewFavoriteClicked(pf::ui::Control& sender) {
  staticView_->activeButton(dynamic_cast<pf::ui::Button*>(&sender));
  if (auto delegate = delegate_.lock()) delegate->onStaticViewFavoriteClicked(sender);
}

void NRWrapHeadView::onStaticViewFollowClicked(pf::ui::Control& sender) {
  staticView_->activeButton(dynamic_cast<pf::ui::Button*>(&sender));
  if (auto delegate = delegate_.lock()) delegate->onStaticViewFollowClicked(sender);
}

void NRWrapHeadView::onStaticViewListenClicked(pf::ui::Control& sender) {
  staticView_->activeButton(dynamic_cast<pf::ui::Button*>(&sender));
  if (auto delegate = delegate_.lock()) delegate->onStaticViewListenClicked(sender);
}

// Unlike the counters, a tap on the album marks no button, so the counter that was active stays
// so.
void NRWrapHeadView::onStaticViewMicroAlbumClicked(pf::ui::Control& sender) {
  if (auto delegate = delegate_.lock()) delegate->onStaticViewMicroAlbumClicked(sender);
}
