#pragma once
// An account's new face (the user's own, saved in the profile editor) and
// the one step that gives it to the message records a list keeps of its own.
//
// The editor posts kNotificationForAccountFaceSaved once the service took the
// face; every list that holds records of its own (search results, topic,
// hall and channel lists, favourites, nearby messages, comment lists, album
// pictures, an account's posts and pictures, the account lists: found, hall
// and nearby users, followed and listening users, a micro-group's members;
// the pickers' recent contacts) gives its records the face with
// NRTakeFaceOfAccount (the recent contacts a copy of their own). The
// lists tell nobody: the save step posts the one notice that makes the
// screens fetch the face again once every list took it.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/DataModel.h"

namespace pf::core {
struct Notification;
}
class NRDataMsgRecord;
class NRDataSimpleAccount;
class NRDataAccount;

// Object: the account id (a text); userInfo: {"faceUrl": the new face's
// address, absent for no face}. Posted synchronously on the main thread.
inline constexpr const char* kNotificationForAccountFaceSaved = "NotificationForAccountFaceSaved";

struct NRAccountFace {
  std::string accountId;
  NROptString faceUrl;
};

// Posts kNotificationForAccountFaceSaved for the account.
void NRPostAccountFaceSaved(const std::string& accountId, const NROptString& faceUrl);
// The account and face the notification names; nothing for another
// notification or one without an account id.
std::optional<NRAccountFace> NRAccountFaceOf(const pf::core::Notification& notification);

// Every account slot of the record that names the account (by id, case
// ignored) with another face takes a copy of the account with the new face:
// the author, the root and parent authors, and the same on the quoted
// record. The account objects held are never changed (other lists may share
// them). Whether one slot changed.
bool NRTakeFaceOfAccount(NRDataMsgRecord& record, const std::string& accountId, const NROptString& faceUrl);
// The same for each record of the list (null entries skipped).
bool NRTakeFaceOfAccount(const std::vector<std::shared_ptr<NRDataMsgRecord>>& records, const NRAccountFace& face);

// An account row or header of the account (by id, case ignored) with another
// face is replaced by a copy with the new face; the object held before is
// left as it was (other lists may share it). Whether it was replaced.
bool NRTakeFaceOfAccount(std::shared_ptr<NRDataSimpleAccount>& account, const NRAccountFace& face);
bool NRTakeFaceOfAccount(std::shared_ptr<NRDataAccount>& account, const NRAccountFace& face);
// The same for each account of the list (null entries skipped).
bool NRTakeFaceOfAccount(std::vector<std::shared_ptr<NRDataSimpleAccount>>& accounts, const NRAccountFace& face);
