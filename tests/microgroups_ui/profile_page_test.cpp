// A group's profile page opened from the card of the micro-group screen:
// head and brief from the details, the announcement made inert, folding,
// members paged, messages on the group timeline's engine, taps pushing pages
// on the panel's stack, failure tips, and the engine handed back when the
// page closes.
#include "MicroGroupsScreenFixture.h"

#include <atomic>
#include "app_shell/YLNavigationCtrView.h"
#include "app_shell_ui/NRDetailRequest.h"
#include "app_shell_ui/NRPlaceholderDetailView.h"
#include "app_shell_ui/NRRightSideView.h"
#include "app_shell_ui/NRWebPanel.h"
#include "foundation/AccountFace.h"
#include "foundation/AccountRecords.h"
#include "microgroups/NRWQGroupMsgManager.h"
#include "microgroups_ui/NRMgBroadcastAdapter.h"
#include "microgroups_ui/NRMgProfileBriefText.h"
#include "microgroups_ui/NRMgMemberAdapter.h"
#include "microgroups_ui/NRMicroGroupMyGroupsView.h"
#include "microgroups_ui/NRMicroGroupLabelWallView.h"
#include "microgroups_ui/NRMicroGroupLabelWallViewController.h"
#include "microgroups_ui/NRMicroGroupLeftSideView.h"
#include "microgroups_ui/NRMicroGroupProfileRootView.h"
#include "microgroups_ui/NRMicroGroupRootViewController.h"
#include "microgroups_ui/NRMicroGroupSimpleInfoView.h"
#include "microgroups_ui/NRMicroGroupSimpleInfoViewController.h"
#include "microgroups_ui/NRMicroGroupTimelineAdapter.h"
#include "microgroups_ui/NRMicroGroupTimelineViewController.h"
#include "microgroups_ui/NRMicroGroupsUi.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/gfx/ImageCodec.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"
#include "pf/web/WebView.h"
#include "profiles_accounts/NRFriendInfoCell.h"
#include "storage/NRImagesManagerV2.h"
#include "timeline_ui/NRBasePageView.h"
#include "timeline_ui/NRGetMoreTableViewCell.h"
#include "timeline_ui/NRMsgDetailView.h"

namespace mgui_test {
namespace {

pf::gfx::Color pixelOf(const pf::gfx::Image& image, pf::gfx::Point p) {
  const int x = static_cast<int>(p.x), y = static_cast<int>(p.y);
  if (x < 0 || y < 0 || x >= image.pixelWidth() || y >= image.pixelHeight()) return pf::gfx::Color::clear();
  return pf::gfx::Color::fromPremultipliedARGB(image.pixels()[static_cast<std::size_t>(y * image.pixelWidth() + x)]);
}

class ProfilePageTest : public MicroGroupsScreenFixture {
 protected:
  void SetUp() override {
    MicroGroupsScreenFixture::SetUp();
    // Member pages are answered by page number, the same answer each time
    // it is asked: the page starts a refresh when it shows the member tab
    // and at once another that supersedes it, and on a slow machine the
    // first may already be on the wire when it is cancelled.
    server_.setHandler([this](const CommandRecord& c) {
      if (c.functionName == "getWQMsgList" && failMessagePages_) return CommandReply::httpError(502);
      if (c.functionName == "getWQUsrList" && c.body) {
        std::lock_guard<std::mutex> lock(memberPagesMutex_);
        auto it = memberPages_.find(c.body->int32("pNo").value_or(-1));
        if (it != memberPages_.end()) return it->second;
      }
      return reply(c);
    });
  }
  void memberPage(std::int32_t pageNo, CommandReply r) {
    std::lock_guard<std::mutex> lock(memberPagesMutex_);
    memberPages_.insert_or_assign(pageNo, std::move(r));
  }
  std::size_t memberPagesAsked(std::int32_t pageNo) const {
    std::size_t n = 0;
    for (const auto& c : commandsNamed("getWQUsrList"))
      if (c.body && c.body->int32("pNo") == pageNo) ++n;
    return n;
  }
  // The group details as the server sends them.
  AnswerPacket details(std::int64_t id, const std::string& announcement, const std::string& intro,
                       std::int8_t type = 0) {
    brisel::WQDtl d;
    d.wqId = id;
    d.wqType = type;
    d.wqName = "周末爬山群";
    d.wqNumber = 128;
    d.wqMsgTotal = 3456;
    d.wqIntro = intro;
    d.wqPublic = announcement;
    d.wqIconUrl = pictureUrl("/mqhead/group" + std::to_string(id));
    AnswerPacket answer;
    handler_test::putList(answer, "wqDtlList", std::vector{d});
    return answer;
  }
  AnswerPacket members(const std::vector<std::pair<std::string, std::string>>& people, std::int8_t hasNext) {
    AnswerPacket answer;
    answer.body().set("hasNext", hasNext).set("total", std::int32_t{128});
    std::vector<brisel::SimpleAccount> list;
    for (const auto& [id, nick] : people) {
      auto a = handler_test::wireAccount(id, nick);
      a.faceUrl = pictureUrl("/face/" + id);
      list.push_back(a);
    }
    handler_test::putList(answer, "accountList", list);
    return answer;
  }
  // Opens the profile of the shown group by a tap on the card's name.
  std::shared_ptr<NRMicroGroupProfileRootView> openProfile(const std::shared_ptr<NRMicroGroupRootViewController>& s) {
    tapView(groupsPage(s)->infoController()->infoView()->groupNameLabel());
    advance(1);
    settle();
    auto panel = s->existingRightSide();
    if (!panel || !panel->navigationView()) return nullptr;
    return std::dynamic_pointer_cast<NRMicroGroupProfileRootView>(panel->navigationView()->topView());
  }
  std::string announcementPage() const {
    return "<p>本周六早上八点在<b>香山东门</b>集合，"
           "<a href=\"" + pictureUrl("/notice") + "\">活动详情</a></p>";
  }

