// The record builder with the real lexer registered: a realistic list answer
// (messages, quoted messages, accounts, walls, micro-groups) turned into
// display records, the short-message and private-message forms, and what
// happens when no lexer is registered.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/AccountRecords.h"
#include "foundation/GroupRecords.h"
#include "foundation/MessageAttachments.h"
#include "foundation/MessageRecordTool.h"
#include "foundation/MessageRecords.h"
#include "foundation/NRConfig.h"
#include "foundation/NRMessageTextLexing.h"
#include "foundation/PlaceTopicListRecords.h"
#include "foundation/PrivateMessageRecords.h"
#include "pf/core/UserDefaults.h"
#include "richtext/MessageRecordLexerDelegate.h"
#include "richtext/NRElement.h"
#include "richtext/NRLexer.h"
#include "richtext/RichTextServices.h"

namespace {

using MessagePtr = std::shared_ptr<NRDataMessage>;
using RecordPtr = std::shared_ptr<NRDataMsgRecord>;

// Mixed case on purpose: the messages spell this id "me_01" and "ME_01" to show that authorship is
// compared without regard to case.
constexpr const char* kCurrentUser = "Me_01";
// Stands in for the whole text of a quoted message that may not be shown, author line included.
constexpr const char* kDeleted = "原文已被删除";

std::shared_ptr<NRDataSimpleAccount> account(const std::string& id, const std::string& nick, bool vip = false) {
  auto a = std::make_shared<NRDataSimpleAccount>();
  a->setAccountId(id);
  a->setNickName(nick);
  a->setIsVIP(vip ? 1 : 0);
  return a;
}

// Status 0 is an ordinary message, 1 a removed one and 2 one under review. The time is derived
// from the id, so message 1 gets 1300000001 and a test can tell whose time a record carries.
MessagePtr message(std::int64_t id, const std::string& author, const std::string& content, int type = 1,
                   int status = 0) {
  auto m = std::make_shared<NRDataMessage>();
  m->setMessageId(id);
  m->setAuthor(author);
  m->setContent(content);
  m->setType(static_cast<std::int8_t>(type));
  m->setStatus(static_cast<std::int8_t>(status));
  m->setTime(static_cast<std::int32_t>(1300000000 + id));
  return m;
}

// Topic text and wall name are equal, so a topic written as #text# in a message can be matched to
// the wall and the element then shows the same words.
std::shared_ptr<NRDataWall> wall(std::int64_t id, const std::string& topicText) {
  auto w = std::make_shared<NRDataWall>();
  w->setWallId(id);
  w->setTopicText(topicText);
  w->setWallName(topicText);
  return w;
}

std::shared_ptr<NRDataWQSmpInf> microGroup(std::int64_t id, const std::string& name, int type) {
  auto g = std::make_shared<NRDataWQSmpInf>();
  g->setWqId(id);
  g->setWqName(name);
  g->setWqType(static_cast<std::uint8_t>(type));
  return g;
}

template <class T>
NRList<T> list(std::vector<T> items) {
  return NRMakeList<T>(std::move(items));
}

// Elements as  type'text'<id>  joined by " | " (topics show their text only).
std::string describe(const NRList<std::shared_ptr<NRElement>>& elements) {
  // A missing list and an empty one must stay apart in the comparisons: the first gives "<null>",
  // the second an empty string.
  if (!elements) return "<null>";
  std::string s;
  for (const auto& e : *elements) {
    if (!s.empty()) s += " | ";
    s += std::to_string(e->type()) + "'" + e->text().value_or("<none>") + "'";
    if (e->pelToId()) s += "<" + *e->pelToId() + ">";
  }
  return s;
}

// Gives an empty vector for a null list as well as for an empty one, so a test that cares about
// the difference has to check the list itself.
std::vector<std::int64_t> ids(const MessageRecordTool::RecordList& records) {
  std::vector<std::int64_t> out;
  if (records) {
    for (const auto& r : *records) out.push_back(r->msgId());
  }
  return out;
}

// The configuration, the lexing service, the source lookup and the short-link prefix are
// process-wide. Each test gets its own values in SetUp, and TearDown puts back the earlier ones,
// except for the lookup, which is simply cleared.
class MessageRecordToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The directory carries suite and test name, so two tests don't share a defaults file.
    // Removing it first keeps the login state of an earlier run out of this one.
    dir_ = std::filesystem::current_path() / "record-tool" / (std::string(info->test_suite_name()) + "." + info->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    NRConfig::Options options;
    options.defaults = std::make_shared<pf::core::UserDefaults>((dir_ / "defaults.plist").string());
    previousConfig_ = NRConfig::setSharedInstance(NRConfig::create(options));
    // The account is added before it is loaded as the current one. Which messages under review are
    // shown depends on this login, so the tests stop here if either step fails.
    ASSERT_EQ(NRConfig::addNewLoginUser(account(kCurrentUser, "我自己")), kNRConfigOk);
    ASSERT_EQ(NRConfig::loadConfigByUn(kCurrentUser), kNRConfigOk);

    // Has to be read before registerRichTextServices, which installs the real lexer in the same
    // place.
    previousLexing_ = NRMessageTextLexing::shared();
    registerRichTextServices();
    savedPrefix_ = NRLexer::shortLinkPrefix();
    // A link starting with this prefix becomes an element of type 1 in the expected results.
    NRLexer::setShortLinkPrefix("http://pl.example/");
  }

