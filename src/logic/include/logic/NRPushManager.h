#pragma once
// NRPushManager: the current account's push settings (kinds wanted, the daily
// hours, how long the registration stays valid). Restored from the settings
// of the account or fetched ("getPushMsg"); sent with the device token
// ("setPushMsg") and kept for the account once the server took them. Main
// thread only.

#include <memory>
#include <optional>
#include <string>

#include "logic/NRPushProtocol.h"
#include "pf/core/Object.h"

namespace pf::core {
struct Notification;
}
class NRHandlerBase;
class NRBaseRequest;

inline constexpr const char* kNotificationForGetPushMsg = "NotificationForGetPushMsg";
inline constexpr const char* kNotificationForPushMsg = "NotificationForPushMsg";
inline constexpr const char* kNotificationForSavePushConfig = "NotificationForSavePushConfig";
// Posted (no object) when the send that followed the user's save of the push
// settings failed: they were not kept, and the stored ones stay in force.
inline constexpr const char* kNotificationPushConfigNotSaved = "NotificationPushConfigNotSaved";
// Posted when the service took the user's saved push settings but this device
// could not record them (the next start would show the old ones); its object
// is the errno of the failed write of the settings file.
inline constexpr const char* kNotificationPushConfigNotKept = "NotificationPushConfigNotKept";

class NRPushManager : public pf::core::Object, public NRPushProtocol {
 public:
  static std::shared_ptr<NRPushManager> shareManager();
  static std::shared_ptr<NRPushManager> setSharedManager(std::shared_ptr<NRPushManager> manager);

  NRPushManager();
  ~NRPushManager() override;

  NR_PUSH_PROTOCOL(NR_LOGIC_OVERRIDE, ~)

  // The settings in force; none until restored or fetched.
  const std::optional<pf::core::Dictionary>& pushDic() const { return pushDic_; }

 private:
  void fetchReply(const pf::core::Notification& n);
  void sendReply(const pf::core::Notification& n);
  // 0, or the errno of the settings file's write that failed.
  int storeForCurrentAccount();
  void useDefaultsUnlessEdited();

  std::optional<pf::core::Dictionary> pushDic_;
  // The account pushDic_ belongs to.
  std::optional<std::string> pushAccount_;
  std::shared_ptr<NRHandlerBase> getPushMsgHandler_;
  std::shared_ptr<NRBaseRequest> getSent_;
  std::shared_ptr<NRHandlerBase> setPushMsgHandler_;
  std::shared_ptr<NRBaseRequest> setSent_;
  // The user saved the settings and no send has carried them yet.
  bool saveAsked_ = false;
  // The send under way carries the settings the user saved.
  bool sentForSave_ = false;
};
