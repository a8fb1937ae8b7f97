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
#include "SampleLinks.h"
#include "SamplePictures.h"
#include "SampleReplies.h"
#include "SampleSeed.h"
#include "SampleStore.h"
#include "SampleTextBounds.h"
#include "loopback/StructWriter.h"
#include "protocol/NRCommandSchema.h"
#include "protocol/NRParamType.h"
#include "wire/BixInputStream.h"
#include "wire/Brisel.h"

namespace sample {

namespace {

// Location banners in a banner set: at most this many, within this many
// millionths of a degree (about 20 km) of the city's first wall.
constexpr int kPlaceBannerCount = 3;
constexpr std::int64_t kPlaceBannerRadius = 180000;

// Commands that need no session: signing in, and what a client asks before it.
const std::set<std::string, std::less<>> kOpenCommands = {
    "login", "verifyCode", "HMTRegister", "HMTMobileVerify", "HMTMobileCheckVerify", "HMTResetPassword",
    "checkForUpDate", "getInitInfo", "getCfgLatestInfo", "getVylCfgInfo", "vylStatReport2", "uploadCrashLog",
    "uploadUserLog", "getBannerSetInfoById"};

}  // namespace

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

SampleCommands::SampleCommands(SampleStore& store, std::function<std::string()> baseUrl, SampleCommandSettings settings)
    : store_(store), baseUrl_(std::move(baseUrl)), settings_(settings), logins_(settings.logins) {
  SampleAccountSettings accounts;
  static_cast<SampleKeptBounds&>(accounts) = settings.kept;
  accounts.dataFolder = settings.dataFolder;
  accounts.log = settings.log ? settings.log : [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
  accounts.baseUrl = baseUrl_;
  accounts_ = std::make_shared<SampleAccountCommands>(store_, std::move(accounts));
}

bool SampleCommands::isOpen(std::string_view function) { return kOpenCommands.count(function) != 0; }

nrloop::CommandReply SampleCommands::answer(const CommandRecord& command) {
  try {
    nrloop::CommandReply reply = answerUnguarded(command);
    withSwitch(reply);
    return reply;
  } catch (const UndeclaredParameter& e) {
    // A handler's fault, not the client's: said in the log.
    if (settings_.log) settings_.log(e.what());
    else std::fprintf(stderr, "%s\n", e.what());
    return CommandReply::answer(envelopeError(kServiceFailure));
  } catch (const std::exception&) {
    return CommandReply::answer(envelopeError(kServiceFailure));
  }
}

std::optional<std::string> SampleCommands::refusedPicture(const qor::Bytes& bytes) const {
  return checkUploadedPicture(bytes, settings_.uploads);
}

std::optional<nrloop::CommandReply> SampleCommands::keepPicture(const std::string& account, const qor::Bytes& bytes,
                                                                std::string& name) {
  const SampleStore::UploadBound bound = pictureBound();
  // The account's bounds first: a refused upload costs no decoding.
  SampleStore::UploadKept kept = store_.uploadRoom(account, "up/", bytes.size(), bound, now());
  if (kept == SampleStore::UploadKept::Kept) {
    if (auto refused = refusedPicture(bytes)) return CommandReply::answer(failure(kMissingParameter, *refused));
    // A name of its own, not one its bytes give: whoever holds the same
    // picture can neither find nor confirm it.
    name = "up/" + randomToken();
    kept = store_.putOwnedUpload(account, name, bytes, bound, now());
  }
  return pictureRefusal(kept, bound);
}

std::optional<nrloop::CommandReply> SampleCommands::keepWithShortLinks(const std::string& account,
                                                                       const std::string& text,
                                                                       const std::function<void(const std::string&)>& keep) {
  struct TooLongWithLinks {};
  struct PastPostBound {
    SampleStore::TextKept why;
  };
  const SampleStore::TextBound bound{settings_.posts.window, settings_.posts.windowCount, settings_.posts.dayBytes};
  try {
    store_.transaction([&] {
      const std::string shortened =
          shortenAddresses(text, [this](const std::string& url) { return store_.shortLinkCode(url); });
      if (shortened.size() > settings_.maxContentBytes) throw TooLongWithLinks{};
      // What the account wrote before is counted in the same step as this
      // text is kept: texts sent at once pass the bound by none.
      if (const auto kept = store_.noteText(account, shortened.size(), bound, now());
          kept != SampleStore::TextKept::Kept)
        throw PastPostBound{kept};
      keep(shortened);
    });
  } catch (const TooLongWithLinks&) {
    return CommandReply::answer(failure(
        kTooLong, "内容过长：网址换成短链接后超过 " + std::to_string(settings_.maxContentBytes) + " 字节"));
  } catch (const PastPostBound& past) {
    if (past.why == SampleStore::TextKept::TooFast)
      return CommandReply::answer(failure(kSendTooFast, "发送过快：" + std::to_string(bound.window) + " 秒内最多发送 " +
                                                        std::to_string(bound.windowCount) + " 条，请稍后再试"));
    return CommandReply::answer(failure(
        kTooLong, "今天发送的文字已达上限（" + std::to_string(bound.dayBytes) + " 字节），请明天再试"));
  }
  return std::nullopt;
}

void SampleCommands::withSwitch(nrloop::CommandReply& reply) {
  // The service asks for the user log ("switch"): the client reads the
  // request from every answer and sends the log after a sign-in, at most
  // once a minute.
  if (auto* packet = reply.packet()) packet->envelope().set("switch", std::int16_t{1});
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

  const std::string& name = command.functionName;
  std::optional<AccountRow> user;
  if (auto sid = namedSession(command.envelope)) {
    if (auto id = store_.sessionAccount(*sid)) user = store_.account(*id);
  }
  if (!user && !kOpenCommands.count(name)) return CommandReply::answer(envelopeError(kNotSignedIn));
  // Every message this command reads is one its account may see: a post
  // kept inside a micro-group is read only by its author and the group's
  // members, on every route (the store's reads apply it).
  const SampleStore::ReadingAs reading(user ? user->id : std::string());
  if (auto refused = refusedField(*entry, *command.body, settings_.maxContentBytes))
    return CommandReply::answer(failure(refused->ret, refused->text));
  // The handlers read the parameters just checked, and no others.
  const DeclaredParams body(*entry, *command.body);

  if (auto kept = accounts_->answer(command, body, user)) return *kept;

  Builder b{store_, baseUrl_(), user ? user->id : std::string()};
  AnswerPacket answer;
  PageData data;
  if (user) {
    Handling h{name, body, *user, store_, b, answer, data, settings_};
    for (auto group : {&answerAccountCommand, &answerGroupCommand, &answerPlaceCommand}) {
      Handled handled = group(h);
      if (!handled) continue;
      if (*handled) return **handled;
      b.fill(answer, *entry, data);
      return CommandReply::answer(answer);
    }
  }
  bool handled = true;
  {
    if (name == "login") return login(command, body);
    if (name == "getMsgList") {
      const auto msgType = body.int8("msgType").value_or(0);
      const auto host = body.string("hostId");
      SampleStore::Page page = messagePage(body);
      std::function<std::vector<MessageRow>(const SampleStore::Page&)> query;
      // 2, 9, 10: mentions of the signed-in account; 1: the broadcasts and 6
      // the pictures of the host (the signed-in account when none is named);
      // 0 (home), 11 (timeline groups) and the rest: the home timeline (the
      // user's own posts and those of the accounts it follows).
      const std::string owner = host && !host->empty() ? *host : user->id;
      const auto contentType = body.int8("contentType").value_or(0);
      const auto group = id64(body, "groupid");
      std::vector<std::string> members;
      if (group) members = store_.timelineGroupMembers(user->id, *group);
      const bool first = body.int8("navigation").value_or(0) == 0;
      if (msgType == 2 || msgType == 9 || msgType == 10) {
        // 2 every mention, 9 those by accounts the user follows, 10 those by verified accounts.
        const auto by = msgType == 9    ? SampleStore::MentionsBy::Followed
                        : msgType == 10 ? SampleStore::MentionsBy::Verified
                                        : SampleStore::MentionsBy::Anyone;
        query = [&, by](const SampleStore::Page& p) { return store_.mentioning(user->id, by, p); };
        // Only the list of every mention reads them all (the client clears
        // its unread mentions after that list alone).
        if (first && msgType == 2) markSeen(store_, user->id, kSeenMentionsKey);
      } else if (msgType == 0 && group) {
        // One of the user's groups of the accounts it follows.
        query = [&](const SampleStore::Page& p) { return store_.byAuthors(members, p); };
      } else if (msgType == 0 && contentType == 4) {
        query = [&](const SampleStore::Page& p) { return store_.timelinePictures(user->id, p); };
      } else if (msgType == 0 && contentType == 16) {
        query = [&](const SampleStore::Page& p) { return store_.withAudio(user->id, p); };
      } else if (msgType == 0 && body.int8("subType").value_or(0) == 1) {
        // The user's own posts.
        query = [&](const SampleStore::Page& p) { return store_.byAuthor(user->id, p); };
      } else if (msgType == 1) {
        query = [&](const SampleStore::Page& p) { return store_.byAuthor(owner, p); };
      } else if (msgType == 6) {
        query = [&](const SampleStore::Page& p) { return store_.picturesBy(owner, p); };
      } else {
        query = [&](const SampleStore::Page& p) { return store_.timeline(user->id, p); };
        if (first && msgType == 0) markSeen(store_, user->id, kSeenTimelineKey);
      }
      data.messages = query(page);
      data.hasNext = olderExist(store_, data.messages, query);
      data.total = static_cast<int>(data.messages.size());
      // No gap is left when the page reaches the message the client asked it
      // to stop at, when it asked for none, or when nothing older is left.
      const auto end = id64(body, "refEndId");
      const bool reached = !end || !*data.hasNext || (!data.messages.empty() && data.messages.back().id <= *end);
      answer.body().set("hasGapEnd", static_cast<std::int8_t>(reached ? 1 : 0));
      // The client sets its unread counters from a list's answer as from the
      // unread poll: what is unread now, after this list was read.
      putUnreadAmounts(store_, user->id, answer.body());
    } else if (name == "getMsgInfo") {
      auto ids = idList(body, "msgIdList");
      if (!ids) return CommandReply::answer(failure(kMissingParameter, "缺少参数 msgIdList"));
      // A page at most (the bounds of lists, SampleTextBounds), read in one
      // statement; a message deleted since is answered with its id and the
      // deleted status.
      auto found = store_.messagesWithIds(*ids);
      auto next = found.begin();
      for (auto id : *ids) {
        if (next != found.end() && next->id == id) {
          data.messages.push_back(*next++);
        } else {
          data.messages.push_back(Builder::goneMessage(id, ""));
        }
      }
    } else if (name == "getMsgsByThread") {
      auto id = id64(body, "messageId");
      if (!id) return CommandReply::answer(failure(kMissingParameter, "缺少参数 messageId"));
      auto root = store_.message(*id);
      if (!root) return CommandReply::answer(failure(kRelatedMessageGone, "原消息已被删除"));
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
      // The text's addresses become short links only once every check has
      // passed, in one step with what is kept: a refused post keeps nothing.
      if (postType == 3) {
        auto to = body.string("relAccountId");
        if (!to || to->empty()) return CommandReply::answer(failure(kMissingParameter, "缺少参数 relAccountId"));
        if (!store_.account(*to)) return CommandReply::answer(failure(kNotFound, "用户不存在"));
        // A picture message carries the address of a picture its sender
        // uploaded here (the upload answer's "picURL"); the store keeps its
        // name, and both partners' lists give its address.
        std::optional<std::string> picture;
        std::optional<std::string> url;
        if (body.declares("picURL")) url = body.string("picURL");
        if (url && !url->empty()) {
          const std::string prefix = b.base + "/pic/";
          const std::string name = url->rfind(prefix, 0) == 0 ? url->substr(prefix.size()) : std::string();
          if (name.rfind("up/", 0) != 0 || !store_.ownsUpload(user->id, name))
            return CommandReply::answer(failure(kMissingParameter, "picURL 无效：不是本帐号上传到本服务的图片"));
          picture = name;
        }
        std::int64_t id = 0;
        if (auto refused = keepWithShortLinks(user->id, *content, [&](const std::string& text) {
              id = store_.putPrivate({0, postTime, user->id, *to, text});
              if (picture) store_.putPrivatePicture(id, *picture);
            }))
          return *refused;
        answer.body().set("msgId", id);
        b.fill(answer, *entry, data);
        return CommandReply::answer(answer);
      }
      MessageRow m;
      m.time = postTime;
      m.author = user->id;
      m.type = 1;
      std::optional<MessageRow> related;
      if (postType == 1 || postType == 2 || postType == 4) {
        auto rel = id64(body, "relMsgId");
        if (!rel) return CommandReply::answer(failure(kMissingParameter, "缺少参数 relMsgId"));
        related = store_.message(*rel);
        if (!related) return CommandReply::answer(failure(kRelatedMessageGone, "原消息已被删除"));
        m.parentId = related->id;
        m.parentAuthor = related->author;
        m.rootId = related->type == 2 ? related->rootId : related->id;
        m.rootAuthor = related->type == 2 ? related->rootAuthor : related->author;
        m.type = postType == 1 ? 4 : postType == 2 ? 2 : 3;
        // An answer to a comment names the message commented on and quotes
        // the comment in its words: one deleted since is refused as gone too.
        if (store_.quotesDeletedMessage(m.rootId, *content))
          return CommandReply::answer(failure(kQuotedMessageGone, "所回复的评论已被删除"));
      }
      // postMsg names an uploaded picture and a micro-group; postMsg2
      // carries the picture itself and no group. Only a member posts in a
      // group.
      if (body.declares("wqId"))
        if (auto group = id64(body, "wqId"); group && *group != 0) {
          if (!store_.isGroupMember(*group, user->id)) {
            bool known = false;
            for (const auto& g : store_.named("groups")) known = known || g.id == *group;
            return CommandReply::answer(known ? failure(kNotAllowed, "你还不是该微群的成员，不能在群里发言")
                                              : failure(kNotFound, "微群不存在"));
          }
          m.group = *group;
        }
      // What answers a post kept inside its group (a comment, a repost, a
      // reply) stays inside that group with it.
      const bool insideRelated = related && related->group != 0 && store_.keptInsideGroup(related->id);
      if (insideRelated) m.group = related->group;
      // A post shows only a picture its author uploaded here, as a private
      // message does: another account's upload (one sent to it privately
      // among them) is not its to show, nor to keep alive past its owner.
      const std::string prefix = b.base + "/pic/";
      if (body.declares("picURL"))
        if (auto url = body.string("picURL"); url && !url->empty()) {
          const std::string name = url->rfind(prefix, 0) == 0 ? url->substr(prefix.size()) : std::string();
          if (name.rfind("up/", 0) != 0 || !store_.ownsUpload(user->id, name))
            return CommandReply::answer(failure(kMissingParameter, "picURL 无效：不是本帐号上传到本服务的图片"));
          m.pictures.push_back(name);
        }
      std::string up;
      if (body.declares("picData"))
        if (const auto pic = body.bytes("picData"); pic && !pic->empty()) {
          if (auto refused = keepPicture(user->id, *pic, up)) return *refused;
          m.pictures.push_back(up);
        }
      if (auto gps = body.structure<brisel::GpsInf>("gpsinf"); gps && (gps->latitude != 0 || gps->longitude != 0)) {
        m.lat = gps->latitude;
        m.lon = gps->longitude;
        m.address = gps->address;
      }
      if (auto refused = keepWithShortLinks(user->id, *content, [&](const std::string& text) {
            m.content = text;
            m.id = store_.putMessage(m);
            // synFlag 0 also publishes a group post outside its group; any
            // other keeps it inside (the group's list, its mentions).
            if (m.group != 0 && (insideRelated || body.int8("synFlag").value_or(1) != 0)) store_.keepInsideGroup(m.id);
            // A post that shares an account's photo album counts among its shares.
            if (auto share = body.structure<brisel::ShareInfo>("shareInfo"); share && share->tagNo == 1)
              if (auto owner = store_.account(share->shareAccId)) {
                const auto shares = std::atoi(store_.value(owner->id, kPhotoSharesKey).value_or("0").c_str());
                store_.setValue(owner->id, kPhotoSharesKey, std::to_string(shares + 1));
              }
          })) {
        if (!up.empty()) store_.dropUnusedUploads({up});  // the post is refused: nothing uses its picture
        return *refused;
      }
      answer.body().set("msgId", m.id);
      // A comment stays out of the timelines (synFlag tells whether a
      // micro-group post is also published outside, not a repost: a comment
      // that is also rebroadcast comes as a rebroadcast). A rebroadcast stands
      // in the thread of the message it passes on, with its words, once.
      if (m.type != 3) data.messages.push_back(m);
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
      m.parentId = m.rootId = parent->id;
      m.parentAuthor = m.rootAuthor = parent->author;
      // A comment of a post kept inside its group stays inside it.
      const bool inside = parent->group != 0 && store_.keptInsideGroup(parent->id);
      if (inside) m.group = parent->group;
      if (auto refused = keepWithShortLinks(user->id, *content, [&](const std::string& text) {
            m.content = text;
            m.id = store_.putMessage(m);
            if (inside) store_.keepInsideGroup(m.id);
          }))
        return *refused;
      answer.body().set("msgId", m.id);
    } else if (name == "deleteMsg") {
      auto id = id64(body, "msgId");
      if (!id) return CommandReply::answer(failure(kMissingParameter, "缺少参数 msgId"));
      const auto gone = store_.message(*id);
      if (!store_.deleteMessage(*id, user->id)) {
        // Deleted already (from another client): answered as gone, as the
        // comments of such a message are; another author's message stays.
        if (!gone) return CommandReply::answer(failure(kRelatedMessageGone, "该消息已被删除"));
        return CommandReply::answer(failure(kNotFound, "消息不存在"));
      }
      // Its pictures are no longer served unless something kept still shows them.
      store_.dropUnusedUploads(gone->pictures);
    } else if (name == "uploadPic") {
      auto pic = body.bytes("picData");
      if (!pic || pic->empty()) return CommandReply::answer(failure(kMissingParameter, "缺少参数 picData"));
      std::string up;
      if (auto refused = keepPicture(user->id, *pic, up)) return *refused;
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
    } else if (name == "getHotUser" || name == "getFamousUser") {
      // Hot users: the accounts with followers, the most followed first;
      // famous users: the verified accounts. Pages from 1, each read as a
      // page of its index.
      const std::int64_t number = std::max(1, body.int32("pageNo").value_or(1));
      const int size = pageSize(body);
      const std::int64_t offset = (number - 1) * size;
      const bool hot = name == "getHotUser";
      data.total = hot ? store_.countMostFollowed(user->id) : store_.countVerified(user->id);
      // The kListedLeaders first: a page past them reads nothing.
      if (offset < *data.total)
        data.users = hot ? store_.mostFollowed(user->id, offset, size) : store_.verifiedAccounts(user->id, offset, size);
      data.hasNext = offset + static_cast<std::int64_t>(data.users.size()) < *data.total;
    } else if (name == "getUserList") {
      // userType 0: followers of the host, 1: whom it follows, 2: both ways;
      // pages numbered from 1.
      const auto host = body.string("hostId");
      const std::string owner = host && !host->empty() ? *host : user->id;
      if (!store_.account(owner)) return CommandReply::answer(failure(kNotFound, "用户不存在"));
      const auto userType = body.int8("userType").value_or(0);
      if (userType < 0 || userType > 2) return CommandReply::answer(failure(kMissingParameter, "userType 无效"));
      if (userType == 0 && sameText(owner, user->id)) markSeen(store_, user->id, kSeenFollowersKey);
      // The kListedRelations most recent: a page reads those before it and its own.
      constexpr std::int64_t listed = SampleStore::kListedRelations;
      const int size = pageSize(body);
      if (userType == 2) {
        std::vector<AccountRow> all = store_.following(owner, 0, static_cast<int>(listed));
        std::erase_if(all, [&](const AccountRow& a) { return !store_.follows(a.id, owner); });
        data.users = pageOf(all, body.int32("pageNo").value_or(1), size);
        data.total = static_cast<int>(all.size());
      } else {
        const std::int64_t offset = (std::int64_t{std::max(1, body.int32("pageNo").value_or(1))} - 1) * size;
        if (offset < listed) {
          const int limit = static_cast<int>(std::min<std::int64_t>(size, listed - offset));
          data.users = userType == 0 ? store_.followers(owner, static_cast<int>(offset), limit)
                                     : store_.following(owner, static_cast<int>(offset), limit);
        }
        data.total = static_cast<int>(std::min<std::int64_t>(
            listed, userType == 0 ? store_.countFollowers(owner) : store_.countFollowing(owner)));
      }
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
      const auto key = body.string("keyword").value_or("");
      data.users = listedPage<AccountRow>(body, key.empty() ? 0 : SampleStore::kSearchListed, data,
                                          [&](int offset, int count) { return store_.searchAccounts(key, offset, count); });
    } else if (name == "getHotTopic") {
      // A page of the topics (pages from 1): a call costs its page, however
      // many topics there are.
      const std::int64_t number = std::max(1, body.int32("pageNo").value_or(1));
      const int size = pageSize(body);
      const std::int64_t offset = (number - 1) * size;
      data.total = store_.countTopics();
      if (offset < *data.total) data.topics = store_.topicPage(offset, size);
      data.hasNext = offset + static_cast<std::int64_t>(data.topics.size()) < *data.total;
    } else if (name == "searchTopic") {
      const auto key = body.string("keyword").value_or("");
      searchPage(key.empty() ? std::vector<NamedRow>{} : store_.searchTopics(key), body, data.topics, data);
    } else if (name == "keepTopic") {
      // keepType 0 subscribes the topic (by id, else by name), 1 unsubscribes it.
      std::optional<NamedRow> topic;
      const auto id = id64(body, "topicId");
      const auto topicName = body.string("topicName").value_or("");
      if (id) topic = store_.topic(*id);
      if (!topic && !topicName.empty()) topic = store_.topicNamed(topicName);
      if (!id && topicName.empty()) return CommandReply::answer(failure(kMissingParameter, "缺少参数 topicName"));
      const auto keepType = body.int8("keepType").value_or(0);
      // A topic is there as soon as a message uses it: the first subscription
      // to one not listed yet lists it (one account lists a bounded number).
      if (!topic && keepType == 0 && !topicName.empty()) {
        auto [found, row] = store_.topicOrMade(topicName, user->id, kMaxTopicsMadePerAccount, now());
        if (found == SampleStore::TopicFound::TooMany)
          return CommandReply::answer(failure(
              kTooLong, "话题过多：每个帐号最多创建 " + std::to_string(kMaxTopicsMadePerAccount) + " 个话题"));
        topic = row;
      }
      if (!topic) return CommandReply::answer(failure(kNotFound, "话题不存在"));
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
      for (auto& k : store_.keptTopics(user->id, after, pageSize(body))) {
        data.topics.push_back(k.topic);
        data.topics.back().time = k.keptTime;
      }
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
      if (auto t = store_.topicNamed(*topicName)) {
        putStruct(answer, "topic", b.topic(*t));
        answer.body().set("isTopicKept", static_cast<std::int8_t>(store_.isTopicKept(user->id, t->id) ? 1 : 0));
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
      // Hot spots: the newest located picture messages around the city's
      // first wall, each with a location banner.
      const auto walls = store_.walls();
      if (!walls.empty()) {
        SampleStore::Page page;
        page.limit = kPlaceBannerCount;
        for (auto& m : store_.near(walls.front().lat, walls.front().lon, kPlaceBannerRadius, true, page))
          if (!m.address.empty()) data.placeBanners.push_back(std::move(m));
      }
    } else if (name == "getWQList") {
      // The groups the account is a member of, pages from 0.
      const auto mine = store_.groupsOf(user->id);
      const std::int64_t number = std::max(0, body.int32("pNo").value_or(0));
      const std::int64_t size = pageSize(body, "pSize");
      const auto held = static_cast<std::int64_t>(mine.size());
      if (number * size < held) data.groups = pageOf(mine, static_cast<int>(number + 1), static_cast<int>(size));
      data.hasNext = (number + 1) * size < held;
    } else if (name == "getWQMsgList") {
      // A group's messages, or (message type 2 without a group) the
      // messages of every group that mention the user.
      const auto group = id64(body, "wqId");
      const bool mentionsOfMe = !group && body.int8("msgType").value_or(0) == 2;
      if (!group && !mentionsOfMe) return CommandReply::answer(failure(kMissingParameter, "缺少参数 wqId"));
      std::function<std::vector<MessageRow>(const SampleStore::Page&)> query;
      if (mentionsOfMe) {
        query = [&](const SampleStore::Page& p) { return store_.groupMentions(user->id, p); };
        if (body.int8("navigation").value_or(0) == 0) markSeen(store_, user->id, kSeenGroupMentionsKey);
      } else {
        query = [&](const SampleStore::Page& p) { return store_.inGroup(*group, p); };
        if (body.int8("navigation").value_or(0) == 0) markSeen(store_, user->id, groupSeenKey(*group));
      }
      data.messages = query(messagePage(body));
      data.hasNext = olderExist(store_, data.messages, query);
      data.groups = store_.named("groups");
      // As the other lists: no gap is left when the page reaches the post the
      // client holds ("refEndId"), when it names none, or when nothing older
      // is left.
      const auto end = id64(body, "refEndId");
      const bool reached =
          !end || *end <= 0 || !*data.hasNext || (!data.messages.empty() && data.messages.back().id <= *end);
      answer.body().set("hasGapEnd", static_cast<std::int8_t>(reached ? 1 : 0));
    } else if (name == "getHotMsg" || name == "getHotDirectMsg") {
      data.messages = store_.hottest(pageSize(body));
      data.hasNext = false;
    } else if (name == "searchMessage") {
      // Nothing matches an empty keyword.
      const auto key = body.string("keyword").value_or("");
      data.messages = listedPage<MessageRow>(body, key.empty() ? 0 : SampleStore::kSearchListed, data,
                                             [&](int offset, int count) {
                                               return store_.withText(key, {std::nullopt, std::nullopt, count, offset});
                                             });
    } else if (name == "getPrivateMsgList") {
      auto host = body.string("hostId");
      std::vector<brisel::PrivateMsg> list;
      std::vector<brisel::PrivateUser> partners;
      std::vector<std::string> others;
      const bool oneConversation = host && !host->empty() && !sameText(*host, user->id);
      bool morePartners = false;
      if (oneConversation) {
        others.push_back(*host);
      } else {
        // A page of the partners, the most recent conversation first; an
        // older page (navigation 1) after the newest message of the last
        // partner the client holds ("refMsgId").
        const int size = pageSize(body);
        std::optional<std::int64_t> before;
        if (body.int8("navigation").value_or(0) == 1) before = id64(body, "refMsgId");
        others = store_.partners(user->id, before, size + 1);
        morePartners = others.size() > static_cast<std::size_t>(size);
        if (morePartners) others.resize(static_cast<std::size_t>(size));
        if (!before) markSeen(store_, user->id, kSeenPrivateKey);
      }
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
          if (auto clip = store_.privateAudio(r.id)) p.message.audioArray.push_back(b.audioRecord(*clip));
          if (auto picture = store_.privatePicture(r.id)) b.putPicture(p.message, *picture);
          p.msgBox = sameText(r.from, user->id) ? 2 : 1;
          p.readFlag = 1;
          list.push_back(p);
        }
        if (auto a = store_.account(other)) {
          brisel::PrivateUser u;
          u.simpleAccount = b.simple(*a);
          u.targetCount = static_cast<std::int32_t>(store_.countConversation(user->id, other));
          partners.push_back(u);
        }
      }
      putList(answer, "privateMsgList", list);
      putList(answer, "privateUserList", partners);
      answer.body().set("hasGapEnd", static_cast<std::int8_t>(reached ? 1 : 0));
      data.hasNext = oneConversation ? older : morePartners;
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
        // At most kMaxDeletedIds (the bounds of lists, SampleTextBounds).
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
      if (auto refused = keepWithShortLinks(user->id, *content, [&](const std::string& text) {
            p.content = text;
            p.id = store_.putPrivate(p);
          }))
        return *refused;
      answer.body().set("msgId", p.id);
      brisel::Msg sent;
      sent.messageId = p.id;
      sent.time = p.time;
      sent.author = p.from;
      sent.parentAuthor = p.to;
      sent.type = 1;
      sent.content = p.content;
      putStruct(answer, "msg", sent);
    } else if (name == "verifyCode") {
      // Sign-in never asks for a verification code here, so no code given
      // is one this service handed out.
      if (!body.has("verifyCode")) return CommandReply::answer(failure(kMissingParameter, "缺少参数 verifyCode"));
      return CommandReply::answer(failure(kNotFound, "验证码错误或已过期"));
    } else if (name == "checkForUpDate") {
      // The client is the newest version there is: its own version, no package.
      answer.body().set("ver", body.string("ver").value_or(""));
    } else if (name == "getInitInfo") {
      if (user) {
        answer.body()
            .set("accountId", user->id)
            .set("followerAmount", static_cast<std::int32_t>(store_.countFollowers(user->id)))
            .set("followingAmount", static_cast<std::int32_t>(store_.countFollowing(user->id)))
            .set("postAmount", static_cast<std::int32_t>(store_.countMessages(user->id)));
      }
    } else if (name == "getCfgLatestInfo") {
      // No start-up screens; the location and hall refresh intervals (seconds).
      answer.body()
          .set("splashScreenId", body.int64("splashScreenId").value_or(0))
          .set("lbsCachedTime", std::int32_t{600})
          .set("lbsUpdateInterval", std::int32_t{300})
          .set("plazaUpdateInterval", std::int32_t{300});
    } else {
      handled = false;
    }
  }
  // Every command of the table has its answer above; one that has none (an
  // image download, which never comes to the command server) is not known here.
  if (!handled) return CommandReply::answer(envelopeError(kUnknownCommand));
  b.fill(answer, *entry, data);
  return CommandReply::answer(answer);
}

}  // namespace sample
