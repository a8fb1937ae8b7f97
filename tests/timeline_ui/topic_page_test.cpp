// The topic page against the loopback command server: the topic name's
// cleaning, the list and its next pages, keeping and un-keeping the topic
// with its tips and notice, a deleted message, the post button, rows that
// open other pages, failures, and pictures of the page in the right panel.
#include "TimelineUiTestSupport.h"

#include "app_shell/NRCombineButton.h"
#include "app_shell/YLNavigationCtrView.h"
#include "app_shell_ui/NRDetailRequest.h"
#include "app_shell_ui/NRPlaceholderDetailView.h"
#include "app_shell_ui/NRRightSideView.h"
#include "app_shell_ui/NRScreenRequest.h"
#include "foundation/PlaceTopicListRecords.h"
#include "logic/NRTopicMsgListViewManager.h"
#include "pf/core/NotificationCenter.h"
#include "pf/core/Reachability.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/gfx/ImageCodec.h"
#include "pf/ui/Button.h"
#include "pf/ui/Label.h"
#include "richtext/NRElement.h"
#include "richtext/NRMsgCellLayoutCache.h"
#include "timeline_ui/NRLoadFinishTableViewCell.h"
#include "timeline_ui/NRPullRefreshHeaderView.h"
#include "timeline_ui/GuestTimelineCell.h"
#include "timeline_ui/NRTopicView.h"
#include "timeline_ui/TimelinePages.h"

namespace timeline_ui_test {
namespace {

using pf::gfx::Point;
using pf::gfx::Rect;

// Drives the topic page through a scripted command server and checks both what the page shows and
// what it asks for. A test queues answers first, opens a page, which asks for its list at once,
// and then pumps the main loop until the answer has taken effect. Two queues, one for lists and
// one for keeps, are served in order by the handler set in SetUp, and an empty queue falls back to
// a plain success. The queues share one lock, so tests fill or clear them only under it. Pages
// live on one view stack that open() builds on first use and TearDown takes down before the base
// fixture goes.
class TopicPageTest : public TimelineUiFixture {
 protected:
  void SetUp() override {
    TimelineUiFixture::SetUp();
    // The handler holds the queue lock for its whole run, so a test that queues or clears replies
    // meanwhile can't disturb the front-then-erase pair.
    server_.setHandler([this](const CommandRecord& c) {
      std::lock_guard<std::mutex> lock(topicMutex_);
      if (c.functionName == "getTopicMsgList") {
        if (!topicReplies_.empty()) {
          CommandReply reply = topicReplies_.front();
          topicReplies_.erase(topicReplies_.begin());
          return reply;
        }
        // With nothing queued a list request gets an empty last page marked as not kept. That
        // still counts as a list answer, so it makes a page's keep state known.
        return CommandReply::answer(topicPage({}, false));
      }
      if (c.functionName == "keepTopic") {
        if (!keepReplies_.empty()) {
          CommandReply reply = keepReplies_.front();
          keepReplies_.erase(keepReplies_.begin());
          return reply;
        }
        // An unqueued keep request succeeds, so a test that wants a failure must queue one, and
        // enough of them if the request may be repeated.
        return CommandReply::answer(AnswerPacket());
      }
      // Other commands get the common fixture's answers.
      return answer(c);
    });
  }
  // The pages and the stack hang in the fixture's window, so they go before the base TearDown. The
  // network status is process-wide: a test that stopped half way through a "no network" case would
  // otherwise leave the next one offline.
  void TearDown() override {
    pages_.clear();
    if (stack_) stack_->removeFromSuperview();
    stack_.reset();
    pf::core::Reachability::setStatus(pf::core::NetworkStatus::ReachableViaWiFi);
    TimelineUiFixture::TearDown();
  }
  void queueTopic(CommandReply reply) {
    std::lock_guard<std::mutex> lock(topicMutex_);
    topicReplies_.push_back(std::move(reply));
  }
  void queueKeep(CommandReply reply) {
    std::lock_guard<std::mutex> lock(topicMutex_);
    keepReplies_.push_back(std::move(reply));
  }
  // Builds a list answer with the two fields the topic list adds to a common page: the kept flag
  // and the page reference. The reference is made from the last message's id, so a page of ids 500
  // down to 471 carries "ref471", and an empty page carries "ref0".
  AnswerPacket topicPage(const std::vector<WireMessage>& messages, bool hasNext, bool kept = false,
                         const std::vector<WireMessage>& refs = {}) {
    AnswerPacket answer = pageOf(messages, refs, hasNext ? 1 : 0);
    answer.body().set("isTopicKept", static_cast<std::int8_t>(kept ? 1 : 0));
    const std::string ref = "ref" + std::to_string(messages.empty() ? 0 : messages.back().id);
    answer.body().set("pageRef", qor::Bytes(ref.begin(), ref.end()));
    return answer;
  }
  // Returns copies in the order of the server's log. The log runs over the whole test, so a check
  // on one phase needs the count taken before it.
  std::vector<CommandRecord> commandsOf(const std::string& function) const {
    std::vector<CommandRecord> out;
    for (auto& c : server_.commands())
      if (c.functionName == function) out.push_back(c);
    return out;
  }
  // Waits for a total of at least n, not for n new ones. If n commands were already logged, it is
  // met without a new request.
  bool waitCommands(const std::string& function, std::size_t n) {
    return pumpUntil([&] { return commandsOf(function).size() >= n; });
  }
  static std::shared_ptr<NRDataTopic> topic(const std::string& name, std::int64_t id = 0) {
    auto t = std::make_shared<NRDataTopic>();
    t->setText(name);
    t->setTopicId(id);
    return t;
  }
  // A topic page as the root of a view stack in the window's right half.
  std::shared_ptr<NRTopicView> open(const std::string& name, std::int64_t id = 0) {
    // A test that has not started a window gets a portrait one; later calls reuse it.
    if (!window_) start(pf::ui::kOrientationPortrait);
    auto page = NRTopicView::topicViewWithTopicData(topic(name, id));
    if (!stack_) {
      stack_ = YLNavigationCtrView::initWithFrame(Rect(288, 20, 480, 1004));
      window_->addSubview(stack_);
      // The first page becomes the root and later ones are pushed on top without animation, so a
      // test can hold several live pages on one stack.
      stack_->setRootView(page);
    } else {
      stack_->pushView(page, false);
    }
    settle();
    // Held here so that the page outlives a pop from the stack until the test or TearDown lets it
    // go.
    pages_.push_back(page);
    return page;
  }
  static long rows(const std::shared_ptr<NRTopicView>& page) {
    return page->tableView()->timelineView()->numberOfRowsInSection(0);
  }
  // Expected texts come from the same string table by key, so the checks don't depend on the
  // wording.
  static std::string text(const char* key) { return pf::core::Bundle::mainBundle()->localizedStringForKey(key); }
  // Taps the button's centre in window coordinates through the touch driver rather than calling
  // its action, so a hidden or disabled button has its chance to refuse the tap.
  void tapButton(const std::shared_ptr<pf::ui::View>& button) {
    touches_->tap(button->convertPointToView(Point{button->bounds().midX(), button->bounds().midY()}, nullptr));
    settle();
  }
  // Lets a tip put up on a later turn of the main loop show.
  std::string tipText() {
    pumpFor(30);
    auto tips = NRTipsView::shareInstance();
    return tips->isShown() ? tips->labelInfo()->text() : "<none>";
  }

