#pragma once
// The operation queue of command handlers. addRequest() turns a request into
// the handler that its command name selects, gives it the request's priority
// and queues it; the returned handler is the caller's token for cancelling.
//
// The handler table maps every command name the client queues to a handler
// class name (the rule: "NR" + the name with its first letter in upper case +
// "Handler", with three exceptions). Classes are found by name in the
// platform class registry (pf/core/ClassRegistry.h) when a request is added,
// so a handler class joins by being registered there under its class name,
// whenever its library is set up:
//
//   registerHandlerClass<NRGetAccountHandler>("NRGetAccountHandler");
//
// A command whose class is not (yet) registered gets no handler: addRequest
// returns null and nothing is sent.
//
// One shared queue runs the command requests without a concurrency limit;
// the picture and rich-media managers each keep a private queue limited to
// kPrivateQueueConcurrency handlers.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "pf/core/ClassRegistry.h"
#include "pf/core/OperationQueue.h"

class NRBaseRequest;
class NRHandlerBase;

// Posted (no object) by a queue before it cancels all its handlers.
inline constexpr const char* kAllRequestCancelled = "kAllRequestCancelled";

class NRHandlerQueue : public pf::core::OperationQueue {
 public:
  static constexpr int kPrivateQueueConcurrency = 6;

  using HandlerTable = std::map<std::string, std::string, std::less<>>;

  // The queue of all command requests, created on first use.
  static std::shared_ptr<NRHandlerQueue> sharedInstance();
  // A new queue limited to kPrivateQueueConcurrency handlers at a time.
  static std::shared_ptr<NRHandlerQueue> newPrivateQueue();

  NRHandlerQueue();
  ~NRHandlerQueue() override;

  // Command name -> handler class name (the same table for every queue).
  const HandlerTable& functionNameToHandler() const { return *table_; }
  static const HandlerTable& handlerTable();

  // Queues the handler of the request's command and returns it; null when
  // the request is null, its command has no entry or the entry's class is
  // not registered as a handler. The request's priority is read here, once:
  // 0 low (thread priority 0.1), 2 high (1.0), any other value normal (0.8).
  std::shared_ptr<NRHandlerBase> addRequest(const std::shared_ptr<NRBaseRequest>& request);
  // Cancels a handler returned by addRequest; null does nothing.
  void cancelRequest(const std::shared_ptr<NRHandlerBase>& handler);
  // Posts kAllRequestCancelled on the calling thread, then cancels every
  // queued and running handler of this queue.
  void cancelAllOperations();

 private:
  const HandlerTable* table_;
};

// Registers a handler class under its class name for the handler table.
template <class H>
int registerHandlerClass(std::string_view className) {
  static_assert(std::is_base_of_v<NRHandlerBase, H>, "handlers derive from NRHandlerBase");
  return pf::core::registerClass<H>(className);
}
