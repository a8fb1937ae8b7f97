// The sample service, run as its own program, against a client that sends
// more than any user could write: texts past every bound (the place of a
// post, search words, account names, cursors), positions off the globe,
// posts that grow past the bound of a post as their addresses become short
// links, refused posts whose links would stay, page numbers whose product
// overflows; and the modes of what the service writes.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "SampleServiceTestSupport.h"
#include "ServiceProgramTest.h"
#include "SampleParams.h"
#include "SampleTextBounds.h"
#include "pf/gfx/BitmapContext.h"
#include "pf/gfx/Color.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"
#include "protocol/NRCommandSchema.h"
#include "protocol/NRParamType.h"
#include "wire/AccountStructs.h"
#include "wire/BixOutputStream.h"
#include "wire/DiscoveryStructs.h"
#include "wire/MessageStructs.h"
#include "wire/ReportStructs.h"

namespace sample_test {
namespace {

using nrloop::CommandAttrs;
namespace fs = std::filesystem;

// `n` characters of Chinese (three bytes, weight two each).
std::string han(std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += "字";
  return out;
}

class ServiceBoundsTest : public ServiceProgramTest {
 protected:
  ServiceBoundsTest() : ServiceProgramTest("bounds-") {}

  // A post of `text` at a position; its answer.
  Answer post(const std::string& sid, const std::string& text, std::int64_t lat, std::int64_t lon,
              const std::string& address = "北京市东城区", const std::string& place = "") {
    brisel::GpsInf gps;
    gps.latitude = lat;
    gps.longitude = lon;
    gps.address = address;
    gps.mchtName = place;
    CommandAttrs body;
    body.set("postType", std::int8_t{0}).set("content", text).set("gpsinf", gps);
    // With a picture of the account's own: located picture posts are the
    // banners' hot spots.
    body.set("picURL", pictureOf(sid));
    return send("postMsg", body, sid);
  }
  // The address of a picture the session's account uploaded (one for each).
  std::string pictureOf(const std::string& sid) {
    auto& url = pictures_[sid];
    if (url.empty()) {
      auto cx = pf::gfx::BitmapContext::create(8, 8);
      cx->setFillColor(pf::gfx::Color::rgba(0.3, 0.6, 0.2));
      cx->fillRect(pf::gfx::Rect(0, 0, 8, 8));
      const auto png = pf::gfx::encodePNG(*cx->snapshot());
      url = send("uploadPic", CommandAttrs().set("picData", qor::Bytes(png->begin(), png->end())), sid)
                .body->string("picURL")
                .value_or("");
    }
    return url;
  }
  std::map<std::string, std::string> pictures_;  // by session
  std::optional<brisel::Msg> message(const std::string& sid, std::int64_t id) {
    CommandAttrs body;
    body.set("msgIdList", std::vector<std::int64_t>{id});
    const auto list = send("getMsgInfo", body, sid).body->structList<brisel::Msg>("msgList");
    if (!list || list->empty()) return std::nullopt;
    return list->front();
  }
};

// Every text field of a record has its entry in the table ("GpsInf.address").
static void expectRecordTextsBounded(const qor::StructInfo& record) {
  for (const qor::FieldInfo& field : record.fields) {
    if (field.kind == qor::FieldKind::StringList || field.kind == qor::FieldKind::Struct ||
        field.kind == qor::FieldKind::StructList)
      ADD_FAILURE() << record.name << "." << field.name << ": a field of a kind the record check does not read";
    if (field.kind != qor::FieldKind::String) continue;
    EXPECT_NE(sample::textBoundOf(std::string(record.name) + "." + field.name), nullptr) << record.name << "." << field.name;
  }
}

// Every text a command takes (texts, buffers, maps, every text field of the
// records a client sends) has its bound in the one table.
TEST(SampleTextBoundsTable, EveryTextParameterOfEveryCommandHasABound) {
  for (const NRCommandEntry& entry : NRCommandSchema::shared().entries()) {
    for (const NRParamDesc& param : entry.requestParas()) {
      SCOPED_TRACE(std::string(entry.functionName) + "." + param.paraName);
      switch (param.type) {
        case NRParamType::String:
        case NRParamType::Buffer:
        case NRParamType::Map:
          EXPECT_NE(sample::textBoundOf(param.paraName), nullptr);
          break;
        case NRParamType::UpdateInfo:
          EXPECT_NE(sample::textBoundOf(param.paraName), nullptr);
          expectRecordTextsBounded(brisel::UpdateInfo::info());
          break;
        case NRParamType::VylStatInfo:
          EXPECT_NE(sample::textBoundOf(param.paraName), nullptr);
          expectRecordTextsBounded(brisel::VylStatInfo::info());
          break;
        case NRParamType::GpsInf:
          expectRecordTextsBounded(brisel::GpsInf::info());
          break;
        case NRParamType::LongList:
          EXPECT_NE(sample::listBoundOf(entry.functionName, param.paraName), nullptr);
          break;
        case NRParamType::ShareInfo:
          expectRecordTextsBounded(brisel::ShareInfo::info());
          break;
        case NRParamType::Int:
        case NRParamType::Short:
        case NRParamType::Byte:
        case NRParamType::Int64:
        case NRParamType::Long:
        case NRParamType::IntList:
          break;
        default:
          ADD_FAILURE() << "a request parameter of a kind the bounds do not read: " << param.paraType;
      }
    }
  }
  for (const auto& bound : sample::textBounds())
    if (bound.measure != sample::TextMeasure::Own) { EXPECT_GT(bound.limit, 0u) << bound.name; }
  for (const auto& bound : sample::listBounds()) EXPECT_GT(bound.limit, 0u) << bound.command << "." << bound.name;
}

// The place of a post is bounded (512 bytes, the address and the place name
// as the client sends them together; a place name alone 256); a post at the
// bound is kept with its place, one byte past it is refused and nothing of
// it is listed, anonymous banner answers included.
TEST_F(ServiceBoundsTest, ThePlaceOfAPostIsBoundedAtItsEdge) {
  const std::string sid = signIn("xiaoyu");
  ASSERT_FALSE(sid.empty());
  const std::string atBound = "北京市东城区" + std::string(512 - 18, 'a');
  ASSERT_EQ(atBound.size(), 512u);
  const Answer kept = post(sid, "在这里", 39915000, 116404000, atBound);
  ASSERT_EQ(kept.ret(), 0);
  const auto m = message(sid, kept.body->int64("msgId").value_or(0));
  ASSERT_TRUE(m);
  EXPECT_EQ(m->gpsInfo.address, atBound);

  EXPECT_EQ(post(sid, "太远了", 39915000, 116404000, atBound + "b").ret(), -413);
  EXPECT_EQ(post(sid, "太远了", 39915000, 116404000, std::string(7 << 20, 'x')).ret(), -413);
  EXPECT_EQ(post(sid, "名字", 39915000, 116404000, "北京市", std::string(256, 'p')).ret(), 0);
  EXPECT_EQ(post(sid, "名字", 39915000, 116404000, "北京市", std::string(257, 'p')).ret(), -413);

  // What anyone may fetch without a session stays small: the hot spots
  // hold the newest located picture posts, the one at the bound among them.
  const RawReply banners = rawPost(port(), "/brisel_microblog/api", commandPacket("getBannerSetInfoById", CommandAttrs{}));
  EXPECT_EQ(banners.status, 200);
  EXPECT_LT(banners.body.size(), 64u * 1024u);
  const Answer hot = readAnswer(banners.body);
  ASSERT_TRUE(hot.body);
  const auto spots = hot.body->structList<brisel::BannerInfo>("bannerInfoSet").value_or(std::vector<brisel::BannerInfo>{});
  EXPECT_TRUE(std::any_of(spots.begin(), spots.end(),
                          [&](const brisel::BannerInfo& b) { return b.bannerName == atBound.substr(18); }));
}

// Positions off the globe are refused, the poles and the date line taken.
TEST_F(ServiceBoundsTest, PostsOffTheGlobeAreRefused) {
  const std::string sid = signIn("xiaoyu");
  ASSERT_FALSE(sid.empty());
  struct Case {
    std::int64_t lat;
    std::int64_t lon;
    std::int32_t ret;
  };
  const Case cases[] = {
      {90000000, 180000000, 0},   {-90000000, -180000000, 0}, {90000001, 0, -1},
      {-90000001, 1, -1},         {1, 180000001, -1},         {1, -180000001, -1},
      {1000000000000, 0, -1},     {std::numeric_limits<std::int64_t>::min(), 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.lat) + ", " + std::to_string(c.lon));
    EXPECT_EQ(post(sid, "位置", c.lat, c.lon).ret(), c.ret);
  }
  // The same check holds for the positions of the other commands.
  brisel::GpsInf off;
  off.latitude = 90000001;
  CommandAttrs follow;
  follow.set("accountId", "chenmo").set("followType", std::int8_t{0}).set("ownGpsInf", off);
  EXPECT_EQ(send("followUser", follow, sid).ret(), -1);
}

// Every text a client sends has a bound that fits what its user may write:
// at the bound the command goes on (whatever it answers then), one past it
// is refused as too long (-413) before anything is done with it.
TEST_F(ServiceBoundsTest, EveryTextAClientSendsIsBoundedAtItsEdge) {
  const std::string sid = signIn("xiaoyu");
  ASSERT_FALSE(sid.empty());
  struct Case {
    const char* label;
    const char* function;
    bool signedIn;
    std::function<void(CommandAttrs&, const std::string&)> fill;  // with the text under test
    std::string atBound;
    std::string past;
  };
  auto text = [](const char* name) {
    return [name](CommandAttrs& b, const std::string& t) { b.set(name, t); };
  };
  const std::vector<Case> cases = {
      {"a kept search word (140 words)", "keepSearchRecord", true,
       [](CommandAttrs& b, const std::string& t) { b.set("keyword", t).set("oprType", std::int8_t{0}); }, han(140),
       han(141)},
      {"a search word in letters", "searchMessage", true, text("keyword"), std::string(280, 'k'), std::string(281, 'k')},
      {"a topic name", "getTopicMsgList", true, text("topicName"), han(140), han(140) + "a"},
      {"an account asked for", "getAccount", true, text("accountId"), std::string(64, 'a'), std::string(65, 'a')},
      {"a private message's receiver", "postMsg", true,
       [](CommandAttrs& b, const std::string& t) {
         b.set("postType", std::int8_t{3}).set("content", "你好").set("relAccountId", t);
       },
       std::string(64, 'r'), std::string(65, 'r')},
      {"a picture address", "postMsg", true,
       [](CommandAttrs& b, const std::string& t) { b.set("content", "图").set("picURL", t); },
       "http://127.0.0.1/pic/" + std::string(1024 - 21, 'p'), "http://127.0.0.1/pic/" + std::string(1025 - 21, 'p')},
      {"a sign-in name", "login", false,
       [](CommandAttrs& b, const std::string& t) { b.set("un", t).set("pwd", kSeededDigest); },
       std::string(254, 'u'), std::string(255, 'u')},
      {"a client version, answered back", "checkForUpDate", false, text("ver"), std::string(64, '1'),
       std::string(65, '1')},
      {"a mobile number", "HMTMobileVerify", false, text("mobileNumber"), std::string(32, '1'), std::string(33, '1')},
      {"a page cursor", "getTopicMsgList", true,
       [](CommandAttrs& b, const std::string& t) {
         b.set("topicName", "读书笔记").set("navigation", std::int8_t{1}).set("pageRef", qor::Bytes(t.begin(), t.end()));
       },
       std::string(64, '9'), std::string(65, '9')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    CommandAttrs at, past;
    c.fill(at, c.atBound);
    c.fill(past, c.past);
    const Answer atAnswer = send(c.function, at, c.signedIn ? sid : std::string());
    ASSERT_TRUE(atAnswer.decoded);
    EXPECT_EQ(atAnswer.iRet(), 0);
    EXPECT_NE(atAnswer.ret(), -413);
    const Answer pastAnswer = send(c.function, past, c.signedIn ? sid : std::string());
    EXPECT_EQ(pastAnswer.ret(), -413);
  }
  // The kept search word at the bound is kept, the one past it is not.
  const auto words = send("getSearchRecord", CommandAttrs{}, sid).body->structList<brisel::KeptRecordInf>("keptRecordList");
  ASSERT_TRUE(words);
  EXPECT_TRUE(std::any_of(words->begin(), words->end(), [](const brisel::KeptRecordInf& k) { return k.keyword == han(140); }));
}

// A handler reads only the parameters its command declares, the ones the
// table bounds: a parameter sent besides them reaches no handler, however
// large. postMsg2 carries a picture's bytes, not an address; postMsg an
// address, not bytes.
TEST_F(ServiceBoundsTest, ParametersACommandDoesNotDeclareReachNoHandler) {
  const std::string sid = signIn("xiaoyu");
  ASSERT_FALSE(sid.empty());
  const std::string base = "http://127.0.0.1:" + std::to_string(port());
  auto cx = pf::gfx::BitmapContext::create(16, 16);
  cx->setFillColor(pf::gfx::Color::rgba(0.2, 0.5, 0.7));
  cx->fillRect(pf::gfx::Rect(0, 0, 16, 16));
  const auto png = pf::gfx::encodePNG(*cx->snapshot());
  ASSERT_TRUE(png);
  struct Case {
    const char* label;
    const char* function;
    std::function<void(CommandAttrs&)> besides;
  };
  const Case cases[] = {
      {"an address of 2 MiB beside postMsg2", "postMsg2",
       [&](CommandAttrs& b) { b.set("picURL", base + "/pic/up/" + std::string(2 * 1024 * 1024, 'a')); }},
      {"a picture's bytes beside postMsg", "postMsg",
       [&](CommandAttrs& b) { b.set("picData", qor::Bytes(png->begin(), png->end())); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    CommandAttrs body;
    body.set("postType", std::int8_t{0}).set("content", "只有文字");
    c.besides(body);
    const Answer a = send(c.function, body, sid);
    ASSERT_EQ(a.ret(), 0);
    const auto kept = message(sid, a.body->int64("msgId").value_or(0));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->content, "只有文字");
    EXPECT_TRUE(kept->imageUrls.empty()) << kept->imageUrls.front().substr(0, 80);
  }
}

// The one reading of the parameters: a declared name reads, any other is the
// handler's fault, never a value.
TEST(SampleDeclaredParams, ReadingANameTheCommandDoesNotDeclareThrows) {
  const NRCommandEntry* entry = NRCommandSchema::shared().find("postMsg2");
  ASSERT_NE(entry, nullptr);
  CommandAttrs attrs;
  attrs.set("content", "字").set("picURL", "http://127.0.0.1/pic/up/a");
  const sample::DeclaredParams body(*entry, attrs);
  EXPECT_EQ(body.string("content"), "字");
  EXPECT_FALSE(body.has("relMsgId"));
  EXPECT_TRUE(body.declares("picData"));
  EXPECT_FALSE(body.declares("picURL"));
  EXPECT_THROW(body.string("picURL"), sample::UndeclaredParameter);
  EXPECT_THROW(body.has("wqId"), sample::UndeclaredParameter);
}

// Every text a client sends is well-formed UTF-8 without NUL, checked by the
// table that bounds it: a post, a comment, a topic made or searched, a place
// and a kept search word of other bytes are refused as bad parameters;
// characters of every plane are taken.
TEST_F(ServiceBoundsTest, TextsThatAreNotUtf8OrHoldANulAreRefused) {
  const std::string sid = signIn("xiaoyu");
  ASSERT_FALSE(sid.empty());
  auto post = [](const std::string& t) {
    return [t](CommandAttrs& b) { b.set("postType", std::int8_t{0}).set("content", t); };
  };
  brisel::GpsInf badPlace;
  badPlace.latitude = 39915000;
  badPlace.longitude = 116404000;
  badPlace.address = "北京\xFF";
  struct Refused {
    const char* label;
    const char* function;
    std::function<void(CommandAttrs&)> fill;
  };
  const Refused refused[] = {
      {"a post of bytes that are not UTF-8", "postMsg", post("#r9bad\xFF\xFEx#")},
      {"a post holding a NUL", "postMsg", post(std::string("#r9nul\0z#", 9))},
      {"an overlong slash", "postMsg", post("a\xC0\xAF" "b")},
      {"a lone surrogate", "postMsg", post("a\xED\xA0\x80" "b")},
      {"a comment cut inside a character", "comment",
       [](CommandAttrs& b) { b.set("content", "好\xE5\xA5").set("messageId", std::int64_t{1}); }},
      {"a topic subscribed by name", "keepTopic",
       [](CommandAttrs& b) { b.set("topicName", "r9bad\xFF\xFEx").set("keepType", std::int8_t{0}); }},
      {"a topic searched", "searchTopic", [](CommandAttrs& b) { b.set("keyword", "r9bad\xFF"); }},
      {"the place of a post", "postMsg",
       [&](CommandAttrs& b) { b.set("postType", std::int8_t{0}).set("content", "这里").set("gpsinf", badPlace); }},
      {"a kept search word", "keepSearchRecord",
       [](CommandAttrs& b) { b.set("keyword", std::string("小\0雨", 7)).set("oprType", std::int8_t{0}); }},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.label);
    CommandAttrs body;
    c.fill(body);
    const Answer a = send(c.function, body, sid);
    ASSERT_TRUE(a.decoded);
    EXPECT_EQ(a.ret(), -1);
    EXPECT_NE(a.body->string("errorstring").value_or("").find("UTF-8"), std::string::npos);
    EXPECT_FALSE(a.body->has("msgId"));
  }
  // Nothing of them was kept: no topic of those bytes is listed.
  const auto topics = send("searchTopic", CommandAttrs().set("keyword", "r9"), sid).body;
  ASSERT_TRUE(topics);
  EXPECT_EQ(topics->int32("tNum").value_or(-1), 0);
  // Characters of every plane, and line breaks in a post, are text.
  for (const std::string& text : {std::string("好的 \xF0\x9F\x98\x80 \xC2\xA9"), std::string("第一行\n第二行")}) {
    const Answer a = send("postMsg", CommandAttrs().set("postType", std::int8_t{0}).set("content", text), sid);
    ASSERT_EQ(a.ret(), 0) << text;
    EXPECT_EQ(message(sid, a.body->int64("msgId").value_or(0))->content, text);
  }
}

// The texts inside the records a client sends go through the same check,
// every text field of every record: a statistics report with odd bytes in
// any of its texts keeps no report file, and the unread poll's version
// record with odd bytes is refused; the same records with clean texts are
// taken (the report's raw crash log, a buffer, may hold any bytes).
TEST_F(ServiceBoundsTest, EveryTextOfEveryRecordIsCheckedAsUtf8WithoutNul) {
  const std::string sid = signIn("xiaoyu");
  ASSERT_FALSE(sid.empty());
  const fs::path reports = dir_ / "data" / "reports";
  auto reportFiles = [&] {
    std::size_t n = 0;
    if (fs::exists(reports))
      for (const auto& e : fs::directory_iterator(reports)) n += e.is_regular_file() ? 1 : 0;
    return n;
  };
  const std::string odd[] = {"bad\xFF\xFE", std::string("nul\0byte", 8)};
  for (const qor::FieldInfo& field : brisel::VylStatInfo::info().fields) {
    if (field.kind != qor::FieldKind::String) continue;
    for (const std::string& text : odd) {
      SCOPED_TRACE(std::string("report ") + field.name + (text.find('\0') != std::string::npos ? " with a NUL" : " not UTF-8"));
      brisel::VylStatInfo info;
      info.uuid = "build-1";
      field.value<std::string>(&info) = text;
      CommandAttrs body;
      body.set("type", std::int8_t{3}).set("vylData", info);
      const Answer a = send("vylStatReport2", body);
      ASSERT_TRUE(a.decoded);
      EXPECT_EQ(a.ret(), -1);
      EXPECT_NE(a.body->string("errorstring").value_or("").find("UTF-8"), std::string::npos);
      EXPECT_EQ(reportFiles(), 0u);
    }
  }
  for (const qor::FieldInfo& field : brisel::UpdateInfo::info().fields) {
    for (const std::string& text : odd) {
      SCOPED_TRACE(std::string("version record ") + field.name);
      brisel::UpdateInfo version;
      version.ver = "1.0";
      field.value<std::string>(&version) = text;
      const Answer a = send("getLatestInfo", CommandAttrs().set("updateInfo", version), sid);
      ASSERT_TRUE(a.decoded);
      EXPECT_EQ(a.ret(), -1);
    }
  }
  // Clean texts pass; the crash log's own bytes are a buffer, not a text.
  brisel::VylStatInfo clean;
  clean.uuid = "build-1";
  clean.osVer = "平板;1.0";
  clean.callStack = "0 main\n1 start";
  clean.eventList = {0xFF, 0x00, 0xFE};
  CommandAttrs report;
  report.set("type", std::int8_t{3}).set("vylData", clean);
  EXPECT_EQ(send("vylStatReport2", report).ret(), 0);
  EXPECT_EQ(reportFiles(), 1u);
  brisel::UpdateInfo version;
  version.shortQUA = "PAD_1.0";
  version.lc = "平板";
  version.ver = "1.0";
  EXPECT_EQ(send("getLatestInfo", CommandAttrs().set("updateInfo", version), sid).ret(), 0);
}

// A record as a client could write it with one field more than the record
// has (a text under a tag the record does not define).
template <class Record>
struct WithUndefinedField {
  Record record;
  std::uint8_t tag = 0;
  std::string text;
  static std::string className() { return Record::className(); }
  void writeTo(qor::BixOutputStream& out) const {
    record.writeTo(out);
    out.writeString(text, tag);
  }
};

// A field the record does not have is refused as a parameter the service
// does not take (-413), never dropped unread: in a post's position, a
// follow's own position and the version record; the same records without
// it are taken.
TEST_F(ServiceBoundsTest, AFieldARecordDoesNotHaveIsRefused) {
  const std::string sid = signIn("xiaoyu");
  ASSERT_FALSE(sid.empty());
  brisel::GpsInf gps;
  gps.latitude = 39915000;
  gps.longitude = 116404000;
  gps.address = "北京市东城区";
  brisel::UpdateInfo version;
  version.ver = "1.0";
  const std::uint8_t pastGps = static_cast<std::uint8_t>(brisel::GpsInf::info().fields.back().tag + 1);
  const std::uint8_t pastVersion = static_cast<std::uint8_t>(brisel::UpdateInfo::info().fields.back().tag + 1);
  struct Case {
    const char* label;
    std::function<Answer(bool extra)> send;
  };
  const Case cases[] = {
      {"a post's position",
       [&](bool extra) {
         CommandAttrs body;
         body.set("postType", std::int8_t{0}).set("content", "位置");
         if (extra) body.set("gpsinf", WithUndefinedField<brisel::GpsInf>{gps, pastGps, "地点"});
         else body.set("gpsinf", gps);
         return send("postMsg", body, sid);
       }},
      {"a follow's own position",
       [&](bool extra) {
         CommandAttrs body;
         body.set("accountId", "chenmo").set("followType", std::int8_t{0});
         if (extra) body.set("ownGpsInf", WithUndefinedField<brisel::GpsInf>{gps, 15, "x"});
         else body.set("ownGpsInf", gps);
         return send("followUser", body, sid);
       }},
      {"the version record",
       [&](bool extra) {
         CommandAttrs body;
         if (extra) body.set("updateInfo", WithUndefinedField<brisel::UpdateInfo>{version, pastVersion, "1.0"});
         else body.set("updateInfo", version);
         return send("getLatestInfo", body, sid);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const Answer refused = c.send(true);
    ASSERT_TRUE(refused.decoded);
    EXPECT_EQ(refused.ret(), -413);
    EXPECT_NE(refused.body->string("errorstring").value_or("").find("不是本服务接受的参数"), std::string::npos);
    EXPECT_EQ(c.send(false).ret(), 0);
  }
}

// The bound of a post holds for what is stored: addresses count as the short
// links they become. A post whose short form is at the bound is kept as it
// is, one byte longer is refused though its own text is shorter.
TEST_F(ServiceBoundsTest, ThePostBoundHoldsForTheShortLinksStored) {
  const std::string sid = signIn("xiaoyu");
  ASSERT_FALSE(sid.empty());
  const std::string address = "http://a.cn/1";             // 13 bytes
  const std::string shortLink = "http://pelto.example/u1";  // 23 bytes: the first code of a new store
  auto textOf = [&](std::size_t shortSize) { return address + " " + std::string(shortSize - shortLink.size() - 1, 'x'); };
  const Answer kept = post(sid, textOf(8192), 39915000, 116404000);
  ASSERT_EQ(kept.ret(), 0);
  const auto m = message(sid, kept.body->int64("msgId").value_or(0));
  ASSERT_TRUE(m);
  EXPECT_EQ(m->content.size(), 8192u);
  EXPECT_EQ(m->content.rfind(shortLink + " ", 0), 0u);

  ASSERT_LT(textOf(8193).size(), 8192u);
  EXPECT_EQ(post(sid, textOf(8193), 39915000, 116404000).ret(), -413);
  // Many short addresses: each grows by ten bytes and more.
  std::string many;
  while (many.size() + 16 < 8192) many += "http://a.cn/" + std::to_string(many.size() % 1000) + " ";
  EXPECT_EQ(post(sid, many, 39915000, 116404000).ret(), -413);
  CommandAttrs comment;
  comment.set("messageId", kept.body->int64("msgId").value_or(0)).set("content", textOf(8193));
  EXPECT_EQ(send("comment", comment, sid).ret(), -413);
  CommandAttrs chat;
  chat.set("relAccountId", "chenmo").set("content", textOf(8193));
  EXPECT_EQ(send("postChatMsg", chat, sid).ret(), -413);
  // None of the refused ones left a link: the next address gets the next code.
  EXPECT_EQ(rawGet(port(), "/u2").status, 404);
}

// A refused command stores nothing: no short link of its addresses is kept
// (a code handed out later is the next in line).
TEST_F(ServiceBoundsTest, RefusedPostsKeepNoShortLinks) {
  const std::string sid = signIn("xiaoyu");
  ASSERT_FALSE(sid.empty());
  const std::string text = "看 http://refused.example/a";
  struct Refused {
    const char* label;
    const char* function;
    std::function<void(CommandAttrs&)> fill;
  };
  const std::vector<Refused> refused = {
      {"a private post to a missing account", "postMsg",
       [&](CommandAttrs& b) { b.set("postType", std::int8_t{3}).set("content", text).set("relAccountId", "nobody-here"); }},
      {"a repost of a missing message", "postMsg",
       [&](CommandAttrs& b) { b.set("postType", std::int8_t{2}).set("content", text).set("relMsgId", std::int64_t{999999}); }},
      {"a post with a bad picture", "postMsg2",
       [&](CommandAttrs& b) { b.set("content", text).set("picData", qor::Bytes{'h', 'e', 'l', 'l', 'o'}); }},
  };
  for (const auto& [label, function, fill] : refused) {
    SCOPED_TRACE(label);
    CommandAttrs body;
    fill(body);
    const Answer a = send(function, body, sid);
    ASSERT_TRUE(a.decoded);
    EXPECT_NE(a.ret(), 0);
  }
  CommandAttrs comment;
  comment.set("messageId", std::int64_t{999999}).set("content", text);
  EXPECT_EQ(send("comment", comment, sid).ret(), -404);
  CommandAttrs chat;
  chat.set("relAccountId", "nobody-here").set("content", text);
  EXPECT_EQ(send("postChatMsg", chat, sid).ret(), -404);
  EXPECT_EQ(rawGet(port(), "/u1").status, 404);

  // An accepted post takes the first code.
  CommandAttrs ok;
  ok.set("content", "好的 http://kept.example/b");
  const Answer a = send("postMsg", ok, sid);
  ASSERT_EQ(a.ret(), 0);
  EXPECT_EQ(message(sid, a.body->int64("msgId").value_or(0))->content, "好的 http://pelto.example/u1");
  std::string location;
  EXPECT_EQ(rawGet(port(), "/u1", nullptr, &location).status, 302);
  EXPECT_EQ(location, "http://kept.example/b");
}

// Page numbers far past the last page answer an empty page, computed
// without overflow (the service's log holds no runtime error): the
// surrounding users, the message search, an account's relations.
TEST_F(ServiceBoundsTest, PageNumbersPastTheEndAnswerEmptyPages) {
  const std::string sid = signIn("xiaoyu");
  ASSERT_FALSE(sid.empty());
  CommandAttrs first;
  first.set("pageNo", std::int32_t{0}).set("pageSize", std::int32_t{20});
  const Answer page0 = send("getSurroundingUserList", first, sid);
  ASSERT_EQ(page0.ret(), 0);
  const auto near =
      page0.body->structList<brisel::SimpleAccount>("surroundingUserList").value_or(std::vector<brisel::SimpleAccount>{});
  ASSERT_FALSE(near.empty());
  const std::int32_t total = page0.body->int32("total").value_or(-1);
  for (const std::int32_t number : {107374183, std::numeric_limits<std::int32_t>::max()}) {
    SCOPED_TRACE(number);
    CommandAttrs far;
    far.set("pageNo", number).set("pageSize", std::int32_t{20});
    const Answer a = send("getSurroundingUserList", far, sid);
    ASSERT_TRUE(a.decoded);
    ASSERT_EQ(a.ret(), 0);
    EXPECT_TRUE(a.body->structList<brisel::SimpleAccount>("surroundingUserList")
                    .value_or(std::vector<brisel::SimpleAccount>{})
                    .empty());
    EXPECT_EQ(a.body->int32("total").value_or(-1), total);
    EXPECT_EQ(a.body->int8("hasMore").value_or(-1), 0);

    CommandAttrs search;
    search.set("keyword", "的").set("pNo", number).set("pSize", std::int32_t{100});
    const Answer s = send("searchMessage", search, sid);
    ASSERT_EQ(s.ret(), 0);
    EXPECT_TRUE(s.body->structList<brisel::Msg>("msgList").value_or(std::vector<brisel::Msg>{}).empty());

    CommandAttrs relations;
    relations.set("type", std::int8_t{0}).set("pNo", number);
    const Answer r = send("userRelations", relations, sid);
    ASSERT_EQ(r.ret(), 0);
    EXPECT_GT(r.body->int32("tNum").value_or(0), 0);
    EXPECT_EQ(r.body->int8("hasNext").value_or(-1), 0);
  }
  EXPECT_EQ(serviceLog().find("runtime error"), std::string::npos) << serviceLog();
}

// What the service writes that holds sessions, password digests or what
// users sent (the store with its -wal and -shm, reports) is its owner's
// alone, the data folder too; files of an earlier run are set so on start.
TEST_F(ServiceBoundsTest, TheStoreAndReportsAreTheOwnersAlone) {
  const std::string sid = signIn("xiaoyu");
  ASSERT_FALSE(sid.empty());
  ASSERT_EQ(post(sid, "写一条", 39915000, 116404000).ret(), 0);
  CommandAttrs crash;
  crash.set("data", "crash report text");
  ASSERT_EQ(send("uploadCrashLog", crash, sid).ret(), 0);

  const fs::path data = dir_ / "data";
  auto modeOf = [](const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 07777u;
  };
  auto checkOwnerOnly = [&] {
    EXPECT_EQ(modeOf(data), 0700u);
    for (const char* name : {"sample.sqlite", "sample.sqlite-wal", "sample.sqlite-shm"}) {
      ASSERT_TRUE(fs::exists(data / name)) << name;
      EXPECT_EQ(modeOf(data / name), 0600u) << name;
    }
    EXPECT_EQ(modeOf(data / "reports"), 0700u);
    int reports = 0;
    for (const auto& entry : fs::directory_iterator(data / "reports")) {
      EXPECT_EQ(modeOf(entry.path()) & 077, 0u) << entry.path();
      ++reports;
    }
    EXPECT_GT(reports, 0);
  };
  checkOwnerOnly();

  // A folder of an earlier run, as the service made it before (the folders
  // 0755, the store 0644): set right on start.
  stop();
  fs::permissions(data, fs::perms(0755), fs::perm_options::replace);
  fs::permissions(data / "reports", fs::perms(0755), fs::perm_options::replace);
  fs::permissions(data / "sample.sqlite", fs::perms(0644), fs::perm_options::replace);
  // The -wal and -shm of a run that did not end cleanly stay beside the store.
  std::ofstream(data / "sample.sqlite-wal", std::ios::app).flush();
  std::ofstream(data / "sample.sqlite-shm", std::ios::app).flush();
  fs::permissions(data / "sample.sqlite-wal", fs::perms(0644), fs::perm_options::replace);
  fs::permissions(data / "sample.sqlite-shm", fs::perms(0644), fs::perm_options::replace);
  start();
  const std::string again = signIn("xiaoyu");
  ASSERT_FALSE(again.empty());
  ASSERT_EQ(post(again, "又一条", 39915000, 116404000).ret(), 0);
  ASSERT_EQ(send("uploadCrashLog", crash, again).ret(), 0);
  checkOwnerOnly();
}

}  // namespace
}  // namespace sample_test
