/*
 * Holds a shared list of users and tells the attached screen how each request for it ended. A
 * refresh stores the page size and goes through NRHallListManager, which asks makeRequest() for
 * the request, waits for the matching reply and calls takePage() or a report hook. A non-empty
 * reply becomes the list; an empty one leaves it alone. The delegate is held weakly, so reports
 * stop once the screen is gone.
 */
#include "logic/NRGetHotUserViewManager.h"

#include <mutex>
#include <utility>

#include "foundation/AccountFace.h"
#include "foundation/AccountRecords.h"
#include "foundation/MessageRecords.h"
#include "foundation/PlaceTopicListRecords.h"
#include "pf/core/Bundle.h"
#include "protocol/ProtocolRecords.h"

namespace {

std::mutex sharedGetHotUserViewManagerMutex;
std::shared_ptr<NRGetHotUserViewManager>& sharedGetHotUserViewManagerSlot() {
  static std::shared_ptr<NRGetHotUserViewManager> manager;
  return manager;
}

std::string hotUserLoadErrorText() { return pf::core::Bundle::mainBundle()->localizedStringForKey("str_data_load_error"); }

}  // namespace

std::shared_ptr<NRGetHotUserViewManager> NRGetHotUserViewManager::shareManager() {
  std::lock_guard<std::mutex> g(sharedGetHotUserViewManagerMutex);
  if (!sharedGetHotUserViewManagerSlot()) sharedGetHotUserViewManagerSlot() = std::make_shared<NRGetHotUserViewManager>();
  return sharedGetHotUserViewManagerSlot();
}

std::shared_ptr<NRGetHotUserViewManager> NRGetHotUserViewManager::setSharedManager(std::shared_ptr<NRGetHotUserViewManager> manager) {
  std::lock_guard<std::mutex> g(sharedGetHotUserViewManagerMutex);
  return std::exchange(sharedGetHotUserViewManagerSlot(), std::move(manager));
}

// With pagesByDelegate false, a reply goes to whichever delegate is set when it arrives, even if
// another one was set when it was asked.
NRGetHotUserViewManager::NRGetHotUserViewManager() : NRHallListManager(kNotificationOfGetMsgListForGetHotUser, 50, false) {}
NRGetHotUserViewManager::~NRGetHotUserViewManager() = default;

template <class F>
void NRGetHotUserViewManager::tell(F call) {
  if (auto d = delegate_.lock()) call(*d);
}

const void* NRGetHotUserViewManager::delegateIdentity() const { return delegate_.lock().get(); }

void NRGetHotUserViewManager::getHotUserViewManagerCancelNetWorkRequest() { cancelNetWorkRequest(); }

// Only a null delegate resets the list; swapping one screen for another keeps the rows and the
// pending requests.
void NRGetHotUserViewManager::getHotUserViewManagerSetDelegate(const std::shared_ptr<NRGetHotUserViewManagerDelegate>& d) {
  delegate_ = d;
  if (!d) {
    // The screen left: start again empty.
    resetRequests();
    dataSource_.clear();
    hasMore_ = true;
  }
}

void NRGetHotUserViewManager::getHotUserViewManagerGetMoreData() { getMorePage(); }

void NRGetHotUserViewManager::reportWillBeginLoading() {
  tell([](auto& d) { d.getHotUserViewManagerWillBeginLoading(); });
}

void NRGetHotUserViewManager::reportResponseError() {
  tell([](auto& d) { d.getHotUserViewManagerDidLoadDataResponseError(); });
}

NRHallUserList NRGetHotUserViewManager::getHotUserViewManagerGetDataSource() { return dataSource_; }

// Empties the rows only: pending requests go on, and a non-empty reply fills the list again.
void NRGetHotUserViewManager::getHotUserViewManagerRemoveAllData() { dataSource_.clear(); }

void NRGetHotUserViewManager::getHotUserViewManagerRefreshData(const std::string& word, std::int32_t pageSize) {
  word_ = word;
  pageSize_ = pageSize;
  refreshFirstPage();
}

// Get-more asks the page after the last one that arrived, as the other hall
// lists do. Asking "refreshed page + 1" on every get-more, without moving the
// cursor, would fetch page 2 again and again and never reach a third page,
// so this list deliberately moves on page by page.
std::int32_t NRGetHotUserViewManager::nextPage() const { return pageNo_ + 1; }

std::shared_ptr<NRBaseRequest> NRGetHotUserViewManager::makeRequest(std::int32_t page) {
  auto request = std::make_shared<NRGetHotUserRequest>();
  request->setPageNo(page);
  request->setPageSize(pageSize_);
  return request;
}

// An answer without a response object has its own delegate call here, apart from the response
// error used when a request could not be queued.
void NRGetHotUserViewManager::reportNoResponse() {
  tell([](auto& d) { d.getHotUserViewManagerDidLoadDataNoResponse(); });
}

void NRGetHotUserViewManager::reportCommandFailed(std::int32_t) {
  const auto text = hotUserLoadErrorText();
  tell([&](auto& d) { d.getHotUserViewManagerDidLoadDataFailed(text); });
}

// The early return on an empty reply still gives true, so the base counts the page as arrived and
// moves pageNo_ to it.
bool NRGetHotUserViewManager::takePage(const std::shared_ptr<NRBaseResponse>& base, std::int32_t) {
  const auto response = std::static_pointer_cast<NRGetHotUserResponse>(base);
  const auto& users = response->hotUserList();
  if (users.empty()) {
    tell([](auto& d) { d.getHotUserViewManagerDidLoadDataSucceedNoData(); });
    return true;
  }
  dataSource_ = users;
  tell([](auto& d) { d.getHotUserViewManagerDidLoadDataSucceed(); });
  return true;
}

// The base runs this when a saved account face is announced. A notification that yields no face
// changes nothing, and the delegate is not told here in either case.
void NRGetHotUserViewManager::takeAccountFace(const pf::core::Notification& notification) {
  if (const auto face = NRAccountFaceOf(notification)) NRTakeFaceOfAccount(dataSource_, *face);
}
