#pragma once
// NRUpdateUserInfoManager: changes the signed-in user's self-introduction
// ("updateUserInfo", resending the birth date and gender of the account
// handed in) and head picture ("uploadPic" to the picture-upload server,
// then "updateUserInfo" with the address it answered). Each kind of request
// has at most one in flight; a new one replaces the old without a report.
// Every other request ends in one delegate call; a request that a
// cancel-all ended is told as a system error -10005 on a later turn.
//
// Main thread only.

#include <memory>

#include "logic/NRUpdateUserInfoProtocol.h"
#include "pf/core/Object.h"

class NRBaseResponse;
class NRHandlerBase;

inline constexpr const char* kNotificationOfUpdateUserInfo = "NotificationOfUpdateUserInfo";
inline constexpr const char* kNotificationOfUploadPic = "NotificationOfUploadPic";

class NRUpdateUserInfoManager : public pf::core::Object, public NRUpdateUserInfoProtocol {
 public:
  static std::shared_ptr<NRUpdateUserInfoManager> sharedInstance();
  static std::shared_ptr<NRUpdateUserInfoManager> setSharedManager(std::shared_ptr<NRUpdateUserInfoManager> manager);
  static std::shared_ptr<NRUpdateUserInfoManager> make();

  NRUpdateUserInfoManager();
  ~NRUpdateUserInfoManager() override;

  NR_UPDATE_USER_INFO_PROTOCOL(NR_LOGIC_OVERRIDE, ~)

  void setAccount(const std::shared_ptr<NRDataAccount>& account) { account_ = account; }
  void setDelegate(const NRUpdateUserInfoDelegateRef& delegate) { delegate_ = delegate; }
  const std::shared_ptr<NRDataAccount>& account() const { return account_; }

  // Sets the uploaded picture's address as the head picture.
  void updateUserAvatar(const std::string& headUrl);

 private:
  void observe();
  static void cancel(std::shared_ptr<NRHandlerBase>& handler);
  void uploadPicNotify(const std::shared_ptr<NRBaseResponse>& response);
  void updateUserInfoNotify(const std::shared_ptr<NRBaseResponse>& response);
  void allRequestsCancelled();
  // Reports a transport or envelope failure; answers false when the reply is usable so far.
  bool reportSystemError(const std::shared_ptr<NRBaseResponse>& response);

  std::weak_ptr<NRUpdateUserInfoDelegate> delegate_;
  std::shared_ptr<NRDataAccount> account_;
  std::shared_ptr<NRHandlerBase> updateSummaryHandler_;
  std::shared_ptr<NRHandlerBase> uploadPicHandler_;
  std::shared_ptr<NRHandlerBase> updateAvatarHandler_;
};
