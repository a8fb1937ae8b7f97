// The group timeline and the mentioned list: registrations on the engines,
// the cover while a group loads, first and next pages as the server decodes
// them, badge-clearing posts, failure tips, the placeholder, reloads after a
// just-posted message, and the taps of the mentioned list.
#include "MicroGroupsUiTestSupport.h"
#include "foundation/MessageRecords.h"
#include "logic_facade/NRLogicService.h"
#include "microgroups_ui/NRMicroGroupMentionedContainerView.h"
#include "microgroups_ui/NRMicroGroupMentionedViewController.h"
#include "microgroups_ui/NRMicroGroupTimelineAdapter.h"
#include "microgroups_ui/NRMicroGroupTimelineViewController.h"
#include "richtext/NRClickItem.h"
#include "richtext/NRElement.h"
#include "richtext/NRMsgCellLayoutCache.h"
#include "richtext/NRMsgDetailedCellLayout.h"
#include "app_shell/NRNullContentView.h"
#include "pf/ui/Label.h"

namespace mgui_test {
namespace {

// The my-groups view as the timeline's host: records message taps.
class RecordingItems : public pf::core::Object, public NRMsgItemViewProtocol {
 public:
  // The mask names the two operations overridden below. An operation added to this class needs its
  // bit here too.
  std::uint64_t answeredOperations() const override { return kItemSelected | kCloseRight; }
  void itemSelected(const Record& record) override { selected.push_back(record); }
  void CloseRight() override { ++closes; }
  std::vector<Record> selected;
  int closes = 0;
};

// Records what an engine reports to a page that borrowed it.
class Borrower : public pf::core::Object, public NRWQGroupMsgManagerReportDelegate {
 public:
  // Keeps the error code and the count as text: code 0 with 2 messages becomes "refresh 0 2". The
  // other arguments are dropped.
  void refreshDataFinish(std::int8_t, std::int32_t err, std::int32_t count, std::int32_t, const pf::core::ObjectRef&) override {
    events.push_back("refresh " + std::to_string(err) + " " + std::to_string(count));
  }
  std::vector<std::string> events;
};

// Builds the key an engine is addressed by. Type and id both belong to it, so the type must match
// the chosen group's; the default of 1 is the same as that of group().
_STWQReqParam timelineKey(std::int64_t id, std::uint8_t type = 1) {
  _STWQReqParam k;
  k.wqType = type;
  k.wqId = id;
  return k;
}

// Hosts a group timeline without the screen around it. Tests script the server's answers, choose a
// group by notification, then wait for the page to be idle before they look at rows.
class GroupListsTest : public MicroGroupsUiFixture {
 protected:
  std::shared_ptr<NRMicroGroupTimelineViewController> makeTimeline(int orientation = 1) {
    start(orientation);
    items_ = std::make_shared<RecordingItems>();
    auto c = NRMicroGroupViewController::initWithDelegate<NRMicroGroupTimelineViewController>(items_);
    // The view starts 164 below the top of the page area and fills the rest: 1004 - 164 = 840 high
    // in portrait, 748 - 164 = 584 in landscape.
    const double h = pf::ui::isPortrait(orientation) ? 1004 : 748;
    c->view()->setFrame(pf::gfx::Rect(0, 20 + 164, 480, h - 164));
    host(c->view());
    return c;
  }
  std::shared_ptr<RecordingItems> items_;
};

// Follows one timeline through two groups: no request before a choice, the cover during the load,
// one badge post per loaded group, and no more reports from the group that was left.
TEST_F(GroupListsTest, AChosenGroupIsCoveredUntilItsFirstPageArrivesAsTheServerSentIt) {
  auto timeline = makeTimeline();
  Posts cleared(NRMicroGroupTimelineViewController::kClearGroupNewMsgNotification);
  // Nothing is asked before a group is chosen; a change without a group is ignored.
  chooseGroup(nullptr);
  // Turns the loop so that a request started by mistake would have reached the server before the
  // check.
  pumpFor(30);
  EXPECT_TRUE(commandsNamed("getWQMsgList").empty());

  scriptList(5, 0, CommandReply::answer(groupPage(groupMessages(130, 30))));
  // The answer has to be queued before this call, because a list without a script is answered with
  // an empty page. Type 3 differs from the helper's default, so the request check below shows that
  // the group's own type is sent.
  chooseGroup(group(5, "周末爬山群", 3));
  // The cover is up as soon as the choice is posted, before the loop turns.
  EXPECT_TRUE(timeline->isCovered());
  EXPECT_EQ(timeline->emptyTwiwtterView()->frame().size.height, timeline->timelineView()->bounds().size.height);
  ASSERT_TRUE(waitIdle(timeline->timelineView()));
  auto sent = commandsNamed("getWQMsgList");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].body->int64("wqId"), 5);
  EXPECT_EQ(sent[0].body->int8("wqType"), 3);
  EXPECT_EQ(sent[0].body->int8("msgType"), 0);
  EXPECT_EQ(sent[0].body->int8("navigation"), 0);
  EXPECT_FALSE(timeline->isCovered());
  EXPECT_EQ(rows(timeline->timelineView()), 30);
  auto first = timeline->timelineAdapter()->getDataMsgRecordByIndex(0);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->msgId(), 130);
  ASSERT_EQ(cleared.count(), 1u);
  EXPECT_EQ(cleared.infos[0]["KeyForClearNewMsgGroupId"].toInt64(), 5);
  // The page was scripted with groupPage's default hasNext of 1, so the adapter must report that
  // more can be loaded.
  EXPECT_TRUE(timeline->timelineAdapter()->loadCacheDataInitIsMore());
  // Rows are laid out as shown inside a group.
  auto layout = timeline->timelineAdapter()->layoutCache()->cellLayoutForMsgId(130);
  ASSERT_TRUE(layout);
  EXPECT_TRUE(layout->isInMicroGroup());
  advance(2);
  pumpFor(50);
  writeWindow("group_timeline_rows.png");

  // Another group: the registration moves with it.
  scriptList(6, 0, CommandReply::answer(groupPage(groupMessages(60, 3), 0)));
  chooseGroup(group(6, "读书会"));
  ASSERT_TRUE(waitIdle(timeline->timelineView()));
  EXPECT_EQ(rows(timeline->timelineView()), 3);
  // The old group's engine no longer reports to the timeline: a refresh there
  // reaches nobody and changes nothing on screen.
  NRLogicService::shareService()->refreshFirstPage(timelineKey(5, 3), nullptr);
  pumpFor(100);
  EXPECT_EQ(rows(timeline->timelineView()), 3);
  // One post for group 5 and one for group 6. The refresh of group 5 after the switch must not add
  // a third.
  EXPECT_EQ(cleared.count(), 2u);
}

