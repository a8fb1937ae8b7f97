// Private-message pages: next pages from the private-message cache first,
// answered pages merged into it (a look-only read neither).

#include "HandlerLists.h"
#include "protocol/NRHandlerServices.h"
#include "protocol/NRLookOnlyRead.h"
#include "protocol/NRSpecialisedHandlers.h"
#include "protocol/ProtocolRecords.h"

using nr_handlers::answeredRequest;
using nr_handlers::CachedPage;
using nr_handlers::listOf;
using nr_handlers::narrowToUncached;

void NRGetPrivateMsgListHandler::prepare(const std::shared_ptr<NRBaseRequest>& base) {
  auto request = std::dynamic_pointer_cast<NRGetPrivateMsgListRequest>(base);
  auto caches = handlerCacheServices();
  // Anything but a load-more (navigation 1) with caches at hand goes straight to the network. The
  // original pointer is passed on, so a request of another type still reaches the base unchanged.
  if (!request || request->navigation() != 1 || !caches || isLookOnlyRead(*request)) {
    NRSpecialisedNetworkHandler::prepare(base);
    return;
  }
  // Stored before the cache is asked, because the path where the cache fills the page never
  // reaches the base prepare.
  setRequest(request);

  CachedPage cached;
  const std::string sessionId = request->hostId().value_or(std::string());
  // Stays false for a message type that is neither main page nor session page, so such a request
  // is sent as it was asked.
  bool served = false;
  if (request->msgType() == kMsgTypeMainPage) {
    served = caches->getNextPageMsgFromCacheForMainPage(request->pageSize(), request->refMsgId(), &cached.count,
                                               &cached.hasGap, &cached.beginId, &cached.beginTime, &cached.endId,
                                               &cached.endTime);
  } else if (request->msgType() == kMsgTypeSessionPage) {
    served = caches->getNextPageMsgFromCacheForSessionPage(request->pageSize(), request->refMsgId(), sessionId, &cached.count,
                                                  &cached.hasGap, &cached.beginId, &cached.beginTime, &cached.endId,
                                                  &cached.endTime);
  }

  // The cache could not say where its records end (everything held is shown
  // and the oldest is marked as a gap): the request goes out as it was asked.
  if (!served) {
    NRSpecialisedNetworkHandler::prepare(request);
    return;
  }
  // With a page size of 20 and 15 records served, the request is narrowed to the remaining 5 and
  // sent with the cache's reference values; 20 served skips the network. The narrowing changes the
  // request object itself, so processUsableResponse later hands the reduced size and the new
  // references to the cache.
  if (cached.count < request->pageSize()) {
    narrowToUncached(*request, cached);
    NRSpecialisedNetworkHandler::prepare(request);
    return;
  }

  // The cache filled the page: no command.
  auto response = std::make_shared<NRGetPrivateMsgListResponse>();
  response->setRequest(request);
  // More is left while the data source shows fewer records than the session holds: 40 of 55 gives
  // 1, 55 of 55 gives 0.
  const bool hasNext = caches->numbersOfMsgRecordOfDataSourceForSessionPage(sessionId) <
                       caches->totalMsgRecordCntForSessionPage(sessionId);
  response->setHasNext(hasNext ? 1 : 0);
  finishWithResponse(response);
}

void NRGetPrivateMsgListHandler::processUsableResponse(const std::shared_ptr<NRBaseResponse>& base) {
  auto response = std::dynamic_pointer_cast<NRGetPrivateMsgListResponse>(base);
  if (!response) return;
  auto request = answeredRequest<NRGetPrivateMsgListRequest>(*response, *this);
  auto caches = handlerCacheServices();
  if (!request || !caches || isLookOnlyRead(*request)) return;

  // listOf turns an empty list into null, which the caches read as absent.
  const auto msgs = listOf(response->privateMsgList());
  const auto users = listOf(response->privateUserList());
  const auto accounts = listOf(response->refAccountList());
  const std::uint8_t hasGapEnd = response->hasGapEnd();
  const std::string sessionId = request->hostId().value_or(std::string());
  const bool mainPage = request->msgType() == kMsgTypeMainPage;
  // Other message types have no cache here; they return before a save and leave the response's
  // new-message count untouched.
  if (!mainPage && request->msgType() != kMsgTypeSessionPage) return;

  std::int32_t newCount = 0;
  // Navigation 0 merges at the top as a refresh. Navigation 1 also passes the request's reference
  // ids, which tell the cache where the loaded page belongs; after a narrowed prepare they are the
  // ones the cache supplied.
  if (request->navigation() == 0) {
    if (mainPage)
      caches->saveDataToCacheWhenRefreshForMainPage(msgs, users, accounts, hasGapEnd, request->pageSize(), &newCount);
    else
      caches->saveDataToCacheWhenRefreshForSessionPage(msgs, users, accounts, hasGapEnd, request->pageSize(),
                                                       sessionId, &newCount);
  } else if (request->navigation() == 1) {
    if (mainPage)
      caches->saveDataToCacheWhenGetMoreForMainPage(msgs, users, accounts, hasGapEnd, request->pageSize(),
                                                    request->refMsgId(), request->refEndId(), &newCount);
    else
      caches->saveDataToCacheWhenGetMoreForSessionPage(msgs, users, accounts, hasGapEnd, request->pageSize(),
                                                       request->refMsgId(), request->refEndId(), sessionId,
                                                       &newCount);
  } else {
    return;
  }
  // Reached only after one of the four saves; the count is 0 unless the cache wrote another value.
  response->setRetNewMsgCnt(newCount);
}
