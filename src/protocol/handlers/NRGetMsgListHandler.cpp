// Timeline pages: next pages from the page cache first, answered pages
// merged into it; lists without a page cache get their display records.

#include "HandlerLists.h"
#include "foundation/AccountIds.h"
#include "protocol/NRHandlerServices.h"
#include "protocol/NRSpecialisedHandlers.h"
#include "protocol/ProtocolRecords.h"

using nr_handlers::answeredRequest;
using nr_handlers::CachedPage;
using nr_handlers::listOf;
using nr_handlers::narrowToUncached;
using nr_handlers::recordsOf;

namespace {

MsgTypeParam pageOf(const NRGetMsgListRequest& request) {
  MsgTypeParam page;
  page.timeLineType = request.msgType();
  page.msgContentType = request.contentType();
  page.msgSubType = request.subType();
  page.msgGroupId = request.groupid();
  return page;
}

// The page cache of the request's list, or null when it has none.
std::shared_ptr<NRHandlerCacheServices> pageCacheFor(const NRGetMsgListRequest& request) {
  if (!NRGetMsgListHandler::msgIsNeedCacheForCurPage(request.msgType())) return nullptr;
  return handlerCacheServices();
}

}  // namespace

bool NRGetMsgListHandler::msgIsNeedCacheForCurPage(std::uint8_t msgType) {
  switch (msgType) {
    case 0:
    case 2:
    case 3:
    case 4:
    case 9:
    case 10:
    case 11:
    case 12:
      return true;
    default:
      return false;
  }
}

void NRGetMsgListHandler::prepare(const std::shared_ptr<NRBaseRequest>& base) {
  auto request = std::dynamic_pointer_cast<NRGetMsgListRequest>(base);
  if (auto caches = request ? pageCacheFor(*request) : nullptr) sentForAccount_ = caches->pageCacheAccount();
  auto caches = request && request->navigation() == 1 ? pageCacheFor(*request) : nullptr;
  if (!caches) {
    NRSpecialisedNetworkHandler::prepare(base);
    return;
  }
  setRequest(request);

  CachedPage cached;
  const bool served =
      caches->getNextPageMsgFromCache(pageOf(*request), request->pageSize(), request->refMsgId(), &cached.count,
                                      &cached.hasGap, &cached.beginId, &cached.beginTime, &cached.endId, &cached.endTime);
  if (served && cached.count < request->pageSize()) {
    narrowToUncached(*request, cached);
    NRSpecialisedNetworkHandler::prepare(request);
    return;
  }

  // The cache filled the page, or has repaired its state and the next
  // load-more proceeds normally: the screen shows what the cache shows now.
  auto response = std::make_shared<NRGetMsgListResponse>();
  response->setRequest(request);
  response->setHasNext(1);
  response->setRet(0);
  finishWithResponse(response);
}

void NRGetMsgListHandler::processUsableResponse(const std::shared_ptr<NRBaseResponse>& base) {
  auto response = std::dynamic_pointer_cast<NRGetMsgListResponse>(base);
  if (!response) return;
  auto request = answeredRequest<NRGetMsgListRequest>(*response, *this);
  if (!request) return;
  const auto navigation = request->navigation();
  if (navigation != 0 && navigation != 1) return;

  auto caches = pageCacheFor(*request);
  if (!caches) {
    response->setMsgRecordList(recordsOf(response->msgList(), response->refMsgList(), response->refAccountList()));
    return;
  }
  // The caches moved to another account while the request ran: its answer
  // belongs to the account left, whose lists were saved as they were.
  if (sentForAccount_ && !nrids::sameAccountId(sentForAccount_, caches->pageCacheAccount())) return;
  const auto msgs = listOf(response->msgList());
  const auto refs = listOf(response->refMsgList());
  const auto accounts = listOf(response->refAccountList());
  const bool isHasGap = response->hasGapEnd() == 0;
  if (navigation == 0) {
    std::int32_t newCount = 0;
    caches->saveRawMsgDataToCacheForRefresh(pageOf(*request), msgs, refs, accounts, isHasGap, request->pageSize(),
                                            &newCount, request->refEndId());
    response->setRefreshMsgCnt(newCount);
  } else {
    caches->saveRawMsgDataToCacheForGetMore(pageOf(*request), msgs, refs, accounts, request->refMsgId(),
                                            request->refEndId(), isHasGap, request->pageSize());
  }
}
