// A profile list opened while the service hangs says it is loading: its
// refresh is under way and its 正在加载 row is in sight in the list, below
// the page's strip, on the own page and on another user's page,
// for each counter of the bar.
#include "ProfileUiTestSupport.h"

#include "app_shell/YLNavigationCtrView.h"
#include "app_shell_ui/NRDetailRequest.h"
#include "app_shell_ui/NRPageFactory.h"
#include "pf/ui/Button.h"
#include "profiles_accounts/NRGuestProfileRootView.h"
#include "profiles_accounts/NRGuestStaticView.h"
#include "profiles_accounts/NRPersonalProfileRootController.h"
#include "profiles_accounts/NRProfileStaticView.h"
#include "profiles_accounts/NRProfileTopHeadView.h"
#include "profiles_accounts/NRProfilesUi.h"
#include "profiles_accounts/NRWrapHeadView.h"
#include "pf/ui/Label.h"
#include "timeline_ui/NRGetMoreTableViewCell.h"
#include "timeline_ui/NRPullRefreshHeaderView.h"

namespace {

using pf::gfx::Rect;

// Posts is the list a page opens with, so it needs no tap; the other values name the counter that
// is tapped first. Favorites is handled only on the own page: a guest case with it would tap
// nothing and check the posts list instead.
enum class HangingList { Posts, Favorites, Followers, Followed };
// One run of the test; name becomes the last part of the test's name, so it must be unique and
// hold only letters, digits and underscores.
struct HangingCase {
  const char* name;
  bool own;  // the own page, else another user's
  HangingList list;
  int orientation;
};

const HangingCase kHangingCases[] = {
    {"own_posts", true, HangingList::Posts, pf::ui::kOrientationPortrait},
    {"own_favorites", true, HangingList::Favorites, pf::ui::kOrientationPortrait},
    {"own_followers", true, HangingList::Followers, pf::ui::kOrientationPortrait},
    {"own_followed", true, HangingList::Followed, pf::ui::kOrientationPortrait},
    {"own_posts_landscape", true, HangingList::Posts, pf::ui::kOrientationLandscapeLeft},
    {"own_followers_landscape", true, HangingList::Followers, pf::ui::kOrientationLandscapeLeft},
    {"guest_posts", false, HangingList::Posts, pf::ui::kOrientationPortrait},
    {"guest_followers", false, HangingList::Followers, pf::ui::kOrientationPortrait},
    {"guest_followed", false, HangingList::Followed, pf::ui::kOrientationPortrait},
    {"guest_posts_landscape", false, HangingList::Posts, pf::ui::kOrientationLandscapeLeft},
    {"guest_followed_landscape", false, HangingList::Followed, pf::ui::kOrientationLandscapeLeft},
};

class ListLoadingTest : public profiles_test::ProfileFixture, public ::testing::WithParamInterface<HangingCase> {
 protected:
  // Requests still held are let go first, because a failed ASSERT leaves the test body before its
  // own release. Each view then leaves the window before its last reference here is dropped, and
  // the base fixture goes last.
  void TearDown() override {
    server_.release();
    if (own_) own_->removeFromSuperview();
    own_.reset();
    if (stack_) stack_->removeFromSuperview();
    stack_.reset();
    ProfileFixture::TearDown();
  }
  // Changes only the flag, under the mutex that guards it. A request already held stays held until
  // server_.release().
  void hang(bool on = true) {
    std::lock_guard<std::mutex> lock(scriptMutex_);
    listsHang_ = on;
  }
  // Brings views with different parents into one common space, so that their edges can be
  // compared.
  static Rect onScreen(const std::shared_ptr<pf::ui::View>& v) { return v->convertRectToView(v->bounds(), nullptr); }
  // The list shows its refresh under way: its 正在加载 row (the footer of a
  // list without a pull header) in sight inside the list and below `strip`
  // (the part of the page drawn over the list's top).
  void expectLoadingShown(const std::shared_ptr<NRBasePageView>& list, double stripBottom) {
    EXPECT_TRUE(list->isRefresh());
    EXPECT_FALSE(list->refreshHeaderView());
    const auto& cell = list->getMoreCell();
    // A failed ASSERT here returns from this helper only, which keeps the lines below from using a
    // null cell; the test itself goes on to release the server.
    ASSERT_TRUE(cell);
    ASSERT_TRUE(list->timelineView()->tableFooterView() == cell);
    EXPECT_TRUE(cell->isRun());
    EXPECT_EQ(cell->label()->text(),
              pf::core::Bundle::mainBundle()->localizedStringForKey(NRGetMoreTableViewCell::kLoadingText));
    const Rect shown = onScreen(cell);
    const Rect sight = onScreen(list);
    // Half a point is allowed for rounding: with a strip ending at 200, a row starting at 199.5
    // passes and one at 199 fails. The last check takes the row's bottom edge, so a row cut off by
    // the list's end fails too.
    EXPECT_GE(shown.origin.y, sight.origin.y - 0.5);
    EXPECT_GE(shown.origin.y, stripBottom - 0.5);
    EXPECT_LE(shown.maxY(), sight.maxY() + 0.5);
  }
  void tap(const std::shared_ptr<pf::ui::Button>& button) {
    button->sendActionsForControlEvents(pf::ui::kControlEventTouchUpInside);
    settle();
  }

