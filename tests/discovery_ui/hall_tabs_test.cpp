// The hall's list tabs against the loopback command server through the real
// hall managers: rows, heights and ids of each kind, paging, the failure and
// empty-list tips, the taps handed to the page controller, the reasons of the
// people-you-may-know rows, and the channel tab's list.
#include "DiscoveryUiTestSupport.h"

#include "profiles_accounts/NRFriendInfoCell.h"
#include "discovery_ui/NRHallFamousUserView.h"
#include "discovery_ui/NRHallHotMsgView.h"
#include "discovery_ui/NRHallHotTopicView.h"
#include "discovery_ui/NRHallHotUserView.h"
#include "discovery_ui/NRHallKnowUserView.h"
#include "discovery_ui/NRHallPindaoMsgView.h"
#include "discovery_ui/NRHotTopicCell.h"
#include "discovery_ui/NRKnowUserViewAdapter.h"
#include "foundation/AccountRecords.h"
#include "foundation/MessageRecords.h"
#include "foundation/PlaceTopicListRecords.h"
#include "pf/ui/IndexPath.h"
#include "pf/ui/Label.h"
#include "timeline_ui/NRBasePageViewAdapter.h"
#include "timeline_ui/NRGetMoreTableViewCell.h"
#include "timeline_ui/NRLoadFinishTableViewCell.h"

