#pragma once
// Support for the tests of the specialised handlers: answer lists of the
// structures that only the server writes (messages, accounts, private
// messages), a receiver of deliveries, and a runner that queues a request
// and waits for what it delivers.

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "../wire/WireTestSupport.h"
#include "../protocol/TransportTestSupport.h"
#include "protocol/NRHandlerBase.h"
#include "protocol/NRHandlerQueue.h"
#include "protocol/NRSpecialisedHandlers.h"
#include "protocol/NRTargetAction.h"
#include "richtext/RichTextServices.h"
#include "wire/AccountStructs.h"
#include "wire/MessageStructs.h"

namespace handler_test {

inline brisel::Msg wireMsg(std::int64_t id, const std::string& author, const std::string& content,
                           std::int32_t time = 1'700'000'000) {
  brisel::Msg m;
  m.messageId = id;
  m.time = time;
  m.author = author;
  m.content = content;
  return m;
}

inline brisel::SimpleAccount wireAccount(const std::string& id, const std::string& nick) {
  brisel::SimpleAccount a;
  a.accountId = id;
  a.nickName = nick;
  a.faceUrl = "http://face.example/" + id;
  return a;
}

inline brisel::PrivateMsg wirePrivateMsg(std::int64_t id, const std::string& author, std::int32_t time) {
  brisel::PrivateMsg p;
  p.message = wireMsg(id, author, "private " + std::to_string(id), time);
  return p;
}

inline brisel::PrivateUser wirePrivateUser(const std::string& id, const std::string& nick) {
  brisel::PrivateUser u;
  u.simpleAccount = wireAccount(id, nick);
  u.targetCount = 1;
  return u;
}

// Files a list of structures under `name` in the answer body.
template <class T>
void putList(nrtest::AnswerPacket& answer, const std::string& name, const std::vector<T>& list) {
  qor::AttrMap map = answer.body().map();
  map[name]["list<" + T::className() + ">"] = wiretest::AnyWriter().list(T::info(), &list, 0).bytes();
  answer.body() = nrtest::CommandAttrs(std::move(map));
}

class Receiver : public pf::core::Object {
 public:
  void take(const std::shared_ptr<NRBaseResponse>& response) {
    std::lock_guard<std::mutex> g(mutex_);
    responses_.push_back(response);
  }
  std::vector<std::shared_ptr<NRBaseResponse>> responses() const {
    std::lock_guard<std::mutex> g(mutex_);
    return responses_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<NRBaseResponse>> responses_;
};

class HandlerTest : public transport_test::TransportTest {
 protected:
  static void SetUpTestSuite() {
    TransportTest::SetUpTestSuite();
    ASSERT_EQ(registerSpecialisedHandlers(), 0);
    // Message texts are split into display elements.
    registerRichTextServices();
  }

  void SetUp() override {
    TransportTest::SetUp();
    receiver_ = std::make_shared<Receiver>();
  }

  // Queues the request and returns its delivered response (null when none
  // came in time).
  std::shared_ptr<NRBaseResponse> run(const std::shared_ptr<NRBaseRequest>& request) {
    request->delegates().push_back(NRTargetAction::make(receiver_, &Receiver::take));
    const std::size_t before = receiver_->responses().size();
    handler_ = NRHandlerQueue::sharedInstance()->addRequest(request);
    if (!handler_) return nullptr;
    if (!protocol_test::pumpMainUntil([&] { return receiver_->responses().size() > before; })) return nullptr;
    return receiver_->responses().back();
  }

  // Waits until the handler of the last run has finished.
  bool waitForHandler() {
    return protocol_test::pumpMainUntil([&] { return !handler_ || handler_->isFinished(); });
  }

  std::shared_ptr<Receiver> receiver_;
  std::shared_ptr<NRHandlerBase> handler_;
};

}  // namespace handler_test
