// Wrong passwords for someone else's account, sent as a hostile client
// would (from many loopback addresses, with no device key, a made-up one or
// the key another account was given): the account is delayed for them, and
// its owner still signs in from a device that signed in before (the program
// over HTTP).

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "SampleServiceTestSupport.h"
#include "ServiceProgramTest.h"
#include "../support/hang_guard.h"

namespace sample_test {
namespace sign_in_flood {

using nrloop::CommandAttrs;

constexpr const char* kFloodWrongDigest = "0123456789ABCDEF0123456789ABCDEF";

class SignInFloodTest : public ServiceProgramTest {
 protected:
  SignInFloodTest() : ServiceProgramTest("signinflood-") {}

  // A sign-in from `from`, its envelope naming the device key `ksid` when
  // one is given, as the client sends the key it was given for the account.
  Answer signInFrom(const char* from, const std::string& account, const std::string& digest,
                    const std::string& ksid = {}) const {
    CommandAttrs body;
    body.set("un", account).set("pwd", digest);
    qor::BundlePacket packet;
    packet.requestId = 7;
    packet.servantName = "DivezOderUzadez";
    packet.funcName = "login";
    CommandAttrs envelope;
    envelope.set("version", std::int32_t{0});
    if (!ksid.empty()) envelope.set("ksid", ksid);
    envelope.set("brisel", CCrypt().encrypt(body.encode()));
    packet.attrs().attributes() = envelope.map();
    qor::Bytes out;
    packet.encode(out);
    const std::string bytes(out.begin(), out.end());
    RawClient client(port(), from);
    client.send("POST /brisel_microblog/api HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                "Content-Type: application/octet-stream\r\nContent-Length: " +
                std::to_string(bytes.size()) + "\r\n\r\n" + bytes);
    client.closedWithin(nrtest::kHangGuard);
    const auto at = client.received().find("\r\n\r\n");
    return readAnswer(at == std::string::npos ? std::string() : client.received().substr(at + 4));
  }
  static std::string keyOf(const Answer& a) { return a.body ? a.body->string("ksid").value_or("") : ""; }
};

TEST_F(SignInFloodTest, GuessesForAnAccountNeverLockOutTheDevicesItSignedInFrom) {
  const Answer first = signInFrom("127.0.0.1", "xiaoyu", kSeededDigest);
  ASSERT_EQ(first.ret(), 0);
  std::string ownKey = keyOf(first);
  ASSERT_FALSE(ownKey.empty());
  // The device signs in again and again (more often than the keys an
  // account keeps): it keeps its key, and the key stays its.
  for (int i = 0; i < 10; ++i) {
    const Answer again = signInFrom("127.0.0.1", "xiaoyu", kSeededDigest, ownKey);
    ASSERT_EQ(again.ret(), 0);
    EXPECT_EQ(keyOf(again), ownKey);
  }
  const std::string othersKey = keyOf(signInFrom("127.0.0.1", "chenmo", kSeededDigest));
  ASSERT_FALSE(othersKey.empty());

  struct Flood {
    const char* what;
    std::string key;
  };
  const std::vector<Flood> floods = {
      {"no device key", ""}, {"a made-up key", "00000000000000000000000000000000"}, {"another account's key", othersKey}};
  int address = 2;
  for (const Flood& flood : floods) {
    SCOPED_TRACE(flood.what);
    int refused = 0;
    std::int32_t last = 0;
    for (int i = 0; i < 12; ++i) {
      const std::string from = "127.0.0." + std::to_string(address++);
      last = signInFrom(from.c_str(), "xiaoyu", kFloodWrongDigest, flood.key).ret();
      EXPECT_TRUE(last == -101 || last == -102) << last;
      refused += last == -102 ? 1 : 0;
    }
    // The account is delayed for the flood...
    EXPECT_GE(refused, 9);
    EXPECT_EQ(last, -102);
    // (the right password with the flood's key waits too: the guard holds)...
    EXPECT_EQ(signInFrom("127.0.0.1", "xiaoyu", kSeededDigest, flood.key).ret(), -102);
    // ...but its owner's device signs in, from its own address or another.
    const Answer own = signInFrom("127.0.0.1", "xiaoyu", kSeededDigest, ownKey);
    EXPECT_EQ(own.ret(), 0) << "the owner's device was locked out by others' guesses";
    if (own.ret() == 0) EXPECT_EQ(keyOf(own), ownKey);  // the device keeps its key
    EXPECT_EQ(signInFrom("127.0.0.77", "xiaoyu", kSeededDigest, ownKey).ret(), 0);
  }
  // A device's own wrong passwords delay that device: its key is no way past the count.
  std::vector<std::int32_t> own;
  for (int i = 0; i < 4; ++i) own.push_back(signInFrom("127.0.0.1", "xiaoyu", kFloodWrongDigest, ownKey).ret());
  EXPECT_EQ(own, (std::vector<std::int32_t>{-101, -101, -101, -102}));
  EXPECT_EQ(signInFrom("127.0.0.1", "xiaoyu", kSeededDigest, ownKey).ret(), -102);
  // Another account is not touched by any of it.
  EXPECT_EQ(signInFrom("127.0.0.1", "chenmo", kSeededDigest).ret(), 0);
}

}  // namespace sign_in_flood
}  // namespace sample_test
