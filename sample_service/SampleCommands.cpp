#include "SampleCommands.h"

#include <openssl/rand.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <set>
#include <type_traits>

#include "SampleAccountCommands.h"
#include "SamplePictures.h"
#include "SampleSeed.h"
#include "SampleStore.h"
#include "loopback/StructWriter.h"
#include "protocol/NRCommandSchema.h"
#include "protocol/NRParamType.h"
#include "wire/BixInputStream.h"
#include "wire/Brisel.h"

namespace sample {

namespace {

using nrloop::AnswerPacket;
using nrloop::CommandAttrs;
using nrloop::CommandRecord;
using nrloop::CommandReply;

// Commands that need no session: signing in, and what a client asks before it.
const std::set<std::string, std::less<>> kOpenCommands = {
    "login", "verifyCode", "HMTRegister", "HMTMobileVerify", "HMTMobileCheckVerify", "HMTResetPassword",
    "checkForUpDate", "getInitInfo", "getCfgLatestInfo", "getVylCfgInfo", "vylStatReport2", "uploadCrashLog",
    "uploadUserLog", "getBannerSetInfoById"};

template <class T>
void putList(AnswerPacket& answer, const std::string& name, const std::vector<T>& list) {
  qor::AttrMap map = answer.body().map();
  map[name]["list<" + T::className() + ">"] = nrloop::StructWriter().list(T::info(), &list, 0).bytes();
  answer.body() = CommandAttrs(std::move(map));
}

template <class T>
void putStruct(AnswerPacket& answer, const std::string& name, const T& value) {
  qor::AttrMap map = answer.body().map();
  map[name][T::className()] = nrloop::StructWriter().structure(T::info(), &value, 0).bytes();
  answer.body() = CommandAttrs(std::move(map));
}

// "list<int64>" parameters; ids of this service fit 32 bits, whose form the
// 64-bit writer uses for them.
std::optional<std::vector<std::int64_t>> idList(const CommandAttrs& body, const std::string& name) {
  auto it = body.map().find(name);
  if (it == body.map().end()) return std::nullopt;
  auto bytes = it->second.find("list<int64>");
  if (bytes == it->second.end()) return std::nullopt;
  try {
    qor::BixInputStream in(bytes->second.data(), static_cast<std::uint32_t>(bytes->second.size()));
    std::vector<std::int32_t> ids;
    in.readList(ids, 0, true);
    return std::vector<std::int64_t>(ids.begin(), ids.end());
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// A 64-bit parameter, absent when the client left it unset.
std::optional<std::int64_t> id64(const CommandAttrs& body, const std::string& name) {
  auto v = body.int64(name);
  if (!v || *v == std::numeric_limits<std::int64_t>::max() || *v == 0) return std::nullopt;
  return v;
}

int pageSize(const CommandAttrs& body, const char* name = "pageSize") {
  auto v = body.int32(name);
  if (!v || *v <= 0 || *v > 100) return 20;
  return *v;
}

std::string randomToken() {
  unsigned char bytes[16];
  if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("no random bytes");
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    out += hex[b >> 4];
    out += hex[b & 15];
  }
  return out;
}

bool sameText(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return std::tolower(x) == std::tolower(y); });
}

// Account ids mentioned in a text ("@id").
std::vector<std::string> mentions(const std::string& text) {
  std::vector<std::string> out;
  for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + 1)) {
    std::size_t end = at + 1;
    while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_')) ++end;
    if (end > at + 1) out.push_back(text.substr(at + 1, end - at - 1));
  }
  return out;
}

AnswerPacket failure(std::int32_t ret, const std::string& text) {
  AnswerPacket answer;
  answer.ret(ret).errorstring(text);
  return answer;
}

AnswerPacket envelopeError(std::int32_t iRet) {
  AnswerPacket answer;
  answer.iRet(iRet).withoutBody();
  return answer;
}

// What a page answer carries; the parameters of the command's answer are
// filled from it by their types.
struct PageData {
  std::vector<MessageRow> messages;
  std::vector<AccountRow> users;
  std::vector<NamedRow> topics, channels, groups, banners;
  std::optional<bool> hasNext;
  std::optional<int> total;
};

}  // namespace

struct Builder {
  SampleStore& store;
  std::string base;
  std::string viewer;  // the signed-in account; relation flags are seen from it

  // Relation flags and counts of an account, seen from the viewer.
  struct Relation {
    std::int8_t isFollower = 0;   // it follows the viewer
    std::int8_t isFollowing = 0;  // the viewer follows it
    std::int32_t followers = 0, following = 0;
  };
  Relation relation(const AccountRow& a) const {
    Relation r;
    if (!viewer.empty() && !sameText(viewer, a.id)) {
      r.isFollower = store.follows(a.id, viewer) ? 1 : 0;
      r.isFollowing = store.follows(viewer, a.id) ? 1 : 0;
    }
    r.followers = store.countFollowers(a.id);
    r.following = store.countFollowing(a.id);
    return r;
  }

  std::string pictureUrl(const std::string& name) const {
    if (name.rfind("http://", 0) == 0 || name.rfind("https://", 0) == 0) return name;
    return base + "/pic/" + name;
  }

