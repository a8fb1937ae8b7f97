#pragma once
// NRWQNewMsgController: the micro-group poller. It holds the groups to
// watch and asks for their new-message counts on a back-off schedule of a
// 60-second repeating timer on the calling thread's run loop (1, then 3,
// then every 5 ticks), and for the user's mentions on a direct poll before
// the first timed one. The answers become two notifications, object the
// poller:
//   "NotificationForPeltoGroupNewGroupMsg"      read newMsgOfGroup:
//   "NotificationForPeltoGroupNewMentionedMsg"  read newMentionedMsg
// Failures are ignored. Main thread.

#include <cstdint>
#include <memory>
#include <vector>

#include "logic/NRWQNewMsgManagerDelegate.h"
#include "pf/core/Object.h"

namespace pf::core {
class Timer;
}
class NRDataWQSmpInf;

inline constexpr const char* kNotificationForPeltoGroupNewGroupMsg = "NotificationForPeltoGroupNewGroupMsg";
inline constexpr const char* kNotificationForPeltoGroupNewMentionedMsg = "NotificationForPeltoGroupNewMentionedMsg";

class NRWQNewMsgController : public pf::core::Object, public NRWQNewMsgManagerDelegate {
 public:
  static constexpr double kTimerInterval = 60.0;

  // Made on first use, when it becomes the new-message manager's delegate.
  static std::shared_ptr<NRWQNewMsgController> shareInstance();
  // Destroys the shared poller (stops its timer); the next use makes a new one.
  static void releaseIntance();

  NRWQNewMsgController();
  ~NRWQNewMsgController() override;

  void observeNewMsgForWqList(std::vector<std::shared_ptr<NRDataWQSmpInf>> wqList);
  void requestNewMsg();
  void startTimer();
  void stopTimer();
  void reset();

  bool isActive() const { return isActive_; }
  bool isTimerActive() const;
  const std::vector<std::shared_ptr<NRDataWQSmpInf>>& wqList() const { return wqList_; }
  std::int32_t newMentionedMsg() const { return newMentionedMsg_; }
  std::int32_t newMsgOfGroup(std::int64_t wqId) const;

  void wqNewMsgManagerDidGetNewMsgAmount() override;
  void wqNewMsgManagerDidGetNewMentioned(std::int32_t count) override;
  void wqNewMsgManagerRequestFailedWithErrCode(std::int32_t errCode) override;

 private:
  void timerDidTick();

  bool isActive_ = false;
  std::vector<std::shared_ptr<NRDataWQSmpInf>> wqList_;
  std::int32_t newMentionedMsg_ = 0;
  std::shared_ptr<pf::core::Timer> autoUpdateTimer_;
  std::int32_t tickNum_ = 0;
  std::int32_t catchNum_ = 0;
};
