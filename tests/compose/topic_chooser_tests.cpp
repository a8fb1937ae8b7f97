// The topic chooser in the real editor: kept topics fetched page after page
// from the loopback server (and again after a week on the clock), the two
// sections, the search ordering with the typed text as row 0, common topics
// remembered (ten at most, no repeats), "#topic#" inserted at the cursor,
// and failures that leave the chooser empty with nothing inserted.
#include "EditorTestSupport.h"

#include <algorithm>

#include "compose/NREditToolBarView.h"
#include "compose/NRTopicForEditViewController.h"
#include "foundation/PlaceTopicListRecords.h"
#include "logic/NRContextNumber.h"
#include "logic/NRSubscribeManager.h"
#include "pf/ui/Button.h"
#include "pf/ui/Label.h"
#include "pf/ui/TableViewCell.h"
#include "pf/ui/TextView.h"
#include "wire/PlaceStructs.h"

namespace compose_test {
namespace {

// Tests queue the server's answers, open the chooser through the editor's toolbar, and compare its
// lists, the inserted text and the number of commands sent. Opening is what starts a fetch, so
// answers have to be queued before it. The kept list and the remembered topics outlive a single
// chooser, and the fixture resets both so that no test starts with another's topics. The week
// after which the kept list is fetched again is measured on the test's clock, which advance()
// moves.
AnswerPacket keptTopics(const std::vector<std::pair<std::int64_t, std::string>>& topics, std::int32_t total) {
  AnswerPacket answer;
  std::vector<brisel::Topic> list;
  for (auto& [id, text] : topics) {
    brisel::Topic t;
    t.topicId = id;
    t.text = text;
    t.time = static_cast<std::int32_t>(id + 1000);
    list.push_back(t);
  }
  handler_test::putList(answer, "topicList", list);
  // Counts the topics of all pages, not of this answer. A first page with 3 topics and a total of
  // 5 makes the chooser ask for the next one.
  answer.body().set("total", total);
  return answer;
}

class TopicChooser : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    // Without this, a list loaded less than a week ago would be shown from memory and no command
    // would reach the server.
    NRSubscribeManager::setSharedManager(nullptr);
    // Remembered topics would add a section on top and shift the kept topics from section 0 to 1.
    NRLogicService::shareService()->updateUserInputTopics({});
  }
  void TearDown() override {
    EditorTest::TearDown();
    NRSubscribeManager::setSharedManager(nullptr);
  }
  // Gives null when no popover came up or it holds something else, so callers assert the result
  // before using it.
  std::shared_ptr<NRTopicForEditViewController> openChooser(const std::shared_ptr<NREditViewController>& editor) {
    tapView(editor->editView()->toolBarView()->sharpButton());
    advance(1);
    if (!editor->popover()) return nullptr;
    auto nav = std::dynamic_pointer_cast<pf::ui::NavigationController>(editor->popover()->contentViewController());
    return nav ? std::dynamic_pointer_cast<NRTopicForEditViewController>(nav->topViewController()) : nullptr;
  }
  void enqueueTwoPages() {
    server_.enqueue(CommandReply::answer(keptTopics({{1, "周末去哪儿"}, {2, "美食分享"}, {3, "Apple发布会"}}, 5)));
    server_.enqueue(CommandReply::answer(keptTopics({{4, "北京天气"}, {5, "读书笔记"}}, 5)));
  }
  // Asks the data source and not the cells on screen, so a row need not be visible. No cell reads
  // as an empty string.
  static std::string rowText(pf::ui::TableView& table, long section, long row) {
    auto cell = table.dataSource()->cellForRowAtIndexPath(table, {section, row});
    return cell ? cell->textLabel()->text() : std::string();
  }
};

