#pragma once
// NRConfig: the process-wide settings object.
//
// Settings live in the platform's user defaults under global keys and under
// per-account keys "<account id>_<key word>"; the list of logged-in accounts
// and the current account live there too. Login tickets ("sid", "wsid",
// "ksid") and password digests live in the secret store instead and are
// never written to the defaults file, logged or shown.
//
// For the network side it keeps the server address lists delivered in
// "ipData" with their fail-over, gives URL and host name per request type,
// holds the area code, builds the client identification string "Q-UA" and
// hands out a persistent serial number.
//
// Class operations (static) work on the shared instance's store; instance
// operations on the instance's own. Tests make an instance over files of
// their own with `create` and may install it with `setSharedInstance`.
//
// Operations that need an account do nothing (setters) or return their
// default (getters) while no account is current.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/NRServerList.h"
#include "pf/core/Object.h"
#include "pf/core/Value.h"

class NRDataSimpleAccount;
class NRDataAccountFromOldVer;

namespace pf::core {
class UserDefaults;
class SecretStore;
class Bundle;
}  // namespace pf::core

// Request types: select the server list, URL and host of a request.
enum NRRequestType : std::int32_t {
  kNRRequestTypeCommand = 0,
  kNRRequestTypeUpload = 1,          // picture, audio and head-picture uploads
  kNRRequestTypeVideoUpload = 2,     // first stage
  kNRRequestTypeVideoUpload2 = 3,    // second stage
  kNRRequestTypeImageDownload = 4,
  kNRRequestTypeHeadDownload = 5,
  kNRRequestTypePostMessage = 6,     // command servers, no fail-over bookkeeping
  kNRRequestTypeAudioDownload = 7,
};

// Result codes.
enum NRConfigResult : int {
  kNRConfigOk = 0,
  kNRConfigErrorUserNotLogin = -1,   // the account is not in the logged-in list
  kNRConfigErrorBadAccount = -2,     // no record, or a record without account id
};

// The reason text of a failed `loadConfigByUn`.
inline constexpr const char* kNRExceptionForConfig = "NRExceptionForConfig";
inline constexpr const char* kNRExceptionForConfigOfUserNotLogin = "NRExceptionForConfigOfUserNotLogin";
// Posted once changes told as not kept are in the settings file after all
// (NRConfig::noteToldNotKept); its object is an array of their tip keys.
inline constexpr const char* kNRConfigSettingsKeptNotification = "NRConfigSettingsKeptNotification";

class NRConfig : public pf::core::Object {
 public:
  // What an instance works on. Empty members take the platform's shared
  // store, secret store and main bundle, and the device's own values.
  struct Options {
    std::shared_ptr<pf::core::UserDefaults> defaults;
    std::shared_ptr<pf::core::SecretStore> secrets;
    std::shared_ptr<pf::core::Bundle> bundle;
    std::optional<std::string> deviceModel;    // hardware model identifier
    std::optional<std::string> systemVersion;  // OS version text
  };

  // The shared instance, created on first use.
  static std::shared_ptr<NRConfig> sharedInstance();
  // Replaces the shared instance (tests, tools) and returns the one it
  // replaced; nullptr makes the next `sharedInstance` create a new one.
  static std::shared_ptr<NRConfig> setSharedInstance(std::shared_ptr<NRConfig> instance);
  static std::shared_ptr<NRConfig> create(Options options = {});

  explicit NRConfig(Options options);
  ~NRConfig() override;
  NRConfig(const NRConfig&) = delete;
  NRConfig& operator=(const NRConfig&) = delete;

  const std::shared_ptr<pf::core::UserDefaults>& defaults() const { return defaults_; }
  const std::shared_ptr<pf::core::SecretStore>& secrets() const { return secrets_; }

  // ---- Account list and current account --------------------------------

