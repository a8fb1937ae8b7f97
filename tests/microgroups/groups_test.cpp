// The group list, information and member managers end to end through the
// facade: requests as sent, answers merged and stored, failures.

#include "MicroGroupTestSupport.h"
#include "logic/NRGroupRelationData.h"

namespace mg_test {
namespace {

// Turns callbacks into strings, so a test can wait for the number of events to grow and then
// compare the text. hasNext is an 8-bit integer, but std::to_string converts it to int first, so a
// value of 1 is recorded as the digit in "refresh 1" and not as a control character.
class ListRecorder : public NRWQGroupListManagerDelegate {
 public:
  void wqGroupListManagerDidRefreshGroupList(std::int8_t hasNext) override { events.push_back("refresh " + std::to_string(hasNext)); }
  void wqGroupListManagerDidGetMoreGroupList(std::int8_t hasNext) override { events.push_back("more " + std::to_string(hasNext)); }
  void wqGroupListManagerRequestFailedWithErrCode(std::int32_t code) override { events.push_back("error " + std::to_string(code)); }
  std::vector<std::string> events;
};

// The flag given at construction is what respondsToDidGetGroupInfoRecord returns, and it selects
// which success callback the manager uses. With true a detail for group 5 is recorded as "record
// 5"; with false the same answer is recorded as "filled".
class InfoRecorder : public NRWQGroupInfoManagerDelegate {
 public:
  explicit InfoRecorder(bool takesRecord) : takesRecord_(takesRecord) {}
  void wqGroupInfoManagerDidGetGroupInfo(const std::shared_ptr<NRDataWQDtl>& info) override {
    events.push_back("record " + std::to_string(info->wqId()));
  }
  bool respondsToDidGetGroupInfoRecord() const override { return takesRecord_; }
  void wqGroupInfoManagerDidGetGroupInfo() override { events.push_back("filled"); }
  void wqGroupInfoManagerRequestFailedWithErrCode(std::int32_t code) override { events.push_back("error " + std::to_string(code)); }
  std::vector<std::string> events;