TEST_F(TopicChooser, SearchOrderingAndDuplicates) {
  using V = std::vector<std::string>;
  // Topics that start with the text come before those that merely contain it, and case is ignored.
  // Among the former, subscribed ones lead: "AB" gives AbX, then the common ab, then xaB. An exact
  // match gets no better place, and 天气, present in both lists, comes out once.
  struct {
    V subscribed, common;
    std::string text;
    V expected;
  } cases[] = {
      {{"Xab"}, {"abc"}, "ab", {"abc", "Xab"}},
      {{"AbX", "xaB"}, {"ab"}, "AB", {"AbX", "ab", "xaB"}},
      {{"天气", "北京天气"}, {"天气"}, "天气", {"天气", "北京天气"}},
      {{"one"}, {"two"}, "zz", {}},
  };
  for (auto& c : cases)
    EXPECT_EQ(NRTopicForEditViewController::searchTopics(c.subscribed, c.common, c.text), c.expected) << c.text;
  // The first of equal entries stays and the order is kept, so the later a and b go.
  V list{"a", "b", "a", "c", "b"};
  NRTopicForEditViewController::removeDuplicateTopic(list);
  EXPECT_EQ(list, (V{"a", "b", "c"}));
}

TEST_F(TopicChooser, CommonTopicsAreTenAtMostWithoutRepeats) {
  std::vector<std::string> ten;
  // Counts down so that 话题0 is last in the list, the oldest entry and the one to be pushed out.
  for (int i = 9; i >= 0; --i) ten.push_back("话题" + std::to_string(i));
  NRLogicService::shareService()->updateUserInputTopics(ten);
  server_.enqueue(CommandReply::answer(keptTopics({{1, "周末去哪儿"}}, 1)));
  auto chooser = NRTopicForEditViewController::init();
  // Asking for the view loads it, which fills the list of common topics and needs the answer
  // queued above.
  chooser->view();
  ASSERT_EQ(chooser->historyTopicArrary().size(), 10u);
  chooser->saveUserInputTopic("新话题");
  EXPECT_EQ(chooser->historyTopicArrary().size(), 10u);
  EXPECT_EQ(chooser->historyTopicArrary().front(), "新话题");
  EXPECT_EQ(std::count(chooser->historyTopicArrary().begin(), chooser->historyTopicArrary().end(), "话题0"), 0);
  // Chosen again: moves to the front and nothing else leaves.
  chooser->saveUserInputTopic("话题5");
  EXPECT_EQ(chooser->historyTopicArrary().size(), 10u);
  EXPECT_EQ(chooser->historyTopicArrary().front(), "话题5");
  EXPECT_EQ(std::count(chooser->historyTopicArrary().begin(), chooser->historyTopicArrary().end(), "话题5"), 1);
  // What is stored must match what the chooser holds, order included, or the next chooser would
  // show another list.
  EXPECT_EQ(NRLogicService::shareService()->loadUserInputTopics(), chooser->historyTopicArrary());
  // An empty name is ignored; otherwise it would now be at the front.
  chooser->saveUserInputTopic("");
  EXPECT_EQ(chooser->historyTopicArrary().front(), "话题5");
}