  void TearDown() override {
    NRLexer::setShortLinkPrefix(savedPrefix_);
    // Drops the lookup function a test installed. One of them captures a local string by reference
    // and must not be called after its test has ended.
    NRMessageOrigin::setLookup(nullptr);
    NRMessageTextLexing::setShared(previousLexing_);
    NRConfig::setSharedInstance(previousConfig_);
  }

  std::filesystem::path dir_;
  std::shared_ptr<NRConfig> previousConfig_;
  std::shared_ptr<const NRMessageTextLexing> previousLexing_;
  std::string savedPrefix_;
};

// One page as the server answers it: eight messages, four quoted messages,
// the accounts that appear (ids in other letter cases than in the texts),
// two walls and one micro-group.
struct Answer {
  MessageRecordTool::MessageList messages;
  MessageRecordTool::MessageList referenced;
  NRList<std::shared_ptr<NRDataSimpleAccount>> accounts;
  NRList<std::shared_ptr<NRDataWall>> walls;
  NRList<std::shared_ptr<NRDataWQSmpInf>> microGroups;
};

// Each message stands for one case of the builder: dropped by status, kept by author, quoting a
// root or a parent, quoting something absent, or belonging to a micro-group. Several tests share
// this data, so a change here affects all of their expectations.
Answer realisticAnswer() {
  Answer a;
  // Starts with blanks and a line break and ends with a line break and an ideographic space, all
  // of which the builder trims. In between are a wall topic, a mention, a face and a short link.
  auto original = message(1, "ALICE", "  \n今天去了#北京墙# 和@Bob 一起吃饭/微笑 http://pl.example/Ab12\n\u3000");
  original->setExtSource(5);
  original->setImageUrls(NRMakeList<std::string>({"http://img/1.jpg", "http://img/2.jpg"}));
  auto pic1 = std::make_shared<NRDataPicInf>();
  pic1->setPicUrl("http://img/1.jpg");
  // The second entry is empty; only the first one reaches the record.
  original->setPicInfList(list<std::shared_ptr<NRDataPicInf>>({pic1, std::make_shared<NRDataPicInf>()}));
  auto audio = std::make_shared<NRDataAudio>();
  original->setAudioArray(list<std::shared_ptr<NRDataAudio>>({audio}));
  auto gps = std::make_shared<NRDataGpsInfo>();
  original->setGpsInfo(gps);
  original->setRootId(900);  // an original: ids are ignored

  // Type 2 quotes the root, so 900 is followed and 901 is not, though both ids are set and both
  // messages are in the answer.
  auto repost = message(2, "bob", "转发一下 @carol", 2);
  repost->setRootId(900);
  repost->setRootAuthor("Carol");
  repost->setParentId(901);
  repost->setParentAuthor("alice");
  repost->setForwardTimes(12);
  repost->setExtSource(-1);

  auto removed = message(3, "alice", "已删除", 1, 1);
  auto reviewedOther = message(4, "bob", "审核中", 1, 2);
  // Written by the current account in another letter case. Message 4 has the same status but
  // another author and is dropped.
  auto reviewedMine = message(5, "me_01", "我的审核中消息", 1, 2);
  auto reply = message(6, "bob", "回复@alice:同意", 3);
  // Type 3 quotes the parent, and 901 is a removed message.
  reply->setParentId(901);
  auto lostQuote = message(7, "alice", "原文找不到了", 2);
  // No referenced message has the id 999.
  lostQuote->setRootId(999);
  auto groupMessage = message(8, "nobody", "微群里的话 #周末#");
  groupMessage->setWqId(77);

  auto root = message(900, "CAROL", "原文内容 @alice /强", 2);
  root->setRootId(901);  // a quote of a quote is never followed
  auto parentRemoved = message(901, "alice", "被删的父消息", 1, 1);
  // Two messages share the id 902, in this order, for the test of which one is kept.
  auto stale = message(902, "bob", "first copy");
  auto fresh = message(902, "bob", "second copy");

  a.messages = list<MessagePtr>({original, repost, removed, reviewedOther, reviewedMine, reply, lostQuote,
                                 groupMessage});
  a.referenced = list<MessagePtr>({root, parentRemoved, stale, fresh});
  // The last account has neither id nor name and must not disturb the lookup of the others. The
  // walls and micro-groups below likewise end with an entry that can't be matched.
  a.accounts = list<std::shared_ptr<NRDataSimpleAccount>>(
      {account("alice", "爱丽丝"), account("Bob", "鲍勃"), account("carol", "卡罗尔", true),
       std::make_shared<NRDataSimpleAccount>()});
  a.walls = list<std::shared_ptr<NRDataWall>>({wall(31, "北京墙"), std::make_shared<NRDataWall>()});
  a.microGroups = list<std::shared_ptr<NRDataWQSmpInf>>({microGroup(77, "摄影小组", 2), microGroup(0, "none", 1)});
  return a;
}