  static std::optional<std::string> unOfCurrentUser();
  // Records a logged-in account: a fresh "userInfo" summary, the id moved
  // to the end of "allLoginUsers". kNRConfigErrorBadAccount without an id.
  static int addNewLoginUser(const std::shared_ptr<NRDataSimpleAccount>& account);
  // Makes a logged-in account current; kNRConfigErrorUserNotLogin when the
  // id is not in the list (nothing changes then).
  static int loadConfigByUn(std::string_view accountId);
  static void removeUserByUn(std::string_view accountId);
  static std::vector<std::shared_ptr<NRDataSimpleAccount>> createAllLoginUsers();
  static std::vector<std::string> uinListForAllLoginedUsers();
  static std::optional<std::string> uinOfCurrentUser();
  static void setUin(const std::optional<std::string>& uin, std::string_view accountId);
  static void setIsVip(std::int8_t isVip, std::string_view accountId);
  static void setEmail(const std::optional<std::string>& email, std::string_view accountId);
  // False when the settings file could not be written (the new face holds
  // for this run and goes out with the next write that succeeds).
  static bool setFaceUrl(const std::optional<std::string>& faceUrl, std::string_view accountId);
  static std::int64_t themeIndexOfCurrentUser();
  static void setThemeIndexOfCurrentUser(std::int64_t themeIndex);
  // False when the settings file could not be written.
  static bool setPushParameter(const pf::core::Value& parameter, std::string_view accountId);
  static pf::core::Value pushParameterOfCurrent();
  // False when the settings file could not be written.
  static bool setBgImageParameter(const pf::core::Value& parameter, std::string_view accountId);
  static std::optional<pf::core::Dictionary> getBgImageParameter(const std::optional<std::string>& accountId);

  // ---- Settings ---------------------------------------------------------

  static pf::core::Value valueForSettingKey(std::string_view key, bool isBindWithAccount);
  // False when the settings file could not be written (the new value holds
  // for this run and goes out with the next write that succeeds).
  static bool setValueForSettingKey(std::string_view key, bool isBindWithAccount,
                                    const pf::core::Value& newValue);
  pf::core::Value defaultValueForSettingKey(std::string_view key) const;

  static bool getSettingDataParameter(std::int32_t mask, bool isGlobe);
  // False without storing when the mask is outside 1 to 9; also false when
  // the settings file could not be written (the new value holds for this run).
  static bool setSettingDataParameter(std::int32_t mask, bool dataValue, bool isGlobe);
  static std::int32_t getDefaultSettingDataValue();

  // The errno of the settings file's last write made on the calling thread
  // (by a setter that returned false) when it failed, 0 after one that
  // succeeded: writes made on other threads meanwhile do not change it.
  static int lastSaveError();
  // The text key of the tip for a change the settings file did not keep:
  // `key`, or `key` + "_disk_full" when the write found no room (a full disk).
  static std::string notKeptKey(std::string_view key, int saveError);
  // The same where the caller already knows whether the disk had no room.
  static std::string notKeptKeyWithNoRoom(std::string_view key, bool noRoom);
  // A change of the settings file that the user was told was not kept (by
  // the tip of `key`, the text key without "_disk_full") still waits in
  // memory and goes out with the next write of the file that succeeds. Once
  // a write has kept it, kNRConfigSettingsKeptNotification is posted (on the
  // writing thread) with an array of these keys, each once: the user learns
  // that what he was told no longer holds. Posted at once when no change is
  // waiting any more.
  static void noteToldNotKept(std::string_view key);
  // While a change or a login told as not kept waits, the settings file and
  // the held tickets are written again this many seconds after the last one
  // told (on the main thread's run loop and the installed clock), and so on
  // until both hold it: kept soon after there is room again, not only at the
  // next write or an orderly end (a kill or a crash would lose it).
  static constexpr double kKeepAgainSeconds = 10;

