/*
 * Keeps the in-memory caches of message pages and private conversations, one per page or session,
 * and creates each on first request. Pages are found by a text key made from their parameters,
 * with group pages in a map of their own; sessions use the key of the stored partner ids. The
 * plain getters create what they don't find, while the existing ones return null and leave the
 * maps as they were. One mutex guards the maps and the main page pointer, and caches are handed
 * out as shared pointers, so a removed cache lives on while a caller holds it.
 */
#include "storage/NRPageCacheDirectory.h"

#include <cinttypes>
#include <cstdio>

#include "storage/NRMsgMemoryCacher.h"
#include "storage/NRPersistentStoreForPrivateMsg.h"
#include "storage/NRPrivateMsgCacher.h"

NRPageCacheDirectory::NRPageCacheDirectory(std::shared_ptr<NRPersistentStore> store) : store_(std::move(store)) {}

NRPageCacheDirectory::~NRPageCacheDirectory() = default;

std::shared_ptr<NRPersistentStore> NRPageCacheDirectory::persistentStore() const {
  std::lock_guard<std::mutex> g(mutex_);
  return store_;
}

// A group page gives group, content type, sub type; another page gives timeline type, sub type,
// content type. The order differs, so group 7 with content type 2 and sub type 1 gives "7_2_1", as
// does timeline type 7 with sub type 2 and content type 1. The separate maps keep such equal keys
// apart.
std::string NRPageCacheDirectory::keyForPage(const MsgTypeParam& page) {
  // Large enough: the longest group key has 20 digits, two separators and two 11-character ints,
  // 44 characters plus the terminator.
  char key[80];
  if (isGroupPage(page)) {
    std::snprintf(key, sizeof key, "%" PRIu64 "_%d_%d", static_cast<std::uint64_t>(page.msgGroupId),
                  static_cast<int>(page.msgContentType), static_cast<int>(page.msgSubType));
  } else {
    std::snprintf(key, sizeof key, "%d_%d_%d", static_cast<int>(page.timeLineType), static_cast<int>(page.msgSubType),
                  static_cast<int>(page.msgContentType));
  }
  return key;
}

std::string NRPageCacheDirectory::keyForSession(const std::string& sessionId) {
  // The stored partner ids use the same key.
  return NRPersistentStoreForPrivateMsg::sessionKey(sessionId);
}

// Looking up and creating under one lock means two threads that ask for the same page get the same
// cache.
std::shared_ptr<NRMsgMemoryCacher> NRPageCacheDirectory::msgMemoryCacherForPage(const MsgTypeParam& page) {
  const std::string key = keyForPage(page);
  std::lock_guard<std::mutex> g(mutex_);
  CacheMap& caches = isGroupPage(page) ? msgGroupCacher_ : msgCacher_;
  // operator[] inserts a null pointer for a new key, which is how a missing cache is told from an
  // existing one.
  auto& slot = caches[key];
  if (!slot) {
    auto cache = std::make_shared<NRMsgMemoryCacher>();
    // The cache is fully set up before it goes into the slot, so no other caller can get it half
    // configured.
    cache->setPageType(page.timeLineType);
    cache->setMsgGroupId(page.msgGroupId);
    cache->setMsgContentType(page.msgContentType);
    cache->setMsgSubType(page.msgSubType);
    cache->setPersistentStore(store_);
    slot = std::move(cache);
  }
  return slot;
}

// Created on first use, and again on the first call after removeAllCaches. Unlike a message page
// cache, it isn't given store_ here.
std::shared_ptr<NRPrivateMsgCacher> NRPageCacheDirectory::privateMsgCacherForMainPage() {
  std::lock_guard<std::mutex> g(mutex_);
  if (!privateMsgCacherForMainPage_) {
    privateMsgCacherForMainPage_ = std::make_shared<NRPrivateMsgCacher>();
    privateMsgCacherForMainPage_->setPageType(NRPrivateMsgCacher::kMainPageType);
  }
  return privateMsgCacherForMainPage_;
}

std::shared_ptr<NRPrivateMsgCacher> NRPageCacheDirectory::privateMsgCacherForSessionPage(const std::string& sessionId) {
  // Spellings of an id that sessionKey maps to the same key share one cache.
  std::string key = keyForSession(sessionId);
  std::lock_guard<std::mutex> g(mutex_);
  auto& slot = privateMsgCacherForSessionPage_[key];
  if (!slot) {
    slot = std::make_shared<NRPrivateMsgCacher>();
    slot->setPageType(NRPrivateMsgCacher::kSessionPageType);
    // The cache receives the converted key, not the id as passed in. Moving it is fine because the
    // map already holds its own copy.
    slot->setSessionId(std::move(key));
  }
  return slot;
}

// Returns null when the page has no cache, so a caller can update what is in memory without
// creating an empty cache.
std::shared_ptr<NRMsgMemoryCacher> NRPageCacheDirectory::existingMsgCacherForPage(const MsgTypeParam& page) const {
  const std::string key = keyForPage(page);
  std::lock_guard<std::mutex> g(mutex_);
  // The map must be chosen exactly as in msgMemoryCacherForPage, or a page's cache would be looked
  // for in the wrong place.
  const CacheMap& caches = isGroupPage(page) ? msgGroupCacher_ : msgCacher_;
  const auto found = caches.find(key);
  return found == caches.end() ? nullptr : found->second;
}