TEST_F(MessageRecordToolTest, BuildsARealisticAnswer) {
  // Answers only for "5" and gives "?" for the rest, so an expected "来自?" shows that the lookup
  // was asked with some other id.
  NRMessageOrigin::setLookup([](std::string_view id) { return id == "5" ? std::string("平板") : std::string("?"); });
  const Answer a = realisticAnswer();
  const auto records =
      MessageRecordTool::buildMessageRecordArrayWith(a.messages, a.referenced, a.accounts, a.walls, a.microGroups);

  // Removed (1), and under review by another account (2), are dropped; the
  // current account's own message under review stays despite letter case.
  ASSERT_EQ(ids(records), (std::vector<std::int64_t>{1, 2, 5, 6, 7, 8}));

  const NRDataMsgRecord& original = *(*records)[0];
  EXPECT_EQ(original.content(), "今天去了#北京墙# 和@Bob 一起吃饭/微笑 http://pl.example/Ab12");
  EXPECT_EQ(original.time(), 1300000001);
  EXPECT_EQ(original.imageUrl(), "http://img/1.jpg");
  // Shared pointers compare by address, so these checks require the record to hold the very
  // objects of the message, not copies of them.
  EXPECT_EQ(original.picInf(), a.messages->front()->picInfList()->front());
  EXPECT_EQ(original.audio(), a.messages->front()->audioArray()->front());
  EXPECT_EQ(original.gpsInfo(), a.messages->front()->gpsInfo());
  EXPECT_EQ(original.video(), nullptr);
  EXPECT_FALSE(original.videoUrl().has_value());
  ASSERT_NE(original.account(), nullptr);
  EXPECT_EQ(original.account()->nickName(), "爱丽丝");
  EXPECT_EQ(original.refMsgRecord(), nullptr);
  EXPECT_EQ(original.showSource(), "来自平板");
  // The digit is the element type: 0 plain text, 1 link, 2 account, 4 face, 5 icon and 8 wall
  // topic. The mention shows the nickname but keeps the id beside it for later use.
  EXPECT_EQ(describe(original.elementArray()),
            "0'今天去了' | 8'北京墙' | 0' 和' | 2'鲍勃'<Bob> | 0' 一起吃饭' | 4'/微笑' | 0' ' | "
            "1'http://pl.example/Ab12'");
  EXPECT_EQ((*original.elementArray())[1]->wallInfo(), a.walls->front());
  // A wall topic's element holds the wall's name alone.
  EXPECT_EQ(MessageRecordTool::createContentShareText(original),
            "今天去了北京墙 和@Bob 一起吃饭/微笑 http://pl.example/Ab12");

  // A repost carries its root message, lexed behind the author line; the
  // root's own quote is not followed.
  const NRDataMsgRecord& repost = *(*records)[1];
  EXPECT_EQ(repost.forwardTimes(), 12);
  EXPECT_EQ(repost.account()->nickName(), "鲍勃");
  EXPECT_EQ(repost.rootAccount()->nickName(), "卡罗尔");
  EXPECT_EQ(repost.parentAccount()->nickName(), "爱丽丝");
  EXPECT_EQ(repost.showSource(), "来自?");
  // The mention takes the nickname from the accounts of the answer, not from the message text.
  EXPECT_EQ(describe(repost.elementArray()), "0'转发一下 ' | 2'卡罗尔'<carol>");
  const RecordPtr& root = repost.refMsgRecord();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->msgId(), 900);
  EXPECT_EQ(root->account()->accountId(), "carol");
  EXPECT_EQ(root->refMsgRecord(), nullptr);
  EXPECT_EQ(root->showSource(), "来自?");
  // The author line consists of the name, the badge icon for a VIP account, and a colon. The colon
  // is an element of its own and is not merged with the text after it.
  EXPECT_EQ(describe(root->elementArray()),
            "2'卡罗尔'<carol> | 5'icon_authen_text.png' | 0':' | 0'原文内容 ' | 2'爱丽丝'<alice> | 0' ' | 4'/强'");
  // Accounts go back to "@" and id, not nickname, and the badge icon adds no text. The author line
  // thus turns into "@carol:".
  EXPECT_EQ(MessageRecordTool::createContentShareText(*root), "@carol:原文内容 @alice /强");

  EXPECT_EQ((*records)[2]->msgId(), 5);
  EXPECT_EQ((*records)[2]->status(), 2);

  // A reply quotes its parent, which was removed: only the removal text.
  const NRDataMsgRecord& reply = *(*records)[3];
  ASSERT_NE(reply.refMsgRecord(), nullptr);
  EXPECT_EQ(reply.refMsgRecord()->msgId(), 901);
  // The record keeps the removed message's own content. Only the elements are replaced, so code
  // that displays content instead of elements would show the removed text.
  EXPECT_EQ(reply.refMsgRecord()->content(), "被删的父消息");
  EXPECT_EQ(describe(reply.refMsgRecord()->elementArray()), std::string("0'") + kDeleted + "'");

  // The quoted message is not in the answer: no quoted record.
  EXPECT_EQ((*records)[4]->refMsgRecord(), nullptr);
  EXPECT_NE((*records)[4]->elementArray(), nullptr);

  // A micro-group message names its group and its source; an author missing
  // from the answer leaves the account absent.
  const NRDataMsgRecord& group = *(*records)[5];
  EXPECT_EQ(group.wqName(), "摄影小组");
  EXPECT_EQ(group.wqType(), 2);
  // The group name takes precedence over the client source, so the lookup's "?" doesn't appear
  // here.
  EXPECT_EQ(group.showSource(), "来自微群：摄影小组");
  EXPECT_EQ(group.account(), nullptr);
  // No wall is called 周末, so the topic stays an ordinary one of type 3 and keeps its hash signs,
  // unlike the wall topic of type 8 above.
  EXPECT_EQ(describe(group.elementArray()), "0'微群里的话 ' | 3'#周末#'");
  EXPECT_EQ(MessageRecordTool::createContentShareText(group), "微群里的话 #周末#");
}

