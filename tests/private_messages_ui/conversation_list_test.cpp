// The conversation list page against the loopback command server: the first
// refresh of an empty cache as decoded, rows with their unread and failure
// marks, a tapped row and a chosen receiver opening a conversation, the
// empty-list text, a swipe delete that fails and keeps its row, and pictures
// of the page in both orientations.
#include "ConversationPageFixture.h"
#include "../support/no_room.h"

#include <atomic>
#include <mutex>
#include <set>

#include "app_shell/NRNullContentView.h"
#include "foundation/AccountRecords.h"
#include "foundation/MessageRecords.h"
#include "foundation/NRConfig.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"
#include "pf/ui/NavigationController.h"
#include "pf/ui/TableView.h"
#include "app_shell_ui/NRDetailRequest.h"
#include "app_shell/YLView.h"
#include "private_messages_ui/NRPrivateMessageAdapter.h"
#include "private_messages_ui/NRPrivateMessageDetailView.h"
#include "richtext/NRMsgDetailedCellLayout.h"
#include "private_messages_ui/NRPrivateMessageViewController.h"
#include "private_messages_ui/NRPrivateMsgContactsCell.h"
#include "private_messages_ui/NRPrivateMsgContactsContent.h"
#include "private_messages_ui/NRPrivateMessagesUi.h"
#include "private_messages_ui/NRPrivateMsgSelectedViewController.h"
#include "timeline_ui/NRBasePageView.h"

namespace pmui_test {
namespace {

const std::vector<Partner> kPartners{
    {"dave", "大卫", "周末一起去爬山吗？天气预报说周六是晴天，山上的红叶正好，记得带上相机和水。", 1, 2},
    {"bob", "Bob", "好的，明天见 #聚会# @dave", 2, 0},
    {"carol", "卡萝尔", "收到照片了，谢谢！", 1, 0},
};

class ConversationList : public PmUiFixture {
 protected:
  std::shared_ptr<NRPrivateMessageViewController> open(int orientation) {
    start(orientation);
    registerPrivateMessagesUi();
    pages_ = std::make_shared<RecordingPagesDelegate>();
    const auto screen = pf::ui::Application::screenBounds(orientation);
    auto page = std::dynamic_pointer_cast<NRPrivateMessageViewController>(
        NRPageFactory::makeContentPage(pf::gfx::Rect(68, 20, 480, screen.size.height - 20), 4, pages_, 0));
    if (page) {
      page->setBackgroundColor(pf::gfx::Color::rgba(1, 1, 1, 0.95));
      window_->addSubview(page);
    }
    settle();
    return page;
  }
  bool waitRows(const std::shared_ptr<NRPrivateMessageViewController>& page, long n) {
    return pumpUntil([&] { return page->tableView()->timelineView()->numberOfRowsInSection(0) == n; });
  }
  std::shared_ptr<NRPrivateMsgContactsCell> row(const std::shared_ptr<NRPrivateMessageViewController>& page, long r) {
    return std::dynamic_pointer_cast<NRPrivateMsgContactsCell>(
        page->tableView()->timelineView()->cellForRowAtIndexPath({0, r}));
  }
  std::shared_ptr<RecordingPagesDelegate> pages_;
};

TEST_F(ConversationList, EmptyCacheRefreshesAndShowsRowsWithMarks) {
  server_.enqueue(CommandReply::answer(conversations(kPartners)));
  auto page = open(1);
  ASSERT_TRUE(page);
  ASSERT_TRUE(waitRows(page, 3));
  ASSERT_EQ(listRequests().size(), 1u);
  const auto body = *listRequests()[0].body;
  EXPECT_EQ(body.int8("msgType"), 1);
  EXPECT_EQ(body.int8("navigation"), 0);
  EXPECT_EQ(body.int32("pageSize"), 20);
  EXPECT_EQ(body.string("hostId"), "alice");
  advance(2);

  auto first = row(page, 0), second = row(page, 1);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->contactsContent()->nickNameLabel()->text(), "大卫");
  EXPECT_FALSE(first->contactsContent()->newMsgMark()->isHidden());  // 2 unread
  EXPECT_TRUE(second->contactsContent()->newMsgMark()->isHidden());
  EXPECT_TRUE(first->contactsContent()->warningMark()->isHidden());
  EXPECT_EQ(first->contactsContent()->frame().size.width, 480);

