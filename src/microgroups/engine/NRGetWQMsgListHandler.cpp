/*
 * Answers requests for a page of a group's message list, from the engine's held rows where
 * possible and from the network for the rest. The request's navigation picks the path: 0 goes
 * straight to the network, other values first ask the manager what is held below the reference
 * message. A network answer is stored through the manager before it is passed on, so a screen that
 * reloads on the notification finds the new rows. Look-only reads bypass the held rows in both
 * directions.
 */
#include "microgroups/NRGetWQMsgListHandler.h"

#include "microgroups/NRWQGroupMsgManager.h"
#include "protocol/NRHandlerQueue.h"
#include "protocol/NRLookOnlyRead.h"
#include "protocol/NRNetworEngine.h"
#include "protocol/ProtocolRecords.h"

namespace {

// These five fields pick the engine. They hold no account, which is why managerFor() also compares
// the notification name: the engine builds that from its account too.
_STWQReqParam keyOf(const NRGetWQMsgListRequest& request) {
  _STWQReqParam p;
  p.wqType = request.wqType();
  p.msgType = request.msgType();
  p.contentType = request.contentType();
  p.subType = request.subType();
  p.wqId = request.wqId();
  return p;
}

template <class T>
NRList<std::shared_ptr<T>> listOf(const std::vector<std::shared_ptr<T>>& records) {
  return std::make_shared<std::vector<std::shared_ptr<T>>>(records);
}

// The manager, when the engine that sent the request is still the key's (a
// look-only read was sent by none).
std::shared_ptr<NRWQGroupMsgManager> managerFor(const NRGetWQMsgListRequest& request) {
  if (isLookOnlyRead(request)) return nullptr;
  auto manager = NRWQGroupMsgManager::shareInstance();
  if (!manager->engineAnswersTo(keyOf(request), request.notificationName().value_or(""))) return nullptr;
  return manager;
}

}  // namespace

int registerGetWQMsgListHandler() { return registerHandlerClass<NRGetWQMsgListHandler>("NRGetWQMsgListHandler"); }

void NRGetWQMsgListHandler::prepare(const std::shared_ptr<NRBaseRequest>& base) {
  auto request = std::dynamic_pointer_cast<NRGetWQMsgListRequest>(base);
  if (!request) {
    finishWithResponse(nullptr);
    return;
  }
  setRequest(request);
  if (request->navigation() == 0)
    getFirstPage(request);
  else
    getNextPage(request);
}

void NRGetWQMsgListHandler::getFirstPage(const std::shared_ptr<NRGetWQMsgListRequest>& request) {
  NRNetworkHandlerBase::prepare(request);
}

void NRGetWQMsgListHandler::getNextPage(const std::shared_ptr<NRGetWQMsgListRequest>& request) {
  std::int32_t count = 0;
  bool hasGap = false;
  std::int64_t beginId = 0;
  std::int32_t beginTime = 0;
  std::int64_t endId = 0;
  std::int32_t endTime = 0;
  auto manager = managerFor(*request);
  if (!manager && isLookOnlyRead(*request)) {
    // Straight to the service; its answer is stored nowhere.
    NRNetworkHandlerBase::prepare(request);
    return;
  }
  if (!manager) {
    // The engine that asked is gone: nobody hears this answer.
    finishWithResponse(nullptr);
    return;
  }
  // On success count is the number of held rows that continue the list without a break, and begin
  // and end frame the stretch still to be fetched.
  const bool served = manager->getNextPageMsgFromCache(request->pageSize(), keyOf(*request), request->refMsgId(),
                                                       &count, &hasGap, &beginId, &beginTime, &endId, &endTime);
  // Fetch just what is lacking: with a page size of 20 and 8 held rows, the service is asked for
  // 12, starting at the last held row. The request is changed in place, so the store step after
  // the answer also works with this narrowed reference, end and page size.
  if (served && count < request->pageSize()) {
    request->setRefMsgId(beginId);
    request->setRefTime(beginTime);
    request->setRefEndId(endId);
    request->setPageSize(request->pageSize() - count);
    request->setRefEndTime(endTime);
    NRNetworkHandlerBase::prepare(request);
    return;
  }
  // Reached when the held rows fill the page, or when the manager returns false after tidying its
  // list. The response carries no messages, since the rows are already in the engine. It must name
  // its request, because the engine ignores a response that belongs to another one.
  auto response = std::make_shared<NRGetWQMsgListResponse>();
  response->setRequest(request);
  response->setHasNext(1);
  response->setRet(0);
  finishWithResponse(response);
}

void NRGetWQMsgListHandler::notifyResponse(const std::shared_ptr<NRBaseResponse>& response) {
  if (!response) {
    finishWithResponse(nullptr);
    return;
  }
  auto request = std::dynamic_pointer_cast<NRGetWQMsgListRequest>(this->request());
  const std::uint8_t navigation = request ? request->navigation() : 0;
  if (navigation == 1) {
    getNextPageNetWorkFinish(response);
    return;
  }
  // A failed first page, or a navigation other than 0 and 1, is passed on without touching the
  // held rows.
  if (response->commomErrorType() != 0 || response->ret() != 0 || navigation != 0) {
    finishWithResponse(response);
    return;
  }
  getFirstPageNetWorkFinish(response);
}

void NRGetWQMsgListHandler::getFirstPageNetWorkFinish(const std::shared_ptr<NRBaseResponse>& base) {
  auto response = std::dynamic_pointer_cast<NRGetWQMsgListResponse>(base);
  auto request = std::dynamic_pointer_cast<NRGetWQMsgListRequest>(this->request());
  if (response && request && response->iRet() == 0 && response->ret() == 0) {
    if (auto manager = managerFor(*request)) {
      std::int32_t count = 0;
      // The service's gap flag is inverted here: a hasGapEnd of 0 is handed over as "has a gap".
      manager->saveRawMsgDataToCacheForRefresh(keyOf(*request), listOf(response->msgList()),
                                               listOf(response->refMsgList()), listOf(response->refAccountList()),
                                               listOf(response->wqList()), response->hasGapEnd() == 0,
                                               request->pageSize(), &count, request->refEndId());
      response->setRefreshMsgCnt(count);
    }
  }
  // Runs whether or not the page was stored, so an answer with an error code, or one whose engine
  // was replaced, is still posted.
  postWithResponse(base);
  finishWithResponse(nullptr);
}

void NRGetWQMsgListHandler::getNextPageNetWorkFinish(const std::shared_ptr<NRBaseResponse>& base) {
  // An error leaves the held rows and the visible count as they were, so the same page can be
  // asked for again.
  if (base->iRet() != 0 || base->ret() != 0) {
    postWithResponse(base);
    finishWithResponse(nullptr);
    return;
  }
  auto response = std::dynamic_pointer_cast<NRGetWQMsgListResponse>(base);
  auto request = std::dynamic_pointer_cast<NRGetWQMsgListRequest>(this->request());
  if (response && request && base->commomErrorType() == 0) {
    if (auto manager = managerFor(*request))
      manager->saveRawMsgDataToCacheForGetMore(keyOf(*request), listOf(response->msgList()),
                                               listOf(response->refMsgList()), listOf(response->refAccountList()),
                                               listOf(response->wqList()), request->refMsgId(), request->refEndId(),
                                               response->hasGapEnd() == 0, request->pageSize());
  }
  finishWithResponse(base);
}

void NRGetWQMsgListHandler::doCancel() {
  if (auto engine = networkEngine()) engine->cancelRequst();
}