  // A case sets only one of these two, so TearDown tests both for null.
  std::shared_ptr<NRPersonalProfileRootController> own_;
  std::shared_ptr<YLNavigationCtrView> stack_;
};

// The list says 正在加载 while the service hangs; once the service answers
// (the held request, then the list asked again) the row goes.
TEST_P(ListLoadingTest, AListOpenedWhileTheServiceHangsSaysItIsLoading) {
  const HangingCase& c = GetParam();
  other("bob", "鲍勃").postAmount = 3;
  // Set before the page exists, so that its very first list request is already held.
  hang();
  start(c.orientation);
  registerProfilesUi();
  const Rect screen = pf::ui::Application::screenBounds(c.orientation);
  std::shared_ptr<NRBasePageView> list;
  double stripBottom = 0;
  if (c.own) {
    auto pages = std::make_shared<timeline_ui_test::RecordingPagesDelegate>();
    own_ = std::dynamic_pointer_cast<NRPersonalProfileRootController>(
        NRPageFactory::makeContentPage(Rect(68, 20, 480, screen.size.height - 20), 1, pages, 0));
    ASSERT_TRUE(own_);
    window_->addSubview(own_);
    settle();
    // Only the lists hang: the account record still arrives, and the bar is tapped once it has.
    ASSERT_TRUE(pumpUntil([&] { return own_->wrapHeadView()->dataAccount() != nullptr; }));
    settle();
    auto bar = own_->wrapHeadView()->staticView();
    if (c.list == HangingList::Favorites) tap(bar->favoriteButton());
    if (c.list == HangingList::Followers) tap(bar->followButton());
    if (c.list == HangingList::Followed) tap(bar->listenButton());
    // Read after the tap, so that it is the list of the chosen counter.
    list = own_->tableView();
    // The strip covers the top of the own page's list, so lying inside the list is not enough for
    // the row to be seen. Guest cases leave the bound at 0.
    stripBottom = onScreen(own_->topHeadView()).maxY();
  } else {
    NRDetailRequest request;
    request.kind = NRDetailKind::GuestProfile;
    request.accountId = "bob";
    request.nickName = "鲍勃";
    auto page = std::dynamic_pointer_cast<NRGuestProfileRootView>(
        NRPageFactory::makeDetailPage(request, Rect(0, 0, 480, screen.size.height)));
    ASSERT_TRUE(page);
    // Keeps the page against the right edge: on a screen 768 wide it starts at 768 - 480 = 288.
    stack_ = YLNavigationCtrView::initWithFrame(Rect(screen.size.width - 480, 20, 480, screen.size.height - 20));
    window_->addSubview(stack_);
    stack_->setRootView(page);
    settle();
    // The table is waited for as well, since it is used below without a further null check.
    ASSERT_TRUE(pumpUntil([&] { return page->dataAccount() != nullptr && page->tableView(); }));
    settle();
    auto bar = page->staticView();
    if (c.list == HangingList::Followers) tap(bar->followButton());
    if (c.list == HangingList::Followed) tap(bar->listenButton());
    list = page->tableView();
  }
  advance(1);
  settle();
  expectLoadingShown(list, stripBottom);

  // The flag is cleared before the release; the other way round, the list's next request could be
  // held again and the wait below would not end.
  hang(false);
  server_.release();
  ASSERT_TRUE(pumpUntil([&] { return !list->isRefresh(); }));
  settle();
  // Fails only if the row is both running and still the footer; a stopped row left in place, or a
  // detached one, is accepted.
  EXPECT_FALSE(list->getMoreCell()->isRun() && list->timelineView()->tableFooterView() == list->getMoreCell());
}

// The case name ends the test's name, as in
// Lists/ListLoadingTest.AListOpenedWhileTheServiceHangsSaysItIsLoading/own_posts.
INSTANTIATE_TEST_SUITE_P(Lists, ListLoadingTest, ::testing::ValuesIn(kHangingCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