  std::mutex memberPagesMutex_;
  std::map<std::int32_t, CommandReply> memberPages_;
  // Every message page asked fails while set (the service away).
  std::atomic<bool> failMessagePages_{false};
};

TEST_F(ProfilePageTest, OpensFromTheCardWithHeadBriefAndMembersPagedOnce) {
  auto screen = open(1);
  ASSERT_TRUE(screen);
  enqueue("getWQInf", CommandReply::answer(details(1, announcementPage(), "爬山  爱好者\n\n\n欢迎加入")));
  memberPage(0, CommandReply::answer(members({{"alice", "爱丽丝"}, {"bob", "鲍勃"}, {"ALICE", "爱丽丝"}}, 1)));
  memberPage(1, CommandReply::answer(members({{"carol", "卡萝尔"}, {"Bob", "鲍勃"}}, 0)));
  auto page = openProfile(screen);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->curListType(), NRMicroGroupProfileRootView::kMembers);
  // The head shows the name and number given by the tap before the details.
  EXPECT_EQ(page->profileHeadView()->idLabel()->text(), "@*1");
  ASSERT_TRUE(pumpUntil([&] { return page->hasGotProfile(); }));
  ASSERT_TRUE(waitIdle(page->tableView()));
  EXPECT_EQ(commandsNamed("getWQInf").size(), 1u);
  auto brief = page->profileBriefView();
  EXPECT_EQ(page->profileHeadView()->nameLabel()->text(), "周末爬山群");
  EXPECT_EQ(brief->memberCountLabel()->text(), "128");
  EXPECT_EQ(brief->broadcastCountLabel()->text(), "3456");
  EXPECT_EQ(brief->summaryLabel()->text(), text("str_mgprofile_summary") + "爬山 爱好者 欢迎加入");
  // "alice" repeated in capitals is one member.
  EXPECT_EQ(rows(page->tableView()), 2);
  page->memberAdapter()->getMoreDataWithTableView(*page->tableView());
  ASSERT_TRUE(pumpUntil([&] { return rows(page->tableView()) == 3; }));
  EXPECT_EQ(memberPagesAsked(1), 1u);
  const auto asked = commandsNamed("getWQUsrList").size();
  // The list lies under the head's shadow strip; its head height is the
  // brief's and the head's.
  EXPECT_EQ(page->tableView()->frame().origin.y, 97 - 17);
  EXPECT_EQ(page->tableView()->headViewHeight(), static_cast<int>(brief->frame().size.height + 97));
  // The icon arrives by its head address.
  ASSERT_TRUE(pumpUntil([&] { return page->faceIcon() != nullptr; }));
  // Tapping the member tab again asks nothing more.
  tapView(brief->memberButton());
  EXPECT_EQ(commandsNamed("getWQInf").size(), 1u);
  EXPECT_EQ(commandsNamed("getWQUsrList").size(), asked);
}

TEST_F(ProfilePageTest, MessagesUseTheTimelinesEngineAndTheTimelineTakesItBackWhenThePageCloses) {
  auto screen = open(1);
  ASSERT_TRUE(screen);
  // The first details answer holds no group: the message tab chosen
  // before the details waits for the second.
  memberPage(0, CommandReply::answer(members({{"alice", "爱丽丝"}}, 0)));
  auto page = openProfile(screen);
  ASSERT_TRUE(page);
  ASSERT_TRUE(pumpUntil([&] { return answeredCount("getWQInf") == 1; }));
  ASSERT_TRUE(waitIdle(page->tableView()));
  EXPECT_FALSE(page->hasGotProfile());
  const auto before = commandsNamed("getWQMsgList").size();
  scriptList(1, 0, CommandReply::answer(groupPage(groupMessages(200, 3), 0)));
  enqueue("getWQInf", CommandReply::answer(details(1, "<p>公告</p>", "简单介绍")));
  page->onBroadcastClicked();
  EXPECT_EQ(page->curListType(), NRMicroGroupProfileRootView::kBroadcasts);
  // No page of the all-zero key is asked for.
  EXPECT_EQ(commandsNamed("getWQMsgList").size(), before);
  EXPECT_EQ(page->broadcastAdapter()->wqReqParam().wqId, 0);
  EXPECT_TRUE(page->tableView()->isRefresh());
  ASSERT_TRUE(pumpUntil([&] { return page->hasGotProfile(); }));
  ASSERT_TRUE(waitIdle(page->tableView()));
  EXPECT_EQ(page->broadcastAdapter()->wqReqParam().wqId, 1);
  for (const auto& c : commandsNamed("getWQMsgList")) EXPECT_NE(c.body->int64("wqId").value_or(0), 0);
  // The group's records: the timeline's six and the three new ones, no banner row.
  EXPECT_EQ(rows(page->tableView()), 9);
  EXPECT_EQ(page->broadcastAdapter()->getDataCountWithTableView(*page->tableView()), 9);

  // A row pushes the message's detail page; a name pushes a guest profile.
  page->broadcastAdapter()->didSelectRowAtIndexPath(0u);
  advance(1);
  auto stack = screen->existingRightSide()->navigationView();
  auto message = std::dynamic_pointer_cast<NRMsgDetailView>(stack->viewStack().back());
  ASSERT_TRUE(message);
  EXPECT_TRUE(message->invokedByMicrogroup());
  EXPECT_EQ(message->msgRecord()->msgId(), 200);
  message.reset();
  stack->popViewWithAnimation(false);
  std::shared_ptr<NRPlaceholderDetailView> detail;
  page->nickClicked(nullptr, std::string("bob"), std::string("鲍勃"));
  advance(1);
  detail = std::dynamic_pointer_cast<NRPlaceholderDetailView>(stack->viewStack().back());
  ASSERT_TRUE(detail);
  EXPECT_EQ(detail->request().kind, NRDetailKind::GuestProfile);
  EXPECT_EQ(detail->request().accountId, std::optional<std::string>("bob"));
  stack->popViewWithAnimation(false);
  // On the message tab a member tap does nothing; on the member tab it
  // pushes the member's profile.
  auto member = std::make_shared<NRDataSimpleAccount>();
  member->setAccountId(std::string("alice"));
  page->memberSelected(member);
  EXPECT_EQ(stack->viewStack().back(), page);
  memberPage(0, CommandReply::answer(members({{"alice", "爱丽丝"}}, 0)));
  tapView(page->profileBriefView()->memberButton());
  EXPECT_EQ(page->curListType(), NRMicroGroupProfileRootView::kMembers);
  ASSERT_TRUE(waitIdle(page->tableView()));
  page->memberAdapter()->didSelectRowAtIndexPath(0u);
  advance(1);
  detail = std::dynamic_pointer_cast<NRPlaceholderDetailView>(stack->viewStack().back());
  ASSERT_TRUE(detail);
  EXPECT_EQ(detail->request().kind, NRDetailKind::GuestProfile);
  ASSERT_TRUE(detail->request().account);
  EXPECT_EQ(detail->request().account->accountId(), std::optional<std::string>("alice"));
  stack->popViewWithAnimation(false);
  // Back on the message tab, which refreshes: the service lists the group's
  // newest messages as before.
  scriptList(1, 0, CommandReply::answer(groupPage(groupMessages(200, 3), 0)));
  tapView(page->profileBriefView()->broadcastButton());
  ASSERT_TRUE(waitIdle(page->tableView()));

  // A message the user posts to the group is on top of the tab at once, and
  // counts among the group's messages.
  EXPECT_EQ(page->profileBriefView()->broadcastCountLabel()->text(), "3456");
  postedToGroup(1, 950);
  EXPECT_EQ(rows(page->tableView()), 10);
  ASSERT_TRUE(page->broadcastAdapter()->getDataMsgRecordByIndex(0));
  EXPECT_EQ(page->broadcastAdapter()->getDataMsgRecordByIndex(0)->msgId(), 950);
  EXPECT_EQ(page->profileBriefView()->broadcastCountLabel()->text(), "3457");
  // Another group's post is not this group's.
  postedToGroup(2, 951);
  EXPECT_EQ(rows(page->tableView()), 10);
  EXPECT_EQ(page->profileBriefView()->broadcastCountLabel()->text(), "3457");

  // Close: the page goes, and a pull on the group timeline still updates.
  std::weak_ptr<NRMicroGroupProfileRootView> gone = page;
  Posts released(NRMicroGroupProfileRootView::kEngineReleasedNotification);
  tapView(page->profileHeadView()->closeButton());
  page.reset();
  detail.reset();
  stack.reset();
  advance(2);
  settle();
  EXPECT_FALSE(gone.lock());
  ASSERT_EQ(released.count(), 1u);
  EXPECT_EQ(released.objects[0].toInt64(), 1);
  auto list = timeline(screen)->timelineView();
  // The engine holds the records the profile page added too, the post among them.
  const long shown = timeline(screen)->timelineAdapter()->getDataCountFromCore();
  EXPECT_EQ(shown, 10);
  EXPECT_EQ(rows(list), shown);
  scriptList(1, 0, CommandReply::answer(groupPage(groupMessages(300, 2), 0)));
  list->startRefresh();
  ASSERT_TRUE(list->isRefresh());
  // The refresh that brings messages takes the stand-in of the post out (the
  // rows are counted once it has ended, not while its answer is merged).
  ASSERT_TRUE(pumpUntil([&] { return !list->isRefresh(); }));
  EXPECT_EQ(rows(list), shown - 1 + 2);
}

// A row opens the message it shows, also when the group's list changed under
// the rows without a word to the page: the rows follow the list first.
TEST_F(ProfilePageTest, ARowOpensTheMessageItShowsWhenTheListChangedUnderIt) {
  auto screen = open(1);
  ASSERT_TRUE(screen);
  memberPage(0, CommandReply::answer(members({{"alice", "爱丽丝"}}, 0)));
  auto page = openProfile(screen);
  ASSERT_TRUE(page);
  ASSERT_TRUE(pumpUntil([&] { return answeredCount("getWQInf") == 1; }));
  ASSERT_TRUE(waitIdle(page->tableView()));
  scriptList(1, 0, CommandReply::answer(groupPage(groupMessages(200, 3), 0)));
  enqueue("getWQInf", CommandReply::answer(details(1, "<p>公告</p>", "简单介绍")));
  page->onBroadcastClicked();
  ASSERT_TRUE(pumpUntil([&] { return page->hasGotProfile(); }));
  ASSERT_TRUE(waitIdle(page->tableView()));
  auto adapter = page->broadcastAdapter();
  ASSERT_GE(adapter->getDataCountFromCore(), 3);
  const auto first = adapter->getDataMsgRecordByIndex(0)->msgId();
  const auto shown = adapter->getDataMsgRecordByIndex(1)->msgId();
  const auto next = adapter->getDataMsgRecordByIndex(2)->msgId();
  NRWQGroupMsgManager::shareInstance()->deleteMsg(first);
  ASSERT_EQ(adapter->getDataMsgRecordByIndex(1)->msgId(), next);

  auto table = page->tableView()->timelineView();
  page->tableView()->didSelectRowAtIndexPath(*table, {0, 1});
  advance(1);
  auto stack = screen->existingRightSide()->navigationView();
  auto message = std::dynamic_pointer_cast<NRMsgDetailView>(stack->viewStack().back());
  ASSERT_TRUE(message);
  EXPECT_EQ(message->msgRecord()->msgId(), shown);
  stack->popViewWithAnimation(false);
  // The rows follow the list: the deleted message's row has gone.
  EXPECT_EQ(rows(page->tableView()), adapter->getDataCountFromCore());
}

// The group's details not had (the service away) while the message tab waits
// for them: its refresh ends as failed, not spinning on; a pull asks for them
// again and then lists the group's messages.
TEST_F(ProfilePageTest, AMessageTabWithoutTheDetailsEndsFailedAndItsPullAsksAgain) {
  auto screen = open(1);
  ASSERT_TRUE(screen);
  memberPage(0, CommandReply::answer(members({{"alice", "爱丽丝"}}, 0)));
  auto page = openProfile(screen);
  ASSERT_TRUE(page);
  ASSERT_TRUE(pumpUntil([&] { return answeredCount("getWQInf") == 1; }));
  ASSERT_TRUE(waitIdle(page->tableView()));
  ASSERT_FALSE(page->hasGotProfile());
  enqueue("getWQInf", CommandReply::answer(AnswerPacket().ret(-6)));
  page->onBroadcastClicked();
  ASSERT_TRUE(pumpUntil([&] { return commandsNamed("getWQInf").size() == 2; }));
  ASSERT_TRUE(pumpUntil([&] { return !page->tableView()->isRefresh(); }));
  EXPECT_TRUE(page->tableView()->isRefreshFail());
  EXPECT_FALSE(page->hasGotProfile());
  // The tab switch and the tab's refresh asked once between them: a second
  // ask would have cancelled the first on the wire.
  EXPECT_EQ(commandsNamed("getWQInf").size(), 2u);

  scriptList(1, 0, CommandReply::answer(groupPage(groupMessages(200, 3), 0)));
  enqueue("getWQInf", CommandReply::answer(details(1, "<p>公告</p>", "简单介绍")));
  page->tableView()->startRefresh();
  ASSERT_TRUE(pumpUntil([&] { return page->hasGotProfile(); }));
  ASSERT_TRUE(waitIdle(page->tableView()));
  EXPECT_EQ(page->broadcastAdapter()->wqReqParam().wqId, 1);
  EXPECT_GE(rows(page->tableView()), 3);
  EXPECT_FALSE(page->tableView()->isRefreshFail());
}

// A tab's list failed while the service was away (成员, or 广播 opened then):
// a tap on that same tab, once the service is back, asks for the list again
// and shows it; for 成员 the details had are not asked again (a first page of
// 广播 asks them again for the message count).
TEST_F(ProfilePageTest, ARetapOfATabThatFailedLoadsItAgain) {
  struct Case {
    const char* name;
    bool broadcasts;
    long rowsAfter;
  };
  const Case cases[] = {{"成员", false, 2}, {"广播", true, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    auto screen = open(1);
    ASSERT_TRUE(screen);
    enqueue("getWQInf", CommandReply::answer(details(1, "<p>公告</p>", "简单介绍")));
    if (c.broadcasts)
      memberPage(0, CommandReply::answer(members({{"alice", "爱丽丝"}}, 0)));
    else
      memberPage(0, CommandReply::httpError(502));
    auto page = openProfile(screen);
    ASSERT_TRUE(page);
    ASSERT_TRUE(pumpUntil([&] { return page->hasGotProfile(); }));
    ASSERT_TRUE(pumpUntil([&] { return !page->tableView()->isRefresh(); }));
    auto button = c.broadcasts ? page->profileBriefView()->broadcastButton() : page->profileBriefView()->memberButton();
    if (c.broadcasts) {
      failMessagePages_ = true;
      tapView(button);
      ASSERT_EQ(page->curListType(), NRMicroGroupProfileRootView::kBroadcasts);
      ASSERT_TRUE(pumpUntil([&] { return !page->tableView()->isRefresh(); }));
    }
    ASSERT_TRUE(page->tableView()->isRefreshFail());
    const std::size_t infoAsked = commandsNamed("getWQInf").size();

    if (c.broadcasts) {
      scriptList(1, 0, CommandReply::answer(groupPage(groupMessages(200, 3), 0)));
      failMessagePages_ = false;
    } else {
      memberPage(0, CommandReply::answer(members({{"alice", "爱丽丝"}, {"bob", "鲍勃"}}, 0)));
    }
    tapView(button);
    ASSERT_TRUE(pumpUntil([&] { return !page->tableView()->isRefreshFail(); }));
    ASSERT_TRUE(waitIdle(page->tableView()));
    EXPECT_GE(rows(page->tableView()), c.rowsAfter);
    EXPECT_FALSE(page->tableView()->isRefreshFail());
    if (!c.broadcasts) EXPECT_EQ(commandsNamed("getWQInf").size(), infoAsked);
  }
}

// A group profile opened while the service hangs: each tab's list says it
// is loading (its footer's 载入中 in sight below the page's head), in both
// orientations.
TEST_F(ProfilePageTest, ATabOpenedWhileTheServiceHangsSaysItIsLoading) {
  struct Case {
    const char* name;
    bool broadcasts;
    int orientation;
  };
  const Case cases[] = {{"成员", false, pf::ui::kOrientationPortrait},
                        {"广播", true, pf::ui::kOrientationPortrait},
                        {"成员 landscape", false, pf::ui::kOrientationLandscapeLeft},
                        {"广播 landscape", true, pf::ui::kOrientationLandscapeLeft}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    auto screen = open(c.orientation);
    ASSERT_TRUE(screen);
    server_.setHandler([this](const CommandRecord& cmd) {
      if (cmd.functionName == "getWQInf" || cmd.functionName == "getWQUsrList" || cmd.functionName == "getWQMsgList")
        return CommandReply::stalled();
      return reply(cmd);
    });
    auto page = openProfile(screen);
    ASSERT_TRUE(page);
    if (c.broadcasts) tapView(page->profileBriefView()->broadcastButton());
    advance(1);
    settle();
    auto list = page->tableView();
    EXPECT_TRUE(list->isRefresh());
    const auto& cell = list->getMoreCell();
    ASSERT_TRUE(cell);
    ASSERT_TRUE(list->timelineView()->tableFooterView() == cell);
    EXPECT_TRUE(cell->isRun());
    EXPECT_EQ(cell->label()->text(),
              pf::core::Bundle::mainBundle()->localizedStringForKey(NRGetMoreTableViewCell::kLoadingText));
    const auto onScreen = [](const std::shared_ptr<pf::ui::View>& v) { return v->convertRectToView(v->bounds(), nullptr); };
    const pf::gfx::Rect shown = onScreen(cell), sight = onScreen(list), head = onScreen(page->profileHeadView());
    EXPECT_GE(shown.origin.y, head.maxY() - 0.5);
    EXPECT_LE(shown.maxY(), sight.maxY() + 0.5);
    server_.release();
  }
}

TEST_F(ProfilePageTest, FailuresShowTheRetryTipAndARefusedPageNone) {
  auto screen = open(3);
  ASSERT_TRUE(screen);
  enqueue("getWQInf", CommandReply::answer(details(1, "<p>公告</p>", "介绍")));
  // However often the list asks, the server fails.
  for (int i = 0; i < 6; ++i) enqueue("getWQUsrList", CommandReply::httpError(502));
  auto page = openProfile(screen);
  ASSERT_TRUE(page);
  ASSERT_TRUE(pumpUntil([&] { return !page->tableView()->isRefresh(); }));
  EXPECT_EQ(tipText(), text("str_net_error_retry"));
  advance(2);
  ASSERT_TRUE(pumpUntil([&] { return page->hasGotProfile(); }));
  // A message page refused by the server: the error state, no tip.
  scriptList(1, 0, CommandReply::answer(groupPage(groupMessages(200, 3), 0).ret(3)));
  page->onBroadcastClicked();
  ASSERT_TRUE(waitIdle(page->tableView()));
  EXPECT_EQ(tipText(), "<no tip>");
  EXPECT_TRUE(page->tableView()->isRefreshFail());
  // A message page lost on the way: the retry tip whatever the code.
  for (int i = 0; i < 6; ++i) scriptList(1, 0, CommandReply::httpError(500));
  page->tableView()->startRefresh();
  ASSERT_TRUE(pumpUntil([&] { return !page->tableView()->isRefresh(); }));
  EXPECT_EQ(tipText(), text("str_net_error_retry"));
}

TEST_F(ProfilePageTest, TheAnnouncementRendersInertAndFetchesNothing) {
  auto screen = open(1);
  ASSERT_TRUE(screen);
  const std::string hostile =
      "<script src=\"" + pictureUrl("/evil.js") + "\">document.write('x')</script>"
      "<iframe src=\"" + pictureUrl("/frame") + "\"></iframe>"
      "<img src=\"" + pictureUrl("/onerror") + "\" onerror=\"alert(1)\">"
      "<img src=\"file:///etc/hostname\">"
      "<a href=\"javascript:alert(2)\">点我</a> <a href=\"file:///etc/passwd\">文件</a>"
      "<link rel=stylesheet href=\"" + pictureUrl("/style.css") + "\">"
      "<a href=\"https://example.org/trip\">路线</a>";
  enqueue("getWQInf", CommandReply::answer(details(1, hostile, "介绍")));
  memberPage(0, CommandReply::answer(members({{"alice", "爱丽丝"}}, 0)));
  auto page = openProfile(screen);
  ASSERT_TRUE(page);
  ASSERT_TRUE(pumpUntil([&] { return page->hasGotProfile(); }));
  auto web = page->profileBriefView()->publicWebview();
  ASSERT_TRUE(pumpUntil([&] { return !web->isLoading(); }));
  pumpFor(50);
  for (const auto& r : pictures_.requests()) {
    for (const char* bad : {"/evil.js", "/frame", "/style.css"}) {
      EXPECT_EQ(r.target.find(bad), std::string::npos) << r.target;
    }
  }
  // Only tapped web links leave, to the web panel; nothing loads in place.
  auto brief = page->profileBriefView();
  struct Case {
    const char* url;
    pf::web::WebViewNavigationType type;
    bool loads;
    bool opensPanel;
  };
  using T = pf::web::WebViewNavigationType;
  for (const Case& c : {Case{"javascript:alert(2)", T::LinkClicked, false, false},
                        Case{"file:///etc/passwd", T::LinkClicked, false, false},
                        Case{"about:blank", T::Other, true, false},
                        Case{"https://example.org/trip", T::LinkClicked, false, true}}) {
    const bool loads = brief->shouldStartLoadWithRequest(*web, pf::net::URLRequest(c.url), c.type);
    EXPECT_EQ(loads, c.loads) << c.url;
    settle();
    const bool panel = screen->webView() && screen->webView()->initialUrl() == c.url;
    EXPECT_EQ(panel, c.opensPanel) << c.url;
  }
}

// An announcement made to break out of its box and to take the page engine
// down: it is laid out within the brief, under its caption, in both
// orientations.
TEST_F(ProfilePageTest, AHostileAnnouncementStaysInItsBox) {
  std::string hostile = "</div></td></tr></table><b>逃出</b>";
  for (int i = 0; i < 30000; ++i) hostile += "<div>";
  hostile += "深<table><tr><td colspan=\"10000000\" width=\"99999999\">宽</td></tr></table>";
  for (int i = 0; i < 80000; ++i) hostile += "<b>";
  for (int i = 0; i < 80000; ++i) hostile += "</i>";
  // The page's own table, cell and division close where they are meant to.
  const std::string page = NRMgProfileBriefText::announcementPage(hostile);
  const auto count = [&](const std::string& what) {
    std::size_t n = 0;
    for (auto at = page.find(what); at != std::string::npos; at = page.find(what, at + 1)) ++n;
    return n;
  };
  for (const char* name : {"div", "td", "tr", "table"})
    EXPECT_EQ(count(std::string("<") + name + ">") + count(std::string("<") + name + " "),
              count(std::string("</") + name + ">"))
        << name;
  const std::string end = "</div></td><td width=1></td></tr></table></body></html>";
  EXPECT_EQ(page.substr(page.size() - end.size()), end);

  for (int orientation : {1, 3}) {
    auto screen = open(orientation);
    ASSERT_TRUE(screen);
    enqueue("getWQInf", CommandReply::answer(details(1, hostile, "介绍")));
    memberPage(0, CommandReply::answer(members({{"alice", "爱丽丝"}}, 0)));
    auto profile = openProfile(screen);
    ASSERT_TRUE(profile);
    ASSERT_TRUE(pumpUntil([&] { return profile->hasGotProfile(); }));
    auto brief = profile->profileBriefView();
    ASSERT_TRUE(pumpUntil([&] { return brief->publicWebview()->frame().size.height > 1; }));
    EXPECT_GT(brief->webViewActualSize().height, 40);
    EXPECT_LT(brief->webViewActualSize().height, 2000);
    advance(1);
    pumpFor(100);
    const std::string png = orientation == 1 ? "microgroup_hostile_announcement_portrait.png"
                                             : "microgroup_hostile_announcement_landscape.png";
    writeWindow(png);
    auto picture = pf::gfx::decodeImageFile(artefact(png));
    ASSERT_TRUE(picture);
    // The caption's blue opens the announcement at the top left of the brief.
    int caption = 0;
    for (int y = 10; y < 40; ++y)
      for (int x = 0; x < 80; ++x) {
        const auto c = pixelOf(*picture, brief->publicWebview()->convertPointToView({double(x), double(y)}, nullptr));
        caption += c.b > 0.6 && c.r < 0.5 && c.b > c.r + 0.2;
      }
    EXPECT_GT(caption, 10) << png;
    TearDown();
    SetUp();
  }
}

TEST_F(ProfilePageTest, TheIconIsAskedBySizeAndTypeOfItsAddress) {
  start(1);
  auto page = NRMicroGroupProfileRootView::microGroupProfileViewWithGroupId(5, std::string("读书会"));
  struct Case {
    std::string url;
    int size;
    int type;
  };
  for (const Case& c : {Case{pictureUrl("/mqhead/5"), 50, 0}, Case{pictureUrl("/face/group5"), 60, 7}}) {
    page->requestFaceIcon(c.url, 50);
    ASSERT_TRUE(page->faceIconRequestContext()) << c.url;
    EXPECT_EQ(*page->faceIconRequestContext(), NRImagesManagerV2::finishNotificationNameForUrl(c.url, c.type, c.size));
    ASSERT_TRUE(pumpUntil([&] { return !page->faceIconRequestContext(); })) << c.url;
    EXPECT_TRUE(page->faceIcon()) << c.url;
  }
  // No address: nothing asked, the icon kept.
  const auto kept = page->faceIcon();
  for (const std::optional<std::string>& none : {std::optional<std::string>(), std::optional<std::string>("")}) {
    page->requestFaceIcon(none, 50);
    EXPECT_FALSE(page->faceIconRequestContext());
    EXPECT_EQ(page->faceIcon(), kept);
  }
}

TEST_F(ProfilePageTest, AnnouncementsFoldAndUnfoldByHeight) {
  start(1);
  struct Case {
    const char* what;
    int lines;
    bool toggle;
  };
  for (const Case& c : {Case{"short", 1, false}, Case{"long", 8, true}}) {
    auto brief = host(NRMgProfileBriefView::initWithFrame(pf::gfx::Rect(0, 0, 480, 1004)));
    auto details = std::make_shared<NRDataWQDtl>();
    details->setWqId(1);
    details->setWqNumber(5);
    std::string html;
    for (int i = 0; i < c.lines; ++i) html += "第" + std::to_string(i + 1) + "行公告<br>";
    details->setWqPublic(html);
    details->setWqIntro(std::string("介绍"));
    brief->setGroupProfile(details);
    auto web = brief->publicWebview();
    ASSERT_TRUE(pumpUntil([&] { return web->frame().size.height > 1; })) << c.what;
    const double full = brief->webViewActualSize().height;
    EXPECT_EQ(full > 82, c.toggle) << c.what << " " << full;
    EXPECT_EQ(!brief->publicToggleButton()->isHidden(), c.toggle) << c.what;
    const double summary = brief->summaryLabel()->frame().size.height;
    const double g = c.toggle ? 10 : 0;
    const double shown = c.toggle ? 71 : full;
    struct Frame {
      const char* part;
      pf::gfx::Rect actual, expected;
    };
    auto frames = [&](double v, double gap) {
      return std::vector<Frame>{
          {"web", web->frame(), {0, 10, 480, v}},
          {"summary", brief->summaryLabel()->frame(), {16, v + 10 + gap, 450, summary}},
          {"members", brief->memberButton()->frame(), {15, v + 10 + summary + 10 + gap, 225, 61}},
          {"messages", brief->broadcastButton()->frame(), {240, v + 10 + summary + 10 + gap, 226, 61}},
          {"brief", brief->frame(), {0, 0, 480, v + 10 + summary + 10 + 61 + 10 + gap}},
      };
    };
    for (const auto& f : frames(shown, g)) EXPECT_EQ(f.actual, f.expected) << c.what << " " << f.part;
    if (!c.toggle) continue;
    EXPECT_EQ(brief->publicToggleButton()->frame(), pf::gfx::Rect(450, 71 - 16, 30, 22));
    EXPECT_EQ(brief->toggleImageView()->image(), pf::gfx::imageNamed("mgprofile_bbs_down.png"));
    tapView(brief->publicToggleButton());
    EXPECT_FALSE(brief->hidePublicInfo());
    for (const auto& f : frames(full, 0)) EXPECT_EQ(f.actual, f.expected) << "unfolded " << f.part;
    EXPECT_EQ(brief->publicToggleButton()->frame(), pf::gfx::Rect(450, full - 16 - 12, 30, 22));
    EXPECT_EQ(brief->toggleImageView()->image(), pf::gfx::imageNamed("mgprofile_bbs_up.png"));
    tapView(brief->publicToggleButton());
    for (const auto& f : frames(71, 10)) EXPECT_EQ(f.actual, f.expected) << "folded again " << f.part;
  }
}

TEST_F(ProfilePageTest, PicturesInBothOrientations) {
  for (int orientation : {1, 3}) {
    auto screen = open(orientation);
    ASSERT_TRUE(screen);
    std::string notice;
    for (int i = 0; i < 4; ++i) notice += "第" + std::to_string(i + 1) + "条：本周六早上八点在香山东门集合，请带好午饭和水。<br>";
    enqueue("getWQInf", CommandReply::answer(details(1, notice, "热爱户外运动的朋友们的聚集地，每周组织一次登山活动。", 1)));
    memberPage(0,
            CommandReply::answer(members({{"alice", "爱丽丝"}, {"bob", "鲍勃"}, {"carol", "卡萝尔"}, {"dave", "大卫"},
                                          {"erin", "艾琳"}, {"frank", "弗兰克"}, {"grace", "格蕾丝"}},
                                         1)));
    auto page = openProfile(screen);
    ASSERT_TRUE(page);
    ASSERT_TRUE(pumpUntil([&] { return page->hasGotProfile(); }));
    ASSERT_TRUE(waitIdle(page->tableView()));
    ASSERT_TRUE(pumpUntil([&] { return !page->profileBriefView()->publicWebview()->isLoading(); }));
    pumpUntil([&] { return page->faceIcon() != nullptr; });
    // Landscape shows the announcement unfolded.
    if (orientation == 3) tapView(page->profileBriefView()->publicToggleButton());
    advance(1);
    pumpFor(100);
    const std::string png = orientation == 1 ? "microgroup_profile_portrait.png" : "microgroup_profile_landscape.png";
    writeWindow(png);
    auto picture = pf::gfx::decodeImageFile(artefact(png));
    ASSERT_TRUE(picture);
    auto brief = page->profileBriefView();
    const auto at = [](const std::shared_ptr<pf::ui::View>& v, pf::gfx::Point p) {
      return v->convertPointToView(p, nullptr);
    };
    // The shown tab is bluish, the other light grey; the page is white.
    const auto members = pixelOf(*picture, at(brief->memberButton(), {20, 55}));
    EXPECT_GT(members.b, members.r + 0.05) << png;
    const auto messages = pixelOf(*picture, at(brief->broadcastButton(), {20, 55}));
    EXPECT_LT(std::abs(messages.b - messages.r), 0.05) << png;
    const auto white = pixelOf(*picture, at(page, {470, 300}));
    EXPECT_GT(white.r + white.g + white.b, 2.9) << png;
    // The private lock shows over the icon.
    EXPECT_FALSE(page->profileHeadView()->privateIconView()->isHidden());
    TearDown();
    SetUp();
  }
}

// The user is a member of the group whose member tab is shown, and saves a
// new face in the profile editor: without a refresh the user's row draws
// the new face (the pictures server answers faces orange and this address
// blue) and the other rows keep theirs, in both orientations.
TEST_F(ProfilePageTest, TheUsersRowAmongTheMembersDrawsTheNewFaceAtOnce) {
  for (int orientation : {1, 3}) {
    auto screen = open(orientation);
    ASSERT_TRUE(screen);
    enqueue("getWQInf", CommandReply::answer(details(1, "", "周末一起爬山")));
    memberPage(0, CommandReply::answer(members({{"bob", "鲍勃"}, {"alice", "爱丽丝"}, {"carol", "卡萝尔"}}, 0)));
    auto page = openProfile(screen);
    ASSERT_TRUE(page);
    ASSERT_TRUE(pumpUntil([&] { return page->hasGotProfile(); }));
    ASSERT_TRUE(waitIdle(page->tableView()));
    ASSERT_EQ(rows(page->tableView()), 3);
    auto rowOf = [&](const std::string& id) -> std::shared_ptr<NRFriendInfoCell> {
      for (const auto& cell : page->tableView()->timelineView()->visibleCells())
        if (auto row = std::dynamic_pointer_cast<NRFriendInfoCell>(cell))
          if (row->simpleAccount() && row->simpleAccount()->accountId() == std::optional<std::string>(id)) return row;
      return nullptr;
    };
    // A row shows the placeholder face until its face has come from the
    // pictures server.
    const auto placeholder = pf::gfx::imageNamed("defaultface.png");
    auto downloadedFaceOf = [&](const std::string& id) -> std::shared_ptr<const pf::gfx::Image> {
      auto row = rowOf(id);
      auto image = row ? row->faceIconView()->image() : nullptr;
      return image != placeholder ? image : nullptr;
    };
    ASSERT_TRUE(pumpUntil([&] { return downloadedFaceOf("alice") && downloadedFaceOf("bob"); }));
    const auto oldFace = downloadedFaceOf("alice");
    const auto bobsFace = downloadedFaceOf("bob");

    // The save step: every list takes the face, then one notice.
    const std::string fresh = pictureUrl("/thumb/alice-face-2");
    NRPostAccountFaceSaved("Alice", fresh);
    pf::core::NotificationCenter::defaultCenter().post(kNotificationForCachedAccountFaceChanged,
                                                       pf::core::Value(std::string("Alice")));
    settle();
    // The rows shown are made again at once from the list, which holds the face.
    ASSERT_TRUE(rowOf("alice"));
    ASSERT_EQ(rowOf("alice")->simpleAccount()->faceUrl(), fresh);
    // The rows made again show the placeholder until their faces have come
    // (from the cache, or the new one from the pictures server): waited for
    // until the user's row shows neither its old face nor the placeholder.
    const auto drawsNewFace = [&] {
      const auto image = downloadedFaceOf("alice");
      return image && image != oldFace && downloadedFaceOf("bob");
    };
    ASSERT_TRUE(pumpUntil(drawsNewFace));
    EXPECT_EQ(rowOf("alice")->simpleAccount()->nickName(), std::optional<std::string>("爱丽丝"));
    EXPECT_NE(rowOf("bob")->simpleAccount()->faceUrl(), fresh);
    advance(1);
    settle();
    ASSERT_TRUE(drawsNewFace());
    const std::string png = orientation == 1 ? "microgroup_member_new_face_portrait.png"
                                             : "microgroup_member_new_face_landscape.png";
    writeWindow(png);
    auto picture = pf::gfx::decodeImageFile(artefact(png));
    ASSERT_TRUE(picture);
    auto middleOf = [&](const std::shared_ptr<NRFriendInfoCell>& row) {
      const auto f = row->faceIconView()->bounds();
      return pixelOf(*picture, row->faceIconView()->convertPointToView({f.size.width / 2, f.size.height / 2}, nullptr));
    };
    const auto mine = middleOf(rowOf("alice"));
    EXPECT_GT(mine.b, mine.r + 0.2) << png;
    const auto bobs = middleOf(rowOf("bob"));
    EXPECT_GT(bobs.r, bobs.b + 0.2) << png;
    EXPECT_EQ(rowOf("bob")->faceIconView()->image(), bobsFace);
    TearDown();
    SetUp();
  }
}

// A profile opened while the service does not answer has no details: its
// 简介 caption still shows whole, clear of the 成员 and 广播 tabs below it,
// in both orientations.
TEST_F(ProfilePageTest, WithoutDetailsTheSummaryCaptionStaysClearOfTheTabs) {
  for (const int orientation : {1, 3}) {
    SCOPED_TRACE(orientation);
    auto screen = open(orientation);
    ASSERT_TRUE(screen);
    for (int i = 0; i < 6; ++i) enqueue("getWQInf", CommandReply::httpError(502));
    auto page = openProfile(screen);
    ASSERT_TRUE(page);
    advance(2);
    settle();
    ASSERT_FALSE(page->hasGotProfile());
    auto brief = page->profileBriefView();
    ASSERT_FALSE(brief->summaryLabel()->subviews().empty());
    const auto caption = brief->summaryLabel()->subviews().front();
    const auto inWindow = [](const pf::ui::View& v) { return v.convertRectToView(v.bounds(), nullptr); };
    const pf::gfx::Rect words = inWindow(*caption);
    for (const auto& tab : {brief->memberButton(), brief->broadcastButton()}) {
      const pf::gfx::Rect r = inWindow(*tab);
      EXPECT_LE(words.maxY(), r.minY()) << "the caption ends at " << words.maxY() << ", a tab starts at " << r.minY();
    }
    // The label holds its caption whole: nothing of it is cut off below.
    EXPECT_GE(brief->summaryLabel()->frame().size.height, caption->frame().maxY());
  }
}

}  // namespace
}  // namespace mgui_test
