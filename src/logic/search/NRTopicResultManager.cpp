/*
 * Runs the paged keyword search for topics and passes its outcome to one delegate, through a
 * single shared instance. A SearchResultPager tracks the request, the rows and the page number,
 * while the lambdas given to it in the constructor supply the topic request, unpack the reply and
 * forward the reports. A refresh stores the keyword and then asks for page 1; loading more
 * continues from the last page that arrived.
 */
#include "logic/NRTopicResultManager.h"

#include <mutex>
#include <type_traits>
#include <utility>

#include "SearchResultPager.h"
#include "foundation/PlaceTopicListRecords.h"

namespace {

std::mutex sharedTopicResultManagerMutex;
std::shared_ptr<NRTopicResultManager>& sharedTopicResultManagerSlot() {
  static std::shared_ptr<NRTopicResultManager> s;
  return s;
}

}  // namespace

std::shared_ptr<NRTopicResultManager> NRTopicResultManager::shareManager() {
  std::lock_guard<std::mutex> g(sharedTopicResultManagerMutex);
  // An empty slot is filled here, whether it was never used or was set to null by
  // setSharedManager().
  if (!sharedTopicResultManagerSlot()) sharedTopicResultManagerSlot() = std::make_shared<NRTopicResultManager>();
  return sharedTopicResultManagerSlot();
}

std::shared_ptr<NRTopicResultManager> NRTopicResultManager::setSharedManager(std::shared_ptr<NRTopicResultManager> m) {
  std::lock_guard<std::mutex> g(sharedTopicResultManagerMutex);
  return std::exchange(sharedTopicResultManagerSlot(), std::move(m));
}

NRTopicResultManager::NRTopicResultManager() {
  nr_search::PagerReports reports;
  reports.willBeginLoading = [this] { if (auto d = delegate()) d->topicResultManagerWillBeginLoading(); };
  reports.didLoadNextPage = [this] { if (auto d = delegate()) d->topicResultManagerDidLoadNextPage(); };
  reports.didFailRefresh = [this](std::int32_t ret) { if (auto d = delegate()) d->topicResultManagerDidFailRefreshData(ret); };
  reports.didFailLoad = [this](std::int32_t ret) { if (auto d = delegate()) d->topicResultManagerDidFailLoadData(ret); };
  reports.didRefresh = [this](bool more) { if (auto d = delegate()) d->topicResultManagerDidRefreshData(more); };
  reports.didLoad = [this](bool more) { if (auto d = delegate()) d->topicResultManagerDidLoadData(more); };
  // responseError stays unset, so the pager sends classified failures and a non-zero iRet here
  // too, beside refused requests and cancel-all. A non-zero ret goes to the two didFail reports
  // instead.
  reports.noResponse = [this](std::int32_t code) { if (auto d = delegate()) d->topicResultManagerDidLoadDataNoResponse(code); };
  pager_ = std::make_unique<nr_search::SearchResultPager<NRDataTopic>>(
      kNotificationOfGetTopicListForSearch,
      [this](std::int32_t pageNo) {
        auto request = std::make_shared<NRSearchTopicRequest>();
        // Read when the request is made, so word_ must already hold the new keyword.
        request->setKeyword(word_);
        request->setPNo(pageNo);
        request->setPSize(kPageSize);
        return std::static_pointer_cast<NRBaseRequest>(request);
      },
      [](const NRBaseResponse& r) {
        // A reply of another class gives null, and with it an empty page and no next one.
        const auto* page = dynamic_cast<const NRSearchTopicResponse*>(&r);
        return page ? page->topicList() : std::remove_cvref_t<decltype(page->topicList())>{};
      },
      [](const NRBaseResponse& r) {
        const auto* page = dynamic_cast<const NRSearchTopicResponse*>(&r);
        return page && page->hasNext() != 0;
      },
      std::move(reports));
}

// Destroying pager_ removes its observers and cancels its request; this class registers none of
// its own.
NRTopicResultManager::~NRTopicResultManager() = default;

std::int32_t NRTopicResultManager::pageNo() const { return pager_->pageNo; }
bool NRTopicResultManager::hasMore() const { return pager_->hasMore; }

NRTopicResultList NRTopicResultManager::topicResultManagerGetDataSource() { return pager_->dataSource; }

// A null delegate also empties the rows and silently cancels the request in flight; another
// delegate takes over the search as it stands.
void NRTopicResultManager::topicResultManagerSetDelegate(const NRTopicResultDelegateRef& delegate) {
  delegate_ = delegate;
  if (delegate) return;
  pager_->dataSource.clear();
  pager_->hasMore = true;
  pager_->cancel();
}

// Before a first page has arrived pageNo is 0, so this asks for page 1.
void NRTopicResultManager::topicResultManagerGetMoreData() { pager_->request(pager_->pageNo + 1); }

void NRTopicResultManager::topicResultManagerRefreshData(const std::string& keyword) {
  // Has to precede the assignment below, which would make the comparison meaningless.
  const bool newSearch = keyword != word_;
  word_ = keyword;
  pager_->cancel();
  // A new keyword marks the present rows as outdated, to be dropped with the reply whatever it
  // says; the same keyword keeps them until a good first page replaces them.
  if (newSearch)
    pager_->requestFirstPageOfNewSearch();
  else
    pager_->request(1);
}
