// The 27 wire structures: their field tables, reading, writing and the
// rules for missing and extra fields.

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "WireTestSupport.h"
#include "wire/AttrBundle.h"
#include "wire/BixException.h"
#include "wire/BixInputStream.h"
#include "wire/BixOutputStream.h"
#include "wire/Brisel.h"

using namespace qor;
using wiretest::AnyWriter;
using wiretest::hex;
using wiretest::hexOf;

namespace {

BixInputStream streamOver(const Bytes& b) { return BixInputStream(b.data(), static_cast<std::uint32_t>(b.size())); }

// Tags of the top-level fields of a bare run of fields.
std::vector<int> tagsOf(const Bytes& bytes) {
  BixInputStream in = streamOver(bytes);
  std::vector<int> tags;
  while (in.cursor() < in.length()) {
    BixHead head;
    in.skip(in.readHead(head));
    tags.push_back(head.tag);
    in.skipField(head.type);
  }
  return tags;
}

// Reads a T stored as a structure at tag 0; returns the error text or "".
template <class T>
std::string readInto(T& value, const Bytes& bytes) {
  BixInputStream in = streamOver(bytes);
  try {
    in.readStruct(value, 0, true);
  } catch (const BixDecodeException& e) {
    return e.what();
  }
  EXPECT_EQ(in.cursor(), bytes.size());
  return "";
}

using wiretest::sample;

template <class T>
Bytes asStructure(const T& value, const std::set<int>& omit = {}) {
  return AnyWriter().structure(T::info(), &value, 0, omit).bytes();
}

}  // namespace

