/*
 * Loads a list of topics page by page for one screen and keeps the rows, the reported total and
 * the has-more flag between calls. Requests and reply matching belong to NRHallListManager; it
 * calls makeRequest() when a page is asked and takePage() or one of the report hooks when the
 * answer is in. A page changes the rows only if it has some, and the has-more report closes each
 * page taken. Replies meant for a delegate that has since been replaced are discarded by the base.
 */
#include "logic/NRGetHotTopicViewManager.h"

#include <mutex>
#include <utility>

#include "foundation/AccountRecords.h"
#include "foundation/MessageRecords.h"
#include "foundation/PlaceTopicListRecords.h"
#include "pf/core/Bundle.h"
#include "protocol/ProtocolRecords.h"

namespace {

std::mutex sharedGetHotTopicViewManagerMutex;
std::shared_ptr<NRGetHotTopicViewManager>& sharedGetHotTopicViewManagerSlot() {
  static std::shared_ptr<NRGetHotTopicViewManager> manager;
  return manager;
}

std::string loadErrorTextInGetHotTopicViewManager() { return pf::core::Bundle::mainBundle()->localizedStringForKey("str_data_load_error"); }

}  // namespace

std::shared_ptr<NRGetHotTopicViewManager> NRGetHotTopicViewManager::shareManager() {
  std::lock_guard<std::mutex> g(sharedGetHotTopicViewManagerMutex);
  if (!sharedGetHotTopicViewManagerSlot()) sharedGetHotTopicViewManagerSlot() = std::make_shared<NRGetHotTopicViewManager>();
  return sharedGetHotTopicViewManagerSlot();
}

std::shared_ptr<NRGetHotTopicViewManager> NRGetHotTopicViewManager::setSharedManager(std::shared_ptr<NRGetHotTopicViewManager> manager) {
  std::lock_guard<std::mutex> g(sharedGetHotTopicViewManagerMutex);
  return std::exchange(sharedGetHotTopicViewManagerSlot(), std::move(manager));
}

NRGetHotTopicViewManager::NRGetHotTopicViewManager() : NRHallListManager(kNotificationOfGetMsgListForGetHotTopic, 0, true) {}
NRGetHotTopicViewManager::~NRGetHotTopicViewManager() = default;

template <class F>
void NRGetHotTopicViewManager::tell(F call) {
  if (auto d = delegate_.lock()) call(*d);
}

const void* NRGetHotTopicViewManager::delegateIdentity() const { return delegate_.lock().get(); }

void NRGetHotTopicViewManager::getHotTopicViewManagerCancelNetWorkRequest() { cancelNetWorkRequest(); }

// A new non-null delegate takes over the rows already loaded. Replies still pending for the
// previous one are later dropped, because the pointer noted at send time no longer matches.
void NRGetHotTopicViewManager::getHotTopicViewManagerSetDelegate(const std::shared_ptr<NRGetHotTopicViewManagerDelegate>& d) {
  delegate_ = d;
  if (!d) {
    // The screen left: start again empty.
    resetRequests();
    dataSource_.clear();
    hasMore_ = true;
  }
}

void NRGetHotTopicViewManager::getHotTopicViewManagerGetMoreData() { getMorePage(); }

void NRGetHotTopicViewManager::reportWillBeginLoading() {
  tell([](auto& d) { d.getHotTopicViewManagerWillBeginLoading(); });
}

void NRGetHotTopicViewManager::reportResponseError() {
  tell([](auto& d) { d.getHotTopicViewManagerDidLoadDataResponseError(); });
}

NRHallTopicList NRGetHotTopicViewManager::getHotTopicViewManagerGetDataSource() { return dataSource_; }

void NRGetHotTopicViewManager::getHotTopicViewManagerRefreshData(std::int32_t pageSize) {
  pageSize_ = pageSize;
  refreshFirstPage();
}

// pageNo_ moves only when takePage() returns true: after page 2 arrived this gives 3, and gives 3
// again if that request fails.
std::int32_t NRGetHotTopicViewManager::nextPage() const { return pageNo_ + 1; }

std::shared_ptr<NRBaseRequest> NRGetHotTopicViewManager::makeRequest(std::int32_t page) {
  auto request = std::make_shared<NRGetHotTopicRequest>();
  request->setPageNo(page);
  request->setPageSize(pageSize_);
  request->setClassId(2147483647);
  request->setNeedErrorDeal(true);
  request->setMaxRetryCount(3);
  return request;
}

void NRGetHotTopicViewManager::reportNoResponse() { reportResponseError(); }

// The page number is ignored: a failed first page and a failed later one are reported alike, and
// the rows stay as they were.
void NRGetHotTopicViewManager::reportCommandFailed(std::int32_t) {
  const auto text = loadErrorTextInGetHotTopicViewManager();
  tell([&](auto& d) { d.getHotTopicViewManagerDidLoadDataFailed(text); });
}

// Page 1 swaps out the old rows and adds the update-time call; later pages are appended. With 20
// rows held, a page 2 of 5 topics gives 25, while an empty page 2 leaves 20 and sends only the
// has-more report.
bool NRGetHotTopicViewManager::takePage(const std::shared_ptr<NRBaseResponse>& base, std::int32_t page) {
  const auto response = std::static_pointer_cast<NRGetHotTopicResponse>(base);
  total_ = response->total();
  const auto& topics = response->hotTopicList();
  if (!topics.empty()) {
    if (page == 1) dataSource_.clear();
    for (const auto& t : topics) dataSource_.push_back(t);
    tell([](auto& d) { d.getHotTopicViewManagerDidLoadDataSucceed(); });
    if (page == 1) tell([](auto& d) { d.getHotTopicViewManagerDidLoadDataSucceedUpdateTime(); });
  } else if (page == 1) {
    tell([](auto& d) { d.getHotTopicViewManagerDidLoadDataSucceedButNoData(); });
  }
  // Set after the success calls, so during them hasMore_ still holds the previous value.
  hasMore_ = response->hasNext() != 0;
  const bool more = hasMore_;
  tell([&](auto& d) { d.getHotTopicViewManagerDidLoadDataHasMore(more); });
  return true;
}
