// The sample service in-process: seeded answers, every command of the table,
// bad input, and data that survives a restart.

#include <gtest/gtest.h>

#include <algorithm>
#include <sqlite3.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "SampleServiceTestSupport.h"
#include "SeededData.h"
#include "app_shell/NRShellSettings.h"
#include "pf/core/ClassRegistry.h"
#include "pf/core/Paths.h"
#include "pf/core/PropertyTable.h"
#include "pf/core/Value.h"
#include "pf/gfx/BitmapContext.h"
#include "wire/BixInputStream.h"
#include "pf/gfx/Color.h"
#include "pf/gfx/ImageCodec.h"
#include "pf/gfx/Image.h"
#include "protocol/NRBaseRequest.h"
#include "protocol/NRBaseResponse.h"
#include "protocol/NRCommandSchema.h"
#include "protocol/NRProtocolManager.h"
#include "protocol/ProtocolRegistration.h"
#include "SamplePictures.h"
#include "sample_service/SampleService.h"
#include "wire/AccountStructs.h"
#include "wire/MessageStructs.h"
#include "wire/MicroGroupStructs.h"

namespace sample_test {
namespace {

using nrloop::CommandAttrs;

// A digest of some other password.
constexpr const char* kPasswordDigest = "6B7B5B7A5D6AEB4D0A2B1A5A0A8B0D0F";

class SampleServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::current_path() / ("data-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(folder_);
    copySeededData(folder_);
    start();
  }
  void TearDown() override {
    service_.reset();
    std::filesystem::remove_all(folder_);
  }
  void start() {
    sample::SampleServiceOptions options;
    options.dataFolder = folder_.string();
    options.lbsUser = "nr-sample-test";
    options.lbsPassword = "sample-lbs";
    options.maxBody = 1024 * 1024;
    std::string error;
    service_ = sample::SampleService::start(options, &error);
    ASSERT_TRUE(service_) << error;
  }

  Answer command(const std::string& function, const CommandAttrs& body, const std::string& sid = {},
                 int* status = nullptr) {
    RawReply reply = rawPost(service_->port(), "/brisel_microblog/api", commandPacket(function, body, sid));
    if (status) *status = reply.status;
    return readAnswer(reply.body);
  }

  std::string login(const std::string& account = "xiaoyu") {
    CommandAttrs body;
    body.set("un", account).set("pwd", passwordDigest());
    Answer a = command("login", body);
    EXPECT_EQ(a.iRet(), 0);
    EXPECT_EQ(a.ret(), 0);
    return a.body ? a.body->string("sid").value_or("") : "";
  }

  static std::string passwordDigest();

