#pragma once
// "kMsgDeleteCommonNotification": a message was deleted on the server.
//
// Contract for every observer: posted on the main thread by the message
// detail manager (NRMessageDetailManager) after the server confirmed a
// deletion, after its delegate heard of the success. The object is always
// the NRDeleteMsgRequest that was sent (its msgId, msgType and hostId name
// the message); there is no user info. By the time it is posted the
// "deleteMsg" handler has already removed the message from every timeline
// page cache (timeline groups included); each list that keeps records of
// its own drops the message and reloads.
//
// The draft manager posts it too, with a delete request made for the purpose,
// when the service refused a comment or repost because the message it answers
// no longer exists (deleted by its author, perhaps from another client); the
// "postMsg" handler has then taken that message out of the page caches. So
// does a comment list whose thread the service refuses for the same reason
// (the "getMsgsByThread" handler has taken the message out of the caches).
//
// Read the id with deletedMsgIdOf() rather than casting the object.

#include <cstdint>
#include <optional>

namespace pf::core {
struct Notification;
}

inline constexpr const char* kMsgDeleteCommonNotification = "kMsgDeleteCommonNotification";

// The deleted message's id; nothing when the object is not a delete request.
std::optional<std::int64_t> deletedMsgIdOf(const pf::core::Notification& notification);

// Posts the notification for a message the service says no longer exists,
// with a delete request made for the purpose (nothing for id 0).
void postMsgGoneNotification(std::int64_t msgId);
