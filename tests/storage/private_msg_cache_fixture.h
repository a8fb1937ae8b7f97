#pragma once
// Shared helpers of the private-message page cache tests: a settings object
// whose current account is "alice" (group ids come from its serial number),
// a real store over a private home folder, builders of private messages and
// partners, and a recorder of the notification that lists records leaving a
// page. A message's time is its id unless given, so descending ids are
// newest first.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "foundation/AccountRecords.h"
#include "foundation/MessageRecords.h"
#include "foundation/NRConfig.h"
#include "foundation/PrivateMessageRecords.h"
#include "pf/core/NotificationCenter.h"
#include "storage/NRPersistentStore.h"
#include "storage/NRPrivateMsgCacher.h"
#include "storage/StoreResult.h"
#include "temp_home_fixture.h"

namespace pmcache {

using Ids = std::vector<std::int64_t>;
constexpr std::int64_t kOpen = NRPrivateMsgCacher::kOpenEndMsgId;

struct Msg {
  std::int64_t id = 0;
  std::string partner = "bob";
  std::int8_t box = 1;  // 1 received from the partner, 2 sent to the partner
  std::uint8_t state = 0;
  std::int8_t type = 0;
  std::optional<std::int32_t> time = std::nullopt;  // the id when absent
};

inline std::shared_ptr<NRDataPrivateMessage> pmsg(const Msg& desc) {
  auto m = std::make_shared<NRDataMessage>();
  m->setMessageId(desc.id);
  m->setTime(desc.time ? *desc.time : static_cast<std::int32_t>(desc.id));
  m->setContent("私信 " + std::to_string(desc.id));
  if (desc.box == 2) {
    m->setAuthor("alice");
    m->setParentAuthor(desc.partner);
  } else {
    m->setAuthor(desc.partner);
  }
  auto pm = std::make_shared<NRDataPrivateMessage>();
  pm->setMsgBox(desc.box);
  pm->setMsgState(desc.state);
  pm->setType(desc.type);
  pm->setMessage(std::move(m));
  return pm;
}

inline NRPrivateMessageList pmsgs(const std::vector<Msg>& specs) {
  auto list = NRMakeList<std::shared_ptr<NRDataPrivateMessage>>();
  for (const auto& s : specs) list->push_back(pmsg(s));
  return list;
}

// Messages of one conversation with the given ids.
inline NRPrivateMessageList conversation(const Ids& ids, const std::string& partner = "bob") {
  auto list = NRMakeList<std::shared_ptr<NRDataPrivateMessage>>();
  for (const auto id : ids) list->push_back(pmsg({.id = id, .partner = partner}));
  return list;
}

inline std::shared_ptr<NRDataSimpleAccount> account(const std::string& id) {
  auto a = std::make_shared<NRDataSimpleAccount>();
  a->setAccountId(id);
  a->setNickName("nick " + id);
  return a;
}

inline std::shared_ptr<NRDataPrivateUser> user(const std::string& id, std::int32_t count = 0, std::int32_t unread = 0) {
  auto u = std::make_shared<NRDataPrivateUser>();
  u->setSimpleAccount(account(id));
  u->setTargetCount(count);
  u->setTargetUnreadCount(unread);
  return u;
}

inline NRPrivateUserList users(const std::vector<std::string>& ids) {
  auto list = NRMakeList<std::shared_ptr<NRDataPrivateUser>>();
  for (const auto& id : ids) list->push_back(user(id));
  return list;
}

// The display record of a message as the conversation manager makes it.
inline std::shared_ptr<NRDataPrivateMsgRecord> record(std::int64_t id, std::int32_t time, std::int32_t state,
                                                      const std::shared_ptr<NRDataPrivateUser>& partner = nullptr) {
  auto mr = std::make_shared<NRDataMsgRecord>();
  mr->setMsgId(id);
  mr->setTime(time);
  auto r = std::make_shared<NRDataPrivateMsgRecord>();
  r->setMessageRecord(std::move(mr));
  r->setMsgState(state);
  r->setPrivateUser(partner);
  return r;
}

inline std::shared_ptr<NRPrivateMsgCacher> sessionCache(const std::string& sessionId = "BOB") {
  auto cache = std::make_shared<NRPrivateMsgCacher>();
  cache->setPageType(NRPrivateMsgCacher::kSessionPageType);
  cache->setSessionId(sessionId);
  return cache;
}

inline std::shared_ptr<NRPrivateMsgCacher> mainCache() {
  auto cache = std::make_shared<NRPrivateMsgCacher>();
  cache->setPageType(NRPrivateMsgCacher::kMainPageType);
  return cache;
}

inline std::int32_t refresh(NRPrivateMsgCacher& cache, const NRPrivateMessageList& msgs, bool hasGapEnd,
                            std::int32_t pageSize, const NRPrivateUserList& userList = nullptr,
                            const NRSimpleAccountList& accounts = nullptr) {
  std::int32_t out = -1;
  cache.saveDataToCacheForRefresh(msgs, userList, accounts, hasGapEnd, pageSize, &out);
  return out;
}

inline std::int32_t getMore(NRPrivateMsgCacher& cache, const NRPrivateMessageList& msgs, bool hasGapEnd,
                            std::int32_t pageSize, std::int64_t refId, std::int64_t refEndId,
                            const NRPrivateUserList& userList = nullptr, const NRSimpleAccountList& accounts = nullptr) {
  std::int32_t out = -1;
  cache.saveDataToCacheForGetMore(msgs, userList, accounts, hasGapEnd, pageSize, refId, refEndId, &out);
  return out;
}

inline Ids recordIds(const NRPrivateMsgCacher& cache) {
  Ids ids;
  const auto records = cache.allMsgRecords();
  for (const auto& r : *records) ids.push_back(r->messageRecord()->msgId());
  return ids;
}

inline Ids visibleIds(const NRPrivateMsgCacher& cache) {
  Ids ids;
  for (std::int32_t i = 0; i < cache.numbersOfMsgRecordForDataSource(); ++i) {
    const auto r = cache.msgRecordForCurIndex(i);
    if (r) ids.push_back(r->messageRecord()->msgId());
  }
  return ids;
}

inline Ids msgIds(const NRPrivateMsgCacher& cache) {
  Ids ids;
  const auto msgs = cache.allMsgData();
  for (const auto& pm : *msgs) ids.push_back(pm->message()->messageId());
  return ids;
}

// Ids from `first` down by `step`, `count` of them.
inline Ids down(std::int64_t first, int count, std::int64_t step = 1) {
  Ids ids;
  for (int i = 0; i < count; ++i) ids.push_back(first - i * step);
  return ids;
}

// Every "NotificationForDeletePrivateMsgInCache" posted while it lives.
class DeleteRecorder {
 public:
  DeleteRecorder() {
    pf::core::NotificationCenter::defaultCenter().addObserver(
        this, NRPrivateMsgCacher::kNotificationForDeletePrivateMsgInCache,
        [this](const pf::core::Notification& n) { posts.push_back(n.userInfo); });
  }
  ~DeleteRecorder() { pf::core::NotificationCenter::defaultCenter().removeObserver(this); }
  DeleteRecorder(const DeleteRecorder&) = delete;
  DeleteRecorder& operator=(const DeleteRecorder&) = delete;

  // The ids listed by post `i`.
  Ids ids(std::size_t i) const {
    Ids out;
    const auto* array = posts.at(i)[NRPrivateMsgCacher::kKeyForDelMsgIdSetOfSessionPage].array();
    if (array) {
      for (const auto& v : *array) out.push_back(v.toInt64());
    }
    return out;
  }

  std::vector<pf::core::Value> posts;
};

}  // namespace pmcache

class PrivateMsgCacheTest : public storagetest::TempHomeTest {
 protected:
  void SetUp() override {
    setUpTempHome("private-msg-cache-tests");
    login("alice");
    store_ = openStore();
  }

  void TearDown() override {
    store_.reset();
    tearDownTempHome();
  }

  // A fresh store object on alice's file (as after a restart).
  static std::shared_ptr<NRPersistentStore> openStore() {
    auto store = std::make_shared<NRPersistentStore>();
    store->setCurAccount(std::string("alice"));
    return store;
  }

  std::shared_ptr<NRPersistentStore> store_;
};
