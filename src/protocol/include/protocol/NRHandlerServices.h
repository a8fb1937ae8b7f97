#pragma once
// The services that the specialised command handlers (NRSpecialisedHandlers.h)
// call in the subsystems above this library: the page caches of local storage,
// the audio manager and the micro-group message manager. This library only
// owns the interfaces; each subsystem registers its implementation once at
// start-up, and tests register fakes.
//
// Registration is process-wide and safe from any thread; a setter returns the
// implementation it replaced. Handlers read the registration when they need
// it, on their own thread. Implementations must be thread-safe: handlers of
// several requests call them at once.
//
// Without a registration:
//   - no page cache: list handlers still build the display records of every
//     usable answer and deliver them; a timeline page of a cached kind is then
//     treated like an uncached one (its records go into msgRecordList), a
//     next page is asked of the server unchanged, and deletions and forward
//     counts change no cache;
//   - no micro-group manager: deletions reach the page caches only;
//   - no audio manager: an audio request ends at once without a download,
//     since nobody could be told of the file.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "foundation/DataModel.h"
#include "foundation/MsgTypeParam.h"
#include "pf/core/Value.h"

class NRDataMessage;
class NRDataPrivateMessage;
class NRDataPrivateUser;
class NRDataSimpleAccount;
class NRGetAudioResponse;

using NRHandlerMessageList = NRList<std::shared_ptr<NRDataMessage>>;
using NRHandlerAccountList = NRList<std::shared_ptr<NRDataSimpleAccount>>;
using NRHandlerPrivateMessageList = NRList<std::shared_ptr<NRDataPrivateMessage>>;
using NRHandlerPrivateUserList = NRList<std::shared_ptr<NRDataPrivateUser>>;

// The cache facade's operations that the handlers use. Out-parameters are
// written by the implementation; callers initialise them.
class NRHandlerCacheServices {
 public:
  virtual ~NRHandlerCacheServices();

  // ---- Timeline pages (one page cache per page parameter) -------------------

  // The account whose lists the page caches hold now; none when unknown (a
  // handler then takes every answer as the current account's).
  virtual NROptString pageCacheAccount();

  // The next page below `refMsgId` from the page's cache; see
  // NRMsgMemoryCacher::getNextPageMsgFromCache.
  virtual bool getNextPageMsgFromCache(const MsgTypeParam& page, std::int32_t requestPageSize, std::int64_t refMsgId,
                                       std::int32_t* retMsgCnt, bool* retIsHasGap, std::int64_t* retRefBeginId,
                                       std::int32_t* retRefBeginTime, std::int64_t* retRefEndId,
                                       std::int32_t* retRefEndTime) = 0;
  // Splices a first page into the page's cache; `retRefreshMsgCnt` receives
  // the number of messages that were new.
  virtual void saveRawMsgDataToCacheForRefresh(const MsgTypeParam& page, const NRHandlerMessageList& msgList,
                                               const NRHandlerMessageList& refMsgList,
                                               const NRHandlerAccountList& refSimpleAccount, bool isHasGap,
                                               std::int32_t requestPageSize, std::int32_t* retRefreshMsgCnt,
                                               std::int64_t requestEndMsgId) = 0;
  // Splices a further page below `refMsgId` into the page's cache.
  virtual void saveRawMsgDataToCacheForGetMore(const MsgTypeParam& page, const NRHandlerMessageList& msgList,
                                               const NRHandlerMessageList& refMsgList,
                                               const NRHandlerAccountList& refSimpleAccount, std::int64_t refMsgId,
                                               std::int64_t refEndMsgId, bool isHasGap,
                                               std::int32_t requestPageSize) = 0;
  // Removes the message from every page cache.
  virtual void deleteMsg(std::int64_t msgId) = 0;
  // Sets the message's forward count in every cached page of that page type
  // and writes the changed pages back. The host id is not used.
  virtual bool updateForwardTimes(std::int64_t msgId, std::int32_t msgType, std::int32_t forwardTimes,
                                  const NROptString& hostId) = 0;

  // ---- Private messages: the conversation list (main page) and one cache per
  // conversation (session page, keyed by the partner's account id) -----------

