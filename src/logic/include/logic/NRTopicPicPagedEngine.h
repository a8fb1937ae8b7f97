#pragma once
// NRTopicPicPagedEngine: what the two picture-album engines share
// (NRTopicPicListEngine, NRTopicPicsEngine): one paged server list, 30 a
// page, asked for under a reply name of the engine's own.
//
// Refresh asks for page 1, next page for the page after the last one that
// arrived (page 1 before any arrived). The page position moves only when a
// page arrives, so a failed page is asked for again by the next call. At most
// one request is outstanding: a new one cancels the previous one, which then
// reports nothing. Every other request ends in exactly one report to the
// delegates: the page, or a failure with a code that is never 0 (the
// classified error, else "iRet", else "ret", else -10005). A request that
// could not be queued or that a cancel-all ended is told (-10005) on a
// later turn of the main loop. Only the answer to the request in flight
// counts. A failed page leaves the list and hasMore as they were.
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "logic/NRBaseEngine.h"

namespace pf::core {
struct Notification;
}
class NRBaseRequest;
class NRBaseResponse;
class NRHandlerBase;

class NRTopicPicPagedEngine : public NRBaseEngine {
 public:
  static constexpr std::int32_t kPageSize = 30;
  static constexpr std::int32_t kPriority = 500;

  ~NRTopicPicPagedEngine() override;

  // First page again; the list is replaced when it arrives.
  void refreshData();
  // The page after the last one that arrived; appended when it arrives.
  void loadNextPageData();
  // Cancels the outstanding request, if any (it reports nothing).
  void cancelRequest();

  bool hasMore() const { return hasMore_; }
  // The last page that arrived (1-based; 0 before the first).
  std::int32_t currentPage() const { return currentPage_; }
  // The page of the outstanding request (0 when none).
  std::int32_t requestedPage() const { return networkRequest_ ? requestedPage_ : 0; }
  const std::string& requestName() const { return requestName_; }
  const std::shared_ptr<NRHandlerBase>& networkRequest() const { return networkRequest_; }

 protected:
  NRTopicPicPagedEngine(pf::core::Value flag, std::string_view requestPrefix);

  // The request of one page with its key fields, page size and page
  // number; the engine sets priority and reply name.
  virtual std::shared_ptr<NRBaseRequest> makeRequest(std::int32_t page) = 0;
  // A good answer: update the list and hasMore (the list was not yet cleared).
  virtual void takePage(const NRBaseResponse& response, bool firstPage) = 0;
  virtual void tellFailure(std::int32_t code, bool isRefresh) = 0;
  virtual void tellSuccess(bool isRefresh) = 0;
  // Called when a refresh is asked for, before its request goes out.
  virtual void willRefresh() {}

  void setHasMore(bool hasMore) { hasMore_ = hasMore; }

 private:
  void request(std::int32_t page);
  void processNotification(const pf::core::Notification& notification);
  void allRequestsCancelled();
  void failLater(std::uint64_t number, std::int32_t code, bool isRefresh);

  std::string requestName_;
  std::int32_t currentPage_ = 0;
  std::int32_t requestedPage_ = 0;
  std::shared_ptr<NRHandlerBase> networkRequest_;
  bool hasMore_ = false;
  // Numbers the requests, so a late failure report can tell whether its
  // request still stands.
  std::uint64_t requestNumber_ = 0;
};