TEST_F(TopicChooser, KeptTopicsPageByPageThenChosenAndInsertedAtTheCursor) {
  start(1);
  auto editor = NREditViewController::shareShowNewEditViewController("今天");
  advance(1);
  auto text = editor->editView()->getTextViewOfEditContent();
  text->setSelectedRange({1, 0});  // after 今
  enqueueTwoPages();
  const std::size_t before = server_.commandCount();
  auto chooser = openChooser(editor);
  ASSERT_TRUE(chooser);
  EXPECT_EQ(editor->popover()->popoverContentSize(), pf::gfx::Size(320, 480));
  ASSERT_TRUE(pumpUntil([&] { return chooser->subscriptionTopicArray().size() == 5; }));
  EXPECT_EQ(server_.commandCount(), before + 2);  // both pages
  auto table = chooser->tableView();
  // With no common topics there is a single section, and the kept topics are section 0. Once a
  // topic has been chosen they move to section 1.
  EXPECT_EQ(table->numberOfSections(), 1);
  EXPECT_EQ(table->dataSource()->titleForHeaderInSection(*table, 0), std::optional<std::string>("订阅话题"));
  EXPECT_EQ(rowText(*table, 0, 1), "#美食分享#");
  ASSERT_EQ(pf::ui::Renderer::writePNG(*window_, artefact("topic_chooser_portrait.png")), 0);

  const auto r = table->rectForRowAtIndexPath({0, 1});
  // Aims at the middle of row 1, worked out from the table's own layout, so the tap does not
  // depend on the row or header height.
  touches_->tap(inWindow(*table, {100, r.origin.y + r.size.height / 2}));
  advance(1);
  EXPECT_EQ(text->text(), "今#美食分享#天");
  // The cursor was at 1 and the inserted text has 6 characters with its two marks, so it now
  // stands at 7, behind the topic.
  EXPECT_EQ(editor->textLocation().location, 7u);
  EXPECT_FALSE(editor->popover());
  // Remembered without the marks, which are added for display and on insertion.
  EXPECT_EQ(NRLogicService::shareService()->loadUserInputTopics(), (std::vector<std::string>{"美食分享"}));

  // Within a week the list comes from memory; two sections now.
  const std::size_t again = server_.commandCount();
  chooser = openChooser(editor);
  ASSERT_TRUE(chooser);
  EXPECT_EQ(chooser->subscriptionTopicArray().size(), 5u);
  EXPECT_EQ(chooser->tableView()->numberOfSections(), 2);
  EXPECT_EQ(chooser->tableView()->dataSource()->titleForHeaderInSection(*chooser->tableView(), 0),
            std::optional<std::string>("常用话题"));
  // Leaves time for an unwanted request to arrive before the count is compared.
  pump(100);
  EXPECT_EQ(server_.commandCount(), again);

  // Search: the typed text is row 0, then the matches.
  chooser->searchBar()->textField()->becomeFirstResponder();
  chooser->searchBar()->textField()->insertText("北京");
  auto results = chooser->searchDisplayController()->searchResultsTableView();
  ASSERT_TRUE(results->superview());
  // One row for the typed text and one for the single match. The typed row shows no marks, the
  // match does.
  EXPECT_EQ(results->numberOfRowsInSection(0), 2);
  EXPECT_EQ(rowText(*results, 0, 0), "北京");
  EXPECT_EQ(rowText(*results, 0, 1), "#北京天气#");
  ASSERT_EQ(pf::ui::Renderer::writePNG(*window_, artefact("topic_chooser_search_portrait.png")), 0);
  // Row 0 hands the typed text over unchanged and remembers it.
  chooser->didSelectRowAtIndexPath(*results, {0, 0});
  advance(1);
  // The second topic goes in at 7, where the first left the cursor, so the two stand side by side
  // before 天.
  EXPECT_EQ(text->text(), "今#美食分享##北京#天");
  // The latest choice comes first.
  EXPECT_EQ(NRLogicService::shareService()->loadUserInputTopics(), (std::vector<std::string>{"北京", "美食分享"}));

  // After a week on the clock the list is asked for again.
  advance(8 * 24 * 3600);
  server_.enqueue(CommandReply::answer(keptTopics({{6, "新的话题"}}, 1)));
  // Taken before the chooser opens; queueing an answer does not add to the commands received.
  const std::size_t week = server_.commandCount();
  chooser = openChooser(editor);
  ASSERT_TRUE(chooser);
  ASSERT_TRUE(pumpUntil([&] { return chooser->subscriptionTopicArray().size() == 1; }));
  EXPECT_EQ(server_.commandCount(), week + 1);
}

TEST_F(TopicChooser, LandscapeWithCommonTopics) {
  // Stored before the chooser is opened, so it starts with both sections.
  NRLogicService::shareService()->updateUserInputTopics({"读书笔记", "周末去哪儿"});
  start(3);
  auto editor = NREditViewController::shareShowNewEditViewController();
  advance(1);
  enqueueTwoPages();
  auto chooser = openChooser(editor);
  ASSERT_TRUE(chooser);
  ASSERT_TRUE(pumpUntil([&] { return chooser->subscriptionTopicArray().size() == 5; }));
  advance(1);
  // Only the writing of the picture is checked here, not what it shows.
  ASSERT_EQ(pf::ui::Renderer::writePNG(*window_, artefact("topic_chooser_landscape.png")), 0);
  // The header of the common topics is drawn above its rows.
  EXPECT_EQ(chooser->tableView()->numberOfSections(), 2);
  EXPECT_EQ(chooser->tableView()->numberOfRowsInSection(0), 2);
}

