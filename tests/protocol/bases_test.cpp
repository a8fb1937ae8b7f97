/*
 * Checks the plain behaviour of the request, response and target/action classes that the protocol
 * code builds on. Request tests install a scoped random source first, because an id is drawn while
 * a request is constructed. Response tests set the three result codes by hand and ask for the
 * verdicts derived from them. Target/action tests hand a response to a listener and look at both
 * the return value of perform() and what the listener received, since the two can differ.
 */
#include <gtest/gtest.h>

#include "ProtocolTestSupport.h"
#include "protocol/NRBaseRequest.h"
#include "protocol/NRBaseResponse.h"
#include "protocol/NRTargetAction.h"

namespace {

class Listener : public pf::core::Object {
 public:
  void onResponse(const std::shared_ptr<NRBaseResponse>& response) { received.push_back(response); }
  std::vector<std::shared_ptr<NRBaseResponse>> received;
};

}  // namespace

// The id is random % 2147483647 + 1, so zero cannot come out and the result fits a positive 32-bit
// signed number. For example 2147483646 gives 2147483647, 2147483647 wraps to 1, and 4294967295
// leaves remainder 1 and gives 2.
TEST(BaseRequestTest, RequestIdIsTheRandomNumberReducedIntoOneToMax) {
  struct Case {
    std::uint32_t random, id;
  } cases[] = {
      {0, 1}, {1, 2}, {2147483645u, 2147483646u}, {2147483646u, 2147483647u}, {2147483647u, 1}, {4294967295u, 2},
  };
  for (const auto& c : cases) {
    // Declared inside the loop so that each case starts with its own single number and the
    // previous source is gone.
    pf::core::Random::ScopedGenerator g(protocol_test::fixedGenerator({c.random}));
    EXPECT_EQ(NRBaseRequest().requestId(), c.id) << c.random;
  }
}

TEST(BaseRequestTest, IdsAreDrawnPerRequestAndKept) {
  pf::core::Random::ScopedGenerator g(protocol_test::fixedGenerator({41, 99}));
  NRBaseRequest a;
  NRBaseRequest b;
  // The numbers 41 and 99 are consumed in construction order, one per request. Reading an id or
  // changing the retry count must not draw again: a retried request keeps the id its answer is
  // matched by.
  EXPECT_EQ(a.requestId(), 42u);
  EXPECT_EQ(b.requestId(), 100u);
  a.setRetryCount(1);
  EXPECT_EQ(a.requestId(), 42u);
}

TEST(BaseRequestTest, SystemRandomIdsStayInRange) {
  NRBaseRequest a, b;
  for (auto id : {a.requestId(), b.requestId()}) {
    EXPECT_GE(id, 1u);
    EXPECT_LE(id, 2147483647u);
  }
}

TEST(BaseRequestTest, Defaults) {
  NRBaseRequest r;
  EXPECT_FALSE(r.serverName());
  EXPECT_FALSE(r.functionName());
  EXPECT_EQ(r.status(), 0);
  EXPECT_EQ(r.priority(), 1);
  EXPECT_TRUE(r.delegates().empty());
  EXPECT_FALSE(r.notificationName());
  EXPECT_FALSE(r.isAllowDuplication());
  EXPECT_EQ(r.retryCount(), 0u);
  EXPECT_EQ(r.maxRetryCount(), 1u);
  EXPECT_EQ(r.errorCode(), 0);
  EXPECT_FALSE(r.context());
  EXPECT_TRUE(r.gzip());
  EXPECT_EQ(r.requestType(), 0);
  EXPECT_TRUE(r.needErrorDeal());
  EXPECT_FALSE(r.licence());
}