TEST(Structures, FieldTablesMatchTheFormat) {
  struct Case {
    const StructInfo& (*info)();
    const char* fields;
  };
  const Case cases[] = {
      {&brisel::Msg::info,
       "1 int64 messageId R; 2 int32 time R; 3 string author R; 4 char status R; 5 char type R; "
       "6 char contentType R; 7 char source R; 8 char accessLevel R; 9 string content R; "
       "10 int64 rootId R; 11 string rootAuthor R; 12 int64 parentId R; "
       "13 string parentAuthor R; 14 list<string> forwardAuthor R; 15 short shortTag15 R; "
       "16 short replyDepth R; 17 list<string> imageUrls R; 18 list<string> videoUrls R; "
       "19 int32 extSource O; 20 int32 forwardTimes O; 21 list<Video> videoArray O; "
       "22 list<Audio> audioArray O; 23 struct<GpsInf> gpsInfo O; 24 int64 wallId O; "
       "25 int32 subCntType O; 26 list<PicInf> picInfList O; 27 int64 wqId O; "
       "28 struct<ShareInfo> shareInfo O; 29 int32 intTag29 O; 30 char byteTag30 O"
      },
      {&brisel::PrivateMsg::info,
       "1 struct<Msg> message R; 2 char msgBox R; 3 char readFlag R; 4 char byteTag4 O; "
       "5 string title O; 6 char type O; 7 char subType O; 8 int32 uuid O; 9 string action O"
      },
      {&brisel::SmpMsg::info,
       "1 int64 msgId R; 2 int32 time R; 3 string author R; 4 char status R; 5 char type R; "
       "6 char contentType R; 7 int32 extSource R; 8 string content R; 9 int32 forwards R; "
       "10 int64 rootId R; 11 int64 parentId R; 12 list<Video> videos O; "
       "13 struct<GpsInf> gpsinfs O; 14 int32 subCntType O; 15 list<PicInf> picUrls O; "
       "16 struct<ShareInfo> shareInfo O"
      },
      {&brisel::ShareInfo::info,
       "1 int32 tagNo R; 2 string shareAccId R; 3 int64 shareWallId R; 4 int64 shareMsgId O; "
       "5 int32 shareTime O; 6 int64 longTag6 O; 7 int64 longTag7 O; 8 int64 longTag8 O; "
       "9 string textTag9 O; 10 string textTag10 O; 11 int64 longTag11 O; 12 int64 longTag12 O; "
       "13 string textTag13 O; 14 string textTag14 O"
      },
      {&brisel::GpsInf::info,
       "1 int64 longitude R; 2 int64 latitude R; 3 int32 altitude R; 4 int64 poiId O; "
       "5 string mchtName R; 6 string address R"
      },
      {&brisel::PicInf::info,
       "1 string picUrl R; 2 int32 picSize R; 3 int32 picHeight R; 4 int32 picWidth R; "
       "5 int32 picXDPI R; 6 int32 picYDPI R"
      },
      {&brisel::Video::info,
       "1 string miniPicUrl R; 2 string realUrl R; 3 string playerUrl R; 4 string title R; "
       "5 string shortUrl R"
      },
      {&brisel::Audio::info,
       "1 int32 musicId R; 2 int32 musicSourceId R; 3 string url R; 4 string name R; "
       "5 string author R; 6 string source R; 7 string shortUrl R; 8 short audioTime O"
      },
      {&brisel::Account::info,
       "1 string accountId R; 2 string nickName R; 3 char isVIP R; 4 char isVerifyCharName R; "
       "5 char isForbbiden R; 6 char isBindMobile R; 7 char isAssistant R; 8 int32 gender R; "
       "9 string country R; 10 string province R; 11 string city R; 12 string district R; "
       "13 short birthYear R; 14 short birthMonth R; 15 short birthDay R; 16 short age R; "
       "17 string summary R; 18 string faceUrl R; 19 char isFollower R; 20 char isFollowing R; "
       "21 int32 followerAmount R; 22 int32 followingAmount R; 23 int32 postAmount R; "
       "24 string vipSummary O; 25 char isBlack O; 26 char isShield O; 27 int64 praiseNum O; "
       "28 list<string> historyHeadUrlList O; 29 struct<AccountExtra> accountExtra O; "
       "30 char bChatable O; 31 int32 clientType O; 32 char byteTag32 O; "
       "33 int32 photoSharedNum O"
      },
      {&brisel::AccountExtra::info,
       "1 string textTag1 R; 2 float floatTag2 R"
      },
      {&brisel::SimpleAccount::info,
       "1 string accountId R; 2 string nickName R; 3 char isVIP R; 4 char isForbbiden R; "
       "5 char gender R; 6 string faceUrl R; 7 char isFollower O; 8 char isFollowing O; "
       "9 int32 followerAmount O; 10 int32 followingAmount O; 11 int64 lastLocatedLatitude O; "
       "12 int64 lastLocatedLongitude O; 13 int64 lastLocatedTime O; 14 char isShield O; "
       "15 int64 praiseNum O; 16 int32 headPicNum O; 17 string textTag17 O; "
       "18 char byteTag18 O"
      },
      {&brisel::SmpAcc::info,
       "1 string accId R; 2 string nickName R; 3 char isVip R; 4 string faceUrl R"
      },
      {&brisel::PrivateUser::info,
       "1 struct<SimpleAccount> simpleAccount R; 2 int32 targetCount R; "
       "3 int32 targetUnreadCount R; 4 char type O"
      },
      {&brisel::Topic::info,
       "1 int64 topicId R; 2 string text R; 3 int32 time O; 4 int32 totalUser R; "
       "5 int32 totalMessage R; 6 string description O; 7 string imgUrl O; 8 char lbsSwitch O"
      },
      {&brisel::SmpTopic::info,
       "1 int64 topicId R; 2 string text R; 3 int32 totalMessage R; 4 list<PicInf> picList O"
      },
      {&brisel::Wall::info,
       "0 int64 wallId R; 1 int64 latitude R; 2 int64 longitude R; 3 int32 altitude R; "
       "4 int32 radius R; 5 int32 width R; 6 int32 length R; 7 int64 topicId R; "
       "8 string topicText R; 9 string regionId R; 10 int32 msgCount R; 11 string wallName R; "
       "12 string wallDesc R; 13 string imageUrl O; 14 int32 visitedCount O; 15 char type O; "
       "16 string address O; 17 int32 hot O; 18 int32 intTag18 O"
      },
      {&brisel::PoiInfo::info,
       "0 int64 poiId R; 1 string name R; 2 int32 type R; 3 string typeName R; "
       "4 string address R; 5 int32 districtCode R; 6 int32 lat R; 7 int32 lon R; "
       "8 int32 distance R; 9 int32 hotValue O"
      },
      {&brisel::Channel::info,
       "0 int32 channelId R; 1 string channelName R; 2 string summary R; "
       "3 list<string> iconUrl R; 4 char channelType O; 5 int32 parentChannelId O"
      },
      {&brisel::BannerInfo::info,
       "0 int64 bannerId R; 1 char linkType R; 2 string picUrl R; 3 string linkUrl R; "
       "4 int64 startTime R; 5 int64 endTime R; 6 int32 playTime R; 7 int32 secPlayInterTime R; "
       "8 int32 showNum R; 9 char clickMode O; 10 int64 bannerCodeId O; "
       "11 int64 bannerGroupId O; 12 int64 lbsAcceId O; 13 string bannerName O"
      },
      {&brisel::SplashScreenInfo::info,
       "0 int64 id R; 1 string picUrl R; 2 int64 beginTime R; 3 int64 endTime R"
      },
      {&brisel::GroupInf::info,
       "1 int64 groupId R; 2 char groupType R; 3 string groupName R"
      },
      {&brisel::KeptRecordInf::info,
       "1 string keyword R; 2 int32 updtime R"
      },
      {&brisel::WQSmpInf::info,
       "0 int64 wqId R; 1 string wqName R; 2 int32 wqNewMsgNo R; 3 string wqIconUrl R; "
       "4 char wqType R"
      },
      {&brisel::WQDtl::info,
       "0 int64 wqId R; 1 char wqType R; 2 string wqName R; 3 int32 wqNumber R; "
       "4 int32 wqMsgTotal R; 5 string wqIconUrl R; 6 string wqIntro R; 7 string wqPublic R; "
       "8 list<string> wqLabelList R; 9 int64 wqCreateTime R; 10 string wqFounder R; "
       "11 list<string> wqManagerList R"
      },
      {&brisel::VylCfgInfo::info,
       "0 char type R; 1 int32 fileSize R; 2 char tryNum R; 3 char netSwitch R; "
       "4 int32 callInter R; 5 int32 reportSwitch R"
      },
      {&brisel::VylStatInfo::info,
       "0 string uuid O; 1 string exceptionType O; 2 string exceptionAddress O; "
       "3 int64 crashTime O; 4 string threadName O; 5 string callStack O; 6 string causeBy O; "
       "7 bytes eventList O; 8 string osVer O; 9 string productId O; 10 int32 intTag10 O"
      },
      {&brisel::UpdateInfo::info,
       "0 string shortQUA O; 1 string lc O; 2 string ver O"
      },
  };
  std::set<std::string> names;
  for (const auto& c : cases) {
    const StructInfo& info = c.info();
    names.insert(info.name);
    EXPECT_EQ(wiretest::signature(info), c.fields) << info.name;
  }
  EXPECT_EQ(names.size(), 27u);
}