// Two ways of failing: a refusal code inside a server answer, and error codes handed to
// systemError directly.
TEST_F(GroupListsTest, ReportsBecomeTipsAndBadgePostsByCode) {
  auto timeline = makeTimeline();
  // A server refusal keeps the list and clears no badge.
  scriptList(5, 0, CommandReply::answer(groupPage(groupMessages(130, 4), 0)));
  scriptList(5, 0, CommandReply::answer(groupPage(groupMessages(140, 4), 0).ret(3)));
  // The two answers leave the queue in order: the good page goes to this first load, the refused
  // one to the pull below.
  chooseGroup(group(5, "周末爬山群"));
  ASSERT_TRUE(waitIdle(timeline->timelineView()));
  // Created after the first page has loaded, so that page's badge post is not counted and the
  // expected number is 0.
  Posts cleared(NRMicroGroupTimelineViewController::kClearGroupNewMsgNotification);
  timeline->timelineView()->startRefresh();
  ASSERT_TRUE(waitIdle(timeline->timelineView()));
  EXPECT_EQ(commandsNamed("getWQMsgList").size(), 2u);
  EXPECT_EQ(cleared.count(), 0u);
  // Still the four rows from 130 down; the messages from 140 down that came with the refusal are
  // not taken in.
  EXPECT_EQ(rows(timeline->timelineView()), 4);
  struct Case {
    std::int32_t code;
    const char* key;
  };
  // Of the three codes just -10001 gives the network tip; the other two share the load-error text.
  for (const Case& c : {Case{-10001, "str_net_error_retry"}, Case{-10005, "str_data_load_error"},
                        Case{4, "str_data_load_error"}}) {
    // The page's own request stays unanswered, so only the report under test
    // reaches the screen.
    scriptList(5, 0, CommandReply::answer(groupPage({}, 0)).holdBeforeHead(nrloop::HttpHold::untilReleased()));
    // Choosing the same group again raises the cover, which gives each case a covered list to
    // uncover.
    chooseGroup(group(5, "周末爬山群"));
    ASSERT_TRUE(timeline->isCovered());
    timeline->systemError(c.code);
    // The tip goes up on a later turn of the main loop.
    EXPECT_TRUE(pumpUntil([&] { return tipText() == text(c.key); })) << c.code << ": " << tipText();
    EXPECT_FALSE(timeline->isCovered());
    // Runs the virtual clock past the tip's display time. The tip must be gone before the next
    // case, as two cases in a row expect the same text and a leftover would pass for the new one.
    advance(1.1);
    EXPECT_EQ(tipText(), "<no tip>");
  }
}

