#pragma once
// The command handlers that add behaviour of their own to the transport
// handler base. Each sends its command through a transport engine like
// NRNetworkHandlerBase and, on a usable answer (commomErrorType, iRet and
// ret all 0), does its own work on the handler thread before the response is
// delivered; any other response is delivered as decoded, and a missing one
// ends the handler without delivery. Cancelling a handler stops its engine
// (except NRLoginHandler, which keeps the base behaviour).
//
//   list handlers     turn the answer's wire message lists into display
//                     records (MessageRecordTool) and store them in the
//                     response;
//   "getMsgList"      merges timeline pages into the page cache and serves
//                     next pages from it first (NRGetMsgListHandler);
//   "getPrivateMsgList"  the same for private messages;
//   "deleteMsg"       removes the message from the page caches and the
//                     micro-group engines;
//   "getMsgsByThread" refreshes the message's forward count in the caches;
//   "postMsg"         always travels as request type 6;
//   "uploadPic"       posts upload progress.
//
// The caches and managers are reached through NRHandlerServices.h.
// "getAudio" has a handler of its own in the storage library.

#include <cstdint>
#include <memory>

#include "foundation/DataModel.h"
#include "pf/core/Value.h"
#include "protocol/NRNetworkHandlerBase.h"

class NRGetMsgListRequest;
class NRGetMsgListResponse;
class NRGetPrivateMsgListRequest;

// Registers every handler class of this header under its class name, so that
// the handler queue finds them for their commands. registerNetworkHandlers()
// calls it, so start-up needs no separate call; calling it again is harmless.
// Returns 0 or the first registry error.
int registerSpecialisedHandlers();

// The common shape: the answer is post-processed when usable, then delivered;
// doCancel() cancels the engine.
class NRSpecialisedNetworkHandler : public NRNetworkHandlerBase {
 public:
  void notifyResponse(const std::shared_ptr<NRBaseResponse>& response) override;
  void doCancel() override;

 protected:
  // Work on a usable answer before delivery; the default does nothing.
  virtual void processUsableResponse(const std::shared_ptr<NRBaseResponse>& response);
};

// Handlers whose answer passes unchanged (they only add the engine cancel).
class NRDeletePriMsgHandler final : public NRSpecialisedNetworkHandler {};
class NRGetHotTopicHandler final : public NRSpecialisedNetworkHandler {};
class NRGetSurroundingUserListHandler final : public NRSpecialisedNetworkHandler {};
class NRGetUserListHandler final : public NRSpecialisedNetworkHandler {};
class NRUploadAudioHandler final : public NRSpecialisedNetworkHandler {};
class NRGetBannerSetInfoByIdHandler final : public NRSpecialisedNetworkHandler {};

// The base behaviour, without engine cancel.
class NRLoginHandler final : public NRNetworkHandlerBase {};

class NRDeleteMsgHandler final : public NRSpecialisedNetworkHandler {
 public:
  // A message the service says is gone already (deleted from another client)
  // leaves the caches as a deleted one does.
  void notifyResponse(const std::shared_ptr<NRBaseResponse>& response) override;

 protected:
  void processUsableResponse(const std::shared_ptr<NRBaseResponse>& response) override;
};

class NRGetAroundMsgListHandler final : public NRSpecialisedNetworkHandler {
 protected:
  void processUsableResponse(const std::shared_ptr<NRBaseResponse>& response) override;
};

class NRGetChannelMsgListHandler final : public NRSpecialisedNetworkHandler {
 protected:
  void processUsableResponse(const std::shared_ptr<NRBaseResponse>& response) override;
};

class NRGetHotDirectMsgHandler final : public NRSpecialisedNetworkHandler {
 protected:
  void processUsableResponse(const std::shared_ptr<NRBaseResponse>& response) override;
};

class NRGetHotMsgHandler final : public NRSpecialisedNetworkHandler {
 protected:
  void processUsableResponse(const std::shared_ptr<NRBaseResponse>& response) override;
};

class NRGetKeptMsgHandler final : public NRSpecialisedNetworkHandler {
 protected:
  void processUsableResponse(const std::shared_ptr<NRBaseResponse>& response) override;
};

// The request's wall, when it carries one, is the only wall of the records.
class NRGetMsgListOfWallHandler final : public NRSpecialisedNetworkHandler {
 protected:
  void processUsableResponse(const std::shared_ptr<NRBaseResponse>& response) override;
};

// Also sets the forward count of request.messageId in every cached page of
// request.pageType to the answer's tNum. A thread the service refuses because
// its message no longer exists (ret 6 or 11) takes that message out of every
// page cache and micro-group list, as a deletion does.
class NRGetMsgsByThreadHandler final : public NRSpecialisedNetworkHandler {
 public:
  void notifyResponse(const std::shared_ptr<NRBaseResponse>& response) override;

