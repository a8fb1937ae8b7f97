#pragma once
// The page caches of one account, found by their key and created on first
// use: a timeline page cache (NRMsgMemoryCacher) per page parameter, the
// private-message conversation list and one private-message cache per
// conversation. The cache facade (NRUnityCacheManager) owns one directory for
// the life of the process and keeps every cache of the current account in it;
// the handler services (StorageHandlerServices.h), registered over the
// facade's directory, reach the very same cache objects.
//
// Keys:
//   page type 11 (a timeline group): "%llu_%d_%d" of group id, content type,
//     sub type, in the group dictionary;
//   every other page type: "%d_%d_%d" of page type, sub type, content type
//     (the group id takes no part), in the page dictionary;
//   conversations: the partner's account id in upper case.
//
// A new timeline cache gets the page parameter and the directory's store; a
// new private-message cache its page type (14 list, 15 conversation) and, for
// a conversation, the upper-cased id as its session id.
//
// Thread-safe: lookups, creation and the lists below run under the
// directory's lock, which is never held while a cache works, so it adds no
// step to the lock order (facade, page cache, store).

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/MsgTypeParam.h"
#include "pf/core/Object.h"

class NRMsgMemoryCacher;
class NRPersistentStore;
class NRPrivateMsgCacher;

class NRPageCacheDirectory : public pf::core::Object {
 public:
  static constexpr std::uint8_t kGroupPageType = 11;

  // The store is handed to every new timeline cache (which does not retain
  // it); it may be null (nothing is loaded or written back).
  explicit NRPageCacheDirectory(std::shared_ptr<NRPersistentStore> store = nullptr);
  ~NRPageCacheDirectory() override;

  std::shared_ptr<NRPersistentStore> persistentStore() const;

  static std::string keyForPage(const MsgTypeParam& page);
  // The key of a conversation: the partner's id in upper case.
  static std::string keyForSession(const std::string& sessionId);
  static bool isGroupPage(const MsgTypeParam& page) { return page.timeLineType == kGroupPageType; }

  // Finds or creates.
  std::shared_ptr<NRMsgMemoryCacher> msgMemoryCacherForPage(const MsgTypeParam& page);
  std::shared_ptr<NRPrivateMsgCacher> privateMsgCacherForMainPage();
  std::shared_ptr<NRPrivateMsgCacher> privateMsgCacherForSessionPage(const std::string& sessionId);

  // Finds only; null when the cache does not exist.
  std::shared_ptr<NRMsgMemoryCacher> existingMsgCacherForPage(const MsgTypeParam& page) const;
  std::shared_ptr<NRPrivateMsgCacher> existingPrivateMsgCacherForMainPage() const;
  std::shared_ptr<NRPrivateMsgCacher> existingPrivateMsgCacherForSessionPage(const std::string& sessionId) const;

  // Snapshots of the caches that exist: every page type but 11, and the
  // timeline groups, each in key order; their keys in the same order; the
  // conversations by their upper-case key.
  std::vector<std::shared_ptr<NRMsgMemoryCacher>> msgCachers() const;
  std::vector<std::shared_ptr<NRMsgMemoryCacher>> msgGroupCachers() const;
  std::vector<std::string> msgCacherKeys() const;
  std::vector<std::string> msgGroupCacherKeys() const;
  std::map<std::string, std::shared_ptr<NRPrivateMsgCacher>> privateMsgCachersForSessionPages() const;

  // Forgets one cache (the next lookup creates an empty one).
  void removeMsgCacherForPage(const MsgTypeParam& page);
  void removePrivateMsgCacherForSessionPage(const std::string& sessionId);
  // Forgets every cache (the next lookups create empty ones).
  void removeAllCaches();

 private:
  using CacheMap = std::map<std::string, std::shared_ptr<NRMsgMemoryCacher>>;

  mutable std::mutex mutex_;
  std::shared_ptr<NRPersistentStore> store_;
  CacheMap msgCacher_;
  CacheMap msgGroupCacher_;
  std::shared_ptr<NRPrivateMsgCacher> privateMsgCacherForMainPage_;
  std::map<std::string, std::shared_ptr<NRPrivateMsgCacher>> privateMsgCacherForSessionPage_;
};
