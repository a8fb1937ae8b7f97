#pragma once
// What a music command hands back to its caller, and the caller's interface.

#include <cstdint>
#include <memory>

#include "pf/core/Object.h"

class MiniCmdBase;
class MsgResponseData;

// Result codes of the music commands.
enum MiniResultCode : int {
  kMiniResultOk = 0,
  kMiniResultTimeout = -1,
  kMiniResultCancelled = -2,
  kMiniResultUnusable = -3,
  kMiniResultConnection = -4,
  kMiniResultNoSession = -10,
};

class MiniNetWorkDelegate {
 public:
  virtual ~MiniNetWorkDelegate() = default;
  virtual void handleResult(int msgType, int resultCode, const std::shared_ptr<MsgResponseData>& data) {}
  // 2 while loading or receiving; 0 just before a list command's body is attached.
  virtual void handleState(int msgType, int state) {}
};

class MsgResponseData : public pf::core::Object {
 public:
  std::int32_t cmdId = 0;
  std::int32_t actionCmdId = 0;
  std::weak_ptr<MiniNetWorkDelegate> delegate;
  std::shared_ptr<MiniCmdBase> pData;

  void setData(std::int32_t cmd, std::int32_t actionCmd, std::weak_ptr<MiniNetWorkDelegate> d,
               std::shared_ptr<MiniCmdBase> data) {
    cmdId = cmd;
    actionCmdId = actionCmd;
    delegate = std::move(d);
    pData = std::move(data);
  }
};
