// The mentions page against the loopback command server: the three tabs'
// lists as the server decodes them, tabs kept when switching, the switch
// that hides reposts without text (changed quietly and confirmed by the
// server), the tab strip for several widths, the side bar's re-tap, and
// pictures of the page.
#include "TimelineUiTestSupport.h"

#include "app_shell_ui/NRNaviBar.h"
#include "app_shell_ui/NRShellHooks.h"
#include "logic_facade/NRLogicService.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/gfx/ImageCodec.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"
#include "settings_diagnostics/PreferenceNames.h"
#include "settings_diagnostics/YLUserProfileManager.h"
#include "timeline_ui/NRAtMeHeadView.h"
#include "timeline_ui/NRAtMeHeadViewDelegate.h"
#include "timeline_ui/NRAtMeRootViewController.h"
#include "timeline_ui/NRBasePageViewAdapter.h"
#include "timeline_ui/TimelinePages.h"

namespace timeline_ui_test {
namespace {

using pf::gfx::Point;
using pf::gfx::Rect;

// Runs the page on a profile manager of its own, logged in as alice with the hiding switch off,
// and adds one command to the scripted server: the one that changes this switch.
class AtMePageTest : public TimelineUiFixture {
 protected:
  void SetUp() override {
    TimelineUiFixture::SetUp();
    // The swap comes before the switch is written, so the write lands in the test's own manager.
    // The replaced manager is kept for the tear-down.
    previousProfiles_ = YLUserProfileManager::setSharedInstance(YLUserProfileManager::create());
    YLUserProfileManager::sharedInstance()->switchProfileWithAccount("alice");
    setHiding(false);
    // Takes the place of the handler the base set-up installed. Commands other than this one still
    // go to answer(), so script() works as in the other tests.
    server_.setHandler([this](const CommandRecord& c) {
      if (c.functionName == "shieldNullRefer") {
        AnswerPacket a;
        if (shieldRet_ != 0) a.ret(shieldRet_);
        // Echoes the asked state: type 1 gives status 1, another type or a missing body gives 0. A
        // refusal carries the status too, so the page has to go by the ret code to tell the two
        // apart.
        a.body().set("status", static_cast<std::int8_t>(c.body ? c.body->int8("type").value_or(0) == 1 : 0));
        return CommandReply::answer(a);
      }
      return answer(c);
    });
  }
  // The unread provider is cleared because a test may have installed one that refers to its own
  // local variable. The base tear-down runs before the old profile manager returns, so the pages
  // are taken down while the test's manager is still the shared one.
  void TearDown() override {
    setHiding(false);
    NRShellHooks::setUnreadProvider(nullptr);
    TimelineUiFixture::TearDown();
    YLUserProfileManager::setSharedInstance(previousProfiles_);
  }
  static void setHiding(bool on) {
    YLUserProfileManager::sharedInstance()->setUserProfileValue(on ? 1 : 0, kYLKD_PAD_KEY_ShieldBlankRelay);
  }
  // The root page with the mentions entry chosen by a tap on the side bar.
  void startOnMentions(int orientation) {
    // The base set-up has reset the page factory, so the pages are registered again before the
    // root is built and the side bar is tapped.
    registerTimelinePages();
    startRoot(orientation);
    tapSideBar();
    advance(1);
    ASSERT_TRUE(atMe());
  }
  void tapSideBar(int pageType = kNRPageTypeMentions) {
    // The page's button (the mentions' tag 2): 50 by 58 at x 9 of the side bar.
    auto bar = major_->leftSideView()->navigationBar();
    // The button's height depends on the orientation, so it is asked for at each tap and the
    // helper also works after a turn.
    const double y = NRNaviBar::yOfButtonByType(pageType - 1, pf::ui::Application::sharedApplication().statusBarOrientation());
    // The point is the button's centre: 9 + 50 / 2 = 34 across and 58 / 2 = 29 below its top.
    // Converting to a null view gives window coordinates, which the injector takes.
    touches_->tap(bar->convertPointToView(Point{34, y + 29}, nullptr));
    settle();
  }
  // Null while there is no root page or left side, and also when the view held for the mentions
  // entry is of another class, so callers assert it once before they use it.
  std::shared_ptr<NRAtMeRootViewController> atMe() const {
    if (!major_ || !major_->leftSideView()) return nullptr;
    return std::dynamic_pointer_cast<NRAtMeRootViewController>(major_->leftSideView()->msgView(kNRPageTypeMentions));
  }
  // Sends a real touch to the middle of the button, so the strip's own tap path runs and not just
  // its delegate call. The mentions page must already exist.
  void tapTab(int tab) {
    auto button = atMe()->headView()->button(tab);
    touches_->tap(button->convertPointToView(Point{button->bounds().midX(), button->bounds().midY()}, nullptr));
    settle();
  }
  // The list requests of one message type, as the server decoded them.
  std::vector<CommandRecord> requestsOf(int msgType) const {
    std::vector<CommandRecord> out;
    // A request without a body is keyed as type 0 and one whose body lacks the field as -1, so
    // neither is counted under 2, 9 or 10.
    for (auto& c : listRequests())
      if (keyOf(c).msgType == msgType) out.push_back(c);
    return out;
  }
  // Counts from the start of the test, not from the call. To wait for one more request, take the
  // count before the action and pass that plus one.
  bool waitRequestsOf(int msgType, std::size_t n) {
    return pumpUntil([&] { return requestsOf(msgType).size() >= n; });
  }
  // Ids run downwards while the text counts upwards: from 300 with count 3 gives 300 by bob, 299
  // by carol and 298 by dave, with texts ending in 1, 2 and 3.
  std::vector<WireMessage> mentions(std::int64_t from, int count, const char* text) {
    std::vector<WireMessage> list;
    const char* authors[] = {"bob", "carol", "dave"};
    for (int i = 0; i < count; ++i) {
      WireMessage m;
      m.id = from - i;
      m.author = authors[i % 3];
      m.content = std::string("@alice ") + text + std::to_string(i + 1);
      list.push_back(m);
    }
    return list;
  }

