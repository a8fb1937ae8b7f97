/*
 * Gives the preference managers one way to put a request into their single running slot and one
 * test for a usable answer.
 */
#include "prefs/PreferenceRequests.h"

#include "protocol/NRBaseRequest.h"
#include "protocol/NRBaseResponse.h"
#include "protocol/NRHandlerBase.h"
#include "protocol/NRHandlerQueue.h"

namespace prefs_detail {

void sendReplacing(std::shared_ptr<NRHandlerBase>& running, const std::shared_ptr<NRBaseRequest>& request,
                   const char* notificationName) {
  auto queue = NRHandlerQueue::sharedInstance();
  if (running) {
    queue->cancelRequest(running);
    running.reset();
  }
  request->setPriority(500);
  request->setIsAllowDuplication(true);
  request->setNeedErrorDeal(false);
  request->setNotificationName(std::string(notificationName));
  // Stays null when the queue returns no handler; callers check this to learn that nothing was
  // sent.
  running = queue->addRequest(request);
}

bool isGoodAnswer(const std::shared_ptr<NRBaseResponse>& response) { return response && response->isUsable(); }

}  // namespace prefs_detail
