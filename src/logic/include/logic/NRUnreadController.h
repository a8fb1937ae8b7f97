#pragma once
// NRUnreadController: the five unread counters behind the badges (home
// timeline, mentions, private messages, new followers, micro-group mentions)
// and their poll.
//
// The poll sends "getLatestInfo" on a repeating 60-second timer whose polls
// thin out: the first comes one tick after startTimer, the next three ticks
// later, then every five ticks (60 s, 240 s, 540 s, 840 s, ... after the
// start). Each poll also asks the micro-group new-message manager for the
// current account's new micro-group mentions (through NRUnreadMentionSource).
//
// A good reply sets the four server counters (a negative amount leaves its
// counter alone), hands the announced banner-set id to NRBannerSetManager and
// asks for the latest configuration (the hook below). A failed reply (no
// reply, a classified error, a non-zero "iRet" or "ret") changes nothing and
// posts nothing; the next poll tries again.
//
// "NotificationOfUnreadChanged" (object: the controller, no user info) is
// posted by every call of setUnReadHome and by every micro-group mention
// count that arrives; observers read the counters from the controller.
// setUnreadWqAtme and reset post nothing.
//
// Main thread only: the timer runs on the run loop of the thread that calls
// startTimer, and replies arrive on the main thread. No lock.

#include <cstdint>
#include <functional>
#include <memory>

#include "logic/NRWQNewMsgManagerDelegate.h"
#include "pf/core/Object.h"

namespace pf::core {
class Timer;
struct Notification;
}  // namespace pf::core
class NRHandlerBase;

inline constexpr const char* kNotificationOfUnreadChanged = "NotificationOfUnreadChanged";
// The reply notification of the latest-info request.
inline constexpr const char* kNotificationOfGetLatestInfo = "getLatestInfo";

class NRUnreadController : public pf::core::Object, public NRWQNewMsgManagerDelegate {
 public:
  // Seconds between two timer ticks.
  static constexpr double kTickInterval = 60.0;
  // Ticks between two polls: after the first entry's poll the second
  // entry's, then always the last one's.
  static constexpr std::int32_t kTicksBetweenPolls[3] = {1, 3, 5};
  // The profile switch sent (low byte) as the request's "nullRefFlag".
  static constexpr const char* kShieldBlankRelayKey = "kYLKD_PAD_KEY_ShieldBlankRelay";

  // The shared controller, created on first use.
  static std::shared_ptr<NRUnreadController> shareInstance();
  // Replaces the shared controller (tests) and returns the one it replaced;
  // null makes the next shareInstance create a new one.
  static std::shared_ptr<NRUnreadController> setSharedInstance(std::shared_ptr<NRUnreadController> controller);

  // What a good poll asks for next: the latest configuration of the
  // application shell, which registers it at start-up. Without one nothing
  // is asked. Safe from any thread.
  using ConfigurationRequest = std::function<void()>;
  static void setLatestConfigurationRequest(ConfigurationRequest request);

  NRUnreadController();
  ~NRUnreadController() override;
  NRUnreadController(const NRUnreadController&) = delete;
  NRUnreadController& operator=(const NRUnreadController&) = delete;

  std::int32_t unreadHome() const { return unreadHome_; }
  std::int32_t unreadAtme() const { return unreadAtme_; }
  std::int32_t unreadDirect() const { return unreadDirect_; }
  std::int32_t unreadFollower() const { return unreadFollower_; }
  std::int32_t unreadWqAtme() const { return unreadWqAtme_; }

  // Sets each counter whose argument is 0 or more (a negative argument
  // leaves that counter as it is), then posts "NotificationOfUnreadChanged".
  void setUnReadHome(std::int32_t home, std::int32_t atme, std::int32_t direct, std::int32_t follower);
  // Sets the micro-group mention counter; posts nothing.
  void setUnreadWqAtme(std::int32_t count);

  // Sends the latest-info request (cancelling a pending one) and asks for
  // the micro-group mentions.
  void queryUnread();
  // The latest-info request alone (cancelling a pending one): it raises no
  // tip when it fails, as the mention count's request does (the offline
  // notice's probe).
  void queryLatestInfo();
  // (Re)starts the poll timer on the calling thread's run loop; the thinning
  // starts over.
  void startTimer();
  // Stops the poll timer; the tick values go back to 0.
  void stopTimer();
  // Cancels the pending request, stops the timer and sets the home,
  // mention, private-message and follower counters to 0 (the micro-group
  // mention counter keeps its value); posts nothing.
  void reset();
  // Cancels the pending latest-info request, if any.
  void cancelRequest();

  // NRWQNewMsgManagerDelegate: sets the micro-group mention counter and
  // posts "NotificationOfUnreadChanged".
  void wqNewMsgManagerDidGetNewMentioned(std::int32_t count) override;

  // State, for tests and diagnostics.
  bool isPolling() const { return autoUpdateTimer_ != nullptr; }
  std::int32_t tickNum() const { return tickNum_; }
  std::int32_t catchNum() const { return catchNum_; }
  const std::shared_ptr<NRHandlerBase>& netWorkRequest() const { return netWorkRequest_; }

 private:
  void timerDidTick();
  void latestInfoNotify(const pf::core::Notification& notification);
  void postUnreadChanged();

  std::int32_t unreadHome_ = 0;
  std::int32_t unreadAtme_ = 0;
  std::int32_t unreadDirect_ = 0;
  std::int32_t unreadFollower_ = 0;
  std::int32_t unreadWqAtme_ = 0;
  std::shared_ptr<pf::core::Timer> autoUpdateTimer_;
  std::int32_t tickNum_ = 0;
  std::int32_t catchNum_ = 0;
  std::shared_ptr<NRHandlerBase> netWorkRequest_;
};
