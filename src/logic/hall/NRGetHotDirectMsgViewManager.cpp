/*
 * Keeps a shared, paged list of message records and reports each load to the screen's delegate.
 * Refresh and get-more go through NRHallListManager, which queues the request made here and later
 * calls back with a page or a failure. A first page replaces the list, later pages are appended,
 * and the delegate hears a different set of calls for each case. Because the list is built with
 * pagesByDelegate true, a reply is dropped when the delegate has changed since the request was
 * sent.
 */
#include "logic/NRGetHotDirectMsgViewManager.h"

#include <mutex>
#include <utility>

#include "../comments/ListReplySupport.h"
#include "foundation/AccountFace.h"
#include "foundation/AccountRecords.h"
#include "foundation/MessageRecords.h"
#include "foundation/PlaceTopicListRecords.h"
#include "pf/core/Bundle.h"
#include "pf/core/NotificationCenter.h"
#include "protocol/ProtocolRecords.h"

namespace {

std::mutex sharedGetHotDirectMsgViewManagerMutex;
std::shared_ptr<NRGetHotDirectMsgViewManager>& sharedGetHotDirectMsgViewManagerSlot() {
  static std::shared_ptr<NRGetHotDirectMsgViewManager> manager;
  return manager;
}

std::string loadErrorTextInGetHotDirectMsgViewManager() { return pf::core::Bundle::mainBundle()->localizedStringForKey("str_data_load_error"); }

}  // namespace

std::shared_ptr<NRGetHotDirectMsgViewManager> NRGetHotDirectMsgViewManager::shareManager() {
  // The mutex covers the slot, so two first callers cannot both create a manager; it does not
  // guard the manager's own list.
  std::lock_guard<std::mutex> g(sharedGetHotDirectMsgViewManagerMutex);
  if (!sharedGetHotDirectMsgViewManagerSlot()) sharedGetHotDirectMsgViewManagerSlot() = std::make_shared<NRGetHotDirectMsgViewManager>();
  return sharedGetHotDirectMsgViewManagerSlot();
}

std::shared_ptr<NRGetHotDirectMsgViewManager> NRGetHotDirectMsgViewManager::setSharedManager(std::shared_ptr<NRGetHotDirectMsgViewManager> manager) {
  std::lock_guard<std::mutex> g(sharedGetHotDirectMsgViewManagerMutex);
  return std::exchange(sharedGetHotDirectMsgViewManagerSlot(), std::move(manager));
}

// The page size starts at 0 and is replaced by the value passed to each refresh.
NRGetHotDirectMsgViewManager::NRGetHotDirectMsgViewManager() : NRHallListManager(kNotificationOfGetMsgListForGetHotDirectMsg, 0, true) {}
NRGetHotDirectMsgViewManager::~NRGetHotDirectMsgViewManager() = default;

void NRGetHotDirectMsgViewManager::takeAccountFace(const pf::core::Notification& notification) {
  nr_lists::takeAccountFace(notification, dataSource_);
}

template <class F>
void NRGetHotDirectMsgViewManager::tell(F call) {
  if (auto d = delegate_.lock()) call(*d);
}

// Serves only as an identity to compare: the temporary lock ends on return, so the pointer must
// not be dereferenced. It is null when no delegate is set or the delegate has died.
const void* NRGetHotDirectMsgViewManager::delegateIdentity() const { return delegate_.lock().get(); }

void NRGetHotDirectMsgViewManager::getHotDirectMsgViewManagerCancelNetWorkRequest() { cancelNetWorkRequest(); }

void NRGetHotDirectMsgViewManager::getHotDirectMsgViewManagerSetDelegate(const std::shared_ptr<NRGetHotDirectMsgViewManagerDelegate>& d) {
  delegate_ = d;
  if (!d) {
    // The screen left: start again empty.
    resetRequests();
    dataSource_.clear();
    hasMore_ = true;
  }
}

void NRGetHotDirectMsgViewManager::getHotDirectMsgViewManagerGetMoreData() { getMorePage(); }

void NRGetHotDirectMsgViewManager::reportWillBeginLoading() {
  tell([](auto& d) { d.getHotDirectMsgViewManagerWillBeginLoading(); });
}

void NRGetHotDirectMsgViewManager::reportResponseError() {
  tell([](auto& d) { d.getHotDirectMsgViewManagerDidLoadDataResponseError(); });
}

NRHallMsgList NRGetHotDirectMsgViewManager::getHotDirectMsgViewManagerGetDataSource() { return dataSource_; }

void NRGetHotDirectMsgViewManager::getHotDirectMsgViewManagerRefreshData(std::int32_t pageSize) {
  pageSize_ = pageSize;
  refreshFirstPage();
}

std::int32_t NRGetHotDirectMsgViewManager::nextPage() const { return pageNo_ + 1; }

std::shared_ptr<NRBaseRequest> NRGetHotDirectMsgViewManager::makeRequest(std::int32_t page) {
  auto request = std::make_shared<NRGetHotDirectMsgResquest>();
  request->setPageNo(page);
  request->setPageSize(pageSize_);
  request->setNeedErrorDeal(true);
  request->setMaxRetryCount(3);
  return request;
}

void NRGetHotDirectMsgViewManager::reportNoResponse() { reportResponseError(); }

// A later page that fails gets the same DidLoadNextPage call as one that succeeds, then the
// failure with a fixed text. A failed first page skips that call and takes its text from the
// bundle.
void NRGetHotDirectMsgViewManager::reportCommandFailed(std::int32_t page) {
  if (page == 1) {
    const auto text = loadErrorTextInGetHotDirectMsgViewManager();
    tell([&](auto& d) { d.getHotDirectMsgViewManagerDidLoadDataFailed(text); });
    return;
  }
  tell([](auto& d) { d.getHotDirectMsgViewManagerDidLoadNextPage(); });
  tell([](auto& d) { d.getHotDirectMsgViewManagerDidLoadDataFailed("数据加载失败，请重试"); });
}

bool NRGetHotDirectMsgViewManager::takePage(const std::shared_ptr<NRBaseResponse>& base, std::int32_t page) {
  const auto response = std::static_pointer_cast<NRGetHotDirectMsgResponse>(base);
  hasMore_ = response->hasNext() != 0;
  // Copied before the callbacks so that the last report carries this reply's value even if a
  // callback changes hasMore_.
  const bool more = hasMore_;
  if (page == 1) {
    // Assigned without an emptiness check, so an empty first page empties the list and is still
    // reported as a success.
    dataSource_ = response->messageRecordList();
    tell([](auto& d) { d.getHotDirectMsgViewManagerDidLoadDataSucceed(); });
    tell([](auto& d) { d.getHotDirectMsgViewManagerDidLoadDataSucceedUpdateTime(); });
    tell([&](auto& d) { d.getHotDirectMsgViewManagerDidLoadDataHasMore(more); });
    return true;
  }
  tell([](auto& d) { d.getHotDirectMsgViewManagerDidLoadNextPage(); });
  for (const auto& r : response->messageRecordList()) dataSource_.push_back(r);
  tell([](auto& d) { d.getHotDirectMsgViewManagerDidLoadNextPageDataSucceed(); });
  tell([&](auto& d) { d.getHotDirectMsgViewManagerDidLoadDataHasMore(more); });
  return true;
}