TEST_F(TopicChooser, FailuresLeaveTheListEmptyAndInsertNothing) {
  start(1);
  auto editor = NREditViewController::shareShowNewEditViewController("正文");
  advance(1);
  for (const auto& c : failureCases(-10005, -10003)) {
    SCOPED_TRACE(c.name);
    // Each case needs a manager without a list, or it would send no request that could fail.
    NRSubscribeManager::setSharedManager(nullptr);
    const std::size_t before = server_.commandCount();
    c.arrange(server_);
    auto chooser = openChooser(editor);
    ASSERT_TRUE(chooser);
    // The request must have reached the server before it is cancelled, so that the cancel meets
    // one under way.
    ASSERT_TRUE(server_.waitForCommands(before + 1));
    if (c.cancelAll) NRHandlerQueue::sharedInstance()->cancelAllOperations();
    pump(200);
    // An empty list looks the same before and after a failure, so the 200 pumped above gives a
    // wrong result the time to show up.
    EXPECT_TRUE(chooser->subscriptionTopicArray().empty());
    EXPECT_EQ(chooser->tableView()->numberOfRowsInSection(0), 0);
    EXPECT_EQ(editor->editView()->getTextViewOfEditContent()->text(), "正文");
    answerFromQueue();
    if (auto p = editor->popover()) {
      p->dismissPopoverAnimated(false);
      // Called by hand so that the editor learns of a dismissal made from code; the next round
      // opens a new popover.
      editor->popoverControllerDidDismissPopover(*p);
    }
    advance(1);
  }
}

// The last kept topic let go in another program: the list asked for again
// comes back empty, and no 订阅话题 heading stands over nothing, with or
// without common topics above it.
TEST_F(TopicChooser, NoSubscribedHeadingOnceTheLastKeptTopicIsGone) {
  for (int orientation : {1, 3}) {
    SCOPED_TRACE(orientation);
    NRSubscribeManager::setSharedManager(nullptr);
    NRLogicService::shareService()->updateUserInputTopics({});
    start(orientation);
    auto editor = NREditViewController::shareShowNewEditViewController();
    advance(1);
    server_.enqueue(CommandReply::answer(keptTopics({{1, "周末去哪儿"}}, 1)));
    auto chooser = openChooser(editor);
    ASSERT_TRUE(chooser);
    ASSERT_TRUE(pumpUntil([&] { return chooser->subscriptionTopicArray().size() == 1; }));
    auto table = chooser->tableView();
    EXPECT_EQ(table->dataSource()->titleForHeaderInSection(*table, 0), std::optional<std::string>("订阅话题"));
    if (auto p = editor->popover()) {
      p->dismissPopoverAnimated(false);
      editor->popoverControllerDidDismissPopover(*p);
    }
    advance(1);

    // A week on, the list is asked for again and has nothing.
    advance(8 * 24 * 3600);
    // The order matters: the first pass needs the common topics still empty, and the second then
    // adds one.
    for (bool common : {false, true}) {
      SCOPED_TRACE(common);
      if (common) NRLogicService::shareService()->updateUserInputTopics({"读书笔记"});
      server_.enqueue(CommandReply::answer(keptTopics({}, 0)));
      const std::size_t before = server_.commandCount();
      // The first pass has just loaded the list, so another eight days must go by before the
      // second pass asks again.
      if (common) advance(8 * 24 * 3600);
      chooser = openChooser(editor);
      ASSERT_TRUE(chooser);
      // An empty answer changes nothing that could be waited for, so the test waits for the
      // command and then pumps to let the answer be handled.
      ASSERT_TRUE(server_.waitForCommands(before + 1));
      pump(200);
      advance(1);
      table = chooser->tableView();
      EXPECT_TRUE(chooser->subscriptionTopicArray().empty());
      // The kept topics are section 0 on their own and section 1 below the common ones.
      const long subscribed = common ? 1 : 0;
      EXPECT_EQ(table->numberOfRowsInSection(subscribed), 0);
      // No title at all, as opposed to an empty one.
      EXPECT_EQ(table->dataSource()->titleForHeaderInSection(*table, subscribed), std::nullopt);
      if (common) {
        EXPECT_EQ(table->dataSource()->titleForHeaderInSection(*table, 0), std::optional<std::string>("常用话题"));
        EXPECT_EQ(rowText(*table, 0, 0), "#读书笔记#");
      }
      ASSERT_EQ(pf::ui::Renderer::writePNG(
                    *window_, artefact(std::string("topic_chooser_none_kept") + (common ? "_common" : "") +
                                       (orientation == 1 ? "_portrait.png" : "_landscape.png"))),
                0);
      if (auto p = editor->popover()) {
        p->dismissPopoverAnimated(false);
        editor->popoverControllerDidDismissPopover(*p);
      }
      advance(1);
    }
    // Starts the second orientation from a new fixture. The last SetUp of the loop is matched by
    // the TearDown that the test framework runs at the end.
    TearDown();
    SetUp();
  }
}

