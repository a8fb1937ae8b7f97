#include "protocol/NRTopicPicHandlers.h"

#include "foundation/MessageRecordTool.h"
#include "protocol/ProtocolRecords.h"

namespace {

// The builder tells an absent list (null) from a present one; an answer's
// empty list is an absent one.
template <class T>
NRList<std::shared_ptr<T>> listOfInTopicPicHandlers(const std::vector<std::shared_ptr<T>>& records) {
  if (records.empty()) return nullptr;
  return std::make_shared<std::vector<std::shared_ptr<T>>>(records);
}

}  // namespace

void NRGetTopicPicListHandler::notifyResponse(const std::shared_ptr<NRBaseResponse>& response) {
  if (auto page = std::dynamic_pointer_cast<NRGetTopicPicListResponse>(response)) {
    auto records = MessageRecordTool::buildSimpleMessageRecordArrayWith(
        listOfInTopicPicHandlers(page->msgList()), listOfInTopicPicHandlers(page->refMsgList()), listOfInTopicPicHandlers(page->accList()));
    page->setMsgRecordList(records ? *records : NRMsgRecordArray());
  }
  finishWithResponse(response);
}
