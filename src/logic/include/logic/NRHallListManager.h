#pragma once
// NRHallListManager: what the discovery hall's server-chosen lists share.
// A list is asked a page at a time; a refresh cancels what is pending and
// asks page 1, a get-more asks the page after the last one that arrived
// (requests already pending keep running, and every answer is handled in
// arrival order). The page cursor moves on only when a page arrived. Lists
// that say so answer only the delegate that asked: an answer that arrives
// after the delegate changed is dropped. Every other request ends in one
// report: WillBeginLoading, then the outcome (a cancel-all and a reply
// without a response count as transport errors unless the list reports a
// missing response itself). Nothing is stored. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pf/core/Object.h"

namespace pf::core {
struct Notification;
}
class NRHandlerBase;
class NRBaseRequest;
class NRBaseResponse;

class NRHallListManager : public pf::core::Object {
 public:
  ~NRHallListManager() override;
  NRHallListManager(const NRHallListManager&) = delete;
  NRHallListManager& operator=(const NRHallListManager&) = delete;

  // Cancels every pending request.
  void cancelNetWorkRequest();

  // State, for tests.
  bool isLoading() const { return !pending_.empty(); }
  std::int32_t pageNo() const { return pageNo_; }
  std::int32_t pageSize() const { return pageSize_; }
  bool hasMore() const { return hasMore_; }
  const std::string& notificationName() const { return notificationName_; }

 protected:
  // `pagesByDelegate`: answers go only to the delegate that asked.
  NRHallListManager(std::string notificationName, std::int32_t pageSize, bool pagesByDelegate);

  void refreshFirstPage();
  void getMorePage();
  // Forgets the pending requests and empties nothing (the caller does).
  void resetRequests();

  virtual std::shared_ptr<NRBaseRequest> makeRequest(std::int32_t page) = 0;
  virtual const void* delegateIdentity() const = 0;
  virtual void reportWillBeginLoading() = 0;
  // A reply without a response record.
  virtual void reportNoResponse() { reportResponseError(); }
  virtual void reportResponseError() = 0;
  virtual void reportCommandFailed(std::int32_t page) = 0;
  // A good page; answers whether the cursor moves to it.
  virtual bool takePage(const std::shared_ptr<NRBaseResponse>& response, std::int32_t page) = 0;
  // The page a get-more asks.
  virtual std::int32_t nextPage() const { return pageNo_ + 1; }
  // An account's new face (the user's own, saved in the profile editor):
  // the list's rows of the account take it. Lists of accounts say so.
  virtual void takeAccountFace(const pf::core::Notification&) {}

  std::int32_t pageNo_ = 0;
  std::int32_t pageSize_;
  bool hasMore_ = true;

 private:
  struct Pending {
    std::shared_ptr<NRHandlerBase> handle;
    std::shared_ptr<NRBaseRequest> request;
    std::int32_t page = 0;
    const void* context = nullptr;
  };
  void sendPage(std::int32_t page);
  void reply(const pf::core::Notification& notification);
  void allRequestsCancelled();

  std::string notificationName_;
  bool pagesByDelegate_;
  std::vector<Pending> pending_;
};