TEST(Structures, ClassNames) {
  struct Case {
    const StructInfo& (*info)();
    const char* className;
  };
  const Case cases[] = {
      {&brisel::Msg::info, "brisel.Msg"}, {&brisel::PrivateMsg::info, "brisel.PrivateMsg"},
      {&brisel::SmpMsg::info, "brisel.SmpMsg"}, {&brisel::ShareInfo::info, "brisel.ShareInfo"},
      {&brisel::GpsInf::info, "brisel.GpsInf"}, {&brisel::Account::info, "brisel.Account"},
      {&brisel::SimpleAccount::info, "brisel.SimpleAccount"}, {&brisel::SmpAcc::info, "brisel.SmpAcc"},
      {&brisel::PrivateUser::info, "brisel.PrivateUser"}, {&brisel::Topic::info, "brisel.Topic"},
      {&brisel::SmpTopic::info, "brisel.SmpTopic"}, {&brisel::Wall::info, "brisel.Wall"},
      {&brisel::PoiInfo::info, "brisel.PoiInfo"}, {&brisel::Channel::info, "brisel.Channel"},
      {&brisel::BannerInfo::info, "brisel.BannerInfo"},
      {&brisel::SplashScreenInfo::info, "brisel.SplashScreenInfo"},
      {&brisel::GroupInf::info, "brisel.GroupInf"}, {&brisel::KeptRecordInf::info, "brisel.KeptRecordInf"},
      {&brisel::WQSmpInf::info, "brisel.WQSmpInf"}, {&brisel::WQDtl::info, "brisel.WQDtl"},
      {&brisel::VylCfgInfo::info, "brisel.VylCfgInfo"}, {&brisel::VylStatInfo::info, "brisel.VylStatInfo"},
      {&brisel::UpdateInfo::info, "brisel.UpdateInfo"},
      {&brisel::PicInf::info, nullptr}, {&brisel::Video::info, nullptr},
      {&brisel::Audio::info, nullptr}, {&brisel::AccountExtra::info, nullptr},
  };
  for (const auto& c : cases) {
    const StructInfo& info = c.info();
    if (c.className) {
      EXPECT_STREQ(info.className, c.className) << info.name;
    } else {
      EXPECT_EQ(info.className, nullptr) << info.name;
    }
  }
  EXPECT_EQ(brisel::Msg::className(), "brisel.Msg");
  EXPECT_EQ(brisel::UpdateInfo::className(), "brisel.UpdateInfo");
  EXPECT_EQ(brisel::SplashScreenInfo::className(), "brisel.SplashScreenInfo");
}