 protected:
  void processUsableResponse(const std::shared_ptr<NRBaseResponse>& response) override;
};

// A first page (navigation 0) also gets the topic's description split into
// display elements (topicDescriptionElementArr).
class NRGetTopicMsgListHandler final : public NRSpecialisedNetworkHandler {
 protected:
  void processUsableResponse(const std::shared_ptr<NRBaseResponse>& response) override;
};

// Sends the request as type 6 (the message posting servers, outside the
// address fail-over bookkeeping), whatever the caller set.
// A comment, repost or reply the service refuses because the message it
// relates to no longer exists (ret 11) takes that message out of every page
// cache and micro-group list, as a deletion does. One refused as what its
// words quote is gone (ret 6: the comment answered) leaves that message be.
class NRPostMsgHandler final : public NRSpecialisedNetworkHandler {
 public:
  void prepare(const std::shared_ptr<NRBaseRequest>& request) override;
  void notifyResponse(const std::shared_ptr<NRBaseResponse>& response) override;

 protected:
  void processUsableResponse(const std::shared_ptr<NRBaseResponse>& response) override;
};

class NRSearchMessageHandler final : public NRSpecialisedNetworkHandler {
 protected:
  void processUsableResponse(const std::shared_ptr<NRBaseResponse>& response) override;
};

// Posts the notification named by the request's notificationNameForProgress
// (no object; user info {"KeyOfBytesUploadedForMsgPic", "KeyOfTotalBytesForMsgPic",
// "KeyOfTaskIdForUploadMsgPic"}) on the main thread, waiting, for every piece
// of the body sent. Without a name nothing is posted.
class NRUploadPicHandler final : public NRSpecialisedNetworkHandler {
 public:
  static constexpr const char* kKeyOfBytesUploadedForMsgPic = "KeyOfBytesUploadedForMsgPic";
  static constexpr const char* kKeyOfTotalBytesForMsgPic = "KeyOfTotalBytesForMsgPic";
  static constexpr const char* kKeyOfTaskIdForUploadMsgPic = "KeyOfTaskIdForUploadMsgPic";

  void notifyUploadProgress(std::int64_t sent, std::int64_t total) override;
  // Posts the progress notification; main thread.
  void postUploadProgressNotification(const pf::core::Dictionary& info);
};

// Private-message pages. A next page (navigation 1) is served from the
// private-message cache first: when it fills the page, the handler answers at
// once without a command (hasNext: the conversation shows fewer records than
// it holds); otherwise the request itself is narrowed to what the cache lacks
// (reference values from the cache, page size reduced by what it served) and
// sent. A usable answer of type 1 (conversation list) or 2 (one conversation,
// hostId) is merged into the cache, and retNewMsgCnt gets the number of new
// messages.
class NRGetPrivateMsgListHandler final : public NRSpecialisedNetworkHandler {
 public:
  static constexpr std::uint8_t kMsgTypeMainPage = 1;
  static constexpr std::uint8_t kMsgTypeSessionPage = 2;

  void prepare(const std::shared_ptr<NRBaseRequest>& request) override;

 protected:
  void processUsableResponse(const std::shared_ptr<NRBaseResponse>& response) override;
};

// Timeline pages ("getMsgList"). Kinds 0, 2, 3, 4, 9, 10, 11 and 12 have a
// page cache (when the cache services are registered):
//   next page (navigation 1): the cache serves first; when it cannot or when
//     it filled the page, the handler answers at once with hasNext 1, ret 0
//     and no messages; else the request is narrowed (refMsgId, refTime,
//     refEndId, pageSize, refEndTime from the cache) and sent;
//   first page answered: merged into the cache (gap flag = !hasGapEnd) and
//     refreshMsgCnt set to the number of new messages;
//   next page answered: merged below the request's refMsgId;
//   an answer that arrives when the page caches hold another account's lists
//     than when it was sent (a switch of account) is merged nowhere.
// Other kinds, and every kind without cache services, get their display
// records in msgRecordList.
class NRGetMsgListHandler final : public NRSpecialisedNetworkHandler {
 public:
  static bool msgIsNeedCacheForCurPage(std::uint8_t msgType);

  void prepare(const std::shared_ptr<NRBaseRequest>& request) override;

 protected:
  void processUsableResponse(const std::shared_ptr<NRBaseResponse>& response) override;

 private:
  // The account whose lists the page caches held when the request was sent.
  NROptString sentForAccount_;
};