  std::filesystem::path folder_;
  std::unique_ptr<sample::SampleService> service_;
};

std::string SampleServiceTest::passwordDigest() {
  // The digest the client sends for "sample123" (upper-case hex MD5).
  return "4E91B1CBE42B5C884DE47D4C7FDA0555";
}

TEST_F(SampleServiceTest, SignsInWithTheSeededAccountAndRefusesAWrongPassword) {
  CommandAttrs good;
  good.set("un", "xiaoyu").set("pwd", passwordDigest());
  Answer a = command("login", good);
  ASSERT_TRUE(a.decoded);
  EXPECT_EQ(a.requestId, 7);
  EXPECT_EQ(a.function, "login");
  EXPECT_EQ(a.iRet(), 0);
  ASSERT_TRUE(a.body);
  EXPECT_EQ(a.ret(), 0);
  EXPECT_EQ(a.body->int64("uin"), 10001);
  EXPECT_FALSE(a.body->string("sid").value_or("").empty());
  auto account = a.body->structure<brisel::SimpleAccount>("account");
  ASSERT_TRUE(account);
  EXPECT_EQ(account->accountId, "xiaoyu");
  EXPECT_EQ(account->nickName, "小雨");
  EXPECT_EQ(account->faceUrl, service_->url("/pic/head/xiaoyu"));

  CommandAttrs lower;  // the digest in lower case is the same password
  std::string digest = passwordDigest();
  for (auto& c : digest) c = static_cast<char>(std::tolower(c));
  lower.set("un", "xiaoyu").set("pwd", digest);
  EXPECT_EQ(command("login", lower).ret(), 0);

  CommandAttrs wrong;
  wrong.set("un", "xiaoyu").set("pwd", std::string(kPasswordDigest));
  Answer refused = command("login", wrong);
  EXPECT_EQ(refused.iRet(), 0);
  EXPECT_EQ(refused.ret(), -101);
  EXPECT_FALSE(refused.body->has("sid"));

  CommandAttrs stranger;
  stranger.set("un", "nobody").set("pwd", passwordDigest());
  EXPECT_EQ(command("login", stranger).ret(), -101);
}

TEST_F(SampleServiceTest, HomeTimelinePagesSeededMessagesWithPicturesAndQuotedMessages) {
  const std::string sid = login();
  CommandAttrs body;
  body.set("msgType", std::int8_t{0}).set("navigation", std::int8_t{0}).set("pageSize", std::int32_t{30});
  Answer first = command("getMsgList", body, sid);
  ASSERT_EQ(first.iRet(), 0);
  ASSERT_EQ(first.ret(), 0);
  auto msgs = first.body->structList<brisel::Msg>("msgList");
  ASSERT_TRUE(msgs);
  ASSERT_EQ(msgs->size(), 30u);
  EXPECT_EQ(first.body->int8("hasNext"), 1);
  bool picture = false, repost = false;
  for (std::size_t i = 1; i < msgs->size(); ++i) EXPECT_GE((*msgs)[i - 1].time, (*msgs)[i].time);
  for (const auto& m : *msgs) {
    EXPECT_NE(m.type, 3) << "comments stay out of the timeline";
    if (!m.imageUrls.empty()) {
      picture = true;
      EXPECT_EQ(m.imageUrls[0].rfind(service_->url("/pic/msg/"), 0), 0u) << m.imageUrls[0];
    }
    if (m.type == 2) repost = true;
  }
  EXPECT_TRUE(picture);
  EXPECT_TRUE(repost);
  // The picture information tells the size of the picture served.
  int checked = 0;
  for (const auto& m : *msgs) {
    if (m.picInfList.empty() || checked == 4) continue;
    ++checked;
    const auto path = m.picInfList[0].picUrl.substr(service_->url("").size());
    const RawReply reply = rawGet(service_->port(), path);
    auto image = pf::gfx::decodeImage(reinterpret_cast<const std::uint8_t*>(reply.body.data()), reply.body.size());
    ASSERT_TRUE(image) << path;
    EXPECT_EQ(m.picInfList[0].picWidth, image->pixelWidth()) << path;
    EXPECT_EQ(m.picInfList[0].picHeight, image->pixelHeight()) << path;
  }
  EXPECT_GT(checked, 0);
  auto refs = first.body->structList<brisel::Msg>("refMsgList");
  ASSERT_TRUE(refs);
  EXPECT_FALSE(refs->empty());
  auto accounts = first.body->structList<brisel::SimpleAccount>("refAccountList");
  ASSERT_TRUE(accounts);
  for (const auto& m : *msgs) {
    bool named = false;
    for (const auto& a : *accounts) named = named || a.accountId == m.author;
    EXPECT_TRUE(named) << m.author;
  }

  // The next page is older, without overlap.
  CommandAttrs more = body;
  more.set("navigation", std::int8_t{1}).set("refMsgId", msgs->back().messageId);
  auto older = command("getMsgList", more, sid).body->structList<brisel::Msg>("msgList");
  ASSERT_TRUE(older);
  ASSERT_FALSE(older->empty());
  EXPECT_LT(older->front().messageId, msgs->back().messageId);
}

TEST_F(SampleServiceTest, MessageListsOfEachKind) {
  const std::string sid = login();
  struct Case {
    const char* label;
    std::int8_t msgType;
    const char* host;
    std::function<bool(const brisel::Msg&)> holds;
  };
  const std::vector<Case> cases = {
      {"mentions", 2, "", [](const brisel::Msg& m) { return m.content.find("@xiaoyu") != std::string::npos; }},
      {"broadcasts of another account", 1, "linxi", [](const brisel::Msg& m) { return m.author == "linxi"; }},
      {"own broadcasts", 1, "", [](const brisel::Msg& m) { return m.author == "xiaoyu"; }},
      {"pictures of an account", 6, "haifeng",
       [](const brisel::Msg& m) { return m.author == "haifeng" && !m.imageUrls.empty(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    CommandAttrs body;
    body.set("msgType", c.msgType).set("pageSize", std::int32_t{50});
    if (*c.host) body.set("hostId", c.host);
    Answer a = command("getMsgList", body, sid);
    ASSERT_EQ(a.ret(), 0);
    auto msgs = a.body->structList<brisel::Msg>("msgList");
    ASSERT_TRUE(msgs);
    EXPECT_FALSE(msgs->empty());
    for (const auto& m : *msgs) EXPECT_TRUE(c.holds(m)) << m.messageId << " " << m.author << " " << m.content;
  }
  // The home timeline has several authors: the account and the six it follows.
  CommandAttrs home;
  home.set("msgType", std::int8_t{0}).set("pageSize", std::int32_t{50});
  std::set<std::string> authors;
  const auto homeMsgs = command("getMsgList", home, sid).body->structList<brisel::Msg>("msgList");
  ASSERT_TRUE(homeMsgs);
  for (const auto& m : *homeMsgs) authors.insert(m.author);
  EXPECT_GE(authors.size(), 5u);
  EXPECT_LE(authors.size(), 7u);
}

TEST_F(SampleServiceTest, PostsOfEachKind) {
  const std::string sid = login();
  CommandAttrs homeBody;
  homeBody.set("msgType", std::int8_t{0}).set("pageSize", std::int32_t{3});
  auto newest = [&] { return command("getMsgList", homeBody, sid).body->structList<brisel::Msg>("msgList").value(); };
  const std::int64_t target = newest().at(1).messageId;

  auto post = [&](std::int8_t postType, const std::string& text, std::optional<std::int8_t> synFlag = std::nullopt,
                  const char* to = nullptr) {
    CommandAttrs body;
    body.set("postType", postType).set("content", text).set("relMsgId", target);
    if (synFlag) body.set("synFlag", *synFlag);
    if (to) body.set("relAccountId", to);
    Answer a = command("postMsg", body, sid);
    EXPECT_EQ(a.ret(), 0) << text;
    return a.body ? a.body->int64("msgId").value_or(0) : 0;
  };

  // A converse is a reply shown in timelines with what it answers.
  const auto converse = post(1, "对话");
  auto top = newest();
  EXPECT_EQ(top.front().messageId, converse);
  EXPECT_EQ(top.front().type, 4);
  EXPECT_EQ(top.front().parentId, target);

  CommandAttrs thread;
  thread.set("messageId", target).set("pageSize", std::int32_t{100});
  auto threadOf = [&] { return command("getMsgsByThread", thread, sid).body->structList<brisel::Msg>("msgList").value(); };
  const auto before = threadOf().size();

  // A rebroadcast (a comment sent with 同时转播 comes so) is in the timeline
  // and, with its words, the newest of the thread of the message it passes
  // on, once; one without words stands there too.
  const auto repost = post(2, "转发一下");
  top = newest();
  EXPECT_EQ(top.front().messageId, repost);
  EXPECT_EQ(top.front().type, 2);
  auto comments = threadOf();
  ASSERT_EQ(comments.size(), before + 1);
  EXPECT_EQ(comments.front().messageId, repost);
  EXPECT_EQ(comments.front().content, "转发一下");
  EXPECT_EQ(comments.front().type, 2);
  EXPECT_EQ(comments.front().parentId, target);
  // The post is sent before the timeline is read (two calls in one
  // expression would run in an order the compiler picks).
  const auto wordless = post(2, " ");
  EXPECT_EQ(newest().front().messageId, wordless);
  EXPECT_EQ(threadOf().size(), before + 2);
  const auto repostWords = repost;
  const auto silent = newest().front().messageId;

  // A comment stays out of the timeline, whatever its sync flag (the
  // client sends 0 for every comment outside a micro-group; a comment that
  // is also rebroadcast comes as a rebroadcast).
  const auto comment = post(4, "评论一下", std::int8_t{1});
  EXPECT_EQ(newest().front().messageId, silent);
  EXPECT_NE(silent, repostWords);
  comments = threadOf();
  ASSERT_FALSE(comments.empty());
  EXPECT_EQ(comments.front().messageId, comment);
  const auto plain = post(4, "只是评论", std::int8_t{0});
  EXPECT_EQ(newest().front().messageId, silent);
  comments = command("getMsgsByThread", thread, sid).body->structList<brisel::Msg>("msgList").value();
  ASSERT_FALSE(comments.empty());
  EXPECT_EQ(comments.front().messageId, plain);
  EXPECT_EQ(comments.front().type, 3);

  // A private message goes into the conversation, not the timeline.
  const auto newestBefore = newest().front().messageId;
  post(3, "悄悄话", std::nullopt, "linxi");
  EXPECT_EQ(newest().front().messageId, newestBefore);
  CommandAttrs chat;
  chat.set("hostId", "linxi");
  auto conversation = command("getPrivateMsgList", chat, sid).body->structList<brisel::PrivateMsg>("privateMsgList").value();
  ASSERT_FALSE(conversation.empty());
  EXPECT_EQ(conversation.front().message.content, "悄悄话");
  EXPECT_EQ(conversation.front().msgBox, 2);

  // Posts that name what they relate to need it.
  CommandAttrs orphan;
  orphan.set("postType", std::int8_t{2}).set("content", "x");
  EXPECT_EQ(command("postMsg", orphan, sid).ret(), -1);
  orphan.set("relMsgId", std::int64_t{999999});
  EXPECT_EQ(command("postMsg", orphan, sid).ret(), 11);  // the message it relates to is gone
  CommandAttrs nobody;
  nobody.set("postType", std::int8_t{3}).set("content", "x").set("relAccountId", "nobody");
  EXPECT_EQ(command("postMsg", nobody, sid).ret(), -404);
}

TEST_F(SampleServiceTest, EveryCommandOfTheTableGetsAWellFormedAnswer) {
  ASSERT_EQ(registerProtocolRecords(), 0);
  const std::string sid = login();
  for (const NRCommandEntry& entry : NRCommandSchema::shared().entries()) {
    SCOPED_TRACE(entry.functionName);
    // Pictures are fetched by their addresses, never through the command server.
    if (std::string(entry.functionName) == "getImage") continue;
    int status = 0;
    RawReply reply = rawPost(service_->port(), "/brisel_microblog/api", commandPacket(entry.functionName, {}, sid));
    status = reply.status;
    Answer a = readAnswer(reply.body);
    EXPECT_EQ(status, 200);
    // The client's own coder reads the answer into the command's response record.
    auto request = std::dynamic_pointer_cast<NRBaseRequest>(
        pf::core::ClassRegistry::shared().create(NRCommandSchema::requestClassOf(entry.functionName)));
    ASSERT_TRUE(request);
    request->setRequestId(7);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(reply.body.data());
    auto response = NRProtocolManager::sharedInstance()->responseFromRequest(request, bytes, reply.body.size());
    ASSERT_TRUE(response);
    // Every command answers; an empty body may miss a parameter.
    const std::int32_t expectedOk = 0;
    EXPECT_EQ(response->iRet(), 0);
    EXPECT_TRUE(response->ret() == expectedOk || response->ret() == -1) << response->ret();
    ASSERT_TRUE(a.decoded);
    EXPECT_EQ(a.function, entry.functionName);
    EXPECT_EQ(a.iRet(), 0);
    ASSERT_TRUE(a.body) << "the body deciphers";
    const std::int32_t ret = a.ret();
    // Success with a page (empty where the seed has nothing), or the
    // command's own report of a missing parameter, or the refusal.
    EXPECT_TRUE(ret == expectedOk || ret == -1) << ret;
    if (ret != 0) {
      EXPECT_TRUE(a.body->has("errorstring"));
    }
  }
}

TEST_F(SampleServiceTest, SeededListsReachTheClientsResponseRecords) {
  ASSERT_EQ(registerProtocolRecords(), 0);
  const std::string sid = login();
  struct Case {
    const char* command;
    std::function<void(CommandAttrs&)> fill;
    const char* property;
    std::size_t atLeast;
  };
  const std::vector<Case> cases = {
      {"getPrivateMsgList", [](CommandAttrs&) {}, "privateMsgList", 5},
      {"getPrivateMsgList", [](CommandAttrs&) {}, "privateUserList", 5},
      {"getPrivateMsgList", [](CommandAttrs& b) { b.set("hostId", "chenmo"); }, "privateMsgList", 6},
      {"getHotTopic", [](CommandAttrs&) {}, "hotTopicList", 8},
      {"getTopicMsgList", [](CommandAttrs& b) { b.set("topicName", "读书笔记"); }, "msgList", 1},
      {"getChannelList", [](CommandAttrs&) {}, "channelList", 6},
      {"getChannelMsgList", [](CommandAttrs& b) { b.set("channelId", std::int32_t{2}); }, "msgList", 1},
      {"getBannerSetInfoById", [](CommandAttrs&) {}, "bannerInfoSet", 3},
      {"getWQList", [](CommandAttrs&) {}, "wqList", 4},
      {"getWQMsgList", [](CommandAttrs& b) { b.set("wqId", std::int64_t{1}); }, "msgList", 1},
      {"getSurroundingUserList", [](CommandAttrs&) {}, "surroundingUserList", 11},
      {"getAroundMsgList", [](CommandAttrs&) {}, "msgList", 5},
      {"getHotUser", [](CommandAttrs&) {}, "hotUserList", 11},
      {"getHotMsg", [](CommandAttrs&) {}, "hotMsgList", 10},
      {"getMsgsByThread", [](CommandAttrs& b) { b.set("messageId", std::int64_t{7}); }, "rootMsg", 0},
      {"getAccount", [](CommandAttrs& b) { b.set("accountId", "linxi"); }, "account", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.property);
    CommandAttrs body;
    c.fill(body);
    const RawReply reply = rawPost(service_->port(), "/brisel_microblog/api", commandPacket(c.command, body, sid));
    auto request = std::dynamic_pointer_cast<NRBaseRequest>(
        pf::core::ClassRegistry::shared().create(NRCommandSchema::requestClassOf(c.command)));
    ASSERT_TRUE(request);
    request->setRequestId(7);
    auto response = NRProtocolManager::sharedInstance()->responseFromRequest(
        request, reinterpret_cast<const std::uint8_t*>(reply.body.data()), reply.body.size());
    ASSERT_TRUE(response);
    ASSERT_EQ(response->iRet(), 0);
    ASSERT_EQ(response->ret(), 0);
    const pf::core::Value value = pf::core::valueForKey(*response, c.property);
    ASSERT_FALSE(value.isNull());
    if (c.atLeast > 0) {
      ASSERT_TRUE(value.array());
      EXPECT_GE(value.array()->size(), c.atLeast);
    }
  }
}

TEST_F(SampleServiceTest, BadInputGetsErrorAnswersAndTheServiceKeepsServing) {
  const std::string sid = login();
  const std::uint16_t port = service_->port();
  struct Case {
    const char* label;
    std::function<RawReply()> send;
    int status;
    std::optional<std::int32_t> iRet;
    std::optional<std::int32_t> ret;
  };
  CommandAttrs loginBody;
  loginBody.set("un", "xiaoyu").set("pwd", passwordDigest());
  const std::uint8_t otherKey[16] = {'w', 'r', 'o', 'n', 'g', '-', 'k', 'e', 'y', '-', '0', '1', '2', '3', '4', '5'};
  const std::vector<Case> cases = {
      {"garbage body", [&] { return rawPost(port, "/brisel_microblog/api", "this is not a packet at all"); }, 400,
       -3, {}},
      {"empty body", [&] { return rawPost(port, "/brisel_microblog/api", ""); }, 400, -3, {}},
      {"wrong cipher key",
       [&] {
         return rawPost(port, "/brisel_microblog/api",
                        commandPacket("login", loginBody, {}, CCrypt(std::span<const std::uint8_t, 16>(otherKey))));
       },
       200, -4, {}},
      {"oversized body",
       [&] { return rawPost(port, "/brisel_microblog/api", "x", std::size_t{64} * 1024 * 1024); }, 413, {}, {}},
      {"unknown command", [&] { return rawPost(port, "/brisel_microblog/api", commandPacket("noSuchCommand", {}, sid)); },
       200, -2, {}},
      {"login without password",
       [&] {
         CommandAttrs b;
         b.set("un", "xiaoyu");
         return rawPost(port, "/brisel_microblog/api", commandPacket("login", b));
       },
       200, 0, -1},
      {"comment without message",
       [&] {
         CommandAttrs b;
         b.set("content", "hello");
         return rawPost(port, "/brisel_microblog/api", commandPacket("comment", b, sid));
       },
       200, 0, -1},
      {"timeline without a session",
       [&] { return rawPost(port, "/brisel_microblog/api", commandPacket("getMsgList", {}, "not-a-session")); }, 200,
       1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    RawReply reply = c.send();
    EXPECT_EQ(reply.status, c.status);
    if (c.iRet) {
      Answer a = readAnswer(reply.body);
      ASSERT_TRUE(a.decoded);
      EXPECT_EQ(a.iRet(), *c.iRet);
      if (c.ret) {
        EXPECT_EQ(a.ret(), *c.ret);
      }
    }
    // And the service still serves.
    EXPECT_EQ(command("login", loginBody).ret(), 0);
  }
}

TEST_F(SampleServiceTest, AFailingStoreGetsTheServiceFailureAnswerAndTheRestKeepsWorking) {
  const std::string sid = login();
  // Another hand removes the messages from under the service.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((folder_ / "sample.sqlite").string().c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "DROP TABLE messages", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);

  CommandAttrs body;
  body.set("msgType", std::int8_t{0});
  int status = 0;
  Answer failed = command("getMsgList", body, sid, &status);
  EXPECT_EQ(status, 200);
  EXPECT_EQ(failed.iRet(), -5);
  EXPECT_FALSE(failed.body);
  EXPECT_EQ(rawGet(service_->port(), "/pic/head/xiaoyu").status, 200);
  EXPECT_EQ(login().empty(), false);
}

TEST_F(SampleServiceTest, APostIsOnTopAndSurvivesARestart) {
  std::string sid = login();
  CommandAttrs post;
  post.set("content", "重启之后还在吗 #读书笔记#");
  Answer posted = command("postMsg", post, sid);
  ASSERT_EQ(posted.ret(), 0);
  const auto id = posted.body->int64("msgId");
  ASSERT_TRUE(id);

  service_.reset();
  start();  // the same data folder, most likely another port

  CommandAttrs body;
  body.set("msgType", std::int8_t{0}).set("pageSize", std::int32_t{5});
  Answer page = command("getMsgList", body, sid);  // the session survives too
  ASSERT_EQ(page.iRet(), 0);
  auto msgs = page.body->structList<brisel::Msg>("msgList");
  ASSERT_TRUE(msgs);
  ASSERT_FALSE(msgs->empty());
  EXPECT_EQ(msgs->front().messageId, *id);
  EXPECT_EQ(msgs->front().content, "重启之后还在吗 #读书笔记#");
  EXPECT_EQ(msgs->front().author, "xiaoyu");

  // Neither the session ticket nor the password digest lies in the data files.
  service_.reset();
  for (const auto& file : std::filesystem::directory_iterator(folder_)) {
    if (!file.is_regular_file()) continue;  // the music folder holds the seeded songs
    std::ifstream in(file.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.find(sid), std::string::npos) << file.path();
    EXPECT_EQ(bytes.find(passwordDigest()), std::string::npos) << file.path();
  }
}

TEST_F(SampleServiceTest, AGroupPostStaysInsideItsGroupUnlessAlsoPublishedAndIsNotNewToItsAuthor) {
  const std::string sid = login();
  const std::string other = login("chenmo");
  auto ids = [&](const char* function, const CommandAttrs& body, const std::string& who) {
    std::vector<std::int64_t> out;
    Answer a = command(function, body, who);
    const auto list = a.body->structList<brisel::Msg>("msgList");
    if (list)
      for (const auto& m : *list) out.push_back(m.messageId);
    return out;
  };
  auto has = [](const std::vector<std::int64_t>& list, std::int64_t id) {
    return std::find(list.begin(), list.end(), id) != list.end();
  };
  CommandAttrs amount;
  amount.set("wqIdList", std::vector<std::int64_t>{1});
  auto newIn = [&](const std::string& who) {
    Answer a = command("getWQMsgAmount", amount, who);
    std::vector<std::int32_t> out;
    if (!a.body) return -1;
    auto it = a.body->map().find("wqAmtList");
    if (it == a.body->map().end()) return -1;
    auto bytes = it->second.find("list<int32>");
    if (bytes == it->second.end()) return -1;
    qor::BixInputStream in(bytes->second.data(), static_cast<std::uint32_t>(bytes->second.size()));
    in.readList(out, 0, true);
    return out.empty() ? -1 : out[0];
  };
  const auto ownBefore = newIn(sid), otherBefore = newIn(other);

  auto post = [&](const std::string& text, std::int8_t synFlag) {
    CommandAttrs body;
    body.set("postType", std::int8_t{0}).set("content", text).set("wqId", std::int64_t{1}).set("wqType", std::int8_t{1});
    body.set("synFlag", synFlag);
    Answer a = command("postMsg", body, sid);
    EXPECT_EQ(a.ret(), 0) << text;
    return a.body ? a.body->int64("msgId").value_or(0) : 0;
  };
  const auto inside = post("只在群里说 @chenmo", 1);
  const auto outside = post("群里也发到外面 @chenmo", 0);
  // One's own posts are not new to one; to the others they are (read before
  // the group's list marks it read).
  EXPECT_EQ(newIn(sid), ownBefore);
  EXPECT_EQ(newIn(other), otherBefore + 2);

  CommandAttrs groupList;
  groupList.set("wqId", std::int64_t{1}).set("pageSize", std::int32_t{10});
  const auto group = ids("getWQMsgList", groupList, other);
  EXPECT_TRUE(has(group, inside));
  EXPECT_TRUE(has(group, outside));
  CommandAttrs groupMentions;
  groupMentions.set("msgType", std::int8_t{2}).set("pageSize", std::int32_t{10});
  EXPECT_TRUE(has(ids("getWQMsgList", groupMentions, other), inside));

  // A comment in the group, not also rebroadcast, stays in the thread of the
  // post it answers: not a row of the group's list, not counted as a group
  // post, not new to the others.
  CommandAttrs info;
  info.set("wqIdList", std::vector<std::int64_t>{1});
  auto total = [&] {
    Answer a = command("getWQInf", info, other);
    const auto list = a.body ? a.body->structList<brisel::WQDtl>("wqDtlList") : std::nullopt;
    return list && !list->empty() ? list->front().wqMsgTotal : -1;
  };
  const auto totalBefore = total();
  const auto newBefore = newIn(other);
  CommandAttrs comment;
  comment.set("postType", std::int8_t{4}).set("content", "在群里评论一句").set("relMsgId", inside);
  comment.set("wqId", std::int64_t{1}).set("wqType", std::int8_t{1}).set("synFlag", std::int8_t{1});
  Answer commented = command("postMsg", comment, sid);
  ASSERT_EQ(commented.ret(), 0);
  const auto commentId = commented.body->int64("msgId").value_or(0);
  ASSERT_NE(commentId, 0);
  EXPECT_FALSE(has(ids("getWQMsgList", groupList, sid), commentId));
  EXPECT_FALSE(has(ids("getWQMsgList", groupList, other), commentId));
  EXPECT_EQ(total(), totalBefore);
  EXPECT_EQ(newIn(other), newBefore);
  CommandAttrs thread;
  thread.set("messageId", inside).set("pageSize", std::int32_t{10});
  EXPECT_TRUE(has(ids("getMsgsByThread", thread, other), commentId));
  // Outside the group: the home list and every @ list, only the one also published.
  for (std::int8_t msgType : {0, 2, 9}) {
    SCOPED_TRACE(msgType);
    CommandAttrs body;
    body.set("msgType", msgType).set("pageSize", std::int32_t{10});
    const auto listed = ids("getMsgList", body, other);
    EXPECT_FALSE(has(listed, inside));
    if (msgType != 9) { EXPECT_TRUE(has(listed, outside)); }
  }
}

// As a real server's: an account's home list holds its own posts and those
// of the accounts it follows, and no one else's.
TEST_F(SampleServiceTest, TheHomeListIsTheAccountsOwnPostsAndThoseOfTheAccountsItFollows) {
  const std::string xiaoyu = login("xiaoyu");
  const std::string chenmo = login("chenmo");
  auto follow = [&](const std::string& sid, const char* whom, std::int8_t type) {
    CommandAttrs body;
    body.set("accountId", whom).set("followType", type);
    return command("followUser", body, sid).ret();
  };
  auto post = [&](const std::string& sid, const std::string& text) {
    CommandAttrs body;
    body.set("content", text);
    return command("postMsg", body, sid).body->int64("msgId").value_or(0);
  };
  auto home = [&](const std::string& sid) {
    CommandAttrs body;
    body.set("msgType", std::int8_t{0}).set("pageSize", std::int32_t{50});
    std::map<std::int64_t, std::string> authors;
    for (const auto& m : command("getMsgList", body, sid).body->structList<brisel::Msg>("msgList").value_or(
             std::vector<brisel::Msg>{}))
      authors[m.messageId] = m.author;
    return authors;
  };
  // chenmo does not follow xiaoyu; xiaoyu follows chenmo.
  follow(chenmo, "xiaoyu", 1);
  ASSERT_EQ(follow(xiaoyu, "chenmo", 0), 0);
  const auto byXiaoyu = post(xiaoyu, "小雨的新广播");
  const auto byChenmo = post(chenmo, "沉默的新广播");
  ASSERT_NE(byXiaoyu, 0);
  ASSERT_NE(byChenmo, 0);

  const auto xiaoyus = home(xiaoyu);
  EXPECT_TRUE(xiaoyus.count(byXiaoyu));
  EXPECT_TRUE(xiaoyus.count(byChenmo));
  const auto chenmos = home(chenmo);
  EXPECT_TRUE(chenmos.count(byChenmo)) << "an account's own post";
  EXPECT_FALSE(chenmos.count(byXiaoyu)) << "a post of an account not followed";

  // Every row of chenmo's list is its own or by an account it follows.
  CommandAttrs following;
  following.set("userType", std::int8_t{1}).set("pageSize", std::int32_t{100});
  std::set<std::string> allowed = {"chenmo"};
  for (const auto& a : command("getUserList", following, chenmo).body->structList<brisel::SimpleAccount>("accountList").value_or(
           std::vector<brisel::SimpleAccount>{}))
    allowed.insert(a.accountId);
  ASSERT_GT(allowed.size(), 1u);
  for (const auto& [id, author] : chenmos) EXPECT_TRUE(allowed.count(author)) << id << " by " << author;

  // Once chenmo follows xiaoyu, xiaoyu's posts are in its list.
  ASSERT_EQ(follow(chenmo, "xiaoyu", 0), 0);
  EXPECT_TRUE(home(chenmo).count(byXiaoyu));
}

// The official account the client names by default is seeded under that id,
// written in lower case: its profile page writes an id in lower case and the
// account rows (推荐名人) write it as it is, so both show one handle.
TEST_F(SampleServiceTest, TheOfficialAccountHasOneHandleInTheFamousUsersAndOnItsProfile) {
  const std::string sid = login();
  const std::string official = NRShellSettings::kDefaultOfficialAccount;
  std::string lower = official;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(official, lower);

  CommandAttrs who;
  who.set("accountId", official);
  const auto account = command("getAccount", who, sid).body->structure<brisel::Account>("account");
  ASSERT_TRUE(account);
  EXPECT_EQ(account->accountId, official);
  std::vector<std::string> famous;
  for (const auto& a : command("getFamousUser", CommandAttrs(), sid).body->structList<brisel::SimpleAccount>("userList").value_or(
           std::vector<brisel::SimpleAccount>{}))
    famous.push_back(a.accountId);
  EXPECT_NE(std::find(famous.begin(), famous.end(), official), famous.end()) << "the famous users list it as " << official;
}

TEST_F(SampleServiceTest, ServesDrawnAndUploadedPictures) {
  const std::string sid = login();
  // A picture upload, then the picture at the address the answer gives.
  auto cx = pf::gfx::BitmapContext::create(12, 9);
  cx->setFillColor(pf::gfx::Color::rgba(0.2, 0.6, 0.3));
  cx->fillRect(pf::gfx::Rect(0, 0, 12, 9));
  const auto encoded = pf::gfx::encodePNG(*cx->snapshot());
  ASSERT_TRUE(encoded);
  const std::string png(encoded->begin(), encoded->end());
  CommandAttrs upload;
  upload.set("picData", qor::Bytes(png.begin(), png.end()));
  Answer up = command("uploadPic", upload, sid);
  ASSERT_EQ(up.ret(), 0);
  const std::string url = up.body->string("picURL").value_or("");
  ASSERT_EQ(url.rfind(service_->url("/pic/up/"), 0), 0u) << url;

  std::string type;
  const RawReply back = rawGet(service_->port(), url.substr(service_->url("").size()), &type);
  EXPECT_EQ(back.status, 200);
  EXPECT_EQ(type, "image/png");
  EXPECT_EQ(back.body, png);

  // Drawn pictures, and names that are no picture.
  struct Case {
    const char* path;
    int status;
    const char* type;
  };
  const std::vector<Case> cases = {
      {"/pic/head/xiaoyu", 200, "image/png"},  {"/pic/head/xiaoyu/50", 200, "image/png"},
      {"/pic/msg/12/460", 200, "image/jpeg"},  {"/pic/banner/1", 200, "image/jpeg"},
      {"/pic/icon/3", 200, "image/png"},        {"/pic/head/nobody", 404, ""},
      {"/pic/head/../sample.sqlite", 404, ""},  {"/pic/msg/12/x", 404, ""},
      {"/pic/up/unknown", 404, ""},             {"/pic/other/1", 404, ""},
      {"/pic/msg", 404, ""},                    {"/brisel_microblog/api", 404, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string got;
    const RawReply reply = rawGet(service_->port(), c.path, &got);
    EXPECT_EQ(reply.status, c.status);
    if (c.status == 200) {
      EXPECT_EQ(got, c.type);
      auto image = pf::gfx::decodeImage(reinterpret_cast<const std::uint8_t*>(reply.body.data()), reply.body.size());
      ASSERT_TRUE(image);
      // Kept as test artefacts in the test's scratch home (kept when a test
      // fails), never in the folder the test was started from.
      std::string name = std::string(c.path).substr(5);
      for (auto& ch : name)
        if (ch == '/') ch = '-';
      if (auto png = pf::gfx::encodePNG(*image)) {
        std::ofstream out(pf::core::Paths::tmp() + "/picture-" + name + ".png", std::ios::binary);
        out.write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
      }
    }
  }
  EXPECT_EQ(rawPost(service_->port(), "/pic/head/xiaoyu", "x").status, 405);

  // Heads come at the size asked for, within bounds; without one at 120.
  const std::vector<std::pair<const char*, int>> sides = {
      {"/pic/head/xiaoyu", 120}, {"/pic/head/xiaoyu/50", 50}, {"/pic/head/xiaoyu/8", 16}, {"/pic/head/xiaoyu/9999", 240}};
  for (const auto& [path, side] : sides) {
    SCOPED_TRACE(path);
    const RawReply reply = rawGet(service_->port(), path);
    ASSERT_EQ(reply.status, 200);
    auto image = pf::gfx::decodeImage(reinterpret_cast<const std::uint8_t*>(reply.body.data()), reply.body.size());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), side);
    EXPECT_EQ(image->pixelHeight(), side);
  }

  // Other pictures come at most as large as the size the address ends in,
  // their shape kept: a 900 x 600 upload asked at 320 (the detail's size)
  // comes 320 x 213; one that fits, or no size, gives the stored bytes.
  auto wide = pf::gfx::BitmapContext::create(900, 600);
  wide->setFillColor(pf::gfx::Color::rgba(0.8, 0.4, 0.1));
  wide->fillRect(pf::gfx::Rect(0, 0, 900, 600));
  const auto wideBytes = pf::gfx::encodePNG(*wide->snapshot());
  ASSERT_TRUE(wideBytes);
  CommandAttrs wideUpload;
  wideUpload.set("picData", qor::Bytes(wideBytes->begin(), wideBytes->end()));
  Answer wideUp = command("uploadPic", wideUpload, sid);
  ASSERT_EQ(wideUp.ret(), 0);
  const std::string widePath = wideUp.body->string("picURL").value_or("").substr(service_->url("").size());
  const std::string msgSide = std::to_string(std::max(sample::messagePictureSize(12).first,
                                                      sample::messagePictureSize(12).second));
  struct Sized {
    std::string path;
    int longer;     // the longer side that comes
    bool asStored;  // the very bytes stored (uploads only)
  };
  const std::vector<Sized> sized = {
      {widePath + "/320", 320, false}, {widePath + "/150", 150, false}, {widePath + "/2000", 900, true},
      {widePath, 900, true},           {"/pic/msg/12/320", 320, false}, {"/pic/msg/12/" + msgSide, 0, false},
      {"/pic/msg/12", 0, false},
  };
  for (const Sized& c : sized) {
    SCOPED_TRACE(c.path);
    std::string type;
    const RawReply reply = rawGet(service_->port(), c.path, &type);
    ASSERT_EQ(reply.status, 200);
    auto image = pf::gfx::decodeImage(reinterpret_cast<const std::uint8_t*>(reply.body.data()), reply.body.size());
    ASSERT_TRUE(image);
    const auto [w, h] = std::make_pair(image->pixelWidth(), image->pixelHeight());
    if (c.path.rfind("/pic/msg/", 0) == 0) {
      EXPECT_EQ(type, "image/jpeg");
      const auto [mw, mh] = sample::messagePictureSize(12);
      if (c.longer == 0) {
        EXPECT_EQ(w, mw);
        EXPECT_EQ(h, mh);
      } else {
        EXPECT_EQ(std::max(w, h), c.longer);
        EXPECT_NEAR(static_cast<double>(w) / h, static_cast<double>(mw) / mh, 0.01);
      }
      continue;
    }
    // The upload as stored is its PNG; a copy of it (nothing of it clear) a JPEG.
    EXPECT_EQ(type, c.asStored ? "image/png" : "image/jpeg");
    EXPECT_EQ(w, c.longer);
    EXPECT_EQ(h, c.longer * 2 / 3);
    if (c.asStored) { EXPECT_EQ(reply.body, std::string(wideBytes->begin(), wideBytes->end())); }
  }

  CommandAttrs notAPicture;
  notAPicture.set("picData", qor::Bytes{'h', 'e', 'l', 'l', 'o'});
  EXPECT_EQ(command("uploadPic", notAPicture, sid).ret(), -1);
}

// A picture private message: the picture uploaded on the upload path, then
// the post with its address. Both partners' conversations and conversation
// lists give the picture's address (at the service's current port), also
// after a restart; an address that is no picture uploaded here is refused
// and nothing is kept.
TEST_F(SampleServiceTest, APicturePrivateMessageKeepsItsPictureForBothPartners) {
  const std::string sid = login();
  auto cx = pf::gfx::BitmapContext::create(30, 20);
  cx->setFillColor(pf::gfx::Color::rgba(0.9, 0.45, 0.1));
  cx->fillRect(pf::gfx::Rect(0, 0, 30, 20));
  const auto encoded = pf::gfx::encodeJPEG(*cx->snapshot(), 0.6);
  ASSERT_TRUE(encoded);
  const std::string jpeg(encoded->begin(), encoded->end());
  CommandAttrs upload;
  upload.set("picData", qor::Bytes(jpeg.begin(), jpeg.end()));
  const Answer up = readAnswer(rawPost(service_->port(), "/fileupload_brisel/api", commandPacket("uploadPic", upload, sid)).body);
  ASSERT_EQ(up.ret(), 0);
  const std::string url = up.body->string("picURL").value_or("");
  const std::string prefix = service_->url("/pic/up/");
  ASSERT_EQ(url.rfind(prefix, 0), 0u) << url;
  const std::string name = url.substr(service_->url("").size());  // "/pic/up/<md5>"

  auto send = [&](const std::string& picture) {
    CommandAttrs body;
    body.set("postType", std::int8_t{3}).set("content", "图片信息").set("relAccountId", "linxi").set("picURL", picture);
    return command("postMsg", body, sid);
  };
  const Answer posted = send(url);
  ASSERT_EQ(posted.ret(), 0);
  const std::int64_t id = posted.body->int64("msgId").value_or(0);
  ASSERT_NE(id, 0);

  // The message in a list (one conversation, or the partner list) as a
  // session's account sees it.
  auto listed = [&](const std::string& session, const std::optional<std::string>& host) {
    CommandAttrs body;
    if (host) body.set("hostId", *host);
    auto list = command("getPrivateMsgList", body, session).body->structList<brisel::PrivateMsg>("privateMsgList").value();
    for (const auto& p : list)
      if (p.message.messageId == id) return std::optional<brisel::PrivateMsg>(p);
    return std::optional<brisel::PrivateMsg>();
  };
  auto expectPicture = [&](const std::string& who, const std::string& session, const std::optional<std::string>& host,
                           std::int8_t box) {
    SCOPED_TRACE(who + (host ? " with " + *host : std::string(" (partner list)")));
    const auto p = listed(session, host);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->msgBox, box);
    EXPECT_EQ(p->message.content, "图片信息");
    ASSERT_EQ(p->message.imageUrls.size(), 1u);
    EXPECT_EQ(p->message.imageUrls.front(), service_->url(name));
    ASSERT_EQ(p->message.picInfList.size(), 1u);
    EXPECT_EQ(p->message.picInfList.front().picUrl, service_->url(name));
    const RawReply back = rawGet(service_->port(), name);
    EXPECT_EQ(back.status, 200);
    EXPECT_EQ(back.body, jpeg);
  };
  auto expectBoth = [&] {
    const std::string sender = login("xiaoyu");
    const std::string receiver = login("linxi");
    expectPicture("xiaoyu", sender, "linxi", 2);
    expectPicture("xiaoyu", sender, std::nullopt, 2);
    expectPicture("linxi", receiver, "xiaoyu", 1);
    expectPicture("linxi", receiver, std::nullopt, 1);
  };
  expectBoth();
  service_.reset();
  start();  // the same data folder, most likely another port
  expectBoth();

  // Addresses that are no picture uploaded here: refused, nothing kept.
  const std::string again = login();
  CommandAttrs chat;
  chat.set("hostId", "linxi");
  const auto before = command("getPrivateMsgList", chat, again).body->structList<brisel::PrivateMsg>("privateMsgList").value();
  for (const std::string& bad : {std::string("http://pictures.example/pic/up/") + url.substr(prefix.size()),
                                 service_->url("/pic/up/unknown"), service_->url("/pic/msg/12"),
                                 service_->url("/pic/up/../sample.sqlite"), std::string("not an address")}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(send(bad).ret(), -1);
  }
  const auto after = command("getPrivateMsgList", chat, again).body->structList<brisel::PrivateMsg>("privateMsgList").value();
  ASSERT_FALSE(after.empty());
  EXPECT_EQ(after.size(), before.size());
  EXPECT_EQ(after.front().message.messageId, id);
}

// Web addresses in what users write reach readers as the service's short
// links (the client shows only those as links), and each short link leads
// back to the address it stands for.
TEST_F(SampleServiceTest, AddressesInPostsBecomeShortLinksThatLeadBack) {
  const std::string sid = login();
  CommandAttrs homeBody;
  homeBody.set("msgType", std::int8_t{0}).set("pageSize", std::int32_t{3});
  auto newest = [&] { return command("getMsgList", homeBody, sid).body->structList<brisel::Msg>("msgList").value(); };
  const std::string link = "http://pelto.example/u";
  struct Case {
    const char* text;
    std::string shown;
  };
  // Codes are handed out in order; the same address keeps its code.
  const std::vector<Case> cases = {
      {"看 http://127.0.0.1:8765/a.html 这个", "看 " + link + "1 这个"},
      {"http://localhost:8765/a.html", link + "2"},
      {"链接http://www.example.com/x。", "链接" + link + "3。"},
      {"HTTPS://www.example.com/a?b=1&c=%20, 然后", link + "4, 然后"},
      {"再看 http://127.0.0.1:8765/a.html.", "再看 " + link + "1."},
      {"两个 http://a.example/1 http://b.example/(2)", "两个 " + link + "5 " + link + "6"},
      {"已是短链 http://pelto.example/s1001 和 HTTP://PELTO.EXAMPLE/Ab12", "已是短链 http://pelto.example/s1001 和 HTTP://PELTO.EXAMPLE/Ab12"},
      {"没有地址 www.example.com http:// ftp://x.example/a", "没有地址 www.example.com http:// ftp://x.example/a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    CommandAttrs body;
    body.set("postType", std::int8_t{0}).set("content", std::string(c.text));
    ASSERT_EQ(command("postMsg", body, sid).ret(), 0);
    EXPECT_EQ(newest().front().content, c.shown);
  }

  // Comments and private messages are written the same way.
  const std::int64_t target = newest().front().messageId;
  CommandAttrs comment;
  comment.set("content", "评论 http://localhost:8765/b.html").set("messageId", target);
  ASSERT_EQ(command("comment", comment, sid).ret(), 0);
  CommandAttrs thread;
  thread.set("messageId", target).set("pageSize", std::int32_t{10});
  auto comments = command("getMsgsByThread", thread, sid).body->structList<brisel::Msg>("msgList").value();
  ASSERT_FALSE(comments.empty());
  EXPECT_EQ(comments.front().content, "评论 " + link + "7");
  CommandAttrs secret;
  secret.set("postType", std::int8_t{3}).set("content", "私信 http://localhost:8765/a.html").set("relAccountId", "linxi");
  ASSERT_EQ(command("postMsg", secret, sid).ret(), 0);
  CommandAttrs chat;
  chat.set("hostId", "linxi");
  auto conversation = command("getPrivateMsgList", chat, sid).body->structList<brisel::PrivateMsg>("privateMsgList").value();
  ASSERT_FALSE(conversation.empty());
  EXPECT_EQ(conversation.front().message.content, "私信 " + link + "2");

  // The service answers its short links with the address behind them.
  const std::vector<std::pair<std::string, std::string>> targets = {
      {"/u1", "http://127.0.0.1:8765/a.html"}, {"/u4", "HTTPS://www.example.com/a?b=1&c=%20"},
      {"/u6", "http://b.example/(2)"}, {"/u7", "http://localhost:8765/b.html"}};
  for (const auto& [path, address] : targets) {
    SCOPED_TRACE(path);
    std::string location;
    EXPECT_EQ(rawGet(service_->port(), path, nullptr, &location).status, 302);
    EXPECT_EQ(location, address);
  }
  for (const char* unknown : {"/u99", "/uabc", "/u", "/u1/x"}) EXPECT_EQ(rawGet(service_->port(), unknown).status, 404) << unknown;
}

}  // namespace
}  // namespace sample_test
