#pragma once
// Small helpers of the specialised handlers: answer lists as the record
// builder and the caches take them, and the display records of a page.

#include <memory>
#include <vector>

#include "foundation/DataModel.h"
#include "foundation/MessageRecordTool.h"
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

}  // namespace nr_handlers