  // A failed newest message shows the failure mark, left of the unread mark.
  index_->getMsgRecordByIndex(0)->setMsgState(2);
  index_->getMsgRecordByIndex(1)->setMsgState(4);
  page->tableView()->reloadData();
  settle();
  first = row(page, 0);
  second = row(page, 1);
  EXPECT_FALSE(first->contactsContent()->warningMark()->isHidden());
  EXPECT_LT(first->contactsContent()->warningMark()->frame().maxX(), first->contactsContent()->newMsgMark()->frame().minX());
  EXPECT_FALSE(second->contactsContent()->warningMark()->isHidden());
  EXPECT_EQ(second->contactsContent()->warningMark()->frame().maxX(),
            second->contactsContent()->timeLabel()->frame().minX() - 10);
  // The layout of a row is kept while its newest message stays.
  auto adapter = page->adapter();
  EXPECT_EQ(adapter->layoutForRecord(index_->getMsgRecordByIndex(0)),
            adapter->layoutForRecord(index_->getMsgRecordByIndex(0)));
  writeWindow("list_portrait.png");
  // The write bar at the bottom with its button.
  EXPECT_EQ(page->writeBar()->frame(), pf::gfx::Rect(0, page->bounds().size.height - 68, 480, 68));
  EXPECT_EQ(page->writeButton()->frame(), pf::gfx::Rect(17, 15, 446, 39));
}

// The list whose load failed (the service away) asks again when it is shown
// again (its side bar button) and at a turn.
TEST_F(ConversationList, AListWhoseLoadFailedAsksAgainWhenShownAgain) {
  server_.enqueue(CommandReply::answer(AnswerPacket().ret(-7)));
  auto page = open(1);
  ASSERT_TRUE(page);
  ASSERT_TRUE(pumpUntil([&] { return page->tableView()->isRefreshFail() && !page->tableView()->isRefresh(); }));
  ASSERT_EQ(listRequests().size(), 1u);
  advance(2);
  server_.enqueue(CommandReply::answer(AnswerPacket().ret(-7)));
  page->viewWillUnload();
  page->viewWillLoad();
  ASSERT_TRUE(pumpUntil([&] { return listRequests().size() == 2u; })) << "shown again";
  ASSERT_TRUE(pumpUntil([&] { return page->tableView()->isRefreshFail() && !page->tableView()->isRefresh(); }));
  advance(2);
  server_.enqueue(CommandReply::answer(conversations(kPartners)));
  page->willRotateToInterfaceOrientation(pf::ui::kOrientationLandscapeLeft);
  ASSERT_TRUE(pumpUntil([&] { return listRequests().size() == 3u; })) << "a turn";
  ASSERT_TRUE(waitRows(page, 3));
  EXPECT_FALSE(page->tableView()->isRefreshFail());
  advance(2);
  // Loaded: shown again, it asks nothing.
  page->viewWillLoad();
  pumpFor(100);
  EXPECT_EQ(listRequests().size(), 3u);
}

// Each row shows its own conversation: a message that failed in one (its id
// a serial number, here the id of another conversation's newest message)
// changes no other row; a refresh shows what the server holds; the times
// follow the clock.
TEST_F(ConversationList, RowsShowTheirOwnConversationAsTheServerHoldsIt) {
  const auto now = static_cast<std::int32_t>(pf::core::now().secondsSince1970);
  server_.enqueue(CommandReply::answer(conversations(kPartners, now - 5)));
  auto page = open(1);
  ASSERT_TRUE(waitRows(page, 3));
  advance(2);
  auto texts = [&] {
    page->tableView()->reloadData();
    settle();
    std::vector<std::string> out;
    for (long r = 0; r < page->tableView()->timelineView()->numberOfRowsInSection(0); ++r) {
      auto cell = row(page, r);
      out.push_back(cell ? cell->contactsContent()->nickNameLabel()->text() + "|" +
                               cell->contactsContent()->timeLabel()->text()
                         : "");
    }
    return out;
  };
  EXPECT_EQ(texts(), (std::vector<std::string>{"大卫|刚刚", "Bob|1小时前", "卡萝尔|2小时前"}));

  // carol's send fails; its serial number is dave's newest message id (900).
  auto config = NRConfig::sharedInstance();
  const auto serial = config->serialNumber();
  if (serial < 900) config->reserveSerialNumbers(900 - serial - 1);
  AnswerPacket refused;
  refused.body().set("ret", std::int32_t{3});
  server_.enqueue(CommandReply::answer(refused));
  auto carol = index_->getSessionManageWithHostId(std::string("carol"));
  carol->sendPrivateMessage("发不出去的一条");
  ASSERT_TRUE(pumpUntil([&] { return carol->getCount() == 1 && carol->getPrivateMessageByIndex(0)->msgState() == 2; }));
  ASSERT_EQ(carol->getPrivateMessageByIndex(0)->messageRecord()->msgId(), 900);
  advance(1);
  const auto rows = texts();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], "卡萝尔|刚刚");
  EXPECT_EQ(rows[1], "大卫|刚刚");
  EXPECT_EQ(rows[2], "Bob|1小时前");
  EXPECT_FALSE(row(page, 0)->contactsContent()->warningMark()->isHidden());

  // Twelve minutes on, the server holds a newer message from dave and no
  // longer lists bob's conversation (emptied elsewhere).
  advance(12 * 60);
  server_.enqueue(CommandReply::answer(conversations({{"dave", "大卫", "刚收到的新消息", 1, 1}}, now)));
  page->startRefresh();
  ASSERT_TRUE(pumpUntil([&] { return listRequests().size() == 2 && index_->getCount() == 2; }));
  advance(2);
  EXPECT_EQ(texts(), (std::vector<std::string>{"卡萝尔|12分钟前", "大卫|12分钟前"}));
  auto dave = index_->getMsgRecordByIndex(1);
  ASSERT_TRUE(dave && dave->messageRecord());
  EXPECT_EQ(dave->messageRecord()->msgId(), 900);
  EXPECT_EQ(dave->messageRecord()->content(), "刚收到的新消息");
}

