#pragma once
// What the draft manager's files share.

namespace nr_draft_manager {

// The name of the reads that tell whether posts on their way when the program
// ended reached the service.
inline constexpr const char* kNotificationOfSentCheck = "NRDraftManagerSentCheck";

}  // namespace nr_draft_manager