  brisel::SimpleAccount simple(const AccountRow& a) const {
    brisel::SimpleAccount s;
    s.accountId = a.id;
    s.nickName = a.nick;
    s.isVIP = static_cast<std::int8_t>(a.vip);
    s.gender = static_cast<std::int8_t>(a.gender);
    s.faceUrl = pictureUrl("head/" + a.id);
    const Relation r = relation(a);
    s.isFollower = r.isFollower;
    s.isFollowing = r.isFollowing;
    s.followerAmount = r.followers;
    s.followingAmount = r.following;
    s.lastLocatedLatitude = a.lat;
    s.lastLocatedLongitude = a.lon;
    s.lastLocatedTime = kSeedNewestTime;
    s.praiseNum = store.countMarkedBy("praises", a.id);
    return s;
  }

  brisel::Account full(const AccountRow& a) const {
    brisel::Account s;
    s.accountId = a.id;
    s.nickName = a.nick;
    s.isVIP = static_cast<std::int8_t>(a.vip);
    s.gender = a.gender;
    s.country = "中国";
    s.city = a.city;
    s.summary = a.summary;
    s.faceUrl = pictureUrl("head/" + a.id);
    const Relation r = relation(a);
    s.isFollower = r.isFollower;
    s.isFollowing = r.isFollowing;
    s.followerAmount = r.followers;
    s.followingAmount = r.following;
    s.postAmount = store.countMessages(a.id);
    s.praiseNum = store.countMarkedBy("praises", a.id);
    if (!viewer.empty()) s.isBlack = store.marked("black_list", viewer, a.id) ? 1 : 0;
    return s;
  }

  brisel::Msg msg(const MessageRow& m) const {
    brisel::Msg w;
    w.messageId = m.id;
    w.time = m.time;
    w.author = m.author;
    w.type = static_cast<std::int8_t>(m.type);
    w.content = m.content;
    w.rootId = m.rootId;
    w.rootAuthor = m.rootAuthor;
    w.parentId = m.parentId;
    w.parentAuthor = m.parentAuthor;
    // The count the client shows as the message's comments, and sets from
    // the thread's total when it loads the comments: so the comments the
    // thread lists, not the reposts.
    w.forwardTimes = store.countComments(m.id);
    for (const auto& p : m.pictures) {
      w.imageUrls.push_back(pictureUrl(p));
      brisel::PicInf info;
      info.picUrl = pictureUrl(p);
      if (p.rfind("msg/", 0) == 0) {
        const auto [width, height] = messagePictureSize(static_cast<std::uint32_t>(std::atoi(p.c_str() + 4)));
        info.picWidth = width;
        info.picHeight = height;
      }
      info.picXDPI = 72;
      info.picYDPI = 72;
      w.picInfList.push_back(info);
    }
    if (m.lat != 0 || m.lon != 0) {
      w.gpsInfo.latitude = m.lat;
      w.gpsInfo.longitude = m.lon;
      w.gpsInfo.address = m.address;
    }
    w.wqId = m.group;
    return w;
  }

  // The messages quoted by reposts and comments of the list.
  std::vector<MessageRow> quoted(const std::vector<MessageRow>& list) const {
    std::vector<MessageRow> out;
    std::set<std::int64_t> seen;
    for (const auto& m : list) {
      const std::int64_t ref = m.type == 2 ? m.rootId : (m.type == 3 || m.type == 4) ? m.parentId : 0;
      if (ref == 0 || !seen.insert(ref).second) continue;
      if (auto q = store.message(ref)) out.push_back(*q);
    }
    return out;
  }

  // Every account the messages name: authors, quoted authors and mentions.
  std::vector<brisel::SimpleAccount> referenced(const std::vector<MessageRow>& list) const {
    std::set<std::string> ids;
    for (const auto& m : list) {
      for (const auto* id : {&m.author, &m.rootAuthor, &m.parentAuthor})
        if (!id->empty()) ids.insert(*id);
      for (const auto& id : mentions(m.content)) ids.insert(id);
    }
    std::vector<brisel::SimpleAccount> out;
    for (const auto& id : ids)
      if (auto a = store.account(id)) out.push_back(simple(*a));
    return out;
  }

  template <class Row, class F>
  static auto wireList(const std::vector<Row>& rows, F convert) {
    std::vector<decltype(convert(rows.front()))> out;
    for (const auto& r : rows) out.push_back(convert(r));
    return out;
  }

  brisel::Topic topic(const NamedRow& t) const {
    brisel::Topic w;
    w.topicId = t.id;
    w.text = t.name;
    w.description = t.summary;
    w.totalMessage = static_cast<std::int32_t>(store.withText("#" + t.name + "#", {std::nullopt, std::nullopt, 200}).size());
    w.totalUser = 12;
    w.time = kSeedNewestTime;
    return w;
  }

