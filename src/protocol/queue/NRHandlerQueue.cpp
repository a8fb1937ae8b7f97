/*
 * Turns a request into a running handler: the command name selects a class name in the handler
 * table, the class registry creates the object, and the operation queue runs it with priorities
 * taken from the request. Shared and private queues read the same table. Cancelling one request
 * goes through its handler, cancelling all through the queue.
 */
#include "protocol/NRHandlerQueue.h"

#include "pf/core/NotificationCenter.h"
#include "protocol/NRBaseRequest.h"
#include "protocol/NRHandlerBase.h"

namespace {

struct PriorityMapping {
  int queuePriority;
  double threadPriority;
};

// Only 0 and 2 are special; 1 and any out-of-range value run as normal.
PriorityMapping mapPriority(std::int32_t priority) {
  switch (priority) {
    case 0:
      return {pf::core::Operation::kLow, 0.1};
    case 2:
      return {pf::core::Operation::kHigh, 1.0};
    default:
      return {pf::core::Operation::kNormal, 0.8};
  }
}

}  // namespace

std::shared_ptr<NRHandlerQueue> NRHandlerQueue::sharedInstance() {
  static const std::shared_ptr<NRHandlerQueue> shared = std::make_shared<NRHandlerQueue>();
  return shared;
}

std::shared_ptr<NRHandlerQueue> NRHandlerQueue::newPrivateQueue() {
  auto queue = std::make_shared<NRHandlerQueue>();
  queue->setMaxConcurrentOperationCount(kPrivateQueueConcurrency);
  return queue;
}

NRHandlerQueue::NRHandlerQueue() : table_(&handlerTable()) {}
NRHandlerQueue::~NRHandlerQueue() = default;

std::shared_ptr<NRHandlerBase> NRHandlerQueue::addRequest(const std::shared_ptr<NRBaseRequest>& request) {
  if (!request || !request->functionName()) return nullptr;
  auto entry = table_->find(*request->functionName());
  if (entry == table_->end()) return nullptr;
  // Null when the class is not registered or is not an NRHandlerBase.
  auto handler = std::dynamic_pointer_cast<NRHandlerBase>(pf::core::ClassRegistry::shared().create(entry->second));
  if (!handler) return nullptr;
  // Request and priorities must be set before addOperation(), since the handler may start on
  // another thread at once.
  handler->setRequest(request);
  const PriorityMapping p = mapPriority(request->priority());
  handler->setQueuePriority(p.queuePriority);
  handler->setThreadPriority(p.threadPriority);
  addOperation(handler);
  return handler;
}

void NRHandlerQueue::cancelRequest(const std::shared_ptr<NRHandlerBase>& handler) {
  if (handler) handler->cancel();
}

void NRHandlerQueue::cancelAllOperations() {
  // Posted before the operations are cancelled, even when the queue is empty.
  pf::core::NotificationCenter::defaultCenter().post(kAllRequestCancelled);
  pf::core::OperationQueue::cancelAllOperations();
}