TEST_F(MessageRecordToolTest, LaterReferencedMessageWithTheSameIdWins) {
  auto repost = message(1, "bob", "转", 2);
  repost->setRootId(902);
  const Answer a = realisticAnswer();
  // Walls and micro-groups are left out here; both parameters have defaults.
  const auto records = MessageRecordTool::buildMessageRecordArrayWith(list<MessagePtr>({repost}), a.referenced,
                                                                      a.accounts);
  ASSERT_EQ(ids(records), std::vector<std::int64_t>{1});
  ASSERT_NE((*records)[0]->refMsgRecord(), nullptr);
  EXPECT_EQ((*records)[0]->refMsgRecord()->content(), "second copy");
}

// Types 2 and 7 quote the root, 3 and 4 the parent, and 1, 5 and 6 nothing. An id of 0 means there
// is no quote, and the other id is not used instead: type 2 with root 0 and parent 20 quotes
// nothing.
TEST_F(MessageRecordToolTest, QuotedMessageFollowsTheMessageType) {
  struct Case {
    int type;
    std::int64_t rootId;
    std::int64_t parentId;
    std::int64_t quoted;  // 0: none
  };
  const Case cases[] = {
      {1, 10, 20, 0},  {2, 10, 20, 10}, {7, 10, 20, 10}, {3, 10, 20, 20}, {4, 10, 20, 20},
      {5, 10, 20, 0},  {6, 10, 20, 0},  {2, 0, 20, 0},   {3, 10, 0, 0},
  };
  // Both possible targets are present in each case, so a missing quote comes from the type or the
  // zero id and not from a failed lookup.
  const auto referenced = list<MessagePtr>({message(10, "a", "root"), message(20, "a", "parent")});
  for (const Case& c : cases) {
    auto m = message(1, "a", "text", c.type);
    m->setRootId(c.rootId);
    m->setParentId(c.parentId);
    const auto records = MessageRecordTool::buildMessageRecordArrayWith(list<MessagePtr>({m}), referenced, nullptr);
    ASSERT_EQ(ids(records), std::vector<std::int64_t>{1});
    const RecordPtr& quoted = (*records)[0]->refMsgRecord();
    EXPECT_EQ(quoted ? quoted->msgId() : 0, c.quoted) << "type " << c.type << " root " << c.rootId << " parent "
                                                      << c.parentId;
  }
}

// Status 0 shows the quoted text to everybody and status 2 only to its author, while 1 and 3 give
// the removal text. Status 4 shows the text without an author line, even when the author is known
// and a VIP.
TEST_F(MessageRecordToolTest, QuotedTextDependsOnStatusAndAuthor) {
  struct Case {
    int status;
    std::string author;
    bool vip;
    bool authorKnown;
    std::string expected;
  };
  const std::string deleted = std::string("0'") + kDeleted + "'";
  const Case cases[] = {
      {0, "dave", false, true, "2'戴夫'<dave> | 0':' | 0'原文'"},
      {0, "dave", true, true, "2'戴夫'<dave> | 5'icon_authen_text.png' | 0':' | 0'原文'"},
      {1, "dave", true, true, deleted},
      {2, "dave", false, true, deleted},
      {2, "ME_01", false, true, "2'戴夫'<ME_01> | 0':' | 0'原文'"},
      {3, "ME_01", false, true, deleted},
      {4, "dave", true, true, "0'原文'"},
      // The author is not in the answer: the text without an author line.
      {0, "dave", false, false, "0'原文'"},
  };
  for (const Case& c : cases) {
    auto quoted = message(50, c.author, "原文", 1, c.status);
    auto repost = message(1, "x", "", 2);
    repost->setRootId(50);
    // With an unknown author the whole account list is null, which covers a null argument too.
    auto accounts = c.authorKnown ? list<std::shared_ptr<NRDataSimpleAccount>>({account(c.author, "戴夫", c.vip)})
                                  : nullptr;
    const auto records = MessageRecordTool::buildMessageRecordArrayWith(list<MessagePtr>({repost}),
                                                                        list<MessagePtr>({quoted}), accounts);
    ASSERT_EQ(ids(records), std::vector<std::int64_t>{1});
    ASSERT_NE((*records)[0]->refMsgRecord(), nullptr);
    EXPECT_EQ(describe((*records)[0]->refMsgRecord()->elementArray()), c.expected) << "status " << c.status;
  }
}

// Covers ASCII blanks and line breaks as well as the no-break space, the ideographic space and the
// Unicode line and paragraph separators. Blanks inside the text stay. A four-byte character and a
// stray byte 0xff next to the blank must survive unchanged, so trimming may not split or reject
// such text.
TEST_F(MessageRecordToolTest, ContentIsTrimmedOfWhiteSpaceAtBothEnds) {
  struct Case {
    std::optional<std::string> content;
    std::string expected;
  };
  const Case cases[] = {
      {"  正文  ", "正文"},
      {"\r\n\t正文 中间 保留\u3000\u00a0\n", "正文 中间 保留"},
      {"\u2028\u2029 \u3000", ""},
      {"", ""},
      {std::nullopt, ""},
      {"😀 ", "😀"},
      {" x\xff ", "x\xff"},
  };
  for (const Case& c : cases) {
    auto m = message(1, "a", "");
    // Sets the optional directly, because the message helper takes a plain string and can't
    // express absent content. The record turns absent content into an empty string.
    m->setContent(c.content);
    const auto records = MessageRecordTool::buildMessageRecordArrayWith(list<MessagePtr>({m}), nullptr, nullptr);
    ASSERT_EQ(ids(records), std::vector<std::int64_t>{1});
    EXPECT_EQ((*records)[0]->content(), c.expected);
  }
  // A text of blanks only: empty content, and the lexer gives no elements.
  auto blank = message(1, "a", " \n ");
  const auto records = MessageRecordTool::buildMessageRecordArrayWith(list<MessagePtr>({blank}), nullptr, nullptr);
  EXPECT_EQ((*records)[0]->content(), "");
  EXPECT_EQ((*records)[0]->elementArray(), nullptr);
  // The source text doesn't depend on the content, so it is present even where there are no
  // elements.
  EXPECT_TRUE((*records)[0]->showSource().has_value());
}

