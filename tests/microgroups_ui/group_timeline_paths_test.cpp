// The group timeline on the my-groups page fed by the system's own paths: a
// just-posted group message announced by "NotificationForAddForgedWQMsg", a
// message deleted through the message detail manager, a comment count the
// detail's comment page brings, a tap on a quoted message of a row, and the
// user's new face saved in the profile editor.
#include "MicroGroupsScreenFixture.h"
#include "app_shell/NRNavigationButton.h"
#include "app_shell/YLNavigationCtrView.h"
#include "app_shell_ui/NRRightSideView.h"
#include "foundation/MessageRecords.h"
#include "logic_facade/NRLogicService.h"
#include "microgroups_ui/NRMicroGroupTimelineAdapter.h"
#include "microgroups_ui/NRMicroGroupMentionedContainerView.h"
#include "microgroups_ui/NRMicroGroupMentionedViewController.h"
#include "microgroups_ui/NRMicroGroupNaviBar.h"
#include "pf/ui/IndexPath.h"
#include "pf/ui/Label.h"
#include "protocol/NRHandlerQueue.h"
#include "protocol/ProtocolRecords.h"
#include "richtext/NRMsgCellLayoutCache.h"
#include "richtext/NRMsgDetailedCellLayout.h"
#include "richtext/NRElement.h"
#include "storage/NRUnityCacheManager.h"
#include "timeline_ui/NRMsgDetailView.h"
#include "timeline_ui/PrimaryTimelineCell.h"