TEST_F(ConversationList, LandscapePicture) {
  server_.enqueue(CommandReply::answer(conversations(kPartners)));
  auto page = open(3);
  ASSERT_TRUE(waitRows(page, 3));
  advance(2);
  EXPECT_EQ(page->writeBar()->frame().maxY(), page->bounds().size.height);
  writeWindow("list_landscape.png");
  // The receiver picker over the landscape page.
  loadFans();
  addRecentFan("anna", "安娜");
  tapView(page->writeButton());
  advance(0.5);
  ASSERT_TRUE(page->popover() && page->popover()->isPopoverVisible());
  EXPECT_LE(page->popover()->popoverFrame().maxY(), 768);
  writeWindow("list_picker_landscape.png");
}

TEST_F(ConversationList, RowTapAndChosenReceiverOpenConversations) {
  server_.enqueue(CommandReply::answer(conversations(kPartners)));
  auto page = open(1);
  ASSERT_TRUE(waitRows(page, 3));
  advance(2);
  auto table = page->tableView()->timelineView();
  const auto rect = table->rectForRowAtIndexPath({0, 1});
  touches_->tap(inWindow(*table, {240, rect.origin.y + rect.size.height / 2}));
  advance(0.6);
  ASSERT_EQ(pages_->items.size(), 1u);
  auto item = std::dynamic_pointer_cast<NRClickPrivateMessage>(pages_->items[0]);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->type(), NRClickItemTypePrivateMessage);
  EXPECT_EQ(item->msgRecord()->privateUser()->simpleAccount()->accountId(), "bob");

  // The write button opens the picker; a new receiver opens an empty conversation.
  loadFans();
  tapView(page->writeButton());
  advance(0.5);
  ASSERT_TRUE(page->popover() && page->popover()->isPopoverVisible());
  EXPECT_EQ(page->popover()->popoverContentSize(), pf::gfx::Size(320, 480));
  EXPECT_EQ(page->popover()->popoverArrowDirection(), pf::ui::kPopoverArrowDirectionDown);
  writeWindow("list_picker_portrait.png");
  auto nav = std::dynamic_pointer_cast<pf::ui::NavigationController>(page->popover()->contentViewController());
  auto picker = std::dynamic_pointer_cast<NRPrivateMsgSelectedViewController>(nav->topViewController());
  ASSERT_TRUE(picker);
  auto account = std::make_shared<NRDataSimpleAccount>();
  account->setAccountId(std::string("anna"));
  account->setNickName(std::string("安娜"));
  picker->delegate()->privateMsgSelectedUser(account);
  advance(0.5);
  EXPECT_FALSE(page->popover());
  ASSERT_EQ(pages_->items.size(), 2u);
  item = std::dynamic_pointer_cast<NRClickPrivateMessage>(pages_->items[1]);
  EXPECT_EQ(item->msgRecord()->privateUser()->simpleAccount(), account);
  EXPECT_FALSE(item->msgRecord()->messageRecord());

  // A receiver with a conversation opens it with its newest message.
  server_.enqueue(CommandReply::answer(privateAnswer("carol", {305, 304})));
  auto carol = index_->getSessionManageWithHostId(std::string("carol"));
  carol->refreshData(20, nullptr);
  ASSERT_TRUE(pumpUntil([&] { return carol->getCount() == 2; }));
  account->setAccountId(std::string("carol"));
  page->privateMsgSelectedUser(account);
  item = std::dynamic_pointer_cast<NRClickPrivateMessage>(pages_->items.back());
  EXPECT_EQ(item->msgRecord()->messageRecord()->msgId(), 305);
}