// Null and empty input both give null. Input whose entries are all filtered out gives an empty
// list instead, so a caller has to handle both. Statuses 1 and 3 and a null entry are the filtered
// cases here.
TEST_F(MessageRecordToolTest, EmptyAndFilteredLists) {
  EXPECT_EQ(MessageRecordTool::buildMessageRecordArrayWith(nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(MessageRecordTool::buildMessageRecordArrayWith(list<MessagePtr>({}), nullptr, nullptr), nullptr);
  const auto all = MessageRecordTool::buildMessageRecordArrayWith(
      list<MessagePtr>({message(1, "a", "x", 1, 1), message(2, "a", "x", 1, 3), nullptr}), nullptr, nullptr);
  ASSERT_NE(all, nullptr);
  EXPECT_TRUE(all->empty());
}

// With nobody logged in there is no author to match, so message 1 is dropped although its author
// is the account that was logged in before. Message 2 has status 0 and doesn't depend on the
// login.
TEST_F(MessageRecordToolTest, ReviewedMessagesAreHiddenWithoutACurrentAccount) {
  NRConfig::removeUserByUn(kCurrentUser);
  ASSERT_FALSE(NRConfig::unOfCurrentUser().has_value());
  const auto records = MessageRecordTool::buildMessageRecordArrayWith(
      list<MessagePtr>({message(1, "me_01", "x", 1, 2), message(2, "me_01", "y")}), nullptr, nullptr);
  EXPECT_EQ(ids(records), std::vector<std::int64_t>{2});
}

TEST_F(MessageRecordToolTest, SingleRecordWithoutRecursionIsNeitherLinkedNorLexed) {
  auto repost = message(1, "bob", "转发 @alice", 2);
  repost->setRootId(10);
  // The dictionary is keyed by the message id as decimal text, so root id 10 is found under "10".
  auto refs = std::make_shared<NRMessageDic::element_type>();
  (*refs)["10"] = message(10, "alice", "原文");
  auto accounts = std::make_shared<NRSimpleAccountDic::element_type>();
  (*accounts)["alice"] = account("alice", "爱丽丝");
  const auto delegate = MessageRecordLexerDelegate::initWithSimpleAccountDic(accounts);

  // The last argument decides whether the quoted record is linked and the text lexed. With false
  // the source text is left out as well.
  const auto plain = MessageRecordTool::buildMsgRecordWith(repost, refs, accounts, delegate, false);
  EXPECT_EQ(plain->refMsgRecord(), nullptr);
  EXPECT_EQ(plain->elementArray(), nullptr);
  EXPECT_FALSE(plain->showSource().has_value());

  const auto full = MessageRecordTool::buildMsgRecordWith(repost, refs, accounts, delegate, true);
  ASSERT_NE(full->refMsgRecord(), nullptr);
  EXPECT_EQ(describe(full->elementArray()), "0'转发 ' | 2'爱丽丝'<alice>");
  EXPECT_EQ(describe(full->refMsgRecord()->elementArray()), "2'爱丽丝'<alice> | 0':' | 0'原文'");

  // Lexing a record needs a delegate.
  NRDataMsgRecord bare;
  bare.setContent("text");
  // Without a delegate the call reports failure and leaves the elements unset.
  EXPECT_FALSE(MessageRecordTool::buildMsgRecord(bare, nullptr));
  EXPECT_EQ(bare.elementArray(), nullptr);
  // A null record counts as success, so a caller need not check for a missing quote first.
  EXPECT_TRUE(MessageRecordTool::buildrefMsgRecord(nullptr, delegate));
}

TEST_F(MessageRecordToolTest, SourceTextFromMicroGroupOrClient) {
  NRDataMsgRecord r;
  r.setExtSource(-7);
  // With no lookup installed the text falls back to 互联网.
  MessageRecordTool::buildSource(r);
  EXPECT_EQ(r.showSource(), "来自互联网");  // no source table installed

  std::string asked;
  NRMessageOrigin::setLookup([&asked](std::string_view id) {
    asked = std::string(id);
    return std::string("手机");
  });
  MessageRecordTool::buildSource(r);
  // The id reaches the lookup as signed decimal text, minus sign included.
  EXPECT_EQ(asked, "-7");
  EXPECT_EQ(r.showSource(), "来自手机");

  // An empty group name counts as no group, so the client source is still used. Only the non-empty
  // name set below changes the text.
  r.setWqName(std::string());
  MessageRecordTool::buildSource(r);
  EXPECT_EQ(r.showSource(), "来自手机");
  r.setWqName("读书会");
  MessageRecordTool::buildSource(r);
  EXPECT_EQ(r.showSource(), "来自微群：读书会");
}

// showSource returns a reference, so equal addresses for two records mean one stored text shared
// between them. Setting the source of one record must therefore give it another text and not write
// into the shared one.
TEST_F(MessageRecordToolTest, RecordsOfOneSourceShareItsText) {
  NRDataMsgRecord a;
  NRDataMsgRecord b;
  NRDataMsgRecord other;
  a.setExtSource(3);
  b.setExtSource(3);
  other.setExtSource(3);
  // Same source id as the other two, but the group name decides, so this record can't use their
  // text.
  other.setWqName("读书会");
  for (NRDataMsgRecord* r : {&a, &b, &other}) MessageRecordTool::buildSource(*r);
  EXPECT_EQ(&a.showSource(), &b.showSource());
  EXPECT_EQ(other.showSource(), "来自微群：读书会");
  EXPECT_EQ(a.copy()->showSource(), a.showSource());

  // Setting one record's source leaves the others' alone.
  a.setShowSource("来自别处");
  EXPECT_EQ(a.showSource(), "来自别处");
  EXPECT_EQ(b.showSource(), "来自互联网");
  // Absent and empty are different states: after nullopt there is no value, after an empty string
  // there is one.
  a.setShowSource(std::nullopt);
  EXPECT_FALSE(a.showSource());
  a.setShowSource(std::string());
  EXPECT_EQ(a.showSource(), std::string());
  EXPECT_EQ(b.showSource(), "来自互联网");
}

TEST_F(MessageRecordToolTest, ShareTextSkipsPicturesAndEmptyTexts) {
  const auto service = NRMessageTextLexing::shared();
  ASSERT_NE(service, nullptr);
  NRDataMsgRecord r;
  // Elements are made by hand to reach combinations such as an account without an id. That element
  // is left out altogether, since its share text would be "@" and the id. The icon and the two
  // colourless texts, one empty and one absent, add nothing either.
  r.setElementArray(NRMakeList<std::shared_ptr<NRElement>>({
      service->makeElement(2, "昵称", "Some_Id"),
      service->makeElement(5, "icon_authen_text.png", std::nullopt),
      service->makeElement(0, ":", std::nullopt),
      service->makeElement(0, std::string(), std::nullopt),
      service->makeElement(0, std::nullopt, std::nullopt),
      service->makeElement(2, "无名", std::nullopt),
      service->makeElement(4, "/微笑", std::nullopt),
  }));
  EXPECT_EQ(MessageRecordTool::createContentShareText(r), "@Some_Id:/微笑");
  // A record whose elements were never set gives an empty string.
  EXPECT_EQ(MessageRecordTool::createContentShareText(NRDataMsgRecord()), "");
}

// ---- Short messages -----------------------------------------------------------

std::shared_ptr<NRDataSmpMsg> smpMessage(std::int64_t id, const std::string& author, const std::string& content,
                                         int type = 1, int status = 0) {
  auto m = std::make_shared<NRDataSmpMsg>();
  m->setMsgId(id);
  m->setAuthor(author);
  m->setContent(content);
  m->setType(static_cast<std::uint8_t>(type));
  m->setStatus(static_cast<std::uint8_t>(status));
  return m;
}

// The face address is built from the id as spelled in the account, so the test can see which
// account a message was matched to.
std::shared_ptr<NRDataSmpAcc> smpAccount(const std::string& id, const std::string& nick, bool vip) {
  auto a = std::make_shared<NRDataSmpAcc>();
  a->setAccId(id);
  a->setNickName(nick);
  a->setIsVip(vip ? 1 : 0);
  a->setFaceUrl("http://face/" + id);
  return a;
}

TEST_F(MessageRecordToolTest, BuildsShortMessages) {
  // The author "Eve" differs in case from the account "eve", and the blanks at both ends are there
  // to be trimmed. Type 2 makes it quote root 100.
  auto pictureMessage = smpMessage(1, "Eve", " 看这张照片 @frank /微笑 ", 2);
  pictureMessage->setRootId(100);
  pictureMessage->setForwards(9);
  pictureMessage->setExtSource(3);
  pictureMessage->setSubCntType(4);
  auto pic = std::make_shared<NRDataPicInf>();
  pic->setPicUrl("http://pic/a.jpg");
  pictureMessage->setPicUrls(list<std::shared_ptr<NRDataPicInf>>({pic, std::make_shared<NRDataPicInf>()}));
  auto video = std::make_shared<NRDataVideo>();
  pictureMessage->setVideos(list<std::shared_ptr<NRDataVideo>>({video}));
  auto gps = std::make_shared<NRDataGpsInfo>();
  pictureMessage->setGpsinfs(gps);

  auto root = smpMessage(100, "frank", "原图", 2);
  root->setRootId(1);  // never followed from a quoted record
  auto hidden = smpMessage(2, "eve", "x", 1, 3);
  // Under review, but written by the current account in another letter case, so it stays in the
  // result.
  auto reviewed = smpMessage(3, "ME_01", "自己的", 1, 2);
  // Type 3 looks for parent 555, which is not among the quoted messages. The record is kept
  // without a quote.
  auto lost = smpMessage(4, "eve", "丢失的原文", 3);
  lost->setParentId(555);

  const auto records = MessageRecordTool::buildSimpleMessageRecordArrayWith(
      list<std::shared_ptr<NRDataSmpMsg>>({pictureMessage, hidden, reviewed, lost}),
      list<std::shared_ptr<NRDataSmpMsg>>({root}),
      list<std::shared_ptr<NRDataSmpAcc>>({smpAccount("eve", "伊芙", false), smpAccount("FRANK", "弗兰克", true),
                                           std::make_shared<NRDataSmpAcc>()}));
  ASSERT_EQ(ids(records), (std::vector<std::int64_t>{1, 3, 4}));

  const NRDataMsgRecord& r = *(*records)[0];
  EXPECT_EQ(r.content(), "看这张照片 @frank /微笑");
  EXPECT_EQ(r.forwardTimes(), 9);
  EXPECT_EQ(r.extSource(), 3);
  EXPECT_EQ(r.subCntType(), 4);
  EXPECT_EQ(r.imageUrl(), "http://pic/a.jpg");
  EXPECT_EQ(r.picInf(), pic);
  EXPECT_EQ(r.video(), video);
  EXPECT_EQ(r.gpsInfo(), gps);
  ASSERT_NE(r.account(), nullptr);
  EXPECT_EQ(r.account()->accountId(), "eve");
  EXPECT_EQ(r.account()->nickName(), "伊芙");
  EXPECT_EQ(r.account()->faceUrl(), "http://face/eve");
  EXPECT_EQ(r.parentAccount(), nullptr);
  // A root id alone links the quoted record but doesn't fill the root account.
  EXPECT_EQ(r.rootAccount(), nullptr);
  EXPECT_EQ(r.showSource(), "来自互联网");
  // The mention keeps the spelling of the text, "frank", though the matching account is called
  // "FRANK". The author line of the quoted record below uses the account's spelling.
  EXPECT_EQ(describe(r.elementArray()), "0'看这张照片 ' | 2'弗兰克'<frank> | 0' ' | 4'/微笑'");

  ASSERT_NE(r.refMsgRecord(), nullptr);
  EXPECT_EQ(r.refMsgRecord()->refMsgRecord(), nullptr);
  EXPECT_EQ(r.refMsgRecord()->account()->isVIP(), 1);
  EXPECT_EQ(describe(r.refMsgRecord()->elementArray()),
            "2'弗兰克'<FRANK> | 5'icon_authen_text.png' | 0':' | 0'原图'");

  EXPECT_EQ((*records)[1]->account(), nullptr);  // "ME_01" is not among the accounts
  EXPECT_EQ((*records)[2]->refMsgRecord(), nullptr);

  EXPECT_EQ(MessageRecordTool::buildSimpleMessageRecordArrayWith(nullptr, nullptr, nullptr), nullptr);
}

// ---- Private messages -----------------------------------------------------------

std::shared_ptr<NRDataPrivateUser> partner(const std::string& id, const std::string& nick) {
  auto u = std::make_shared<NRDataPrivateUser>();
  u->setSimpleAccount(account(id, nick));
  return u;
}

// Box 1 is a received message and 2 a sent one. The message may be null, which is one of the cases
// under test.
std::shared_ptr<NRDataPrivateMessage> privateMessage(int box, const MessagePtr& m) {
  auto pm = std::make_shared<NRDataPrivateMessage>();
  pm->setMsgBox(static_cast<std::int8_t>(box));
  pm->setMessage(m);
  return pm;
}

TEST_F(MessageRecordToolTest, BuildsPrivateMessagesWithTheirPartners) {
  // For a received message the partner is found through the author, here "Grace" against the
  // partner id "grace".
  auto receivedMessage = message(11, "Grace", "你好 @grace @heidi", 1);
  auto received = privateMessage(1, receivedMessage);
  received->setReadFlag(1);
  received->setMsgState(3);
  received->setTitle("标题");
  received->setType(2);
  received->setSubType(5);
  received->setUuid(42);
  received->setAction("open");

  auto sentMessage = message(12, kCurrentUser, "收到", 1, 2);  // status 2 passes here
  // Needed to find the partner of a sent message, because its author is the current account
  // itself.
  sentMessage->setParentAuthor("HEIDI");
  auto sent = privateMessage(2, sentMessage);
  auto otherBox = message(13, "grace", "草稿");
  auto removed = message(14, "grace", "x", 1, 1);
  auto hidden = message(15, "grace", "x", 1, 3);

  auto grace = partner("grace", "格蕾丝(伙伴)");
  auto heidi = partner("heidi", "海蒂");
  const auto users = list<std::shared_ptr<NRDataPrivateUser>>({grace, heidi});
  const auto accounts = list<std::shared_ptr<NRDataSimpleAccount>>(
      {account("GRACE", "格蕾丝"), account("ivan", "伊万")});

  // Of seven entries three remain: the received one, the sent one and the one in box 3. The
  // removed and hidden messages, the null message and the null entry are skipped.
  const auto records = MessageRecordTool::buildPrivateMessageRecordArrayWith(
      list<std::shared_ptr<NRDataPrivateMessage>>({received, sent, privateMessage(3, otherBox),
                                                   privateMessage(1, removed), privateMessage(1, hidden),
                                                   privateMessage(1, nullptr), nullptr}),
      users, accounts);
  ASSERT_NE(records, nullptr);
  ASSERT_EQ(records->size(), 3u);

  const NRDataPrivateMsgRecord& r = *(*records)[0];
  // The serial id is taken from the message inside, not from a value set on the private message.
  EXPECT_EQ(r.serialId(), 11);
  EXPECT_EQ(r.msgBox(), 1);
  EXPECT_EQ(r.readFlag(), 1);
  EXPECT_EQ(r.msgState(), 3);
  EXPECT_EQ(r.title(), "标题");
  EXPECT_EQ(r.type(), 2);
  EXPECT_EQ(r.subType(), 5);
  EXPECT_EQ(r.uuid(), 42);
  EXPECT_EQ(r.action(), "open");
  EXPECT_EQ(r.privateUser(), grace);
  ASSERT_NE(r.messageRecord(), nullptr);
  // The partner's account replaces the answer's account of the same id.
  EXPECT_EQ(r.messageRecord()->account(), grace->simpleAccount());
  // The second mention is resolved although its account is only in the partner list, so partners
  // take part in the lexer's account lookup too.
  EXPECT_EQ(describe(r.messageRecord()->elementArray()),
            "0'你好 ' | 2'格蕾丝(伙伴)'<grace> | 0' ' | 2'海蒂'<heidi>");

  EXPECT_EQ((*records)[1]->privateUser(), heidi);  // sent: partner by parent author
  EXPECT_EQ((*records)[1]->serialId(), 12);
  EXPECT_EQ((*records)[2]->privateUser(), nullptr);  // neither received nor sent

  // Null input gives an empty list here, while the other two list builders return null.
  const auto none = MessageRecordTool::buildPrivateMessageRecordArrayWith(nullptr, nullptr, nullptr);
  ASSERT_NE(none, nullptr);
  EXPECT_TRUE(none->empty());
}

// An account without a nickname is left out of the private-message lookup. The record then has no
// author account, and the mention stays part of the plain text instead of becoming an element.
TEST_F(MessageRecordToolTest, PrivateAccountsNeedANickname) {
  auto nameless = account("judy", "");
  nameless->setNickName(std::nullopt);
  const auto records = MessageRecordTool::buildPrivateMessageRecordArrayWith(
      list<std::shared_ptr<NRDataPrivateMessage>>({privateMessage(1, message(1, "judy", "@judy 在吗"))}), nullptr,
      list<std::shared_ptr<NRDataSimpleAccount>>({nameless}));
  ASSERT_EQ(records->size(), 1u);
  EXPECT_EQ((*records)[0]->messageRecord()->account(), nullptr);
  EXPECT_EQ(describe((*records)[0]->messageRecord()->elementArray()), "0'@judy 在吗'");
}

// ---- Without a lexer ------------------------------------------------------------

TEST_F(MessageRecordToolTest, WithoutALexerRecordsAreBuiltButNotLexed) {
  // Takes away the lexer that SetUp registered; TearDown restores the earlier service.
  NRMessageTextLexing::setShared(nullptr);
  const Answer a = realisticAnswer();
  const auto records =
      MessageRecordTool::buildMessageRecordArrayWith(a.messages, a.referenced, a.accounts, a.walls, a.microGroups);
  // Same ids as with the lexer: filtering by status and author doesn't depend on lexing. Accounts,
  // quotes and group names are filled in as well, as the checks further down show.
  ASSERT_EQ(ids(records), (std::vector<std::int64_t>{1, 2, 5, 6, 7, 8}));
  for (const auto& r : *records) {
    EXPECT_EQ(r->elementArray(), nullptr) << r->msgId();
    // The list builder leaves out the source text together with the elements, so a caller can't
    // count on it being there.
    EXPECT_FALSE(r->showSource().has_value()) << r->msgId();
    EXPECT_EQ(MessageRecordTool::createContentShareText(*r), "");
  }
  const NRDataMsgRecord& repost = *(*records)[1];
  EXPECT_EQ(repost.account()->nickName(), "鲍勃");
  ASSERT_NE(repost.refMsgRecord(), nullptr);
  EXPECT_EQ(repost.refMsgRecord()->elementArray(), nullptr);
  EXPECT_EQ((*records)[5]->wqName(), "摄影小组");

  // A delegate made by the caller still gives a source text, but no elements.
  auto delegate = MessageRecordLexerDelegate::initWithSimpleAccountDic(nullptr);
  // Works on the same object that repost refers to, so its effects are visible through that
  // reference. The call succeeds even though no elements can be made.
  EXPECT_TRUE(MessageRecordTool::buildMsgRecord(*(*records)[1], delegate));
  EXPECT_EQ(repost.showSource(), "来自互联网");
  EXPECT_EQ(repost.elementArray(), nullptr);
  EXPECT_EQ(repost.refMsgRecord()->elementArray(), nullptr);

  // The short-message and private-message builders follow the same rule: the records and their
  // content are there, only the elements are missing.
  const auto smp = MessageRecordTool::buildSimpleMessageRecordArrayWith(
      list<std::shared_ptr<NRDataSmpMsg>>({smpMessage(1, "a", "文本")}), nullptr, nullptr);
  ASSERT_EQ(ids(smp), std::vector<std::int64_t>{1});
  EXPECT_EQ((*smp)[0]->elementArray(), nullptr);

  const auto privates = MessageRecordTool::buildPrivateMessageRecordArrayWith(
      list<std::shared_ptr<NRDataPrivateMessage>>({privateMessage(1, message(1, "a", "文本"))}), nullptr, nullptr);
  ASSERT_EQ(privates->size(), 1u);
  EXPECT_EQ((*privates)[0]->messageRecord()->content(), "文本");
  EXPECT_EQ((*privates)[0]->messageRecord()->elementArray(), nullptr);
}

}  // namespace