// What can be read and what can be written is fixed at compile time.
static_assert(!BixReadable<brisel::UpdateInfo>);
static_assert(BixWritable<brisel::UpdateInfo> && BixWritable<brisel::Wall> && BixWritable<brisel::GpsInf>);
static_assert(!BixWritable<brisel::Msg> && !BixWritable<brisel::Account> && !BixWritable<brisel::PicInf>);

namespace {

template <class T>
void expectReadBack() {
  const T original = sample<T>();
  T back;
  EXPECT_EQ(readInto(back, asStructure(original)), "") << T::info().name;
  EXPECT_TRUE(back == original) << T::info().name;
  // In a list, each element starts from the defaults.
  std::vector<T> list;
  const std::vector<T> two = {original, T{}};
  const Bytes bytes = AnyWriter().list(T::info(), &two, 0).bytes();
  BixInputStream in = streamOver(bytes);
  in.readList(list, 0, true);
  EXPECT_TRUE(list == two) << T::info().name;
}

template <class... T>
void expectAllReadBack() {
  (expectReadBack<T>(), ...);
}

template <class T>
void expectWrittenAsDescribed() {
  const T original = sample<T>(2);
  BixOutputStream out;
  original.writeTo(out);
  const Bytes written = wiretest::bytesOf(out);
  EXPECT_EQ(hexOf(written), hexOf(AnyWriter().fields(T::info(), &original).bytes())) << T::info().name;
  std::vector<int> tags;
  for (const FieldInfo& f : T::info().fields) tags.push_back(f.tag);
  EXPECT_EQ(tagsOf(written), tags) << T::info().name;
  if constexpr (BixReadable<T>) {
    Bytes framed = {0x0A};
    framed.insert(framed.end(), written.begin(), written.end());
    framed.push_back(0x0B);
    T back;
    EXPECT_EQ(readInto(back, framed), "") << T::info().name;
    EXPECT_TRUE(back == original) << T::info().name;
  }
  // And the container files it under its class name and reads it back.
  AttrBundle bundle;
  bundle.put("v", original);
  EXPECT_EQ(bundle.attributes().at("v").begin()->first, T::className());
}

template <class... T>
void expectAllWritten() {
  (expectWrittenAsDescribed<T>(), ...);
}

}  // namespace

