#pragma once
// NRMessageDetailListManager: full messages by id ("getMsgInfo"). A single
// fetch reports to every screen registered for that id; a list fetch to the
// one list delegate. Each new fetch cancels the one in flight, so only the
// newest is reported; every fetch that is not cancelled that way ends in
// one report per receiver (a cancel of every request included, with
// kNRCommonErrorCancelled). Also keeps, in memory only, which messages'
// reminders are shielded.
//
// Making the manager registers the "getMsgInfo" handler. Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "logic/NRMessageDetailCommentListProtocol.h"
#include "logic/NRMessageDetailRelationData.h"
#include "pf/core/Object.h"

class NRBaseResponse;
class NRHandlerBase;

inline constexpr const char* kNotificationOfGetMsgInfo = "NotificationOfGetMsgInfo";
inline constexpr const char* kNotificationOfGetMsgInfoList = "NotificationOfGetMsgInfoList";

class NRMessageDetailListManager : public pf::core::Object, public NRMessageDetailCommentListProtocol {
 public:
  static std::shared_ptr<NRMessageDetailListManager> shareInstance();
  static std::shared_ptr<NRMessageDetailListManager> setSharedInstance(
      std::shared_ptr<NRMessageDetailListManager> manager);
  static std::shared_ptr<NRMessageDetailListManager> create();

  ~NRMessageDetailListManager() override;

  NR_MESSAGE_DETAIL_COMMENT_LIST_PROTOCOL(NR_LOGIC_OVERRIDE, ~)

  void msgInfoReply(const std::shared_ptr<NRBaseResponse>& response);
  void msgInfoListReply(const std::shared_ptr<NRBaseResponse>& response);

  std::int64_t currentMsgId() const { return currentMsgId_; }
  bool isFetching() const { return getMsgInfoRequestContext_ != nullptr; }
  // The registration record of a message id, or null.
  std::shared_ptr<NRMessageDetailRelationData> relationDataFor(std::int64_t msgId) const;

 private:
  NRMessageDetailListManager();
  void cancelFetch();
  void allRequestsCancelled();
  void reportCancelled(const std::shared_ptr<NRHandlerBase>& fetch);
  std::vector<NRMessageDetailGetMsgInfoDelegateRef> receiversOfCurrent() const;

  std::map<std::int64_t, std::shared_ptr<NRMessageDetailRelationData>> listData_;
  std::int64_t currentMsgId_ = 0;
  std::shared_ptr<NRHandlerBase> getMsgInfoRequestContext_;
  bool fetchIsList_ = false;
  std::weak_ptr<NRMessageDetailGetMsgInfoDelegate> delegate_;
  std::vector<std::shared_ptr<NRDataMsgRecord>> msgInfoList_;
  std::map<std::string, bool> shieldInfoMap_;
};
