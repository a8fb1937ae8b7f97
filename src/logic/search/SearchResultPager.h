#pragma once
// The paging shared by the keyword searches (messages, topics, accounts):
// one tracked request, a page number that moves on only when a page arrived,
// and the judging of a reply. The owner supplies the request of a page, the
// list of a reply and the reports; every request it sends ends in exactly
// one report unless the owner cancelled it. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../comments/ListReplySupport.h"
#include "pf/core/MainThread.h"
#include "pf/core/NotificationCenter.h"
#include "protocol/NRBaseResponse.h"
#include "protocol/NRHandlerBase.h"
#include "protocol/NRHandlerQueue.h"
#include "protocol/ProtocolRecords.h"

namespace nr_search {

// What a pager tells its owner, in the order a reply is judged.
struct PagerReports {
  std::function<void()> willBeginLoading;
  std::function<void()> didLoadNextPage;
  std::function<void(std::int32_t)> didFailRefresh;
  std::function<void(std::int32_t)> didFailLoad;
  std::function<void(bool)> didRefresh;
  std::function<void(bool)> didLoad;
  // No usable reply: a classified failure, a non-zero iRet, a network
  // failure or a cancel-all; with the code (never 0).
  std::function<void(std::int32_t)> noResponse;
  // A reply with a classified failure or a non-zero iRet, when told apart
  // from noResponse (unset: noResponse hears it).
  std::function<void(std::int32_t)> responseError;
};

template <class Item>
class SearchResultPager {
 public:
  using List = std::vector<std::shared_ptr<Item>>;
  // Makes the request of page `pageNo` (fields of the command only).
  using RequestMaker = std::function<std::shared_ptr<NRBaseRequest>(std::int32_t pageNo)>;
  // The page's items of a usable reply.
  using ListOf = std::function<List(const NRBaseResponse&)>;
  using HasNextOf = std::function<bool(const NRBaseResponse&)>;

  SearchResultPager(std::string notificationName, RequestMaker maker, ListOf listOf, HasNextOf hasNextOf,
                    PagerReports reports)
      : notificationName_(std::move(notificationName)),
        maker_(std::move(maker)),
        listOf_(std::move(listOf)),
        hasNextOf_(std::move(hasNextOf)),
        reports_(std::move(reports)),
        alive_(std::make_shared<bool>(true)) {
    auto& center = pf::core::NotificationCenter::defaultCenter();
    center.addObserver(this, notificationName_, [this](const pf::core::Notification& n) { reply(n); });
    center.addObserver(this, kAllRequestCancelled, [this](const pf::core::Notification&) { allCancelled(); });
  }
  ~SearchResultPager() {
    *alive_ = false;
    pf::core::NotificationCenter::defaultCenter().removeObserver(this);
    cancel();
  }
  SearchResultPager(const SearchResultPager&) = delete;
  SearchResultPager& operator=(const SearchResultPager&) = delete;

  void request(std::int32_t pageNo) {
    auto request = maker_(pageNo);
    request->setPriority(500);
    request->setNotificationName(notificationName_);
    sent_ = request;
    requestedPage_ = pageNo;
    token_ = NRHandlerQueue::sharedInstance()->addRequest(request);
    if (!token_) {
      sent_.reset();
      dropRowsOfOldSearch();
      if (reports_.noResponse) reports_.noResponse(nr_lists::kUnknownFailure);
    }
  }
  void cancel() {
    if (token_) NRHandlerQueue::sharedInstance()->cancelRequest(token_);
    token_.reset();
    sent_.reset();
  }
  // The first page of another search (a new keyword): the rows of the last
  // one answer it no more, so they go when this page's reply comes, whatever
  // it says (a failed refresh of the same search keeps its rows).
  void requestFirstPageOfNewSearch() {
    rowsOfOldSearch_ = !dataSource.empty();
    request(1);
  }

  List dataSource;
  std::int32_t pageNo = 0;
  bool hasMore = true;
  bool isLoading() const { return token_ != nullptr; }

 private:
  void reply(const pf::core::Notification& n) {
    auto response = n.userInfo.objectAs<NRBaseResponse>();
    if (!response) response = n.object.objectAs<NRBaseResponse>();
    // Only the answer of the request in flight counts (the two message
    // search lists share one reply name).
    if (!token_ || (response && response->request() && response->request() != sent_)) return;
    if (!response) return;
    token_.reset();
    sent_.reset();
    if (reports_.willBeginLoading) reports_.willBeginLoading();
    const std::int32_t p = requestedPage_;
    if (p == 1) dropRowsOfOldSearch();
    if (response->commomErrorType() != 0 || response->iRet() != 0) {
      const auto code = nr_lists::failureCode({response->commomErrorType(), response->iRet()});
      if (reports_.responseError)
        reports_.responseError(code);
      else if (reports_.noResponse)
        reports_.noResponse(code);
      return;
    }
    if (p == 1) {
      if (response->ret() != 0) {
        if (reports_.didFailRefresh) reports_.didFailRefresh(response->ret());
        return;
      }
      // A new first page replaces the rows; a failed one leaves the rows
      // on screen and their page number as they were.
      dataSource.clear();
      take(*response);
      pageNo = 1;
      if (reports_.didRefresh) reports_.didRefresh(hasMore);
    } else if (p == pageNo + 1) {
      if (reports_.didLoadNextPage) reports_.didLoadNextPage();
      if (response->ret() != 0) {
        if (reports_.didFailLoad) reports_.didFailLoad(response->ret());
        return;
      }
      take(*response);
      pageNo = p;
      if (reports_.didLoad) reports_.didLoad(hasMore);
    }
  }
  void take(const NRBaseResponse& response) {
    hasMore = hasNextOf_(response);
    for (auto& item : listOf_(response))
      if (item) dataSource.push_back(std::move(item));
  }
  void allCancelled() {
    if (!token_) return;
    // The queue cancels its requests after this notification; the failure
    // is told on a later turn, unless a new request replaced this one.
    pf::core::performOnMainThread([this, alive = alive_, token = token_] {
      if (!*alive || token_ != token) return;
      token_.reset();
      sent_.reset();
      if (requestedPage_ == 1) dropRowsOfOldSearch();
      if (reports_.noResponse) reports_.noResponse(nr_lists::kUnknownFailure);
    });
  }

  void dropRowsOfOldSearch() {
    if (!rowsOfOldSearch_) return;
    rowsOfOldSearch_ = false;
    dataSource.clear();
    pageNo = 0;
    hasMore = true;
  }

  std::string notificationName_;
  RequestMaker maker_;
  ListOf listOf_;
  HasNextOf hasNextOf_;
  PagerReports reports_;
  std::shared_ptr<bool> alive_;
  std::shared_ptr<NRHandlerBase> token_;
  std::shared_ptr<NRBaseRequest> sent_;
  std::int32_t requestedPage_ = 0;
  bool rowsOfOldSearch_ = false;
};

}  // namespace nr_search
