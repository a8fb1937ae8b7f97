#pragma once
// NRMessageDetailManager: keep, un-keep and delete one message. One keep or
// un-keep and one delete may be in flight at a time (a second call returns
// null and sends nothing); each gate opens when its reply arrives, or when
// the handler queue cancels every request (the delegate then hears
// messageDetailManagerNetWorkError with kNRCommonErrorCancelled). A
// confirmed delete is told to the delegate first, then to every list by
// "kMsgDeleteCommonNotification" (NRMsgDeleteNotification.h), whose object
// is the NRDeleteMsgRequest.
//
// Main thread only.

#include <memory>

#include "logic/NRMessageDetailProtocol.h"
#include "pf/core/Object.h"

class NRBaseResponse;

inline constexpr const char* kNotificationOfKeepMsg = "NotificationOfKeepMsg";
inline constexpr const char* kNotificationOfDeleteMsg = "NotificationOfDeleteMsg";

class NRMessageDetailManager : public pf::core::Object, public NRMessageDetailProtocol {
 public:
  static std::shared_ptr<NRMessageDetailManager> shareManager();
  static std::shared_ptr<NRMessageDetailManager> setSharedManager(std::shared_ptr<NRMessageDetailManager> manager);
  // A manager that observes its reply names.
  static std::shared_ptr<NRMessageDetailManager> create();

  ~NRMessageDetailManager() override;

  NR_MESSAGE_DETAIL_PROTOCOL(NR_LOGIC_OVERRIDE, ~)

  void keepReply(const std::shared_ptr<NRBaseResponse>& response);
  void deleteReply(const std::shared_ptr<NRBaseResponse>& response);

  bool isKeepInFlight() const { return collectRequestContext_ != nullptr; }
  bool isDeleteInFlight() const { return deleteRequestContext_ != nullptr; }

 private:
  NRMessageDetailManager();
  std::shared_ptr<NRHandlerBase> sendKeep(std::int64_t msgId, std::uint8_t keepType);
  void allRequestsCancelled();

  std::weak_ptr<NRMessageDetailDelegate> delegate_;
  std::shared_ptr<NRHandlerBase> deleteRequestContext_;
  std::shared_ptr<NRHandlerBase> collectRequestContext_;
  std::int64_t keepMsgId_ = 0;
  std::int64_t deleteMsgId_ = 0;
};
