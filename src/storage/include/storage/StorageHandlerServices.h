#pragma once
// The page-cache services of the specialised command handlers
// (protocol/NRHandlerServices.h), served by the caches of a
// NRPageCacheDirectory:
//
//   timeline pages   the page's NRMsgMemoryCacher (created on first use);
//   deleteMsg        every timeline page cache, timeline groups included;
//   updateForwardTimes  every timeline cache (pages, then groups) of that
//                    page type; a cache whose stored messages changed is
//                    written back to the directory's store at once, and
//                    kNotificationForMsgCountChanged is posted on the
//                    main thread when one did;
//   private messages the conversation list's cache or the conversation's
//                    cache (NRPrivateMsgCacher).

#include <memory>

#include "protocol/NRHandlerServices.h"

class NRPageCacheDirectory;

class NRStorageHandlerServices final : public NRHandlerCacheServices {
 public:
  explicit NRStorageHandlerServices(std::shared_ptr<NRPageCacheDirectory> directory);
  ~NRStorageHandlerServices() override;

  NROptString pageCacheAccount() override;

  const std::shared_ptr<NRPageCacheDirectory>& directory() const { return directory_; }

  bool getNextPageMsgFromCache(const MsgTypeParam& page, std::int32_t requestPageSize, std::int64_t refMsgId,
                               std::int32_t* retMsgCnt, bool* retIsHasGap, std::int64_t* retRefBeginId,
                               std::int32_t* retRefBeginTime, std::int64_t* retRefEndId,
                               std::int32_t* retRefEndTime) override;
  void saveRawMsgDataToCacheForRefresh(const MsgTypeParam& page, const NRHandlerMessageList& msgList,
                                       const NRHandlerMessageList& refMsgList,
                                       const NRHandlerAccountList& refSimpleAccount, bool isHasGap,
                                       std::int32_t requestPageSize, std::int32_t* retRefreshMsgCnt,
                                       std::int64_t requestEndMsgId) override;
  void saveRawMsgDataToCacheForGetMore(const MsgTypeParam& page, const NRHandlerMessageList& msgList,
                                       const NRHandlerMessageList& refMsgList,
                                       const NRHandlerAccountList& refSimpleAccount, std::int64_t refMsgId,
                                       std::int64_t refEndMsgId, bool isHasGap,
                                       std::int32_t requestPageSize) override;
  void deleteMsg(std::int64_t msgId) override;
  bool updateForwardTimes(std::int64_t msgId, std::int32_t msgType, std::int32_t forwardTimes,
                          const NROptString& hostId) override;

  bool getNextPageMsgFromCacheForMainPage(std::int32_t requestPageSize, std::int64_t refMsgId,
                                          std::int32_t* retMsgCnt, bool* retIsHasGap, std::int64_t* retRefBeginId,
                                          std::int32_t* retRefBeginTime, std::int64_t* retRefEndId,
                                          std::int32_t* retRefEndTime) override;
  bool getNextPageMsgFromCacheForSessionPage(std::int32_t requestPageSize, std::int64_t refMsgId,
                                             const std::string& sessionId, std::int32_t* retMsgCnt,
                                             bool* retIsHasGap, std::int64_t* retRefBeginId,
                                             std::int32_t* retRefBeginTime, std::int64_t* retRefEndId,
                                             std::int32_t* retRefEndTime) override;
  void saveDataToCacheWhenRefreshForMainPage(const NRHandlerPrivateMessageList& privateMsgs,
                                             const NRHandlerPrivateUserList& privateUsers,
                                             const NRHandlerAccountList& simpleAccts, std::uint8_t hasGapEnd,
                                             std::int32_t requestPageSize, std::int32_t* retNewMsgCnt) override;
  void saveDataToCacheWhenRefreshForSessionPage(const NRHandlerPrivateMessageList& privateMsgs,
                                                const NRHandlerPrivateUserList& privateUsers,
                                                const NRHandlerAccountList& simpleAccts, std::uint8_t hasGapEnd,
                                                std::int32_t requestPageSize, const std::string& sessionId,
                                                std::int32_t* retNewMsgCnt) override;
  void saveDataToCacheWhenGetMoreForMainPage(const NRHandlerPrivateMessageList& privateMsgs,
                                             const NRHandlerPrivateUserList& privateUsers,
                                             const NRHandlerAccountList& simpleAccts, std::uint8_t hasGapEnd,
                                             std::int32_t requestPageSize, std::int64_t refMsgId,
                                             std::int64_t refEndMsgId, std::int32_t* retNewMsgCnt) override;
  void saveDataToCacheWhenGetMoreForSessionPage(const NRHandlerPrivateMessageList& privateMsgs,
                                                const NRHandlerPrivateUserList& privateUsers,
                                                const NRHandlerAccountList& simpleAccts, std::uint8_t hasGapEnd,
                                                std::int32_t requestPageSize, std::int64_t refMsgId,
                                                std::int64_t refEndMsgId, const std::string& sessionId,
                                                std::int32_t* retNewMsgCnt) override;
  std::int32_t totalMsgRecordCntForSessionPage(const std::string& sessionId) override;
  std::int32_t numbersOfMsgRecordOfDataSourceForSessionPage(const std::string& sessionId) override;

 private:
  std::shared_ptr<NRPageCacheDirectory> directory_;
};

// Registers services over `directory` (a new directory without store when
// null) as the handlers' page caches, and the storage library's handler of
// "getAudio" (NRGetAudioHandler) for the handler table. Returns the services
// registered, so that the caller can keep the directory; replaces an earlier
// registration. The program passes the cache facade's directory
// (NRUnityCacheManager::pageCacheDirectory()), so that the handlers and the
// facade share one set of caches.
std::shared_ptr<NRStorageHandlerServices> registerStorageHandlerServices(
    std::shared_ptr<NRPageCacheDirectory> directory = nullptr);
