#pragma once
// What a micro-group message engine tells the one screen that shows its
// list. Every operation has an empty default. dataSourceNeedReload is the one
// whose absence changes what the engine does (it lays the new row out only
// to learn its height): a delegate that handles it also answers
// respondsToDataSourceNeedReload() with true.

#include <cstdint>

#include "pf/core/Object.h"

class NRWQGroupMsgManagerReportDelegate {
 public:
  virtual ~NRWQGroupMsgManagerReportDelegate() = default;

  // A refresh finished: hasMore is always 1, errCode the answer's ret (0 on
  // success), retCount the number of new records, total the server's total.
  virtual void refreshDataFinish(std::int8_t hasMore, std::int32_t errCode, std::int32_t retCount,
                                 std::int32_t total, const pf::core::ObjectRef& context) {}
  // A next page finished: hasMore is the answer's hasNext, retCount 0.
  virtual void getMoreDataFinish(std::int8_t hasMore, std::int32_t errCode, std::int32_t retCount,
                                 std::int32_t total, const pf::core::ObjectRef& context) {}
  // The request failed as a whole (transport, envelope, cancel): never 0.
  virtual void systemError(std::int32_t errCode) {}
  // A just-posted record was put on top; `cellHeight` is its row height.
  virtual void dataSourceNeedReload(std::int32_t cellHeight) {}
  virtual bool respondsToDataSourceNeedReload() const { return false; }
};

using NRWQGroupMsgDelegateRef = std::shared_ptr<NRWQGroupMsgManagerReportDelegate>;
