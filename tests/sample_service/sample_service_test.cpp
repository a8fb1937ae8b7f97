// The sample service in-process: seeded answers, every command of the table,
// and bad input.
#include "SampleServiceFixture.h"

namespace sample_test {
namespace {

// An answer carries two results: iRet for the packet as a whole and ret for the command inside it.
// A refused sign-in is a well-formed answer, so it has iRet 0 and ret -101. Tests that look only
// at iRet would take a refusal for success.
TEST_F(SampleServiceTest, SignsInWithTheSeededAccountAndRefusesAWrongPassword) {
  CommandAttrs good;
  good.set("un", "xiaoyu").set("pwd", passwordDigest());
  Answer a = command("login", good);
  ASSERT_TRUE(a.decoded);
  // The same number is set on the client's own requests further down, before they are paired with
  // an answer.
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
  // A refusal must not hand out a session, so the key has to be missing altogether, not present
  // with an empty value.
  EXPECT_FALSE(refused.body->has("sid"));

  CommandAttrs stranger;
  stranger.set("un", "nobody").set("pwd", passwordDigest());
  // An unknown account gets the same -101 as a wrong password, so the answer does not tell which
  // of the two was wrong.
  EXPECT_EQ(command("login", stranger).ret(), -101);
}

// Reads one full page, checks its order, its pictures and the side lists that belong to it, then
// asks for the page after it with the last row as the reference.
TEST_F(SampleServiceTest, HomeTimelinePagesSeededMessagesWithPicturesAndQuotedMessages) {
  const std::string sid = login();
  CommandAttrs body;
  body.set("msgType", std::int8_t{0}).set("navigation", std::int8_t{0}).set("pageSize", std::int32_t{30});
  Answer first = command("getMsgList", body, sid);
  ASSERT_EQ(first.iRet(), 0);
  ASSERT_EQ(first.ret(), 0);
  auto msgs = first.body->structList<brisel::Msg>("msgList");
  ASSERT_TRUE(msgs);
  // The seed must hold more than 30 messages for this account's home list: a full page of 30 and
  // hasNext 1 are both expected.
  ASSERT_EQ(msgs->size(), 30u);
  EXPECT_EQ(first.body->int8("hasNext"), 1);
  bool picture = false, repost = false;
  // Starts at 1 because each row is compared with the one before it. Equal times are allowed, so
  // posts of the same moment do not fail the order check.
  for (std::size_t i = 1; i < msgs->size(); ++i) EXPECT_GE((*msgs)[i - 1].time, (*msgs)[i].time);
  for (const auto& m : *msgs) {
    EXPECT_NE(m.type, 3) << "comments stay out of the timeline";
    if (!m.imageUrls.empty()) {
      picture = true;
      // rfind with position 0 can match only at the very start, so a result of 0 means "begins
      // with". Any other address gives npos.
      EXPECT_EQ(m.imageUrls[0].rfind(service_->url("/pic/msg/"), 0), 0u) << m.imageUrls[0];
    }
    if (m.type == 2) repost = true;
  }
  EXPECT_TRUE(picture);
  EXPECT_TRUE(repost);
  // The picture information tells the size of the picture served.
  int checked = 0;
  for (const auto& m : *msgs) {
    // Fetches and decodes at most four pictures to keep the test short. Once checked is 4, the
    // remaining rows are skipped.
    if (m.picInfList.empty() || checked == 4) continue;
    ++checked;
    // Cutting off as many characters as the bare service address has leaves the path, which is
    // what rawGet takes next to the port.
    const auto path = m.picInfList[0].picUrl.substr(service_->url("").size());
    const RawReply reply = rawGet(service_->port(), path);
    auto image = pf::gfx::decodeImage(reinterpret_cast<const std::uint8_t*>(reply.body.data()), reply.body.size());
    ASSERT_TRUE(image) << path;
    EXPECT_EQ(m.picInfList[0].picWidth, image->pixelWidth()) << path;
    EXPECT_EQ(m.picInfList[0].picHeight, image->pixelHeight()) << path;
  }
  // Without this the size check would pass unnoticed on a page that has no picture information at
  // all.
  EXPECT_GT(checked, 0);
  auto refs = first.body->structList<brisel::Msg>("refMsgList");
  ASSERT_TRUE(refs);
  EXPECT_FALSE(refs->empty());
  auto accounts = first.body->structList<brisel::SimpleAccount>("refAccountList");
  ASSERT_TRUE(accounts);
  // A message names its author only by account id, so each author on the page must also have a row
  // in refAccountList.
  for (const auto& m : *msgs) {
    bool named = false;
    for (const auto& a : *accounts) named = named || a.accountId == m.author;
    EXPECT_TRUE(named) << m.author;
  }

  // The next page is older, without overlap.
  CommandAttrs more = body;
  // The copied body keeps msgType and pageSize; only the direction and the reference change.
  // Navigation 1 goes to older rows, starting from the last row of the first page.
  more.set("navigation", std::int8_t{1}).set("refMsgId", msgs->back().messageId);
  auto older = command("getMsgList", more, sid).body->structList<brisel::Msg>("msgList");
  ASSERT_TRUE(older);
  ASSERT_FALSE(older->empty());
  // Strictly less, so the reference row itself must not come back as the first row of the next
  // page.
  EXPECT_LT(older->front().messageId, msgs->back().messageId);
}

// One request per kind of list, each with a predicate that every returned row must meet.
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
    // An empty host sends no hostId at all. For msgType 1 that makes the difference between the
    // signed-in account's own broadcasts and those of linxi.
    if (*c.host) body.set("hostId", c.host);
    Answer a = command("getMsgList", body, sid);
    ASSERT_EQ(a.ret(), 0);
    auto msgs = a.body->structList<brisel::Msg>("msgList");
    ASSERT_TRUE(msgs);
    // The loop below would accept an empty list, so the seed must have at least one row of each
    // kind.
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
  // The upper bound is the account itself plus the six it follows, 1 + 6 = 7. The lower bound is
  // looser because one page of 50 need not show a post by each of them.
  EXPECT_LE(authors.size(), 7u);
}

// The steps depend on their order: each post changes what is newest, and later checks compare with
// the state the earlier posts left.
TEST_F(SampleServiceTest, PostsOfEachKind) {
  const std::string sid = login();
  CommandAttrs homeBody;
  homeBody.set("msgType", std::int8_t{0}).set("pageSize", std::int32_t{3});
  // Asks the service anew on each call, so it shows the timeline as it is at that moment. A
  // missing list makes value() throw, which fails the test.
  auto newest = [&] { return command("getMsgList", homeBody, sid).body->structList<brisel::Msg>("msgList").value(); };
  // Kept as an id, not a position: later posts push this message down the timeline, but they all
  // still relate to it.
  const std::int64_t target = newest().at(1).messageId;

  // Sends relMsgId with each kind of post, private messages included. It uses EXPECT because
  // ASSERT cannot be used in a function that returns a value; without a body it gives 0, and the
  // checks that follow fail.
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
  // The kind sent and the type read back are numbered differently: postType 1 comes back as type
  // 4, 2 as type 2, and 4 as type 3.
  EXPECT_EQ(top.front().type, 4);
  EXPECT_EQ(top.front().parentId, target);

  CommandAttrs thread;
  thread.set("messageId", target).set("pageSize", std::int32_t{100});
  auto threadOf = [&] { return command("getMsgsByThread", thread, sid).body->structList<brisel::Msg>("msgList").value(); };
  // Counted after the converse was posted, so the before + 1 and before + 2 below count the two
  // rebroadcasts alone, whether or not the thread shows the converse.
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
  // Marks the top of the timeline, which is now the rebroadcast without words. The comments that
  // follow must leave this id in front.
  const auto silent = newest().front().messageId;

  // A comment stays out of the timeline, whatever its sync flag (the
  // client sends 0 for every comment outside a micro-group; a comment that
  // is also rebroadcast comes as a rebroadcast).
  const auto comment = post(4, "评论一下", std::int8_t{1});
  EXPECT_EQ(newest().front().messageId, silent);
  // Shows that the marker is not the earlier rebroadcast, so the second one really took its place
  // on top.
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
  // The related message is the same target as before; what picks the conversation is the account
  // named in relAccountId.
  post(3, "悄悄话", std::nullopt, "linxi");
  EXPECT_EQ(newest().front().messageId, newestBefore);
  CommandAttrs chat;
  chat.set("hostId", "linxi");
  auto conversation = command("getPrivateMsgList", chat, sid).body->structList<brisel::PrivateMsg>("privateMsgList").value();
  ASSERT_FALSE(conversation.empty());
  EXPECT_EQ(conversation.front().message.content, "悄悄话");
  // Box 2 is the sender's side of a conversation; the receiver sees the same message with box 1.
  EXPECT_EQ(conversation.front().msgBox, 2);

  // Posts that name what they relate to need it.
  CommandAttrs orphan;
  // Three different failures: no related message named gives -1, a message id that does not exist
  // gives 11, and an unknown receiver gives -404.
  orphan.set("postType", std::int8_t{2}).set("content", "x");
  EXPECT_EQ(command("postMsg", orphan, sid).ret(), -1);
  // The same body is used again, so relMsgId is the only thing that differs from the request
  // refused just before.
  orphan.set("relMsgId", std::int64_t{999999});
  EXPECT_EQ(command("postMsg", orphan, sid).ret(), 11);  // the message it relates to is gone
  CommandAttrs nobody;
  nobody.set("postType", std::int8_t{3}).set("content", "x").set("relAccountId", "nobody");
  EXPECT_EQ(command("postMsg", nobody, sid).ret(), -404);
}

// Sends each command with an empty body and reads the answer twice, with the test's own reader and
// with the client's coder, so both must agree that it is well formed.
TEST_F(SampleServiceTest, EveryCommandOfTheTableGetsAWellFormedAnswer) {
  // Done first, because the request classes are created by name from the class registry further
  // down.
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
    // The cast gives null both when the registry creates nothing and when the class is not an
    // NRBaseRequest. ASSERT leaves the test here, so the commands after a failing one are not
    // tried.
    ASSERT_TRUE(request);
    request->setRequestId(7);
    // Points into reply.body without copying, so the reply has to live until the coder has read
    // it.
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
    // A command that reports a failure must also say why in errorstring; 0 needs no such text.
    if (ret != 0) {
      EXPECT_TRUE(a.body->has("errorstring"));
    }
  }
}

