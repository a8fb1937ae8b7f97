// The specialised transport handlers whose work is a post-processing of the
// answer: display records, cache updates, the post request type and upload
// progress.

#include "protocol/NRSpecialisedHandlers.h"

#include <cctype>
#include <string>

#include "HandlerLists.h"
#include "foundation/AccountRecords.h"
#include "foundation/MessageRecords.h"
#include "foundation/NRConfig.h"
#include "foundation/PlaceTopicListRecords.h"
#include "pf/core/MainThread.h"
#include "pf/core/NotificationCenter.h"
#include "protocol/NRHandlerServices.h"
#include "protocol/NRNetworEngine.h"
#include "protocol/ProtocolRecords.h"
#include "richtext/MessageRecordLexerDelegate.h"
#include "richtext/NRLexer.h"

using nr_handlers::listOf;
using nr_handlers::recordsOf;

namespace {

// Null when the response is of another type; callers then skip their work while the response is
// still delivered.
template <class R>
std::shared_ptr<R> as(const std::shared_ptr<NRBaseResponse>& response) {
  return std::dynamic_pointer_cast<R>(response);
}

// The response's own request wins; the handler's is used when the response has none or one of
// another type.
template <class R>
std::shared_ptr<R> requestOf(const std::shared_ptr<NRBaseResponse>& response, const NRHandlerBase& handler) {
  if (auto request = std::dynamic_pointer_cast<R>(response->request())) return request;
  return std::dynamic_pointer_cast<R>(handler.request());
}

std::string lowerCased(std::string text) {
  // The cast to unsigned char is needed because tolower is undefined for negative values, which
  // bytes above 127 can be where char is signed.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

// ---- Common shape ---------------------------------------------------------------

void NRSpecialisedNetworkHandler::notifyResponse(const std::shared_ptr<NRBaseResponse>& response) {
  // Processing comes before finishing, so whoever receives the response finds its records and the
  // caches already updated. A null or unusable response skips the processing but is still
  // finished, which lets the request end.
  if (response && response->isUsable()) processUsableResponse(response);
  finishWithResponse(response);
}

void NRSpecialisedNetworkHandler::doCancel() {
  // Without an engine there is nothing to cancel.
  if (auto engine = networkEngine()) engine->cancelRequst();
}

// The default adds nothing, so a handler that does not override it just passes the answer on.
void NRSpecialisedNetworkHandler::processUsableResponse(const std::shared_ptr<NRBaseResponse>&) {}

// ---- Display records --------------------------------------------------------------

void NRGetAroundMsgListHandler::processUsableResponse(const std::shared_ptr<NRBaseResponse>& response) {
  // This answer brings walls but no referenced messages; the empty braces reach the record builder
  // as an absent list.
  if (auto page = as<NRGetAroundMsgListResponse>(response))
    page->setMsgRecordList(recordsOf(page->msgList(), {}, page->refAccountList(), listOf(page->refWallList())));
}

void NRGetChannelMsgListHandler::processUsableResponse(const std::shared_ptr<NRBaseResponse>& response) {
  if (auto page = as<NRGetChannelMsgListResponse>(response))
    page->setMsgRecordList(recordsOf(page->msgList(), page->refMsgList(), page->refAccountList()));
}

void NRGetHotDirectMsgHandler::processUsableResponse(const std::shared_ptr<NRBaseResponse>& response) {
  if (auto page = as<NRGetHotDirectMsgResponse>(response))
    page->setMessageRecordList(recordsOf(page->msgList(), {}, page->refAccountList()));
}

void NRGetHotMsgHandler::processUsableResponse(const std::shared_ptr<NRBaseResponse>& response) {
  if (auto page = as<NRGetHotMsgResponse>(response))
    page->setMessageRecordList(recordsOf(page->hotMsgList(), {}, page->refAccountList()));
}

void NRGetKeptMsgHandler::processUsableResponse(const std::shared_ptr<NRBaseResponse>& response) {
  if (auto page = as<NRGetKeptMsgResponse>(response))
    page->setKeptMsgListFinal(recordsOf(page->msgList(), page->refMsgList(), page->refAccList()));
}

void NRGetMsgListOfWallHandler::processUsableResponse(const std::shared_ptr<NRBaseResponse>& response) {
  auto page = as<NRGetMsgListOfWallResponse>(response);
  if (!page) return;
  NRList<std::shared_ptr<NRDataWall>> walls;
  auto request = requestOf<NRGetMsgListOfWallRequest>(response, *this);
  // The wall comes from the request, not from the answer, and is wrapped as a list of one. Without
  // a request or wall the list stays null, which the builder takes as absent.
  if (request && request->wall()) walls = std::make_shared<std::vector<std::shared_ptr<NRDataWall>>>(1, request->wall());
  page->setMsgRecordList(recordsOf(page->msgList(), {}, page->refAccountList(), walls));
}

void NRSearchMessageHandler::processUsableResponse(const std::shared_ptr<NRBaseResponse>& response) {
  if (auto page = as<NRSearchMessageResponse>(response))
    page->setMessageRecordList(recordsOf(page->msgList(), page->refMsgList(), page->refAccList()));
}

void NRGetTopicMsgListHandler::processUsableResponse(const std::shared_ptr<NRBaseResponse>& response) {
  auto page = as<NRGetTopicMsgListResponse>(response);
  if (!page) return;
  page->setMessageRecordList(recordsOf(page->msgList(), page->refMsgList(), page->refAccountList()));

  auto request = requestOf<NRGetTopicMsgListRequest>(response, *this);
  // Only a refresh (navigation 0) parses the topic description; for other pages the element array
  // is not set here.
  if (!request || request->navigation() != 0) return;
  NRSimpleAccountDic accounts;
  // The dictionary stays null when the answer refers to no accounts.
  if (!page->refAccountList().empty()) {
    accounts = std::make_shared<NRSimpleAccountDic::element_type>();
    // Keys are lower-cased, so an account "Ab12" is stored under "ab12"; entries without an
    // account or id are skipped.
    for (const auto& account : page->refAccountList())
      if (account && account->accountId()) accounts->emplace(lowerCased(*account->accountId()), account);
  }
  auto delegate = MessageRecordLexerDelegate::initWithSimpleAccountDic(accounts);
  const auto& topic = page->topic();
  // A missing topic or description becomes an empty text, so the parse below always has a string
  // to work on. The local copy must outlive that parse, which receives only a view of it.
  const std::string text = topic && topic->description() ? *topic->description() : std::string();
  auto elements = NRLexer::DoParseMsgText(std::string_view(text), delegate);
  // A null parse result is stored as an empty array.
  page->setTopicDescriptionElementArr(elements ? *elements : NRElementArray());
}

// ---- Posting ------------------------------------------------------------------------

void NRPostMsgHandler::prepare(const std::shared_ptr<NRBaseRequest>& request) {
  // The type is set before the base prepare takes over the request.
  if (request) request->setRequestType(kNRRequestTypePostMessage);
  NRSpecialisedNetworkHandler::prepare(request);
}

namespace {

// A message the service says is gone leaves every page cache and micro-group
// list, as a deletion does.
void dropGoneMessage(std::int64_t msgId) {
  // An id of 0 names no message, so nothing is deleted for it.
  if (msgId == 0) return;
  // Caches and group services are registered separately; either may be missing without keeping the
  // other from being updated.
  if (auto caches = handlerCacheServices()) caches->deleteMsg(msgId);
  if (auto groups = groupMsgServices()) groups->deleteMsg(msgId);
}

}  // namespace

void NRPostMsgHandler::notifyResponse(const std::shared_ptr<NRBaseResponse>& response) {
  // Checked here and not in processUsableResponse, which an unusable answer never reaches.
  if (response && response->answersMessageGone()) {
    auto request = requestOf<NRPostMsgRequest>(response, *this);
    // The related message is dropped only when the return code says that it is the one gone, and
    // never for post type 3.
    if (request && request->postType() != 3 && response->ret() == kNRRetRelatedMessageGone)
      dropGoneMessage(request->relMsgId());
  }
  // The base runs last, so the gone message has left the lists before the response is delivered.
  NRSpecialisedNetworkHandler::notifyResponse(response);
}

void NRPostMsgHandler::processUsableResponse(const std::shared_ptr<NRBaseResponse>& response) {
  if (auto page = as<NRPostMsgResponse>(response))
    page->setMessageRecordList(recordsOf(page->msgList(), page->refMsgList(), page->refAccountList()));
}

// ---- Cache updates ----------------------------------------------------------------------

void NRDeleteMsgHandler::notifyResponse(const std::shared_ptr<NRBaseResponse>& response) {
  // The gone message is the very one the request wanted deleted, so the local copies are removed
  // although the service had nothing left to delete.
  if (response && response->answersMessageGone()) {
    if (auto request = requestOf<NRDeleteMsgRequest>(response, *this)) dropGoneMessage(request->msgId());
  }
  NRSpecialisedNetworkHandler::notifyResponse(response);
}

void NRDeleteMsgHandler::processUsableResponse(const std::shared_ptr<NRBaseResponse>& response) {
  // The id is taken from the request; without one there is no message to remove.
  auto request = requestOf<NRDeleteMsgRequest>(response, *this);
  if (!request) return;
  if (auto caches = handlerCacheServices()) caches->deleteMsg(request->msgId());
  if (auto groups = groupMsgServices()) groups->deleteMsg(request->msgId());
}

void NRGetMsgsByThreadHandler::notifyResponse(const std::shared_ptr<NRBaseResponse>& response) {
  // The message whose thread was asked for no longer exists, so it is dropped from the lists
  // before the answer is delivered.
  if (response && response->answersMessageGone()) {
    if (auto request = requestOf<NRGetMsgsByThreadRequest>(response, *this)) dropGoneMessage(request->messageId());
  }
  NRSpecialisedNetworkHandler::notifyResponse(response);
}

void NRGetMsgsByThreadHandler::processUsableResponse(const std::shared_ptr<NRBaseResponse>& response) {
  auto page = as<NRGetMsgsByThreadResponse>(response);
  if (!page) return;
  // Set before the request is looked up, so the page has its display records even when no request
  // is found and the count update is skipped.
  page->setMessageRecordList(recordsOf(page->msgList(), {}, page->refAccountList()));
  auto request = requestOf<NRGetMsgsByThreadRequest>(response, *this);
  if (!request) return;
  if (auto caches = handlerCacheServices())
    caches->updateForwardTimes(request->messageId(), request->pageType(), page->tNum(), std::nullopt);
  // A group message is listed by the group engines, not the page caches.
  if (auto groups = groupMsgServices()) groups->updateForwardTimes(request->messageId(), page->tNum());
}

// ---- Upload progress ----------------------------------------------------------------------

void NRUploadPicHandler::notifyUploadProgress(std::int64_t sent, std::int64_t total) {
  // Progress without an upload request has no picture id to report, so it is ignored.
  auto request = std::dynamic_pointer_cast<NRUploadPicRequest>(this->request());
  if (!request) return;
  pf::core::Dictionary info{
      {kKeyOfBytesUploadedForMsgPic, pf::core::Value(sent)},
      {kKeyOfTotalBytesForMsgPic, pf::core::Value(total)},
      {kKeyOfTaskIdForUploadMsgPic, pf::core::Value(request->requestMsgPicId())},
  };
  // Waiting for the main thread keeps the local dictionary alive while the lambda uses it by
  // reference; an asynchronous call would need a copy. The uploading thread is held up until the
  // observers have run.
  pf::core::performOnMainThreadAndWait([this, &info] { postUploadProgressNotification(info); });
}

void NRUploadPicHandler::postUploadProgressNotification(const pf::core::Dictionary& info) {
  auto request = std::dynamic_pointer_cast<NRUploadPicRequest>(this->request());
  // The request is read again on the main thread, and one that names no notification gets no
  // progress posts.
  if (!request || !request->notificationNameForProgress()) return;
  pf::core::NotificationCenter::defaultCenter().post(*request->notificationNameForProgress(), pf::core::Value(),
                                                      pf::core::Value(info));
}
