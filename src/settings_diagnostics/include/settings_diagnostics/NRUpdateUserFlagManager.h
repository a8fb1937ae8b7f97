#pragma once
// NRUpdateUserFlagManager: the account's 64-bit user flag word, read and
// changed bit by bit, kept in step with the server ("updateUserFlag"; op 0
// fetches the word, op 1 changes the bits of a mask). Bit 0 is the picture
// watermark. The word starts from the loaded profile when the manager is
// made; every good answer replaces it and is stored in the profile. Each
// answer is told to the pages as kNotificationForUpdateUserFlagRefreshUI
// with kKeyResultOfUpdateUserFlagRefreshUI = whether it was good (and
// kKeyNotKeptOfUpdateUserFlagRefreshUI when the profile file could not keep
// a good one); a refused change is not rolled back here (the page decides).
// A change sent that does not reach the service is kept (UnsentSettings.h):
// the bits changed here go up with every later send (the fetch at each start
// and at each opening of a page sends them instead) until the service takes
// them; such an answer carries kKeyUnsentOfUpdateUserFlagRefreshUI.

#include <cstdint>
#include <memory>

#include "pf/core/Object.h"

class NRHandlerBase;
namespace pf::core {
struct Notification;
}

class NRUpdateUserFlagManager : public pf::core::Object {
 public:
  static std::shared_ptr<NRUpdateUserFlagManager> sharedInstance();
  static std::shared_ptr<NRUpdateUserFlagManager> setSharedInstance(std::shared_ptr<NRUpdateUserFlagManager> instance);
  static std::shared_ptr<NRUpdateUserFlagManager> create();

  // Bit `bit` of the word's low 8 bits (1 when set); 0 for other bit numbers.
  std::int8_t updateUserFlagManagerGetValue(std::int32_t bit) const;
  // Sets or clears the bit locally.
  void setUserFlagManagerSetting(std::int32_t bit, bool value);
  // Sets or clears the bit and sends the change.
  void updateUserFlagManagerSetting(std::int32_t bit, bool value);
  // Fetches the whole word.
  void updateUserFlagManagerUpdateAll();
  // Fetches the whole word unless a request is under way (a page showing a
  // bit opened: it shows the service's word, as another program may have
  // changed it). The answer is told with kKeyFetchOfUpdateUserFlagRefreshUI.
  void refreshFromService();
  void updateUserFlagRequest(std::int64_t mask, std::uint8_t opType);
  // Takes the word from the loaded profile, with the bits changed here that
  // no send carried yet.
  void updateUserFlagFromPlist();
  // The bits changed here that the service has not taken yet.
  std::int64_t unsentMask() const { return unsentMask_; }

  // The mask of one bit: bits 0 to 63, 0 for any other number.
  static std::int64_t maskForBit(std::int32_t bit);

  std::int64_t userFlag() const { return userFlag_; }
  bool hasRunningRequest() const { return netWorkRequest_ != nullptr; }

 private:
  void applyBit(std::int32_t bit, bool value);
  void keepUnsent();
  void sendUnsentOrFetch();
  void processUpdateUserFlagNotification(const pf::core::Notification& n);

  std::int64_t userFlag_ = 0;
  std::shared_ptr<NRHandlerBase> netWorkRequest_;
  // The request running is a fetch of the word.
  bool fetching_ = false;
  // The bits changed here not taken by the service, and those the running
  // request carries.
  std::int64_t unsentMask_ = 0;
  std::int64_t sentMask_ = 0;
};
