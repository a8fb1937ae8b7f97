// The accounts' own data: the profile and head pictures, push and feed
// settings, kept search words, relations as ids and nicknames, accounts the
// user may know, the unread poll, the topics of an account's pictures, and
// the video service's key. What an account sets is kept in the store and
// answered again, also after a restart.

#include <openssl/rand.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "SampleReplies.h"
#include "SampleTextChecks.h"

namespace sample {

namespace {

// A picture address of this service as the store keeps it (its name under
// /pic/), or the address itself when it is another's.
std::string storedPictureName(const Builder& b, const std::string& url) {
  const std::string prefix = b.base + "/pic/";
  return url.rfind(prefix, 0) == 0 ? url.substr(prefix.size()) : url;
}

// The head pictures an account's history keeps (the newest).
constexpr std::size_t kKeptHeads = 10;

// Whether a head-picture name is one of a picture this service serves that
// the account may show as its head: a picture it uploaded ("up/<name>") or
// its own drawn head ("head/<its id>", in any case), never another
// account's.
bool servedHead(const Handling& h, const std::string& name) {
  const auto slash = name.find('/');
  if (slash == std::string::npos) return false;
  const std::string kind = name.substr(0, slash);
  const std::string rest = name.substr(slash + 1);
  if (rest.empty() || rest.size() > 64 ||
      rest.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-") != std::string::npos)
    return false;
  if (kind == "up") return h.store.ownsUpload(h.user.id, name);
  if (kind == "head") return sameText(rest, h.user.id);
  return false;
}

// Whether a head-picture name is the drawn head of another account (one a
// history may still hold from before such heads were refused).
bool othersDrawnHead(const Handling& h, const std::string& name) {
  static const std::string prefix = "head/";
  if (name.rfind(prefix, 0) != 0) return false;
  const std::string rest = name.substr(prefix.size());
  if (sameText(rest, h.user.id)) return false;
  return h.store.account(rest).has_value();
}

std::int64_t thisYear() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&t, &tm);
  return tm.tm_year + 1900;
}

std::vector<std::string> headUrls(const Handling& h) {
  std::vector<std::string> out;
  for (const auto& name : h.store.heads(h.user.id)) out.push_back(h.b.pictureUrl(name));
  return out;
}

std::string accountKeyToken() {
  unsigned char bytes[16];
  if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("no random bytes");
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// Push settings: the flag, the quiet hours and how long they hold.
constexpr const char* kPushFlagKey = "push-flag";
constexpr const char* kPushBeginKey = "push-begin";
constexpr const char* kPushEndKey = "push-end";
constexpr const char* kPushValidKey = "push-valid";

std::int32_t storedNumber(Handling& h, const std::string& key, std::int32_t fallback = 0) {
  auto v = h.store.value(h.user.id, key);
  return v ? static_cast<std::int32_t>(std::atoll(v->c_str())) : fallback;
}

Handled updateUserInfo(Handling& h) {
  // opType 0 changes the introduction, birthday and gender; 1 the head picture.
  const auto opType = h.body.int8("opType").value_or(0);
  if (opType == 0) {
    if (!h.body.has("summary")) return refused(kMissingParameter, "缺少参数 summary");
    const auto gender = h.body.int8("gender").value_or(static_cast<std::int8_t>(h.user.gender));
    if (gender < 0 || gender > 2) return refused(kMissingParameter, "gender 无效");
    const auto year = h.body.int32("year").value_or(0);
    const auto month = h.body.int8("month").value_or(0);
    const auto day = h.body.int8("day").value_or(0);
    if (!validBirthday(year, month, day, thisYear())) return refused(kMissingParameter, "生日无效");
    const std::string summary = h.body.string("summary").value_or("");
    // Its weight is bounded as the client's editor counts it (SampleTextBounds).
    if (!textWithoutNul(summary)) return refused(kMissingParameter, "summary 无效：不是 UTF-8 文字");
    h.store.transaction([&] {
      h.store.updateProfile(h.user.id, gender, summary);
      h.store.setValue(h.user.id, kBirthYearKey, std::to_string(year));
      h.store.setValue(h.user.id, kBirthMonthKey, std::to_string(month));
      h.store.setValue(h.user.id, kBirthDayKey, std::to_string(day));
    });
  } else if (opType == 1) {
    const auto url = h.body.string("headUrl").value_or("");
    if (url.empty()) return refused(kMissingParameter, "缺少参数 headUrl");
    const std::string name = storedPictureName(h.b, url);
    // Only pictures this service serves: other clients load the address.
    if (name == url || !servedHead(h, name)) return refused(kMissingParameter, "headUrl 无效：不是本帐号上传到本服务的图片");
    std::vector<std::string> pushedOut;
    h.store.transaction([&] {
      h.store.setValue(h.user.id, kHeadKey, name);
      h.store.addHead(h.user.id, name, now());
      pushedOut = h.store.keepNewestHeads(h.user.id, kKeptHeads);
    });
    // A head pushed out of the history goes as one taken out does.
    h.store.dropUnusedUploads(pushedOut);
  } else {
    return refused(kMissingParameter, "opType 无效");
  }
  putStruct(h.answer, "account", h.b.full(*h.store.account(h.user.id)));
  return answered();
}

Handled setHeadUrl(Handling& h) {
  // Makes one of the head pictures used before the current one again.
  const auto url = h.body.string("headUrl").value_or("");
  if (url.empty()) return refused(kMissingParameter, "缺少参数 headUrl");
  const std::string name = storedPictureName(h.b, url);
  const auto used = h.store.heads(h.user.id);
  if (std::find(used.begin(), used.end(), name) == used.end()) return refused(kNotFound, "头像不存在");
  if (othersDrawnHead(h, name)) return refused(kMissingParameter, "headUrl 无效：不是本帐号上传到本服务的图片");
  h.store.transaction([&] {
    h.store.setValue(h.user.id, kHeadKey, name);
    h.store.addHead(h.user.id, name, now());
  });
  putTexts(h.answer, "headUrlList", headUrls(h));
  return answered();
}

Handled delHeadUrl(Handling& h) {
  const auto url = h.body.string("headUrl").value_or("");
  if (url.empty()) return refused(kMissingParameter, "缺少参数 headUrl");
  const std::string name = storedPictureName(h.b, url);
  const auto current = h.store.value(h.user.id, kHeadKey).value_or("head/" + h.user.id);
  if (name == current) return refused(kNotAllowed, "不能删除正在使用的头像");
  if (!h.store.removeHead(h.user.id, name)) return refused(kNotFound, "头像不存在");
  h.store.dropUnusedUploads({name});
  putTexts(h.answer, "headUrlList", headUrls(h));
  return answered();
}

Handled getHistoryHeadUrl(Handling& h) {
  const auto id = h.body.string("accountId").value_or("");
  const auto account = id.empty() ? std::optional<AccountRow>(h.user) : h.store.account(id);
  if (!account) return refused(kNotFound, "用户不存在");
  std::vector<std::string> urls;
  for (const auto& name : h.store.heads(account->id)) urls.push_back(h.b.pictureUrl(name));
  putTexts(h.answer, "headUrlList", urls);
  return answered();
}

Handled setPushMsg(Handling& h) {
  const auto begin = h.body.int8("beginHour").value_or(0);
  const auto end = h.body.int8("endHour").value_or(0);
  if (begin < 0 || begin > 24 || end < 0 || end > 24) return refused(kMissingParameter, "推送时段无效");
  // The device token and the like are not kept: only what the settings page shows.
  h.store.transaction([&] {
    h.store.setValue(h.user.id, kPushFlagKey, std::to_string(static_cast<std::uint8_t>(h.body.int8("pushMsgFlag").value_or(0))));
    h.store.setValue(h.user.id, kPushBeginKey, std::to_string(begin));
    h.store.setValue(h.user.id, kPushEndKey, std::to_string(end));
    h.store.setValue(h.user.id, kPushValidKey, std::to_string(h.body.int32("validTime").value_or(0)));
  });
  return answered();
}

Handled getPushMsg(Handling& h) {
  h.answer.body()
      .set("pushMsgFlag", static_cast<std::int8_t>(storedNumber(h, kPushFlagKey)))
      .set("beginHour", static_cast<std::int8_t>(storedNumber(h, kPushBeginKey)))
      .set("endHour", static_cast<std::int8_t>(storedNumber(h, kPushEndKey)))
      .set("validTime", storedNumber(h, kPushValidKey));
  return answered();
}

std::string feedKey(std::int8_t type) { return "feed-" + std::to_string(type); }

Handled keepSearchRecord(Handling& h) {
  // oprType 0 keeps the word, 1 drops it.
  auto word = h.body.string("keyword").value_or("");
  while (!word.empty() && std::isspace(static_cast<unsigned char>(word.back()))) word.pop_back();
  while (!word.empty() && std::isspace(static_cast<unsigned char>(word.front()))) word.erase(word.begin());
  if (word.empty()) return refused(kMissingParameter, "缺少参数 keyword");
  const auto opr = h.body.int8("oprType").value_or(0);
  if (opr == 0) {
    // A kept word is a text of the account's, counted in its share.
    switch (h.store.roomFor(h.user.id, SampleStore::textCost(word.size()), now())) {
      case SampleStore::Room::Enough: break;
      case SampleStore::Room::StoreFull: return refused(kTooLong, kStoreFull);
      case SampleStore::Room::ShareFull: return refused(kTooLong, kShareFull);
    }
    h.store.keepSearchWord(h.user.id, word, now());
  } else if (opr == 1) {
    if (!h.store.dropSearchWord(h.user.id, word)) return refused(kNotFound, "尚未订阅该关键词");
  } else {
    return refused(kMissingParameter, "oprType 无效");
  }
  return answered();
}

Handled getSearchRecord(Handling& h) {
  // lastPos: how many words the pages before held.
  const int from = std::max(0, h.body.int32("lastPos").value_or(0));
  const int size = pageSize(h.body);
  const auto words = h.store.searchWords(h.user.id, from, size);
  const int total = h.store.countSearchWords(h.user.id);
  std::vector<brisel::KeptRecordInf> list;
  for (const auto& [word, time] : words) {
    brisel::KeptRecordInf r;
    r.keyword = word;
    r.updtime = time;
    list.push_back(r);
  }
  putList(h.answer, "keptRecordList", list);
  std::vector<std::string> hot;
  for (const auto& t : h.store.topicPage(0, 5)) hot.push_back(t.name);
  putTexts(h.answer, "hotKeyList", hot);
  h.answer.body()
      .set("lastPos", static_cast<std::int32_t>(from + static_cast<int>(words.size())))
      .set("tNum", static_cast<std::int32_t>(total))
      .set("hasNext", static_cast<std::int8_t>(from + static_cast<int>(words.size()) < total ? 1 : 0));
  return answered();
}

Handled userRelations(Handling& h) {
  // type 0: followers of the account, 1: whom it follows; pages of 20 from 1.
  const auto id = h.body.string("accId").value_or("");
  const auto account = id.empty() ? std::optional<AccountRow>(h.user) : h.store.account(id);
  if (!account) return refused(kNotFound, "用户不存在");
  const auto type = h.body.int8("type").value_or(0);
  if (type != 0 && type != 1) return refused(kMissingParameter, "type 无效");
  const int page = std::max(1, h.body.int32("pNo").value_or(1));
  constexpr int kSize = 20;
  // The kListedRelations most recent: the rows before the page, counted in a
  // width no page number overflows, are read, so a page past them is empty
  // and reads none.
  const std::int64_t skipped = (std::int64_t{page} - 1) * kSize;
  const int total = type == 0 ? h.store.countFollowers(account->id) : h.store.countFollowing(account->id);
  std::vector<AccountRow> rows;
  if (skipped < SampleStore::kListedRelations)
    rows = type == 0 ? h.store.followers(account->id, static_cast<int>(skipped), kSize)
                     : h.store.following(account->id, static_cast<int>(skipped), kSize);
  std::vector<std::string> ids, nicks;
  for (const auto& a : rows) {
    ids.push_back(a.id);
    nicks.push_back(a.nick);
  }
  putTexts(h.answer, "accIds", ids);
  putTexts(h.answer, "nicks", nicks);
  h.answer.body()
      .set("tNum", static_cast<std::int32_t>(total))
      .set("hasNext", static_cast<std::int8_t>(
                          std::int64_t{page} * kSize < std::min(total, SampleStore::kListedRelations) ? 1 : 0))
      .set("hasPrev", static_cast<std::int8_t>(page > 1 ? 1 : 0));
  return answered();
}

Handled knownUser(Handling& h) {
  // Accounts followed by those the user follows, not followed by the user,
  // most shared first; one type byte each (1: followed by whom you follow).
  // Among the kKnownFrom accounts the user followed last, the kKnownFrom
  // each of them followed last: a bounded read, however many are followed.
  constexpr int kKnownFrom = 30;
  std::map<std::string, int> shared;
  for (const auto& f : h.store.following(h.user.id, 0, kKnownFrom))
    for (const auto& g : h.store.following(f.id, 0, kKnownFrom))
      if (!sameText(g.id, h.user.id) && !h.store.follows(h.user.id, g.id)) ++shared[g.id];
  std::vector<std::pair<int, std::string>> order;
  for (const auto& [id, n] : shared) order.emplace_back(-n, id);
  std::sort(order.begin(), order.end());
  const int size = pageSize(h.body, "pSize");
  for (const auto& [n, id] : order) {
    if (static_cast<int>(h.data.users.size()) >= size) break;
    if (auto a = h.store.account(id)) h.data.users.push_back(*a);
  }
  h.answer.body().set("types", qor::Bytes(h.data.users.size(), 1));
  return answered();
}

constexpr std::int64_t kBannerSetVersion = 2;

Handled getLatestInfo(Handling& h) {
  // What came since the user last looked at each list: timeline posts of
  // others, mentions, private messages to it and new followers.
  putUnreadAmounts(h.store, h.user.id, h.answer.body());
  h.answer.body()
      .set("helloVersion", h.body.int8("helloVersion").value_or(0))
      // The version of the banner set: a client that holds another one asks
      // for the set again (2: the set with hot spots).
      .set("bannerSetId", kBannerSetVersion);
  return answered();
}

// The topics under which an account posted pictures, with their pictures.
Handled getTopicPics(Handling& h) {
  const auto id = h.body.string("hostId").value_or("");
  const auto account = id.empty() ? std::optional<AccountRow>(h.user) : h.store.account(id);
  if (!account) return refused(kNotFound, "用户不存在");
  // The topics its picture messages name ("#name#"), each found by its
  // name, in the order they were made.
  std::map<std::int64_t, brisel::SmpTopic> byId;
  std::map<std::string, std::optional<NamedRow>> found;
  const auto pictures = h.store.picturesBy(account->id, {std::nullopt, std::nullopt, 200});
  for (const auto& m : pictures) {
    std::set<std::int64_t> named;
    for (auto at = m.content.find('#'); at != std::string::npos;) {
      const auto end = m.content.find('#', at + 1);
      if (end == std::string::npos) break;
      const std::string name = m.content.substr(at + 1, end - at - 1);
      at = end;
      if (name.empty()) continue;
      auto it = found.find(name);
      if (it == found.end()) it = found.emplace(name, h.store.topicNamed(name)).first;
      if (it->second) named.insert(it->second->id);
    }
    for (const auto topicId : named) {
      brisel::SmpTopic& w = byId[topicId];
      for (const auto& [name, topic] : found)
        if (topic && topic->id == topicId) w.text = topic->name;
      w.topicId = topicId;
      for (const auto& p : m.pictures) {
        brisel::PicInf info;
        info.picUrl = h.b.pictureUrl(p);
        w.picList.push_back(info);
      }
    }
  }
  std::vector<brisel::SmpTopic> all;
  for (auto& [topicId, w] : byId) {
    w.totalMessage = static_cast<std::int32_t>(w.picList.size());
    if (!w.picList.empty()) all.push_back(std::move(w));
  }
  const auto page = pageOf(all, h.body.int32("pNo").value_or(1), pageSize(h.body, "pSize"));
  putList(h.answer, "topicList", page);
  h.answer.body().set("totolNum", static_cast<std::int32_t>(all.size()));
  return answered();
}

// An account's picture messages under one topic.
Handled getTopicPicList(Handling& h) {
  const auto topicId = id64(h.body, "topicId");
  if (!topicId) return refused(kMissingParameter, "缺少参数 topicId");
  const auto topic = h.store.topic(*topicId);
  if (!topic) return refused(kNotFound, "话题不存在");
  const auto id = h.body.string("hostId").value_or("");
  const auto account = id.empty() ? std::optional<AccountRow>(h.user) : h.store.account(id);
  if (!account) return refused(kNotFound, "用户不存在");
  std::vector<MessageRow> all;
  for (const auto& m : h.store.picturesBy(account->id, {std::nullopt, std::nullopt, 200}))
    if (m.content.find("#" + topic->name + "#") != std::string::npos) all.push_back(m);
  const auto page = pageOf(all, h.body.int32("pNo").value_or(1), pageSize(h.body, "pSize"));
  auto smp = [&](const MessageRow& m) {
    brisel::SmpMsg w;
    w.msgId = m.id;
    w.time = m.time;
    w.author = m.author;
    w.status = m.status;
    w.type = static_cast<std::int8_t>(m.type);
    w.content = m.content;
    w.forwards = h.store.countComments(m.id);
    w.rootId = m.rootId;
    w.parentId = m.parentId;
    for (const auto& p : m.pictures) w.picUrls.push_back(h.b.pictureInfo(p));
    return w;
  };
  std::vector<brisel::SmpMsg> list;
  for (const auto& m : page) list.push_back(smp(m));
  putList(h.answer, "msgList", list);
  const auto quoted = h.b.quoted(page);
  std::vector<brisel::SmpMsg> refs;
  for (const auto& q : quoted) refs.push_back(smp(q));
  putList(h.answer, "refMsgList", refs);
  // Every account the page names, as the other message lists give them:
  // the owner, the authors of the quoted messages and those mentioned.
  std::vector<MessageRow> named = page;
  named.insert(named.end(), quoted.begin(), quoted.end());
  std::vector<brisel::SmpAcc> accounts;
  auto putAccount = [&](const std::string& accId, const std::string& nick, int vip, const std::string& face) {
    brisel::SmpAcc acc;
    acc.accId = accId;
    acc.nickName = nick;
    acc.isVip = static_cast<std::int8_t>(vip);
    acc.faceUrl = face;
    accounts.push_back(acc);
  };
  // Only the fields the answer carries are read: not the relations and
  // counts of a full account record, for each of up to thousands named.
  putAccount(account->id, account->nick, account->vip, h.b.headOf(*account));
  for (const auto& id : Builder::namedIds(named))
    if (auto a = h.store.account(id); a && a->id != account->id) putAccount(a->id, a->nick, a->vip, h.b.headOf(*a));
  putList(h.answer, "accList", accounts);
  h.answer.body().set("totolNum", static_cast<std::int32_t>(all.size()));
  return answered();
}

}  // namespace

Handled answerAccountCommand(Handling& h) {
  const std::string& n = h.name;
  if (n == "updateUserInfo") return updateUserInfo(h);
  if (n == "setHeadUrl") return setHeadUrl(h);
  if (n == "delHeadUrl") return delHeadUrl(h);
  if (n == "getHistoryHeadUrl") return getHistoryHeadUrl(h);
  if (n == "setPushMsg") return setPushMsg(h);
  if (n == "getPushMsg") return getPushMsg(h);
  if (n == "getFeedStatus") {
    h.answer.body().set("feedStatus", storedNumber(h, feedKey(h.body.int8("type").value_or(0))));
    return answered();
  }
  if (n == "setFeedStatus") {
    if (!h.body.has("feedStatus")) return refused(kMissingParameter, "缺少参数 feedStatus");
    h.store.setValue(h.user.id, feedKey(h.body.int8("type").value_or(0)),
                     std::to_string(h.body.int32("feedStatus").value_or(0)));
    return answered();
  }
  if (n == "keepSearchRecord") return keepSearchRecord(h);
  if (n == "getSearchRecord") return getSearchRecord(h);
  if (n == "userRelations") return userRelations(h);
  if (n == "knownUser") return knownUser(h);
  if (n == "getLatestInfo") return getLatestInfo(h);
  if (n == "getTopicPics") return getTopicPics(h);
  if (n == "getTopicPicList") return getTopicPicList(h);
  if (n == "getJoloLiveKey") {
    // A fresh key for each upload the video service is asked to take.
    h.answer.body().set("key", accountKeyToken());
    return answered();
  }
  return std::nullopt;
}

}  // namespace sample
