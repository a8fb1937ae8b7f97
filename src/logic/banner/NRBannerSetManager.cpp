/*
 * Loads the banner set whose id is announced, from the local store when the saved version matches
 * and from the server otherwise, and sorts its unexpired banners into three lists. The first
 * common banner also needs a picture, and becomes the showing banner only once that picture is
 * there. Observers learn of changes through notifications and then read the lists and the showing
 * banner through the getters. One id names the set being loaded or in use, another the set last
 * loaded, and a loading flag keeps a second load from starting; a failed load falls back to the
 * second id.
 */
#include "logic/NRBannerSetManager.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "foundation/NRConfig.h"
#include "foundation/PlaceTopicListRecords.h"
#include "pf/core/Clock.h"
#include "pf/core/NotificationCenter.h"
#include "pf/core/SharedInstances.h"
#include "pf/core/Unicode.h"
#include "protocol/NRHandlerBase.h"
#include "protocol/NRHandlerQueue.h"
#include "protocol/ProtocolRecords.h"
#include "storage/NRImagesManagerV2.h"
#include "storage/NRUnityCacheManager.h"

namespace {

// Guards only the shared pointer, not the state of the manager it points to.
std::mutex sharedBannerSetManagerMutex;
std::shared_ptr<NRBannerSetManager>& sharedBannerSetManagerSlot() {
  static std::shared_ptr<NRBannerSetManager> slot;
  return slot;
}

// Returns -1 for a character that is no hex digit, which lets the caller tell it from the digit 0.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The text with every "%XX" escape replaced by its byte. A '%' that starts
// no escape stays as it is; when the bytes are no UTF-8 text, the name is
// kept as it came.
std::string percentUnescaped(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Two characters must follow the '%': in "a%4" the test is 1 + 2 < 3, which fails, so the '%'
    // is copied as it is.
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = hexDigit(text[i + 1]);
      const int low = hexDigit(text[i + 2]);
      if (high >= 0 && low >= 0) {
        // For "%41" this is 4 * 16 + 1 = 65, the letter A.
        out.push_back(static_cast<char>(high * 16 + low));
        // Steps over the two digits; the loop's own increment steps over the '%'. Decoded bytes
        // are not scanned again, so "%2541" becomes "%41" and not "A".
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return pf::core::isValidUtf8(out) ? out : text;
}

// Times are seconds since 1970. The comparison is strict: a banner ending exactly now is already
// left out.
bool isValidAt(const NRDataBannerInfo& banner, double now) { return now < static_cast<double>(banner.endTime()); }

}  // namespace

// The manager is built while the mutex is held, and that mutex is not recursive, so the
// constructor must not ask for the shared instance.
std::shared_ptr<NRBannerSetManager> NRBannerSetManager::sharedInstance() {
  std::lock_guard<std::mutex> g(sharedBannerSetManagerMutex);
  auto& slot = sharedBannerSetManagerSlot();
  if (!slot) {
    slot = std::make_shared<NRBannerSetManager>();
    // Let go at the program's end with the logic managers, while the picture
    // manager its download went to is still there (not among the statics at
    // exit, where the picture manager may already be gone).
    pf::core::SharedInstances::add("NRBannerSetManager", pf::core::SharedInstances::kManagers,
                                   [] { NRBannerSetManager::setSharedInstance(nullptr); });
  }
  return slot;
}

// Returns the manager it replaces, so a last reference is released by the caller, outside the
// lock.
std::shared_ptr<NRBannerSetManager> NRBannerSetManager::setSharedInstance(std::shared_ptr<NRBannerSetManager> manager) {
  std::lock_guard<std::mutex> g(sharedBannerSetManagerMutex);
  return std::exchange(sharedBannerSetManagerSlot(), std::move(manager));
}

NRBannerSetManager::NRBannerSetManager() {
  lbsBannerArray_.reserve(10);
  operationBannerArray_.reserve(4);
  commonBannerArray_.reserve(4);
  auto& center = pf::core::NotificationCenter::defaultCenter();
  // The network command is given this same notification name, so its answer comes back through
  // this observer. Both observers hold a plain pointer to the manager and are removed first in the
  // destructor.
  center.addObserver(static_cast<const void*>(this), kNotificationOfGetBannerSetInfoById,
                     [this](const pf::core::Notification& n) { getBannerSetInfoNotification(n); });
  center.addObserver(static_cast<const void*>(this), kAllRequestCancelled,
                     [this](const pf::core::Notification&) { allRequestsCancelled(); });
}

NRBannerSetManager::~NRBannerSetManager() {
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
  if (networkHandler_) networkHandler_->cancel();
  // The picture's observer was registered under this manager, watched
  // weakly; only the download itself is left to withdraw.
  if (bannerImageHandler_) NRImagesManagerV2::sharedInstance()->cancelRequestTarget(this, bannerImageHandler_);
}

// ---- the protocol --------------------------------------------------------------

NRBannerList NRBannerSetManager::getOperationBannerArray() { return operationBannerArray_; }

NRBannerList NRBannerSetManager::getLbsBannerArray() { return lbsBannerArray_; }

std::shared_ptr<pf::gfx::Image> NRBannerSetManager::getCurrentCommonBannerImage() { return showingCommonBannerImage_; }

std::shared_ptr<NRDataBannerInfo> NRBannerSetManager::getCurrentCommonBannerInfo() { return showingCommonBannerInfo_; }

// Closing is recorded in the link type, both in memory and in the local store, so a later load
// from the store does not fetch the picture again. The picture and info stay set;
// commonBannerIsNeedShow turns false through the link type alone.
void NRBannerSetManager::makeCurrentCommonBannerExpired() {
  if (!showingCommonBannerInfo_) return;
  showingCommonBannerInfo_->setLinkType(kClosedLinkType);
  NRUnityCacheManager::shareInstance()->updatePushBannerWithBannerInfo(*showingCommonBannerInfo_);
}

bool NRBannerSetManager::commonBannerIsNeedShow() {
  return showingCommonBannerImage_ && showingCommonBannerInfo_ &&
         showingCommonBannerInfo_->linkType() != kClosedLinkType;
}

// ---- the announced set -----------------------------------------------------------

void NRBannerSetManager::getBannerSetById(std::int64_t bannerSetId) {
  // A negative id means that there is no set: the saved version, the stored banners and everything
  // in memory are dropped. This comes before the loading check, so it also ends a load in
  // progress.
  if (bannerSetId < 0) {
    NRConfig::savePushBannerVersionId(-1);
    NRUnityCacheManager::shareInstance()->deleteAllPushBannerFromLocal();
    bannerSetReset();
    pf::core::NotificationCenter::defaultCenter().post(kNotificationOfBannerReady);
    postBannerArrayReady(true, kAllBanners);
    return;
  }
  // An announcement during a load is ignored, not queued. The answer carries no id that is checked
  // here, so the current id must not change until the load ends.
  if (isLoading_) return;
  // The set is already the current one, so nothing is loaded again and only expired banners are
  // removed.
  if (bannerSetId == currentBannerSetId_) {
    checkTermOfValidity();
    return;
  }
  // Both are set before loading starts, because the loaders read the current id and a command that
  // cannot be queued resets both within the same call.
  currentBannerSetId_ = bannerSetId;
  isLoading_ = true;
  if (bannerSetId == NRConfig::getPushBannerVersionId()) {
    loadBannerSetFromDB();
  } else {
    loadBannerSetFromNetwork();
  }
}

void NRBannerSetManager::bannerSetReset() {
  if (networkHandler_) {
    NRHandlerQueue::sharedInstance()->cancelRequest(networkHandler_);
    networkHandler_.reset();
  }
  cancelImageRequest();
  // No announcement that reaches the comparison is negative, so after a reset the next one always
  // loads.
  currentBannerSetId_ = -1;
  heldBannerSetId_ = -1;
  isLoading_ = false;
  preparingCommonBannerInfo_.reset();
  showingCommonBannerInfo_.reset();
  showingCommonBannerImage_.reset();
  clearLists();
}

void NRBannerSetManager::loadBannerSetFromDB() {
  const auto stored = NRUnityCacheManager::shareInstance()->loadPushBannerDataFromLocal();
  if (!stored || stored->empty()) {
    // The account's version names a set its store does not hold (an account
    // that never stored one has version 0, which a service may announce; a
    // store that was emptied keeps the version): the set comes from the
    // server, or the account would never see a banner of it.
    loadBannerSetFromNetwork();
    return;
  }
  clearLists();
  sortIntoLists(*stored, pf::core::now().secondsSince1970);
  postBannerArrayReady(false, kAllBanners);
  // False: a common banner the store records as closed gets no picture request and so is not
  // brought back.
  prepareCommonBanner(false);
  heldBannerSetId_ = currentBannerSetId_;
  isLoading_ = false;
}

void NRBannerSetManager::loadBannerSetFromNetwork() {
  // Withdraws an earlier command first, so at most one is tracked at a time.
  if (networkHandler_) {
    NRHandlerQueue::sharedInstance()->cancelRequest(networkHandler_);
    networkHandler_.reset();
  }
  auto request = std::make_shared<NRGetBannerSetInfoByIdRequest>();
  request->setPriority(500);
  request->setNotificationName(std::string(kNotificationOfGetBannerSetInfoById));
  request->setNeedErrorDeal(false);
  request->setBannerSetId(currentBannerSetId_);
  // The handler is kept for cancelling, and also marks that an answer is outstanding:
  // allRequestsCancelled does nothing without it.
  networkHandler_ = NRHandlerQueue::sharedInstance()->addRequest(request);
  // A command that cannot be queued is a failed load.
  if (!networkHandler_) loadFailed();
}

void NRBannerSetManager::getBannerSetInfoNotification(const pf::core::Notification& notification) {
  // The command has ended, so a later cancel notification must not treat it as a failed load.
  networkHandler_.reset();
  auto response = notification.userInfo.objectAs<NRGetBannerSetInfoByIdResponse>();
  if (!response) response = notification.object.objectAs<NRGetBannerSetInfoByIdResponse>();
  // Checked before the lists are cleared: after a failure they still hold the previous set.
  if (!response || response->iRet() != 0 || response->commomErrorType() != 0) {
    loadFailed();
    return;
  }
  clearLists();
  auto banners = response->bannerInfoSet();
  if (response->ret() == 0 && !banners.empty()) {
    for (const auto& banner : banners) {
      // Names are unescaped before the set is saved, so a load from the store uses them as they
      // are.
      if (banner && banner->bannerName()) banner->setBannerName(percentUnescaped(*banner->bannerName()));
    }
    sortIntoLists(banners, pf::core::now().secondsSince1970);
    NRConfig::savePushBannerVersionId(currentBannerSetId_);
    // The whole set is stored, including banners that sorting left out as expired; a load from the
    // store filters again by the time of that load.
    NRUnityCacheManager::shareInstance()->savePushBannerDataToLocal(banners);
    postBannerArrayReady(true, kAllBanners);
    // True: for a set fresh from the server the picture is requested whatever the link type.
    prepareCommonBanner(true);
  }
  // An answer without banners also counts as the held set, with empty lists.
  heldBannerSetId_ = currentBannerSetId_;
  isLoading_ = false;
}

void NRBannerSetManager::allRequestsCancelled() {
  // The queue delivers nothing for the cancelled command.
  if (!networkHandler_) return;
  networkHandler_.reset();
  loadFailed();
}

// With set 5 held and 7 failing, the current id returns to 5: another 7 loads, while another 5
// only checks validity.
void NRBannerSetManager::loadFailed() {
  // Back to the set the lists hold, so that the next announcement of the
  // new id loads it again.
  currentBannerSetId_ = heldBannerSetId_;
  isLoading_ = false;
}

// Leaves the showing banner and its picture alone; they stay until replaced, expired or reset.
void NRBannerSetManager::clearLists() {
  lbsBannerArray_.clear();
  operationBannerArray_.clear();
  commonBannerArray_.clear();
}

void NRBannerSetManager::sortIntoLists(const NRBannerList& banners, double now) {
  for (const auto& banner : banners) {
    // Null entries are dropped here, which is why the expiry check can read each list element
    // without testing it.
    if (!banner || !isValidAt(*banner, now)) continue;
    const std::int64_t acceId = banner->lbsAcceId();
    // Positive ids all go to one list; the two constants select the others, and a banner with any
    // other id is in none.
    if (acceId > 0) {
      lbsBannerArray_.push_back(banner);
    } else if (acceId == kCommonBannerAcceId) {
      commonBannerArray_.push_back(banner);
    } else if (acceId == kOperationBannerAcceId) {
      operationBannerArray_.push_back(banner);
    }
  }
}

void NRBannerSetManager::prepareCommonBanner(bool evenWhenClosed) {
  if (commonBannerArray_.empty()) return;
  // Only the first unexpired common banner is considered. It waits here and becomes the showing
  // one in makeCommonBannerReady.
  preparingCommonBannerInfo_ = commonBannerArray_.front();
  if (evenWhenClosed || preparingCommonBannerInfo_->linkType() != kClosedLinkType) {
    requestImageFromURL(preparingCommonBannerInfo_->picUrl());
  }
}

// ---- the common banner's picture ---------------------------------------------------

void NRBannerSetManager::requestImageFromURL(const std::optional<std::string>& url) {
  if (!url || url->empty()) return;
  // One picture request at a time, so a picture asked for earlier cannot arrive for the banner now
  // being prepared.
  cancelImageRequest();
  // Needs a manager owned by a shared pointer, so this cannot be reached from the constructor. The
  // callback holds it weakly and does nothing once it is gone.
  auto self = std::static_pointer_cast<NRBannerSetManager>(shared_from_this());
  std::weak_ptr<NRBannerSetManager> weak = self;
  std::shared_ptr<pf::gfx::Image> image;
  bannerImageHandler_ = NRImagesManagerV2::sharedInstance()->getImage(
      &image, url, 0, false, kBannerImageType, pf::core::ObserverOwner(self),
      [weak](const pf::core::Notification& n) {
        if (auto manager = weak.lock()) manager->imageLoadFinish(n);
      });
  // The picture can be available at once, through the out parameter; otherwise imageLoadFinish
  // takes the same final steps later.
  if (image) {
    showingCommonBannerImage_ = std::move(image);
    makeCommonBannerReady();
  }
}

void NRBannerSetManager::imageLoadFinish(const pf::core::Notification& notification) {
  cancelImageRequest();
  const auto response = notification.object.objectAs<NRGetImageResponse>();
  // Without a usable picture the banner shown so far stays, and nothing is posted.
  if (!response || !response->isUsable() || !response->image()) return;
  showingCommonBannerImage_ = response->image();
  makeCommonBannerReady();
}

void NRBannerSetManager::cancelImageRequest() {
  if (!bannerImageHandler_) return;
  // The member is emptied before the call, so a nested call would return at the test above.
  const auto token = std::exchange(bannerImageHandler_, std::nullopt);
  NRImagesManagerV2::sharedInstance()->cancelRequestTarget(this, token);
}

void NRBannerSetManager::makeCommonBannerReady() {
  // The info changes only now, right after the picture was set, so the two belong to the same
  // banner.
  showingCommonBannerInfo_ = preparingCommonBannerInfo_;
  pf::core::NotificationCenter::defaultCenter().post(kNotificationOfBannerReady);
}

// ---- validity ---------------------------------------------------------------------

void NRBannerSetManager::checkTermOfValidity() {
  const double now = pf::core::now().secondsSince1970;
  // Strict again, but this time in the banner's favour: with an end time of 1000 it stays at 1000
  // and goes at 1000.5.
  if (showingCommonBannerInfo_ && now > static_cast<double>(showingCommonBannerInfo_->endTime())) {
    preparingCommonBannerInfo_.reset();
    showingCommonBannerInfo_.reset();
    showingCommonBannerImage_.reset();
    pf::core::NotificationCenter::defaultCenter().post(kNotificationOfBannerReady);
  }
  auto dropExpired = [now](NRBannerList& list) {
    const auto before = list.size();
    list.erase(std::remove_if(list.begin(), list.end(),
                              [now](const auto& b) { return static_cast<double>(b->endTime()) < now; }),
               list.end());
    // A changed size means something was removed; an unchanged list posts nothing.
    return list.size() != before;
  };
  if (dropExpired(operationBannerArray_)) postBannerArrayReady(false, kOperationBanners);
  if (dropExpired(lbsBannerArray_)) postBannerArrayReady(false, kLbsBanners);
}

// The details travel in the user info, and the notification's object is empty. The flag tells a
// set from the server from local changes, and the type names the list concerned, or all of them.
void NRBannerSetManager::postBannerArrayReady(bool fromNetwork, std::int32_t type) {
  pf::core::Dictionary info{{kNotificationBannerSetFromNetWork, pf::core::Value(fromNetwork)},
                            {kNotificationBannerType, pf::core::Value(type)}};
  pf::core::NotificationCenter::defaultCenter().post(kNotificationOfBannerArrayReady, pf::core::Value(),
                                                     pf::core::Value(std::move(info)));
}
