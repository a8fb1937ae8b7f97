#pragma once
// NRShieldNullReferManager: switches on the server whether reposts without
// text are hidden from the account ("shieldNullRefer"; type 1 hides, 2 shows
// them) and keeps the server's verdict in the profile (YLUserProfileManager).
// Every answer is told to the pages as
// kNotificationOfShieldNullReferFinishToInformUI (no object), with the status
// and the result under kKeyOfShieldNullReferResultStatus and
// kKeyOfShieldNullReferResultRet, or no user information when the answer was
// not a response of the command. A verdict the profile file could not keep
// adds kKeyOfShieldNullReferResultNotKept.
//
// The choice holds here at once and is kept with the profile until the
// service takes it (UnsentSettings.h): a send that does not reach the
// service tells the user (kKeyOfShieldNullReferResultUnsent in the answer
// told), and sendUnsent, at each start and when the page opens, sends it
// again. A choice the service refuses is dropped and the earlier one holds.

#include <cstdint>
#include <memory>

#include "pf/core/Object.h"

class NRHandlerBase;
namespace pf::core {
struct Notification;
}

class NRShieldNullReferManager : public pf::core::Object {
 public:
  static std::shared_ptr<NRShieldNullReferManager> sharedInstance();
  static std::shared_ptr<NRShieldNullReferManager> setSharedInstance(std::shared_ptr<NRShieldNullReferManager> instance);
  static std::shared_ptr<NRShieldNullReferManager> create();

  void shieldNullReferWithType(std::uint8_t type);
  // Sends the choice no send carried yet, if there is one and no send runs.
  void sendUnsent();
  bool hasRunningRequest() const { return netWorkRequest_ != nullptr; }

 private:
  void processNotification(const pf::core::Notification& n);

  void send(std::uint8_t type);

  std::shared_ptr<NRHandlerBase> netWorkRequest_;
  // The choice before the one sent (a refusal brings it back).
  std::int32_t before_ = 0;
};