  static std::optional<pf::core::Array> getArrayDataForKey(std::string_view key, bool isGlobe);
  static void saveArrayData(const pf::core::Array& array, std::string_view key, bool isGlobe);

  // Guides, tips and reminders.
  static bool isNeedToShownGuide();
  static void saveHadShownGuideCurrentVersion();
  static bool isNeedShowRawImageGuide();
  static void saveHadShownRawImageGuide();
  static bool isNeedShowMapGuide();
  static void haveShownMapGuide();
  static bool isCancelShareBackgroundImage();
  // False when the settings file could not be written.
  static bool setCancelShareBackgroundImage(bool cancel);
  bool hasShownForSettingNewTip() const;
  void setHasShownForSettingNewTip(bool shown);
  bool hasRemindedForVersionUpdate() const;
  void setHasRemindedForVersionUpdate(bool reminded);
  bool hasRemindedForKey(std::string_view keyWord) const;
  void setHasReminded(bool reminded, std::string_view keyWord);

  // Feature state.
  static std::int64_t getSplashScreenId();
  static void setSplashScreenId(std::int64_t splashId);
  static bool isNeedToLoadSplashScreenImage();
  static void setNeedToLoadSplashScreenImage(bool need);
  static std::int32_t curSourceVersion();
  static void setCurSourceVersion(std::int32_t version);
  static std::optional<std::string> getGuid();
  static pf::core::Value pushDelUin();
  static void setPushDelUin(const pf::core::Value& uin);
  static bool isLbsBannerNew();
  static void setLbsBannerStatus(bool isNew);
  static std::int64_t getPushBannerVersionId();
  static void savePushBannerVersionId(std::int64_t versionId);
  static std::int32_t getGenderFilter();
  static void saveGenderFilter(std::int32_t gender);
  static bool isLBSOpenedWhenBroadcast();
  static void setLBSOpenningStateWhenBroadcast(bool opened);
  static std::int32_t getLastHashCodeForChannelList();
  static void setLastHashCodeForChannelList(std::int32_t hashCode);
  static void removeLastHashCodeForChannelList();
  static std::int64_t getLastUpdateTimeForChannelList();
  static void setLastUpdateTimeForChannelList(std::int64_t time);
  static void removeLastUpdateTimeForChannelList();
  // The same pair kept apart for each content type of channel list.
  static std::int32_t getLastHashCodeForChannelList(std::uint8_t contentType);
  static void setLastHashCodeForChannelList(std::uint8_t contentType, std::int32_t hashCode);
  static void removeLastHashCodeForChannelList(std::uint8_t contentType);
  static std::int64_t getLastUpdateTimeForChannelList(std::uint8_t contentType);
  static void setLastUpdateTimeForChannelList(std::uint8_t contentType, std::int64_t time);
  static void removeLastUpdateTimeForChannelList(std::uint8_t contentType);
  static pf::core::Value getCurUserNameListID();
  static void setCurUserNameListID(const pf::core::Value& nameListId);
  static double lastUpdateTimeForFansOfCurrentUn();
  static double lastUpdateTimeForIdolsOfCurrentUn();
  static void setLastUpdateTimeForFansOfCurrentUn();
  static void setLastUpdateTimeForIdolsOfCurrentUn();
  static void setLastUpdateRelationsForCurrentUn();
  void saveAmountOfKeptTopic(std::int64_t amount);
  // The stored total of kept topics of the current user; -1 when none.
  std::int64_t amountOfKeptTopic() const;
  // A page's sub-field flag; only the page's timeline type and group id
  // enter the key.
  static bool isValidOfSubTypeField(std::uint8_t timeLineType, std::int64_t msgGroupId);
  static void setValidOfSubTypeField(bool valid, std::uint8_t timeLineType, std::int64_t msgGroupId);
  static bool isHaveMigratedDataForCurUser();
  static void setHaveMigratedDataFlagForCurUser();
  // The stored date of a list type; none when absent; the current date for
  // a list type without a key.
  std::optional<pf::core::Date> getLastUpdate(std::int32_t listType) const;
  void setLastUpdate(std::int32_t listType, const std::optional<pf::core::Date>& date);

