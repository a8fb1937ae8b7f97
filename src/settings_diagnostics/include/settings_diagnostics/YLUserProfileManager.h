#pragma once
// YLUserProfileManager: the signed-in account's preferences that live on the
// server (a version timestamp, the switch that hides reposts without text,
// the 64-bit user flag word).
//
// One property-list file per account in the Documents folder,
// "<encoded lower-case id>_PelToUserProfile" (the id is percent-encoded, so it
// cannot leave the folder), values as decimal texts. An account without a
// file takes the older per-account setting "<id>_KeyForReceiveEmptyMsg" from
// the user defaults once and gets a file.
//
// "updateUserSetting" fetches (type 0) or uploads (type 1) the profile; a
// fetched profile is taken only when its timestamp is newer than the local
// one, and an upload goes only after a fetch found none newer. Requests go to the shared handler queue; a new one cancels the one
// still running. Answers arrive on the main thread.
//
// A write of the file that fails (a full disk) leaves the change in memory
// for the run, marked unsaved; the next write of the profile stores it, and
// so does a switch to another account before the account's profile goes.
// Where that write fails too, the account's values stay held for the run
// and are the account's again when it is current again (written then when
// there is room).
//
// Changes of settings the service keeps that no send carried yet (see
// UnsentSettings.h) are kept in the same file, under their setting's name
// beside the values (never uploaded with them), until the service took them.
//
// From the first call of sharedInstance() on, NRConfig's profile switches
// (NRConfig::setProfileValueProvider) are answered by the shared instance.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "pf/core/Object.h"
#include "pf/core/Value.h"

class NRHandlerBase;
class NRBaseRequest;
namespace pf::core {
struct Notification;
}

class YLUserProfileManager : public pf::core::Object {
 public:
  // The shared instance, created on first use.
  static std::shared_ptr<YLUserProfileManager> sharedInstance();
  // Replaces the shared instance (tests) and returns the one it replaced;
  // nullptr makes the next sharedInstance() create a new one.
  static std::shared_ptr<YLUserProfileManager> setSharedInstance(std::shared_ptr<YLUserProfileManager> instance);
  // A new manager observing the answers of its command.
  static std::shared_ptr<YLUserProfileManager> create();

  YLUserProfileManager();
  ~YLUserProfileManager() override;

  // Loads the account's profile; nothing for an empty id or the account
  // already loaded (compared without regard to case). An unsaved change of
  // the account left is written first.
  void switchProfileWithAccount(std::string_view accountId);
  // 0 fetches the profile from the server; 1 fetches it too and uploads the
  // local one only when the service's has not moved on since it was read
  // (a newer one is taken instead), over the service's other keys.
  void synchUserProfileWithServer(std::uint8_t type);

  // The blocking value for kYLKD_PAD_KEY_ShieldBlankRelay; -1 for any other key.
  std::int32_t getUserProfileValueForKey(std::string_view key);
  // kYLKD_PAD_KEY_ShieldBlankRelay takes the value; any key of the profile
  // saves the file. False when the file could not be written (the value
  // holds for the run; `writeError`, when given, takes that write's errno:
  // pf::core::isNoRoomError tells a full disk); true for other keys.
  bool setUserProfileValue(std::int32_t value, std::string_view key, int* writeError = nullptr);
  std::int64_t userProfileSwitchValue();
  // Sets the user flag word and saves the profile; false as above.
  bool setUserProfileSwitchValue(std::int64_t value, int* writeError = nullptr);

  // The change of the setting `name` no send carried yet; none when the
  // service has what was set here.
  std::optional<pf::core::Value> unsentChange(std::string_view name);
  // Keeps (or, with none, drops) that change and saves the profile; false as
  // setUserProfileValue.
  bool keepUnsentChange(std::string_view name, std::optional<pf::core::Value> change, int* writeError = nullptr);

  // Timestamp -1, blocking value 0, flag word 0, no unsent change.
  void resetProfile();
  // Writes the profile of the loaded account; false without one or when the
  // file cannot be written (the profile then stays unsaved). `writeError`,
  // when given, takes the errno of this write (0 when it succeeded or failed
  // without one).
  bool saveUserProfile(int* writeError = nullptr);
  // Whether the profile in memory holds a change its file does not.
  bool hasUnsavedChanges();
  pf::core::Dictionary dictionaryWithUserProfile();
  // The profile file of an account; none for an empty id or one that cannot
  // name a file.
  static std::optional<std::string> getUserProfilePath(std::string_view accountId);
  bool readProfileFromFileWithAccountId(std::string_view accountId);
  bool readProfileFromLocalWithAccountId(std::string_view accountId);
  bool readProfileFromNRConfigWithAccountId(std::string_view accountId);
  void updateWithDictionary(const pf::core::Dictionary& map);
  void analyzeValue(const std::string& value, const std::string& key);

  // State, for the pages and the tests.
  std::optional<std::string> curAccountId();
  std::int64_t timestamp();
  std::int32_t isShieldingBlankRelay();
  bool hasRunningRequest() const;

  static const std::set<std::string, std::less<>>& keySet();

 private:
  void processUpdateUserSettingNotification(const pf::core::Notification& n);
  void uploadOver(const pf::core::Dictionary& current);

  std::recursive_mutex lock_;
  std::optional<std::string> curAccountId_;
  std::int64_t timestamp_ = -1;
  std::int32_t isShieldingBlankRelay_ = 0;
  std::int64_t userFlag_ = 0;
  pf::core::Dictionary unsent_;
  bool unsaved_ = false;
  // Values of accounts left while their file refused them, by lower-case id.
  struct HeldProfile {
    std::int64_t timestamp;
    std::int32_t shieldingBlankRelay;
    std::int64_t userFlag;
    pf::core::Dictionary unsent;
  };
  std::map<std::string, HeldProfile> heldOverAccounts_;
  std::shared_ptr<NRHandlerBase> netWorkRequest_;
  // The read an upload waits for.
  std::shared_ptr<NRBaseRequest> uploadAfterRead_;
};
