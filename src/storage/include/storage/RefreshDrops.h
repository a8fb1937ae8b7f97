#pragma once
// What a list's refresh answer says was deleted elsewhere: the answer is the
// newest page the service lists, whole down to its oldest message, so a held
// record above that message (by place when the answer splices onto the held
// records, at `spliceAt`, else by time) that the answer leaves out no longer
// exists there. One rule for every list that holds messages.

#include <cstdint>
#include <memory>
#include <vector>

class NRDataMessage;
class NRDataMsgRecord;

// The places of such held records, the last place first, so that a caller
// may remove each as it goes. `answer` is not empty.
std::vector<std::int32_t> heldMsgsNotListedInRefresh(const std::vector<std::shared_ptr<NRDataMsgRecord>>& held,
                                                     const std::vector<std::shared_ptr<NRDataMessage>>& answer,
                                                     std::int32_t spliceAt);
