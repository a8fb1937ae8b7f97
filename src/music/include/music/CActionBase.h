#pragma once
// The common base of the music service commands (and of the session
// manager): the current request, the caller, the result and state reports.

#include <cstdint>
#include <memory>
#include <string>

#include "music/MCheckSession.h"
#include "music/Mini_TTURLRequestDelegate.h"
#include "pf/core/Object.h"

class Mini_TTURLRequest;
class MiniCmdBase;
class MiniNetWorkDelegate;
class MsgResponseData;
namespace pf::core {
class Timer;
}

class CActionBase : public pf::core::Object, public Mini_TTURLRequestDelegate, public MCheckSession {
 public:
  ~CActionBase() override;

  // The message type given at creation.
  virtual std::int32_t getUID() const { return iCmdType; }
  // Message type (twice), caller, request data (read by DoAsynchronousRequestNew).
  void setData(std::int32_t cmdType, std::int32_t cmdId, std::weak_ptr<MiniNetWorkDelegate> delegate,
               const void* requestData);
  virtual void DoAsynchronousRequestNew() {}

  void handleResult(int code, const std::shared_ptr<MsgResponseData>& data);
  void handleState(int state);
  void sessionResponseCallBack(bool available) override {}

  std::shared_ptr<Mini_TTURLRequest> iRequest;
  std::weak_ptr<MiniNetWorkDelegate> iDelegate;

 protected:
  // Starts a fresh one-shot time-out timer that calls Timeout().
  void startTimer(double seconds);
  void stopTimer();
  virtual void Timeout() {}
  void cancelRequest(std::shared_ptr<Mini_TTURLRequest>& request);
  // The outcome of a command: one report to the caller (a record with the
  // message type, `actionCmdId`, the caller and `command` on success), then
  // the action leaves the dispatcher's list. Later outcomes are ignored.
  void reportAndEnd(int code, const std::shared_ptr<MiniCmdBase>& command, int actionCmdId);
  bool hasEnded() const { return iEnded; }
  // Endings the list commands share: their request failed (a connection
  // failure), was cancelled from outside, or the time-out ran out (then
  // `command`, when there is one, is marked unsuccessful).
  void endOnRequestFailure(const std::shared_ptr<Mini_TTURLRequest>& request);
  void endOnRequestCancel(const std::shared_ptr<Mini_TTURLRequest>& request);
  void endOnTimeout(MiniCmdBase* command);
  // The first five children of every command body.
  static std::string commandXmlStart(const char* cid);
  template <class T>
  std::shared_ptr<T> selfAs() {
    return std::static_pointer_cast<T>(shared_from_this());
  }

  std::int32_t iCmdType = 0;
  std::int32_t iCmdId = 0;
  const void* iRequestData = nullptr;
  std::shared_ptr<pf::core::Timer> iTimer;
  bool iEnded = false;
};
