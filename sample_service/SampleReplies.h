#pragma once
// What the command handlers of the sample service share: putting lists and
// records into an answer, reading ids and page parameters, the failure
// answers, and the builder that turns store rows into the wire records and
// fills every parameter of an answer that a handler left unset.

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "SampleCommands.h"
#include "SampleParams.h"
#include "SamplePictures.h"
#include "SampleSeed.h"
#include "SampleStore.h"
#include "loopback/StructWriter.h"
#include "loopback/command_server.h"
#include "protocol/NRCommandSchema.h"
#include "protocol/NRParamType.h"
#include "wire/BixInputStream.h"
#include "wire/BixOutputStream.h"
#include "wire/Brisel.h"

namespace sample {

using nrloop::AnswerPacket;
using nrloop::CommandAttrs;
using nrloop::CommandRecord;
using nrloop::CommandReply;

template <class T>
inline void putList(AnswerPacket& answer, const std::string& name, const std::vector<T>& list) {
  qor::AttrMap map = answer.body().map();
  map[name]["list<" + T::className() + ">"] = nrloop::StructWriter().list(T::info(), &list, 0).bytes();
  answer.body() = CommandAttrs(std::move(map));
}

template <class T>
inline void putStruct(AnswerPacket& answer, const std::string& name, const T& value) {
  qor::AttrMap map = answer.body().map();
  map[name][T::className()] = nrloop::StructWriter().structure(T::info(), &value, 0).bytes();
  answer.body() = CommandAttrs(std::move(map));
}

// "stringlist" and "intlist" parameters.
inline void putTexts(AnswerPacket& answer, const std::string& name, const std::vector<std::string>& list) {
  qor::BixOutputStream out;
  out.writeStringList(list, 0);
  qor::AttrMap map = answer.body().map();
  map[name]["list<string>"] = qor::Bytes(out.data(), out.data() + out.length());
  answer.body() = CommandAttrs(std::move(map));
}
inline void putNumbers(AnswerPacket& answer, const std::string& name, const std::vector<std::int32_t>& list) {
  // Numbers are written in their shortest form whatever their width.
  qor::BixOutputStream out;
  out.writeInt64List(std::vector<std::int64_t>(list.begin(), list.end()), 0);
  qor::AttrMap map = answer.body().map();
  map[name]["list<int32>"] = qor::Bytes(out.data(), out.data() + out.length());
  answer.body() = CommandAttrs(std::move(map));
}

// "list<int64>" parameters: ids of any width (each written in its shortest
// form). Nothing when the list does not decode.
inline std::optional<std::vector<std::int64_t>> idList(const CommandAttrs& body, const std::string& name) {
  auto it = body.map().find(name);
  if (it == body.map().end()) return std::nullopt;
  auto bytes = it->second.find("list<int64>");
  if (bytes == it->second.end()) return std::nullopt;
  try {
    qor::BixInputStream in(bytes->second.data(), static_cast<std::uint32_t>(bytes->second.size()));
    qor::BixHead head;
    const std::uint32_t headLength = in.readHead(head);
    if (head.type != qor::kBixList || head.tag != 0) return std::nullopt;
    in.skip(headLength);
    std::int32_t count = 0;
    in.readInt32(count, 0, true);
    // Every entry takes a byte at least.
    if (count < 0 || static_cast<std::uint32_t>(count) > in.remaining()) return std::nullopt;
    std::vector<std::int64_t> ids(static_cast<std::size_t>(count));
    for (auto& id : ids) in.readInt64(id, 0, true);
    return ids;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

inline std::optional<std::vector<std::int64_t>> idList(const DeclaredParams& body, const std::string& name) {
  return idList(body.attrs(name), name);
}

// A 64-bit parameter, absent when the client left it unset.
inline std::optional<std::int64_t> id64(const DeclaredParams& body, const std::string& name) {
  auto v = body.int64(name);
  if (!v || *v == std::numeric_limits<std::int64_t>::max() || *v == 0) return std::nullopt;
  return v;
}

inline int pageSize(const DeclaredParams& body, const char* name = "pageSize") {
  auto v = body.int32(name);
  if (!v || *v <= 0 || *v > 100) return 20;
  return *v;
}


inline bool sameText(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Account ids mentioned in a text ("@id").
inline std::vector<std::string> mentions(const std::string& text) {
  std::vector<std::string> out;
  for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + 1)) {
    std::size_t end = at + 1;
    while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_')) ++end;
    if (end > at + 1) out.push_back(text.substr(at + 1, end - at - 1));
  }
  return out;
}

inline AnswerPacket failure(std::int32_t ret, const std::string& text) {
  AnswerPacket answer;
  answer.ret(ret).errorstring(text);
  return answer;
}

inline AnswerPacket envelopeError(std::int32_t iRet) {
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
  // Located picture messages a banner set points at as hot spots, one
  // location banner each.
  std::vector<MessageRow> placeBanners;
  std::optional<bool> hasNext;
  std::optional<int> total;
};


// The time of something done now: never before the newest seeded message.
inline std::int32_t now() {
  return std::max<std::int32_t>(kSeedNewestTime + 60, static_cast<std::int32_t>(std::time(nullptr)));
}

// Keys of the values an account sets (SampleStore::value).
inline constexpr const char* kHeadKey = "head";
inline constexpr const char* kBirthYearKey = "birth-year";
inline constexpr const char* kBirthMonthKey = "birth-month";
inline constexpr const char* kBirthDayKey = "birth-day";
inline constexpr const char* kPhotoSharesKey = "photo-shares";

// Marks of what an account has seen, for the unread counts: the time of its
// last look at a list. Before the first look, what came in the last hour of
// the seed counts as new; for the mentions, every one (the client's mention
// list is empty then, and its first refresh brings them all as new).
inline std::string groupSeenKey(std::int64_t group) { return "seen-wq-" + std::to_string(group); }
inline constexpr const char* kSeenTimelineKey = "seen-timeline";
inline constexpr const char* kSeenMentionsKey = "seen-mentions";
inline constexpr const char* kSeenGroupMentionsKey = "seen-wq-mentions";
inline constexpr const char* kSeenPrivateKey = "seen-private";
inline constexpr const char* kSeenFollowersKey = "seen-followers";
inline std::int32_t seenSince(SampleStore& store, const std::string& account, const std::string& key) {
  if (account.empty()) return now();
  if (auto v = store.value(account, key)) return static_cast<std::int32_t>(std::atoll(v->c_str()));
  return key == kSeenMentionsKey ? 0 : kSeedNewestTime - 3600;
}
inline void markSeen(SampleStore& store, const std::string& account, const std::string& key) {
  store.setValue(account, key, std::to_string(now()));
}
// The unread amounts of an account, as the unread poll and every message
// list's answer carry them (the client takes them from both): timeline posts
// of others, mentions, private messages to it and new followers since it last
// read the home list, the mention list, its conversations and its followers.
inline void putUnreadAmounts(SampleStore& store, const std::string& account, CommandAttrs& body) {
  body.set("newMsgAmount", static_cast<std::int32_t>(store.countTimelineSince(account, seenSince(store, account, kSeenTimelineKey))))
      .set("newMentionedAmount", static_cast<std::int32_t>(store.countMentions(account, seenSince(store, account, kSeenMentionsKey))))
      .set("newDirectAmount", static_cast<std::int32_t>(store.countPrivateTo(account, seenSince(store, account, kSeenPrivateKey))))
      .set("newFollowerAmount",
           static_cast<std::int32_t>(store.countFollowersSince(account, seenSince(store, account, kSeenFollowersKey))));
}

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

  // A song of the music service as a message's music link (or a private
  // message's voice clip): its file on this service.
  brisel::Audio audioRecord(const AudioRow& a) const {
    brisel::Audio w;
    w.musicId = static_cast<std::int32_t>(a.song);
    w.musicSourceId = 1;
    w.url = base + "/music/song/SM" + std::to_string(a.song) + ".mp3";
    w.name = a.name;
    w.author = a.singer;
    w.source = "示例音乐";
    w.shortUrl = w.url;
    w.audioTime = static_cast<std::int16_t>(a.seconds);
    return w;
  }

  std::string pictureUrl(const std::string& name) const {
    if (name.rfind("http://", 0) == 0 || name.rfind("https://", 0) == 0) return name;
    return base + "/pic/" + name;
  }

  // The head picture an account chose last (its seeded one until it chooses).
  std::string headOf(const AccountRow& a) const {
    return pictureUrl(store.value(a.id, kHeadKey).value_or("head/" + a.id));
  }

  brisel::SimpleAccount simple(const AccountRow& a) const {
    brisel::SimpleAccount s;
    s.accountId = a.id;
    s.nickName = a.nick;
    s.isVIP = static_cast<std::int8_t>(a.vip);
    s.gender = static_cast<std::int8_t>(a.gender);
    s.faceUrl = headOf(a);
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
    s.faceUrl = headOf(a);
    for (const auto& h : store.heads(a.id)) s.historyHeadUrlList.push_back(pictureUrl(h));
    s.birthYear = static_cast<std::int16_t>(std::atoi(store.value(a.id, kBirthYearKey).value_or("0").c_str()));
    s.birthMonth = static_cast<std::int16_t>(std::atoi(store.value(a.id, kBirthMonthKey).value_or("0").c_str()));
    s.birthDay = static_cast<std::int16_t>(std::atoi(store.value(a.id, kBirthDayKey).value_or("0").c_str()));
    s.photoSharedNum = std::atoi(store.value(a.id, kPhotoSharesKey).value_or("0").c_str());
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

  // A picture a message carries (a name served under /pic/): its address
  // and its information.
  void putPicture(brisel::Msg& w, const std::string& p) const {
    w.imageUrls.push_back(pictureUrl(p));
    w.picInfList.push_back(pictureInfo(p));
  }

  // The information on a picture a message carries: its address and, for
  // a drawn message picture, its size.
  brisel::PicInf pictureInfo(const std::string& p) const {
    brisel::PicInf info;
    info.picUrl = pictureUrl(p);
    if (p.rfind("msg/", 0) == 0) {
      const auto [width, height] = messagePictureSize(static_cast<std::uint32_t>(std::atoi(p.c_str() + 4)));
      info.picWidth = width;
      info.picHeight = height;
    }
    info.picXDPI = 72;
    info.picYDPI = 72;
    return info;
  }

  brisel::Msg msg(const MessageRow& m) const {
    brisel::Msg w;
    w.messageId = m.id;
    w.time = m.time;
    w.author = m.author;
    w.status = m.status;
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
    for (const auto& p : m.pictures) putPicture(w, p);
    if (m.lat != 0 || m.lon != 0) {
      w.gpsInfo.latitude = m.lat;
      w.gpsInfo.longitude = m.lon;
      w.gpsInfo.address = m.address;
    }
    w.wqId = m.group;
    if (auto audio = store.messageAudio(m.id)) w.audioArray.push_back(audioRecord(*audio));
    return w;
  }

  // A message named by id that is no longer kept (deleted by its author):
  // its id and the status clients read as deleted, nothing of what it said.
  static MessageRow goneMessage(std::int64_t id, const std::string& author) {
    MessageRow m;
    m.id = id;
    m.author = author;
    m.status = 1;
    return m;
  }

  // The messages quoted by reposts and comments of the list; a quoted
  // message deleted since is listed as gone, so every list shows the quote
  // the same way.
  std::vector<MessageRow> quoted(const std::vector<MessageRow>& list) const {
    std::vector<MessageRow> out;
    std::set<std::int64_t> seen;
    for (const auto& m : list) {
      const std::int64_t ref = m.type == 2 ? m.rootId : (m.type == 3 || m.type == 4) ? m.parentId : 0;
      if (ref == 0 || !seen.insert(ref).second) continue;
      if (auto q = store.message(ref))
        out.push_back(*q);
      else
        out.push_back(goneMessage(ref, m.type == 2 ? m.rootAuthor : m.parentAuthor));
    }
    return out;
  }

  // The ids the messages name, as written: authors, quoted authors and
  // mentions (an account named in two spellings is named twice).
  static std::set<std::string> namedIds(const std::vector<MessageRow>& list) {
    std::set<std::string> ids;
    for (const auto& m : list) {
      for (const auto* id : {&m.author, &m.rootAuthor, &m.parentAuthor})
        if (!id->empty()) ids.insert(*id);
      for (const auto& id : mentions(m.content)) ids.insert(id);
    }
    return ids;
  }

  // Every account the messages name: authors, quoted authors and mentions.
  std::vector<brisel::SimpleAccount> referenced(const std::vector<MessageRow>& list) const {
    std::vector<brisel::SimpleAccount> out;
    for (const auto& id : namedIds(list))
      if (auto a = store.account(id)) out.push_back(simple(*a));
    return out;
  }

  // A banner running from before the service started to a year after any
  // day it runs: it shows whenever it is asked.
  static brisel::BannerInfo runningBanner() {
    brisel::BannerInfo w;
    w.startTime = now() - 86400 * 30;
    w.endTime = now() + 86400 * 365;
    w.playTime = 5;
    w.secPlayInterTime = 5;
    w.showNum = 100;
    return w;
  }

  // A location banner (a hot spot): the message about the place is its
  // message id, and its in-app link moves the map to the message's position.
  brisel::BannerInfo placeBanner(const MessageRow& m) const {
    brisel::BannerInfo w = runningBanner();
    w.bannerId = kPlaceBannerIdBase + m.id;
    w.linkType = 3;
    w.lbsAcceId = m.id;
    if (!m.pictures.empty()) w.picUrl = pictureUrl(m.pictures.front());
    char position[64];
    std::snprintf(position, sizeof position, "latitude=%.6f&longitude=%.6f", static_cast<double>(m.lat) / 1e6,
                  static_cast<double>(m.lon) / 1e6);
    w.linkUrl = std::string("CorvanePelto://passthrough?") + position;
    const std::string district = "北京市东城区";
    w.bannerName = m.address.rfind(district, 0) == 0 ? m.address.substr(district.size()) : m.address;
    return w;
  }
  static constexpr std::int64_t kPlaceBannerIdBase = 100000;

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
    w.totalMessage = static_cast<std::int32_t>(store.countIndexedText("#" + t.name + "#", 200));
    w.totalUser = 12;
    // A kept topic carries the time it was kept: the cursor of the next page.
    w.time = t.time != 0 ? t.time : kSeedNewestTime;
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
        case NRParamType::BannerInfoList: {
          auto banners = wireList(data.banners, [&](const NamedRow& b) {
            brisel::BannerInfo w = runningBanner();
            w.bannerId = b.id;
            w.linkType = 1;
            w.picUrl = pictureUrl(b.picture);
            w.linkUrl = b.summary;
            w.bannerName = b.name;
            return w;
          });
          for (const auto& m : data.placeBanners) banners.push_back(placeBanner(m));
          putList(answer, name, banners);
          break;
        }
        case NRParamType::WQSmpInfList:
          putList(answer, name, wireList(data.groups, [&](const NamedRow& g) {
                    brisel::WQSmpInf w;
                    w.wqId = g.id;
                    w.wqName = g.name;
                    w.wqIconUrl = pictureUrl(g.picture);
                    w.wqType = 1;
                    w.wqNewMsgNo = store.countInGroup(g.id, seenSince(store, viewer, groupSeenKey(g.id)), viewer);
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
        case NRParamType::StringList: putTexts(answer, name, {}); break;
        case NRParamType::IntList: putNumbers(answer, name, {}); break;
        default: break;  // texts, buffers, maps and single structures stay absent when there is nothing to say
      }
    }
  }
};


// Pages of messages: navigation 0 the newest page, 1 the page older than refMsgId.
inline SampleStore::Page messagePage(const DeclaredParams& body, const char* sizeName = "pageSize") {
  SampleStore::Page page;
  page.limit = pageSize(body, sizeName);
  const auto navigation = body.int8("navigation").value_or(0);
  if (navigation == 1) page.before = id64(body, "refMsgId");
  return page;
}

// Whether `query` finds anything older than the last row of `page`.
template <class Row>
inline bool olderExist(SampleStore& store, const std::vector<Row>& page,
                const std::type_identity_t<std::function<std::vector<Row>(const SampleStore::Page&)>>& query) {
  if (page.empty()) return false;
  SampleStore::Page next;
  next.before = page.back().id;
  next.limit = 1;
  return !query(next).empty();
}

// Page `number` (from 1) of `size` entries.
template <class Row>
inline std::vector<Row> pageOf(const std::vector<Row>& all, int number, int size) {
  const std::size_t from = static_cast<std::size_t>(std::max(1, number) - 1) * static_cast<std::size_t>(size);
  if (from >= all.size()) return {};
  const std::size_t to = std::min(all.size(), from + static_cast<std::size_t>(size));
  return std::vector<Row>(all.begin() + static_cast<std::ptrdiff_t>(from), all.begin() + static_cast<std::ptrdiff_t>(to));
}

// A search answer's page: the rows of page "pNo" (from 1) of "pSize" into
// `rows`, the total and whether more pages follow into `data`.
template <class Row>
inline void searchPage(const std::vector<Row>& all, const DeclaredParams& body, std::vector<Row>& rows, PageData& data) {
  const int size = pageSize(body, "pSize");
  const int number = std::max(1, body.int32("pNo").value_or(1));
  rows = pageOf(all, number, size);
  data.total = static_cast<int>(all.size());
  data.hasNext = static_cast<std::size_t>(number) * static_cast<std::size_t>(size) < all.size();
}


// A page by number ("pNo", "pSize") of the `listed` first rows found, as
// `read(offset, count)` reads them (count: the page's rows and one more, to
// tell whether a page follows). The client sends no key of its last row, so
// a page reads the rows before it: past `listed` a page is empty and reads
// nothing. The number found is what the page needs: the rows up to it, and
// one more when a page follows. Counted in a width no page number overflows.
template <class Row>
inline std::vector<Row> listedPage(const DeclaredParams& body, std::int64_t listed, PageData& data,
                                   const std::function<std::vector<Row>(int offset, int count)>& read) {
  const int size = pageSize(body, "pSize");
  const std::int64_t offset = (std::int64_t{std::max(1, body.int32("pNo").value_or(1))} - 1) * size;
  std::vector<Row> rows;
  bool more = false;
  if (offset < listed) {
    const int limit = static_cast<int>(std::min<std::int64_t>(size, listed - offset));
    rows = read(static_cast<int>(offset), limit + 1);
    more = rows.size() > static_cast<std::size_t>(limit);
    if (more) rows.resize(static_cast<std::size_t>(limit));
  }
  const std::int64_t shown = offset + static_cast<std::int64_t>(rows.size());
  data.hasNext = more && shown < listed;
  data.total = listed == 0 ? 0 : static_cast<int>(shown + (*data.hasNext ? 1 : 0));
  return rows;
}

// One command being answered, as the handler groups see it.
struct Handling {
  const std::string& name;
  const DeclaredParams& body;
  const AccountRow& user;  // the signed-in account
  SampleStore& store;
  Builder& b;
  AnswerPacket& answer;
  PageData& data;
  const SampleCommandSettings& settings;
};
// What a handler group made of a command: nothing (not one of its commands),
// an empty reply (answered: fill the rest of the answer from the page data)
// or a reply to send as it is (a failure).
using Handled = std::optional<std::optional<CommandReply>>;
inline Handled answered() { return std::optional<CommandReply>(); }
inline Handled refused(std::int32_t ret, const std::string& text) {
  return std::optional<CommandReply>(CommandReply::answer(failure(ret, text)));
}

// The handler groups: the accounts' own data (profile, head pictures, push and
// feed settings, kept search words, relations, the unread poll), the
// micro-groups and the timeline's groups, and places (around, walls, places
// for a post, the paper-aircraft trip).
Handled answerAccountCommand(Handling& h);
Handled answerGroupCommand(Handling& h);
Handled answerPlaceCommand(Handling& h);

}  // namespace sample