  // Fills each parameter of the command's answer that the answer does not
  // hold yet, by its type, from `data`.
  void fill(AnswerPacket& answer, const NRCommandEntry& entry, const PageData& data) const {
    const auto quotedMessages = quoted(data.messages);
    std::vector<MessageRow> all = data.messages;
    all.insert(all.end(), quotedMessages.begin(), quotedMessages.end());
    for (const NRParamDesc& p : entry.responseParas()) {
      const std::string name = p.paraName;
      if (answer.body().has(name)) continue;
      const bool isRef = name.rfind("ref", 0) == 0;
      switch (p.type) {
        case NRParamType::Int:
          if (name == "total" || name == "tNum" || name == "totalMessage" || name == "totalCount")
            answer.body().set(name, static_cast<std::int32_t>(data.total.value_or(static_cast<int>(data.messages.size() + data.users.size()))));
          else
            answer.body().set(name, std::int32_t{0});
          break;
        case NRParamType::Short: answer.body().set(name, std::int16_t{0}); break;
        case NRParamType::Byte:
          if (name == "hasNext" || name == "hasMore")
            answer.body().set(name, static_cast<std::int8_t>(data.hasNext.value_or(false) ? 1 : 0));
          else
            answer.body().set(name, std::int8_t{0});
          break;
        case NRParamType::Int64:
        case NRParamType::Long: answer.body().set(name, std::int64_t{0}); break;
        case NRParamType::MsgList:
          putList(answer, name, wireList(isRef ? quotedMessages : data.messages, [&](const MessageRow& m) { return msg(m); }));
          break;
        case NRParamType::SimpleAccountList:
          if (isRef)
            putList(answer, name, referenced(all));
          else
            putList(answer, name, wireList(data.users, [&](const AccountRow& a) { return simple(a); }));
          break;
        case NRParamType::TopicList:
          putList(answer, name, wireList(data.topics, [&](const NamedRow& t) { return topic(t); }));
          break;
        case NRParamType::ChannelList:
          putList(answer, name, wireList(data.channels, [&](const NamedRow& c) {
                    brisel::Channel w;
                    w.channelId = static_cast<std::int32_t>(c.id);
                    w.channelName = c.name;
                    w.summary = c.summary;
                    w.iconUrl = {pictureUrl(c.picture)};
                    return w;
                  }));
          break;
        case NRParamType::BannerInfoList:
          putList(answer, name, wireList(data.banners, [&](const NamedRow& b) {
                    brisel::BannerInfo w;
                    w.bannerId = b.id;
                    w.linkType = 1;
                    w.picUrl = pictureUrl(b.picture);
                    w.linkUrl = b.summary;
                    w.startTime = kSeedNewestTime - 86400 * 30;
                    w.endTime = kSeedNewestTime + 86400 * 365;
                    w.playTime = 5;
                    w.secPlayInterTime = 5;
                    w.showNum = 100;
                    w.bannerName = b.name;
                    return w;
                  }));
          break;
        case NRParamType::WQSmpInfList:
          putList(answer, name, wireList(data.groups, [&](const NamedRow& g) {
                    brisel::WQSmpInf w;
                    w.wqId = g.id;
                    w.wqName = g.name;
                    w.wqIconUrl = pictureUrl(g.picture);
                    w.wqType = 1;
                    return w;
                  }));
          break;
        case NRParamType::PrivateMsgList: putList(answer, name, std::vector<brisel::PrivateMsg>{}); break;
        case NRParamType::PrivateUserList: putList(answer, name, std::vector<brisel::PrivateUser>{}); break;
        case NRParamType::GpsInfoList: putList(answer, name, std::vector<brisel::GpsInf>{}); break;
        case NRParamType::GroupInfList: putList(answer, name, std::vector<brisel::GroupInf>{}); break;
        case NRParamType::KeptRecordInfList: putList(answer, name, std::vector<brisel::KeptRecordInf>{}); break;
        case NRParamType::WallList: putList(answer, name, std::vector<brisel::Wall>{}); break;
        case NRParamType::PoiInfoList: putList(answer, name, std::vector<brisel::PoiInfo>{}); break;
        case NRParamType::SplashScreenInfoList: putList(answer, name, std::vector<brisel::SplashScreenInfo>{}); break;
        case NRParamType::VylCfgInfoList: putList(answer, name, std::vector<brisel::VylCfgInfo>{}); break;
        case NRParamType::WQDtlList: putList(answer, name, std::vector<brisel::WQDtl>{}); break;
        case NRParamType::SmpMsgList: putList(answer, name, std::vector<brisel::SmpMsg>{}); break;
        case NRParamType::SmpAccList: putList(answer, name, std::vector<brisel::SmpAcc>{}); break;
        case NRParamType::SmpTopicList: putList(answer, name, std::vector<brisel::SmpTopic>{}); break;
        default: break;  // texts, buffers, maps and single structures stay absent when there is nothing to say
      }
    }
  }
};

