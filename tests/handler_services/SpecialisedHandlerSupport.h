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

using transport_test::Receiver;

class HandlerTest : public transport_test::DeliveryTest {
 protected:
  static void SetUpTestSuite() {
    // Registers the specialised handlers along with the plain ones.
    DeliveryTest::SetUpTestSuite();
    // Message texts are split into display elements.
    registerRichTextServices();
  }

  // Waits until the handler of the last run has finished.
  bool waitForHandler() {
    return protocol_test::pumpMainUntil([&] { return !handler_ || handler_->isFinished(); });
  }
};

}  // namespace handler_test