TEST(BaseResponseTest, DefaultsAndUsableAnswer) {
  NRBaseResponse r;
  EXPECT_EQ(r.iRet(), 0);
  EXPECT_EQ(r.ret(), 0);
  EXPECT_EQ(r.commomErrorType(), 0);
  EXPECT_FALSE(r.gzip());
  EXPECT_FALSE(r.request());
  EXPECT_TRUE(r.isUsable());
  // One non-zero code is enough to make an answer unusable, whichever of the three it is; the
  // first three rows set one code each.
  struct Case {
    int commom, iRet, ret;
  } failures[] = {{-10002, 0, 0}, {0, 101, 0}, {0, 0, 1}, {0, -10086, -10086}};
  for (const auto& c : failures) {
    NRBaseResponse f;
    f.setCommomErrorType(c.commom);
    f.setIRet(c.iRet);
    f.setRet(c.ret);
    EXPECT_FALSE(f.isUsable()) << c.commom << " " << c.iRet << " " << c.ret;
  }
}

// "The message is gone" is a command result of 6 or 11 from a command the
// request reached; the same codes in the envelope or a classified failure
// say something else.
TEST(BaseResponseTest, MessageGoneIsRet6Or11OfAReachedCommand) {
  struct Case {
    int commom, iRet, ret;
    bool gone;
  } cases[] = {{0, 0, 6, true},        {0, 0, 11, true},     {0, 0, 0, false},   {0, 0, 5, false},
               {0, 0, 7, false},       {0, 0, 10, false},    {0, 0, 12, false},  {0, 0, -6, false},
               {0, 6, 0, false},       {0, 11, 11, false},   {-10002, 0, 6, false}, {6, 0, 0, false}};
  for (const auto& c : cases) {
    NRBaseResponse r;
    r.setCommomErrorType(c.commom);
    r.setIRet(c.iRet);
    r.setRet(c.ret);
    EXPECT_EQ(r.answersMessageGone(), c.gone) << c.commom << " " << c.iRet << " " << c.ret;
    // The static check sees ret alone, so it can agree with the member only where the other two
    // codes are zero. In the row -10002, 0, 6 it would be handed a plain 6 and know nothing of the
    // failure.
    if (c.commom == 0 && c.iRet == 0) EXPECT_EQ(NRBaseResponse::isMessageGoneRet(c.ret), c.gone) << c.ret;
  }
}

TEST(TargetActionTest, CallsTheMethodOfALiveTarget) {
  auto listener = std::make_shared<Listener>();
  auto pair = NRTargetAction::make(listener, &Listener::onResponse);
  auto response = std::make_shared<NRBaseResponse>();
  EXPECT_TRUE(pair->perform(response));
  ASSERT_EQ(listener->received.size(), 1u);
  EXPECT_EQ(listener->received[0], response);
  EXPECT_EQ(pair->target(), listener);
}

TEST(TargetActionTest, DoesNotKeepItsTargetAliveAndSkipsAGoneOne) {
  auto listener = std::make_shared<Listener>();
  std::weak_ptr<Listener> weak = listener;
  int calls = 0;
  // The action is a free callable here, so a wrong call would show up in the counter even though
  // the listener no longer exists.
  NRTargetAction pair(listener, [&calls](pf::core::Object&, const std::shared_ptr<NRBaseResponse>&) { ++calls; });
  listener.reset();
  EXPECT_TRUE(weak.expired());
  EXPECT_FALSE(pair.target());
  EXPECT_FALSE(pair.perform(std::make_shared<NRBaseResponse>()));
  EXPECT_EQ(calls, 0);
}

TEST(TargetActionTest, WithoutActionNothingIsCalled) {
  auto listener = std::make_shared<Listener>();
  NRTargetAction pair;
  pair.setTarget(listener);
  // A live target is not sufficient: with no action set, perform() reports false.
  EXPECT_FALSE(pair.perform(nullptr));
}

TEST(TargetActionTest, MemberBinderIgnoresATargetOfAnotherClass) {
  auto listener = std::make_shared<Listener>();
  auto pair = NRTargetAction::make(listener, &Listener::onResponse);
  auto stranger = std::make_shared<NRBaseResponse>();
  pair->setTarget(stranger);
  // True means that the action ran. The bound action itself checks the target's class and drops
  // the response when it does not fit.
  EXPECT_TRUE(pair->perform(std::make_shared<NRBaseResponse>()));  // called, but not on a Listener
  EXPECT_TRUE(listener->received.empty());
}
