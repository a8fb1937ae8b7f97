// Sessions and the lanes' owner rule: an ended session no longer takes its
// account's turn, and past the noted sessions the oldest is forgotten.
#include "SampleAbuseFixture.h"

namespace sample_test {
namespace {

// A command as the owner rule of the lanes reads it, from a client at 127.0.0.1.
nrloop::HttpRequestRecord homeListOf(const std::string& sid) {
  nrloop::HttpRequestRecord request;
  request.method = "POST";
  request.target = "/brisel_microblog/api";
  request.peer = "127.0.0.1";
  request.body = commandPacket("getMsgList", CommandAttrs().set("msgType", std::int8_t{0}).set("pageSize", std::int32_t{5}), sid);
  return request;
}

// A session ended by a password reset no longer gives its requests its
// account's turn: they are their address's, as any session the service
// does not know.
TEST_F(SampleAbuseTest, AnEndedSessionNoLongerTakesItsAccountsTurn) {
  auto lines = std::make_shared<std::pair<std::mutex, std::string>>();
  options_.log = [lines](const std::string& line) {
    std::lock_guard<std::mutex> g(lines->first);
    lines->second += line + "\n";
  };
  start();
  const std::string mobile = "13700000001";
  auto verify = [&] {
    CommandAttrs ask;
    ask.set("mobileNumber", mobile).set("uuid", "tablet-1");
    ASSERT_EQ(command("HMTMobileVerify", ask).ret(), 0);
    std::string code;
    {
      std::lock_guard<std::mutex> g(lines->first);
      const std::string marker = "verification code for mobile " + mobile + ": ";
      const auto at = lines->second.rfind(marker);
      ASSERT_NE(at, std::string::npos);
      code = lines->second.substr(at + marker.size(), 6);
    }
    ASSERT_EQ(command("HMTMobileCheckVerify", CommandAttrs().set("mobileNumber", mobile).set("verifyCode", code)).ret(), 0);
  };
  verify();
  const Answer registered = command("HMTRegister", CommandAttrs().set("mobileNumber", mobile).set("nickName", "重置者")
                                                       .set("password", kSamplePassword).set("noAutoLogin", std::int8_t{0}));
  ASSERT_EQ(registered.ret(), 0);
  const std::string sid = registered.body->string("sid").value_or("");
  ASSERT_FALSE(sid.empty());
  const std::string bystander = login();
  for (const auto& s : {sid, bystander}) ASSERT_EQ(command("getMsgList", CommandAttrs().set("msgType", std::int8_t{0}), s).ret(), 0);
  ASSERT_EQ(service_->ownerOf(homeListOf(sid)), "account " + mobile);

  verify();
  ASSERT_EQ(command("HMTResetPassword", CommandAttrs().set("mobileNumber", mobile).set("uuid", "tablet-1")).ret(), 0);
  EXPECT_EQ(service_->ownerOf(homeListOf(sid)), "address 127.0.0.1");
  // Refused as not signed in, and still its address's after that.
  EXPECT_EQ(command("getMsgList", CommandAttrs().set("msgType", std::int8_t{0}), sid).iRet(), 1);
  EXPECT_EQ(service_->ownerOf(homeListOf(sid)), "address 127.0.0.1");
  // Another account's session keeps its turn.
  EXPECT_EQ(service_->ownerOf(homeListOf(bystander)), "account xiaoyu");
}

// Past the sessions the service notes, the one used the longest ago is
// forgotten: a client signing in again and again drops its own old
// sessions, not those of the users at work.
TEST_F(SampleAbuseTest, PastTheNotedSessionsTheOneUsedTheLongestAgoIsForgotten) {
  options_.maxNotedSessions = 4;
  start();
  const std::string user = login();
  ASSERT_FALSE(user.empty());
  std::vector<std::string> again;
  for (int i = 0; i < 3; ++i) {
    const Answer a = loginFrom("127.0.0.2", "linxi", kSamplePassword);
    ASSERT_EQ(a.ret(), 0);
    again.push_back(a.body->string("sid").value_or(""));
  }
  // The user's command comes: its session is the one used last.
  ASSERT_EQ(service_->ownerOf(homeListOf(user)), "account xiaoyu");
  for (int i = 0; i < 3; ++i) {
    const Answer a = loginFrom("127.0.0.2", "linxi", kSamplePassword);
    ASSERT_EQ(a.ret(), 0);
    again.push_back(a.body->string("sid").value_or(""));
  }
  EXPECT_EQ(service_->ownerOf(homeListOf(user)), "account xiaoyu");
  // The newest three sign-ins are noted, the older ones forgotten (their
  // next command notes them again).
  for (std::size_t i = 0; i < again.size(); ++i)
    EXPECT_EQ(service_->ownerOf(homeListOf(again[i])), i < 3 ? "address 127.0.0.1" : "account linxi") << i;
}

}  // namespace
}  // namespace sample_test
