// The sample service, run as its own program, against bodies larger than
// anything a command of theirs could hold (a version text of megabytes, bytes
// after the attribute map, a post's picture without its text), which it
// refuses before deciphering them; and against uploads that would fill its
// disk, which it refuses once its store holds what it may.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "BlockNoisePicture.h"
#include "SampleServiceTestSupport.h"
#include "ServiceProgramTest.h"
#include "SampleTextBounds.h"
#include "protocol/CCrypt.h"
#include "protocol/NRCommandSchema.h"
#include "protocol/NRParamType.h"
#include "wire/BundlePacket.h"

namespace sample_test {
namespace body_room {

using nrloop::CommandAttrs;

class BodyRoomTest : public ServiceProgramTest {
 protected:
  BodyRoomTest() : ServiceProgramTest("room-") {}

  // A command whose body is `plain`, enciphered; `spoilt` changes the last
  // byte of the cipher, so that a body deciphered whole is answered as a bad
  // body (iRet -4): any other answer was given before deciphering it.
  Answer sendPlain(const std::string& function, const qor::Bytes& plain, const std::string& sid, bool spoilt) const {
    qor::BundlePacket packet;
    packet.requestId = 7;
    packet.servantName = "DivezOderUzadez";
    packet.funcName = function;
    qor::Bytes cipher = CCrypt().encrypt(plain);
    if (spoilt) cipher.back() ^= 0x5a;
    CommandAttrs envelope;
    envelope.set("version", std::int32_t{0}).set("brisel", cipher);
    if (!sid.empty()) envelope.set("sid", sid);
    packet.attrs().attributes() = envelope.map();
    qor::Bytes out;
    packet.encode(out);
    return readAnswer(rawPost(port(), "/brisel_microblog/api", std::string(out.begin(), out.end())).body);
  }
};

// A body past what its command's parameters can hold, a post's picture
// without the post's text and a text past its bound ahead of a picture are
// answered from the body's first bytes, with the answer the command gives
// once read (the cipher spoilt at the end shows that nothing more was read).
TEST_F(BodyRoomTest, BodiesPastWhatTheirCommandHoldsAreRefusedUndeciphered) {
  const std::string sid = signIn("xiaoyu");
  ASSERT_FALSE(sid.empty());
  const std::string versionText(7900 * 1024, '9');
  const qor::Bytes picture(7 * 1024 * 1024, 0x5a);
  qor::Bytes trailed = CommandAttrs().set("msgType", std::int8_t{0}).set("pageSize", std::int32_t{20}).encode();
  trailed.insert(trailed.end(), 7500 * 1024, 't');
  struct Case {
    const char* label;
    const char* function;
    qor::Bytes plain;
    bool signedIn;
    std::int32_t ret;
    const char* text;  // part of the refusal
  };
  const std::string longPost(9 * 1024, 'w');
  const Case cases[] = {
      {"a version text of 7.9 MiB", "checkForUpDate", CommandAttrs().set("ver", versionText).encode(), false, -413, "请求过大"},
      {"a version text beside the declared ones", "checkForUpDate",
       CommandAttrs().set("ver", "1.0").set("version", versionText).encode(), false, -413, "请求过大"},
      {"a sign-in name of megabytes", "login",
       CommandAttrs().set("un", versionText).set("pwd", kSeededDigest).encode(), false, -413, ""},
      {"7.5 MiB after a signed-in command's attribute map", "getMsgList", trailed, true, -413, "请求过大"},
      {"a post's picture without its text", "postMsg2",
       CommandAttrs().set("picData", qor::Bytes(3 * 1024 * 1024, 0x5a)).set("postType", std::int8_t{0}).encode(), true,
       -1, "content"},
      // Longer than any post can be: answered from its length before it is read.
      {"a post's 7 MiB picture without its text", "postMsg2",
       CommandAttrs().set("picData", picture).set("postType", std::int8_t{0}).encode(), true, -413, "请求过大"},
      {"a post's text past its bound ahead of a picture", "postMsg2",
       CommandAttrs().set("content", longPost).set("picData", qor::Bytes(3 * 1024 * 1024, 0x5a)).encode(), true, -413,
       "内容过长"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const Answer a = sendPlain(c.function, c.plain, c.signedIn ? sid : std::string(), true);
    if (!a.body) {
      ADD_FAILURE() << "no answer of the command, iRet " << a.iRet();
      continue;
    }
    EXPECT_EQ(a.ret(), c.ret);
    EXPECT_NE(a.body->string("errorstring").value_or("").find(c.text), std::string::npos)
        << a.body->string("errorstring").value_or("");
  }
  // Within what the command holds, a body is read whole: a spoilt one is a
  // bad body, a sound one answered.
  const qor::Bytes check = CommandAttrs().set("ver", "2.1.0").set("type", std::int8_t{1}).encode();
  EXPECT_EQ(sendPlain("checkForUpDate", check, {}, true).iRet(), -4);
  const Answer answered = sendPlain("checkForUpDate", check, {}, false);
  ASSERT_TRUE(answered.body);
  EXPECT_EQ(answered.ret(), 0);
  EXPECT_EQ(answered.body->string("ver").value_or(""), "2.1.0");
  qor::Bytes shortTrail = CommandAttrs().set("msgType", std::int8_t{0}).encode();
  shortTrail.insert(shortTrail.end(), 100, 't');
  EXPECT_EQ(sendPlain("getMsgList", shortTrail, sid, false).iRet(), -4);
  // The location protocol and the music library's commands: HTTP 413 before
  // deciphering or parsing (a body that is neither was 400 once read whole).
  EXPECT_EQ(rawPost(port(), "/drunbin", std::string(7 * 1024 * 1024, 'x')).status, 413);
  EXPECT_EQ(rawPost(port(), "/playerSvr/xp", "<root><cid>100</cid>" + std::string(7 * 1024 * 1024, ' ') + "</root>").status,
            413);
}

// Every command's body has a bound, past the largest body a client sends it
// (each declared parameter at its bound) and far below the megabytes of a
// flood, but for the commands that carry a picture, a clip or a report.
TEST(CommandBodyBound, EveryCommandHasOneAboveWhatItsParametersHold) {
  const sample::OwnBounds own{8 * 1024, 4 << 20, 4 << 20, 64 * 1024, 4 << 20};
  for (const NRCommandEntry& entry : NRCommandSchema::shared().entries()) {
    SCOPED_TRACE(entry.functionName);
    const auto bound = sample::bodyBound(entry, own);
    ASSERT_TRUE(bound.has_value());
    CommandAttrs largest;
    bool carries = false;
    for (const NRParamDesc& param : entry.requestParas()) {
      const std::string name = param.paraName;
      const sample::TextBound* text = sample::textBoundOf(name);
      if (param.type == NRParamType::String && text && text->measure == sample::TextMeasure::Bytes)
        largest.set(name, std::string(text->limit, 'x'));
      else if (param.type == NRParamType::Int)
        largest.set(name, std::int32_t{-1});
      carries = carries || name == "picData" || name == "audioData" || name == "data" || name == "vylData";
    }
    EXPECT_GE(*bound, largest.encode().size());
    if (!carries) EXPECT_LT(*bound, std::size_t{1} << 20);
  }
}

// Used bytes of the program's store (its pages less the free ones), read
// while the program is stopped.
std::int64_t storeBytes(const std::filesystem::path& file) {
  sqlite3* db = nullptr;
  std::int64_t used = -1;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    const char* sql =
        "SELECT (SELECT page_count FROM pragma_page_count()) - (SELECT freelist_count FROM pragma_freelist_count()), "
        "(SELECT page_size FROM pragma_page_size())";
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
      used = sqlite3_column_int64(st, 0) * sqlite3_column_int64(st, 1);
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return used;
}

// The store as a whole keeps what its setting allows: once it holds that,
// every account's new pictures and voice clips are refused (each account
// far within its own bounds), and what was kept is still served.
TEST_F(BodyRoomTest, UploadsOfEveryAccountStopOnceTheStoreIsFull) {
  stop();
  const std::int64_t seeded = storeBytes(dir_ / "data" / "sample.sqlite");
  ASSERT_GT(seeded, 0);
  // Room for a few pictures, each held with its copies, in the store and
  // for a while in its log too (which count alike).
  const std::int64_t room = 3 * 1024 * 1024;
  // Every account may fill the store here (no share of it for one).
  restartWith({"--store-bytes", std::to_string(seeded + room), "--account-store-share", "0"});
  const char* accounts[] = {"xiaoyu", "chenmo", "aqiang", "meimei"};
  std::vector<std::string> sids;
  for (const char* a : accounts) sids.push_back(signIn(a));
  for (const auto& sid : sids) ASSERT_FALSE(sid.empty());
  const std::string full = "存储空间已满";
  std::size_t kept = 0, keptBytes = 0, refused = 0;
  std::string firstKept;
  for (std::uint32_t i = 0; i < 12; ++i) {
    const auto picture = nrtest::blockNoisePng(1280, 1024, 300 + i);
    ASSERT_GT(picture.size(), 200u * 1024);
    const Answer a = send("uploadPic", CommandAttrs().set("picData", picture), sids[i % 4]);
    ASSERT_TRUE(a.body) << a.iRet();
    if (a.ret() == 0) {
      // Nothing is kept once a refusal came.
      EXPECT_EQ(refused, 0u) << i;
      ++kept;
      keptBytes += picture.size();
      if (firstKept.empty()) firstKept = a.body->string("picURL").value_or("");
      continue;
    }
    ++refused;
    EXPECT_EQ(a.ret(), -413);
    EXPECT_NE(a.body->string("errorstring").value_or("").find(full), std::string::npos)
        << a.body->string("errorstring").value_or("");
  }
  EXPECT_GE(kept, 2u);
  EXPECT_GE(refused, 4u);
  EXPECT_LE(keptBytes, static_cast<std::size_t>(room));
  // A voice clip and a post's picture as large as a picture refused, from an
  // account that kept nothing yet.
  const std::string other = signIn("tiantian");
  ASSERT_FALSE(other.empty());
  const Answer clip =
      send("uploadAudio", CommandAttrs().set("audioData", qor::Bytes(400 * 1024, 0x21)).set("cAudioType", std::int8_t{1}), other);
  ASSERT_TRUE(clip.body);
  EXPECT_EQ(clip.ret(), -413);
  EXPECT_NE(clip.body->string("errorstring").value_or("").find(full), std::string::npos);
  const Answer post = send(
      "postMsg2",
      CommandAttrs().set("content", "图").set("postType", std::int8_t{0}).set("picData", nrtest::blockNoisePng(1400, 1100, 299)),
      other);
  ASSERT_TRUE(post.body);
  EXPECT_EQ(post.ret(), -413);
  // What was kept is served.
  ASSERT_FALSE(firstKept.empty());
  EXPECT_EQ(rawGet(port(), firstKept.substr(firstKept.find("/pic/"))).status, 200);
  stop();
  EXPECT_LE(storeBytes(dir_ / "data" / "sample.sqlite"), seeded + room + 256 * 1024);
}

// Accounts made in the last week fill at most three quarters of the store:
// a new account's pictures stop there, and an older account's are still
// kept past it, up to the store's bound.
TEST_F(BodyRoomTest, NewAccountsLeaveAQuarterOfTheStoreToTheOthers) {
  stop();
  const std::int64_t seeded = storeBytes(dir_ / "data" / "sample.sqlite");
  ASSERT_GT(seeded, 0);
  // Three quarters of the bound lie 2200 KiB above the seeded store: room
  // for two pictures with their copies, each held twice for a while (in the
  // store and in its log, which count alike), beside the songs the service
  // copies in.
  const std::int64_t bound = (seeded + 2200 * 1024) / 3 * 4;
  restartWith({"--store-bytes", std::to_string(bound), "--account-store-share", "0"});
  const std::string mobile = "13700000042";
  ASSERT_EQ(send("HMTMobileVerify", CommandAttrs().set("mobileNumber", mobile).set("uuid", "tablet-1")).ret(), 0);
  const std::string code = codeFromLog(mobile);
  ASSERT_EQ(send("HMTMobileCheckVerify", CommandAttrs().set("mobileNumber", mobile).set("verifyCode", code)).ret(), 0);
  const Answer registered = send("HMTRegister", CommandAttrs().set("mobileNumber", mobile).set("nickName", "新人")
                                                     .set("password", kSeededDigest).set("noAutoLogin", std::int8_t{0}));
  ASSERT_EQ(registered.ret(), 0);
  const std::string fresh = registered.body->string("sid").value_or("");
  ASSERT_FALSE(fresh.empty());
  std::vector<std::int32_t> rets;
  for (std::uint32_t i = 0; i < 4; ++i) {
    const Answer a = send("uploadPic", CommandAttrs().set("picData", nrtest::blockNoisePng(1280, 1024, 400 + i)), fresh);
    ASSERT_TRUE(a.body);
    rets.push_back(a.ret());
    if (a.ret() != 0) EXPECT_NE(a.body->string("errorstring").value_or("").find("存储空间已满"), std::string::npos);
  }
  EXPECT_EQ(rets, (std::vector<std::int32_t>{0, 0, -413, -413}));
  // An account of the seed still has the last quarter.
  const std::string older = signIn("chenmo");
  ASSERT_FALSE(older.empty());
  EXPECT_EQ(send("uploadPic", CommandAttrs().set("picData", nrtest::blockNoisePng(1280, 1024, 500)), older).ret(), 0);
}

}  // namespace body_room
}  // namespace sample_test