  // Hiding of reposts without text: NO with no account, else YES unless the
  // profile switch is 0.
  static bool getReceiveEmptyMsg();
  // Who answers the per-account profile switches (the settings subsystem
  // installs it). Without one every switch reads -1 (unknown).
  using ProfileValueProvider = std::function<std::int32_t(const std::string& key)>;
  static void setProfileValueProvider(ProfileValueProvider provider);
  // The installed provider's answer for a profile switch; -1 without one.
  static std::int32_t profileValueForKey(const std::string& key);

  // Migration from the previous version.
  static bool isHaveMigrateAccount();
  static void setHaveMigrateAccountFlag();
  static void saveUinListFromOldVer(const std::optional<std::vector<std::string>>& uins);
  static void removeAccountForUinFromOldVer(const std::optional<std::string>& uin);
  static void saveAcctInfoForUinFromOldVer(const std::shared_ptr<NRDataAccountFromOldVer>& info);
  // The account saved by `saveAcctInfoForUinFromOldVer`, with its digest
  // from the secret store; null when none is saved.
  static std::shared_ptr<NRDataAccountFromOldVer> acctInfoForUinFromOldVer(std::string_view uin);

  // The application's caches folder, looked up once.
  static const std::string& documentsPath();

  // ---- Text sizes -------------------------------------------------------

  // The sizes of one text-size level (1 small, 2 medium, 3 large; any other
  // level reads as 2). This one table serves the getters below and the
  // styled message text.
  struct TextSizes {
    float primary, primaryRef, detailed, detailedRef, comment, topic, privateConversation, privateContact,
        operation, minimumLineHeight, minimumLineHeightForImageMode, minimumLineHeightForWaterfallMode;
  };
  static TextSizes textSizesAtLevel(std::int64_t level);

  std::int64_t textFontSizeLevel() const;
  // False when the settings file could not be written (the level holds for
  // this run); also false, storing nothing, without a current account.
  bool setTextFontSizeLevel(std::int64_t level);
  std::int64_t msgFontSize() const;
  std::int64_t refMsgFontSize() const;
  bool thumbnailIsShow() const;
  bool soundToneFlag() const;
  float primaryTextFontSize() const;
  float primaryRefTextFontSize() const;
  float detailedTextFontSize() const;
  float detailedRefTextFontSize() const;
  float commentTextFontSize() const;
  float topicTextFontSize() const;
  float privateConversationTextFontSize() const;
  float privateContactTextFontSize() const;
  float operationTextFontSize() const;
  float minimumLineHeight() const;
  float previewTextFontSizeAtLevel(std::int64_t level) const;
  float minimumLineHeightForImageMode() const;
  float minimumLineHeightForWaterfallMode() const;
  std::int32_t viewWidth() const;

  // ---- Server routing ---------------------------------------------------

  const std::string& serverDomainURL() const { return serverDomainURL_; }
  const std::string& serverUploadURL() const { return serverUploadURL_; }
  const std::string& urlDomainPart() const { return urlDomainPart_; }
  const std::string& urlUploadPart() const { return urlUploadPart_; }
  const std::string& serverDomainHost() const { return serverDomainHost_; }
  const std::string& serverUploadHost() const { return serverUploadHost_; }
  // The built-in command addresses of fallback steps 1 to 4 (port 80); none
  // for a command host chosen through the setting without addresses of its
  // own, whose steps 1 to 4 then use the domain name.
  const std::vector<std::uint32_t>& fallbackAddresses() const { return fallbackAddresses_; }

