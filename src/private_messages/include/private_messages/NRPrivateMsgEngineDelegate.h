#pragma once
// What a conversation manager tells the screens showing its conversation.
// Every operation is optional (an empty default). Delegates are called in the
// order they registered, only while they are alive.
//
// dataSourceNeedReload: 0 reloads in place; kNewestEndChanged when the newest
// end changed (new messages, a send or resend started); any other value is
// the height in points of the older messages just added at the top.

#include <cstdint>

#include "pf/core/Object.h"

class NRPrivateMsgEngineDelegate {
 public:
  static constexpr std::int32_t kNewestEndChanged = 2147483647;

  virtual ~NRPrivateMsgEngineDelegate() = default;

  // 0, or the server's refusal code of a send.
  virtual void sendMessageFinished(std::int32_t code) {}
  virtual void deleteMessageFinish(std::int32_t code) {}
  virtual void dataSourceNeedReload(std::int32_t offset) {}
  virtual void getMoreDataFinish(std::int8_t hasMore, std::int32_t errCode, std::int32_t retCount,
                                 std::uint8_t isShield, const pf::core::ObjectRef& context) {}
  virtual void refreshDataFinish(std::int8_t hasMore, std::int32_t errCode, std::int32_t retCount,
                                 std::uint8_t isShield, const pf::core::ObjectRef& context) {}
  // The command failed as a whole: the classified transport code, the
  // envelope's iRet, 4 when every request was cancelled, -10005 when nothing
  // says what failed. Never 0.
  virtual void systemError(std::int32_t code) {}
  // A message of this device (sent, failed or being sent) could not be
  // written to the store: the store's result (kNRStoreErrorFull when the
  // disk is full). Told once per message until a write succeeds again; the
  // message stays in the conversation and is written at the next save.
  virtual void messageNotStored(std::int32_t storeResult) {}
};

using NRPrivateMsgEngineDelegateRef = std::shared_ptr<NRPrivateMsgEngineDelegate>;