// Keeping and letting go of a topic elsewhere (the topic page) shows in the
// next chooser within the week, without a new load; a typed topic name
// loses the marks that would end it early.
TEST_F(TopicChooser, KeptTopicChangesShowAtOnceAndTypedMarksAreLeftOut) {
  start(1);
  auto editor = NREditViewController::shareShowNewEditViewController();
  advance(1);
  auto text = editor->editView()->getTextViewOfEditContent();
  enqueueTwoPages();
  auto chooser = openChooser(editor);
  ASSERT_TRUE(chooser);
  ASSERT_TRUE(pumpUntil([&] { return chooser->subscriptionTopicArray().size() == 5; }));
  if (auto p = editor->popover()) {
    p->dismissPopoverAnimated(false);
    editor->popoverControllerDidDismissPopover(*p);
  }
  advance(1);

  auto context = NRContextNumber::make(4242);
  server_.enqueue(CommandReply::answer(AnswerPacket()));
  // A third argument of 1 lets the topic go and 0 keeps it: the list drops from 5 to 4 here and is
  // back at 5 after the next call.
  NRLogicService::shareService()->keepTopicManagerAddOrRemoveWithTopicId(1, "周末去哪儿", 1, context);
  server_.enqueue(CommandReply::answer(AnswerPacket()));
  // The change shows only once the server has answered, so the second request waits for the first
  // to finish.
  ASSERT_TRUE(pumpUntil([&] { return NRLogicService::shareService()->subscribeManagerGetTopicList().size() == 4; }));
  NRLogicService::shareService()->keepTopicManagerAddOrRemoveWithTopicId(9, "春天来了", 0, context);
  ASSERT_TRUE(pumpUntil([&] { return NRLogicService::shareService()->subscribeManagerGetTopicList().size() == 5; }));

  const std::size_t before = server_.commandCount();
  chooser = openChooser(editor);
  ASSERT_TRUE(chooser);
  pump(100);
  // The new chooser shows both changes without a request of its own: they were made in the list
  // held in memory.
  EXPECT_EQ(server_.commandCount(), before);
  const auto& listed = chooser->subscriptionTopicArray();
  EXPECT_EQ(std::count(listed.begin(), listed.end(), "周末去哪儿"), 0);
  // A newly kept topic goes to the front, ahead of the older ones.
  EXPECT_EQ(listed.front(), "春天来了");

  chooser->searchBar()->textField()->becomeFirstResponder();
  // The inner mark would close the topic after the a. It is taken out and the space stays, so "a#b
  // c" becomes "ab c", both in the text and in the remembered list.
  chooser->searchBar()->textField()->insertText("a#b c");
  auto results = chooser->searchDisplayController()->searchResultsTableView();
  chooser->didSelectRowAtIndexPath(*results, {0, 0});
  advance(1);
  EXPECT_EQ(text->text(), "#ab c#");
  EXPECT_EQ(NRLogicService::shareService()->loadUserInputTopics(), (std::vector<std::string>{"ab c"}));
  // Text made of marks alone leaves an empty name, which saveUserInputTopic does not remember.
  EXPECT_EQ(NRTopicForEditViewController::topicNameOfTypedText("##"), "");
}

}  // namespace
}  // namespace compose_test
