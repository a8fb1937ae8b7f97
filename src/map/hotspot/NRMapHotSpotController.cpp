/*
 * Tracks whether location hot spots are to be shown and tells the app when that changes. start
 * subscribes to the banner notification and registers as the message-detail manager's delegate. A
 * banner notification then leads to a request for message records, and the delegate callbacks set
 * needShowHotSpot_ and post what the interface listens for. Banners and records stay with their
 * managers and are read afresh on each call.
 */
#include "map/NRMapHotSpotController.h"

#include <mutex>
#include <utility>

#include "foundation/NRConfig.h"
#include "foundation/PlaceTopicListRecords.h"
#include "foundation/MessageRecords.h"
#include "logic/NRBannerSetManager.h"
#include "logic/NRMessageDetailListManager.h"
#include "pf/core/NotificationCenter.h"

namespace {

// Guards the slot below, for both its lazy creation and its replacement.
std::mutex sharedMapHotSpotControllerMutex;
std::shared_ptr<NRMapHotSpotController>& sharedMapHotSpotControllerSlot() {
  static std::shared_ptr<NRMapHotSpotController> slot;
  return slot;
}

}  // namespace

std::shared_ptr<NRMapHotSpotController> NRMapHotSpotController::sharedInstance() {
  std::shared_ptr<NRMapHotSpotController> made;
  {
    std::lock_guard<std::mutex> g(sharedMapHotSpotControllerMutex);
    auto& slot = sharedMapHotSpotControllerSlot();
    if (slot) return slot;
    slot = made = std::make_shared<NRMapHotSpotController>();
  }
  // Called after the lock is released, because the mutex is not recursive and a call back into
  // sharedInstance from here would deadlock. It cannot move into the constructor, since
  // shared_from_this needs an owning pointer first.
  made->start();
  return made;
}

std::shared_ptr<NRMapHotSpotController> NRMapHotSpotController::setSharedInstance(
    std::shared_ptr<NRMapHotSpotController> controller) {
  std::lock_guard<std::mutex> g(sharedMapHotSpotControllerMutex);
  // The new controller is only stored, not started; the old one is handed back, so it is not
  // destroyed under the lock.
  return std::exchange(sharedMapHotSpotControllerSlot(), std::move(controller));
}

NRMapHotSpotController::NRMapHotSpotController() = default;

NRMapHotSpotController::~NRMapHotSpotController() {
  // The key is the same this pointer that start passed when it subscribed.
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
}

void NRMapHotSpotController::start() {
  // The observer holds a weak pointer so that the subscription does not keep the controller alive,
  // which would stop the destructor from ever unsubscribing.
  std::weak_ptr<NRMapHotSpotController> weak = std::static_pointer_cast<NRMapHotSpotController>(shared_from_this());
  pf::core::NotificationCenter::defaultCenter().addObserver(
      static_cast<const void*>(this), kNotificationOfBannerArrayReady, [weak](const pf::core::Notification& n) {
        if (auto c = weak.lock()) c->onGetBannerArrayNotification(n);
      });
  NRMessageDetailListManager::shareInstance()->messageDetailManagerSetMsgInfoDelegate(
      std::static_pointer_cast<NRMapHotSpotController>(shared_from_this()));
  needShowHotSpot_ = false;
}

void NRMapHotSpotController::reset() { needShowHotSpot_ = false; }

std::vector<std::shared_ptr<NRDataBannerInfo>> NRMapHotSpotController::hotSpotBannerArray() const {
  return NRBannerSetManager::sharedInstance()->getLbsBannerArray();
}

std::shared_ptr<NRDataBannerInfo> NRMapHotSpotController::hotSpotBannerByIndex(std::size_t index) const {
  const auto banners = hotSpotBannerArray();
  // The bound check and the access use the same local copy of the list; an index past its end
  // gives null.
  return index < banners.size() ? banners[index] : nullptr;
}

std::shared_ptr<NRDataMsgRecord> NRMapHotSpotController::hotSpotRecordByMsgId(std::int64_t msgId) const {
  // Searches what the manager holds at this moment, so the result is null until the record has
  // arrived.
  for (const auto& r : NRMessageDetailListManager::shareInstance()->messageDetailManagerGetMsgInfoList())
    if (r && r->msgId() == msgId) return r;
  return nullptr;
}

void NRMapHotSpotController::requestHotSpotRecordList(const std::vector<std::int64_t>& msgIds) {
  // With no ids nothing is sent, so no delegate callback follows either.
  if (msgIds.empty()) return;
  // Unlike the overload without arguments, which reads the held list, this one takes ids and asks
  // for their records.
  NRMessageDetailListManager::shareInstance()->messageDetailManagerGetMsgInfoList(msgIds);
}

bool NRMapHotSpotController::askAgainForMissingRecords() {
  // A set flag means that the records have arrived, so there is nothing to ask for.
  if (needShowHotSpot_) return false;
  std::vector<std::int64_t> ids;
  for (const auto& b : hotSpotBannerArray())
    if (b) ids.push_back(b->lbsAcceId());
  requestHotSpotRecordList(ids);
  return !ids.empty();
}

void NRMapHotSpotController::setHotSpotBannerStatusAsOld() {
  // Stored before the post, so that an observer reading the status already finds it cleared.
  NRConfig::setLbsBannerStatus(false);
  pf::core::NotificationCenter::defaultCenter().post(kNotificationForPushBannerLbsMsgCleared);
}

void NRMapHotSpotController::onGetBannerArrayNotification(const pf::core::Notification& n) {
  const auto type = n.userInfo[kNotificationBannerType].toInt64();
  // Other kinds leave both flags untouched.
  if (type != 1 && type != 3) return;
  // Kept in a member because the callback that needs it takes no arguments, and set before the
  // request that leads to that callback.
  isBannerFromNetwork_ = n.userInfo[kNotificationBannerSetFromNetWork].toBool();
  const auto banners = hotSpotBannerArray();
  if (!banners.empty()) {
    std::vector<std::int64_t> ids;
    ids.reserve(30);
    for (const auto& b : banners)
      if (b) ids.push_back(b->lbsAcceId());
    requestHotSpotRecordList(ids);
  } else {
    pf::core::NotificationCenter::defaultCenter().post(kNotificationForPushBannerLbsMsgChanged);
    needShowHotSpot_ = false;
  }
}

// Raises the flag first, so observers of the posts find it set, then posts one notification.
// Network banners are marked new and announced as changed; banners from elsewhere are announced as
// changed only if the stored status still says new.
void NRMapHotSpotController::messageDetailManagerDidGetMsgInfoList() {
  needShowHotSpot_ = true;
  if (isBannerFromNetwork_) {
    NRConfig::setLbsBannerStatus(true);
    pf::core::NotificationCenter::defaultCenter().post(kNotificationForPushBannerLbsMsgChanged);
  } else if (NRConfig::isLbsBannerNew()) {
    pf::core::NotificationCenter::defaultCenter().post(kNotificationForPushBannerLbsMsgChanged);
  } else {
    // Records of banners seen before (read from the store, or asked again at
    // the map's refresh): nothing new to mark, but an open map builds its bar.
    pf::core::NotificationCenter::defaultCenter().post(kNotificationForMapHotSpotsReady);
  }
}

// Lowering the flag is also what lets askAgainForMissingRecords try again; the error code is not
// used.
void NRMapHotSpotController::messageDetailManagerFailedToGetMsgRecord(std::int32_t) { needShowHotSpot_ = false; }
