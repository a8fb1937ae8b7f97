#pragma once
// NRPushManager: the current account's push settings (kinds wanted, the daily
// hours, how long the registration stays valid). Restored from the settings
// of the account or fetched ("getPushMsg"); sent with the device token
// ("setPushMsg") and kept for the account once the server took them. Main
// thread only.
//
// Another program of the same account may change the settings on the
// service. Each send therefore reads the service's copy first and merges at
// the grain the user changes: each switch (a bit of "pushValue") and each of
// the hours and the validity. What was changed here since the last agreement
// with the service goes up; what was left alone here takes the service's,
// when that moved on. Where the read fails nothing is written. The command
// carries no version to compare, so a change another program makes between
// this read's answer and the write's arrival (one round trip) is still
// written over.
//
// A change is kept with the account's settings at once (beside the agreed
// copy and the service's), so an end or a kill before the send keeps it; the
// next send carries it (the one at each start included) and says so when it
// fails. The settings page asks for the service's copy when it opens
// (readPushParameterFromService) and shows it merged with what is unsent; the
// account's fetch, answered after the user changed the settings this account
// already had here, is merged the same way.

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
class NRBaseResponse;

inline constexpr const char* kNotificationForGetPushMsg = "NotificationForGetPushMsg";
inline constexpr const char* kNotificationForPushMsg = "NotificationForPushMsg";
inline constexpr const char* kNotificationForSavePushConfig = "NotificationForSavePushConfig";
// Told (kNotificationServiceSettingNotSaved, UnsentSettings.h) when a send
// carrying the user's push settings failed: they hold here and go with the
// next send.
inline constexpr const char* kPushNotSavedTextKey = "setting_push_save_fail";
// Posted when the service took the user's saved push settings but this device
// could not record them (the next start would show the old ones); its object
// is the errno of the failed write of the settings file.
inline constexpr const char* kNotificationPushConfigNotKept = "NotificationPushConfigNotKept";
// Posted (no object) when the service's copy read for the page was merged in.
inline constexpr const char* kNotificationPushSettingsRead = "NotificationPushSettingsRead";

class NRPushManager : public pf::core::Object, public NRPushProtocol {
 public:
  static std::shared_ptr<NRPushManager> shareManager();
  static std::shared_ptr<NRPushManager> setSharedManager(std::shared_ptr<NRPushManager> manager);

  NRPushManager();
  ~NRPushManager() override;

  NR_PUSH_PROTOCOL(NR_LOGIC_OVERRIDE, ~)

  // The settings in force; none until restored or fetched.
  const std::optional<pf::core::Dictionary>& pushDic() const { return pushDic_; }
  // Whether the settings hold a change no service took yet.
  bool hasUnsentChanges() const;
  // Whether a read of the service's settings (the account's fetch, or the
  // page's read at its opening) is still unanswered.
  bool isReading() const { return getSent_ != nullptr || pageReadSent_ != nullptr; }

 private:
  void fetchReply(const pf::core::Notification& n);
  void readReply(const std::shared_ptr<NRBaseResponse>& response);
  void pageReadReply(const std::shared_ptr<NRBaseResponse>& response);
  // Merges the service's copy into pushDic_ (see above) and agrees on what
  // was taken.
  void takeServiceCopy(const pf::core::Dictionary& service);
  void sendMerged();
  void sendReply(const pf::core::Notification& n);
  // Settings taken from the service, or agreed with it: what later edits are
  // told from, and (when known) the service's own copy then.
  void agreed(const pf::core::Dictionary& settings, std::optional<pf::core::Dictionary> service);
  // 0, or the errno of the settings file's write that failed.
  int storeForCurrentAccount();
  void useDefaultsUnlessEdited();

  std::optional<pf::core::Dictionary> pushDic_;
  // pushDic_ as last agreed with the service (fetched, restored or taken).
  std::optional<pf::core::Dictionary> agreedDic_;
  // The service's copy at that agreement (the kinds as sent, 0 when the
  // device had them off); none when not known (defaults after a failed fetch).
  std::optional<pf::core::Dictionary> serviceDic_;
  // The account pushDic_ belongs to.
  std::optional<std::string> pushAccount_;
  std::shared_ptr<NRHandlerBase> getPushMsgHandler_;
  std::shared_ptr<NRBaseRequest> getSent_;
  std::shared_ptr<NRHandlerBase> setPushMsgHandler_;
  std::shared_ptr<NRBaseRequest> setSent_;
  // The read of the service's copy a send waits for, and what that send is.
  std::shared_ptr<NRHandlerBase> readHandler_;
  std::shared_ptr<NRBaseRequest> readSent_;
  // The read of the service's copy for the page.
  std::shared_ptr<NRHandlerBase> pageReadHandler_;
  std::shared_ptr<NRBaseRequest> pageReadSent_;
  pf::core::Bytes readToken_;
  bool readEnabled_ = false;
  // The settings the send under way carries, and the kinds as sent.
  pf::core::Dictionary sentDic_;
  pf::core::Dictionary sentServiceDic_;
  // The user saved the settings and no send has carried them yet.
  bool saveAsked_ = false;
  // The send under way carries the settings the user saved.
  bool sentForSave_ = false;
  void tellSaveNotKept();
};
