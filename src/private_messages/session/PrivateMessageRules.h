#pragma once
// Small rules shared by the private-message managers.

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>

class NRBaseRequest;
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
// Whether a message in `state` lives on this device only (being sent or
// waiting for a resend).
inline bool isLocalState(std::int32_t state) {
  return state == kStateSending || state == kStateFailed || state == kStateUploadFailed;
}
// Messages the user sent, in the service's answers.
inline constexpr std::int32_t kBoxSent = 2;
inline constexpr std::int32_t kMediaText = 1;
inline constexpr std::int32_t kMediaPicture = 2;

// Whether a conversation's page read is one that only looks for sends whose
// answer never came (NRLookOnlyRead).
bool isLookOnly(const std::shared_ptr<NRBaseRequest>& request);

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
