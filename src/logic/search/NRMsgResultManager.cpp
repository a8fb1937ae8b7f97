/*
 * Runs the paged keyword search for messages and passes its outcome to one delegate. The paging
 * itself is done by a SearchResultPager; this class hands it lambdas that build a page's request,
 * read the items and the has-next flag out of a reply, and turn its reports into delegate calls.
 * The keyword has to be stored before a page is asked for, because the request lambda reads it at
 * that moment. Two shared instances exist, chosen by a type number that also travels in the
 * request's context.
 */
#include "logic/NRMsgResultManager.h"

#include <mutex>
#include <type_traits>
#include <utility>

#include "SearchResultPager.h"
#include "foundation/AccountFace.h"
#include "foundation/MessageRecords.h"
#include "logic/NRContextNumber.h"

namespace {

std::mutex sharedMsgResultManagerMutex;
// Type 0 has a slot of its own and every other value falls into the second one. The result is a
// reference to a static, so callers hold the mutex while they use it.
std::shared_ptr<NRMsgResultManager>& slot(std::int32_t type) {
  static std::shared_ptr<NRMsgResultManager> general;
  static std::shared_ptr<NRMsgResultManager> keyword;
  return type == 0 ? general : keyword;
}

std::shared_ptr<NRMsgResultManager> shared(std::int32_t type) {
  std::lock_guard<std::mutex> g(sharedMsgResultManagerMutex);
  auto& s = slot(type);
  // Built on first use, and again after a setter has put null into the slot.
  if (!s) s = std::make_shared<NRMsgResultManager>(type);
  return s;
}

}  // namespace

std::shared_ptr<NRMsgResultManager> NRMsgResultManager::shareManager() { return shared(0); }
std::shared_ptr<NRMsgResultManager> NRMsgResultManager::shareKeyManager() { return shared(1); }

// Hands back the previous manager, so its destructor runs with the caller and not under the lock.
std::shared_ptr<NRMsgResultManager> NRMsgResultManager::setSharedManager(std::shared_ptr<NRMsgResultManager> m) {
  std::lock_guard<std::mutex> g(sharedMsgResultManagerMutex);
  return std::exchange(slot(0), std::move(m));
}
std::shared_ptr<NRMsgResultManager> NRMsgResultManager::setSharedKeyManager(std::shared_ptr<NRMsgResultManager> m) {
  std::lock_guard<std::mutex> g(sharedMsgResultManagerMutex);
  return std::exchange(slot(1), std::move(m));
}

NRMsgResultManager::NRMsgResultManager(std::int32_t type) : type_(type) {
  nr_search::PagerReports reports;
  // The lambdas may capture a raw this: the pager is owned by this object and removes its own
  // observers when destroyed. delegate() is asked at the time of the report, so a delegate
  // replaced after the request was sent is respected.
  reports.willBeginLoading = [this] { if (auto d = delegate()) d->msgResultManagerWillBeginLoading(); };
  reports.didLoadNextPage = [this] { if (auto d = delegate()) d->msgResultManagerDidLoadNextPage(); };
  reports.didFailRefresh = [this](std::int32_t ret) { if (auto d = delegate()) d->msgResultManagerDidFailRefreshData(ret); };
  reports.didFailLoad = [this](std::int32_t ret) { if (auto d = delegate()) d->msgResultManagerDidFailLoadData(ret); };
  reports.didRefresh = [this](bool more) { if (auto d = delegate()) d->msgResultManagerDidRefreshData(more); };
  reports.didLoad = [this](bool more) { if (auto d = delegate()) d->msgResultManagerDidLoadData(more); };
  reports.noResponse = [this](std::int32_t code) { if (auto d = delegate()) d->msgResultManagerDidLoadDataNoResponse(code); };
  // With this set, a classified failure or a non-zero iRet comes here, and noResponse is left with
  // refused requests and cancel-all.
  reports.responseError = [this](std::int32_t code) {
    if (auto d = delegate()) d->msgResultManagerDidLoadDataResponseError(code);
  };
  pager_ = std::make_unique<nr_search::SearchResultPager<NRDataMsgRecord>>(
      kNotificationOfGetMsgListForSearch,
      [this](std::int32_t pageNo) {
        auto request = std::make_shared<NRSearchMessageRequest>();
        request->setKeyword(word_);
        request->setPNo(pageNo);
        request->setPSize(kPageSize);
        request->setContext(NRContextNumber::make(type_));
        return std::static_pointer_cast<NRBaseRequest>(request);
      },
      [](const NRBaseResponse& r) {
        // The pointer cast yields null for a reply of another class, which then counts as an empty
        // page with nothing after it.
        const auto* page = dynamic_cast<const NRSearchMessageResponse*>(&r);
        // decltype does not evaluate its operand, so a null page is not dereferenced when the
        // empty list is made.
        return page ? page->messageRecordList() : std::remove_cvref_t<decltype(page->messageRecordList())>{};
      },
      [](const NRBaseResponse& r) {
        const auto* page = dynamic_cast<const NRSearchMessageResponse*>(&r);
        return page && page->hasNext() != 0;
      },
      std::move(reports));
  // Registered after pager_ is built, since the lambda works directly on the pager's rows.
  pf::core::NotificationCenter::defaultCenter().addObserver(
      static_cast<const void*>(this), kNotificationForAccountFaceSaved,
      [this](const pf::core::Notification& n) { nr_lists::takeAccountFace(n, pager_->dataSource); });
}

NRMsgResultManager::~NRMsgResultManager() {
  // Runs before the members are destroyed, so the account face lambda cannot reach a pager that is
  // gone.
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
}

std::int32_t NRMsgResultManager::pageNo() const { return pager_->pageNo; }
bool NRMsgResultManager::hasMore() const { return pager_->hasMore; }

NRMsgResultList NRMsgResultManager::msgResultManagerGetDataSource() { return pager_->dataSource; }

// Passing null also ends the search: the rows go and the request in flight is cancelled without a
// report.
void NRMsgResultManager::msgResultManagerSetDelegate(const NRMsgResultDelegateRef& delegate) {
  delegate_ = delegate;
  if (delegate) return;
  pager_->dataSource.clear();
  pager_->hasMore = true;
  pager_->cancel();
}

// The page number moves only when a page arrives, so after page 2 this asks for 3, and asks for 3
// again if that failed. hasMore() is not consulted here.
void NRMsgResultManager::msgResultManagerGetMoreData() { pager_->request(pager_->pageNo + 1); }

void NRMsgResultManager::msgResultManagerRefreshData(const std::string& keyword) {
  // Compared before word_ is overwritten; afterwards the two would be equal and no search would
  // count as new.
  const bool newSearch = keyword != word_;
  word_ = keyword;
  // Without this, the next request would replace the pager's token and leave the earlier one
  // running in the queue.
  pager_->cancel();
  // Going from "cat" to "dog" drops the "cat" rows even if the reply is a failure, while a failed
  // refresh of "cat" keeps them.
  if (newSearch)
    pager_->requestFirstPageOfNewSearch();
  else
    pager_->request(1);
}
