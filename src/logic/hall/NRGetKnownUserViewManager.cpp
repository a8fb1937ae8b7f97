/*
 * Fetches a single unpaged list of users, with the type data that came along with it, and reports
 * the outcome to a weakly held delegate. Refresh and get-more end in the same request, since the
 * page asked is 1 both times and makeRequest() sends no page number. NRHallListManager queues it,
 * finds the reply and calls the hooks here. A non-empty reply replaces rows and types together; an
 * empty reply or a failure leaves both as they were.
 */
#include "logic/NRGetKnownUserViewManager.h"

#include <mutex>
#include <utility>

#include "foundation/AccountFace.h"
#include "foundation/AccountRecords.h"
#include "foundation/MessageRecords.h"
#include "foundation/PlaceTopicListRecords.h"
#include "pf/core/Bundle.h"
#include "protocol/ProtocolRecords.h"

namespace {

std::mutex sharedGetKnownUserViewManagerMutex;
std::shared_ptr<NRGetKnownUserViewManager>& sharedGetKnownUserViewManagerSlot() {
  static std::shared_ptr<NRGetKnownUserViewManager> manager;
  return manager;
}

std::string loadErrorTextInGetKnownUserViewManager() { return pf::core::Bundle::mainBundle()->localizedStringForKey("str_data_load_error"); }

}  // namespace

// Creation is lazy and under the mutex, so concurrent first calls get the same manager.
// Constructing it also registers its notification observers.
std::shared_ptr<NRGetKnownUserViewManager> NRGetKnownUserViewManager::shareManager() {
  std::lock_guard<std::mutex> g(sharedGetKnownUserViewManagerMutex);
  if (!sharedGetKnownUserViewManagerSlot()) sharedGetKnownUserViewManagerSlot() = std::make_shared<NRGetKnownUserViewManager>();
  return sharedGetKnownUserViewManagerSlot();
}

std::shared_ptr<NRGetKnownUserViewManager> NRGetKnownUserViewManager::setSharedManager(std::shared_ptr<NRGetKnownUserViewManager> manager) {
  std::lock_guard<std::mutex> g(sharedGetKnownUserViewManagerMutex);
  return std::exchange(sharedGetKnownUserViewManagerSlot(), std::move(manager));
}

NRGetKnownUserViewManager::NRGetKnownUserViewManager() : NRHallListManager(kNotificationOfGetMsgListForGetKnownUser, 50, false) {}
NRGetKnownUserViewManager::~NRGetKnownUserViewManager() = default;

template <class F>
void NRGetKnownUserViewManager::tell(F call) {
  if (auto d = delegate_.lock()) call(*d);
}

const void* NRGetKnownUserViewManager::delegateIdentity() const { return delegate_.lock().get(); }

void NRGetKnownUserViewManager::getKnownUserViewManagerCancelNetWorkRequest() { cancelNetWorkRequest(); }

// Null cancels the pending requests as well, so that no late reply refills the cleared list.
void NRGetKnownUserViewManager::getKnownUserViewManagerSetDelegate(const std::shared_ptr<NRGetKnownUserViewManagerDelegate>& d) {
  delegate_ = d;
  if (!d) {
    // The screen left: start again empty.
    resetRequests();
    dataSource_.clear();
    hasMore_ = true;
  }
}

void NRGetKnownUserViewManager::getKnownUserViewManagerGetMoreData() { getMorePage(); }

void NRGetKnownUserViewManager::reportWillBeginLoading() {
  tell([](auto& d) { d.getKnownUserViewManagerWillBeginLoading(); });
}

void NRGetKnownUserViewManager::reportResponseError() {
  tell([](auto& d) { d.getKnownUserViewManagerDidLoadDataResponseError(); });
}

NRHallUserList NRGetKnownUserViewManager::getKnownUserViewManagerGetDataSource() { return dataSource_; }

// Set by takePage() from the last non-empty reply.
std::optional<pf::core::Bytes> NRGetKnownUserViewManager::getKnownUserViewManagerDatatype() { return typeArray_; }

void NRGetKnownUserViewManager::getKnownUserViewManagerRemoveAllData() { dataSource_.clear(); }

void NRGetKnownUserViewManager::getKnownUserViewManagerRefreshData(const std::string& word, std::int32_t pageSize) {
  word_ = word;
  // Stored first because refreshFirstPage() builds the request before it returns, and
  // makeRequest() reads the page size.
  pageSize_ = pageSize;
  refreshFirstPage();
}

// One list without pages: a get-more asks it again.
std::int32_t NRGetKnownUserViewManager::nextPage() const { return 1; }

std::shared_ptr<NRBaseRequest> NRGetKnownUserViewManager::makeRequest(std::int32_t) {
  auto request = std::make_shared<NRKnownUserRequest>();
  request->setPSize(pageSize_);
  return request;
}

// Reached when the notification carried no response object; a response that arrived with an error
// code goes to reportResponseError() or reportCommandFailed() instead.
void NRGetKnownUserViewManager::reportNoResponse() {
  tell([](auto& d) { d.getKnownUserViewManagerDidLoadDataNoResponse(); });
}

void NRGetKnownUserViewManager::reportCommandFailed(std::int32_t) {
  const auto text = loadErrorTextInGetKnownUserViewManager();
  tell([&](auto& d) { d.getKnownUserViewManagerDidLoadDataFailed(text); });
}

// The rows are assigned, not appended, so asking again with get-more does not double them: 30
// users followed by a reply of 32 leaves 32.
bool NRGetKnownUserViewManager::takePage(const std::shared_ptr<NRBaseResponse>& base, std::int32_t) {
  const auto response = std::static_pointer_cast<NRKnownUserResponse>(base);
  const auto& users = response->accList();
  if (users.empty()) {
    tell([](auto& d) { d.getKnownUserViewManagerDidLoadDataSucceedNoData(); });
    return true;
  }
  typeArray_ = response->types();
  dataSource_ = users;
  tell([](auto& d) { d.getKnownUserViewManagerDidLoadDataSucceed(); });
  return true;
}

// Runs on the face-saved notification the base observes, so loaded rows can be updated without a
// new request; a notification without a face is ignored.
void NRGetKnownUserViewManager::takeAccountFace(const pf::core::Notification& notification) {
  if (const auto face = NRAccountFaceOf(notification)) NRTakeFaceOfAccount(dataSource_, *face);
}
