/*
 * Gives the private-message code one spelling of each notification name, key and fixed text, so
 * that both sides of a notification match.
 */
#pragma once
// Notification names and keys of the private-message managers.

inline constexpr const char* kNotificationForPrivateMsgIndex = "NotificationForPrivateMsgIndex";
// These are plain character pointers, so == between two of them compares addresses; compare the
// text through std::string or strcmp.
inline constexpr const char* kNotificationForPrivateMsgSession = "NotificationForPrivateMsgSession";
inline constexpr const char* kNotificationForSendPrivateMsg = "NotificationForSendPrivateMsg";
inline constexpr const char* kNotificationForPrivateMsgBackBackground = "NotificationForPrivateMsgBackBackground";
inline constexpr const char* kNotificationForPrivateMsgEnterBackground = "NotificationForPrivateMsgEnterBackground";
inline constexpr const char* kNotificationForCellUploadPicProgress = "NotificationForCellUploadPicProgress";
inline constexpr const char* kNotificationForPrivateMsgSendErrNotify = "NotificationForPrivateMsgSendErrNotify";
inline constexpr const char* kKeyOfErrMessageContent = "KeyOfErrMessageContent";
// The picture-message text and a message's picture caption.
inline constexpr const char* kPrivateMsgPictureContent = "图片信息";
