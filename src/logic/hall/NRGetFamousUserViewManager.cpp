/*
 * Keeps one shared, paged list of users for a screen and tells that screen, through a weakly held
 * delegate, how each load ended. The base NRHallListManager sends the requests, matches the
 * replies and decides which hook runs; the hooks here build the request, merge a page into
 * dataSource_ and turn outcomes into delegate calls. A refresh asks page 1, and a get-more asks
 * the page after pageNo_. Clearing the delegate cancels what is pending and empties the list.
 */
#include "logic/NRGetFamousUserViewManager.h"

#include <mutex>
#include <utility>

#include "foundation/AccountFace.h"
#include "foundation/AccountRecords.h"
#include "foundation/MessageRecords.h"
#include "foundation/PlaceTopicListRecords.h"
#include "pf/core/Bundle.h"
#include "protocol/ProtocolRecords.h"

namespace {

std::mutex sharedGetFamousUserViewManagerMutex;
std::shared_ptr<NRGetFamousUserViewManager>& slot() {
  static std::shared_ptr<NRGetFamousUserViewManager> manager;
  return manager;
}

std::string loadErrorText() { return pf::core::Bundle::mainBundle()->localizedStringForKey("str_data_load_error"); }

}  // namespace

std::shared_ptr<NRGetFamousUserViewManager> NRGetFamousUserViewManager::shareManager() {
  std::lock_guard<std::mutex> g(sharedGetFamousUserViewManagerMutex);
  if (!slot()) slot() = std::make_shared<NRGetFamousUserViewManager>();
  return slot();
}

// Passing null empties the slot, so the next shareManager() builds a new manager. The old one goes
// back to the caller, and if that was its last reference its destructor runs after the mutex is
// released.
std::shared_ptr<NRGetFamousUserViewManager> NRGetFamousUserViewManager::setSharedManager(std::shared_ptr<NRGetFamousUserViewManager> manager) {
  std::lock_guard<std::mutex> g(sharedGetFamousUserViewManagerMutex);
  return std::exchange(slot(), std::move(manager));
}

NRGetFamousUserViewManager::NRGetFamousUserViewManager() : NRHallListManager(kNotificationOfGetMsgListForGetFamousUser, 50, false) {}
NRGetFamousUserViewManager::~NRGetFamousUserViewManager() = default;

// Locking the weak pointer keeps the delegate alive for the length of the call; when the screen is
// gone the report is silently dropped.
template <class F>
void NRGetFamousUserViewManager::tell(F call) {
  if (auto d = delegate_.lock()) call(*d);
}

const void* NRGetFamousUserViewManager::delegateIdentity() const { return delegate_.lock().get(); }

void NRGetFamousUserViewManager::getFamousUserViewManagerCancelNetWorkRequest() { cancelNetWorkRequest(); }

void NRGetFamousUserViewManager::getFamousUserViewManagerSetDelegate(const std::shared_ptr<NRGetFamousUserViewManagerDelegate>& d) {
  delegate_ = d;
  if (!d) {
    // The screen left: start again empty.
    resetRequests();
    dataSource_.clear();
    hasMore_ = true;
  }
}

void NRGetFamousUserViewManager::getFamousUserViewManagerGetMoreData() { getMorePage(); }

void NRGetFamousUserViewManager::reportWillBeginLoading() {
  tell([](auto& d) { d.getFamousUserViewManagerWillBeginLoading(); });
}

void NRGetFamousUserViewManager::reportResponseError() {
  tell([](auto& d) { d.getFamousUserViewManagerDidLoadDataResponseError(); });
}

NRHallUserList NRGetFamousUserViewManager::getFamousUserViewManagerGetDataSource() { return dataSource_; }

void NRGetFamousUserViewManager::getFamousUserViewManagerRefreshData(const std::string& word, std::int32_t pageSize) {
  word_ = word;
  pageSize_ = pageSize;
  refreshFirstPage();
}

std::int32_t NRGetFamousUserViewManager::nextPage() const { return pageNo_ + 1; }

std::shared_ptr<NRBaseRequest> NRGetFamousUserViewManager::makeRequest(std::int32_t page) {
  auto request = std::make_shared<NRGetFamousUserRequest>();
  request->setPageNo(page);
  request->setPageSize(pageSize_);
  request->setClassId(2147483647);
  return request;
}

void NRGetFamousUserViewManager::reportNoResponse() { reportResponseError(); }

void NRGetFamousUserViewManager::reportCommandFailed(std::int32_t) {
  const auto text = loadErrorText();
  tell([&](auto& d) { d.getFamousUserViewManagerDidLoadDataFailed(text); });
}

// Rows are appended in reply order, so a first page of 50 users followed by a second of 20 leaves
// 70. An empty first page keeps the old rows and reports no data before the has-more flag; an
// empty later page reports the flag alone. The result is true either way, which lets the base move
// pageNo_ to this page.
bool NRGetFamousUserViewManager::takePage(const std::shared_ptr<NRBaseResponse>& base, std::int32_t page) {
  const auto response = std::static_pointer_cast<NRGetFamousUserResponse>(base);
  hasMore_ = response->hasNext() != 0;
  const auto& users = response->userList();
  if (!users.empty()) {
    if (page == 1) {
      // Told before the clear, while the old rows are still in dataSource_.
      tell([](auto& d) { d.getFamousUserViewManagerWillLoadData(); });
      dataSource_.clear();
    }
    for (const auto& u : users) dataSource_.push_back(u);
    tell([&](auto& d) { d.getFamousUserViewManagerDidLoadDataSucceed(page); });
  } else if (page == 1) {
    tell([](auto& d) { d.getFamousUserViewManagerDidLoadDataSucceedNoData(); });
  }
  const bool more = hasMore_;
  tell([&](auto& d) { d.getFamousUserViewManagerDidLoadDataHasMore(more); });
  return true;
}

void NRGetFamousUserViewManager::takeAccountFace(const pf::core::Notification& notification) {
  if (const auto face = NRAccountFaceOf(notification)) NRTakeFaceOfAccount(dataSource_, *face);
}