 private:
  bool takesRecord_;
};

// Puts both numbers in the event, so one string comparison checks the paging flag and the total
// together: hasNext 1 with total 41 becomes "refresh 1 41".
class MemberRecorder : public NRWQGroupMemberManagerDelegate {
 public:
  void wqGroupMemberManagerDidRefresh(std::int8_t hasNext, std::int32_t total) override {
    events.push_back("refresh " + std::to_string(hasNext) + " " + std::to_string(total));
  }
  void wqGroupMemberManagerDidGetMore(std::int8_t hasNext, std::int32_t total) override {
    events.push_back("more " + std::to_string(hasNext) + " " + std::to_string(total));
  }
  void wqGroupMemberManagerRequestFailedWithErrCode(std::int32_t code) override { events.push_back("error " + std::to_string(code)); }
  std::vector<std::string> events;
};

std::shared_ptr<NRDataWQSmpInf> group(std::int64_t id, const std::string& name) {
  auto g = std::make_shared<NRDataWQSmpInf>();
  g->setWqId(id);
  g->setWqName(name);
  return g;
}

// Keeps the order of the list, so comparing the result checks the sequence of the groups as well
// as which ones are present.
Ids idsOf(const NRWQGroupList& groups) {
  Ids ids;
  for (const auto& g : groups) ids.push_back(g->wqId());
  return ids;
}

AnswerPacket groupListAnswer(const std::vector<brisel::WQSmpInf>& groups, std::int8_t hasNext) {
  AnswerPacket answer;
  answer.body().set("hasNext", hasNext);
  handler_test::putList(answer, "wqList", groups);
  return answer;
}

// total is a separate argument and not derived from ids, because a page may carry two accounts
// while the group has 41. The nickname is built from the id.
AnswerPacket memberAnswer(const std::vector<std::string>& ids, std::int8_t hasNext, std::int32_t total) {
  AnswerPacket answer;
  answer.body().set("hasNext", hasNext).set("total", total);
  std::vector<brisel::SimpleAccount> accounts;
  for (const auto& id : ids) accounts.push_back(handler_test::wireAccount(id, "nick " + id));
  handler_test::putList(answer, "accountList", accounts);
  return answer;
}

// A null list and an empty one both give an empty vector. Tests that must tell them apart check
// the pointer itself.
std::vector<std::string> accountIds(const NRWQMemberList& list) {
  std::vector<std::string> out;
  if (list)
    for (const auto& a : *list) out.push_back(a->accountId().value_or(""));
  return out;
}

TEST_F(MicroGroupTest, TheGroupListKeepsTheStoredOrderDropsNamelessGroupsAndPages) {
  auto recorder = std::make_shared<ListRecorder>();
  service()->wqGroupListManagerSetDelegate(recorder);
  // The user arranged A(1), B(2), C(3) earlier.
  service()->wqGroupListManagerSaveGroupListToCache(std::make_shared<NRWQGroupList>(
      NRWQGroupList{group(1, "A"), group(2, "B"), group(3, "C")}));
  // Saving is enough for the getter to return these groups; no request has been sent yet.
  EXPECT_EQ(idsOf(service()->wqGroupListManagerGetGroupList()), (Ids{1, 2, 3}));

  // The reply is queued before the refresh, so it is ready when the request reaches the server.
  // Its order, 4, 3, 9, 1, deliberately differs from the stored 1, 2, 3, it leaves out group 2,
  // and group 9 has an empty name.
  server_.enqueue(CommandReply::answer(groupListAnswer(
      {wireGroup(4, "D"), wireGroup(3, "C2", 1), wireGroup(9, ""), wireGroup(1, "A2")}, 1)));
  ASSERT_TRUE(service()->wqGroupListManagerRefreshGroupList());
  ASSERT_TRUE(waitFor(recorder->events, 1));
  const auto sent = commandsNamed("getWQList");
  ASSERT_EQ(sent.size(), 1u);
  // A refresh starts at page 0 and asks for 100 groups at a time.
  EXPECT_EQ(sent[0].body->int32("pNo"), 0);
  EXPECT_EQ(sent[0].body->int32("pSize"), 100);
  EXPECT_EQ(recorder->events, (std::vector<std::string>{"refresh 1"}));

  const auto held = service()->wqGroupListManagerGetGroupList();
  // Groups 1 and 3 keep their stored places although the server sent 3 before 1. Group 2 is gone
  // because the answer lacks it, group 9 because it has no name, and the new group 4 comes after
  // the known ones.
  EXPECT_EQ(idsOf(held), (Ids{1, 3, 4}));
  // Group 3 keeps its place but takes its content from the answer: the name changes from "C" to
  // "C2" and the type is the 1 that was sent.
  EXPECT_EQ(held[1]->wqName(), "C2");
  EXPECT_EQ(held[1]->wqType(), 1);
  // Stored again, in that order.
  auto stored = service()->wqGroupListManagerLoadGroupListFromCache();
  ASSERT_TRUE(stored);
  EXPECT_EQ(idsOf(*stored), (Ids{1, 3, 4}));

  // A failed next page keeps the page number; the one that arrives moves it.
  server_.enqueue(CommandReply::answer(AnswerPacket().ret(3)));
  ASSERT_TRUE(service()->wqGroupListManagerGetMoreGroupList());
  ASSERT_TRUE(waitFor(recorder->events, 2));
  EXPECT_EQ(recorder->events.back(), "error 3");
  server_.enqueue(CommandReply::answer(groupListAnswer({wireGroup(5, "E")}, 0)));
  ASSERT_TRUE(service()->wqGroupListManagerGetMoreGroupList());
  ASSERT_TRUE(waitFor(recorder->events, 3));
  EXPECT_EQ(recorder->events.back(), "more 0");
  const auto pages = commandsNamed("getWQList");
  // pages[0] is the refresh. The refused request and its repeat both ask for page 1, since the
  // failure did not advance the number. After the repeat succeeds, currentPage is 2, the page to
  // ask for next.
  EXPECT_EQ(pages[1].body->int32("pNo"), 1);
  EXPECT_EQ(pages[2].body->int32("pNo"), 1);
  EXPECT_EQ(NRWQGroupListManager::shareInstance()->currentPage(), 2);
}

TEST_F(MicroGroupTest, GroupListFailuresCarryACodeAndKeepTheList) {
  auto recorder = std::make_shared<ListRecorder>();
  service()->wqGroupListManagerSetDelegate(recorder);
  service()->wqGroupListManagerSaveGroupListToCache(std::make_shared<NRWQGroupList>(NRWQGroupList{group(1, "A")}));
  struct Case {
    const char* what;
    CommandReply reply;
  };
  // Three layers at which a request can fail: a result code in the answer, a result code in the
  // envelope around it, and an HTTP status with no answer at all.
  const std::vector<Case> cases = {
      {"refused", CommandReply::answer(AnswerPacket().ret(8))},
      {"envelope", CommandReply::answer(AnswerPacket().iRet(-2))},
      {"http", CommandReply::httpError(503)},
  };
  for (const auto& c : cases) {
    server_.setCommandHandler("getWQList", [&](const CommandRecord&) { return c.reply; });
    // Events pile up over the cases, so the target is relative to the count before this request.
    const auto before = recorder->events.size();
    ASSERT_TRUE(service()->wqGroupListManagerRefreshGroupList()) << c.what;
    ASSERT_TRUE(waitFor(recorder->events, before + 1)) << c.what;
    // waitFor is asked for at least one more event; this line also rules out a second report that
    // has already arrived for the same request.
    ASSERT_EQ(recorder->events.size(), before + 1) << c.what;
    // rfind with start position 0 can match at the very beginning alone, so a result of 0 means
    // the event starts with "error ".
    EXPECT_EQ(recorder->events.back().rfind("error ", 0), 0u) << c.what;
    EXPECT_NE(recorder->events.back(), "error 0") << c.what;
    EXPECT_EQ(idsOf(service()->wqGroupListManagerGetGroupList()), (Ids{1})) << c.what;
  }
  // The first case is the one whose exact code is fixed: ret 8 must reach the delegate unchanged.
  // The envelope and HTTP cases just have to give something other than 0.
  EXPECT_EQ(recorder->events.front(), "error 8");
}

TEST_F(MicroGroupTest, GroupDetailsGoToTheDelegateOrTheTable) {
  auto takes = std::make_shared<InfoRecorder>(true);
  service()->wqGroupInfoManagerAddDelegate(takes);
  // Builds a fresh answer on each call, because the same single detail is served twice: first to a
  // delegate that takes the record, then to one that does not.
  auto one = [] {
    AnswerPacket answer;
    handler_test::putList(answer, "wqDtlList", std::vector{wireDetail(5, "Film club")});
    return answer;
  };
  server_.enqueue(CommandReply::answer(one()));
  ASSERT_TRUE(service()->wqGroupInfoManagerRequestGroupInfo(5));
  ASSERT_TRUE(waitFor(takes->events, 1));
  EXPECT_TRUE(carriesIds(*commandsNamed("getWQInf").back().body, "wqIdList", {5}));
  EXPECT_EQ(takes->events, (std::vector<std::string>{"record 5"}));
  // With a delegate that takes the record, the detail reaches the delegate and the info list,
  // while the lookup by group stays empty.
  EXPECT_EQ(NRWQGroupInfoManager::shareInstance()->groupInfoOfGroup(5), nullptr);
  ASSERT_EQ(service()->wqGroupInfoManagerGetGroupInfoList().size(), 1u);
  EXPECT_EQ(service()->wqGroupInfoManagerGetGroupInfoList()[0]->wqIntro(), "about 5");

  // A delegate that does not take the record: it goes to the table.
  auto fills = std::make_shared<InfoRecorder>(false);
  // The first delegate is not removed. From here on the answers go to the one added last, which is
  // why takes still holds a single event at the end of the test.
  service()->wqGroupInfoManagerAddDelegate(fills);
  server_.enqueue(CommandReply::answer(one()));
  ASSERT_TRUE(service()->wqGroupInfoManagerRequestGroupInfo(5));
  ASSERT_TRUE(waitFor(fills->events, 1));
  EXPECT_EQ(fills->events, (std::vector<std::string>{"filled"}));
  auto held = NRWQGroupInfoManager::shareInstance()->groupInfoOfGroup(5);
  ASSERT_TRUE(held);
  EXPECT_EQ(held->wqNumber(), 12);
  EXPECT_EQ(*held->wqLabelList(), (std::vector<std::string>{"music", "film"}));

  // Several groups fill the table; a failure empties nothing more and reports.
  AnswerPacket many;
  handler_test::putList(many, "wqDtlList", std::vector{wireDetail(5, "A"), wireDetail(6, "B")});
  server_.enqueue(CommandReply::answer(many));
  // Both ids go out in one call and give one more event, so the wait is for a total of 2 and not
  // 3.
  ASSERT_TRUE(service()->wqGroupInfoManagerRequestGroupInfos({5, 6}));
  ASSERT_TRUE(waitFor(fills->events, 2));
  EXPECT_TRUE(NRWQGroupInfoManager::shareInstance()->groupInfoOfGroup(6));
  server_.enqueue(CommandReply::answer(AnswerPacket().ret(21)));
  ASSERT_TRUE(service()->wqGroupInfoManagerRequestGroupInfo(7));
  ASSERT_TRUE(waitFor(fills->events, 3));
  EXPECT_EQ(fills->events.back(), "error 21");
  EXPECT_TRUE(takes->events.size() == 1u);
}

TEST_F(MicroGroupTest, MemberListsPageWithoutRepeatsPerGroup) {
  auto screen = std::make_shared<MemberRecorder>();
  service()->wqGroupMemberManagerAddDelegate(screen, 5);
  // Adding a delegate for group 5 already creates its list, before any request. Group 6 has no
  // delegate and so no list.
  EXPECT_TRUE(service()->wqGroupMemberManagerGetMemberList(5));
  EXPECT_FALSE(service()->wqGroupMemberManagerGetMemberList(6));

  server_.enqueue(CommandReply::answer(memberAnswer({"amy", "Bob"}, 1, 41)));
  // The type is sent as an 8-bit value, so just the low byte survives: 0x102 is 258, and 258 - 256
  // leaves the 2 checked below.
  ASSERT_TRUE(service()->wqGroupMemberManagerRefresh(5, 0x102));
  ASSERT_TRUE(waitFor(screen->events, 1));
  auto sent = commandsNamed("getWQUsrList").back();
  EXPECT_EQ(sent.body->int64("wqId"), 5);
  EXPECT_EQ(sent.body->int8("Type"), 2);
  EXPECT_EQ(sent.body->int32("pNo"), 0);
  EXPECT_EQ(sent.body->int32("pSize"), 20);
  EXPECT_EQ(screen->events.back(), "refresh 1 41");

  // "BOB" repeats "Bob" from the first page in another case. Ids are matched without regard to
  // case and the entry already held wins, so the merged list is amy, Bob, cy. The total of 41 is
  // the server's figure, not the length of that list.
  server_.enqueue(CommandReply::answer(memberAnswer({"BOB", "cy"}, 0, 41)));
  ASSERT_TRUE(service()->wqGroupMemberManagerGetMore(5, 0));
  ASSERT_TRUE(waitFor(screen->events, 2));
  EXPECT_EQ(commandsNamed("getWQUsrList").back().body->int32("pNo"), 1);
  EXPECT_EQ(screen->events.back(), "more 0 41");
  EXPECT_EQ(accountIds(service()->wqGroupMemberManagerGetMemberList(5)), (std::vector<std::string>{"amy", "Bob", "cy"}));

  // A refused page keeps the list and the page.
  server_.enqueue(CommandReply::answer(AnswerPacket().ret(6)));
  ASSERT_TRUE(service()->wqGroupMemberManagerGetMore(5, 0));
  ASSERT_TRUE(waitFor(screen->events, 3));
  EXPECT_EQ(screen->events.back(), "error 6");
  // The refresh asked for page 0 and the first further page was 1, which left 2 as the next one.
  // The refused request does not move it.
  EXPECT_EQ(NRWQGroupMemberManager::shareInstance()->groupData(5)->currentPage(), 2);

  // The last screen leaving drops the group's list.
  service()->wqGroupMemberManagerRemoveDelegate(screen, 5);
  EXPECT_FALSE(service()->wqGroupMemberManagerGetMemberList(5));
}

TEST_F(MicroGroupTest, LeavingOneGroupCancelsOnlyThatGroupsRequest) {
  auto x = std::make_shared<MemberRecorder>();
  auto y = std::make_shared<MemberRecorder>();
  service()->wqGroupMemberManagerAddDelegate(x, 1);
  service()->wqGroupMemberManagerAddDelegate(y, 2);
  // Answers by the group id in the request instead of from a queue, so the reply for group 2 is
  // right whichever request arrives first. A request without a body or id counts as group 0.
  server_.setCommandHandler("getWQUsrList", [](const CommandRecord& c) {
    const auto id = c.body ? c.body->int64("wqId").value_or(0) : 0;
    return CommandReply::answer(memberAnswer({"member" + std::to_string(id)}, 0, 1));
  });
  ASSERT_TRUE(service()->wqGroupMemberManagerRefresh(2, 0));
  ASSERT_TRUE(service()->wqGroupMemberManagerRefresh(1, 0));
  // Both requests have been started when x leaves group 1. Group 2 was asked for first, so its
  // request must survive a later refresh of another group as well as the removal.
  service()->wqGroupMemberManagerRemoveDelegate(x, 1);
  ASSERT_TRUE(waitFor(y->events, 1));
  EXPECT_EQ(y->events, (std::vector<std::string>{"refresh 0 1"}));
  // Checked after y has its answer, which gives a wrongly delivered reply for group 1 some time to
  // show up.
  EXPECT_TRUE(x->events.empty());
  EXPECT_EQ(accountIds(service()->wqGroupMemberManagerGetMemberList(2)), (std::vector<std::string>{"member2"}));
}

}  // namespace
}  // namespace mg_test