// Here the refusal sits in the envelope code (iRet), not in the answer's own code (ret) as in the
// test before. The load counts as failed, and with no earlier page the list stays empty.
TEST_F(GroupListsTest, AnEnvelopeRefusalUncoversTheListWithTheLoadErrorTip) {
  auto timeline = makeTimeline();
  // Every attempt is refused.
  for (int i = 0; i < 4; ++i) scriptList(5, 0, CommandReply::answer(groupPage(groupMessages(130, 4)).iRet(-3)));
  // Four refusals are queued. A fifth request would get the default empty page and end as a
  // success, so a higher number of retries needs more of them.
  chooseGroup(group(5, "周末爬山群"));
  ASSERT_TRUE(waitIdle(timeline->timelineView()));
  EXPECT_FALSE(timeline->isCovered());
  EXPECT_TRUE(timeline->timelineView()->isRefreshFail());
  EXPECT_EQ(tipText(), text("str_data_load_error"));
  EXPECT_EQ(rows(timeline->timelineView()), 0);
}

// Orientations 1 and 2 are portrait, 3 and 4 landscape. Message type 0 leaves out the 164 above
// the timeline (1004 - 164 = 840, 748 - 164 = 584); type 2 takes the full 1004 or 748.
TEST_F(GroupListsTest, TheEmptyListPlaceholderFitsUnderTheWallPerOrientation) {
  struct Case {
    std::uint8_t msgType;
    int orientation;
    double height;
    const char* hint;
  };
  start(1);
  // The page is 600 high, unlike every expected height, so a placeholder that merely copied the
  // page's frame would fail. The window stays in orientation 1 and the adapter goes by its
  // argument.
  auto page = NRBasePageView::initWithFrame(pf::gfx::Rect(0, 0, 480, 600), 6, 0, 8);
  for (const Case& c : {Case{0, 1, 840, "str_null_data_error_group"}, Case{0, 3, 584, "str_null_data_error_group"},
                        Case{2, 2, 1004, "str_null_data_error_atme"}, Case{2, 4, 748, "str_null_data_error_atme"}}) {
    auto adapter = NRMicroGroupTimelineAdapter::initWithMsgType(c.msgType, nullptr);
    adapter->willShowNullContentView(*page, c.orientation);
    auto placeholder = page->getNullContentView();
    EXPECT_EQ(placeholder->frame(), pf::gfx::Rect(0, 0, 480, c.height)) << int(c.msgType) << " " << c.orientation;
    EXPECT_EQ(placeholder->hintLabel()->text(), text(c.hint));
  }
}

// The argument of dataSourceNeedReload is the height added above the rows in view. The offset
// grows by the same amount, so 300 stays 300 for 0 and becomes 420 for 120.
TEST_F(GroupListsTest, AJustPostedMessageKeepsTheRowsInViewWhereTheyWere) {
  auto timeline = makeTimeline();
  scriptList(5, 0, CommandReply::answer(groupPage(groupMessages(130, 30))));
  chooseGroup(group(5, "周末爬山群"));
  ASSERT_TRUE(waitIdle(timeline->timelineView()));
  auto page = timeline->timelineView();
  // Set without animation, so the offset already holds when the reload reads it.
  page->setContentOffset({0, 300}, false);
  timeline->dataSourceNeedReload(0);
  EXPECT_EQ(page->getContentOffset().y, 300);
  timeline->dataSourceNeedReload(120);
  EXPECT_EQ(page->getContentOffset().y, 420);
}

// Calls the adapter's refresh directly instead of changing the text size. Message 125 is the sixth
// of the rows from 130 to 121, so the check looks at a row other than the first.
TEST_F(GroupListsTest, ATextSizeChangeLaysEveryRowOutAgainInsideTheGroup) {
  auto timeline = makeTimeline();
  scriptList(5, 0, CommandReply::answer(groupPage(groupMessages(130, 10), 0)));
  chooseGroup(group(5, "周末爬山群"));
  ASSERT_TRUE(waitIdle(timeline->timelineView()));
  auto cache = timeline->timelineAdapter()->layoutCache();
  auto before = cache->cellLayoutForMsgId(125);
  ASSERT_TRUE(before);
  timeline->timelineAdapter()->refreshLayoutCache();
  auto after = cache->cellLayoutForMsgId(125);
  ASSERT_TRUE(after);
  // A pointer comparison. The variable before keeps the old layout alive, so a new one cannot be
  // created at the same address and look unchanged.
  EXPECT_NE(after, before);
  EXPECT_TRUE(after->isInMicroGroup());
  EXPECT_EQ(after->cellRect().size.width, 480);
}

