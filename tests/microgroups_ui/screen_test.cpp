// The micro-group screen opened from the root page's micro-group button: its
// geometry in both orientations, page switches and refreshes, the mentioned
// page fetched only when first shown, the mention badge following the
// poller, and the close button.
#include "MicroGroupsUiTestSupport.h"
#include "app_shell/NRNavigationButton.h"
#include "app_shell/NRUnReadView.h"
#include "microgroups/NRWQNewMsgController.h"
#include "microgroups_ui/NRMicroGroupLabelWallView.h"
#include "microgroups_ui/NRMicroGroupLabelWallViewController.h"
#include "microgroups_ui/NRMicroGroupMentionedContainerView.h"
#include "microgroups_ui/NRMicroGroupMentionedViewController.h"
#include "microgroups_ui/NRMicroGroupMyGroupsView.h"
#include "microgroups_ui/NRMicroGroupRootViewController.h"
#include "microgroups_ui/NRMicroGroupSimpleInfoView.h"
#include "microgroups_ui/NRMicroGroupSimpleInfoViewController.h"
#include "microgroups_ui/NRMicroGroupsUi.h"
#include "microgroups_ui/NRMicroGroupTimelineViewController.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/UiTypes.h"
#include "pf/ui/ViewController.h"

namespace mgui_test {
namespace {

// Reads one pixel of a decoded window picture. The point's fractions are cut off and its units are
// taken as pixels one to one, so positions taken from views can be passed in directly.
pf::gfx::Color pixelOfScreen(const pf::gfx::Image& image, pf::gfx::Point p) {
  const int x = static_cast<int>(p.x), y = static_cast<int>(p.y);
  // A point outside the picture gives the clear colour instead of indexing beyond the pixel
  // buffer.
  if (x < 0 || y < 0 || x >= image.pixelWidth() || y >= image.pixelHeight()) return pf::gfx::Color::clear();
  // Pixels lie row after row, so the index is y times the width plus x. The stored values are
  // premultiplied and must be converted before their components are compared.
  return pf::gfx::Color::fromPremultipliedARGB(image.pixels()[static_cast<std::size_t>(y * image.pixelWidth() + x)]);
}

// Adds the way into the micro-group screen and short paths from its controller down to the views
// under test. The root page, navigation, touches and scripted answers come from the base fixture.
class ScreenTest : public MicroGroupsUiFixture {
 protected:
  // Opens the screen through the root page's button, with the group list and the first group's
  // messages already scripted. Gives null when the top controller is of another type, so callers
  // assert the result before using it.
  std::shared_ptr<NRMicroGroupRootViewController> open(int orientation) {
    startRoot(orientation);
    registerMicroGroupsUi();
    // Both answers have to be in place before the click, because opening the screen sends the
    // requests they belong to.
    enqueue("getWQList", CommandReply::answer(groupListAnswer({{1, "周末爬山群", 0}, {2, "读书会", 1}, {3, "摄影爱好者", 0}})));
    scriptList(1, 0, CommandReply::answer(groupPage(groupMessages(130, 8), 0)));
    major_->onMyMicroGroupClicked();
    advance(1);
    settle();
    auto screen = std::dynamic_pointer_cast<NRMicroGroupRootViewController>(nav_->topViewController());
    // The wait needs a screen, since wall() follows its pointer without a check. When it ends the
    // group list has arrived, so a test starts with no wall refresh under way.
    if (screen) pumpUntil([&] { return !wall(screen)->waitToRefreshView(); });
    return screen;
  }
  // Looks only at a page that already exists and creates none. The result is null when page 0 is
  // absent or has another type.
  static std::shared_ptr<NRMicroGroupMyGroupsView> groupsPage(const std::shared_ptr<NRMicroGroupRootViewController>& s) {
    return std::dynamic_pointer_cast<NRMicroGroupMyGroupsView>(s->leftSideView()->existingPrimaryView(0));
  }
  // Needs the groups page to exist, as neither step of the chain is checked for null.
  static std::shared_ptr<NRMicroGroupLabelWallView> wall(const std::shared_ptr<NRMicroGroupRootViewController>& s) {
    return groupsPage(s)->wallController()->labelWallView();
  }
  // Taps the middle of the view through the touch path rather than calling its handler, so a view
  // that touches cannot reach fails the test. The midpoint is in the view's own coordinates and is
  // converted before the tap.
  void tapView(const std::shared_ptr<pf::ui::View>& v) {
    touches_->tap(v->convertPointToView({v->bounds().size.width / 2, v->bounds().size.height / 2}, nullptr));
    settle();
  }
  // Gives the text of the badge on the mentioned button, or nothing when no badge shows.
  std::optional<std::string> badge(const std::shared_ptr<NRMicroGroupRootViewController>& s) {
    auto button = s->leftSideView()->navigationBar()->navButton(1);
    auto view = button->unReadView();
    // The button can still hold its unread view after that view was taken off it, so a badge
    // counts as shown only while the button is its superview.
    if (!view || view->superview().get() != button.get()) return std::nullopt;
    return view->unReadNum()->text();
  }
};

TEST_F(ScreenTest, OpensFromTheRootPageWithItsGeometryInBothOrientations) {
  struct Case {
    int orientation;
    double w, h;
  };
  // The orientations run one after the other, each on a freshly set up fixture with its own screen
  // size.
  for (const Case& c : {Case{1, 768, 1004}, Case{3, 1024, 748}}) {
    auto screen = open(c.orientation);
    ASSERT_TRUE(screen) << c.orientation;
    auto left = screen->leftSideView();
    auto bar = left->navigationBar();
    struct Row {
      const char* what;
      pf::gfx::Rect actual, expected;
    };
    // The expected positions hang on the screen size. With a height of 1004 the refresh button
    // sits at 930, with 748 at 674; with a width of 768 the close button sits at 715, with 1024 at
    // 971. The bar's 64 and the main area's 488 add up to the column's 552.
    const std::vector<Row> rows = {
        {"column", left->frame(), {0, 0, 552, c.h}},
        {"bar", bar->frame(), {0, 0, 64, c.h}},
        {"group button", bar->navButton(0)->frame(), {9, 40, 50, 58}},
        {"@-me button", bar->navButton(1)->frame(), {9, 134, 50, 58}},
        {"refresh", bar->refreshButton()->frame(), {9, c.h - 74, 50, 58}},
        {"selection", bar->buttonGroundView()->frame(), {9, 40, 50, 58}},
        {"main area", left->leftMainView()->frame(), {64, 0, 488, c.h}},
        {"page", left->currentMsgView()->frame(), {4, 0, 480, c.h}},
        {"close", screen->closeButton()->frame(), {c.w - 53, 0, 53, 53}},
    };
    for (const auto& r : rows) EXPECT_EQ(r.actual, r.expected) << r.what << " in " << c.orientation;
    EXPECT_EQ(screen->closeButton()->tag(), 800);
    // The timeline must be idle before the window is drawn, or the samples below could catch the
    // list while it is still loading.
    ASSERT_TRUE(waitIdle(groupsPage(screen)->timelineController()->timelineView()));
    advance(2);
    pumpFor(50);
    // Each orientation has its own picture name, so the second run does not overwrite the first.
    const std::string png = c.orientation == 1 ? "microgroup_screen_portrait.png" : "microgroup_screen_landscape.png";
    writeWindow(png);
    // Pixel samples: the chosen label is blue, the post button orange, the
    // background beside the column dark, the list white.
    auto picture = pf::gfx::decodeImageFile(artefact(png));
    ASSERT_TRUE(picture);
    // Despite its name this takes the middle across the view but a height 6 above its bottom edge.
    const auto centre = [](const std::shared_ptr<pf::ui::View>& v) {
      return v->convertPointToView({v->bounds().size.width / 2, v->bounds().size.height - 6}, nullptr);
    };
    const auto label = pixelOfScreen(*picture, centre(wall(screen)->items()[0]));
    EXPECT_GT(label.b, label.r + 0.3) << png;
    const auto post = pixelOfScreen(*picture, centre(groupsPage(screen)->infoController()->infoView()->postButton()));
    EXPECT_GT(post.r, 0.8) << png;
    EXPECT_LT(post.b, 0.4) << png;
    // This lies at x 668 in portrait and 924 in landscape, both to the right of the 552 wide
    // column.
    const auto beside = pixelOfScreen(*picture, {c.w - 100, c.h / 2});
    EXPECT_LT(beside.r + beside.g + beside.b, 0.6) << png;
    // The page spans x 68 to 548, being 4 into a main area that starts at 64, so 538 falls just
    // inside its right edge.
    const auto list = pixelOfScreen(*picture, {538, c.h - 15});
    EXPECT_GT(list.r + list.g + list.b, 2.8) << png;
    // Close pops the screen.
    tapView(screen->closeButton());
    advance(1);
    settle();
    EXPECT_EQ(nav_->topViewController(), major_) << c.orientation;
    // The test still holds the controller here, so this shows that closing lets go of the column
    // itself, not merely that the controller died.
    EXPECT_FALSE(screen->leftSideView());
    // Gives the next orientation a fresh fixture. SetUp must follow each manual TearDown, because
    // the framework runs one more TearDown after the test body.
    TearDown();
    SetUp();
  }
}

// The close button keeps to the top right corner through turns of the open
// screen, whichever orientation it was opened in.
TEST_F(ScreenTest, CloseButtonFollowsTheCornerThroughTurns) {
  for (const int first : {pf::ui::kOrientationPortrait, pf::ui::kOrientationLandscapeLeft}) {
    SCOPED_TRACE(first);
    auto screen = open(first);
    ASSERT_TRUE(screen);
    const int second = pf::ui::isPortrait(first) ? pf::ui::kOrientationLandscapeLeft : pf::ui::kOrientationPortrait;
    // Turns away and then back, so that both directions are checked from either starting
    // orientation.
    for (const int turn : {second, first}) {
      ASSERT_TRUE(pf::ui::ViewController::rotateToInterfaceOrientation(turn));
      advance(1);
      settle();
      const double width = pf::ui::isPortrait(turn) ? 768 : 1024;
      EXPECT_EQ(screen->view()->bounds().size.width, width) << turn;
      EXPECT_EQ(screen->closeButton()->frame(), pf::gfx::Rect(width - 53, 0, 53, 53)) << turn;
      // The frame above is relative to the parent. Converting the bounds out of the view tree also
      // catches a parent that is shifted or has the wrong width.
      const auto corner = screen->closeButton()->convertRectToView(screen->closeButton()->bounds(), nullptr);
      EXPECT_EQ(corner.maxX(), width) << turn;
    }
    TearDown();
    SetUp();
  }
}

// Through turns the side bar keeps the column's height and its refresh button
// stays on it, taking taps: a bar left shorter than the column after a turn
// drew the button below its own edge, where no tap reached it.
TEST_F(ScreenTest, TheSideBarAndItsRefreshButtonFollowTurns) {
  for (const int first : {pf::ui::kOrientationPortrait, pf::ui::kOrientationLandscapeLeft}) {
    SCOPED_TRACE(first);
    auto screen = open(first);
    ASSERT_TRUE(screen);
    auto left = screen->leftSideView();
    auto bar = left->navigationBar();
    const int second = pf::ui::isPortrait(first) ? pf::ui::kOrientationLandscapeLeft : pf::ui::kOrientationPortrait;
    // Three turns make the column both shrink and grow from either start: opened in portrait the
    // heights run 748, 1004, 748, and opened in landscape 1004, 748, 1004.
    for (const int turn : {second, first, second}) {
      ASSERT_TRUE(pf::ui::ViewController::rotateToInterfaceOrientation(turn));
      advance(1);
      settle();
      const double h = pf::ui::isPortrait(turn) ? 1004 : 748;
      EXPECT_EQ(left->frame(), pf::gfx::Rect(0, 0, 552, h)) << turn;
      // This and the next check are assertions because the tap below relies on the button lying
      // inside the bar.
      ASSERT_EQ(bar->frame(), pf::gfx::Rect(0, 0, 64, h)) << turn;
      ASSERT_EQ(bar->refreshButton()->frame(), pf::gfx::Rect(9, h - 74, 50, 58)) << turn;
      EXPECT_EQ(left->leftMainView()->frame(), pf::gfx::Rect(64, 0, 488, h)) << turn;
      EXPECT_EQ(left->currentMsgView()->frame(), pf::gfx::Rect(4, 0, 480, h)) << turn;
      enqueue("getWQList", CommandReply::answer(groupListAnswer({{1, "周末爬山群", 0}, {2, "读书会", 1}})));
      // The count is taken before the tap, so the wait accepts exactly one new request for this
      // turn and not those of earlier turns.
      const auto before = commandsNamed("getWQList").size();
      tapView(bar->refreshButton());
      EXPECT_TRUE(pumpUntil([&] { return commandsNamed("getWQList").size() == before + 1; })) << turn;
      // Lets the wall finish its refresh before the next turn, so that the next tap does not meet
      // one still running.
      pumpUntil([&] { return !wall(screen)->waitToRefreshView(); });
    }
    TearDown();
    SetUp();
  }
}

TEST_F(ScreenTest, PagesSwitchRefreshAndTheMentionedListIsFetchedOnlyWhenShown) {
  auto screen = open(3);
  ASSERT_TRUE(screen);
  auto left = screen->leftSideView();
  auto bar = left->navigationBar();
  // Message list requests share one command name, so the mentioned page's are told apart by a
  // msgType of 2. Other lists do not change the count.
  const auto mentionedRequests = [&] {
    std::size_t n = 0;
    for (auto& c : commandsNamed("getWQMsgList")) n += c.body->int8("msgType") == 2 ? 1 : 0;
    return n;
  };
  EXPECT_EQ(mentionedRequests(), 0u);
  // The page's view is not built before its first showing, which is why no request could have come
  // from it.
  EXPECT_FALSE(left->existingPrimaryView(1));
  // Scripted ahead of the tap, because showing the page for the first time sends the request.
  scriptList(0, 2, CommandReply::answer(groupPage(groupMessages(90, 5), 0)));
  tapView(bar->navButton(1));
  auto mentioned = std::dynamic_pointer_cast<NRMicroGroupMentionedContainerView>(left->currentMsgView());
  ASSERT_TRUE(mentioned);
  ASSERT_TRUE(waitIdle(mentioned->mentionedViewController()->mentionedView()));
  EXPECT_EQ(mentionedRequests(), 1u);
  // The selection moves over time, so the clock goes on before its frame is compared with the
  // button's.
  advance(0.5);
  EXPECT_EQ(bar->buttonGroundView()->frame(), bar->navButton(1)->frame());
  advance(2);
  pumpFor(50);
  writeWindow("microgroup_mentioned_landscape.png");
  // A re-tap refreshes the shown page; the selection stays.
  tapView(bar->navButton(1));
  ASSERT_TRUE(pumpUntil([&] { return mentionedRequests() == 2; }));
  ASSERT_TRUE(waitIdle(mentioned->mentionedViewController()->mentionedView()));
  // Back to the groups page: kept, not refreshed; the mentioned page too.
  const auto wallRequests = commandsNamed("getWQList").size();
  tapView(bar->navButton(0));
  EXPECT_EQ(left->currentMsgView(), groupsPage(screen));
  // A check that nothing was sent needs some time in which an unwanted request could appear.
  pumpFor(50);
  EXPECT_EQ(commandsNamed("getWQList").size(), wallRequests);
  // The refresh button refreshes the shown page (the wall asks for its list).
  enqueue("getWQList", CommandReply::answer(groupListAnswer({{1, "周末爬山群", 0}})));
  tapView(bar->refreshButton());
  ASSERT_TRUE(pumpUntil([&] { return commandsNamed("getWQList").size() == wallRequests + 1; }));
  // Still 2, so the refresh button reached the shown groups page and left the hidden mentioned
  // page alone.
  EXPECT_EQ(mentionedRequests(), 2u);
  EXPECT_EQ(bar->currentSelect(), 3);
}

// Pages whose load failed (the service away) load when shown again from the
// side bar: the groups' wall when 微群 is tapped after 提及, and 提及's list
// when it is tapped after 微群.
TEST_F(ScreenTest, PagesWhoseLoadFailedLoadWhenShownAgain) {
  // The steps of open() are written out here because open() scripts good answers, while this test
  // needs the first load to fail.
  startRoot(pf::ui::kOrientationPortrait);
  registerMicroGroupsUi();
  // Several refusals are queued so that repeated requests made before the wall reports failure are
  // refused as well. What remains of them is cleared further down.
  for (int i = 0; i < 5; ++i) enqueue("getWQList", CommandReply::answer(AnswerPacket().ret(-7)));
  major_->onMyMicroGroupClicked();
  advance(1);
  settle();
  auto screen = std::dynamic_pointer_cast<NRMicroGroupRootViewController>(nav_->topViewController());
  ASSERT_TRUE(screen);
  // This is the wall's controller and hides the fixture's helper of the same name, which gives the
  // view.
  auto wall = groupsPage(screen)->wallController();
  ASSERT_TRUE(pumpUntil([&] { return wall->loadFailed(); }));
  EXPECT_TRUE(wall->groupNameList().empty());
  // Read after the failure is reported, so any requests made up to then are part of the base for
  // the later comparison.
  const auto wallRequests = commandsNamed("getWQList").size();
  const auto mentionedRequests = [&] {
    std::size_t n = 0;
    for (auto& c : commandsNamed("getWQMsgList")) n += c.body->int8("msgType") == 2 ? 1 : 0;
    return n;
  };
  auto left = screen->leftSideView();
  auto bar = left->navigationBar();
  scriptList(0, 2, CommandReply::answer(AnswerPacket().ret(-7)));
  tapView(bar->navButton(1));
  auto mentioned = std::dynamic_pointer_cast<NRMicroGroupMentionedContainerView>(left->currentMsgView());
  ASSERT_TRUE(mentioned);
  auto mentionedList = mentioned->mentionedViewController()->mentionedView();
  ASSERT_TRUE(waitIdle(mentionedList));
  ASSERT_TRUE(mentionedList->isRefreshFail());
  EXPECT_EQ(mentionedRequests(), 1u);
  advance(2);

  // The service back: 微群 tapped loads the wall.
  {
    // Refusals left from the start must go first, or the reload could be answered by one of them.
    // The lock is held only for the clearing, in its own block, so it is released before enqueue
    // runs.
    std::lock_guard<std::mutex> lock(scriptMutex_);
    others_["getWQList"].clear();
  }
  enqueue("getWQList", CommandReply::answer(groupListAnswer({{1, "周末爬山群", 0}, {2, "读书会", 1}})));
  tapView(bar->navButton(0));
  EXPECT_EQ(left->currentMsgView(), groupsPage(screen));
  // The second visit must add exactly one request. The group count is awaited separately, since a
  // sent request does not yet mean a handled answer.
  ASSERT_TRUE(pumpUntil([&] { return commandsNamed("getWQList").size() == wallRequests + 1; }));
  ASSERT_TRUE(pumpUntil([&] { return wall->groupNameList().size() == 2u; }));
  EXPECT_FALSE(wall->loadFailed());
  advance(2);

  // 提及 tapped again loads its list.
  scriptList(0, 2, CommandReply::answer(groupPage(groupMessages(90, 5), 0)));
  tapView(bar->navButton(1));
  ASSERT_TRUE(pumpUntil([&] { return mentionedRequests() == 2; }));
  ASSERT_TRUE(waitIdle(mentionedList));
  EXPECT_FALSE(mentionedList->isRefreshFail());
  advance(2);
  // Both loaded: shown again, neither asks again.
  const auto loadedWall = commandsNamed("getWQList").size();
  tapView(bar->navButton(0));
  tapView(bar->navButton(1));
  pumpFor(50);
  EXPECT_EQ(commandsNamed("getWQList").size(), loadedWall);
  EXPECT_EQ(mentionedRequests(), 2u);
}

TEST_F(ScreenTest, TheMentionBadgeFollowsThePollerAndAGoodMentionedPageClearsIt) {
  auto screen = open(1);
  ASSERT_TRUE(screen);
  EXPECT_EQ(badge(screen), std::nullopt);
  // The shared poller is the one whose count the badge follows, so polling through it here drives
  // the open screen.
  auto poller = NRWQNewMsgController::shareInstance();
  // The wall's first poll is answered before the scripted ones.
  ASSERT_TRUE(pumpUntil([&] { return !commandsNamed("getWQCount").empty(); }));
  pumpFor(100);
  struct Case {
    std::int32_t count;
    std::optional<std::string> shown;
  };
  // The order matters. 99 and 100 lie on either side of the cap, 0 comes after a shown badge and
  // must remove it, and the final 1 puts it back so that the mentioned page has a badge to clear.
  for (const Case& c : {Case{5, "5"}, Case{99, "99"}, Case{100, "99+"}, Case{0, std::nullopt}, Case{1, "1"}}) {
    AnswerPacket answer;
    answer.body().set("newMentionedAmount", c.count);
    enqueue("getWQCount", CommandReply::answer(answer));
    const auto before = commandsNamed("getWQCount").size();
    poller->requestNewMsg();
    // First the request must go out, then its answer must reach the poller. Neighbouring cases
    // have different counts, so the value of the case before cannot end the second wait early.
    ASSERT_TRUE(pumpUntil([&] { return commandsNamed("getWQCount").size() > before; }));
    ASSERT_TRUE(pumpUntil([&] { return poller->newMentionedMsg() == c.count; })) << c.count;
    // Gives the badge time to take up the poller's new count before it is read.
    pumpFor(30);
    EXPECT_EQ(badge(screen), c.shown) << c.count;
  }
  scriptList(0, 2, CommandReply::answer(groupPage(groupMessages(90, 2), 0)));
  tapView(screen->leftSideView()->navigationBar()->navButton(1));
  auto mentioned = std::dynamic_pointer_cast<NRMicroGroupMentionedContainerView>(screen->leftSideView()->currentMsgView());
  ASSERT_TRUE(mentioned);
  ASSERT_TRUE(waitIdle(mentioned->mentionedViewController()->mentionedView()));
  // The last poll had left "1" on the button, so the badge went away through the page's successful
  // load and not through a new count.
  EXPECT_EQ(badge(screen), std::nullopt);
}

}  // namespace
}  // namespace mgui_test
