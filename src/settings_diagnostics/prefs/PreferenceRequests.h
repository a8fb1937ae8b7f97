#pragma once
// How the preference managers send their commands: priority 500, duplicates
// allowed, no central error handling, the answer posted under a notification
// name, queued on the shared handler queue after the manager's previous
// request (still running or not) has been cancelled.

#include <memory>

class NRBaseRequest;
class NRBaseResponse;
class NRHandlerBase;

namespace prefs_detail {

void sendReplacing(std::shared_ptr<NRHandlerBase>& running, const std::shared_ptr<NRBaseRequest>& request,
                   const char* notificationName);

// True when the answer is usable: a response with ret, iRet and
// commomErrorType all 0.
bool isGoodAnswer(const std::shared_ptr<NRBaseResponse>& response);

}  // namespace prefs_detail