std::shared_ptr<NRPrivateMsgCacher> NRPageCacheDirectory::existingPrivateMsgCacherForMainPage() const {
  std::lock_guard<std::mutex> g(mutex_);
  return privateMsgCacherForMainPage_;
}

// Converts the id just as the creating getter does, so both reach the same entry.
std::shared_ptr<NRPrivateMsgCacher> NRPageCacheDirectory::existingPrivateMsgCacherForSessionPage(
    const std::string& sessionId) const {
  const std::string key = keyForSession(sessionId);
  std::lock_guard<std::mutex> g(mutex_);
  const auto found = privateMsgCacherForSessionPage_.find(key);
  return found == privateMsgCacherForSessionPage_.end() ? nullptr : found->second;
}

// Returns a snapshot: the caller can go through it without the lock, but pages added later are
// missing and removed ones stay alive in it.
std::vector<std::shared_ptr<NRMsgMemoryCacher>> NRPageCacheDirectory::msgCachers() const {
  std::lock_guard<std::mutex> g(mutex_);
  std::vector<std::shared_ptr<NRMsgMemoryCacher>> out;
  for (const auto& [key, cache] : msgCacher_) out.push_back(cache);
  return out;
}

std::vector<std::shared_ptr<NRMsgMemoryCacher>> NRPageCacheDirectory::msgGroupCachers() const {
  std::lock_guard<std::mutex> g(mutex_);
  std::vector<std::shared_ptr<NRMsgMemoryCacher>> out;
  for (const auto& [key, cache] : msgGroupCacher_) out.push_back(cache);
  return out;
}

// Taken under a lock of its own, so its entries need not match an earlier msgCachers result if
// pages changed in between.
std::vector<std::string> NRPageCacheDirectory::msgCacherKeys() const {
  std::lock_guard<std::mutex> g(mutex_);
  std::vector<std::string> keys;
  for (const auto& [key, cache] : msgCacher_) keys.push_back(key);
  return keys;
}

std::vector<std::string> NRPageCacheDirectory::msgGroupCacherKeys() const {
  std::lock_guard<std::mutex> g(mutex_);
  std::vector<std::string> keys;
  for (const auto& [key, cache] : msgGroupCacher_) keys.push_back(key);
  return keys;
}

// Copies the map but shares the caches in it; the keys are the converted session keys, not the ids
// callers passed.
std::map<std::string, std::shared_ptr<NRPrivateMsgCacher>> NRPageCacheDirectory::privateMsgCachersForSessionPages()
    const {
  std::lock_guard<std::mutex> g(mutex_);
  return privateMsgCacherForSessionPage_;
}

// Drops the directory's reference and does nothing for an unknown page. A later
// msgMemoryCacherForPage call makes a new cache, even if someone still holds the old one.
void NRPageCacheDirectory::removeMsgCacherForPage(const MsgTypeParam& page) {
  const std::string key = keyForPage(page);
  std::shared_ptr<NRMsgMemoryCacher> removed;
  {
    std::lock_guard<std::mutex> g(mutex_);
    CacheMap& caches = isGroupPage(page) ? msgGroupCacher_ : msgCacher_;
    const auto found = caches.find(key);
    if (found == caches.end()) return;
    removed = std::move(found->second);
    caches.erase(found);
  }
  // Released here, outside the lock.
}

void NRPageCacheDirectory::removePrivateMsgCacherForSessionPage(const std::string& sessionId) {
  const std::string key = keyForSession(sessionId);
  // Declared outside the inner block so that, if this is the last reference, the cache is
  // destroyed after the mutex is released.
  std::shared_ptr<NRPrivateMsgCacher> removed;
  {
    std::lock_guard<std::mutex> g(mutex_);
    const auto found = privateMsgCacherForSessionPage_.find(key);
    if (found == privateMsgCacherForSessionPage_.end()) return;
    removed = std::move(found->second);
    privateMsgCacherForSessionPage_.erase(found);
  }
}

// Forgets the page, group, main page and session caches but leaves store_ in place, so caches made
// afterwards use the same store.
void NRPageCacheDirectory::removeAllCaches() {
  CacheMap pages, groups;
  std::shared_ptr<NRPrivateMsgCacher> mainPage;
  std::map<std::string, std::shared_ptr<NRPrivateMsgCacher>> sessions;
  {
    std::lock_guard<std::mutex> g(mutex_);
    // Swapping with empty locals under a single lock clears all four members in one step: no other
    // caller sees some emptied and others not, and the lock is held just briefly.
    pages.swap(msgCacher_);
    groups.swap(msgGroupCacher_);
    mainPage.swap(privateMsgCacherForMainPage_);
    sessions.swap(privateMsgCacherForSessionPage_);
  }
  // The caches are released here, outside the lock.
}