// The open conversation lays the same newest message out for its bubble and
// sets its time text for the present moment; the row, shown again, measures
// its time for that text (it kept the width of the older, shorter text).
TEST_F(ConversationList, ARowsTimeIsMeasuredForTheTextItShows) {
  server_.enqueue(CommandReply::answer(conversations({kPartners[0], kPartners[1]}, 1'700'000'000)));
  auto page = open(1);
  ASSERT_TRUE(waitRows(page, 2));
  advance(1);
  auto time = [&] { return row(page, 0)->contactsContent()->timeLabel(); };
  ASSERT_EQ(time()->text(), "刚刚");
  advance(90);
  auto record = row(page, 0)->privateRecord();
  NRMsgDetailedCellLayout::initWithDataPrivateMsg(record, 6)->layoutPrivateMsgConversationCellWithWidth(400);
  ASSERT_NE(record->messageRecord()->showTime(), "刚刚");
  page->tableView()->reloadData();
  settle();
  EXPECT_EQ(time()->text(), record->messageRecord()->showTime());
  EXPECT_GE(time()->frame().size.width + 0.5, time()->sizeThatFits({}).width) << time()->text();
}

TEST_F(ConversationList, AReloadOfAListOfOneAsksTheServer) {
  server_.enqueue(CommandReply::answer(conversations({kPartners[0]})));
  auto page = open(1);
  ASSERT_TRUE(waitRows(page, 1));
  pumpFor(100);
  ASSERT_EQ(listRequests().size(), 1u);
  server_.enqueue(CommandReply::answer(conversations({kPartners[0]})));
  index_->notifyReloadDataForMainPage();
  ASSERT_TRUE(pumpUntil([&] { return listRequests().size() == 2; }));
  EXPECT_EQ(listRequests()[1].body->int8("navigation"), 0);
}

TEST_F(ConversationList, RegistrationPlugsTheConversationPageIn) {
  open(1);
  NRDetailRequest request;
  request.kind = NRDetailKind::PrivateMessage;
  request.privateMsg = std::make_shared<NRDataPrivateMsgRecord>();
  auto page = NRPageFactory::makeDetailPage(request, pf::gfx::Rect(0, 0, 480, 1004));
  EXPECT_TRUE(std::dynamic_pointer_cast<NRPrivateMessageDetailView>(page));
}

TEST_F(ConversationList, EmptyListShowsItsText) {
  server_.enqueue(CommandReply::answer(conversations({})));
  auto page = open(1);
  ASSERT_TRUE(pumpUntil([&] { return page->tableView()->isFirstRefrshFinished(); }));
  advance(2);
  auto empty = page->tableView()->getNullContentView();
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->hintLabel()->text(), "还没有私信");
}

TEST_F(ConversationList, FailedSwipeDeleteKeepsTheRow) {
  server_.enqueue(CommandReply::answer(conversations(kPartners)));
  auto page = open(1);
  ASSERT_TRUE(waitRows(page, 3));
  advance(2);
  auto table = page->tableView()->timelineView();
  const auto rect = table->rectForRowAtIndexPath({0, 2});
  touches_->swipe(inWindow(*table, {400, rect.origin.y + 30}), inWindow(*table, {150, rect.origin.y + 30}));
  advance(0.5);
  auto cell = row(page, 2);
  ASSERT_TRUE(cell && cell->showingDeleteConfirmation());
  // Delete mode lays the row out again at the narrower width, its time clear
  // of the 删除 button.
  EXPECT_EQ(cell->contentLayout()->cellWidth(), 430);
  {
    auto time = cell->contactsContent()->timeLabel();
    auto del = cell->deleteConfirmationButton();
    ASSERT_TRUE(time && del);
    settle();
    const auto timeFrame = time->convertRectToView(time->bounds(), nullptr);
    const auto delFrame = del->convertRectToView(del->bounds(), nullptr);
    EXPECT_LE(timeFrame.maxX(), delFrame.minX()) << "time ends at " << timeFrame.maxX() << ", 删除 starts at "
                                                 << delFrame.minX();
    EXPECT_LE(delFrame.maxX(), table->convertRectToView(table->bounds(), nullptr).maxX());
  }
  AnswerPacket refused;
  refused.body().set("ret", std::int32_t{3});
  server_.enqueue(CommandReply::answer(refused));
  tapView(cell->deleteConfirmationButton());
  ASSERT_TRUE(pumpUntil([&] {
    for (auto& c : server_.commands())
      if (c.functionName == "deletePriMsg") return true;
    return false;
  }));
  pumpFor(200);
  advance(0.1);
  for (auto& c : server_.commands())
    if (c.functionName == "deletePriMsg") { EXPECT_EQ(c.body->string("hostId"), "carol"); }
  EXPECT_EQ(index_->getCount(), 3);
  EXPECT_EQ(table->numberOfRowsInSection(0), 3);
  EXPECT_EQ(NRTipsView::shareInstance()->labelInfo()->text(), "删除失败，请重试");
}

// A swipe delete whose writes the store has no room for (as on a full disk):
// the row goes and, after 删除成功, the page says the deletion was not kept.
// Refused only while the request was out, a deletion kept at its end says so.
TEST_F(ConversationList, ASwipeDeleteTheStoreHasNoRoomForIsSaidNotKept) {
  server_.enqueue(CommandReply::answer(conversations(kPartners)));
  auto page = open(1);
  ASSERT_TRUE(waitRows(page, 3));
  advance(2);
  auto table = page->tableView()->timelineView();
  auto tips = NRTipsView::shareInstance();
  // The tip up once every tip already asked for is shown.
  const auto saying = [&](const std::string& text) {
    settle();
    return pumpUntil([&] { return tips->isShown() && tips->labelInfo()->text() == text; });
  };
  const auto swipeDeleteLast = [&] {
    const long last = table->numberOfRowsInSection(0) - 1;
    const auto rect = table->rectForRowAtIndexPath({0, last});
    touches_->swipe(inWindow(*table, {400, rect.origin.y + 30}), inWindow(*table, {150, rect.origin.y + 30}));
    advance(0.5);
    auto cell = row(page, last);
    ASSERT_TRUE(cell && cell->showingDeleteConfirmation());
    tapView(cell->deleteConfirmationButton());
  };
  {
    nr_test::NoRoom full;
    ASSERT_TRUE(full.ok());
    server_.enqueue(CommandReply::answer());
    swipeDeleteLast();
    ASSERT_TRUE(waitRows(page, 2));
    EXPECT_TRUE(saying("存储空间已满，删除未能保存到本机，下次启动时可能仍会显示"));
  }
  advance(3);
  ASSERT_TRUE(pumpUntil([&] { return !tips->isShown(); }));

  server_.enqueue(CommandReply::answer().holdBeforeHead(nrtest::HttpHold::untilReleased()));
  const std::size_t sent = server_.commandCount();
  {
    nr_test::NoRoom full;
    ASSERT_TRUE(full.ok());
    swipeDeleteLast();
    EXPECT_TRUE(saying("存储空间已满，删除未能保存到本机，下次启动时可能仍会显示"));
    ASSERT_TRUE(server_.waitForCommands(sent + 1));
  }
  server_.release();
  ASSERT_TRUE(waitRows(page, 1));
  EXPECT_TRUE(saying("删除已保存到本机"));
  advance(3);
}

// A service that keeps alice's conversations as a real one does: each listed
// and paged until a delete of the whole conversation hides it.
class ConversationService {
 public:
  using ListAnswer = std::function<AnswerPacket(const std::vector<Partner>&)>;
  ConversationService(nrtest::CommandServer& server, ListAnswer list) : server_(server), list_(std::move(list)) {
    server_.setCommandHandler("getPrivateMsgList", [this](const CommandRecord& r) {
      std::lock_guard<std::mutex> g(mutex_);
      if (r.body->int8("msgType") == 2) {
        const std::string host = r.body->string("hostId").value_or("");
        return CommandReply::answer(hidden_.count(lowered(host)) ? conversationPage({}) : conversationPage(kLines));
      }
      std::vector<Partner> listed;
      for (const auto& p : kPartners)
        if (!hidden_.count(p.id)) listed.push_back(p);
      return CommandReply::answer(list_(listed));
    });
    server_.setCommandHandler("deletePriMsg", [this](const CommandRecord& r) {
      std::lock_guard<std::mutex> g(mutex_);
      hidden_.insert(lowered(r.body->string("hostId").value_or("")));
      return CommandReply::answer();
    });
  }
  ~ConversationService() { server_.clearHandlers(); }
  bool hidden(const std::string& id) {
    std::lock_guard<std::mutex> g(mutex_);
    return hidden_.count(id) > 0;
  }

 private:
  static std::string lowered(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  }
  nrtest::CommandServer& server_;
  ListAnswer list_;
  std::mutex mutex_;
  std::set<std::string> hidden_;
};

TEST_F(ConversationList, AnOpenConversationDeletedFromItsRowStaysDeleted) {
  ConversationService service(server_, [](const std::vector<Partner>& listed) { return conversations(listed); });
  auto actions = std::make_shared<RecordingActions>();
  for (int orientation : {1, 3}) {
    const std::string id = orientation == 1 ? "dave" : "carol";
    SCOPED_TRACE(id);
    auto page = open(orientation);
    ASSERT_TRUE(page);
    ASSERT_TRUE(pumpUntil([&] {
      for (long r = 0; r < page->tableView()->timelineView()->numberOfRowsInSection(0); ++r)
        if (auto c = row(page, r); c && c->privateRecord()->privateUser()->simpleAccount()->accountId() == id) return true;
      return false;
    }));
    auto rowOf = [&]() -> long {
      for (long r = 0; r < page->tableView()->timelineView()->numberOfRowsInSection(0); ++r)
        if (auto c = row(page, r); c && c->privateRecord()->privateUser()->simpleAccount()->accountId() == id) return r;
      return -1;
    };
    // The conversation open in the right panel, as a tap on its row opens it.
    const auto screen = pf::ui::Application::screenBounds(orientation);
    auto stack = YLNavigationCtrView::initWithFrame(pf::gfx::Rect(screen.size.width - 480, 20, 480, screen.size.height - 20));
    stack->setActionDelegate(actions);
    window_->addSubview(stack);
    auto conversation = NRPrivateMessageDetailView::msgViewWithMsgRecord(row(page, rowOf())->privateRecord());
    stack->pushView(conversation, false);
    // In portrait a row entering delete mode asks the right panel to move
    // aside (it stands over the row's 删除 otherwise), as the base page does.
    const void* observer = stack.get();
    pf::core::NotificationCenter::defaultCenter().addObserver(
        observer, NRBasePageView::kDisappearSecondPageNotification, [stack](const pf::core::Notification&) {
          auto f = stack->frame();
          f.origin.x = 544;
          stack->setFrame(f);
        });
    ASSERT_TRUE(pumpUntil([&] { return conversation->adapter()->rowCount() > 0; }));
    advance(3);
    pumpFor(100);

    auto table = page->tableView()->timelineView();
    const auto rect = table->rectForRowAtIndexPath({0, rowOf()});
    touches_->swipe(inWindow(*table, {200, rect.origin.y + 30}), inWindow(*table, {40, rect.origin.y + 30}));
    advance(0.5);
    auto cell = row(page, rowOf());
    ASSERT_TRUE(cell && cell->showingDeleteConfirmation());
    // The conversation's refresh comes meanwhile (every 10 s while it is open).
    advance(10);
    pumpFor(300);
    advance(0.1);
    cell = row(page, rowOf());
    ASSERT_TRUE(cell && cell->showingDeleteConfirmation()) << "the 删除 button went before it was tapped";
    tapView(cell->deleteConfirmationButton());
    ASSERT_TRUE(pumpUntil([&] { return service.hidden(id); })) << "no delete sent";
    ASSERT_TRUE(pumpUntil([&] { return rowOf() < 0; })) << "the row stays";
    EXPECT_EQ(conversation->adapter()->rowCount(), 0);
    // Later refreshes of the open conversation and of the list bring nothing back.
    for (int tick = 0; tick < 2; ++tick) {
      advance(10);
      pumpFor(300);
    }
    page->startRefresh();
    advance(1);
    EXPECT_LT(rowOf(), 0);
    EXPECT_EQ(conversation->adapter()->rowCount(), 0);
    for (int i = 0; i < index_->getCount(); ++i)
      EXPECT_NE(index_->getMsgRecordByIndex(i)->privateUser()->simpleAccount()->accountId(), id);
    writeWindow("list_deleted_open_" + id + ".png");
    pf::core::NotificationCenter::defaultCenter().removeObserver(observer);
    stack->removeFromSuperview();
    page->removeFromSuperview();
  }
}

// A message that fails in an open conversation, the service gone, is its
// row's text at once, also on a list of one conversation (whose reload also
// asks the service, which does not answer), and after the conversation closes.
TEST_F(ConversationList, AFailedMessageIsItsConversationsRowTextOnAListOfOne) {
  std::atomic<bool> away{false};
  server_.setCommandHandler("getPrivateMsgList", [&away](const CommandRecord& r) {
    if (away) return CommandReply::dropped();
    if (r.body->int8("msgType") == 2) return CommandReply::answer(conversationPage(kLines));
    return CommandReply::answer(conversations({kPartners[0]}));
  });
  server_.setCommandHandler("postMsg", [](const CommandRecord&) { return CommandReply::dropped(); });
  auto page = open(1);
  ASSERT_TRUE(page);
  ASSERT_TRUE(waitRows(page, 1));
  advance(1);
  const auto rowText = [&] {
    auto c = row(page, 0);
    auto layout = c ? c->contentLayout() : nullptr;
    return layout && layout->dataMsgRecord() ? layout->dataMsgRecord()->content().value_or("") : std::string();
  };
  auto stack = YLNavigationCtrView::initWithFrame(pf::gfx::Rect(288, 20, 480, 1004));
  stack->setActionDelegate(std::make_shared<RecordingActions>());
  window_->addSubview(stack);
  auto conversation = NRPrivateMessageDetailView::msgViewWithMsgRecord(row(page, 0)->privateRecord());
  stack->pushView(conversation, false);
  ASSERT_TRUE(pumpUntil([&] { return conversation->adapter()->rowCount() > 0; }));
  advance(1);
  ASSERT_NE(rowText(), "没发出去的话");

  away = true;
  conversation->sendButtonAction("没发出去的话");
  auto session = index_->getSessionManageWithHostId(std::string("dave"));
  for (int i = 0; i < 200 && session->isSendingMsg(); ++i) {
    pumpFor(5);
    advance(0.5);
  }
  ASSERT_FALSE(session->isSendingMsg());
  pumpFor(100);
  advance(1);
  settle();
  EXPECT_EQ(rowText(), "没发出去的话");
  stack->popViewWithAnimation(false);
  stack->removeFromSuperview();
  conversation.reset();
  advance(1);
  settle();
  EXPECT_EQ(rowText(), "没发出去的话");
  server_.clearHandlers();
}

}  // namespace
}  // namespace pmui_test
