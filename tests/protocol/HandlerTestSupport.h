#pragma once
// A handler whose behaviour each test scripts through the request's context.
// It serves "getWQMsgList", whose handler class the logic library above this
// one registers; the protocol tests never link that library, so the scripted
// class takes the name without displacing a handler they could reach.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "protocol/NRBaseRequest.h"
#include "protocol/NRBaseResponse.h"
#include "protocol/NRHandlerBase.h"
#include "protocol/NRHandlerQueue.h"
#include "../support/hang_guard.h"

namespace protocol_test {

inline constexpr const char* kScriptedCommand = "getWQMsgList";

// A one-way gate that threads wait on.
class Gate {
 public:
  void open() {
    {
      std::lock_guard<std::mutex> g(m_);
      open_ = true;
    }
    cv_.notify_all();
  }
  bool wait(std::chrono::milliseconds bound = nrtest::kHangGuard) {
    std::unique_lock<std::mutex> lk(m_);
    return cv_.wait_for(lk, bound, [&] { return open_; });
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool open_ = false;
};

class ScriptedHandler;

class Script : public pf::core::Object {
 public:
  using Prepare = std::function<void(ScriptedHandler&, const std::shared_ptr<NRBaseRequest>&)>;
  explicit Script(Prepare prepare = {}) : onPrepare(std::move(prepare)) {}

  Prepare onPrepare;
  std::atomic<int> prepared{0};
  std::atomic<int> doCancels{0};
  std::atomic<bool> finishReturned{false};
  std::atomic<std::thread::id> handlerThread{};
};

class ScriptedHandler : public NRHandlerBase {
 public:
  void prepare(const std::shared_ptr<NRBaseRequest>& request) override {
    auto script = scriptOf(request);
    if (!script) return;
    script->handlerThread.store(std::this_thread::get_id());
    ++script->prepared;
    if (script->onPrepare) script->onPrepare(*this, request);
  }
  void doCancel() override {
    if (auto script = scriptOf(request())) ++script->doCancels;
  }

  // Finishes with a response to the request (ret as given) and notes when
  // finishWithResponse has returned.
  void finishWith(const std::shared_ptr<NRBaseRequest>& request, std::int32_t ret) {
    finishWithResponse(makeResponse(request, ret));
    if (auto script = scriptOf(request)) script->finishReturned.store(true);
  }

  static std::shared_ptr<NRBaseResponse> makeResponse(const std::shared_ptr<NRBaseRequest>& request,
                                                      std::int32_t ret) {
    auto response = std::make_shared<NRBaseResponse>();
    response->setRet(ret);
    response->setRequest(request);
    return response;
  }

  static std::shared_ptr<Script> scriptOf(const std::shared_ptr<NRBaseRequest>& request) {
    return request ? std::dynamic_pointer_cast<Script>(request->context()) : nullptr;
  }
};

// Registers ScriptedHandler under the class name that the handler table
// gives kScriptedCommand; returns the registry result (0 when it took).
inline int registerScriptedHandler() {
  return registerHandlerClass<ScriptedHandler>(NRHandlerQueue::handlerTable().at(kScriptedCommand));
}

class TestRequest : public NRBaseRequest {
 public:
  explicit TestRequest(const char* functionName = kScriptedCommand) { initNames(true, functionName); }
};

inline std::shared_ptr<TestRequest> scriptedRequest(const std::shared_ptr<Script>& script, std::int32_t priority = 500) {
  auto request = std::make_shared<TestRequest>();
  request->setContext(script);
  request->setPriority(priority);
  return request;
}

}  // namespace protocol_test
