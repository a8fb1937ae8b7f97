// A profile list that failed while the service was away (its connections
// closed unanswered): the shown list's counter tapped again once the service
// is back loads it, on the own page and on another user's page alike, for
// each counter of the bar.
#include "ProfileUiTestSupport.h"

#include "app_shell/YLNavigationCtrView.h"
#include "app_shell_ui/NRDetailRequest.h"
#include "app_shell_ui/NRPageFactory.h"
#include "pf/ui/Button.h"
#include "profiles_accounts/NRGuestProfileRootView.h"
#include "profiles_accounts/NRGuestStaticView.h"
#include "profiles_accounts/NRPersonalProfileRootController.h"
#include "profiles_accounts/NRProfileStaticView.h"
#include "profiles_accounts/NRProfilesUi.h"
#include "profiles_accounts/NRWrapHeadView.h"

namespace {

using pf::gfx::Rect;
using profiles_test::CommandReply;

// Which counter of the bar, and how many rows its list holds once loaded.
enum class Counter { Posts, Followers, Followed };
// The rows value has to agree with what fillLists puts into that counter's list.
struct RetapCase {
  const char* name;
  Counter counter;
  int rows;
};

// The counts follow fillLists: three posts, three users in list 0 and two in list 1. The differing
// 2 makes a followed case fail if the followers were loaded in its place.
const RetapCase kRetapCases[] = {
    {"posts", Counter::Posts, 3},
    {"followers", Counter::Followers, 3},
    {"followed", Counter::Followed, 2},
};

class ListRetapTest : public profiles_test::ProfileFixture, public ::testing::WithParamInterface<RetapCase> {
 protected:
  // The views leave the window before their last references here are dropped, and the base fixture
  // is torn down after them.
  void TearDown() override {
    if (own_) own_->removeFromSuperview();
    own_.reset();
    if (stack_) stack_->removeFromSuperview();
    stack_.reset();
    ProfileFixture::TearDown();
  }
  // Affects only how list requests are met from now on. It does not make a page ask again; each
  // test does that itself with a tap, a reload or a turn.
  void setAway(bool away) {
    std::lock_guard<std::mutex> lock(scriptMutex_);
    listsAway_ = away;
  }
  // The lists of `host` as the service holds them once it is back.
  void fillLists(const std::string& host) {
    // The posts answer is not tied to host, so it serves either page; only the two user lists
    // below are stored under the host's name.
    script({1, 0, 0, 0}, CommandReply::answer(pageOf(ownPosts(500, 3), {}, 0)));
    setUsers(host, 0, {{"bob", "鲍勃"}, {"carol", "卡萝尔"}, {"dave", "大卫"}});
    setUsers(host, 1, {{"erin", "艾琳"}, {"frank", "弗兰克"}});
  }
  void tap(const std::shared_ptr<pf::ui::Button>& button) {
    button->sendActionsForControlEvents(pf::ui::kControlEventTouchUpInside);
    settle();
  }
  // Counts the rows of section 0 only, so a loading row set as the table's footer is not included.
  static int rowsOf(const std::shared_ptr<NRBasePageView>& list) {
    return static_cast<int>(list->timelineView()->numberOfRowsInSection(0));
  }
  // The list failed and rests: its refresh over, the failure kept.
  bool failed(const std::shared_ptr<NRBasePageView>& list) {
    // Both conditions are needed: a list that has not begun its refresh, or that has loaded, is
    // also not refreshing. The result is false if the wait runs out.
    return pumpUntil([&] { return !list->isRefresh() && list->isRefreshFail(); });
  }
  // The row count is part of the condition because a list that was never asked for is also neither
  // refreshing nor failed. For followed, the wait ends only at exactly 2 rows.
  bool loaded(const std::shared_ptr<NRBasePageView>& list, int rows) {
    return pumpUntil([&] { return !list->isRefresh() && !list->isRefreshFail() && rowsOf(list) == rows; });
  }

