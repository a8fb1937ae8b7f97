#pragma once
// The hooks of the micro-group library in the lower libraries, installed
// by registerMicroGroupServices() at start-up and, when still missing, by the
// managers when their shared instance is made.

namespace nr_wq {

// The "getWQMsgList" handler class and the delete handler's micro-group
// services.
void installGroupMsgHooks(bool replace);
// The unread poll's mention source.
void installMentionSource(bool replace);

}  // namespace nr_wq