  std::shared_ptr<YLUserProfileManager> previousProfiles_;
  // The code the server answers to the switch command: 0 accepts, anything else refuses. It is
  // read when the command arrives, so set it before sending.
  std::int32_t shieldRet_ = 0;
};

TEST_F(AtMePageTest, EachTabAsksForItsOwnListOnceAndIsKept) {
  // The three tabs ask for message types 2, 9 and 10. Each gets one scripted page with its own
  // number of rows, so a list filled from the wrong type shows in the row count.
  script({2, 0, 0, 0}, CommandReply::answer(pageOf(mentions(300, 3, "全部"))));
  script({9, 0, 0, 0}, CommandReply::answer(pageOf(mentions(200, 2, "收听"))));
  script({10, 0, 0, 0}, CommandReply::answer(pageOf(mentions(100, 1, "认证"))));
  startOnMentions(pf::ui::kOrientationPortrait);
  auto page = atMe();
  EXPECT_EQ(page->curAtMeType(), 0);
  ASSERT_TRUE(waitRows(page->list(0), 3));
  ASSERT_EQ(requestsOf(2).size(), 1u);
  EXPECT_EQ(requestsOf(2)[0].body->int8("subType").value_or(-1), 0);
  EXPECT_EQ(page->list(0)->pageType(), kNRPageTypeMentions);
  // A tab's list is not built before the tab is first shown.
  EXPECT_FALSE(page->list(1));
  advance(3);

  tapTab(1);
  EXPECT_EQ(page->curAtMeType(), 1);
  auto followed = page->list(1);
  ASSERT_TRUE(followed);
  ASSERT_TRUE(waitLoaded(followed, 2));
  EXPECT_EQ(page->headView()->currentTab(), 1);
  advance(3);
  tapTab(0);
  tapTab(1);
  EXPECT_EQ(page->list(1), followed) << "a tab's list is built once";
  EXPECT_EQ(page->curAtMeView(), followed);
  EXPECT_EQ(followed->superview(), page);
  EXPECT_FALSE(page->list(0)->superview()) << "the hidden tab's list is out of the view";
  tapTab(2);
  ASSERT_TRUE(waitRows(page->list(2), 1));
  // Gives a surplus request real time to reach the server; without it the counts below could pass
  // too early.
  pumpFor(100);
  EXPECT_EQ(requestsOf(2).size(), 1u);
  EXPECT_EQ(requestsOf(9).size(), 1u);
  EXPECT_EQ(requestsOf(10).size(), 1u);
  // The list fills what the 42 point strip leaves: a page 1004 high has a list 962 high starting
  // at 42.
  EXPECT_EQ(page->list(2)->frame(), Rect(0, 42, page->bounds().size.width, page->bounds().size.height - 42));
  // The strip stays on top of every list.
  EXPECT_EQ(page->subviews().back(), page->headView());
  // A tab number outside 0 to 2 changes nothing.
  page->ShowTheViewByType(3);
  page->HeadButtonDidClick(-1);
  EXPECT_EQ(page->curAtMeType(), 2);
}

TEST_F(AtMePageTest, RowsOpenTheirMessageMarkedAsFromMentions) {
  script({2, 0, 0, 0}, CommandReply::answer(pageOf(mentions(300, 2, "看这里"))));
  start(pf::ui::kOrientationPortrait);
  pages_ = std::make_shared<RecordingPagesDelegate>();
  // Built directly and not through the root page, so that the recording delegate is its host and
  // receives the tapped items.
  auto page = NRAtMeRootViewController::initWithFrame(Rect(68, 20, 480, 1004), kNRPageTypeMentions, pages_);
  window_->addSubview(page);
  // Waits for the end of the load and not just for the rows, as a tap on a list that is still
  // sliding would only stop it.
  ASSERT_TRUE(waitLoaded(page->list(0), 2));
  advance(3);
  auto table = page->list(0)->pageView()->timelineView();
  // Section 0, row 1: the second message, whose id is 300 - 1 = 299.
  auto cell = table->cellForRowAtIndexPath({0, 1});
  ASSERT_TRUE(cell);
  touches_->tap(cell->convertPointToView(Point{300, cell->bounds().size.height - 8}, nullptr));
  advance(1);
  ASSERT_EQ(pages_->items.size(), 1u);
  auto tweet = std::dynamic_pointer_cast<NRClickTweeter>(pages_->items[0]);
  ASSERT_TRUE(tweet);
  EXPECT_EQ(tweet->msgRecord()->msgId(), 299);
  EXPECT_TRUE(tweet->isFromAtMe());
  page->removeFromSuperview();
}

TEST_F(AtMePageTest, AQuietSwitchChangeReachesEveryKeptTabWhenItIsShown) {
  startOnMentions(pf::ui::kOrientationPortrait);
  auto page = atMe();
  ASSERT_TRUE(waitRequestsOf(2, 1));
  advance(3);
  tapTab(1);
  ASSERT_TRUE(waitRequestsOf(9, 1));
  advance(3);
  auto all = page->list(0);
  auto followed = page->list(1);
  EXPECT_EQ(all->msgTypeParam().msgSubType, 0);

  // The switch changes without a notification (another screen stored it).
  setHiding(true);
  // Showing a tab is what brings its key up to date. The first tab is updated here while the
  // second still has the old key, so a single mark for the whole page that the change was handled
  // would pass this step and fail the next.
  tapTab(0);
  EXPECT_EQ(page->list(0), all) << "the list is kept, its key changes";
  EXPECT_EQ(all->msgTypeParam().msgSubType, NRAtMeRootViewController::kHidingSubType);
  tapTab(1);
  EXPECT_EQ(page->list(1), followed);
  EXPECT_EQ(followed->msgTypeParam().msgSubType, NRAtMeRootViewController::kHidingSubType)
      << "a second kept tab follows the switch too";
  tapTab(2);
  EXPECT_EQ(page->list(2)->msgTypeParam().msgSubType, NRAtMeRootViewController::kHidingSubType);
  // This tab is first built with the switch on, so its request must carry the hiding subtype,
  // which is 5 on the wire. A missing field reads as -1 and does not match.
  ASSERT_TRUE(pumpUntil([&] {
    for (auto& c : requestsOf(10))
      if (c.body->int8("subType").value_or(-1) == 5) return true;
    return false;
  }));
  // And back.
  setHiding(false);
  tapTab(0);
  EXPECT_EQ(all->msgTypeParam().msgSubType, 0);
}

TEST_F(AtMePageTest, AConfirmedSwitchChangeRebuildsTheShownTabOnly) {
  startOnMentions(pf::ui::kOrientationPortrait);
  auto page = atMe();
  ASSERT_TRUE(waitRequestsOf(2, 1));
  advance(3);
  tapTab(1);
  ASSERT_TRUE(waitRequestsOf(9, 1));
  advance(3);
  auto followed = page->list(1);

  // Refused by the server: nothing changes.
  shieldRet_ = -6;
  NRLogicService::shareService()->shieldNullReferWithType(1);
  ASSERT_TRUE(pumpUntil([&] {
    for (auto& c : server_.commands())
      if (c.functionName == "shieldNullRefer") return true;
    return false;
  }));
  // A refusal has no visible effect to wait for. The loop runs on for a while after the server has
  // the command, so that the reply can reach the page before it is checked.
  pumpFor(200);
  EXPECT_EQ(page->list(1), followed);
  EXPECT_TRUE(page->list(0));

  // Accepted: every list goes, the shown tab comes back with the new key.
  shieldRet_ = 0;
  // Taken before the command is sent, so the rebuilt list's request can be told from the earlier
  // one of the same type.
  const std::size_t before = requestsOf(9).size();
  NRLogicService::shareService()->shieldNullReferWithType(1);
  // Comparing addresses is sound because followed still holds the old list, so a new one cannot be
  // given the same address.
  ASSERT_TRUE(pumpUntil([&] { return page->list(1) && page->list(1) != followed; }));
  EXPECT_FALSE(page->list(0));
  EXPECT_EQ(page->curAtMeType(), 1);
  EXPECT_EQ(page->list(1)->msgTypeParam().msgSubType, NRAtMeRootViewController::kHidingSubType);
  ASSERT_TRUE(waitRequestsOf(9, before + 1));
  EXPECT_EQ(requestsOf(9).back().body->int8("subType").value_or(-1), 5);
  advance(3);
  // The first tab's list was dropped above, so this tap builds a new one, which takes the new key
  // from the start.
  tapTab(0);
  EXPECT_EQ(page->list(0)->msgTypeParam().msgSubType, NRAtMeRootViewController::kHidingSubType);

  // A notice of the state already applied, or without user info, changes nothing.
  auto shown = page->list(0);
  pf::core::Dictionary info;
  // Status 1 with ret 0 is the change accepted above, so the page already has this state.
  info[kKeyOfShieldNullReferResultStatus] = pf::core::Value(std::int64_t{1});
  info[kKeyOfShieldNullReferResultRet] = pf::core::Value(std::int64_t{0});
  pf::core::NotificationCenter::defaultCenter().post(kNotificationOfShieldNullReferFinishToInformUI, {},
                                                     pf::core::Value(info));
  pf::core::NotificationCenter::defaultCenter().post(kNotificationOfShieldNullReferFinishToInformUI);
  EXPECT_EQ(page->list(0), shown);
  // An applied change drops the hidden tab's list, as seen above. Both lists still being there
  // shows that neither notice led to a rebuild.
  EXPECT_TRUE(page->list(1));
}

// Keeps the tab numbers the strip reports, in order, so that missing and surplus reports both
// show.
class StripRecorder : public NRAtMeHeadViewDelegate {
 public:
  void HeadButtonDidClick(int tab) override { tabs.push_back(tab); }
  std::vector<int> tabs;
};

TEST_F(AtMePageTest, TheStripCentresItsButtonsOnA480PointBand) {
  struct Case {
    double width;
    double firstX;
  };
  // The first button starts at half of what the width exceeds 480, rounded down and not below 0:
  // 700 gives 110, 1017 gives 268 from 268.5, and 400 gives 0. The three widths, 161 + 160 + 159,
  // fill the 480 points without a gap.
  for (const Case& c : {Case{700, 110}, Case{400, 0}, Case{480, 0}, Case{544, 32}, Case{1017, 268}}) {
    SCOPED_TRACE(c.width);
    auto strip = NRAtMeHeadView::initWithFrame(Rect(0, 0, c.width, 42));
    EXPECT_EQ(strip->button(0)->frame(), Rect(c.firstX, 4, 161, 37));
    EXPECT_EQ(strip->button(1)->frame(), Rect(c.firstX + 161, 4, 160, 37));
    EXPECT_EQ(strip->button(2)->frame(), Rect(c.firstX + 321, 4, 159, 37));
    EXPECT_EQ(strip->bottomLine()->frame(), Rect(0, 41, c.width, 1));
  }
  auto strip = NRAtMeHeadView::initWithFrame(Rect(0, 0, 480, 42));
  auto recorder = std::make_shared<StripRecorder>();
  strip->setDelegate(recorder);
  const char* titles[] = {"全部", "收听的人", "认证用户"};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(strip->button(i)->currentTitle(), titles[i]);
  // A new strip starts on its first tab; the current tab's title is black and the others are grey.
  EXPECT_EQ(strip->button(0)->titleColorForState(pf::ui::kControlStateNormal), pf::gfx::Color::black());
  // Calls the third button's action directly, with no window to tap in.
  strip->btnActionShowVip();
  EXPECT_EQ(strip->button(2)->titleColorForState(pf::ui::kControlStateNormal), pf::gfx::Color::black());
  EXPECT_EQ(strip->button(0)->titleColorForState(pf::ui::kControlStateNormal), pf::gfx::Color::rgb255(111, 111, 111));
  EXPECT_EQ(strip->button(2)->backgroundImageForState(pf::ui::kControlStateNormal),
            pf::gfx::imageNamed("button_right_sel.png"));
  EXPECT_EQ(strip->button(0)->backgroundImageForState(pf::ui::kControlStateNormal),
            pf::gfx::imageNamed("button_left.png"));
  strip->switchTabByIndex(1);  // only 0 does anything
  EXPECT_EQ(strip->currentTab(), 2);
  strip->switchTabByIndex(0);
  EXPECT_EQ(strip->currentTab(), 0);
  // Both real changes are reported, the one made through switchTabByIndex(0) included. The ignored
  // index 1 leaves no entry.
  EXPECT_EQ(recorder->tabs, (std::vector<int>{2, 0}));
}

TEST_F(AtMePageTest, TheSideBarsReTapReturnsToTheFirstTabOnlyWithUnreadMentions) {
  int unread = 0;
  // Holds the local by reference, so setting unread later changes what the next query returns
  // without installing a new provider.
  NRShellHooks::setUnreadProvider([&unread](const pf::core::Value&) {
    NRUnreadCounts counts;
    counts.unreadAtme = unread;
    return counts;
  });
  startOnMentions(pf::ui::kOrientationPortrait);
  auto page = atMe();
  ASSERT_TRUE(waitRequestsOf(2, 1));
  advance(3);
  tapTab(2);
  ASSERT_TRUE(waitRequestsOf(10, 1));
  // Lets the first load end, so that the second request counted below comes from the re-tap.
  ASSERT_TRUE(pumpUntil([&] { return !page->list(2)->pageView()->isRefresh(); }));
  advance(3);

  // Without unread mentions the shown tab is refreshed.
  tapSideBar();
  EXPECT_EQ(page->curAtMeType(), 2);
  ASSERT_TRUE(waitRequestsOf(10, 2));
  ASSERT_TRUE(pumpUntil([&] { return !page->list(2)->pageView()->isRefresh(); }));
  advance(3);

  // With unread mentions the page returns to all mentions and refreshes them.
  unread = 4;
  const std::size_t before = requestsOf(2).size();
  tapSideBar();
  EXPECT_EQ(page->curAtMeType(), 0);
  EXPECT_EQ(page->headView()->currentTab(), 0);
  ASSERT_TRUE(waitRequestsOf(2, before + 1));
  EXPECT_EQ(requestsOf(2).back().body->int8("navigation").value_or(-1), 0);
}

// A tab whose list could not be had (the service away) loads whenever it is
// shown again, not only at a pull: its tab tapped again, another tab and
// back, the page opened again from the side bar, a turn.
TEST_F(AtMePageTest, AFailedTabAsksAgainWhenShownAgain) {
  // Five refusals: one for the first showing and one for each of the four cases below. With fewer,
  // the server would fall back to an empty page, which is a success, and the wait for a failed
  // load would not be met.
  for (int i = 0; i < 5; ++i) script({9, 0, 0, 0}, CommandReply::answer(AnswerPacket().ret(-7)));
  startOnMentions(pf::ui::kOrientationPortrait);
  auto page = atMe();
  ASSERT_TRUE(waitRequestsOf(2, 1));
  advance(3);
  tapTab(1);
  ASSERT_TRUE(waitRequestsOf(9, 1));
  auto followed = page->list(1);
  ASSERT_TRUE(pumpUntil([&] { return followed->pageView()->isRefreshFail() && !followed->pageView()->isRefresh(); }));
  advance(3);

  struct Shown {
    const char* name;
    std::function<void()> show;
  };
  const std::vector<Shown> cases = {
      {"its tab tapped again", [&] { tapTab(1); }},
      {"another tab and back", [&] { tapTab(0); advance(1); tapTab(1); }},
      {"the page opened again", [&] { tapSideBar(kNRPageTypeHome); advance(1); tapSideBar(); }},
      {"a turn", [&] { ASSERT_TRUE(pf::ui::ViewController::rotateToInterfaceOrientation(pf::ui::kOrientationLandscapeLeft, 0)); }},
  };
  std::size_t asked = requestsOf(9).size();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.show();
    // The new request is awaited before the failure flags, since those may still stand from the
    // load before.
    ASSERT_TRUE(waitRequestsOf(9, asked + 1)) << "the failed list is asked again";
    ASSERT_TRUE(pumpUntil([&] { return followed->pageView()->isRefreshFail() && !followed->pageView()->isRefresh(); }));
    // Counted afresh and not just raised by one, so that an extra request made by one case is not
    // credited to the next.
    asked = requestsOf(9).size();
    advance(3);
  }
  EXPECT_EQ(page->curAtMeType(), 1);
  EXPECT_EQ(page->list(1), followed);