namespace discovery_ui_test {
namespace {

using pf::gfx::Rect;
using pf::ui::IndexPath;

// Hosts one tab at a time without the channel panel around it. Taps end in pages_, a recording
// delegate, so a test reads what would have been opened from pages_->items in the order of the
// taps.
class HallTabsTest : public DiscoveryUiFixture {
 protected:
  void SetUp() override {
    DiscoveryUiFixture::SetUp();
    start(pf::ui::kOrientationPortrait);
    pages_ = std::make_shared<RecordingPagesDelegate>();
  }
  // Fits the tabs built from a frame, the message number and the delegate. The channel tab takes a
  // channel id as well, so its test hosts it by hand. To drop a tab midway, a test removes it from
  // its superview and clears hosted_.
  template <class T>
  std::shared_ptr<T> makeTab() {
    return host(T::initWithFrame(Rect(72, 251, 480, 753), 6, pages_));
  }
  static long rows(const std::shared_ptr<NRHallListTab>& tab) {
    return tab->pageView()->timelineView()->numberOfRowsInSection(0);
  }
  // Asks the adapter directly and not the table, so the row need not be scrolled into view.
  // Callers cast the result to the cell class they expect and check it for null.
  static std::shared_ptr<pf::ui::TableViewCell> cellAt(const std::shared_ptr<NRHallListTab>& tab, long row) {
    auto table = tab->pageView()->timelineView();
    return tab->pageAdapter()->cellForRowAtIndexPath(*table, IndexPath{0, row});
  }
};

TEST_F(HallTabsTest, HotTopicRowsFollowTheTextSize) {
  // The level belongs to a shared object that outlives this test, so it is kept here and put back
  // at the end.
  const std::int64_t before = NRConfig::sharedInstance()->textFontSizeLevel();
  struct Case {
    std::int64_t level;
    double font;
  };
  for (const Case c : {Case{1, 16}, Case{2, 18}, Case{3, 20}}) {
    SCOPED_TRACE(c.level);
    NRConfig::sharedInstance()->setTextFontSizeLevel(c.level);
    // Without a new manager the next tab could start from the topics of the previous text size.
    // The level is set first so that the rows are measured with it.
    NRGetHotTopicViewManager::setSharedManager(nullptr);
    enqueue("getHotTopic", CommandReply::answer(topicsAnswer({{"abc", 12}, {"春节回家", 34567}}, true)));
    auto tab = makeTab<NRHallHotTopicView>();
    ASSERT_TRUE(waitIdle(tab->pageView()));
    ASSERT_EQ(rows(tab), 2);
    // At level 1 the font is 16, so the row is 48 high and the name label 46; at level 3 they are
    // 52 and 50.
    EXPECT_DOUBLE_EQ(tab->pageAdapter()->getCellHeightWithIndex(0), c.font + 32);
    // Two topics fill indexes 0 and 1, so index 2 is the first one outside the list.
    EXPECT_DOUBLE_EQ(tab->pageAdapter()->getCellHeightWithIndex(2), 0) << "past the end";
    auto cell = std::dynamic_pointer_cast<NRHotTopicCell>(cellAt(tab, 0));
    ASSERT_TRUE(cell);
    // The served text is plain abc; the marks are added for display.
    EXPECT_EQ(cell->labelTopicName()->text(), "#abc#");
    EXPECT_DOUBLE_EQ(cell->labelTopicName()->frame().size.height, c.font + 30);
    EXPECT_DOUBLE_EQ(cell->labelTopicName()->frame().origin.x, 15);
    // The icon follows 20 points after the name, the count 2 after the icon.
    const Rect name = cell->labelTopicName()->frame(), icon = cell->iconRef()->frame();
    // The name starts at 15, so the icon lies at 15 + width + 20, which is width + 35.
    EXPECT_DOUBLE_EQ(icon.origin.x, name.size.width + 35);
    EXPECT_DOUBLE_EQ(cell->labelRefCount()->frame().origin.x, icon.origin.x + icon.size.width + 2);
    EXPECT_EQ(cell->labelRefCount()->text(), "12");
    // The id is built from the bare text without the marks, with the number 2 in front for the
    // second topic.
    EXPECT_EQ(tab->pageAdapter()->itemIdAtIndexPath(IndexPath{0, 1}), "2_春节回家");
    tab->removeFromSuperview();
    hosted_.clear();
  }
  NRConfig::sharedInstance()->setTextFontSizeLevel(before);
}

// The footer says "获取更多" only while the service has more topics: the
// end of a full page then loads the next one, and the last page ends the
// list with the list-end text.
TEST_F(HallTabsTest, HotTopicsOfferMoreOnlyWhileTheServiceHasMore) {
  // Compares cell identity, not text: the page view owns both footer cells and the table holds one
  // of them at a time.
  auto footerIsGetMore = [](const std::shared_ptr<NRHallListTab>& tab) {
    return tab->pageView()->timelineView()->tableFooterView() == tab->pageView()->getMoreCell();
  };
  auto footerIsEnd = [](const std::shared_ptr<NRHallListTab>& tab) {
    return tab->pageView()->timelineView()->tableFooterView() == tab->pageView()->loadFinishCell();
  };
  {
    // The short list has a scope of its own so that its tab is gone before the paged case starts.
    // Its two rows with no more to come must end in the list-end cell at once.
    NRGetHotTopicViewManager::setSharedManager(nullptr);
    enqueue("getHotTopic", CommandReply::answer(topicsAnswer({{"abc", 12}, {"春节回家", 34567}}, false)));
    auto tab = makeTab<NRHallHotTopicView>();
    ASSERT_TRUE(waitIdle(tab->pageView()));
    ASSERT_EQ(rows(tab), 2);
    EXPECT_FALSE(tab->pageView()->isHasMore());
    EXPECT_FALSE(footerIsGetMore(tab));
    EXPECT_TRUE(footerIsEnd(tab));
    tab->removeFromSuperview();
    hosted_.clear();
  }
  // Drops the two topics of the block above, which would otherwise spoil the count of 30.
  NRGetHotTopicViewManager::setSharedManager(nullptr);
  std::vector<std::pair<std::string, std::int32_t>> page1, page2;
  // The counts fall from 100 to 68 across both pages, so the topics arrive already in descending
  // order and all 33 names differ.
  for (int i = 0; i < 30; ++i) page1.emplace_back("话题" + std::to_string(i), 100 - i);
  for (int i = 30; i < 33; ++i) page2.emplace_back("话题" + std::to_string(i), 100 - i);
  // The block above has already sent this command, so the requests are counted from here.
  const auto asked = commandsNamed("getHotTopic").size();
  enqueue("getHotTopic", CommandReply::answer(topicsAnswer(page1, true)));
  auto tab = makeTab<NRHallHotTopicView>();
  ASSERT_TRUE(waitIdle(tab->pageView()));
  ASSERT_EQ(rows(tab), 30);
  EXPECT_TRUE(footerIsGetMore(tab));
  // Queued only after the first page has arrived, so the two replies cannot be mixed up. The 31
  // carries on after the thirty topics of page one.
  enqueue("getHotTopic", CommandReply::answer(topicsAnswer(page2, false, 31)));
  auto table = tab->pageView()->timelineView();
  // Content height less frame height is the very bottom, and 5 points more pull past the end,
  // which asks for the next page. With a content of 1500 in a frame of 700 the offset is 805. The
  // heights must be read after the first page is laid out.
  table->setContentOffset(pf::gfx::Point{0, table->contentSize().height - table->frame().size.height + 5}, false);
  ASSERT_TRUE(waitIdle(tab->pageView()));
  EXPECT_EQ(rows(tab), 33);
  // Exactly two: the first load and one next page. Staying past the end must not send a third.
  EXPECT_EQ(commandsNamed("getHotTopic").size(), asked + 2);
  EXPECT_FALSE(tab->pageView()->isHasMore());
  EXPECT_TRUE(footerIsEnd(tab));
}

// Runs each tab against each failure, 14 cases in all, since the empty page is left out for the
// messages tab. A case passes when the refresh ends, no rows are left and the tip has the right
// text.
TEST_F(HallTabsTest, ListFailuresEndTheRefreshWithATip) {
  struct Tab {
    const char* name;
    const char* command;
    // A function and not a finished tab, because building a tab starts its load and the replies
    // have to be queued before that.
    std::function<std::shared_ptr<NRHallListTab>()> make;
    bool emptyFirstPageTip;
  };
  const std::vector<Tab> tabs = {
      {"topics", "getHotTopic", [&] { return makeTab<NRHallHotTopicView>(); }, true},
      {"messages", "getHotDirectMsg", [&] { return makeTab<NRHallHotMsgView>(); }, false},
      {"hot users", "getHotUser", [&] { return makeTab<NRHallHotUserView>(); }, true},
      {"famous", "getFamousUser", [&] { return makeTab<NRHallFamousUserView>(); }, true},
      {"known", "knownUser", [&] { return makeTab<NRHallKnowUserView>(); }, true},
  };
  struct Failure {
    const char* name;
    // Called once for each queued reply, so every try gets a reply object of its own.
    std::function<CommandReply()> reply;
    const char* tipKey;
  };
  const std::vector<Failure> failures = {
      {"server error", [] { return CommandReply::answer(AnswerPacket().ret(-7)); }, "str_data_load_error"},
      {"network failure", [] { return CommandReply::dropped(); }, "str_net_error_retry"},
      {"empty first page", [] { return CommandReply::answer(AnswerPacket()); }, "str_no_new_message"},
  };
  for (const auto& tabCase : tabs) {
    for (const auto& failure : failures) {
      if (std::string(failure.name) == "empty first page" && !tabCase.emptyFirstPageTip) continue;
      SCOPED_TRACE(std::string(tabCase.name) + ": " + failure.name);
      // The managers are shared between cases, and a list left from another one would break the
      // check for zero rows.
      resetManagers();
      // A tip still held from the case before could have the expected text already and hide a
      // missing one.
      NRTipsView::releaseSharedInstance();
      // The transport tries a dropped command again: every try fails.
      for (int i = 0; i < 5; ++i) enqueue(tabCase.command, failure.reply());
      auto tab = tabCase.make();
      ASSERT_TRUE(waitIdle(tab->pageView()));
      EXPECT_EQ(rows(tab), 0);
      EXPECT_EQ(tipText(), text(failure.tipKey));
      // Only a lower bound, because a dropped command is sent again and the number of tries is not
      // what is tested.
      EXPECT_GE(commandCount(tabCase.command), 1u);
      tab->removeFromSuperview();
      hosted_.clear();
      tab.reset();
      {
        // Five replies were queued, and a case settled by the first leaves four. They would be
        // served to the next case of the same tab, which uses the same command. The lock is needed
        // because the server takes replies from this queue while the test runs.
        std::lock_guard<std::mutex> lock(scriptMutex_);
        replies_.clear();
      }
      advance(2);
    }
  }
}

// Message ids count down from the first argument: 500 to 471 on page one and 470 to 466 on page
// two. Row 34 is therefore 466 and row 3 is 497.
TEST_F(HallTabsTest, HotMessagesPageAndOpenThroughThePageController) {
  enqueue("getHotDirectMsg", CommandReply::answer(messagesAnswer(500, 30, true)));
  auto tab = makeTab<NRHallHotMsgView>();
  ASSERT_TRUE(waitIdle(tab->pageView()));
  ASSERT_EQ(rows(tab), 30);
  EXPECT_TRUE(tab->pageView()->isHasMore());
  // A full first page must not fetch the second by itself; that waits for the scroll below.
  auto first = commandsNamed("getHotDirectMsg");
  ASSERT_EQ(first.size(), 1u);

  // The end of the list asks for the next page, which is appended.
  enqueue("getHotDirectMsg", CommandReply::answer(messagesAnswer(470, 5, false)));
  auto table = tab->pageView()->timelineView();
  table->setContentOffset(pf::gfx::Point{0, table->contentSize().height - table->frame().size.height + 5}, false);
  ASSERT_TRUE(waitIdle(tab->pageView()));
  EXPECT_EQ(rows(tab), 35);
  EXPECT_FALSE(tab->pageView()->isHasMore());
  EXPECT_EQ(tab->pageAdapter()->itemIdAtIndexPath(IndexPath{0, 34}), "466");

  // A row opens its message, after the open web panel was told to close.
  int closes = 0;
  // The order is checked inside the observer, where the list of opened items must still be empty;
  // a count taken afterwards could not show which came first. The lambda refers to a local, so the
  // observer is removed straight after the tap.
  pf::core::NotificationCenter::defaultCenter().addObserver(
      this, NRBasePageViewAdapter::kCloseWebViewNotification, [&](const pf::core::Notification&) {
        EXPECT_TRUE(pages_->items.empty()) << "closed before the message opens";
        ++closes;
      });
  tab->pageAdapter()->didSelectRowAtIndexPath(3u);
  pf::core::NotificationCenter::defaultCenter().removeObserver(this);
  EXPECT_EQ(closes, 1);
  ASSERT_EQ(pages_->items.size(), 1u);
  // The delegate records items by their base type, so both the concrete class and the type value
  // are checked.
  auto tweet = std::dynamic_pointer_cast<NRClickTweeter>(pages_->items[0]);
  ASSERT_TRUE(tweet);
  EXPECT_EQ(tweet->type(), NRClickItemTypeTweeter);
  EXPECT_EQ(tweet->msgRecord()->msgId(), 497);
  // The adapter remembers the opened row by its id in text form.
  EXPECT_EQ(tab->pageAdapter()->selectedItemId(), "497");

  // Taps inside a row: a nickname, a picture, a video.
  auto record = tweet->msgRecord();
  // These call the tab's handlers directly, as no touch is needed. Each adds one item behind the
  // opened message at index 0, so they land at 1, 2 and 3.
  tab->nickClicked(record, std::nullopt, std::nullopt);
  tab->imageClicked(record, std::string("http://x/p.jpg"), nullptr);
  tab->videoImageClicked(record, std::string("http://x/v.mp4"));
  ASSERT_EQ(pages_->items.size(), 4u);
  EXPECT_EQ(pages_->items[1]->type(), NRClickItemTypeUserInfo);
  // No nickname or id was passed along, so the account has to come from the message itself.
  EXPECT_EQ(std::dynamic_pointer_cast<NRClickUserInfo>(pages_->items[1])->accountRecord(), record->account());
  EXPECT_EQ(pages_->items[2]->type(), NRClickItemTypePicture);
  EXPECT_EQ(pages_->items[3]->type(), NRClickItemTypeVideo);
}

// Both tabs report to the same pages_, and the hot users are never tapped, so the single item
// found further down comes from the famous list.
TEST_F(HallTabsTest, UserListsPageAsTheirManagersSay) {
  // Hot users: one page, no next page; a second refresh replaces the rows.
  enqueue("getHotUser", CommandReply::answer(usersAnswer("hotUserList", people(30))));
  auto hot = makeTab<NRHallHotUserView>();
  ASSERT_TRUE(waitIdle(hot->pageView()));
  EXPECT_EQ(rows(hot), 30);
  EXPECT_FALSE(hot->pageView()->isHasMore());
  enqueue("getHotUser", CommandReply::answer(usersAnswer("hotUserList", people(3, 40))));
  // The 3 new accounts must replace the old 30: appending would give 33 rows and leave user0 at
  // the top.
  hot->startRefresh();
  ASSERT_TRUE(waitIdle(hot->pageView()));
  EXPECT_EQ(rows(hot), 3);
  EXPECT_EQ(hot->pageAdapter()->itemIdAtIndexPath(IndexPath{0, 0}), "user40");
  EXPECT_DOUBLE_EQ(hot->pageAdapter()->getCellHeightWithIndex(2), 80);
  // Index 3 was a valid row before the refresh, so a height of 0 shows that heights follow the
  // current list.
  EXPECT_DOUBLE_EQ(hot->pageAdapter()->getCellHeightWithIndex(3), 0);

  // Famous users: page 2 without a next page appends and ends the list.
  enqueue("getFamousUser", CommandReply::answer(usersAnswer("userList", people(30), true)));
  auto famous = makeTab<NRHallFamousUserView>();
  ASSERT_TRUE(waitIdle(famous->pageView()));
  EXPECT_EQ(rows(famous), 30);
  EXPECT_TRUE(famous->pageView()->isHasMore());
  // Page two holds user30 to user33, which makes 34 rows. Row 31, tapped below, is thus the second
  // account of the appended page.
  enqueue("getFamousUser", CommandReply::answer(usersAnswer("userList", people(4, 30), false)));
  auto table = famous->pageView()->timelineView();
  table->setContentOffset(pf::gfx::Point{0, table->contentSize().height - table->frame().size.height + 5}, false);
  ASSERT_TRUE(waitIdle(famous->pageView()));
  EXPECT_EQ(rows(famous), 34);
  EXPECT_FALSE(famous->pageView()->isHasMore());
  // One request for each page, although the list stays scrolled past its end.
  EXPECT_EQ(commandCount("getFamousUser"), 2u);

  // A row opens the account's profile.
  famous->pageAdapter()->didSelectRowAtIndexPath(31u);
  ASSERT_EQ(pages_->items.size(), 1u);
  auto user = std::dynamic_pointer_cast<NRClickUserInfo>(pages_->items[0]);
  ASSERT_TRUE(user);
  EXPECT_EQ(user->accountRecord()->accountId(), "user31");
  EXPECT_EQ(famous->pageAdapter()->selectedItemId(), "user31");

  // The account row: nickname, id after it, follower line, badge.
  auto cell = std::dynamic_pointer_cast<NRFriendInfoCell>(cellAt(famous, 0));
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->accountId()->text(), "@user0");
  // The nickname starts at 80 and a gap of 12 follows it: a nickname 50 wide puts the id at 142.
  EXPECT_DOUBLE_EQ(cell->accountId()->frame().origin.x, 80 + cell->nickName()->frame().size.width + 12);
  EXPECT_FALSE(cell->fansInfo()->isHidden());
  EXPECT_FALSE(cell->vipIconView()->isHidden());
  // The second account has no badge, so the check on row 0 cannot pass merely because the icon is
  // never hidden.
  EXPECT_TRUE(std::dynamic_pointer_cast<NRFriendInfoCell>(cellAt(famous, 1))->vipIconView()->isHidden());
}

// Reasons are matched to accounts by index, and the bytes include values with no reason of their
// own as well as a missing one.
TEST_F(HallTabsTest, KnownUserRowsGiveTheirRelationReason) {
  AnswerPacket answer = usersAnswer("accList", people(9));
  // One byte short: the last row has none.
  answer.body().set("types", qor::Bytes{1, 2, 3, 4, 5, 6, 0, static_cast<std::uint8_t>(-3)});
  enqueue("knownUser", CommandReply::answer(answer));
  auto tab = makeTab<NRHallKnowUserView>();
  ASSERT_TRUE(waitIdle(tab->pageView()));
  ASSERT_EQ(rows(tab), 9);
  // In row order, 1, 2, 4, 5 and 6 have texts of their own. The bytes 3, 0 and 253 (the -3) and
  // the ninth row without a byte all fall back to the auto-match text.
  const std::vector<const char*> expected = {
      "str_hall_KnowUser_jolo",        "str_hall_KnowUser_have_same_friend", "str_hall_KnowUser_auto_match",
      "str_hall_KnowUser_have_same_group", "str_hall_KnowUser_in_one_city",  "str_hall_KnowUser_nearby",
      "str_hall_KnowUser_auto_match",  "str_hall_KnowUser_auto_match",       "str_hall_KnowUser_auto_match",
  };
  for (long row = 0; row < 9; ++row) {
    SCOPED_TRACE(row);
    auto cell = std::dynamic_pointer_cast<NRFriendInfoCell>(cellAt(tab, row));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->relation()->text(), text(expected[static_cast<std::size_t>(row)]));
  }
  // The list is one batch: no next page is offered.
  EXPECT_FALSE(tab->pageView()->isHasMore());
}

