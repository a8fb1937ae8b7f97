/*
 * Serves the paged list of message records for one topic, named by the NRTopicPicKey in the flag.
 * The paged base class decides when to send and calls back into makeRequest, takePage and the two
 * tell methods. Between pages, the list also follows notifications about deleted messages and
 * saved account faces. Delegates get the service name with each call, so one delegate can serve
 * several lists.
 */
#include "logic/NRTopicPicListEngine.h"

#include <algorithm>

#include "comments/ListReplySupport.h"
#include "foundation/AccountFace.h"
#include "foundation/MessageRecords.h"
#include "logic/NRTopicPicKey.h"
#include "logic/NRTopicPicListManagerProtocol.h"
#include "pf/core/NotificationCenter.h"
#include "protocol/ProtocolRecords.h"

namespace {

template <class F>
void eachDelegate(const std::vector<pf::core::ObjectRef>& delegates, F f) {
  // Entries that do not implement this list's delegate protocol are skipped.
  for (const auto& d : delegates)
    if (auto delegate = std::dynamic_pointer_cast<NRTopicPicListManagerDelegate>(d)) f(*delegate);
}

}  // namespace

NRTopicPicListEngine::NRTopicPicListEngine(const pf::core::Value& flag)
    : NRTopicPicPagedEngine(flag, kNotificationOfGetTopicPicList) {
  // With any other kind of flag, topicId_ and hostId_ keep their initial values.
  if (auto key = flag.objectAs<NRTopicPicKey>()) {
    topicId_ = key->topicId();
    hostId_ = key->hostId();
  }
  // Both callbacks capture a bare this, so the registrations must not outlive the engine.
  pf::core::NotificationCenter::defaultCenter().addObserver(
      static_cast<const void*>(this), nr_lists::kDeletedMessageNotification,
      [this](const pf::core::Notification& n) { onDeletedMessage(n.object); });
  pf::core::NotificationCenter::defaultCenter().addObserver(
      static_cast<const void*>(this), kNotificationForAccountFaceSaved,
      [this](const pf::core::Notification& n) { onAccountFaceSaved(n); });
}

// The base destructor removes observers too, but only after this class's members are gone, so
// these two are taken out first.
NRTopicPicListEngine::~NRTopicPicListEngine() {
  auto& center = pf::core::NotificationCenter::defaultCenter();
  center.removeObserver(static_cast<const void*>(this), nr_lists::kDeletedMessageNotification);
  center.removeObserver(static_cast<const void*>(this), kNotificationForAccountFaceSaved);
}

void NRTopicPicListEngine::onAccountFaceSaved(const pf::core::Notification& notification) {
  std::vector<std::shared_ptr<NRDataMsgRecord>> records;
  for (const auto& item : cacheArray())
    if (auto record = std::dynamic_pointer_cast<NRDataMsgRecord>(item)) records.push_back(std::move(record));
  // The vector shares its records with the cache array; only the pointers were copied.
  nr_lists::takeAccountFace(notification, records);
}

void NRTopicPicListEngine::onDeletedMessage(const pf::core::Value& object) {
  const auto id = nr_lists::deletedMessageId(object);
  if (!id) return;
  auto& list = mutableCacheArray();
  const auto removed = std::erase_if(list, [&](const pf::core::ObjectRef& item) {
    auto record = std::dynamic_pointer_cast<NRDataMsgRecord>(item);
    return record && record->msgId() == *id;
  });
  // Reported as a load, not a refresh, and only if something went, so deleting a message from
  // another list stays silent.
  if (removed != 0) tellSuccess(false);
}

std::shared_ptr<NRBaseRequest> NRTopicPicListEngine::makeRequest(std::int32_t page) {
  auto request = std::make_shared<NRGetTopicPicListRequest>();
  request->setTopicId(topicId_);
  request->setHostId(hostId_);
  request->setPSize(kPageSize);
  request->setPNo(page);
  return request;
}

// Appends without looking for duplicates; for a first page the base class has already emptied the
// list. A response of another type changes nothing, not even hasMore.
void NRTopicPicListEngine::takePage(const NRBaseResponse& response, bool) {
  const auto* page = dynamic_cast<const NRGetTopicPicListResponse*>(&response);
  if (!page) return;
  auto& list = mutableCacheArray();
  for (const auto& record : page->msgRecordList())
    if (record) list.push_back(record);
  // Compares the whole list with the server's total: 40 held of 45 means more, 45 of 45 means the
  // end. Null records were not added and so do not count.
  setHasMore(static_cast<std::int64_t>(list.size()) < page->totolNum());
}

void NRTopicPicListEngine::tellFailure(std::int32_t code, bool isRefresh) {
  const std::string name = serviceName().value_or("");
  eachDelegate(delegates(),
               [&](auto& d) { d.topicPicListManagerDidFailedLoadListWithErrCode(code, isRefresh, name); });
}

void NRTopicPicListEngine::tellSuccess(bool isRefresh) {
  const std::string name = serviceName().value_or("");
  eachDelegate(delegates(), [&](auto& d) {
    if (isRefresh)
      d.topicPicListManagerDidRefreshMsgListWithContext(name);
    else
      d.topicPicListManagerDidLoadMsgListWithContext(name);
  });
}
