#pragma once
// Shared helpers of the timeline page cache tests: a settings object whose
// current account is "alice" (batch numbers, the sub-type flags and the
// record builder read it), a real store over a private home folder, and
// helpers that splice answers made of message ids. A message's time is its
// id, so lists of descending ids are newest first.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/AccountRecords.h"
#include "foundation/MessageRecords.h"
#include "storage/NRMsgMemoryCacher.h"
#include "storage/NRPersistentStore.h"
#include "temp_home_fixture.h"

namespace msgcache {

using Ids = std::vector<std::int64_t>;
constexpr std::int64_t kOpen = NRMsgMemoryCacher::kOpenEndMsgId;

inline std::shared_ptr<NRDataMessage> message(std::int64_t id, std::int8_t status = 0) {
  auto m = std::make_shared<NRDataMessage>();
  m->setMessageId(id);
  m->setTime(static_cast<std::int32_t>(id));
  m->setStatus(status);
  m->setAuthor("author" + std::to_string(id));
  m->setContent("消息 " + std::to_string(id));
  return m;
}

inline NRMessageList messages(const Ids& ids) {
  auto list = NRMakeList<std::shared_ptr<NRDataMessage>>();
  for (auto id : ids) list->push_back(message(id));
  return list;
}

// Ids from `first` down by `step`, `count` of them.
inline Ids down(std::int64_t first, int count, std::int64_t step = 10) {
  Ids ids;
  for (int i = 0; i < count; ++i) ids.push_back(first - i * step);
  return ids;
}

inline Ids concat(std::initializer_list<Ids> parts) {
  Ids all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

inline std::shared_ptr<NRMsgMemoryCacher> makeCache(std::int32_t pageType = 0, std::int32_t contentType = 0,
                                                    std::int32_t subType = 0, std::int64_t groupId = 0) {
  auto cache = std::make_shared<NRMsgMemoryCacher>();
  cache->setPageType(pageType);
  cache->setMsgGroupId(groupId);
  cache->setMsgContentType(contentType);
  cache->setMsgSubType(subType);
  return cache;
}

inline std::int32_t refresh(NRMsgMemoryCacher& cache, const Ids& ids, bool hasGap, std::int32_t pageSize,
                            std::int64_t endId = kOpen) {
  std::int32_t out = -1;
  cache.saveRawMsgDataToCacheForRefresh(messages(ids), nullptr, nullptr, hasGap, pageSize, &out, endId);
  return out;
}

inline void getMore(NRMsgMemoryCacher& cache, const Ids& ids, std::int64_t refId, std::int64_t endId, bool hasGap,
                    std::int32_t pageSize) {
  cache.saveRawMsgDataToCacheForGetMore(messages(ids), nullptr, nullptr, refId, endId, hasGap, pageSize);
}

// A refresh that brings nothing new: the page goes back to its first page.
inline void refreshNoNews(NRMsgMemoryCacher& cache, std::int32_t pageSize) {
  const auto top = cache.allCachedMsgRecords()->front()->msgId();
  refresh(cache, {top}, false, pageSize);
}

inline Ids cachedIds(const NRMsgMemoryCacher& cache) {
  Ids ids;
  const auto records = cache.allCachedMsgRecords();
  for (const auto& r : *records) ids.push_back(r->msgId());
  return ids;
}

inline Ids shownIds(const NRMsgMemoryCacher& cache) {
  Ids ids;
  const auto records = cache.listOfMsgRecordForDataSource();
  for (const auto& r : *records) ids.push_back(r->msgId());
  return ids;
}

inline Ids localIds(const NRMsgMemoryCacher& cache) {
  Ids ids;
  const auto list = cache.localMsgList();
  for (const auto& m : *list) ids.push_back(m->messageId());
  return ids;
}

inline std::int64_t idAt(const NRMsgMemoryCacher& cache, std::size_t index) {
  return cache.allCachedMsgRecords()->at(index)->msgId();
}

inline Ids sorted(Ids ids) {
  std::sort(ids.begin(), ids.end());
  return ids;
}

}  // namespace msgcache

class MsgCacheTest : public storagetest::TempHomeTest {
 protected:
  void SetUp() override {
    setUpTempHome("msg-cache-tests");
    login("alice");
    store_ = std::make_shared<NRPersistentStore>();
    store_->setCurAccount(std::string("alice"));
  }

  void TearDown() override {
    NRMsgMemoryCacher::setCleanupMsgDataHook(nullptr);
    store_.reset();
    tearDownTempHome();
  }

  // The page's stored messages, newest first.
  msgcache::Ids storedIds(const MsgTypeParam& page) {
    NRMessageList msgs;
    store_->getMessage(page, 0, 0, 2147483647, nullptr, nullptr, &msgs, nullptr, nullptr);
    msgcache::Ids ids;
    if (msgs) {
      for (const auto& m : *msgs) ids.push_back(m->messageId());
    }
    return ids;
  }

  std::shared_ptr<NRPersistentStore> store_;
};