  virtual bool getNextPageMsgFromCacheForMainPage(std::int32_t requestPageSize, std::int64_t refMsgId,
                                                  std::int32_t* retMsgCnt, bool* retIsHasGap,
                                                  std::int64_t* retRefBeginId, std::int32_t* retRefBeginTime,
                                                  std::int64_t* retRefEndId, std::int32_t* retRefEndTime) = 0;
  virtual bool getNextPageMsgFromCacheForSessionPage(std::int32_t requestPageSize, std::int64_t refMsgId,
                                                     const std::string& sessionId, std::int32_t* retMsgCnt,
                                                     bool* retIsHasGap, std::int64_t* retRefBeginId,
                                                     std::int32_t* retRefBeginTime, std::int64_t* retRefEndId,
                                                     std::int32_t* retRefEndTime) = 0;
  virtual void saveDataToCacheWhenRefreshForMainPage(const NRHandlerPrivateMessageList& privateMsgs,
                                                     const NRHandlerPrivateUserList& privateUsers,
                                                     const NRHandlerAccountList& simpleAccts, std::uint8_t hasGapEnd,
                                                     std::int32_t requestPageSize, std::int32_t* retNewMsgCnt) = 0;
  virtual void saveDataToCacheWhenRefreshForSessionPage(const NRHandlerPrivateMessageList& privateMsgs,
                                                        const NRHandlerPrivateUserList& privateUsers,
                                                        const NRHandlerAccountList& simpleAccts,
                                                        std::uint8_t hasGapEnd, std::int32_t requestPageSize,
                                                        const std::string& sessionId,
                                                        std::int32_t* retNewMsgCnt) = 0;
  virtual void saveDataToCacheWhenGetMoreForMainPage(const NRHandlerPrivateMessageList& privateMsgs,
                                                     const NRHandlerPrivateUserList& privateUsers,
                                                     const NRHandlerAccountList& simpleAccts, std::uint8_t hasGapEnd,
                                                     std::int32_t requestPageSize, std::int64_t refMsgId,
                                                     std::int64_t refEndMsgId, std::int32_t* retNewMsgCnt) = 0;
  virtual void saveDataToCacheWhenGetMoreForSessionPage(const NRHandlerPrivateMessageList& privateMsgs,
                                                        const NRHandlerPrivateUserList& privateUsers,
                                                        const NRHandlerAccountList& simpleAccts,
                                                        std::uint8_t hasGapEnd, std::int32_t requestPageSize,
                                                        std::int64_t refMsgId, std::int64_t refEndMsgId,
                                                        const std::string& sessionId,
                                                        std::int32_t* retNewMsgCnt) = 0;
  // All records of the conversation's cache, and the ones it shows.
  virtual std::int32_t totalMsgRecordCntForSessionPage(const std::string& sessionId) = 0;
  virtual std::int32_t numbersOfMsgRecordOfDataSourceForSessionPage(const std::string& sessionId) = 0;
};

// The audio download and cache manager.
class NRRichMediaServices {
 public:
  virtual ~NRRichMediaServices();
  // Where the audio of this address is (or would be) kept on disk.
  virtual std::string getAudioLocalFullPath(const std::string& audioUrl) = 0;
  // The end of an audio request: the response carries the request, `ret`
  // 0 with `audioLocalPath`, or `iRet` -1 with the failure code. Main thread.
  virtual void requestAudioFinish(const std::shared_ptr<NRGetAudioResponse>& response) = 0;
  // {"KeyForRequest", "KeyForReturnTotalLength", "KeyForReturnCurrentLength"}.
  // Main thread.
  virtual void progressAudioDownloading(const pf::core::Dictionary& info) = 0;
};

// The micro-group message manager.
class NRGroupMsgServices {
 public:
  virtual ~NRGroupMsgServices();
  // Every micro-group message engine forgets the message.
  virtual void deleteMsg(std::int64_t msgId) = 0;
  // Every micro-group list that holds the message shows its new comment
  // count (a comment page's total). Any thread.
  virtual void updateForwardTimes(std::int64_t msgId, std::int32_t forwardTimes) = 0;
};

std::shared_ptr<NRHandlerCacheServices> handlerCacheServices();
std::shared_ptr<NRHandlerCacheServices> setHandlerCacheServices(std::shared_ptr<NRHandlerCacheServices> services);

std::shared_ptr<NRRichMediaServices> richMediaServices();
std::shared_ptr<NRRichMediaServices> setRichMediaServices(std::shared_ptr<NRRichMediaServices> services);

std::shared_ptr<NRGroupMsgServices> groupMsgServices();
std::shared_ptr<NRGroupMsgServices> setGroupMsgServices(std::shared_ptr<NRGroupMsgServices> services);