  std::shared_ptr<NRPersonalProfileRootController> own_;
  std::shared_ptr<YLNavigationCtrView> stack_;
};

TEST_P(ListRetapTest, TheOwnPagesCounterTappedAgainLoadsTheListThatFailed) {
  const RetapCase& c = GetParam();
  // Set before the page is made, so that its first list request already fails.
  setAway(true);
  start(pf::ui::kOrientationPortrait);
  registerProfilesUi();
  auto pages = std::make_shared<timeline_ui_test::RecordingPagesDelegate>();
  own_ = std::dynamic_pointer_cast<NRPersonalProfileRootController>(
      NRPageFactory::makeContentPage(Rect(68, 20, 480, 1004 - 20), 1, pages, 0));
  ASSERT_TRUE(own_);
  window_->addSubview(own_);
  settle();
  auto bar = own_->wrapHeadView()->staticView();
  // The same button is kept for both taps: the first shows the list, the second is the tap under
  // test.
  const std::shared_ptr<pf::ui::Button> button = c.counter == Counter::Posts       ? bar->broadcastButton()
                                                 : c.counter == Counter::Followers ? bar->followButton()
                                                                                   : bar->listenButton();
  // The posts list is already shown, so a tap here would be the repeated tap, made while the
  // service is still away.
  if (c.counter != Counter::Posts) tap(button);
  // Held across the second tap: this same list object has to recover, and a fresh one put in its
  // place would not satisfy the test.
  const auto list = own_->tableView();
  ASSERT_TRUE(failed(list));

  setAway(false);
  // The answers are in place before the tap, since the tap may send the request at once.
  fillLists("ALICE");
  tap(button);
  EXPECT_TRUE(loaded(list, c.rows)) << rowsOf(list);
}

TEST_P(ListRetapTest, AnotherUsersCounterTappedAgainLoadsTheListThatFailed) {
  const RetapCase& c = GetParam();
  other("bob", "鲍勃").postAmount = 3;
  setAway(true);
  start(pf::ui::kOrientationPortrait);
  registerProfilesUi();
  NRDetailRequest request;
  request.kind = NRDetailKind::GuestProfile;
  request.accountId = "bob";
  request.nickName = "鲍勃";
  auto page = std::dynamic_pointer_cast<NRGuestProfileRootView>(NRPageFactory::makeDetailPage(request, Rect(0, 0, 480, 1004)));
  ASSERT_TRUE(page);
  stack_ = YLNavigationCtrView::initWithFrame(Rect(768 - 480, 20, 480, 1004 - 20));
  window_->addSubview(stack_);
  stack_->setRootView(page);
  settle();
  // The account record arrives even now, because setAway touches the lists alone; the wait also
  // makes sure there is a table to use.
  ASSERT_TRUE(pumpUntil([&] { return page->dataAccount() != nullptr && page->tableView(); }));
  auto bar = page->staticView();
  const std::shared_ptr<pf::ui::Button> button = c.counter == Counter::Posts       ? bar->broadcastButton()
                                                 : c.counter == Counter::Followers ? bar->followButton()
                                                                                   : bar->listenButton();
  if (c.counter != Counter::Posts) tap(button);
  const auto list = page->tableView();
  ASSERT_TRUE(failed(list));

  setAway(false);
  // The user lists are stored under BOB here, while the page was opened with the id bob.
  fillLists("BOB");
  tap(button);
  EXPECT_TRUE(loaded(list, c.rows)) << rowsOf(list);
}

// The own page shown again (its side bar button) once the service is back:
// the list that failed loads, not only the head and counters.
TEST_P(ListRetapTest, TheOwnPageShownAgainLoadsTheListThatFailed) {
  const RetapCase& c = GetParam();
  setAway(true);
  start(pf::ui::kOrientationPortrait);
  registerProfilesUi();
  auto pages = std::make_shared<timeline_ui_test::RecordingPagesDelegate>();
  own_ = std::dynamic_pointer_cast<NRPersonalProfileRootController>(
      NRPageFactory::makeContentPage(Rect(68, 20, 480, 1004 - 20), 1, pages, 0));
  ASSERT_TRUE(own_);
  window_->addSubview(own_);
  settle();
  auto bar = own_->wrapHeadView()->staticView();
  if (c.counter == Counter::Followers) tap(bar->followButton());
  if (c.counter == Counter::Followed) tap(bar->listenButton());
  const auto list = own_->tableView();
  ASSERT_TRUE(failed(list));

  setAway(false);
  fillLists("ALICE");
  // The page is hidden and shown by direct calls while it stays in the window. No counter is
  // tapped, so a load can come only from these two calls.
  own_->viewWillUnload();
  own_->viewWillLoad();
  EXPECT_TRUE(loaded(list, c.rows)) << rowsOf(list);
}

// Another user's page opened while the service was away (record and list
// failed): a turn asks for both again.
TEST_F(ListRetapTest, AnotherUsersPageOpenedOfflineLoadsAtATurn) {
  // Runs once and without a parameter, so GetParam must not be called here; the list is the posts
  // list the page opens with.
  other("bob", "鲍勃").postAmount = 3;
  setAway(true);
  {
    // The record has a failure flag of its own, apart from the lists. The block frees the mutex
    // before the test goes on; setAway locks the same one and so has to stay outside it.
    std::lock_guard<std::mutex> lock(scriptMutex_);
    failAccount_ = true;
  }
  start(pf::ui::kOrientationPortrait);
  registerProfilesUi();
  NRDetailRequest request;
  request.kind = NRDetailKind::GuestProfile;
  request.accountId = "bob";
  request.nickName = "鲍勃";
  auto page = std::dynamic_pointer_cast<NRGuestProfileRootView>(NRPageFactory::makeDetailPage(request, Rect(0, 0, 480, 1004)));
  ASSERT_TRUE(page);
  stack_ = YLNavigationCtrView::initWithFrame(Rect(768 - 480, 20, 480, 1004 - 20));
  window_->addSubview(stack_);
  stack_->setRootView(page);
  settle();
  // Only the table is waited for, as the record cannot arrive yet.
  ASSERT_TRUE(pumpUntil([&] { return page->tableView() != nullptr; }));
  const auto list = page->tableView();
  ASSERT_TRUE(failed(list));
  // Makes sure the record was really asked for; without this, the missing account below could just
  // mean that no request had gone out.
  ASSERT_TRUE(pumpUntil([&] {
    std::lock_guard<std::mutex> lock(scriptMutex_);
    return accountRequests_ >= 1;
  }));
  // A counted request may not have been answered yet, so its failure gets time to reach the page.
  pumpFor(50);
  ASSERT_FALSE(page->dataAccount());

  setAway(false);
  {
    std::lock_guard<std::mutex> lock(scriptMutex_);
    failAccount_ = false;
  }
  fillLists("BOB");
  // The turn is the only trigger: nothing is tapped, and the layout call goes straight to the
  // page. The posts list must then reach the 3 rows of fillLists.
  page->layoutToInterfaceOrientation(pf::ui::kOrientationLandscapeLeft);
  EXPECT_TRUE(loaded(list, 3)) << rowsOf(list);
  EXPECT_TRUE(pumpUntil([&] { return page->dataAccount() != nullptr; })) << "the record is asked again";
}

// Three cases for each of the three TEST_P bodies give nine tests, named like
// Counters/ListRetapTest.TheOwnPageShownAgainLoadsTheListThatFailed/followed. The TEST_F above is
// not multiplied.
INSTANTIATE_TEST_SUITE_P(Counters, ListRetapTest, ::testing::ValuesIn(kRetapCases),
                         [](const ::testing::TestParamInfo<RetapCase>& info) { return std::string(info.param.name); });

}  // namespace