TEST(Structures, EveryReadStructureReadsBackWhatWasWritten) {
  using namespace brisel;
  expectAllReadBack<Msg, PrivateMsg, SmpMsg, ShareInfo, GpsInf, PicInf, Video, Audio, Account,
                    AccountExtra, SimpleAccount, SmpAcc, PrivateUser, Topic, SmpTopic, Wall, PoiInfo,
                    Channel, BannerInfo, SplashScreenInfo, GroupInf, KeptRecordInf, WQSmpInf, WQDtl,
                    VylCfgInfo, VylStatInfo>();
}

TEST(Structures, TheTenWrittenStructuresWriteEveryFieldInTagOrder) {
  using namespace brisel;
  expectAllWritten<ShareInfo, GpsInf, Topic, Wall, PoiInfo, Channel, BannerInfo, SplashScreenInfo,
                   VylStatInfo, UpdateInfo>();
}

TEST(Structures, DefaultsAreWrittenInFull) {
  struct Case {
    const char* what;
    Bytes written;
    const char* bytes;
  };
  auto write = [](const auto& value) {
    BixOutputStream out;
    value.writeTo(out);
    return wiretest::bytesOf(out);
  };
  brisel::ShareInfo share;
  share.tagNo = 3;
  share.shareAccId = "a";
  share.shareWallId = 4;
  share.shareMsgId = 5;
  share.shareTime = 6;
  const Case cases[] = {
      {"position", write(brisel::GpsInf{}), "1C 2C 3C 4C 56 00 66 00"},
      {"report", write(brisel::VylStatInfo{}), "06 00 16 00 26 00 3C 46 00 56 00 66 00 7D 00 0C 86 00 96 00 AC"},
      {"update info", write(brisel::UpdateInfo{}), "06 00 16 00 26 00"},
      {"channel", write(brisel::Channel{}), "0C 16 00 26 00 39 0C 4C 5C"},
      {"share info", write(share),
       "10 03 26 01 61 30 04 40 05 50 06 6C 7C 8C 96 00 A6 00 BC CC D6 00 E6 00"},
  };
  for (const auto& c : cases) EXPECT_EQ(hexOf(c.written), hexOf(hex(c.bytes))) << c.what;

  brisel::GpsInf position;
  position.poiId = 9;
  EXPECT_EQ(readInto(position, hex("0A 1C 2C 3C 4C 56 00 66 00 0B")), "");
  EXPECT_EQ(position, brisel::GpsInf{});
  brisel::Channel channel;
  channel.iconUrl = {"stale"};
  EXPECT_EQ(readInto(channel, hex("0A 0C 16 00 26 00 39 0C 4C 5C 0B")), "");
  EXPECT_TRUE(channel.iconUrl.empty());
  brisel::VylStatInfo report;
  EXPECT_EQ(readInto(report, hex("0A 0B")), "");
  EXPECT_EQ(report, brisel::VylStatInfo{});
}

