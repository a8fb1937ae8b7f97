#pragma once
// What the comment, topic and group lists share: the notification of a
// deleted message and how to read the message id out of it, the failure code
// of a reply, and lists of weakly held delegates.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

#include "pf/core/Value.h"

class NRDataMsgRecord;
namespace pf::core {
struct Notification;
}

namespace nr_lists {

// Posted after the server confirmed that a message was deleted.
inline constexpr const char* kDeletedMessageNotification = "kMsgDeleteCommonNotification";

// The code reported when a reply does not say what failed (and for requests
// that a cancel-all ended).
inline constexpr std::int32_t kUnknownFailure = -10005;

// The id of the deleted message that the notification's object names, in
// any of the forms its senders use: the delete request, the delete response
// (through its request), the deleted message's display record, or the id
// itself as a number (a number value or an NRContextNumber). Nothing for
// anything else.
std::optional<std::int64_t> deletedMessageId(const pf::core::Value& object);

// The account's new face that kNotificationForAccountFaceSaved names goes to
// the list's records (NRTakeFaceOfAccount). Nothing is posted: the save step
// posts kNotificationForCachedAccountFaceChanged once, after every list took
// the face. Whether one took it.
bool takeAccountFace(const pf::core::Notification& notification,
                     const std::vector<std::shared_ptr<NRDataMsgRecord>>& records);

// The first code that is not 0, else kUnknownFailure: a failure is never
// reported as 0.
inline std::int32_t failureCode(std::initializer_list<std::int32_t> codes) {
  for (std::int32_t code : codes)
    if (code != 0) return code;
  return kUnknownFailure;
}

template <class T>
bool sameObject(const std::weak_ptr<T>& entry, const std::shared_ptr<T>& item) {
  return !entry.owner_before(item) && !item.owner_before(entry);
}

// Removes the item (and entries that have gone).
template <class T>
void removeWeak(std::vector<std::weak_ptr<T>>& list, const std::shared_ptr<T>& item) {
  std::erase_if(list,
                [&](const std::weak_ptr<T>& entry) { return entry.expired() || (item && sameObject(entry, item)); });
}

// Removes the item if present, then appends it: one entry per item.
template <class T>
void addWeakOnce(std::vector<std::weak_ptr<T>>& list, const std::shared_ptr<T>& item) {
  if (!item) return;
  removeWeak(list, item);
  list.push_back(item);
}

template <class T>
std::vector<std::shared_ptr<T>> liveEntries(const std::vector<std::weak_ptr<T>>& list) {
  std::vector<std::shared_ptr<T>> live;
  for (const auto& entry : list)
    if (auto item = entry.lock()) live.push_back(std::move(item));
  return live;
}

}  // namespace nr_lists