// The tabs for different channels work over one shared list, so what matters is which channel was
// asked for and that no rows of the other remain.
TEST_F(HallTabsTest, ChannelTabLoadsItsChannelAndNothingWithoutOne) {
  auto none = host(NRHallPindaoMsgView::initWithFrame(Rect(72, 251, 480, 753), 6, pages_, -1));
  EXPECT_EQ(none->channelID(), -1);
  // There is no load to wait for, so the test lets some time run and then checks that no request
  // was made.
  pumpFor(50);
  EXPECT_EQ(commandCount("getChannelMsgList"), 0u);
  none->removeFromSuperview();
  hosted_.clear();
  none.reset();

  enqueue("getChannelMsgList", CommandReply::answer(messagesAnswer(900, 30, true)));
  auto a = host(NRHallPindaoMsgView::initWithFrame(Rect(72, 251, 480, 753), 6, pages_, 41));
  ASSERT_TRUE(waitIdle(a->pageView()));
  EXPECT_EQ(rows(a), 30);
  // Channel B over the list that still holds A's messages: its refresh
  // empties the list and asks for B's first page.
  enqueue("getChannelMsgList", CommandReply::answer(messagesAnswer(700, 4, false)));
  // Built while the first tab is still alive, so it starts over a filled list, as when the user
  // changes channels.
  auto b = host(NRHallPindaoMsgView::initWithFrame(Rect(72, 251, 480, 753), 6, pages_, 42));
  a->removeFromSuperview();
  a.reset();
  b->startRefresh();
  ASSERT_TRUE(waitIdle(b->pageView()));
  // Four rows, not 34, and 700 at the top: none of the first channel's messages, which began at
  // 900, are left.
  EXPECT_EQ(rows(b), 4);
  EXPECT_EQ(b->pageAdapter()->itemIdAtIndexPath(IndexPath{0, 0}), "700");
  // Only the latest request is examined, since it is the one that must carry the new channel's id;
  // the total may be higher than two.
  const auto asked = commandsNamed("getChannelMsgList");
  ASSERT_GE(asked.size(), 2u);
  EXPECT_EQ(asked.back().body->int32("channelId"), 42);

  // A failed next page keeps the rows and shows the network tip.
  NRTipsView::releaseSharedInstance();
  for (int i = 0; i < 5; ++i) enqueue("getChannelMsgList", CommandReply::dropped());
  // The last answer said there was nothing more, and with that flag the pull past the end would
  // not ask for a page. It is switched on by hand to reach the failure.
  b->pageView()->setIsHasMore(true);
  auto table = b->pageView()->timelineView();
  table->setContentOffset(pf::gfx::Point{0, table->contentSize().height - table->frame().size.height + 5}, false);
  ASSERT_TRUE(waitIdle(b->pageView()));
  EXPECT_EQ(rows(b), 4);
  EXPECT_EQ(tipText(), text("str_net_error_retry"));
}

}  // namespace
}  // namespace discovery_ui_test
