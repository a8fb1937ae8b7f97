#pragma once
// Small helpers of the specialised handlers: answer lists as the record
// builder and the caches take them, the display records of a page, and the
// narrowing of a page request to what the page cache could not serve.

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/DataModel.h"
#include "foundation/MessageRecordTool.h"
#include "protocol/NRBaseRequest.h"
#include "protocol/NRBaseResponse.h"
#include "protocol/NRHandlerBase.h"
#include "protocol/NRParamSlots.h"

namespace nr_handlers {

// The builder and the caches tell an absent list (null) from a present one;
// an answer's empty list is an absent one.
template <class T>
NRList<std::shared_ptr<T>> listOf(const std::vector<std::shared_ptr<T>>& records) {
  if (records.empty()) return nullptr;
  return std::make_shared<std::vector<std::shared_ptr<T>>>(records);
}

// The display records of a page, empty when there are none.
inline NRMsgRecordArray recordsOf(const NRRecordArray<NRDataMessage>& msgList,
                                  const NRRecordArray<NRDataMessage>& refMsgList,
                                  const NRRecordArray<NRDataSimpleAccount>& refAccountList,
                                  const NRList<std::shared_ptr<NRDataWall>>& walls = nullptr) {
  auto records =
      MessageRecordTool::buildMessageRecordArrayWith(listOf(msgList), listOf(refMsgList), listOf(refAccountList), walls);
  return records ? *records : NRMsgRecordArray();
}

// What a page cache served of a next page, and the reference values of the
// part it lacks.
struct CachedPage {
  std::int32_t count = 0;
  bool hasGap = false;
  std::int64_t beginId = 0;
  std::int32_t beginTime = 0;
  std::int64_t endId = 0;
  std::int32_t endTime = 0;
};

// Narrows a page request to what the cache lacks: its reference values from
// the cache, its page size reduced by what the cache served. The caller sees
// the narrowed values through the response's request.
template <class PageRequest>
void narrowToUncached(PageRequest& request, const CachedPage& cached) {
  request.setRefMsgId(cached.beginId);
  request.setRefTime(cached.beginTime);
  request.setRefEndId(cached.endId);
  request.setRefEndTime(cached.endTime);
  request.setPageSize(request.pageSize() - cached.count);
}

// The request an answer belongs to: the response's own, else the handler's.
template <class Request>
std::shared_ptr<Request> answeredRequest(const NRBaseResponse& response, const NRHandlerBase& handler) {
  auto request = std::dynamic_pointer_cast<Request>(response.request());
  return request ? request : std::dynamic_pointer_cast<Request>(handler.request());
}

}  // namespace nr_handlers