  std::string serverUrlForRequestType(std::int32_t requestType,
                                      const std::optional<std::string>& orignalUrl) const;
  std::string hostForRequestType(std::int32_t requestType,
                                 const std::optional<std::string>& orignalUrl) const;
  // Fail-over bookkeeping: status true when the server was reached.
  void updateIpList(std::int32_t requestType, bool status);
  // Reads a delivered "ipData" attribute; none or empty does nothing.
  void setIpList(const std::optional<pf::core::Bytes>& ipData);

  // The list of a selector (NRServerListSelector); null when absent.
  std::shared_ptr<const NRServerAddressList> serverList(int selector) const;
  std::int32_t urlState() const;
  // The failures in a row of a request type (0 for a type without counter).
  std::int16_t failureCount(std::int32_t requestType) const;

  std::int16_t areacode() const;
  void setAreacode(std::int16_t areacode);
  void setUploadUserLogFlag(bool flag);
  // Whether the user log may be uploaded now: the server asked for it
  // ("KeyForUploadUserLog") and no upload date is stored under
  // "KeyForUploadUserLogDate", or the stored one lies more than 60 seconds
  // before the installed clock's now.
  static bool canUploadUserLogNow();
  // Stores the installed clock's now as the date of the last user-log upload.
  static void saveUploadUserLogDate();

  // ---- Client identity and tickets ---------------------------------------

  std::string getQUA();
  std::string getChannelID();
  std::uint32_t serialNumber();
  // The first of `count` consecutive serial numbers, taken with one write of
  // the settings (a batch of new records numbers itself from it).
  std::uint32_t reserveSerialNumbers(std::uint32_t count);

  // The ticket writes give 0, or the errno of the secret store's write that
  // failed (isNoRoomError tells a full disk): the ticket then still holds for
  // this run, but a next start finds it missing and asks for the password.
  static int setSid(const std::optional<std::string>& sid, std::string_view accountId);
  static int setWSid(const std::optional<std::string>& wsid, std::string_view accountId);
  static std::optional<std::string> sidOfCurrentUser();
  static std::optional<std::string> wsidOfCurrentUser();
  static int saveKSidWithUn(std::string_view accountId, std::string_view ksid);
  // The tickets of a login, those given, stored for the account; the first
  // failed write's errno, also kept for takeLoginTicketsError, or 0.
  static int saveLoginTickets(std::string_view accountId, const std::optional<std::string>& sid,
                              const std::optional<std::string>& wsid, const std::optional<std::string>& ksid);
  // The errno of the last login whose tickets were not all kept, once (the
  // login's end tells the user); 0 when there is none to tell.
  static int takeLoginTicketsError();
  // The user was told that a login was not kept (a next start would ask for
  // the password): once its tickets and the settings file are written after
  // all, kNRConfigSettingsKeptNotification is posted with "str_login_not_kept".
  static void noteLoginToldNotKept();
  static std::optional<std::string> getKSidWith(const std::optional<std::string>& accountId);

 public:
  // The routing state; opaque outside the library.
  struct Routing;

 private:

  // The current account id of this instance's store.
  std::optional<std::string> currentUn() const;
  // The per-account key of a key word for the current account.
  std::string currentKey(std::string_view keyWord) const;
  bool sync();
  // Schedules the next write of what waits after being told not kept.
  static void scheduleKeepingWhatWasToldNotKept();
  bool waitsAfterToldNotKept() const;

  std::shared_ptr<pf::core::UserDefaults> defaults_;
  std::shared_ptr<pf::core::SecretStore> secrets_;
  std::shared_ptr<pf::core::Bundle> bundle_;
  std::optional<std::string> deviceModel_;
  std::optional<std::string> systemVersion_;

  std::string serverDomainURL_;
  std::string serverUploadURL_;
  std::string urlDomainPart_;
  std::string urlUploadPart_;
  std::string serverDomainHost_;
  std::string serverUploadHost_;
  std::vector<std::uint32_t> fallbackAddresses_;
  std::string quaFormat_;

  std::unique_ptr<Routing> routing_;
};