// Follows seeded data all the way into the client's records: the answer is decoded by the client's
// coder, and the property is then read from the response by its name.
TEST_F(SampleServiceTest, SeededListsReachTheClientsResponseRecords) {
  ASSERT_EQ(registerProtocolRecords(), 0);
  const std::string sid = login();
  struct Case {
    const char* command;
    std::function<void(CommandAttrs&)> fill;
    const char* property;
    // A least count, so the seed may grow without breaking the test. Zero marks a property that is
    // a single record, such as rootMsg or account, which only has to be there.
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
    // Stricter than the test of all commands: here -1 is not accepted, so fill must supply each
    // parameter the command needs.
    ASSERT_EQ(response->ret(), 0);
    const pf::core::Value value = pf::core::valueForKey(*response, c.property);
    ASSERT_FALSE(value.isNull());
    if (c.atLeast > 0) {
      // Checked before the size is taken, because a property that is not a list would give a null
      // pointer here.
      ASSERT_TRUE(value.array());
      EXPECT_GE(value.array()->size(), c.atLeast);
    }
  }
}

// Each case ends with a normal sign-in, so bad input that brings the service down is noticed at
// the case that caused it.
TEST_F(SampleServiceTest, BadInputGetsErrorAnswersAndTheServiceKeepsServing) {
  const std::string sid = login();
  const std::uint16_t port = service_->port();
  struct Case {
    const char* label;
    // A function, so the request goes out inside the loop, under its own label, and not while the
    // table is being built.
    std::function<RawReply()> send;
    int status;
    // Left empty where there is nothing to compare: the oversized body is judged by its HTTP
    // status alone, and ret is given only where iRet is 0.
    std::optional<std::int32_t> iRet;
    std::optional<std::int32_t> ret;
  };
  CommandAttrs loginBody;
  loginBody.set("un", "xiaoyu").set("pwd", passwordDigest());
  // The cipher takes a span of exactly 16 bytes, so the array must keep that length.
  const std::uint8_t otherKey[16] = {'w', 'r', 'o', 'n', 'g', '-', 'k', 'e', 'y', '-', '0', '1', '2', '3', '4', '5'};
  // The layers fail differently. A body that is no packet gets 400 with iRet -3, and one that is
  // too large gets 413. A packet with the wrong key, an unknown command or no valid session gets
  // 200 with its own iRet (-4, -2, 1). A missing parameter gets iRet 0 and ret -1. The lambdas
  // hold references to port, sid and loginBody, which outlive the table.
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
         // Leaving out pwd gives -1, a missing parameter, and not the -101 of a wrong password.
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

}  // namespace
}  // namespace sample_test