namespace mgui_test {
namespace {

using GroupTimelinePathsTest = MicroGroupsScreenFixture;

std::vector<std::int64_t> groupIds(const std::shared_ptr<NRMicroGroupTimelineAdapter>& adapter) {
  std::vector<std::int64_t> ids;
  for (int i = 0; i < adapter->getDataCountFromCore(); ++i) ids.push_back(adapter->getDataMsgRecordByIndex(i)->msgId());
  return ids;
}

TEST_F(GroupTimelinePathsTest, AJustPostedGroupMessageGoesOnTopKeepingTheRowsInView) {
  auto screen = open(1, groupPage(groupMessages(130, 20), 0));
  ASSERT_TRUE(screen);
  auto controller = timeline(screen);
  auto list = controller->timelineView();
  ASSERT_EQ(rows(list), 20);
  list->setContentOffset({0, 400}, false);
  // What the draft manager announces after a group post was sent.
  auto posted = std::make_shared<NRDataMsgRecord>();
  posted->setMsgId(999);
  posted->setWqId(1);
  posted->setMsgType(0);
  posted->setTime(timeline_ui_test::timeOf(999));
  posted->setContent(std::string("刚发的群消息：明天见"));
  pf::core::NotificationCenter::defaultCenter().post("NotificationForAddForgedWQMsg", pf::core::Value(posted));
  settle();
  EXPECT_EQ(rows(list), 21);
  EXPECT_EQ(controller->timelineAdapter()->getDataMsgRecordByIndex(0)->msgId(), 999);
  // The rows in view stay where they were: the offset grew by the new row.
  const double added = list->getContentOffset().y - 400;
  EXPECT_GT(added, 40);
  EXPECT_EQ(added, controller->timelineAdapter()->getCellHeightWithIndex(0));
  // A post to another group leaves this one alone.
  auto other = std::make_shared<NRDataMsgRecord>();
  other->setMsgId(1000);
  other->setWqId(2);
  other->setContent(std::string("别的群"));
  pf::core::NotificationCenter::defaultCenter().post("NotificationForAddForgedWQMsg", pf::core::Value(other));
  settle();
  EXPECT_EQ(rows(list), 21);
  // At the top of the list the next one shows as the first row in sight.
  list->setContentOffset({0, 0}, false);
  auto next = std::make_shared<NRDataMsgRecord>();
  next->setMsgId(1001);
  next->setWqId(1);
  next->setTime(timeline_ui_test::timeOf(1001));
  next->setContent(std::string("又发一条"));
  pf::core::NotificationCenter::defaultCenter().post("NotificationForAddForgedWQMsg", pf::core::Value(next));
  settle();
  EXPECT_EQ(rows(list), 22);
  EXPECT_EQ(controller->timelineAdapter()->getDataMsgRecordByIndex(0)->msgId(), 1001);
  EXPECT_EQ(list->getContentOffset().y, 0);
}

TEST_F(GroupTimelinePathsTest, AMessageDeletedThroughTheDetailManagerLeavesTheTimeline) {
  auto screen = open(3);
  ASSERT_TRUE(screen);
  auto controller = timeline(screen);
  auto list = controller->timelineView();
  ASSERT_EQ(rows(list), 6);
  enqueue("deleteMsg", CommandReply::answer(AnswerPacket()));
  ASSERT_TRUE(NRLogicService::shareService()->messageDetailManagerDelete(128, 0, std::nullopt));
  ASSERT_TRUE(pumpUntil([&] { return rows(list) == 5; }));
  EXPECT_EQ(groupIds(controller->timelineAdapter()), (std::vector<std::int64_t>{130, 129, 127, 126, 125}));
  ASSERT_EQ(commandsNamed("deleteMsg").size(), 1u);
  // A refused deletion keeps the message.
  AnswerPacket refused;
  refused.ret(5);
  enqueue("deleteMsg", CommandReply::answer(refused));
  ASSERT_TRUE(NRLogicService::shareService()->messageDetailManagerDelete(127, 0, std::nullopt));
  ASSERT_TRUE(pumpUntil([&] { return commandsNamed("deleteMsg").size() == 2; }));
  pumpFor(100);
  EXPECT_EQ(rows(list), 5);
}

// 提及 follows a deletion as the group's list does: the message leaves its
// rows, and the row selected before stays on its own message.
TEST_F(GroupTimelinePathsTest, AMessageDeletedThroughTheDetailManagerLeavesTheMentionedList) {
  auto screen = open(3);
  ASSERT_TRUE(screen);
  scriptList(0, 2, CommandReply::answer(groupPage(groupMessages(90, 5), 0)));
  tapView(screen->leftSideView()->navigationBar()->navButton(1));
  auto page = std::dynamic_pointer_cast<NRMicroGroupMentionedContainerView>(screen->leftSideView()->currentMsgView());
  ASSERT_TRUE(page);
  auto controller = page->mentionedViewController();
  auto list = controller->mentionedView();
  ASSERT_TRUE(waitIdle(list));
  ASSERT_EQ(rows(list), 5);
  list->setSeclectedRowByRowPath(pf::ui::IndexPath::indexPathForRow(3, 0));  // message 87
  enqueue("deleteMsg", CommandReply::answer(AnswerPacket()));
  ASSERT_TRUE(NRLogicService::shareService()->messageDetailManagerDelete(88, 0, std::nullopt));
  ASSERT_TRUE(pumpUntil([&] { return rows(list) == 4; }));
  EXPECT_EQ(groupIds(controller->mentionedAdapter()), (std::vector<std::int64_t>{90, 89, 87, 86}));
  const auto selected = list->indexPathForSelectedRow();
  ASSERT_TRUE(selected);
  EXPECT_EQ(selected->row, 2);
}

// Whether a label inside the view (at any depth) shows the text.
bool showsLabel(const std::shared_ptr<pf::ui::View>& view, const std::string& text) {
  if (!view) return false;
  if (auto label = std::dynamic_pointer_cast<pf::ui::Label>(view); label && label->text() == text) return true;
  for (const auto& sub : view->subviews())
    if (showsLabel(sub, text)) return true;
  return false;
}

TEST_F(GroupTimelinePathsTest, ARowShowsTheCommentCountTheDetailsCommentPageBrings) {
  auto screen = open(3);
  ASSERT_TRUE(screen);
  auto controller = timeline(screen);
  auto list = controller->timelineView();
  ASSERT_EQ(rows(list), 6);
  auto rowOf128 = [&] { return list->cellForRowAtIndexPath(pf::ui::IndexPath::indexPathForRow(2, 0)); };
  ASSERT_TRUE(rowOf128());
  EXPECT_FALSE(showsLabel(rowOf128(), "3"));
  // The detail's comment page of message 128: the thread holds 3 comments.
  AnswerPacket thread;
  thread.body().set("tNum", std::int32_t{3}).set("hasNext", std::int8_t{0});
  enqueue("getMsgsByThread", CommandReply::answer(thread));
  auto request = std::make_shared<NRGetMsgsByThreadRequest>();
  request->setMessageId(128);
  ASSERT_TRUE(NRHandlerQueue::sharedInstance()->addRequest(request));
  ASSERT_TRUE(pumpUntil([&] { return commandsNamed("getMsgsByThread").size() == 1; }));
  ASSERT_TRUE(pumpUntil([&] { return showsLabel(rowOf128(), "3"); }));
  EXPECT_FALSE(controller->timelineAdapter()->layoutCache()->cellLayoutForMsgId(128)->refTimesRect().isEmpty());
  EXPECT_TRUE(controller->timelineAdapter()->layoutCache()->cellLayoutForMsgId(127)->refTimesRect().isEmpty());
}

TEST_F(GroupTimelinePathsTest, AQuotedMessageTappedOnTheMyGroupsPageOpensWithoutItsAuthorPrefix) {
  auto messages = groupMessages(130, 3);
  messages[1].type = 2;
  messages[1].rootId = 7;
  WireMessage quoted;
  quoted.id = 7;
  quoted.author = "dave";
  quoted.content = "被引用的原文";
  auto screen = open(1, groupPage(messages, 0, {quoted}));
  ASSERT_TRUE(screen);
  auto list = timeline(screen)->timelineView();
  ASSERT_EQ(rows(list), 3);
  auto cell = std::dynamic_pointer_cast<PrimaryTimelineCell>(list->cellForRowAtIndexPath(pf::ui::IndexPath{0, 1}));
  ASSERT_TRUE(cell);
  auto repost = timeline(screen)->timelineAdapter()->getDataMsgRecordByIndex(1);
  ASSERT_TRUE(repost && repost->refMsgRecord());
  cell->refMsgButtonClicked(nullptr);
  advance(1);
  settle();
  auto panel = screen->existingRightSide();
  ASSERT_TRUE(panel && panel->navigationView());
  auto detail = std::dynamic_pointer_cast<NRMsgDetailView>(panel->navigationView()->viewStack().back());
  ASSERT_TRUE(detail);
  ASSERT_TRUE(detail->msgRecord());
  EXPECT_EQ(detail->msgRecord()->msgId(), 7);
  // The author's name and colon that lead the quoted text are gone.
  const auto shown = detail->msgRecord()->elementArray();
  const auto original = repost->refMsgRecord()->elementArray();
  ASSERT_TRUE(shown && original);
  EXPECT_LT(shown->size(), original->size());
  for (const auto& e : *shown) EXPECT_FALSE(e && e->type() == 0 && e->text() && *e->text() == ":");
  // The quoted message stays as it was on the row.
  EXPECT_EQ(repost->refMsgRecord()->elementArray()->size(), original->size());
}

// The user's new face (saved in the profile editor) reaches the group lists'
// own records at once: the group message just posted, the user's messages of
// the page, the user's message quoted by another, and those of the mention
// list; the rows shown fetch it. Other authors keep theirs.
TEST_F(GroupTimelinePathsTest, TheUsersNewFaceShowsAtOnceOnTheOwnRowsOfTheGroupLists) {
  auto messages = groupMessages(130, 4);
  messages[1].author = "alice";
  messages[2].type = 2;
  messages[2].rootId = 7;
  WireMessage quoted;
  quoted.id = 7;
  quoted.author = "alice";
  quoted.content = "被引用的原文";
  auto screen = open(1, groupPage(messages, 0, {quoted}));
  ASSERT_TRUE(screen);
  auto controller = timeline(screen);
  auto list = controller->timelineView();
  postedToGroup(1, 999);
  settle();
  ASSERT_EQ(rows(list), 5);
  auto mentions = groupMessages(90, 2);
  mentions[0].author = "alice";
  scriptList(0, 2, CommandReply::answer(groupPage(mentions, 0)));
  _STWQReqParam mentionKey;
  mentionKey.msgType = 2;
  ASSERT_TRUE(nrfacade::facade()->refreshFirstPage(mentionKey, nullptr));
  ASSERT_TRUE(pumpUntil([&] { return nrfacade::facade()->numbersOfMsgRecordForDataSource(mentionKey) == 2; }));

  auto faceOf = [&](long row) {
    auto cell = std::dynamic_pointer_cast<BaseTimelineCell>(list->cellForRowAtIndexPath(pf::ui::IndexPath{0, row}));
    return cell && cell->faceIconUrl() ? *cell->faceIconUrl() : std::string("<none>");
  };
  const std::string old = pictureUrl("/face/alice");
  ASSERT_EQ(faceOf(0), "<none>");  // the post made in this run: no face held yet
  ASSERT_EQ(faceOf(2), old);
  const std::string others[] = {faceOf(1), faceOf(3), faceOf(4)};
  const auto repost = controller->timelineAdapter()->getDataMsgRecordByIndex(3);
  ASSERT_TRUE(repost && repost->refMsgRecord() && repost->refMsgRecord()->account());
  ASSERT_EQ(repost->refMsgRecord()->account()->faceUrl(), old);

  Posts told(kNotificationForCachedAccountFaceChanged);
  const std::string fresh = pictureUrl("/face/alice-2");
  const std::size_t fetched = pictureRequestCount("/face/alice-2");
  EXPECT_TRUE(nrfacade::facade()->takeFaceOfAccount("Alice", fresh));
  settle();
  // The lists tell nobody: the save step posts the one notice once every
  // list took the face.
  EXPECT_EQ(told.count(), 0u);
  pf::core::NotificationCenter::defaultCenter().post(kNotificationForCachedAccountFaceChanged,
                                                     pf::core::Value(std::string("Alice")));
  settle();
  ASSERT_EQ(told.count(), 1u);
  EXPECT_EQ(faceOf(0), fresh);
  EXPECT_EQ(faceOf(2), fresh);
  EXPECT_EQ(controller->timelineAdapter()->getDataMsgRecordByIndex(2)->account()->nickName(), std::string("爱丽丝"));
  EXPECT_EQ(repost->refMsgRecord()->account()->faceUrl(), fresh);
  EXPECT_EQ((std::vector<std::string>{faceOf(1), faceOf(3), faceOf(4)}),
            (std::vector<std::string>{others[0], others[1], others[2]}));
  EXPECT_EQ(nrfacade::facade()->msgRecordForCurIndex(mentionKey, 0)->account()->faceUrl(), fresh);
  EXPECT_NE(nrfacade::facade()->msgRecordForCurIndex(mentionKey, 1)->account()->faceUrl(), fresh);
  // The rows shown fetch the new face.
  EXPECT_TRUE(pumpUntil([&] { return pictureRequestCount("/face/alice-2") > fetched; }));
  // Nothing held with another face: nothing taken, nothing told.
  EXPECT_FALSE(nrfacade::facade()->takeFaceOfAccount("alice", fresh));
  settle();
  EXPECT_EQ(told.count(), 1u);
}

}  // namespace
}  // namespace mgui_test