TEST(Structures, MissingFieldsFollowTheReaderFlags) {
  struct Case {
    const char* what;
    std::string error;
    const char* expected;
  };
  auto without = [](auto value, std::set<int> omit) {
    decltype(value) back;
    return readInto(back, asStructure(value, omit));
  };
  const Case cases[] = {
      {"message with tags 1 to 18 only",
       without(sample<brisel::Msg>(), {19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30}), ""},
      {"message without the ignored tag 15", without(sample<brisel::Msg>(), {15}),
       "require field not exist, tag: 15"},
      {"position without its poi id", without(sample<brisel::GpsInf>(), {4}), ""},
      {"position without its name", without(sample<brisel::GpsInf>(), {5}), "require field not exist, tag: 5"},
      {"position without its address", without(sample<brisel::GpsInf>(), {6}), "require field not exist, tag: 6"},
      {"private message without its message", without(sample<brisel::PrivateMsg>(), {1}),
       "require field not exist, tag: 1"},
      {"account without tags 24 to 33",
       without(sample<brisel::Account>(), {24, 25, 26, 27, 28, 29, 30, 31, 32, 33}), ""},
      {"topic without its time", without(sample<brisel::Topic>(), {3}), ""},
      {"topic without its user count", without(sample<brisel::Topic>(), {4}), "require field not exist, tag: 4"},
      {"micro-group details without the founder", without(sample<brisel::WQDtl>(), {10}),
       "require field not exist, tag: 10"},
      {"report configuration without the switch", without(sample<brisel::VylCfgInfo>(), {5}),
       "require field not exist, tag: 5"},
      {"wall without optional tags", without(sample<brisel::Wall>(), {13, 14, 15, 16, 17, 18}), ""},
      {"wall without its description", without(sample<brisel::Wall>(), {12}), "require field not exist, tag: 12"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.error, c.expected) << c.what;

  // Absent optional fields keep their defaults.
  brisel::Msg message;
  readInto(message, asStructure(sample<brisel::Msg>(), {19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30}));
  EXPECT_EQ(message.extSource, 0);
  EXPECT_EQ(message.forwardTimes, 0);
  EXPECT_EQ(message.wallId, 0);
  EXPECT_EQ(message.wqId, 0);
  EXPECT_TRUE(message.videoArray.empty() && message.audioArray.empty() && message.picInfList.empty());
  EXPECT_EQ(message.gpsInfo, brisel::GpsInf{});
  EXPECT_EQ(message.shareInfo, brisel::ShareInfo{});
  EXPECT_EQ(message.messageId, sample<brisel::Msg>().messageId);
  brisel::Account account;
  readInto(account, asStructure(sample<brisel::Account>(), {24, 25, 26, 27, 28, 29, 30, 31, 32, 33}));
  EXPECT_EQ(account.praiseNum, 0);
  EXPECT_TRUE(account.historyHeadUrlList.empty());
  EXPECT_EQ(account.clientType, 0);
  brisel::Topic topic;
  readInto(topic, asStructure(sample<brisel::Topic>(), {3}));
  EXPECT_EQ(topic.time, 0);
  EXPECT_EQ(topic.totalUser, sample<brisel::Topic>().totalUser);
}

TEST(Structures, ABadNestedFieldFailsTheWholeStructure) {
  const brisel::Msg message = sample<brisel::Msg>();
  struct Case {
    const char* what;
    Bytes bytes;
    const char* error;
  };
  auto privateMsgWith = [&](std::set<int> omitInMessage) {
    const brisel::PrivateMsg pm = sample<brisel::PrivateMsg>();
    AnyWriter w;
    w.stream().writeHead(kBixStructBegin, 0);
    w.structure(brisel::Msg::info(), &message, 1, omitInMessage);
    w.fields(brisel::PrivateMsg::info(), &pm, {1});
    w.stream().writeHead(kBixStructEnd, 0);
    return w.bytes();
  };
  auto messageWithPicture = [&](std::set<int> omitInPicture) {
    const brisel::PicInf picture = sample<brisel::PicInf>();
    AnyWriter w;
    w.stream().writeHead(kBixStructBegin, 0);
    w.fields(brisel::Msg::info(), &message, {26, 27, 28, 29, 30});
    w.stream().writeHead(kBixList, 26);
    w.stream().writeInt32(1, 0);
    w.structure(brisel::PicInf::info(), &picture, 0, omitInPicture);
    w.stream().writeHead(kBixStructEnd, 0);
    return w.bytes();
  };
  auto smpMsgWithShare = [&](std::set<int> omitInShare) {
    const brisel::SmpMsg smp = sample<brisel::SmpMsg>();
    AnyWriter w;
    w.stream().writeHead(kBixStructBegin, 0);
    w.fields(brisel::SmpMsg::info(), &smp, {16});
    w.structure(brisel::ShareInfo::info(), &smp.shareInfo, 16, omitInShare);
    w.stream().writeHead(kBixStructEnd, 0);
    return w.bytes();
  };
  auto accountWithExtra = [&](std::set<int> omitInExtra) {
    const brisel::Account account = sample<brisel::Account>();
    AnyWriter w;
    w.stream().writeHead(kBixStructBegin, 0);
    w.fields(brisel::Account::info(), &account, {29, 30, 31, 32, 33});
    w.structure(brisel::AccountExtra::info(), &account.accountExtra, 29, omitInExtra);
    w.stream().writeHead(kBixStructEnd, 0);
    return w.bytes();
  };
  auto privateUserWith = [&](std::set<int> omitInAccount) {
    const brisel::PrivateUser user = sample<brisel::PrivateUser>();
    AnyWriter w;
    w.stream().writeHead(kBixStructBegin, 0);
    w.structure(brisel::SimpleAccount::info(), &user.simpleAccount, 1, omitInAccount);
    w.fields(brisel::PrivateUser::info(), &user, {1});
    w.stream().writeHead(kBixStructEnd, 0);
    return w.bytes();
  };
  const Case cases[] = {
      {"private message, whole", privateMsgWith({}), ""},
      {"private message whose message lacks its text", privateMsgWith({9}), "require field not exist, tag: 9"},
      {"message, whole picture", messageWithPicture({}), ""},
      {"message whose picture lacks tag 6", messageWithPicture({6}), "require field not exist, tag: 6"},
      {"album message, whole share info", smpMsgWithShare({}), ""},
      {"album message whose share info lacks tag 2", smpMsgWithShare({2}), "require field not exist, tag: 2"},
      {"account, whole extra", accountWithExtra({}), ""},
      {"account whose extra lacks its float", accountWithExtra({2}), "require field not exist, tag: 2"},
      {"private user, whole account", privateUserWith({}), ""},
      {"private user whose account lacks tag 6", privateUserWith({6}), "require field not exist, tag: 6"},
  };
  for (const auto& c : cases) {
    std::string error;
    if (std::string(c.what).rfind("private message", 0) == 0) {
      brisel::PrivateMsg v;
      error = readInto(v, c.bytes);
    } else if (std::string(c.what).rfind("message", 0) == 0) {
      brisel::Msg v;
      error = readInto(v, c.bytes);
    } else if (std::string(c.what).rfind("album", 0) == 0) {
      brisel::SmpMsg v;
      error = readInto(v, c.bytes);
      if (error.empty()) {
        EXPECT_EQ(v.shareInfo, sample<brisel::SmpMsg>().shareInfo);
      }
    } else if (std::string(c.what).rfind("account", 0) == 0) {
      brisel::Account v;
      error = readInto(v, c.bytes);
    } else {
      brisel::PrivateUser v;
      error = readInto(v, c.bytes);
    }
    EXPECT_EQ(error, c.error) << c.what;
  }
}

TEST(Structures, IgnoredFieldsAreStillVerified) {
  // byteTag30 of a message carried as a string.
  AnyWriter w;
  const brisel::Msg message = sample<brisel::Msg>();
  w.stream().writeHead(kBixStructBegin, 0);
  w.fields(brisel::Msg::info(), &message, {30});
  w.stream().writeString("x", 30);
  w.stream().writeHead(kBixStructEnd, 0);
  brisel::Msg back;
  EXPECT_EQ(readInto(back, w.bytes()), "read 'Char' type mismatch, tag: 30, get type: 6.");
}

TEST(Structures, LaterTagsFromANewerPeerArePassedOver) {
  const brisel::Wall wall = sample<brisel::Wall>();
  AnyWriter w;
  w.stream().writeHead(kBixStructBegin, 0);
  w.fields(brisel::Wall::info(), &wall);
  w.stream().writeString("new", 19);
  w.stream().writeStringList({"a", "b"}, 40);
  w.stream().writeHead(kBixStructBegin, 200);
  w.stream().writeInt64(5, 1);
  w.stream().writeHead(kBixStructEnd, 0);
  w.stream().writeHead(kBixStructEnd, 0);
  w.stream().writeChar(7, 1);  // a field after the structure
  const Bytes bytes = w.bytes();
  BixInputStream in = streamOver(bytes);
  brisel::Wall back;
  in.readStruct(back, 0, true);
  EXPECT_EQ(back, wall);
  std::int8_t after = 0;
  in.readChar(after, 1, true);
  EXPECT_EQ(after, 7);
}
