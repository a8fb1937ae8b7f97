// The sample service, run as its own program: a micro-group post kept
// inside its group is answered only to its author and the group's members,
// on every route that answers a message or lists messages; what answers it
// stays inside the group with it; and membership, the group lists and who
// may post in a group agree.
//
// The seed's group 1 (北京跑友会) has chenmo as founder and xiaoyu among its
// members; linxi is not one of them (she founded group 2, 周末读书会).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "SampleServiceTestSupport.h"
#include "ServiceProgramTest.h"
#include "pf/gfx/BitmapContext.h"
#include "pf/gfx/Color.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"
#include "wire/AccountStructs.h"
#include "wire/MessageStructs.h"
#include "wire/MicroGroupStructs.h"

namespace sample_test {
namespace group_visibility {

using nrloop::CommandAttrs;

// The words only the post kept inside group 1 holds.
constexpr const char* kInsideWords = "r9inside跑团内部通知";

class GroupVisibilityTest : public ServiceProgramTest {
 protected:
  GroupVisibilityTest() : ServiceProgramTest("groupvis-") {}

  std::int64_t idOf(const Answer& a) const { return a.ret() == 0 && a.body ? a.body->int64("msgId").value_or(0) : 0; }

  // Whether any value of the answer's body holds the bytes of `words`
  // (message texts, quoted messages, the root of a thread, an account's
  // last message: wherever an answer could carry a message).
  static bool carries(const Answer& a, const std::string& words) {
    if (!a.body) return false;
    const std::vector<std::uint8_t> wanted(words.begin(), words.end());
    for (const auto& [name, typed] : a.body->map())
      for (const auto& [type, bytes] : typed)
        if (std::search(bytes.begin(), bytes.end(), wanted.begin(), wanted.end()) != bytes.end()) return true;
    return false;
  }
  static std::vector<std::int64_t> ids(const Answer& a, const char* list = "msgList") {
    std::vector<std::int64_t> out;
    if (a.body)
      if (auto msgs = a.body->structList<brisel::Msg>(list))
        for (const auto& m : *msgs) out.push_back(m.messageId);
    return out;
  }
  static bool holds(const std::vector<std::int64_t>& list, std::int64_t id) {
    return std::find(list.begin(), list.end(), id) != list.end();
  }
  // The address of a small picture the session's account uploaded: a post
  // shows only its author's own upload.
  std::string uploadedBy(const std::string& sid) const {
    auto cx = pf::gfx::BitmapContext::create(8, 8);
    cx->setFillColor(pf::gfx::Color::rgba(0.7, 0.2, 0.2));
    cx->fillRect(pf::gfx::Rect(0, 0, 8, 8));
    const auto png = pf::gfx::encodePNG(*cx->snapshot());
    const Answer a = send("uploadPic", CommandAttrs().set("picData", qor::Bytes(png->begin(), png->end())), sid);
    return a.body ? a.body->string("picURL").value_or("") : std::string();
  }
  std::vector<brisel::WQSmpInf> groupsOf(const std::string& sid) const {
    CommandAttrs body;
    body.set("pNo", std::int32_t{0}).set("pSize", std::int32_t{100});
    const Answer a = send("getWQList", body, sid);
    EXPECT_EQ(a.ret(), 0);
    return a.body ? a.body->structList<brisel::WQSmpInf>("wqList").value_or(std::vector<brisel::WQSmpInf>{})
                  : std::vector<brisel::WQSmpInf>{};
  }
};

// One post of chenmo kept inside group 1, with everything a route can find
// it by (its author, a picture, a place at the first wall, a topic, a
// mention of linxi, its words), commented and kept by xiaoyu: linxi, outside
// the group, meets it on no route; xiaoyu does.
TEST_F(GroupVisibilityTest, APostKeptInsideItsGroupIsAnsweredOnlyToItsAuthorAndMembers) {
  const std::string chenmo = signIn("chenmo"), xiaoyu = signIn("xiaoyu"), linxi = signIn("linxi");
  ASSERT_FALSE(chenmo.empty() || xiaoyu.empty() || linxi.empty());
  brisel::GpsInf place;
  place.latitude = 39915000;
  place.longitude = 116404000;
  place.address = "北京市东城区天安门广场";
  CommandAttrs post;
  post.set("postType", std::int8_t{0})
      .set("content", std::string("#跑步打卡# ") + kInsideWords + " @linxi")
      .set("wqId", std::int64_t{1})
      .set("synFlag", std::int8_t{1})
      .set("gpsinf", place)
      .set("picURL", uploadedBy(chenmo));
  const std::int64_t inside = idOf(send("postMsg", post, chenmo));
  ASSERT_NE(inside, 0);

  // A member comments (with words of the post quoted back) and reposts it
  // without naming the group: both stay inside the group with it.
  CommandAttrs comment;
  comment.set("messageId", inside).set("content", std::string("收到 ") + kInsideWords);
  const std::int64_t commented = idOf(send("comment", comment, xiaoyu));
  ASSERT_NE(commented, 0);
  CommandAttrs repost;
  repost.set("postType", std::int8_t{2}).set("relMsgId", inside).set("content", std::string("转给大家 ") + kInsideWords);
  const std::int64_t reposted = idOf(send("postMsg", repost, xiaoyu));
  ASSERT_NE(reposted, 0);
  CommandAttrs keep;
  keep.set("messageId", inside).set("keepType", std::int8_t{0});
  ASSERT_EQ(send("keepMsg", keep, xiaoyu).ret(), 0);

  auto fill = [](std::function<void(CommandAttrs&)> f) { return f; };
  struct Route {
    const char* label;
    const char* function;
    std::function<void(CommandAttrs&)> fill;
  };
  const std::vector<Route> routes = {
      {"the message by id", "getMsgInfo",
       fill([&](CommandAttrs& b) { b.set("msgIdList", std::vector<std::int64_t>{inside, commented, reposted}); })},
      {"its thread", "getMsgsByThread", fill([&](CommandAttrs& b) { b.set("messageId", inside).set("pageSize", std::int32_t{50}); })},
      {"the author's broadcasts", "getMsgList",
       fill([](CommandAttrs& b) { b.set("msgType", std::int8_t{1}).set("hostId", "chenmo").set("pageSize", std::int32_t{100}); })},
      {"the author's pictures", "getMsgList",
       fill([](CommandAttrs& b) { b.set("msgType", std::int8_t{6}).set("hostId", "chenmo").set("pageSize", std::int32_t{100}); })},
      {"the home list", "getMsgList", fill([](CommandAttrs& b) { b.set("msgType", std::int8_t{0}).set("pageSize", std::int32_t{100}); })},
      {"the @ list", "getMsgList", fill([](CommandAttrs& b) { b.set("msgType", std::int8_t{2}).set("pageSize", std::int32_t{100}); })},
      {"the author's profile and last message", "getAccount", fill([](CommandAttrs& b) { b.set("accountId", "chenmo"); })},
      {"a search of its words", "searchMessage",
       fill([](CommandAttrs& b) { b.set("keyword", "r9inside").set("pSize", std::int32_t{50}); })},
      {"its topic", "getTopicMsgList", fill([](CommandAttrs& b) { b.set("topicName", "跑步打卡").set("pageSize", std::int32_t{100}); })},
      {"the group's list", "getWQMsgList", fill([](CommandAttrs& b) { b.set("wqId", std::int64_t{1}).set("pageSize", std::int32_t{100}); })},
      {"group posts that mention one", "getWQMsgList",
       fill([](CommandAttrs& b) { b.set("msgType", std::int8_t{2}).set("pageSize", std::int32_t{100}); })},
      {"posts around its place", "getAroundMsgList",
       fill([](CommandAttrs& b) { b.set("latitude", std::int64_t{39915000}).set("longitude", std::int64_t{116404000}); })},
      {"its place's wall", "getMsgListOfWall", fill([](CommandAttrs& b) { b.set("wallId", std::int64_t{1}); })},
      {"the banners' hot spots", "getBannerSetInfoById", fill([](CommandAttrs&) {})},
      {"the hottest", "getHotMsg", fill([](CommandAttrs& b) { b.set("pageSize", std::int32_t{100}); })},
      {"favourites", "getKeptMsg", fill([](CommandAttrs& b) { b.set("pSize", std::int32_t{100}); })},
  };
  for (const auto& r : routes) {
    SCOPED_TRACE(r.label);
    CommandAttrs body;
    r.fill(body);
    const Answer a = send(r.function, body, linxi);
    ASSERT_TRUE(a.decoded);
    EXPECT_FALSE(carries(a, kInsideWords));
    // Asked for by id they are answered as gone (below); no list holds them.
    if (std::string(r.function) == "getMsgInfo") continue;
    for (std::int64_t id : {inside, commented, reposted}) EXPECT_FALSE(holds(ids(a), id)) << id;
  }
  // Asked for by id, the three are answered as gone to linxi; its thread as gone.
  {
    CommandAttrs body;
    body.set("msgIdList", std::vector<std::int64_t>{inside, commented, reposted});
    const Answer a = send("getMsgInfo", body, linxi);
    const auto msgs = a.body->structList<brisel::Msg>("msgList").value_or(std::vector<brisel::Msg>{});
    ASSERT_EQ(msgs.size(), 3u);
    for (const auto& m : msgs) {
      EXPECT_EQ(m.status, 1) << m.messageId;
      EXPECT_TRUE(m.content.empty()) << m.messageId;
    }
    CommandAttrs thread;
    thread.set("messageId", inside);
    EXPECT_EQ(send("getMsgsByThread", thread, linxi).ret(), 11);
  }
  // Nor can linxi act on it: comment, repost, keep or mute it.
  {
    CommandAttrs c;
    c.set("messageId", inside).set("content", "我也想看");
    EXPECT_EQ(send("comment", c, linxi).ret(), -404);
    CommandAttrs r;
    r.set("postType", std::int8_t{2}).set("relMsgId", inside).set("content", "转");
    EXPECT_EQ(send("postMsg", r, linxi).ret(), 11);
    CommandAttrs k;
    k.set("messageId", inside).set("keepType", std::int8_t{0});
    EXPECT_EQ(send("keepMsg", k, linxi).ret(), -404);
    CommandAttrs mute;
    mute.set("type", std::int8_t{1}).set("msgIdList", std::vector<std::int64_t>{inside});
    EXPECT_EQ(send("shieldRemind", mute, linxi).ret(), -404);
  }
  // A command without a session reads none of it either.
  EXPECT_FALSE(carries(send("getBannerSetInfoById", CommandAttrs()), kInsideWords));

  // The member and the author read it where the group's posts are read.
  for (const std::string& member : {xiaoyu, chenmo}) {
    CommandAttrs byId;
    byId.set("msgIdList", std::vector<std::int64_t>{inside});
    const Answer info = send("getMsgInfo", byId, member);
    EXPECT_TRUE(carries(info, kInsideWords));
    CommandAttrs group;
    group.set("wqId", std::int64_t{1}).set("pageSize", std::int32_t{100});
    const auto listed = ids(send("getWQMsgList", group, member));
    EXPECT_TRUE(holds(listed, inside));
    EXPECT_TRUE(holds(listed, reposted));
    CommandAttrs thread;
    thread.set("messageId", inside).set("pageSize", std::int32_t{50});
    const auto comments = ids(send("getMsgsByThread", thread, member));
    EXPECT_TRUE(holds(comments, commented));
    CommandAttrs search;
    search.set("keyword", "r9inside").set("pSize", std::int32_t{50});
    EXPECT_TRUE(holds(ids(send("searchMessage", search, member)), inside));
  }
  EXPECT_TRUE(holds(ids(send("getKeptMsg", CommandAttrs().set("pSize", std::int32_t{100}), xiaoyu)), inside));
}

// Who may post in a group, the group lists and the member lists agree: a
// group is among an account's groups exactly when it is on the group's
// member list, and only then does its post there go in.
TEST_F(GroupVisibilityTest, MembershipTheGroupListsAndWhoMayPostAgree) {
  const std::string linxi = signIn("linxi"), xiaoyu = signIn("xiaoyu");
  ASSERT_FALSE(linxi.empty() || xiaoyu.empty());
  auto memberOf = [&](const std::string& sid, const std::string& account, std::int64_t group) {
    CommandAttrs body;
    body.set("wqId", group).set("pSize", std::int32_t{100});
    const Answer a = send("getWQUsrList", body, sid);
    for (const auto& u : a.body->structList<brisel::SimpleAccount>("accountList").value_or(std::vector<brisel::SimpleAccount>{}))
      if (u.accountId == account) return true;
    return false;
  };
  struct Case {
    const char* account;
    const std::string* sid;
  };
  for (const Case& c : {Case{"linxi", &linxi}, Case{"xiaoyu", &xiaoyu}}) {
    SCOPED_TRACE(c.account);
    std::vector<std::int64_t> listed;
    for (const auto& g : groupsOf(*c.sid)) listed.push_back(g.wqId);
    for (std::int64_t group = 1; group <= 4; ++group) {
      SCOPED_TRACE(group);
      const bool member = memberOf(*c.sid, c.account, group);
      EXPECT_EQ(holds(listed, group), member);
      CommandAttrs body;
      body.set("postType", std::int8_t{0}).set("content", "群里发言 " + std::to_string(group)).set("wqId", group);
      body.set("synFlag", std::int8_t{1});
      const Answer a = send("postMsg", body, *c.sid);
      EXPECT_EQ(a.ret(), member ? 0 : -403);
      // What went in is listed in the group; nothing of a refused post is.
      CommandAttrs list;
      list.set("wqId", group).set("pageSize", std::int32_t{100});
      const auto posts = send("getWQMsgList", list, xiaoyu);
      EXPECT_EQ(carries(posts, "群里发言 " + std::to_string(group)), member);
    }
  }
  // linxi is on 周末读书会's list alone; xiaoyu on all four.
  std::vector<std::int64_t> hers;
  for (const auto& g : groupsOf(linxi)) hers.push_back(g.wqId);
  EXPECT_EQ(hers, (std::vector<std::int64_t>{2}));
  EXPECT_EQ(groupsOf(xiaoyu).size(), 4u);
  // An unknown group takes no post.
  CommandAttrs unknown;
  unknown.set("postType", std::int8_t{0}).set("content", "不存在的群").set("wqId", std::int64_t{99}).set("synFlag", std::int8_t{1});
  EXPECT_EQ(send("postMsg", unknown, xiaoyu).ret(), -404);
  // Every post a group lists is by one of its members, the seed's included.
  for (std::int64_t group = 1; group <= 4; ++group) {
    SCOPED_TRACE(group);
    CommandAttrs list;
    list.set("wqId", group).set("pageSize", std::int32_t{100});
    const Answer a = send("getWQMsgList", list, xiaoyu);
    const auto msgs = a.body->structList<brisel::Msg>("msgList").value_or(std::vector<brisel::Msg>{});
    EXPECT_FALSE(msgs.empty());
    for (const auto& m : msgs) EXPECT_TRUE(memberOf(xiaoyu, m.author, group)) << m.author << " " << m.messageId;
  }
}

}  // namespace group_visibility
}  // namespace sample_test