// An engine reports to one registered page at a time. The test lends group 5's engine to another
// page, changes its content there, hands it back, and checks that the timeline catches up and
// hears the next refresh.
TEST_F(GroupListsTest, WhenABorrowingPageGivesTheEngineBackTheTimelineHearsItAgain) {
  auto timeline = makeTimeline();
  scriptList(5, 0, CommandReply::answer(groupPage(groupMessages(130, 5), 0)));
  chooseGroup(group(5, "周末爬山群"));
  ASSERT_TRUE(waitIdle(timeline->timelineView()));
  // The group's profile page takes the engine for its broadcast tab.
  auto profile = std::make_shared<Borrower>();
  auto facade = NRLogicService::shareService();
  // The key must equal the one the timeline registered under: id 5 and the default type 1. Another
  // type would not address the engine the timeline uses.
  facade->setWQMessageEngine(timelineKey(5), profile);
  scriptList(5, 0, CommandReply::answer(groupPage(groupMessages(140, 2), 0)));
  facade->refreshFirstPage(timelineKey(5), nullptr);
  // The report reaching the borrower shows that the registration has moved and that the two new
  // messages are in the engine.
  ASSERT_TRUE(pumpUntil([&] { return profile->events.size() == 1; }));
  // The user posts to the group meanwhile: the engine holds the post on top.
  postedToGroup(5, 900);
  // It leaves: clears its own registration and says so; the timeline's rows
  // follow the engine at once, the post on top.
  facade->removeWQMessageEngine(timelineKey(5), profile);
  // Posted after the registration is removed, since the timeline takes the engine again on hearing
  // this. The group id travels as the notification's object.
  pf::core::NotificationCenter::defaultCenter().post(NRMicroGroupTimelineViewController::kEngineReleasedNotification,
                                                     pf::core::Value(std::int64_t{5}));
  // Five messages from the first load, two from the borrower's refresh and the post with id 900
  // make 8 rows, with no new request by the timeline.
  EXPECT_EQ(rows(timeline->timelineView()), 5 + 2 + 1);
  ASSERT_TRUE(timeline->timelineAdapter()->getDataMsgRecordByIndex(0));
  EXPECT_EQ(timeline->timelineAdapter()->getDataMsgRecordByIndex(0)->msgId(), 900);
  // A pull on the timeline updates it.
  scriptList(5, 0, CommandReply::answer(groupPage(groupMessages(150, 3), 0)));
  timeline->timelineView()->startRefresh();
  ASSERT_TRUE(waitIdle(timeline->timelineView()));
  auto top = timeline->timelineAdapter()->getDataMsgRecordByIndex(0);
  ASSERT_TRUE(top);
  EXPECT_EQ(top->msgId(), 150);
  // The three new messages join the 5 + 2 earlier ones to make 10. The locally added post 900 is
  // no longer counted, and 150 is on top.
  EXPECT_EQ(rows(timeline->timelineView()), 5 + 2 + 3);
  // Still the single event from the borrowed time: the pull was reported to the timeline and not
  // to the page that had left.
  EXPECT_EQ(profile->events.size(), 1u);
}

// ---- Mentioned list ----

class MentionedTest : public MicroGroupsUiFixture {
 protected:
  // Unlike the group timeline, the container takes the whole height of 1004 or 748, as there is no
  // group wall above it. pages_ records the payloads and close calls it passes on.
  std::shared_ptr<NRMicroGroupMentionedContainerView> makeContainer(int orientation = 1) {
    start(orientation);
    pages_ = std::make_shared<timeline_ui_test::RecordingPagesDelegate>();
    const double h = pf::ui::isPortrait(orientation) ? 1004 : 748;
    return host(NRMicroGroupMentionedContainerView::initWithFrame(pf::gfx::Rect(68, 20, 480, h), pages_));
  }
};