  // The service back: the tab tapped again lists its mentions.
  script({9, 0, 0, 0}, CommandReply::answer(pageOf(mentions(200, 2, "收听"))));
  // The last case left the window in landscape, so this turn shows the tab again and makes it ask.
  // The good page has to be queued before it.
  ASSERT_TRUE(pf::ui::ViewController::rotateToInterfaceOrientation(pf::ui::kOrientationPortrait, 0));
  ASSERT_TRUE(waitRequestsOf(9, asked + 1));
  ASSERT_TRUE(waitLoaded(followed, 2));
  EXPECT_FALSE(followed->pageView()->isRefreshFail());
  advance(3);
  // A loaded tab tapped again asks nothing.
  asked = requestsOf(9).size();
  // Covers both ways of showing a loaded tab again: tapping it while it is current, and leaving it
  // and coming back.
  tapTab(1);
  tapTab(0);
  tapTab(1);
  pumpFor(100);
  EXPECT_EQ(requestsOf(9).size(), asked);
}

// The colour of a window pixel in a written picture.
TEST_F(AtMePageTest, PicturesOfThePageInBothOrientations) {
  // Each pass builds its own root page and window, and takes them down at its end.
  for (int orientation : {pf::ui::kOrientationPortrait, pf::ui::kOrientationLandscapeLeft}) {
    SCOPED_TRACE(orientation);
    std::vector<WireMessage> list;
    WireMessage text;
    text.id = 700;
    text.author = "bob";
    text.content = "@alice 周末一起去爬山吧？天气预报说是晴天/微笑";
    list.push_back(text);
    WireMessage picture;
    picture.id = 690;
    picture.author = "carol";
    picture.content = "@alice 看看我拍的晚霞，是不是很美";
    picture.imageUrls = {pictureUrl("/pic/690")};
    list.push_back(picture);
    WireMessage repost;
    repost.id = 680;
    repost.author = "dave";
    // A repost names its original by rootId. The original travels in the list of referred messages
    // and not in the page itself, so three rows are expected and not four.
    repost.type = 2;
    repost.rootId = 670;
    repost.content = "@alice 这个你一定喜欢";
    WireMessage original;
    original.id = 670;
    original.author = "bob";
    original.content = "新开的书店，环境很安静 #读书#";
    original.imageUrls = {pictureUrl("/pic/670")};
    list.push_back(repost);
    // Queued in each pass, because one request uses the scripted page up.
    script({2, 0, 0, 0}, CommandReply::answer(pageOf(list, {original})));
    startOnMentions(orientation);
    auto page = atMe();
    ASSERT_TRUE(waitRows(page->list(0), 3));
    ASSERT_TRUE(pumpUntil([&] { return !page->list(0)->pageView()->isRefresh(); }));
    // The record of picture requests is not emptied between the passes, so in the second one this
    // count would already be met and prove nothing.
    if (orientation == pf::ui::kOrientationPortrait) {
      ASSERT_TRUE(pumpUntil([&] { return pictureRequestCount("/pic/") >= 2; }));
    }
    // Real time for the picture replies to arrive, then virtual time for running animations to
    // end, so that the written picture shows a page at rest.
    pumpFor(300);
    advance(3);
    const std::string name =
        std::string("atme_") + (pf::ui::isPortrait(orientation) ? "portrait" : "landscape") + ".png";
    writeWindow(name);
    auto png = pf::gfx::decodeImageFile(artefact(name));
    ASSERT_TRUE(png);
    // The current tab's background is darker than the others'; the strip lies
    // over the first row.
    auto strip = page->headView();
    const Rect first = strip->button(0)->convertRectToView(strip->button(0)->bounds(), nullptr);
    const Rect second = strip->button(1)->convertRectToView(strip->button(1)->bounds(), nullptr);
    // Window points serve directly as pixel positions. The sample lies 20 points in from the
    // button's left edge and 10 below its middle, and at the same place in both buttons, so the
    // two backgrounds are compared like for like.
    const pf::gfx::Color current = pixelOf(*png, {first.origin.x + 20, first.midY() + 10});
    const pf::gfx::Color other = pixelOf(*png, {second.origin.x + 20, second.midY() + 10});
    // The margin of 0.02 is about five steps of an 8-bit channel, so rounding alone cannot pass
    // for a darker background.
    EXPECT_LT(current.r, other.r - 0.02);
    const Rect list0 = page->list(0)->convertRectToView(page->list(0)->bounds(), nullptr);
    EXPECT_EQ(list0.origin.y, strip->convertRectToView(strip->bounds(), nullptr).maxY());

    // The tear-down clears just the last root, so each pass releases its own in a similar order:
    // the members first, then the window's root controller, then the objects. The touch injector
    // goes too, as it was made for this window.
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
