#pragma once
// Shared helpers of the cache facade tests: a private home folder with a
// settings object whose current account is "alice", a facade of the test's
// own, a background starter that either runs each job at once on a thread of
// its own (so a test knows when it has finished) or holds it until the test
// releases it, builders of private messages, and readers of what an
// account's store file holds.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/AccountRecords.h"
#include "foundation/MessageRecords.h"
#include "foundation/NRConfig.h"
#include "foundation/PrivateMessageRecords.h"
#include "msg_cache_fixture.h"
#include "storage/NRPersistentStore.h"
#include "storage/NRPrivateMsgCacher.h"
#include "storage/NRUnityCacheManager.h"
#include "temp_home_fixture.h"

namespace unitycache {

using msgcache::Ids;

// A private message of the conversation with `partner`: received (box 1) or
// sent by the user (box 2), in a send state.
inline std::shared_ptr<NRDataPrivateMessage> pmsg(std::int64_t id, const std::string& partner, std::int8_t box = 1,
                                                  std::uint8_t state = 0) {
  auto m = std::make_shared<NRDataMessage>();
  m->setMessageId(id);
  m->setTime(static_cast<std::int32_t>(id));
  m->setContent("私信 " + std::to_string(id));
  if (box == 2) {
    m->setAuthor("alice");
    m->setParentAuthor(partner);
  } else {
    m->setAuthor(partner);
  }
  auto pm = std::make_shared<NRDataPrivateMessage>();
  pm->setMsgBox(box);
  pm->setMsgState(state);
  pm->setMessage(std::move(m));
  return pm;
}

inline std::shared_ptr<NRDataPrivateUser> user(const std::string& id) {
  auto a = std::make_shared<NRDataSimpleAccount>();
  a->setAccountId(id);
  a->setNickName("nick " + id);
  auto u = std::make_shared<NRDataPrivateUser>();
  u->setSimpleAccount(std::move(a));
  return u;
}

inline std::shared_ptr<NRDataPrivateMsgRecord> pmRecord(std::int64_t id, std::int32_t state,
                                                        const std::shared_ptr<NRDataPrivateUser>& partner) {
  auto mr = std::make_shared<NRDataMsgRecord>();
  mr->setMsgId(id);
  mr->setTime(static_cast<std::int32_t>(id));
  auto r = std::make_shared<NRDataPrivateMsgRecord>();
  r->setMessageRecord(std::move(mr));
  r->setMsgState(state);
  r->setPrivateUser(partner);
  return r;
}

// Holds the jobs given to it until the test runs them; or, when `runAtOnce`
// is set, runs each on a thread of its own and returns when it has finished.
class Starter {
 public:
  explicit Starter(bool runAtOnce) : runAtOnce_(runAtOnce) {}

  NRUnityCacheManager::BackgroundStarter function() {
    return [this](const std::string& name, std::function<void()> body) {
      std::lock_guard guard(mutex_);
      names_.push_back(name);
      if (runAtOnce_) {
        std::thread(std::move(body)).join();
      } else {
        held_.push_back(std::move(body));
      }
    };
  }
  // Runs the held jobs, each on a thread of its own, one after the other.
  void runHeld() {
    std::vector<std::function<void()>> jobs;
    {
      std::lock_guard guard(mutex_);
      jobs.swap(held_);
    }
    for (auto& job : jobs) std::thread(std::move(job)).join();
  }
  std::vector<std::string> names() const {
    std::lock_guard guard(mutex_);
    return names_;
  }
  std::size_t heldCount() const {
    std::lock_guard guard(mutex_);
    return held_.size();
  }

 private:
  const bool runAtOnce_;
  mutable std::mutex mutex_;
  std::vector<std::string> names_;
  std::vector<std::function<void()>> held_;
};

}  // namespace unitycache

class UnityCacheTest : public storagetest::TempHomeTest {
 protected:
  void SetUp() override {
    setUpTempHome("unity-cache-tests");
    login("alice");
    facade_ = std::make_shared<NRUnityCacheManager>();
    facade_->setStoreFailureHandler([this](const NRError& error) {
      std::lock_guard guard(failuresMutex_);
      failures_.push_back(error);
    });
  }

  void TearDown() override {
    facade_->waitUntilBackgroundWorkFinished();
    facade_->cleanupLastUserFromCache();
    facade_.reset();
    tearDownTempHome();
  }

  // A store of its own over the account's file, as a later start would open it.
  static std::shared_ptr<NRPersistentStore> openStore(const std::string& accountId) {
    auto store = std::make_shared<NRPersistentStore>();
    store->setCurAccount(accountId);
    return store;
  }

  static unitycache::Ids storedIds(NRPersistentStore& store, const MsgTypeParam& page) {
    NRMessageList msgs;
    store.getMessage(page, 0, 0, 2147483647, nullptr, nullptr, &msgs, nullptr, nullptr);
    unitycache::Ids ids;
    if (msgs) {
      for (const auto& m : *msgs) ids.push_back(m->messageId());
    }
    return ids;
  }

  // The stored messages of a conversation: id and send state.
  static std::vector<std::pair<std::int64_t, int>> storedConversation(NRPersistentStore& store,
                                                                      const std::string& sessionId) {
    NRPrivateSimpleAcctDict dict;
    NRPrivateMessageList msgs;
    NRPrivateUserList users;
    NRSimpleAccountList accounts;
    store.loadPrivateMsgForSessionPage(sessionId, 0, NRPrivateMsgCacher::kOpenEndMsgId,
                                       NRPrivateMsgCacher::kOpenEndMsgTime, &dict, &msgs, &users, &accounts);
    std::vector<std::pair<std::int64_t, int>> out;
    if (msgs) {
      for (const auto& pm : *msgs) out.emplace_back(pm->message()->messageId(), pm->msgState());
    }
    return out;
  }

  static void seedPage(NRPersistentStore& store, const MsgTypeParam& page, const unitycache::Ids& ids) {
    const auto msgs = msgcache::messages(ids);
    ASSERT_EQ(0, store.saveMessages(*msgs, {}, {}, page));
  }

  static unitycache::Ids cachedIds(const std::shared_ptr<NRMsgMemoryCacher>& cache) {
    return cache ? msgcache::cachedIds(*cache) : unitycache::Ids{};
  }

  std::vector<NRError> failures() {
    std::lock_guard guard(failuresMutex_);
    return failures_;
  }

  std::shared_ptr<NRUnityCacheManager> facade_;
  std::mutex failuresMutex_;
  std::vector<NRError> failures_;
};
