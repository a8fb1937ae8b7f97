#pragma once
// Names shared by the preference managers and the pages that use them:
// profile keys, notification names and user-information keys.

// Keys of the per-account profile.
inline constexpr const char* kYLKD_PAD_KEY_Timestamp = "kYLKD_PAD_KEY_Timestamp";
inline constexpr const char* kYLKD_PAD_KEY_ShieldBlankRelay = "kYLKD_PAD_KEY_ShieldBlankRelay";
inline constexpr const char* kYLKD_PAD_KEY_WaterMark = "kYLKD_PAD_KEY_WaterMark";
inline constexpr const char* kYLKD_PAD_KEY_UserFlagSwitch = "kYLKD_PAD_KEY_UserFlagSwitch";

// Answers of the preference commands, posted by their handlers.
inline constexpr const char* kNotificationForUpdateUserSetting = "NotificationForUpdateUserSetting";
inline constexpr const char* kNotificationOfShieldNullRefer = "kNotificationOfShieldNullRefer";
inline constexpr const char* kNotificationForShieldRemind = "NotificationForShieldRemind";
inline constexpr const char* kNotificationForUpdateUserFlag = "NotificationForUpdateUserFlag";

// Results told to the pages.
inline constexpr const char* kNotificationOfShieldNullReferFinishToInformUI =
    "kNotificationOfShieldNullReferFinishToInformUI";
inline constexpr const char* kKeyOfShieldNullReferResultStatus = "kKeyOfShieldNullReferResultStatus";
inline constexpr const char* kKeyOfShieldNullReferResultRet = "kKeyOfShieldNullReferResultRet";
// Present when the profile file could not keep the verdict (it holds for the
// run): the errno of the refused write, 0 when none was given.
inline constexpr const char* kKeyOfShieldNullReferResultNotKept = "kKeyOfShieldNullReferResultNotKept";
// Present (true) when the choice sent did not reach the service: it holds
// here and goes with the next send (the user is told elsewhere).
inline constexpr const char* kKeyOfShieldNullReferResultUnsent = "kKeyOfShieldNullReferResultUnsent";
// The name the choice no send carried yet is kept under in the profile, and
// the tip that tells such a send.
inline constexpr const char* kUnsentShieldNullRefer = "shieldNullRefer";
inline constexpr const char* kShieldNullReferNotSavedTextKey = "setting_shield_null_refer_save_fail";
inline constexpr const char* kNotificationForUpdateUserFlagRefreshUI = "NotificationForUpdateUserFlagRefreshUI";
// Present (true) when the answer told is a fetch of the word (a page opened),
// not a change the user made.
inline constexpr const char* kKeyFetchOfUpdateUserFlagRefreshUI = "kKeyFetchOfUpdateUserFlagRefreshUI";
// Posted (no object) when a fetched profile newer than the local one was taken.
inline constexpr const char* kNotificationUserProfileRead = "NotificationUserProfileRead";
inline constexpr const char* kKeyResultOfUpdateUserFlagRefreshUI = "kKeyResultOfUpdateUserFlagRefreshUI";
// Present (true) when a change sent did not reach the service: it stays set
// here and goes with the next send (the user is told elsewhere).
inline constexpr const char* kKeyUnsentOfUpdateUserFlagRefreshUI = "kKeyUnsentOfUpdateUserFlagRefreshUI";
// Present when the profile file could not keep the answered flag word (as
// kKeyOfShieldNullReferResultNotKept).
inline constexpr const char* kKeyNotKeptOfUpdateUserFlagRefreshUI = "kKeyNotKeptOfUpdateUserFlagRefreshUI";

// Bits of the user flag word.
inline constexpr int kUserFlagBitWaterMark = 0;