// The first half loads the list through the server script. The second calls the container's item
// handlers directly and checks which payload each one hands to the pages delegate.
TEST_F(MentionedTest, TheFirstGoodPageClearsTheMentionBadgeAndTapsBecomePayloads) {
  auto container = makeContainer();
  Posts cleared(NRMicroGroupMentionedViewController::kClearMentionedMsgNotification);
  auto page = container->mentionedViewController()->mentionedView();
  pumpFor(30);
  EXPECT_TRUE(commandsNamed("getWQMsgList").empty());  // only once shown
  auto msgs = groupMessages(90, 4);
  // Makes the second message, id 89, a repost of message 7. The quoted message travels in the
  // page's separate list of references and is matched by this root id.
  msgs[1].type = 2;
  msgs[1].rootId = 7;
  WireMessage quoted;
  quoted.id = 7;
  quoted.author = "dave";
  quoted.content = "被引用的原文";
  scriptList(0, 2, CommandReply::answer(groupPage(msgs, 0, {quoted})));
  // The list belongs to no single group: it is asked with group id 0 and message type 2, which is
  // also the key its answer was scripted under.
  container->startRefresh();
  ASSERT_TRUE(waitIdle(page));
  auto sent = commandsNamed("getWQMsgList");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].body->int8("msgType"), 2);
  EXPECT_EQ(sent[0].body->int64("wqId"), 0);
  EXPECT_EQ(rows(page), 4);
  EXPECT_EQ(cleared.count(), 1u);
  advance(2);
  pumpFor(50);
  writeWindow("mentioned_list_portrait.png");

  auto adapter = container->mentionedViewController()->mentionedAdapter();
  auto record = adapter->getDataMsgRecordByIndex(0);
  // Each handler yields a payload with its own type number: 5 for a message, 4 for a nickname, 2
  // for a video, 3 for a picture.
  container->itemSelected(record);
  ASSERT_EQ(pages_->items.size(), 1u);
  auto tweet = std::dynamic_pointer_cast<NRClickTweeter>(pages_->items[0]);
  ASSERT_TRUE(tweet);
  EXPECT_EQ(tweet->type(), 5);
  EXPECT_TRUE(tweet->isFromWq());
  EXPECT_EQ(tweet->msgRecord(), record);

  container->nickClicked(record, std::string("carol"), std::string("卡萝尔"));
  ASSERT_EQ(pages_->items.size(), 2u);
  EXPECT_EQ(pages_->items[1]->type(), 4);
  container->videoImageClicked(record, std::string("http://v.example/1"));
  EXPECT_EQ(pages_->items.back()->type(), 2);
  container->imageClicked(record, std::string("http://p.example/1"), nullptr);
  EXPECT_EQ(pages_->items.back()->type(), 3);
  // Deselecting a quoted message opens nothing; it reaches the delegate as a close call.
  container->refItemDeSelected(record, nullptr);
  EXPECT_EQ(pages_->closes, 1);

  // The quoted message opens without its author's prefix, once per half second.
  auto repost = adapter->getDataMsgRecordByIndex(1);
  ASSERT_TRUE(repost && repost->refMsgRecord());
  const std::size_t before = pages_->items.size();
  // Moves the clock beyond the half second in which a repeated tap is dropped. The two calls that
  // follow happen at the same virtual time, so they add one payload.
  advance(1);
  container->refItemSelected(repost, nullptr);
  container->refItemSelected(repost, nullptr);
  ASSERT_EQ(pages_->items.size(), before + 1);
  auto opened = std::dynamic_pointer_cast<NRClickTweeter>(pages_->items.back());
  ASSERT_TRUE(opened && opened->msgRecord());
  EXPECT_EQ(opened->msgRecord()->msgId(), 7);
  auto elements = opened->msgRecord()->elementArray();
  ASSERT_TRUE(elements && !elements->empty());
  for (const auto& e : *elements) EXPECT_NE(e->text().value_or(""), ":");
  // The opened message has fewer elements than the one inside the repost, so the prefix must be
  // cut from a separate element list; the repost in the list keeps its own.
  EXPECT_LT(elements->size(), repost->refMsgRecord()->elementArray()->size());
}

// The container starts in landscape. Its frame is set before each rotation call, and the list must
// take the new height: 1004 in portrait, then 748 back in landscape.
TEST_F(MentionedTest, RotationSetsTheListHeightAndAFailureTipShows) {
  auto container = makeContainer(3);
  auto controller = container->mentionedViewController();
  container->setFrame(pf::gfx::Rect(68, 20, 480, 1004));
  container->willRotateToInterfaceOrientation(1);
  EXPECT_EQ(controller->mentionedView()->frame().size.height, 1004);
  container->setFrame(pf::gfx::Rect(68, 20, 480, 748));
  container->willRotateToInterfaceOrientation(3);
  EXPECT_EQ(controller->mentionedView()->frame().size.height, 748);
  controller->systemError(-10001);
  EXPECT_EQ(tipText(), text("str_net_error_retry"));
}

}  // namespace
}  // namespace mgui_test
