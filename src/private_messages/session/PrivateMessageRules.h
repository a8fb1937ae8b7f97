#pragma once
// Small rules shared by the private-message managers.

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>

class NRBaseResponse;
class NRDataPrivateMsgRecord;

namespace nr_private_msg {

inline constexpr std::int32_t kServerError = -10005;
inline constexpr std::int32_t kCancelled = 4;

// States of a private message.
inline constexpr std::int32_t kStateDelivered = 0;
inline constexpr std::int32_t kStateSending = 1;
inline constexpr std::int32_t kStateFailed = 2;
inline constexpr std::int32_t kStateSent = 3;
inline constexpr std::int32_t kStateUploadFailed = 4;
inline constexpr std::int32_t kMediaText = 1;
inline constexpr std::int32_t kMediaPicture = 2;

// ASCII upper case (account ids).
std::string upper(std::string_view text);

// The code of a reply whose transport or envelope failed: the classified
// error, else the envelope's iRet, else -10005. Never 0.
std::int32_t envelopeFailure(const NRBaseResponse& response);

// The path when it names a regular file (not a link) directly inside the
// picture folder; empty otherwise.
std::string pictureFileInFolder(const std::string& path);

// Adds the local picture of a message still being sent or waiting for a
// resend (states 1, 2 and 4) to `files`.
void addUnsentPicture(const std::shared_ptr<NRDataPrivateMsgRecord>& record, std::set<std::string>& files);

}  // namespace nr_private_msg