  // Guards both reply queues below.
  std::mutex topicMutex_;
  std::vector<CommandReply> topicReplies_;
  std::vector<CommandReply> keepReplies_;
  // Null until the first open(); resetting it makes the next open() start a new stack with its
  // page as the root.
  std::shared_ptr<YLNavigationCtrView> stack_;
  std::vector<std::shared_ptr<NRTopicView>> pages_;
};

// The table fixes the order of the cleaning: the signs go first, the white space after. "# #"
// loses both signs, then its blank, and as nothing is left the whole name comes back. A name with
// a leading blank doesn't begin with "#", so it is returned whole, closing sign and all.
TEST_F(TopicPageTest, NamesLoseOnlyTheirOuterSignsAndSpaces) {
  struct Case {
    const char* name;
    const char* cleaned;
  };
  // Only a name that begins with "#" is cleaned: that "#" goes, and one
  // closing "#", then the white space now at either end. Any other name,
  // signs and blanks included, is asked for as it stands.
  for (const Case& c : {Case{"#Music Day#", "Music Day"}, Case{"Music Day", "Music Day"}, Case{"C#", "C#"},
                        Case{" Music ", " Music "}, Case{"x#", "x#"}, Case{" #周末去哪儿# \n", " #周末去哪儿# \n"},
                        Case{"\xE3\x80\x80#读书#", "\xE3\x80\x80#读书#"}, Case{"#a##", "a#"},
                        Case{"##双井号##", "#双井号#"}, Case{"#a#b#", "a#b"}, Case{"# 周末\t去哪儿 \n#", "周末\t去哪儿"},
                        Case{"#\xE3\x80\x80读书\xC2\xA0#", "读书"},
                        // Without a closing sign the last character stays.
                        Case{"#读书", "读书"}, Case{"#读书\xF0\x9F\x98\x80", "读书\xF0\x9F\x98\x80"},
                        // Nothing would be left: the name stays.
                        Case{"#", "#"}, Case{"##", "##"}, Case{"# #", "# #"}, Case{"", ""}}) {
    SCOPED_TRACE(c.name);
    // The wide space U+3000 and the no-break space U+00A0 count as white space at the ends, while
    // a tab inside the name stays, as in "周末\t去哪儿".
    EXPECT_EQ(NRTopicView::fixTopicName(c.name), c.cleaned);
  }
  // The page shows the cleaned name between signs and asks for it at once.
  auto page = open("#Music Day#");
  // No reply is queued here; the handler's empty page is enough, because only the request and the
  // labels are checked.
  ASSERT_TRUE(waitCommands("getTopicMsgList", 1));
  EXPECT_EQ(commandsOf("getTopicMsgList")[0].body->string("topicName"), "Music Day");
  EXPECT_EQ(commandsOf("getTopicMsgList")[0].body->int32("pageSize"), 30);
  // The label puts a blank inside each sign, while the request and the topic data carry the bare
  // name.
  EXPECT_EQ(page->nameLabel()->text(), "# Music Day #");
  EXPECT_EQ(page->topicData()->text(), "Music Day");
  EXPECT_EQ(page->title(), text("topic_view_title"));
}

TEST_F(TopicPageTest, TheListPagesOnAndShowsTheKeptStateOfEachAnswer) {
  // Queued before the page is opened, because opening it sends the request.
  queueTopic(CommandReply::answer(topicPage(plainMessages(500, 30), true, true)));
  auto page = open("#旅行#");
  ASSERT_TRUE(pumpUntil([&] { return rows(page) == 30; }));
  EXPECT_TRUE(page->isSubscribed());
  EXPECT_EQ(page->subscribButton()->imageForState(pf::ui::kControlStateNormal), pf::gfx::imageNamed("img_subscribed.png"));
  EXPECT_FALSE(page->tableView()->isRefresh());
  auto cell = std::dynamic_pointer_cast<GuestTimelineCell>(page->tableView()->timelineView()->cellForRowAtIndexPath({0, 0}));
  EXPECT_TRUE(cell) << "rows are guest timeline rows";

  queueTopic(CommandReply::answer(topicPage(plainMessages(470, 5), false, false)));
  // Calls the page's load-more entry directly, so the test doesn't depend on scrolling. The 5 rows
  // join the 30 already shown.
  page->getMoreDataWithTableView(*page->tableView());
  ASSERT_TRUE(pumpUntil([&] { return rows(page) == 35; }));
  const auto more = commandsOf("getTopicMsgList").back();
  // A next page is asked with navigation 1. The fallback of -1 makes an absent field fail the
  // check.
  EXPECT_EQ(more.body->int8("navigation").value_or(-1), 1);
  EXPECT_EQ(more.body->string("topicName"), "旅行");
  // The second answer said not kept, so the page follows the newest answer, even when that is a
  // next page and not a refresh.
  EXPECT_FALSE(page->isSubscribed());
  EXPECT_EQ(page->subscribButton()->imageForState(pf::ui::kControlStateNormal), pf::gfx::imageNamed("img_subscrib.png"));
  EXPECT_FALSE(page->tableView()->isHasMore());

  // A failed load-more keeps the rows and shows the failure footer.
  queueTopic(CommandReply::answer(AnswerPacket().ret(-6)));
  // The last answer had no next page and cleared this flag. It is set again by hand so that there
  // is something more to load.
  page->tableView()->setIsHasMore(true);
  page->getMoreDataWithTableView(*page->tableView());
  // The third request of this test: the first page, the good next page and this failing one.
  ASSERT_TRUE(waitCommands("getTopicMsgList", 3));
  ASSERT_TRUE(pumpUntil([&] {
    auto footer = page->tableView()->timelineView()->tableFooterView();
    return footer && footer.get() == page->tableView()->loadFinishCell().get();
  }));
  EXPECT_EQ(rows(page), 35);
  // A failed refresh ends the refresh and keeps the rows.
  struct Case {
    const char* name;
    std::function<void()> arrange;
  };
  // The time-out case queues ten stalls so that a repeated request meets another stall and not the
  // handler's default success, which would end the refresh without a failure.
  const std::vector<Case> cases = {
      {"server error", [&] { queueTopic(CommandReply::answer(AnswerPacket().ret(-6))); }},
      {"time-out",
       [&] { for (int i = 0; i < 10; ++i) queueTopic(CommandReply::stalled(nrtest::HttpHold::forSeconds(300))); }},
      {"no network", [] { pf::core::Reachability::setStatus(pf::core::NetworkStatus::NotReachable); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    page->tableView()->startRefresh();
    EXPECT_TRUE(page->tableView()->isRefresh());
    // Alternates real pumping with steps of the test clock, so time limits run out without a real
    // wait. The loop gives up silently after 800 turns, and the checks after it catch a refresh
    // that never ended.
    for (int i = 0; i < 800 && page->tableView()->isRefresh(); ++i) {
      pumpFor(3);
      if (page->tableView()->isRefresh()) advance(0.5);
    }
    EXPECT_FALSE(page->tableView()->isRefresh());
    EXPECT_TRUE(page->tableView()->isRefreshFail());
    EXPECT_EQ(rows(page), 35);
    pf::core::Reachability::setStatus(pf::core::NetworkStatus::ReachableViaWiFi);
    // Lets go of held answers, and the queue is then emptied: stalls that were not used would
    // otherwise be handed to the next case.
    server_.release();
    {
      std::lock_guard<std::mutex> lock(topicMutex_);
      topicReplies_.clear();
    }
    advance(3);
  }
}

// A page opened while the service hangs: its list shows the refresh under
// way, the pull header's 正在加载 in sight below the page's strip.
TEST_F(TopicPageTest, APageOpenedWhileTheServiceHangsShowsItsLoadingHeader) {
  queueTopic(CommandReply::stalled(nrtest::HttpHold::forSeconds(300)));
  auto page = open("#旅行#");
  ASSERT_TRUE(waitCommands("getTopicMsgList", 1));
  advance(1);
  settle();
  auto list = page->tableView();
  EXPECT_TRUE(list->isRefresh());
  const auto& header = list->refreshHeaderView();
  ASSERT_TRUE(header);
  EXPECT_EQ(header->state(), NRPullRefreshHeaderView::State::Loading);
  // The three rectangles are all turned into window coordinates, since header, list and strip each
  // have their own.
  const Rect shown = header->convertRectToView(header->bounds(), nullptr);
  const Rect sight = list->convertRectToView(list->bounds(), nullptr);
  const Rect strip = page->tableViewHeadView()->convertRectToView(page->tableViewHeadView()->bounds(), nullptr);
  // The half point allows for rounding in the layout. The header must start below both the list's
  // top and the strip's bottom edge, so that it is neither scrolled away nor covered.
  EXPECT_GE(shown.origin.y, sight.origin.y - 0.5);
  EXPECT_GE(shown.origin.y, strip.maxY() - 0.5);
  EXPECT_LE(shown.maxY(), sight.maxY());
  // One request: the page shows its own, it asks no second one.
  pumpFor(50);
  EXPECT_EQ(commandsOf("getTopicMsgList").size(), 1u);
  // Ends the stalled exchange so that it doesn't run on into TearDown.
  server_.release();
}

// Whether the user keeps the topic is known only once a list answer says
// so, or another page kept or let it go: until then the keep button claims
// neither state and takes no tap; once known it shows the state.
TEST_F(TopicPageTest, TheKeepButtonClaimsNoStateBeforeItIsKnown) {
  struct Case {
    const char* name;
    std::function<void(const std::shared_ptr<NRTopicView>&)> makeKnown;
    bool kept;
  };
  // Each case reaches the known state by its own route after the first page has failed. The third
  // sends no request at all; its notice names the topic without signs, although the page was
  // opened as "#未知#", so the match is on the cleaned name.
  const std::vector<Case> cases = {
      {"a pull answered kept",
       [&](const std::shared_ptr<NRTopicView>& page) {
         queueTopic(CommandReply::answer(topicPage(plainMessages(300, 3), false, true)));
         page->tableView()->startRefresh();
       },
       true},
      {"a pull answered not kept",
       [&](const std::shared_ptr<NRTopicView>& page) {
         queueTopic(CommandReply::answer(topicPage(plainMessages(300, 3), false, false)));
         page->tableView()->startRefresh();
       },
       false},
      {"another page kept it",
       [](const std::shared_ptr<NRTopicView>&) {
         pf::core::Dictionary info;
         info[NRTopicView::kTopicNameKey] = pf::core::Value("未知");
         info[NRTopicView::kSubscribedKey] = pf::core::Value(true);
         pf::core::NotificationCenter::defaultCenter().post(NRTopicView::kTopicDidSubscribeNotification,
                                                            pf::core::Value(), pf::core::Value(info));
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A tip left by the case before would otherwise still be the shared one.
    NRTipsView::releaseSharedInstance();
    // The command log is not cleared between cases, so these counts are the base for the waits and
    // checks below.
    const std::size_t lists = commandsOf("getTopicMsgList").size(), keeps = commandsOf("keepTopic").size();
    // The service is away: the first page fails.
    queueTopic(CommandReply::answer(AnswerPacket().ret(-6)));
    auto page = open("#未知#");
    ASSERT_TRUE(waitCommands("getTopicMsgList", lists + 1));
    // Here the loop waits for the failure mark, because the end of a refresh alone would not tell
    // a failure from a success.
    for (int i = 0; i < 800 && !page->tableView()->isRefreshFail(); ++i) {
      pumpFor(3);
      if (!page->tableView()->isRefreshFail()) advance(0.5);
    }
    ASSERT_TRUE(page->tableView()->isRefreshFail());
    auto keep = page->subscribButton();
    EXPECT_FALSE(page->isSubscribeStateKnown());
    EXPECT_TRUE(keep->isHidden()) << "neither kept nor not kept is known";
    EXPECT_FALSE(keep->isEnabled());
    // Both ways in are tried: the tap, which the hidden and disabled button must not take, and the
    // callback itself, which must refuse as well while the state is unknown.
    tapButton(keep);
    page->onSubscribCallBack();
    pumpFor(30);
    EXPECT_EQ(commandsOf("keepTopic").size(), keeps) << "no keep asked for a topic that may be kept";
    EXPECT_FALSE(page->isRequesting());

    c.makeKnown(page);
    ASSERT_TRUE(pumpUntil([&] { return page->isSubscribeStateKnown(); }));
    EXPECT_FALSE(keep->isHidden());
    EXPECT_TRUE(keep->isEnabled());
    EXPECT_EQ(page->isSubscribed(), c.kept);
    EXPECT_EQ(keep->imageForState(pf::ui::kControlStateNormal),
              pf::gfx::imageNamed(c.kept ? "img_subscribed.png" : "img_subscrib.png"));
    EXPECT_EQ(keep->titleForState(pf::ui::kControlStateNormal), text("topic_subscribe"));
    // Known, it takes its tap: the keep asked is the opposite of the state shown.
    queueKeep(CommandReply::answer(AnswerPacket()));
    tapButton(keep);
    ASSERT_TRUE(waitCommands("keepTopic", keeps + 1));
    // The keep type is 0 to keep and 1 to let go, so a topic shown as kept sends 1.
    EXPECT_EQ(commandsOf("keepTopic").back().body->int8("keepType"), c.kept ? 1 : 0);
    ASSERT_TRUE(pumpUntil([&] { return !page->isRequesting(); }));
    EXPECT_EQ(page->isSubscribed(), !c.kept);
    advance(3);
    // Drops the stack and the held page, so the next case opens its page as the root of a new
    // stack, with its state unknown again.
    stack_->removeFromSuperview();
    stack_.reset();
    pages_.clear();
  }
}

TEST_F(TopicPageTest, RowsFarAboveTheLastNinetyAreNeverTakenAsEmpty) {
  // Ids run down from 2000 to 1881, cut into four pages of 30 so that older rows are pushed out of
  // the layout cache.
  std::vector<WireMessage> all = plainMessages(2000, 120);
  queueTopic(CommandReply::answer(topicPage({all.begin(), all.begin() + 30}, true)));
  auto page = open("长列表");
  ASSERT_TRUE(pumpUntil([&] { return rows(page) == 30; }));
  // Round k adds rows 30k to 30k+29: after k = 1 there are 60 rows, after k = 3 all 120. Only the
  // last answer says that nothing follows. Waiting for the rows in each round keeps two loads from
  // overlapping.
  for (int k = 1; k < 4; ++k) {
    queueTopic(CommandReply::answer(topicPage({all.begin() + 30 * k, all.begin() + 30 * (k + 1)}, k < 3)));
    page->getMoreDataWithTableView(*page->tableView());
    ASSERT_TRUE(pumpUntil([&] { return rows(page) == 30 * (k + 1); }));
  }
  // Rows 0 to 29 of 120 hold no layout any more: they still have a height.
  for (unsigned row : {0u, 29u, 30u, 119u}) {
    SCOPED_TRACE(row);
    EXPECT_GT(page->getCellHeightWithIndex(row), 40);
  }
  // The heights just asked for must not have made the cache grow past its limit.
  EXPECT_LE(page->layoutCache()->layoutEnumerator().size(), NRTopicView::kLayoutCapacity);
  // Index 120 is one past the last row and gives 0 rather than reading outside the list.
  EXPECT_EQ(page->getCellHeightWithIndex(120), 0);
}

// Three pages are open at once: two on the same topic, one opened with signs and one without, and
// a third on another topic that must stay untouched.
TEST_F(TopicPageTest, KeepingTellsTheUserAndEveryOtherPageOnTheTopic) {
  queueTopic(CommandReply::answer(topicPage(plainMessages(300, 3), false)));
  queueTopic(CommandReply::answer(topicPage(plainMessages(300, 3), false)));
  queueTopic(CommandReply::answer(topicPage(plainMessages(300, 3), false)));
  auto first = open("#周末#", 88);
  auto second = open("周末", 88);
  auto other = open("读书", 99);
  // The keep state comes with the list, so the three lists must be in before the first keep, which
  // would otherwise be refused.
  ASSERT_TRUE(pumpUntil([&] { return rows(first) == 3 && rows(second) == 3 && rows(other) == 3; }));
  EXPECT_NE(first->requestContextValue(), second->requestContextValue());
  EXPECT_NE(first->requestContextValue(),
            NRContextNumber::identityOf(static_cast<const NRTopicMsgListViewManagerDelegate*>(first.get())))
      << "a serial number, never the page's address";
  // Collects the notices to prove that one keep posts exactly one. The observer writes to this
  // local list by reference, which is why it is removed before the test ends.
  std::vector<pf::core::Notification> notices;
  pf::core::NotificationCenter::defaultCenter().addObserver(
      this, NRTopicView::kTopicDidSubscribeNotification,
      [&](const pf::core::Notification& n) { notices.push_back(n); });

  // The answer waits until the tip has been looked at: one that came before
  // the tip went up would rightly leave only the result's tip.
  queueKeep(CommandReply::answer(AnswerPacket()).holdBeforeHead(nrtest::HttpHold::untilReleased()));
  first->onSubscribCallBack();
  settle();
  EXPECT_EQ(NRTipsView::shareInstance()->labelInfo()->text(), text("topic_processing"));
  EXPECT_TRUE(NRTipsView::shareInstance()->isModal());
  ASSERT_TRUE(waitCommands("keepTopic", 1));
  server_.release();
  ASSERT_TRUE(pumpUntil([&] { return !first->isRequesting(); }));
  const auto keep = commandsOf("keepTopic").back();
  EXPECT_EQ(keep.body->string("topicName"), "周末");
  EXPECT_EQ(keep.body->int64("topicId"), 88);
  // Type 0 asks to keep. The name goes out without its signs although this page was opened as
  // "#周末#".
  EXPECT_EQ(keep.body->int8("keepType"), 0);
  EXPECT_TRUE(first->isSubscribed());
  EXPECT_EQ(tipText(), text("topic_subscribe_sucess"));
  EXPECT_EQ(first->subscribButton()->imageForState(pf::ui::kControlStateNormal), pf::gfx::imageNamed("img_subscribed.png"));
  ASSERT_EQ(notices.size(), 1u);
  // The notice carries the posting page as its object; that is how the page can tell its own
  // notice from another's.
  EXPECT_EQ(notices[0].object.objectAs<NRTopicView>(), first);
  EXPECT_EQ(*notices[0].userInfo[NRTopicView::kTopicNameKey].string(), "周末");
  EXPECT_EQ(notices[0].userInfo[NRTopicView::kTopicIdKey].toInt64(), 88);
  EXPECT_TRUE(notices[0].userInfo[NRTopicView::kSubscribedKey].toBool());
  EXPECT_TRUE(second->isSubscribed()) << "a second page on the topic follows";
  EXPECT_EQ(second->subscribButton()->imageForState(pf::ui::kControlStateNormal), pf::gfx::imageNamed("img_subscribed.png"));
  EXPECT_FALSE(other->isSubscribed());

  // The posting page ignores its own notice; a notice without a name changes nothing.
  pf::core::Dictionary info;
  // Posted in the first page's name with the state reversed: the first must stay kept, while the
  // second takes it as another page's news and turns to not kept.
  info[NRTopicView::kTopicNameKey] = pf::core::Value("周末");
  info[NRTopicView::kSubscribedKey] = pf::core::Value(false);
  pf::core::NotificationCenter::defaultCenter().post(NRTopicView::kTopicDidSubscribeNotification,
                                                     pf::core::Value(first), pf::core::Value(info));
  EXPECT_TRUE(first->isSubscribed());
  EXPECT_FALSE(second->isSubscribed());
  pf::core::NotificationCenter::defaultCenter().post(NRTopicView::kTopicDidSubscribeNotification);
  EXPECT_FALSE(second->isSubscribed());
  advance(2);

  // Un-keeping.
  queueKeep(CommandReply::answer(AnswerPacket()));
  first->onSubscribCallBack();
  ASSERT_TRUE(pumpUntil([&] { return !first->isRequesting(); }));
  // The first page still stands at kept, so the same callback now sends type 1.
  EXPECT_EQ(commandsOf("keepTopic").back().body->int8("keepType"), 1);
  EXPECT_FALSE(first->isSubscribed());
  EXPECT_EQ(tipText(), text("topic_subscribe_cancel_sucess"));
  // An answer with no request of this page under way is ignored.
  first->keepTopicManagerOperationSucceed("周末", 88);
  EXPECT_FALSE(first->isSubscribed());
  pf::core::NotificationCenter::defaultCenter().removeObserver(this);
}

TEST_F(TopicPageTest, AFailedKeepShowsItsTipAndLeavesTheState) {
  auto page = open("失败");
  ASSERT_TRUE(waitCommands("getTopicMsgList", 1));
  // The handler's default empty page makes the state known as not kept. Without this wait the
  // callback would send nothing and the cases would test no failure.
  ASSERT_TRUE(pumpUntil([&] { return page->isSubscribeStateKnown(); }));
  struct Case {
    const char* name;
    std::function<void()> arrange;
  };
  const std::vector<Case> cases = {
      {"server error", [&] { queueKeep(CommandReply::answer(AnswerPacket().ret(-6))); }},
      {"time-out", [&] { for (int i = 0; i < 10; ++i) queueKeep(CommandReply::stalled(nrtest::HttpHold::forSeconds(300))); }},
      {"no network", [] { pf::core::Reachability::setStatus(pf::core::NetworkStatus::NotReachable); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh tip view for each case, so the failure text can't be one left from the case before.
    NRTipsView::releaseSharedInstance();
    c.arrange();
    page->onSubscribCallBack();
    // The page counts as requesting until the failure arrives, so stepping the clock brings the
    // time-out without a real wait.
    for (int i = 0; i < 800 && page->isRequesting(); ++i) {
      pumpFor(3);
      if (page->isRequesting()) advance(0.5);
    }
    EXPECT_FALSE(page->isRequesting());
    EXPECT_FALSE(page->isSubscribed());
    EXPECT_EQ(tipText(), text("topic_process_fail"));
    pf::core::Reachability::setStatus(pf::core::NetworkStatus::ReachableViaWiFi);
    server_.release();
    {
      std::lock_guard<std::mutex> lock(topicMutex_);
      // Unused stalls must not reach the next case.
      keepReplies_.clear();
    }
    advance(3);
  }
}

TEST_F(TopicPageTest, ADeletedMessageLeavesWithoutARequest) {
  queueTopic(CommandReply::answer(topicPage(plainMessages(600, 4), false)));
  auto page = open("删除");
  ASSERT_TRUE(pumpUntil([&] { return rows(page) == 4; }));
  // Taken before the notices, to show later that the row was removed locally.
  const std::size_t asked = commandsOf("getTopicMsgList").size();
  // The deletion as the detail page reports it: first the common notice
  // the lists follow, then its own.
  pf::core::NotificationCenter::defaultCenter().post("kMsgDeleteCommonNotification", pf::core::Value(std::int64_t{598}));
  pf::core::NotificationCenter::defaultCenter().post(NRTopicView::kMessageDidDeleteNotification,
                                                     pf::core::Value(std::int64_t{598}));
  // Checked without pumping: the row goes while the notice is being delivered. Of 600, 599, 598
  // and 597 the third is removed, so 597 moves up to index 2.
  EXPECT_EQ(rows(page), 3);
  EXPECT_EQ(page->itemAtIndexPath({0, 2})->msgId(), 597);
  // Gives a request that should not happen the time to show up.
  pumpFor(100);
  EXPECT_EQ(commandsOf("getTopicMsgList").size(), asked);
}

TEST_F(TopicPageTest, ButtonsAndRowsOpenTheRightPages) {
  std::vector<std::string> editorTexts;
  // Stands in for the editor: it records the text it is asked to open with and returns no
  // controller, so no screen comes up.
  NRPageFactory::registerScreen(static_cast<int>(NRScreenKind::Editor), [&](const NRScreenRequest& r) {
    editorTexts.push_back(r.text.value_or("<none>"));
    return std::shared_ptr<pf::ui::ViewController>();
  });
  std::vector<WireMessage> list = plainMessages(800, 2);
  // Makes the second row refer to message 700, whose content comes in the same answer as a
  // referenced message.
  list[1].type = 2;
  list[1].rootId = 700;
  WireMessage original;
  original.id = 700;
  original.author = "dave";
  original.content = "原文内容";
  queueTopic(CommandReply::answer(topicPage(list, false, false, {original})));
  auto page = open("#打开#");
  ASSERT_TRUE(pumpUntil([&] { return rows(page) == 2; }));
  advance(1);

  tapButton(page->replyButton());
  // The editor gets the name between signs without the inner blanks that the page's label shows.
  EXPECT_EQ(editorTexts, (std::vector<std::string>{"#打开#"}));

  // A row: the message's detail page through the page factory.
  page->didSelectRowAtIndexPath(0);
  advance(1);
  // The placeholder view keeps the request it was made from, so the checks read which page was
  // asked for and with what data.
  auto detail = std::dynamic_pointer_cast<NRPlaceholderDetailView>(stack_->topView());
  ASSERT_TRUE(detail);
  EXPECT_EQ(detail->request().kind, NRDetailKind::MsgDetail);
  EXPECT_EQ(detail->request().msgRecord->msgId(), 800);
  // Popped so that the topic page is on top again for the next step; the same is done after each
  // page opened below.
  stack_->popViewWithAnimation(false);

  // A name: the guest profile page through its maker.
  page->rowTaps()->nickClicked(page->itemAtIndexPath({0, 0}), std::string("bob"), std::string("鲍勃"));
  advance(1);
  auto guest = std::dynamic_pointer_cast<NRPlaceholderDetailView>(stack_->topView());
  ASSERT_TRUE(guest);
  EXPECT_EQ(guest->request().kind, NRDetailKind::GuestProfile);
  EXPECT_EQ(guest->request().accountId, "bob");
  EXPECT_EQ(guest->request().nickName, "鲍勃");
  stack_->popViewWithAnimation(false);

  // The referenced message opens without its author prefix and the row is marked.
  auto repost = page->itemAtIndexPath({0, 1});
  ASSERT_TRUE(repost && repost->refMsgRecord());
  auto cell = page->tableView()->timelineView()->cellForRowAtIndexPath({0, 1});
  page->rowTaps()->refItemSelected(repost, cell);
  advance(1);
  auto ref = std::dynamic_pointer_cast<NRPlaceholderDetailView>(stack_->topView());
  ASSERT_TRUE(ref);
  EXPECT_EQ(ref->request().msgRecord->msgId(), 700);
  auto elements = ref->request().msgRecord->elementArray();
  ASSERT_TRUE(elements && !elements->empty());
  // The colon between author and text belongs to the prefix, so no element may be just that.
  // Elements without text count as empty.
  for (const auto& e : *elements) EXPECT_NE(e->text().value_or(""), ":");
  EXPECT_EQ(page->refMsgSelectedRecord(), repost);
  // Compares the two arrays by identity: the prefix must be taken off a separate array, or the row
  // in the list would lose its author too.
  EXPECT_NE(repost->refMsgRecord()->elementArray(), elements) << "the list's record keeps its text";
  page->rowTaps()->refItemDeSelected(repost, cell);
  EXPECT_FALSE(page->refMsgSelectedRecord());
  stack_->popViewWithAnimation(false);

  // Close pops the page.
  auto second = open("第二个");
  tapButton(second->closeButton());
  advance(1);
  // The first page is still beneath, so closing the second brings the same page back.
  EXPECT_EQ(stack_->topView(), page);
}

// The colour of a window pixel in a written picture.
TEST_F(TopicPageTest, PicturesOfThePageInTheRightPanel) {
  // Each round builds the whole root window instead of using open(), because the page's place in
  // the right panel depends on the orientation.
  for (int orientation : {pf::ui::kOrientationPortrait, pf::ui::kOrientationLandscapeLeft}) {
    SCOPED_TRACE(orientation);
    std::vector<WireMessage> list;
    WireMessage a;
    a.id = 910;
    a.author = "carol";
    a.content = "#周末去哪儿# 推荐城郊的湿地公园，秋天芦苇很美/微笑";
    list.push_back(a);
    WireMessage b;
    b.id = 905;
    b.author = "bob";
    b.content = "#周末去哪儿# 带孩子去科技馆，一整天都不够玩";
    b.imageUrls = {pictureUrl("/pic/905")};
    list.push_back(b);
    WireMessage c;
    c.id = 900;
    c.author = "dave";
    c.content = "#周末去哪儿# 在家看书也不错";
    c.forwardTimes = 3;
    list.push_back(c);
    queueTopic(CommandReply::answer(topicPage(list, true, true)));
    registerTimelinePages();
    startRoot(orientation);
    // Opens the page by the way other parts of the app use, so the panel makes its own stack and
    // the fixture's stack_ stays null.
    major_->rightSideProtocol()->rightSideViewPushTopicView(topic("#周末去哪儿#"), true);
    advance(1);
    auto stack = major_->rightSideProtocol()->navigationView();
    ASSERT_TRUE(stack);
    auto page = std::dynamic_pointer_cast<NRTopicView>(stack->topView());
    ASSERT_TRUE(page);
    ASSERT_TRUE(pumpUntil([&] { return rows(page) == 3; }));
    // The picture's request is waited for only in the first round; in the second it may already
    // come from a cache.
    if (orientation == pf::ui::kOrientationPortrait) {
      ASSERT_TRUE(pumpUntil([&] { return pictureRequestCount("/pic/905") >= 1; }));
    }
    pumpFor(300);
    advance(3);
    const std::string name =
        std::string("topic_") + (pf::ui::isPortrait(orientation) ? "portrait" : "landscape") + ".png";
    writeWindow(name);
    // The colours are read back from the written file, so the checks are on the same picture a
    // person would look at.
    auto png = pf::gfx::decodeImageFile(artefact(name));
    ASSERT_TRUE(png);
    // The kept star is orange; the strip's bottom line is darker than the strip.
    auto keep = page->subscribButton();
    // Only the left 44 by 30 points of the button hold the icon. The sample is taken at its
    // middle, 2 points lower, which is (22, 17) in the button.
    const Rect icon = keep->convertRectToView(Rect(0, 0, 44, 30), nullptr);
    const pf::gfx::Color star = pixelOf(*png, {icon.midX(), icon.midY() + 2});
    EXPECT_GT(star.r, 0.85);
    EXPECT_LT(star.b, 0.4);
    auto strip = page->tableViewHeadView();
    const Rect s = strip->convertRectToView(strip->bounds(), nullptr);
    // Two samples at the same x, 1 and 4 points above the strip's bottom edge: the first falls on
    // the line, the second on the strip itself. Comparing them leaves the check free of the exact
    // shades.
    const pf::gfx::Color line = pixelOf(*png, {s.origin.x + 200, s.maxY() - 1});
    const pf::gfx::Color above = pixelOf(*png, {s.origin.x + 200, s.maxY() - 4});
    EXPECT_LT(line.r, above.r - 0.03);
    EXPECT_EQ(page->tableView()->frame().origin.y, NRTopicView::kStripHeight);

    // The next round starts a root of its own, so this one is taken down here: the members first,
    // then the window's root controller, and last the objects the fixture holds.
    if (major_) major_->releaseMembers();
    pf::ui::ViewController::setRootViewController(window_, nullptr);
    major_.reset();
    nav_.reset();
    window_.reset();
    touches_.reset();
  }
}

}  // namespace
}  // namespace timeline_ui_test
