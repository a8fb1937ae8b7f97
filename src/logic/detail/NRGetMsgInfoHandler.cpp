/*
 * Turns the raw messages, referenced messages and accounts of a message info reply into display
 * records and stores them on that same response, where later readers find them.
 */
#include "logic/NRGetMsgInfoHandler.h"

#include "foundation/MessageRecordTool.h"
#include "protocol/NRHandlerQueue.h"
#include "protocol/ProtocolRecords.h"

namespace {

// The record builder tells an absent list (null) from a present one.
template <class T>
NRList<std::shared_ptr<T>> listOf(const std::vector<std::shared_ptr<T>>& records) {
  if (records.empty()) return nullptr;
  return std::make_shared<std::vector<std::shared_ptr<T>>>(records);
}

}  // namespace

void NRGetMsgInfoHandler::processUsableResponse(const std::shared_ptr<NRBaseResponse>& base) {
  auto response = std::dynamic_pointer_cast<NRGetMsgInfoResponse>(base);
  // A reply of another type is left as it is.
  if (!response) return;
  auto records = MessageRecordTool::buildMessageRecordArrayWith(
      listOf(response->msgList()), listOf(response->refMsgList()), listOf(response->refAccountList()), nullptr);
  // A null result from the builder becomes an empty array.
  response->setMsgRecordList(records ? *records : NRMsgRecordArray());
}

int registerGetMsgInfoHandler() { return registerHandlerClass<NRGetMsgInfoHandler>("NRGetMsgInfoHandler"); }