SampleCommands::SampleCommands(SampleStore& store, std::function<std::string()> baseUrl, SampleCommandSettings settings)
    : store_(store), baseUrl_(std::move(baseUrl)), settings_(settings), logins_(settings.logins) {
  SampleAccountSettings accounts;
  accounts.dataFolder = settings.dataFolder;
  accounts.log = settings.log ? settings.log : [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
  accounts.baseUrl = baseUrl_;
  accounts_ = std::make_shared<SampleAccountCommands>(store_, std::move(accounts));
}

namespace {

// Pages of messages: navigation 0 the newest page, 1 the page older than refMsgId.
SampleStore::Page messagePage(const CommandAttrs& body, const char* sizeName = "pageSize") {
  SampleStore::Page page;
  page.limit = pageSize(body, sizeName);
  const auto navigation = body.int8("navigation").value_or(0);
  if (navigation == 1) page.before = id64(body, "refMsgId");
  return page;
}

// Whether `query` finds anything older than the last row of `page`.
template <class Row>
bool olderExist(SampleStore& store, const std::vector<Row>& page,
                const std::type_identity_t<std::function<std::vector<Row>(const SampleStore::Page&)>>& query) {
  if (page.empty()) return false;
  SampleStore::Page next;
  next.before = page.back().id;
  next.limit = 1;
  return !query(next).empty();
}

// Page `number` (from 1) of `size` entries.
template <class Row>
std::vector<Row> pageOf(const std::vector<Row>& all, int number, int size) {
  const std::size_t from = static_cast<std::size_t>(std::max(1, number) - 1) * static_cast<std::size_t>(size);
  if (from >= all.size()) return {};
  const std::size_t to = std::min(all.size(), from + static_cast<std::size_t>(size));
  return std::vector<Row>(all.begin() + static_cast<std::ptrdiff_t>(from), all.begin() + static_cast<std::ptrdiff_t>(to));
}

// A search answer's page: the rows of page "pNo" (from 1) of "pSize" into
// `rows`, the total and whether more pages follow into `data`.
template <class Row>
void searchPage(const std::vector<Row>& all, const CommandAttrs& body, std::vector<Row>& rows, PageData& data) {
  const int size = pageSize(body, "pSize");
  const int number = std::max(1, body.int32("pNo").value_or(1));
  rows = pageOf(all, number, size);
  data.total = static_cast<int>(all.size());
  data.hasNext = static_cast<std::size_t>(number) * static_cast<std::size_t>(size) < all.size();
}

// The time of something done now: never before the newest seeded message.
std::int32_t now() {
  return std::max<std::int32_t>(kSeedNewestTime + 60, static_cast<std::int32_t>(std::time(nullptr)));
}

// Commands that change what the service does not keep (profile and head
// pictures, push and feed settings, kept search words). They are refused,
// never answered as done.
const std::set<std::string, std::less<>> kChangesNotKept = {
    "updateUserInfo", "setHeadUrl", "delHeadUrl", "setPushMsg", "setFeedStatus", "keepSearchRecord"};

bool changesWhatIsNotKept(const std::string& name, const CommandAttrs&) { return kChangesNotKept.count(name) > 0; }

}  // namespace

std::optional<nrloop::CommandReply> SampleCommands::refusedChange(const std::string& name,
                                                                  const CommandAttrs& body) const {
  if (!changesWhatIsNotKept(name, body)) return std::nullopt;
  return CommandReply::answer(failure(kNotKept, "示例服务不保存此项（" + name + "），请求未执行"));
}

nrloop::CommandReply SampleCommands::answer(const CommandRecord& command) {
  try {
    nrloop::CommandReply reply = answerUnguarded(command);
    // The service asks for the user log ("switch"): the client reads the
    // request from every answer and sends the log after a sign-in, at most
    // once a minute.
    if (auto* packet = reply.packet()) packet->envelope().set("switch", std::int16_t{1});
    return reply;
  } catch (const std::exception&) {
    return CommandReply::answer(envelopeError(kServiceFailure));
  }
}

nrloop::CommandReply SampleCommands::login(const CommandRecord& command) {
  const CommandAttrs& body = *command.body;
  if (!body.has("pwd")) return CommandReply::answer(failure(kMissingParameter, "缺少参数 pwd"));
  std::optional<AccountRow> account;
  if (auto un = body.string("un"); un && !un->empty()) account = store_.account(*un);
  const auto uin = id64(body, "uin");
  if (!account && uin) {
    for (const auto& a : store_.accounts())
      if (a.uin == *uin) account = a;
  }
  if (!account) account = accounts_->accountForSignIn(body);  // by a registered mobile number
  if (!account && !body.has("un") && !body.has("uin") && !body.has("email") && !body.has("phone"))
    return CommandReply::answer(failure(kMissingParameter, "缺少参数 un"));
  // Failures count against the account asked for (by any of its names), or
  // against the name given when there is no such account.
  std::string asked = account ? account->id : body.string("un").value_or("");
  if (!account && asked.empty()) {
    if (uin) asked = "#" + std::to_string(*uin);
    else asked = body.string("email").value_or(body.string("phone").value_or(""));
  }
  // Counted per account whatever the address; names that are no account apart.
  const bool known = account.has_value();
  if (auto wait = logins_.admit(asked, known)) {
    const long seconds = std::max(1L, static_cast<long>(std::ceil(*wait)));
    return CommandReply::answer(failure(kTooManyAttempts, "登录失败次数过多，请 " + std::to_string(seconds) + " 秒后再试"));
  }
  // An attempt that ends in neither (the store fails) is not left counted.
  struct Attempt {
    LoginThrottle& throttle;
    const std::string& account;
    bool known;
    bool ended = false;
    ~Attempt() {
      if (!ended) throttle.abandoned(account, known);
    }
  } attempt{logins_, asked, known};
  const auto pwd = body.string("pwd").value_or("");
  if (!account || storedPassword(account->id, pwd) != account->pwdDigest) {
    attempt.ended = true;
    logins_.failed(asked, known);
    return CommandReply::answer(failure(kWrongPassword, "帐号或密码错误"));
  }
  attempt.ended = true;
  logins_.succeeded(asked, known);
  Builder b{store_, baseUrl_(), account->id};
  AnswerPacket answer;
  const std::string sid = randomToken();
  store_.putSession(sid, account->id);
  answer.body().set("uin", account->uin).set("sid", sid).set("wsid", randomToken()).set("ksid", randomToken());
  putStruct(answer, "account", b.simple(*account));
  return CommandReply::answer(answer);
}

std::optional<std::string> SampleCommands::refusedPicture(const qor::Bytes& bytes) const {
  return checkUploadedPicture(bytes, settings_.uploads);
}

std::optional<nrloop::CommandReply> SampleCommands::refusedContent(const std::string& content) const {
  if (content.size() <= settings_.maxContentBytes) return std::nullopt;
  return CommandReply::answer(failure(kTooLong, "内容过长：最多 " + std::to_string(settings_.maxContentBytes) + " 字节"));
}

nrloop::CommandReply SampleCommands::answerUnguarded(const CommandRecord& command) {
  if (!command.decoded) {
    nrloop::HttpReply reply;
    reply.status = 400;
    reply.body = envelopeError(kBadPacket).encodeAsText(command);
    reply.headers.emplace_back("Content-Type", "application/octet-stream");
    return CommandReply::raw(reply);
  }
  const NRCommandEntry* entry = NRCommandSchema::shared().find(command.functionName);
  if (!entry) return CommandReply::answer(envelopeError(kUnknownCommand));
  if (!command.body) return CommandReply::answer(envelopeError(kBadBody));

  const CommandAttrs& body = *command.body;
  const std::string& name = command.functionName;
  std::optional<AccountRow> user;
  if (auto sid = command.envelope.string("sid"); sid && !sid->empty()) {
    if (auto id = store_.sessionAccount(*sid)) user = store_.account(*id);
  }
  if (!user && !kOpenCommands.count(name)) return CommandReply::answer(envelopeError(kNotSignedIn));
  if (name == "postMsg" || name == "postMsg2" || name == "comment" || name == "postChatMsg")
    if (auto content = body.string("content"))
      if (auto refused = refusedContent(*content)) return *refused;

  if (auto refused = refusedChange(name, body)) return *refused;
  if (auto kept = accounts_->answer(command, user)) return *kept;

  Builder b{store_, baseUrl_(), user ? user->id : std::string()};
  AnswerPacket answer;
  PageData data;
  {
    if (name == "login") return login(command);
    if (name == "getMsgList") {
      const auto msgType = body.int8("msgType").value_or(0);
      const auto host = body.string("hostId");
      SampleStore::Page page = messagePage(body);
      std::function<std::vector<MessageRow>(const SampleStore::Page&)> query;
      // 2, 9, 10: mentions of the signed-in account; 1: the broadcasts and 6
      // the pictures of the host (the signed-in account when none is named);
      // 0 (home), 11 (timeline groups) and the rest: the home timeline.
      const std::string owner = host && !host->empty() ? *host : user->id;
      if (msgType == 2 || msgType == 9 || msgType == 10) {
        query = [&](const SampleStore::Page& p) { return store_.mentioning(user->id, p); };
      } else if (msgType == 1) {
        query = [&](const SampleStore::Page& p) { return store_.byAuthor(owner, p); };
      } else if (msgType == 6) {
        query = [&](const SampleStore::Page& p) { return store_.picturesBy(owner, p); };
      } else {
        query = [&](const SampleStore::Page& p) { return store_.timeline(p); };
      }
      data.messages = query(page);
      data.hasNext = olderExist(store_, data.messages, query);
      data.total = static_cast<int>(data.messages.size());
      // No gap is left when the page reaches the message the client asked it
      // to stop at, when it asked for none, or when nothing older is left.
      const auto end = id64(body, "refEndId");
      const bool reached = !end || !*data.hasNext || (!data.messages.empty() && data.messages.back().id <= *end);
      answer.body().set("hasGapEnd", static_cast<std::int8_t>(reached ? 1 : 0));
    } else if (name == "getMsgInfo") {
      auto ids = idList(body, "msgIdList");
      if (!ids) return CommandReply::answer(failure(kMissingParameter, "缺少参数 msgIdList"));
      for (auto id : *ids)
        if (auto m = store_.message(id)) data.messages.push_back(*m);
    } else if (name == "getMsgsByThread") {
      auto id = id64(body, "messageId");
      if (!id) return CommandReply::answer(failure(kMissingParameter, "缺少参数 messageId"));
      auto root = store_.message(*id);
      if (!root) return CommandReply::answer(failure(kNotFound, "消息不存在"));
      auto query = [&](const SampleStore::Page& p) { return store_.comments(*id, p); };
      data.messages = query(messagePage(body));
      data.hasNext = olderExist(store_, data.messages, query);
      data.total = store_.countComments(*id);
      putStruct(answer, "rootMsg", b.msg(*root));
    } else if (name == "postMsg" || name == "postMsg2") {
      // postType: 0 broadcast, 1 converse (a reply shown in timelines), 2
      // rebroadcast, 3 private message to relAccountId, 4 comment.
      auto content = body.string("content");
      if (!content) return CommandReply::answer(failure(kMissingParameter, "缺少参数 content"));
      const auto postType = body.int8("postType").value_or(0);
      const std::int32_t postTime = now();
      if (postType == 3) {
        auto to = body.string("relAccountId");
        if (!to || to->empty()) return CommandReply::answer(failure(kMissingParameter, "缺少参数 relAccountId"));
        if (!store_.account(*to)) return CommandReply::answer(failure(kNotFound, "用户不存在"));
        answer.body().set("msgId", store_.putPrivate({0, postTime, user->id, *to, *content}));
        b.fill(answer, *entry, data);
        return CommandReply::answer(answer);
      }
      MessageRow m;
      m.time = postTime;
      m.author = user->id;
      m.content = *content;
      m.type = 1;
      std::optional<MessageRow> related;
      if (postType == 1 || postType == 2 || postType == 4) {
        auto rel = id64(body, "relMsgId");
        if (!rel) return CommandReply::answer(failure(kMissingParameter, "缺少参数 relMsgId"));
        related = store_.message(*rel);
        if (!related) return CommandReply::answer(failure(kNotFound, "消息不存在"));
        m.parentId = related->id;
        m.parentAuthor = related->author;
        m.rootId = related->type == 2 ? related->rootId : related->id;
        m.rootAuthor = related->type == 2 ? related->rootAuthor : related->author;
        m.type = postType == 1 ? 4 : postType == 2 ? 2 : 3;
      }
      if (auto group = id64(body, "wqId")) m.group = *group;
      const std::string prefix = b.base + "/pic/";
      if (auto url = body.string("picURL"); url && url->rfind(prefix, 0) == 0) m.pictures.push_back(url->substr(prefix.size()));
      if (auto pic = body.bytes("picData"); pic && !pic->empty()) {
        if (auto refused = refusedPicture(*pic)) return CommandReply::answer(failure(kMissingParameter, *refused));
        const std::string up = "up/" + md5Hex(std::string(pic->begin(), pic->end()));
        store_.putUpload(up, *pic);
        m.pictures.push_back(up);
      }
      if (auto gps = body.structure<brisel::GpsInf>("gpsinf"); gps && (gps->latitude != 0 || gps->longitude != 0)) {
        m.lat = gps->latitude;
        m.lon = gps->longitude;
        m.address = gps->address;
      }
      m.id = store_.putMessage(m);
      answer.body().set("msgId", m.id);
      // A comment stays out of the timelines (synFlag tells whether a
      // micro-group post is also published outside, not a repost: a comment
      // that is also rebroadcast comes as a rebroadcast).
      if (m.type != 3) data.messages.push_back(m);
      // A rebroadcast that says something is also a comment of the message it
      // passes on: its words stand among that message's comments.
      if (postType == 2 && content->find_first_not_of(" \t\r\n") != std::string::npos) {
        MessageRow said;
        said.time = postTime;
        said.author = user->id;
        said.type = 3;
        said.content = *content;
        said.parentId = said.rootId = related->id;
        said.parentAuthor = said.rootAuthor = related->author;
        store_.putMessage(said);
      }
    } else if (name == "comment") {
      auto content = body.string("content");
      auto id = id64(body, "messageId");
      if (!content || !id) return CommandReply::answer(failure(kMissingParameter, content ? "缺少参数 messageId" : "缺少参数 content"));
      auto parent = store_.message(*id);
      if (!parent) return CommandReply::answer(failure(kNotFound, "消息不存在"));
      MessageRow m;
      m.time = now();
      m.author = user->id;
      m.type = 3;
      m.content = *content;
      m.parentId = m.rootId = parent->id;
      m.parentAuthor = m.rootAuthor = parent->author;
      answer.body().set("msgId", store_.putMessage(m));
    } else if (name == "deleteMsg") {
      auto id = id64(body, "msgId");
      if (!id) return CommandReply::answer(failure(kMissingParameter, "缺少参数 msgId"));
      if (!store_.deleteMessage(*id, user->id)) return CommandReply::answer(failure(kNotFound, "消息不存在"));
    } else if (name == "uploadPic") {
      auto pic = body.bytes("picData");
      if (!pic || pic->empty()) return CommandReply::answer(failure(kMissingParameter, "缺少参数 picData"));
      if (auto refused = refusedPicture(*pic)) return CommandReply::answer(failure(kMissingParameter, *refused));
      const std::string up = "up/" + md5Hex(std::string(pic->begin(), pic->end()));
      store_.putUpload(up, *pic);
      answer.body().set("picURL", b.pictureUrl(up));
    } else if (name == "getAccount") {
      auto id = body.string("accountId");
      auto account = id && !id->empty() ? store_.account(*id) : user;
      if (!account) return CommandReply::answer(failure(kNotFound, "用户不存在"));
      putStruct(answer, "account", b.full(*account));
      auto last = store_.byAuthor(account->id, {std::nullopt, std::nullopt, 1});
      if (!last.empty()) {
        putStruct(answer, "lastMsg", b.msg(last.front()));
        data.messages = last;
      }
    } else if (name == "getHotUser" || name == "getFamousUser" || name == "getSurroundingUserList") {
      for (auto& a : store_.accounts())
        if (!sameText(a.id, user->id)) data.users.push_back(a);
      data.hasNext = false;
      data.total = static_cast<int>(data.users.size());
    } else if (name == "getUserList") {
      // userType 0: followers of the host, 1: whom it follows, 2: both ways;
      // pages numbered from 1.
      const auto host = body.string("hostId");
      const std::string owner = host && !host->empty() ? *host : user->id;
      if (!store_.account(owner)) return CommandReply::answer(failure(kNotFound, "用户不存在"));
      const auto userType = body.int8("userType").value_or(0);
      if (userType < 0 || userType > 2) return CommandReply::answer(failure(kMissingParameter, "userType 无效"));
      std::vector<AccountRow> all = userType == 0 ? store_.followers(owner, 0, 200) : store_.following(owner, 0, 200);
      if (userType == 2)
        std::erase_if(all, [&](const AccountRow& a) { return !store_.follows(a.id, owner); });
      data.users = pageOf(all, body.int32("pageNo").value_or(1), pageSize(body));
      data.total = static_cast<int>(all.size());
    } else if (name == "followUser") {
      // followType 0 follows the account, 1 stops following it.
      const auto target = body.string("accountId");
      if (!target || target->empty()) return CommandReply::answer(failure(kMissingParameter, "缺少参数 accountId"));
      const auto account = store_.account(*target);
      if (!account) return CommandReply::answer(failure(kNotFound, "用户不存在"));
      if (sameText(account->id, user->id)) return CommandReply::answer(failure(kNotAllowed, "不能收听自己"));
      const auto followType = body.int8("followType").value_or(0);
      if (followType == 0) {
        store_.follow(user->id, account->id, now());
      } else if (followType == 1) {
        if (!store_.unfollow(user->id, account->id)) return CommandReply::answer(failure(kNotFound, "尚未收听该用户"));
      } else {
        return CommandReply::answer(failure(kMissingParameter, "followType 无效"));
      }
    } else if (name == "searchAccount") {
      // Nothing matches an empty keyword.
      const auto key = body.string("keyword").value_or("");
      searchPage(key.empty() ? std::vector<AccountRow>{} : store_.searchAccounts(key), body, data.users, data);
    } else if (name == "getHotTopic") {
      data.topics = store_.named("topics");
      data.hasNext = false;
      data.total = static_cast<int>(data.topics.size());
    } else if (name == "searchTopic") {
      const auto key = body.string("keyword").value_or("");
      searchPage(key.empty() ? std::vector<NamedRow>{} : store_.searchTopics(key), body, data.topics, data);
    } else if (name == "keepTopic") {
      // keepType 0 subscribes the topic (by id, else by name), 1 unsubscribes it.
      std::optional<NamedRow> topic;
      const auto id = id64(body, "topicId");
      const auto topicName = body.string("topicName").value_or("");
      for (const auto& t : store_.named("topics"))
        if ((id && t.id == *id) || (!id && !topicName.empty() && t.name == topicName)) topic = t;
      if (!id && topicName.empty()) return CommandReply::answer(failure(kMissingParameter, "缺少参数 topicName"));
      if (!topic) return CommandReply::answer(failure(kNotFound, "话题不存在"));
      const auto keepType = body.int8("keepType").value_or(0);
      if (keepType == 0) {
        store_.keepTopic(user->id, topic->id, now());
      } else if (keepType == 1) {
        if (!store_.unkeepTopic(user->id, topic->id)) return CommandReply::answer(failure(kNotFound, "尚未订阅该话题"));
      } else {
        return CommandReply::answer(failure(kMissingParameter, "keepType 无效"));
      }
    } else if (name == "getKeptTopicList") {
      std::optional<SampleStore::KeptCursor> after;
      if (body.int8("navigation").value_or(0) != 0)
        after = SampleStore::KeptCursor{body.int32("refTime").value_or(0), id64(body, "refTopicId").value_or(0)};
      for (auto& k : store_.keptTopics(user->id, after, pageSize(body))) data.topics.push_back(k.topic);
      data.total = store_.countKeptTopics(user->id);
    } else if (name == "keepMsg") {
      // keepType 0 keeps the message among the favourites, 1 takes it out.
      const auto id = id64(body, "messageId");
      if (!id) return CommandReply::answer(failure(kMissingParameter, "缺少参数 messageId"));
      const auto keepType = body.int8("keepType").value_or(0);
      if (keepType == 0) {
        if (!store_.message(*id)) return CommandReply::answer(failure(kNotFound, "消息不存在"));
        store_.keepMessage(user->id, *id, now());
      } else if (keepType == 1) {
        if (!store_.unkeepMessage(user->id, *id)) return CommandReply::answer(failure(kNotFound, "该消息不在收藏中"));
      } else {
        return CommandReply::answer(failure(kMissingParameter, "keepType 无效"));
      }
      answer.body().set("msgId", *id);
    } else if (name == "getKeptMsg") {
      // Most recently kept first; a next page (pNav 1) continues after the
      // kept time (refTime, as nextReferTime gave it) and message (refMId).
      std::optional<SampleStore::KeptCursor> after;
      if (body.int32("pNav").value_or(0) == 1)
        after = SampleStore::KeptCursor{body.int32("refTime").value_or(0), id64(body, "refMId").value_or(0)};
      const int size = pageSize(body, "pSize");
      auto kept = store_.keptMessages(user->id, after, size + 1);
      data.hasNext = kept.size() > static_cast<std::size_t>(size);
      if (*data.hasNext) kept.resize(static_cast<std::size_t>(size));
      for (const auto& k : kept) data.messages.push_back(k.message);
      data.total = store_.countKept(user->id);
      answer.body().set("nextReferTime", static_cast<std::int64_t>(kept.empty() ? 0 : kept.back().keptTime));
      answer.body().set("nextReferAmount", static_cast<std::int32_t>(kept.size()));
    } else if (name == "getTopicMsgList") {
      auto topicName = body.string("topicName");
      if (!topicName) return CommandReply::answer(failure(kMissingParameter, "缺少参数 topicName"));
      SampleStore::Page page;
      page.limit = pageSize(body);
      if (auto ref = body.bytes("pageRef"); ref && !ref->empty() && body.int8("navigation").value_or(0) == 1) {
        try {
          page.before = std::stoll(std::string(ref->begin(), ref->end()));
        } catch (const std::exception&) {
          return CommandReply::answer(failure(kMissingParameter, "pageRef 无效"));
        }
      }
      auto query = [&](const SampleStore::Page& p) { return store_.withText("#" + *topicName + "#", p); };
      data.messages = query(page);
      data.hasNext = olderExist(store_, data.messages, query);
      const std::string last = data.messages.empty() ? std::string() : std::to_string(data.messages.back().id);
      answer.body().set("pageRef", qor::Bytes(last.begin(), last.end()));
      answer.body().set("isTopicExist", std::int8_t{1});
      for (const auto& t : store_.named("topics")) {
        if (t.name != *topicName) continue;
        putStruct(answer, "topic", b.topic(t));
        answer.body().set("isTopicKept", static_cast<std::int8_t>(store_.isTopicKept(user->id, t.id) ? 1 : 0));
      }
    } else if (name == "getChannelList") {
      data.channels = store_.named("channels");
      data.total = static_cast<int>(data.channels.size());
    } else if (name == "getChannelMsgList") {
      const auto channel = body.int32("channelId").value_or(0);
      auto query = [&](const SampleStore::Page& p) { return store_.inChannel(channel, p); };
      data.messages = query(messagePage(body));
      data.hasNext = olderExist(store_, data.messages, query);
    } else if (name == "getBannerSetInfoById") {
      data.banners = store_.named("banners");
    } else if (name == "getWQList") {
      data.groups = store_.named("groups");
      data.hasNext = false;
    } else if (name == "getWQMsgList") {
      const auto group = id64(body, "wqId");
      if (!group) return CommandReply::answer(failure(kMissingParameter, "缺少参数 wqId"));
      auto query = [&](const SampleStore::Page& p) { return store_.inGroup(*group, p); };
      data.messages = query(messagePage(body));
      data.hasNext = olderExist(store_, data.messages, query);
      data.groups = store_.named("groups");
      answer.body().set("hasGapEnd", std::int8_t{1});
    } else if (name == "getAroundMsgList") {
      SampleStore::Page page;
      page.limit = pageSize(body);
      page.before = id64(body, "lastMsgId");
      auto query = [&](const SampleStore::Page& p) { return store_.located(p); };
      data.messages = query(page);
      data.hasNext = olderExist(store_, data.messages, query);
    } else if (name == "getHotMsg" || name == "getHotDirectMsg") {
      data.messages = store_.hottest(pageSize(body));
      data.hasNext = false;
    } else if (name == "searchMessage") {
      const auto key = body.string("keyword").value_or("");
      SampleStore::Page page;
      page.limit = pageSize(body, "pSize");
      page.offset = (std::max(1, body.int32("pNo").value_or(1)) - 1) * page.limit;
      if (!key.empty()) data.messages = store_.withText(key, page);
      data.total = key.empty() ? 0 : store_.countWithText(key);
      data.hasNext = page.offset + static_cast<int>(data.messages.size()) < *data.total;
    } else if (name == "getPrivateMsgList") {
      auto host = body.string("hostId");
      std::vector<brisel::PrivateMsg> list;
      std::vector<brisel::PrivateUser> partners;
      std::vector<std::string> others;
      if (host && !host->empty() && !sameText(*host, user->id)) {
        others.push_back(*host);
      } else {
        others = store_.partners(user->id);
      }
      const bool oneConversation = host && !host->empty() && !sameText(*host, user->id);
      // One conversation is paged like a message list (newest first, older
      // pages before "refMsgId") and says whether its page reached the
      // newest message the client already holds ("refEndId"); the partner
      // list holds each partner's newest message, all of them at once.
      bool reached = true;
      bool older = false;
      const SampleStore::Page page =
          oneConversation ? messagePage(body) : SampleStore::Page{std::nullopt, std::nullopt, 1};
      for (const auto& other : others) {
        auto query = [&](const SampleStore::Page& p) { return store_.conversation(user->id, other, p); };
        auto rows = query(page);
        if (oneConversation) {
          older = olderExist(store_, rows, query);
          const auto end = id64(body, "refEndId");
          reached = !end || *end <= 0 || !older || rows.back().id <= *end;
        }
        for (const auto& r : rows) {
          brisel::PrivateMsg p;
          p.message.messageId = r.id;
          p.message.time = r.time;
          p.message.author = r.from;
          p.message.parentAuthor = r.to;
          p.message.type = 1;
          p.message.content = r.content;
          p.msgBox = sameText(r.from, user->id) ? 2 : 1;
          p.readFlag = 1;
          list.push_back(p);
        }
        if (auto a = store_.account(other)) {
          brisel::PrivateUser u;
          u.simpleAccount = b.simple(*a);
          u.targetCount = static_cast<std::int32_t>(store_.conversation(user->id, other, {std::nullopt, std::nullopt, 200}).size());
          partners.push_back(u);
        }
      }
      putList(answer, "privateMsgList", list);
      putList(answer, "privateUserList", partners);
      answer.body().set("hasGapEnd", static_cast<std::int8_t>(reached ? 1 : 0));
      data.hasNext = older;
      std::vector<brisel::SimpleAccount> refs{b.simple(*user)};
      for (const auto& u : partners) refs.push_back(u.simpleAccount);
      putList(answer, "refAccountList", refs);
    } else if (name == "deletePriMsg") {
      // The listed messages of the conversation with hostId, or all of it.
      const auto host = body.string("hostId");
      if (!host || host->empty()) return CommandReply::answer(failure(kMissingParameter, "缺少参数 hostId"));
      std::vector<std::int64_t> ids;
      if (body.has("msgIdList")) {
        auto list = idList(body, "msgIdList");
        if (!list) return CommandReply::answer(failure(kMissingParameter, "msgIdList 无效"));
        ids = *list;
      }
      if (store_.deletePrivate(user->id, *host, ids) == 0)
        return CommandReply::answer(failure(kNotFound, "私信不存在"));
    } else if (name == "postChatMsg") {
      auto to = body.string("relAccountId");
      auto content = body.string("content");
      if (!to || !content) return CommandReply::answer(failure(kMissingParameter, to ? "缺少参数 content" : "缺少参数 relAccountId"));
      if (!store_.account(*to)) return CommandReply::answer(failure(kNotFound, "用户不存在"));
      PrivateRow p;
      p.time = now();
      p.from = user->id;
      p.to = *to;
      p.content = *content;
      answer.body().set("msgId", store_.putPrivate(p));
    }
  }
  b.fill(answer, *entry, data);
  return CommandReply::answer(answer);
}

}  // namespace sample
