#pragma once
// The dispatcher of the music service commands: starts the action of a
// message type and keeps every running action until its outcome.
//   10 favourite songs   11 light-music list   12 background-music list
//   13 hot-music list    14 picture of an album

#include <cstdint>
#include <memory>
#include <vector>

class CActionBase;
class MiniNetWorkDelegate;

class MiniNetWorkHelp {
 public:
  static constexpr std::int32_t kCounterLimit = 2'147'483'646;

  static MiniNetWorkHelp& SharedInstance();

  // Starts the command of `type` for `delegate` with the request data for
  // that type (MiniRequestParams.h; read before this returns). Returns the
  // message id (1 to kCounterLimit, then 1 again), or the current count
  // unchanged for an unknown type.
  static std::int32_t sendMessage(std::int32_t type, std::weak_ptr<MiniNetWorkDelegate> delegate,
                                  const void* requestData);
  static void appendUrlDeg(std::shared_ptr<CActionBase> action);
  static void removeUrlDeg(const CActionBase* action);

  std::size_t runningCount() const { return messages.size(); }
  static std::int32_t messageCounter();
  static void setMessageCounter(std::int32_t value);

  std::vector<std::shared_ptr<CActionBase>> messages;
};
