#pragma once
// NRMapHotSpotController: the app-wide keeper of the location hot spots
// (location banners pointing at a place and a message about it). On every
// banner notification of the kinds "all lists" or "location banners" it
// asks for the banners' message records; once they arrive hot spots are to
// be shown, and it announces new ones ("NotificationForPushBannerLbsMsgChanged",
// also when the location banners are gone) and seen ones
// ("NotificationForPushBannerLbsMsgCleared"). The account change resets it,
// which also makes it at the first login.
//
// It lives below the logic facade, so it calls the banner and message-detail
// managers directly. Main thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "logic/NRMessageDetailCommentListProtocol.h"
#include "pf/core/Object.h"

class NRDataBannerInfo;
class NRDataMsgRecord;
namespace pf::core {
struct Notification;
}

inline constexpr const char* kNotificationForPushBannerLbsMsgChanged = "NotificationForPushBannerLbsMsgChanged";
inline constexpr const char* kNotificationForPushBannerLbsMsgCleared = "NotificationForPushBannerLbsMsgCleared";
// Posted (no object) whenever the records of the location banners arrived,
// new or not: the map page shows its hot-spot bar by it (the changed
// notification above also marks the hot spots new elsewhere, and is not
// posted for hot spots seen before).
inline constexpr const char* kNotificationForMapHotSpotsReady = "NotificationForMapHotSpotsReady";

class NRMapHotSpotController : public pf::core::Object, public NRMessageDetailGetMsgInfoDelegate {
 public:
  // The shared controller, created (and listening) on first use.
  static std::shared_ptr<NRMapHotSpotController> sharedInstance();
  // Replaces the shared controller (tests) and returns the one it replaced;
  // null makes the next sharedInstance create a new one.
  static std::shared_ptr<NRMapHotSpotController> setSharedInstance(std::shared_ptr<NRMapHotSpotController> controller);

  NRMapHotSpotController();
  ~NRMapHotSpotController() override;
  // Observes the banner notifications and takes the message-record reports.
  void start();

  // Hot spots are not to be shown (until the next account's hot spots arrive).
  void reset();
  bool needShowHotSpot() const { return needShowHotSpot_; }
  void setNeedShowHotSpot(bool show) { needShowHotSpot_ = show; }
  bool isBannerFromNetwork() const { return isBannerFromNetwork_; }

  std::vector<std::shared_ptr<NRDataBannerInfo>> hotSpotBannerArray() const;
  std::shared_ptr<NRDataBannerInfo> hotSpotBannerByIndex(std::size_t index) const;
  std::shared_ptr<NRDataMsgRecord> hotSpotRecordByMsgId(std::int64_t msgId) const;
  void requestHotSpotRecordList(const std::vector<std::int64_t>& msgIds);
  void setHotSpotBannerStatusAsOld();
  // Hot spots not shown although location banners are held (their records'
  // request failed, the service away): asks for the records again. Whether
  // it asked.
  bool askAgainForMissingRecords();

  void onGetBannerArrayNotification(const pf::core::Notification& n);
  void messageDetailManagerDidGetMsgInfoList() override;
  void messageDetailManagerFailedToGetMsgRecord(std::int32_t code) override;

 private:
  bool needShowHotSpot_ = false;
  bool isBannerFromNetwork_ = false;
};
