/*
 * Holds what the service actions have in common: the message ids and the delegate, one timeout
 * timer, the opening of the XML command and the ways a request can end. A subclass keeps its
 * running request in iRequest and passes the request's callbacks to the endOn helpers, which stop
 * the timer, clear iRequest and finish in reportAndEnd. The iEnded flag lets that ending happen
 * once: the delegate hears one result, and the action then leaves the MiniNetWorkHelp list.
 */
#include "music/CActionBase.h"

#include "music/MiniCmdBase.h"
#include "music/Mini_TTURLRequest.h"
#include "music/Mini_TTURLRequestQueue.h"
#include "music/CSessionMgr.h"
#include "music/MiniNetWorkHelp.h"
#include "music/MiniXml.h"
#include "music/MsgResponseData.h"
#include "music/MusicDataCacheManager.h"
#include "pf/core/Timer.h"

CActionBase::~CActionBase() {
  if (iTimer) iTimer->invalidate();
  // Deleting an action cancels its request; it hears nothing more.
  if (iRequest) Mini_TTURLRequestQueue::mainQueue()->cancelRequest(iRequest);
}

void CActionBase::setData(std::int32_t cmdType, std::int32_t cmdId, std::weak_ptr<MiniNetWorkDelegate> delegate,
                          const void* requestData) {
  iCmdType = cmdType;
  iCmdId = cmdId;
  iDelegate = std::move(delegate);
  iRequestData = requestData;
}

// The delegate is held weakly and locked just for the call; if it is gone, the result is dropped
// without a word.
void CActionBase::handleResult(int code, const std::shared_ptr<MsgResponseData>& data) {
  if (auto d = iDelegate.lock()) d->handleResult(getUID(), code, data);
}

void CActionBase::handleState(int state) {
  if (auto d = iDelegate.lock()) d->handleState(getUID(), state);
}

void CActionBase::startTimer(double seconds) {
  stopTimer();
  // The timer keeps the action alive until it fires or is stopped.
  auto self = selfAs<CActionBase>();
  iTimer = pf::core::Timer::scheduled(seconds, false, [self](pf::core::Timer&) { self->Timeout(); });
}

void CActionBase::stopTimer() {
  if (iTimer) {
    iTimer->invalidate();
    iTimer.reset();
  }
}

// Empties the caller's reference before the queue is told, so a cancel callback that comes back
// during the call no longer matches iRequest and is ignored by endOnRequestCancel.
void CActionBase::cancelRequest(std::shared_ptr<Mini_TTURLRequest>& request) {
  if (!request) return;
  auto r = std::move(request);
  request.reset();
  Mini_TTURLRequestQueue::mainQueue()->cancelRequest(r);
}

// On failure the callers pass the result code as actionCmdId too; on success they pass the id of
// their command.
void CActionBase::reportAndEnd(int code, const std::shared_ptr<MiniCmdBase>& command, int actionCmdId) {
  if (iEnded) return;
  // Set before the delegate is called, so a callback that leads back here cannot report a second
  // result.
  iEnded = true;
  auto self = selfAs<CActionBase>();
  stopTimer();
  auto data = std::make_shared<MsgResponseData>();
  data->setData(iCmdType, actionCmdId, iDelegate, command);
  handleResult(code, data);
  // Comes last because it drops the list's reference to the action; self keeps the object valid
  // until this method returns.
  MiniNetWorkHelp::removeUrlDeg(this);
}

std::string CActionBase::commandXmlStart(const char* cid) {
  auto session = CSessionMgr::SharedInstance();
  std::string text = MiniXml("<?xml version=\"1.0\" encoding=\"utf-8\"?>")
                         .element("uid", session->GetUserID().value_or("UnknownUserId"))
                         .element("sid", session->GetSessionNo().value_or(""))
                         .element("v", "113")
                         .element("jolo", MusicDataCacheManager::getInstance().joloNum.value_or(""))
                         .element("cid", cid)
                         .finish();
  // Without the closing tag: the command adds its own children.
  return text.substr(0, text.size() - std::string("</root>").size());
}

void CActionBase::endOnRequestFailure(const std::shared_ptr<Mini_TTURLRequest>& request) {
  if (request != iRequest || hasEnded()) return;
  auto self = shared_from_this();
  stopTimer();
  cancelRequest(iRequest);
  reportAndEnd(kMiniResultConnection, nullptr, kMiniResultConnection);
}

void CActionBase::endOnRequestCancel(const std::shared_ptr<Mini_TTURLRequest>& request) {
  if (!request || request != iRequest || hasEnded()) return;
  auto self = shared_from_this();
  stopTimer();
  // Only cleared: the request is already cancelled, so the queue need not be told again.
  iRequest.reset();
  reportAndEnd(kMiniResultCancelled, nullptr, kMiniResultCancelled);
}

void CActionBase::endOnTimeout(MiniCmdBase* command) {
  if (hasEnded()) return;
  auto self = shared_from_this();
  stopTimer();
  cancelRequest(iRequest);
  if (command) command->success = false;
  reportAndEnd(kMiniResultTimeout, nullptr, kMiniResultTimeout);
}
