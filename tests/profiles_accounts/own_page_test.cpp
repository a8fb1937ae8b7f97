// The own profile page against the loopback command server through the real
// managers: counters "-" then the record's numbers, the head, posts, the
// photo strip, favourites, followers and followed accounts; list switches
// with the offset rule; the new-follower badge and its reset; taps; pictures
// of the page in both orientations.
#include "ProfileUiTestSupport.h"

#include <strings.h>

#include "app_shell_ui/NRPageFactory.h"
#include "foundation/AccountRecords.h"
#include "foundation/MessageRecords.h"
#include "logic/NRMsgDeleteNotification.h"
#include "protocol/ProtocolRecords.h"
#include "logic/NRDraftManager.h"
#include "logic/NRTimeLineMessageEngine.h"
#include "pf/core/NotificationCenter.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/gfx/ImageCodec.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/IndexPath.h"
#include "pf/ui/Label.h"
#include "profiles_accounts/NRFriendsAdapter.h"
#include "profiles_accounts/NRPersonalBroadcastAdapter.h"
#include "profiles_accounts/NRPersonalFavoriteAdapter.h"
#include "profiles_accounts/NRPersonalProfileRootController.h"
#include "profiles_accounts/NRProfileHeadView.h"
#include "profiles_accounts/NRProfileMicroAlbum.h"
#include "profiles_accounts/NRProfileStaticView.h"
#include "profiles_accounts/NRProfileTopHeadView.h"
#include "profiles_accounts/NRProfilesUi.h"
#include "profiles_accounts/NRWrapHeadView.h"

namespace {

using pf::gfx::Rect;
using profiles_test::CommandReply;

class OwnPageTest : public profiles_test::ProfileFixture {
 protected:
  void TearDown() override {
    if (page_) page_->removeFromSuperview();
    page_.reset();
    ProfileFixture::TearDown();
  }
  // The page as the left side builds it: through the page factory, type 1.
  std::shared_ptr<NRPersonalProfileRootController> openPage(int orientation, bool settleAfter = true) {
    start(orientation);
    registerProfilesUi();
    pages_ = std::make_shared<timeline_ui_test::RecordingPagesDelegate>();
    const Rect screen = pf::ui::Application::screenBounds(orientation);
    auto made = NRPageFactory::makeContentPage(Rect(68, 20, 480, screen.size.height - 20), 1, pages_, 0);
    page_ = std::dynamic_pointer_cast<NRPersonalProfileRootController>(made);
    if (!page_) return nullptr;
    page_->setBackgroundColor(pf::gfx::Color::rgba(1, 1, 1, 0.95));
    window_->addSubview(page_);
    if (settleAfter) settle();
    return page_;
  }
  std::string counter(long tag) { return page_->wrapHeadView()->staticView()->labelWithTag(tag)->text(); }
  void setPostAmount(std::int32_t amount) {
    std::lock_guard<std::mutex> lock(scriptMutex_);
    me_.postAmount = amount;
  }
  // The requests for the posts list.
  std::size_t postLists() {
    std::size_t n = 0;
    for (const auto& c : listRequests()) n += c.body->int8("msgType").value_or(0) == 1 ? 1 : 0;
    return n;
  }
  bool recordShown() { return page_->wrapHeadView()->dataAccount() != nullptr; }
  int rows() { return static_cast<int>(page_->tableView()->timelineView()->numberOfRowsInSection(0)); }
  void tapCounter(const std::shared_ptr<pf::ui::Button>& button) {
    button->sendActionsForControlEvents(pf::ui::kControlEventTouchUpInside);
    settle();
  }
  // The page in portrait once it shows the record's count `amount` and
  // `count` posts (ids 500 down); null when it did not.
  std::shared_ptr<NRPersonalProfileRootController> openWithPosts(std::int32_t amount, int count) {
    setPostAmount(amount);
    script({1, 0, 0, 0}, CommandReply::answer(pageOf(ownPosts(500, count), {}, 0)));
    if (!openPage(pf::ui::kOrientationPortrait)) return nullptr;
    const std::string shown = pf::core::Bundle::mainBundle()->localizedStringForKey("broadcast") + ":" +
                              std::to_string(amount);
    if (!pumpUntil([&] { return counter(1024) == shown && rows() == count; })) return nullptr;
    return page_;
  }
  std::shared_ptr<NRPersonalProfileRootController> page_;
};

TEST_F(OwnPageTest, CountersDashThenTheRecordsNumbersAndTheHead) {
  script({1, 0, 0, 0}, CommandReply::answer(pageOf(ownPosts(500, 12), {}, 1)));
  auto page = openPage(pf::ui::kOrientationPortrait, false);
  ASSERT_TRUE(page);
  // Before the record: dashes, a 105-high wrap head and no list header.
  const std::string dash = ":-";
  for (long tag : {1024L, 1025L, 1026L, 1027L}) {
    const std::string text = counter(tag);
    EXPECT_EQ(text.substr(text.size() - dash.size()), dash) << tag;
  }
  EXPECT_DOUBLE_EQ(page->wrapHeadView()->frame().size.height, 105);
  EXPECT_FALSE(page->tableView()->tableViewHeader());
  EXPECT_EQ(page->curShowType(), NRPersonalProfileRootController::kPosts);
  EXPECT_EQ(page->tableView()->frame(), Rect(0, 119, 480, 1004 - 119));

  ASSERT_TRUE(pumpUntil([&] { return recordShown(); }));
  EXPECT_EQ(counter(1024), pf::core::Bundle::mainBundle()->localizedStringForKey("broadcast") + ":328");
  EXPECT_EQ(counter(1026), pf::core::Bundle::mainBundle()->localizedStringForKey("follower") + ":23");
  EXPECT_EQ(counter(1027), pf::core::Bundle::mainBundle()->localizedStringForKey("followee") + ":3");
  auto head = page->topHeadView();
  EXPECT_EQ(head->nickLabel()->text(), "爱丽丝的小屋");
  EXPECT_EQ(head->accountIdLabel()->text(), "@alice");
  EXPECT_EQ(head->genderAgeLabel()->text(), "女 25岁  浙江");
  EXPECT_EQ(page->tableView()->tableViewHeader(), page->wrapHeadView());
  // The introduction grew the wrap head; the list follows it.
  EXPECT_GT(page->wrapHeadView()->frame().size.height, 105);
  EXPECT_EQ(page->wrapHeadView()->headView()->summaryLabel()->text(),
            "自我介绍：\n喜欢摄影和旅行。 周末常去西湖边拍照， 欢迎交流！");

  ASSERT_TRUE(pumpUntil([&] { return page->broadcastAdapter()->getDataCountWithTableView(*page->tableView()) == 12; }));
  const auto requests = listRequests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests[0].body->string("hostId").value_or(""), "alice");
  // The face reaches the top head.
  ASSERT_TRUE(pumpUntil([&] { return head->faceView()->image() != pf::gfx::imageNamed("defaultface.png"); }));
}

TEST_F(OwnPageTest, CounterBarSwitchesTheListsAndFollowersResetTheBadge) {
  // The lists are fetched when the page opens and again on each switch.
  for (int i = 0; i < 2; ++i) {
    script({1, 0, 0, 0}, CommandReply::answer(pageOf(ownPosts(500, 3), {}, 0)));
    scriptKept(CommandReply::answer(keptPage(100, 4, false, 4)));
  }
  setUsers("ALICE", 0, {{"bob", "鲍勃"}, {"carol", "卡萝尔"}, {"dave", "大卫"}});
  setUsers("ALICE", 1, {{"erin", "艾琳"}, {"frank", "弗兰克"}});
  profiles_test::setNewFollowers(5);
  auto page = openPage(pf::ui::kOrientationPortrait);
  ASSERT_TRUE(page);
  auto bar = page->wrapHeadView()->staticView();
  EXPECT_FALSE(bar->newFriendView()->isHidden());
  ASSERT_TRUE(pumpUntil([&] { return recordShown(); }));
  ASSERT_TRUE(pumpUntil([&] { return page->broadcastAdapter()->getDataCountWithTableView(*page->tableView()) == 3; }));

  struct Step {
    std::shared_ptr<pf::ui::Button> button;
    std::int32_t type;
    int rows;
  };
  const Step steps[] = {{bar->favoriteButton(), NRPersonalProfileRootController::kFavorites, 4},
                        {bar->listenButton(), NRPersonalProfileRootController::kFollowed, 2},
                        {bar->followButton(), NRPersonalProfileRootController::kFollowers, 3},
                        {bar->broadcastButton(), NRPersonalProfileRootController::kPosts, 3}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.type);
    const int before = accountRequests();
    tapCounter(step.button);
    EXPECT_EQ(page->curShowType(), step.type);
    // Each tap fetches the record again.
    ASSERT_TRUE(pumpUntil([&] { return accountRequests() > before; }));
    ASSERT_TRUE(pumpUntil([&] { return !page->tableView()->isRefresh() && rows() == step.rows; })) << rows();
    if (step.type == NRPersonalProfileRootController::kFollowers) {
      ASSERT_TRUE(pumpUntil([&] { return profiles_test::newFollowers() == 0; }));
    }
  }
  // Only the followers' refresh cleared the new followers.
  EXPECT_EQ(profiles_test::newFollowers(), 0);
  EXPECT_TRUE(bar->newFriendView()->isHidden());

  // An account row opens that account; a message row the message.
  tapCounter(bar->followButton());
  ASSERT_TRUE(pumpUntil([&] { return rows() >= 3; }));
  page->followAdapter()->didSelectRowAtIndexPath(1u);
  ASSERT_EQ(pages_->items.size(), 1u);
  auto user = std::dynamic_pointer_cast<NRClickUserInfo>(pages_->items[0]);
  ASSERT_TRUE(user);
  EXPECT_EQ(user->accountRecord()->accountId().value_or(""), "carol");
}

TEST_F(OwnPageTest, TappingTheShownListRefreshesOnlyTheHead) {
  script({1, 0, 0, 0}, CommandReply::answer(pageOf(ownPosts(500, 3), {}, 0)));
  auto page = openPage(pf::ui::kOrientationPortrait);
  ASSERT_TRUE(page);
  ASSERT_TRUE(pumpUntil([&] { return page->broadcastAdapter()->getDataCountWithTableView(*page->tableView()) == 3; }));
  const std::size_t lists = listRequests().size();
  const int records = accountRequests();
  tapCounter(page->wrapHeadView()->staticView()->broadcastButton());
  ASSERT_TRUE(pumpUntil([&] { return accountRequests() > records; }));
  pumpFor(100);
  EXPECT_EQ(postLists(), 1u) << lists;
}

// A post made elsewhere (or from this page) raises the record's count; a
// head refreshed alone then fetches the posts too, so the list does not lack
// the post the count has. The page's own refresh asks for the posts once.
TEST_F(OwnPageTest, APostCountThatMovedFetchesThePostsAgain) {
  auto page = openWithPosts(28, 3);
  ASSERT_TRUE(page);
  const std::string word = pf::core::Bundle::mainBundle()->localizedStringForKey("broadcast");
  ASSERT_EQ(postLists(), 1u);

  struct Case {
    const char* name;
    std::function<void()> act;
  };
  const std::vector<Case> cases = {
      {"the shown posts button tapped again",
       [&] { tapCounter(page->wrapHeadView()->staticView()->broadcastButton()); }},
      {"the page shown again", [&] { page->viewWillLoad(); }},
  };
  std::int32_t amount = 28;
  std::int64_t newest = 500;
  int count = 3;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The service now has one post more.
    setPostAmount(++amount);
    script({1, 0, 0, 0}, CommandReply::answer(pageOf(ownPosts(++newest, ++count), {}, 0)));
    const std::size_t before = postLists();
    c.act();
    ASSERT_TRUE(pumpUntil([&] { return counter(1024) == word + ":" + std::to_string(amount); })) << counter(1024);
    EXPECT_TRUE(pumpUntil([&] { return !page->tableView()->isRefresh() && rows() == count; })) << rows();
    EXPECT_EQ(postLists(), before + 1);
    auto first = page->broadcastAdapter()->itemAtIndexPath(pf::ui::IndexPath{0, 0});
    ASSERT_TRUE(first);
    EXPECT_EQ(first->msgId(), newest);

    // The same count again: the head alone, as before.
    const int records = accountRequests();
    c.act();
    ASSERT_TRUE(pumpUntil([&] { return accountRequests() > records; }));
    pumpFor(100);
    EXPECT_EQ(postLists(), before + 1);
  }

  // The page's own refresh fetches record and posts together: once.
  setPostAmount(++amount);
  script({1, 0, 0, 0}, CommandReply::answer(pageOf(ownPosts(++newest, ++count), {}, 0)));
  const std::size_t before = postLists();
  page->startRefresh();
  ASSERT_TRUE(pumpUntil([&] { return counter(1024) == word + ":" + std::to_string(amount) && rows() == count; }))
      << rows();
  pumpFor(100);
  EXPECT_EQ(postLists(), before + 1);
}

// A post deleted (from the page's list or elsewhere) leaves the list at once,
// and the counter takes the record's new count without a refresh; the
// posts are not fetched again for it.
TEST_F(OwnPageTest, ADeletedPostLowersThePostCount) {
  setPostAmount(3);
  script({1, 0, 0, 0}, CommandReply::answer(pageOf(ownPosts(500, 3), {}, 0)));
  auto page = openPage(pf::ui::kOrientationPortrait);
  ASSERT_TRUE(page);
  const std::string word = pf::core::Bundle::mainBundle()->localizedStringForKey("broadcast");
  ASSERT_TRUE(pumpUntil([&] { return counter(1024) == word + ":3" && rows() == 3; })) << rows();
  const std::size_t lists = postLists();

  setPostAmount(2);
  auto deleted = std::make_shared<NRDeleteMsgRequest>();
  deleted->setMsgId(499);
  pf::core::NotificationCenter::defaultCenter().post(kMsgDeleteCommonNotification, pf::core::Value(deleted));
  EXPECT_TRUE(pumpUntil([&] { return counter(1024) == word + ":2"; })) << counter(1024);
  EXPECT_EQ(rows(), 2);
  pumpFor(100);
  EXPECT_EQ(postLists(), lists);
}

// An account left from its profile (opened from the 收听 list) leaves the
// list at once, and the counter takes the record's new count; an account
// the user did not follow, or a refused request, changes nothing.
TEST_F(OwnPageTest, AnAccountLeftLeavesTheFollowedListAndItsCount) {
  setUsers("ALICE", 1, {{"erin", "艾琳"}, {"frank", "弗兰克"}, {"gina", "吉娜"}});
  auto page = openPage(pf::ui::kOrientationPortrait);
  ASSERT_TRUE(page);
  ASSERT_TRUE(pumpUntil([&] { return recordShown(); }));
  tapCounter(page->wrapHeadView()->staticView()->listenButton());
  ASSERT_TRUE(pumpUntil([&] { return !page->tableView()->isRefresh() && rows() == 3; })) << rows();
  const std::string word = pf::core::Bundle::mainBundle()->localizedStringForKey("followee");
  ASSERT_EQ(counter(1027), word + ":3");
  auto rowIds = [&] {
    std::vector<std::string> ids;
    for (long r = 0; r < rows(); ++r)
      ids.push_back(page->listenAdapter()->itemIdAtIndexPath(pf::ui::IndexPath{0, r}).value_or("?"));
    return ids;
  };
  auto leave = [&](const std::string& id, bool refused) {
    {
      std::lock_guard<std::mutex> lock(scriptMutex_);
      failFollow_ = refused;
      if (!refused) {
        // The service no longer lists the account the user left.
        me_.followingAmount = 2;
        auto& followed = users_[{"ALICE", 1}];
        std::erase_if(followed, [&](const auto& user) { return strcasecmp(user.first.c_str(), id.c_str()) == 0; });
      }
    }
    auto account = std::make_shared<NRDataSimpleAccount>();
    account->setAccountId(id);
    const std::size_t before = server_.commandCount();
    NRLogicService::shareService()->followManagerRequestFollowUser(kNRFollowTypeUnfollow, account);
    ASSERT_TRUE(server_.waitForCommands(before + 1));
    pumpFor(150);
  };

  leave("frank", true);
  EXPECT_EQ(rowIds(), (std::vector<std::string>{"erin", "frank", "gina"}));
  leave("FRANK", false);
  EXPECT_EQ(rowIds(), (std::vector<std::string>{"erin", "gina"}));
  EXPECT_TRUE(pumpUntil([&] { return counter(1027) == word + ":2"; })) << counter(1027);
  leave("zoe", false);
  EXPECT_EQ(rowIds(), (std::vector<std::string>{"erin", "gina"}));
}

// Accounts followed or left, and messages kept, in another client of the
// account: the list shown takes the change together with its count when its
// button is tapped again (or, for the account lists, when the page is shown
// again), so that the count and the rows agree.
TEST_F(OwnPageTest, TheShownListAndItsCountAgreeAfterAChangeElsewhere) {
  setUsers("ALICE", 0, {{"bob", "鲍勃"}, {"carol", "卡萝尔"}, {"dave", "大卫"}});
  setUsers("ALICE", 1, {{"erin", "艾琳"}, {"frank", "弗兰克"}, {"gina", "吉娜"}});
  {
    std::lock_guard<std::mutex> lock(scriptMutex_);
    me_.followerAmount = 3;
    me_.followingAmount = 3;
  }
  auto page = openPage(pf::ui::kOrientationPortrait);
  ASSERT_TRUE(page);
  ASSERT_TRUE(pumpUntil([&] { return recordShown(); }));
  auto bar = page->wrapHeadView()->staticView();
  auto word = [](const char* key) { return pf::core::Bundle::mainBundle()->localizedStringForKey(key); };
  // What the service keeps, however often it is asked.
  auto keptNow = [&](int n) {
    std::lock_guard<std::mutex> lock(scriptMutex_);
    kept_.assign(8, CommandReply::answer(keptPage(100, n, false, n)));
  };
  keptNow(0);

  struct Case {
    const char* name;
    std::shared_ptr<pf::ui::Button> button;
    long tag;
    const char* word;
    std::int8_t userType;  // -1: favourites
    std::vector<std::pair<std::string, std::string>> now;
    bool shownAgain;  // the page shown again in place of the tap
  };
  const std::vector<Case> cases = {
      {"收听, one left elsewhere", bar->listenButton(), 1027, "followee", 1, {{"erin", "艾琳"}, {"gina", "吉娜"}}, false},
      {"收听, one followed elsewhere", bar->listenButton(), 1027, "followee", 1,
       {{"erin", "艾琳"}, {"gina", "吉娜"}, {"hank", "汉克"}, {"ivy", "艾薇"}}, false},
      {"收听, one left, the page shown again", bar->listenButton(), 1027, "followee", 1, {{"ivy", "艾薇"}}, true},
      {"听众, one lost", bar->followButton(), 1026, "follower", 0, {{"bob", "鲍勃"}, {"dave", "大卫"}}, false},
      {"听众, one gained, the page shown again", bar->followButton(), 1026, "follower", 0,
       {{"bob", "鲍勃"}, {"dave", "大卫"}, {"jack", "杰克"}}, true},
      {"收藏, two stars elsewhere", bar->favoriteButton(), 1025, "favorite", -1, {{"", ""}, {"", ""}}, false},
      {"收藏, a star taken off elsewhere", bar->favoriteButton(), 1025, "favorite", -1, {{"", ""}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The list shown as it was.
    tapCounter(c.button);
    ASSERT_TRUE(pumpUntil([&] { return !page->tableView()->isRefresh(); }));
    pumpFor(100);
    const int rowsBefore = rows();
    ASSERT_EQ(counter(c.tag), word(c.word) + ":" + std::to_string(rowsBefore));
    const int now = static_cast<int>(c.now.size());
    ASSERT_NE(now, rowsBefore);
    // The change, made elsewhere.
    if (c.userType < 0) {
      keptNow(now);
    } else {
      setUsers("ALICE", c.userType, c.now);
      std::lock_guard<std::mutex> lock(scriptMutex_);
      (c.userType == 1 ? me_.followingAmount : me_.followerAmount) = now;
    }
    if (c.shownAgain)
      page->viewWillLoad();
    else
      tapCounter(c.button);
    EXPECT_TRUE(pumpUntil([&] {
      return counter(c.tag) == word(c.word) + ":" + std::to_string(now) && !page->tableView()->isRefresh() &&
             rows() == now;
    })) << counter(c.tag) << " rows " << rows();
  }
}

// A post that ends while the page shows its posts (the count and the list
// having been read before the service stored it): the page fetches both
// again, and the post heads the list. A micro-group post likewise.
TEST_F(OwnPageTest, APostSentWhileThePostsShowHeadsTheListWhenItEnds) {
  auto page = openWithPosts(28, 3);
  ASSERT_TRUE(page);
  const std::string word = pf::core::Bundle::mainBundle()->localizedStringForKey("broadcast");

  std::int32_t amount = 28;
  std::int64_t newest = 500;
  int count = 3;
  for (const char* sent : {kNotificationForAddForgedMsg, kNotificationForAddForgedWQMsg}) {
    SCOPED_TRACE(sent);
    setPostAmount(++amount);
    script({1, 0, 0, 0}, CommandReply::answer(pageOf(ownPosts(++newest, ++count), {}, 0)));
    auto record = std::make_shared<NRDataMsgRecord>();
    record->setMsgId(newest);
    pf::core::NotificationCenter::defaultCenter().post(sent, pf::core::Value(std::static_pointer_cast<pf::core::Object>(record)));
    ASSERT_TRUE(pumpUntil([&] { return counter(1024) == word + ":" + std::to_string(amount); })) << counter(1024);
    ASSERT_TRUE(pumpUntil([&] { return !page->tableView()->isRefresh() && rows() == count; })) << rows();
    auto first = page->broadcastAdapter()->itemAtIndexPath(pf::ui::IndexPath{0, 0});
    ASSERT_TRUE(first);
    EXPECT_EQ(first->msgId(), newest);
  }
}

TEST_F(OwnPageTest, SwitchingKeepsTheCounterBarAtTheTopOnlyWhenTheHeaderIsOutOfSight) {
  script({1, 0, 0, 0}, CommandReply::answer(pageOf(ownPosts(500, 20), {}, 0)));
  setUsers("ALICE", 0, {{"bob", "鲍勃"}, {"carol", "卡萝尔"}});
  setUsers("ALICE", 1, {{"erin", "艾琳"}});
  auto page = openPage(pf::ui::kOrientationPortrait);
  ASSERT_TRUE(page);
  ASSERT_TRUE(pumpUntil([&] { return recordShown(); }));
  ASSERT_TRUE(pumpUntil([&] { return page->broadcastAdapter()->getDataCountWithTableView(*page->tableView()) == 20; }));
  settle();
  const double wrap = page->wrapHeadView()->frame().size.height;
  struct Case {
    double y;
    double expected;
  };
  // From posts to followers and back, each from a set offset.
  const Case cases[] = {{wrap + 400, wrap}, {wrap / 2, wrap / 2}, {0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y);
    tapCounter(page->wrapHeadView()->staticView()->broadcastButton());
    page->tableView()->setContentOffset({0, c.y}, false);
    tapCounter(page->wrapHeadView()->staticView()->followButton());
    EXPECT_DOUBLE_EQ(page->tableView()->getContentOffset().y, c.expected);
  }
}

TEST_F(OwnPageTest, HeaderGrowthKeepsTheRowsInView) {
  script({1, 0, 0, 0}, CommandReply::answer(pageOf(ownPosts(500, 20), {}, 0)));
  auto page = openPage(pf::ui::kOrientationPortrait);
  ASSERT_TRUE(page);
  ASSERT_TRUE(pumpUntil([&] { return recordShown(); }));
  ASSERT_TRUE(pumpUntil([&] { return page->broadcastAdapter()->getDataCountWithTableView(*page->tableView()) == 20; }));
  const double wrap = page->wrapHeadView()->frame().size.height;
  page->tableView()->setContentOffset({0, wrap + 300}, false);
  // A longer introduction arrives with the next record.
  me_.summary = std::string("第一行\n") + std::string(30, 'x') + "第二行很长很长很长很长很长很长很长很长很长很长很长很长很长很长";
  page->viewWillLoad();
  ASSERT_TRUE(pumpUntil([&] { return page->wrapHeadView()->frame().size.height > wrap; }));
  const double grown = page->wrapHeadView()->frame().size.height - wrap;
  EXPECT_DOUBLE_EQ(page->tableView()->getContentOffset().y, wrap + 300 + grown);
}

TEST_F(OwnPageTest, FailedRecordKeepsDashesAndAFavouriteUnkeptElsewhereLeavesTheList) {
  failAccount_ = true;
  // The same page for each of the three loads: after the first notification
  // (for the counter), on the favourites tap and after the second.
  for (int i = 0; i < 3; ++i) scriptKept(CommandReply::answer(keptPage(100, 4, false, 4)));
  auto page = openPage(pf::ui::kOrientationPortrait);
  ASSERT_TRUE(page);
  ASSERT_TRUE(pumpUntil([&] { return accountRequests() >= 1; }));
  pumpFor(100);
  EXPECT_FALSE(recordShown());
  const std::string posts = counter(1024);
  EXPECT_EQ(posts.substr(posts.size() - 2), ":-");

  // While posts are shown the list ignores the notification.
  pf::core::NotificationCenter::defaultCenter().post(NRPersonalProfileRootController::kFavoriteMessageDidChange,
                                                     pf::core::Value(std::int64_t{101}));
  tapCounter(page->wrapHeadView()->staticView()->favoriteButton());
  ASSERT_TRUE(pumpUntil([&] { return rows() >= 4; }));
  EXPECT_EQ(NRLogicService::shareService()->collectManagerGetCollectsList().size(), 4u);
  pf::core::NotificationCenter::defaultCenter().post(NRPersonalProfileRootController::kFavoriteMessageDidChange,
                                                     pf::core::Value(std::int64_t{101}));
  const auto kept = NRLogicService::shareService()->collectManagerGetCollectsList();
  ASSERT_EQ(kept.size(), 3u);
  for (const auto& record : kept) EXPECT_NE(record->msgId(), 101);
  // The favourites counter took the total.
  EXPECT_EQ(counter(1025), pf::core::Bundle::mainBundle()->localizedStringForKey("favorite") + ":4");
}

// Un-kept from another client: nothing here hears of it, and the profile's
// refresh (the header's record asked again) brings the new total too.
TEST_F(OwnPageTest, TheProfilesRefreshBringsTheFavouritesCountChangedByAnotherClient) {
  scriptKept(CommandReply::answer(keptPage(100, 4, false, 4)));
  auto page = openPage(pf::ui::kOrientationPortrait);
  ASSERT_TRUE(page);
  const std::string word = pf::core::Bundle::mainBundle()->localizedStringForKey("favorite");
  ASSERT_TRUE(pumpUntil([&] { return counter(1025) == word + ":4"; })) << counter(1025);
  scriptKept(CommandReply::answer(keptPage(101, 3, false, 3)));
  page->startRefresh();
  EXPECT_TRUE(pumpUntil([&] { return counter(1025) == word + ":3"; })) << counter(1025);
}

// Stars set or taken off in another client of the account: the page shown
// (again, or built anew for the next opening) brings the favourites' total
// as it is now, like the record's counters, not the one held from before.
TEST_F(OwnPageTest, ThePageShownBringsTheFavouritesCountChangedByAnotherClient) {
  answerKeptWith(CommandReply::answer(keptPage(100, 1, false, 1)));
  auto page = openPage(pf::ui::kOrientationPortrait);
  ASSERT_TRUE(page);
  page->viewWillLoad();
  const std::string word = pf::core::Bundle::mainBundle()->localizedStringForKey("favorite");
  ASSERT_TRUE(pumpUntil([&] { return counter(1025) == word + ":1"; })) << counter(1025);
  pumpFor(50);

  struct Case {
    const char* name;
    std::int32_t total;
    bool anew;  // the page built again (the next opening)
  };
  for (const Case& c : {Case{"shown again", 2, false}, Case{"opened anew", 3, true}, Case{"a star taken off", 2, false}}) {
    SCOPED_TRACE(c.name);
    answerKeptWith(CommandReply::answer(keptPage(100, c.total, false, c.total)));
    if (c.anew) {
      page_->removeFromSuperview();
      page_.reset();
      settle();
      page = openPage(pf::ui::kOrientationPortrait);
      ASSERT_TRUE(page);
    }
    page->viewWillLoad();
    ASSERT_TRUE(pumpUntil([&] { return recordShown(); }));
    EXPECT_TRUE(pumpUntil([&] { return counter(1025) == word + ":" + std::to_string(c.total); })) << counter(1025);
    pumpFor(50);
    EXPECT_EQ(counter(1025), word + ":" + std::to_string(c.total));
  }
}

TEST_F(OwnPageTest, TheFavouritesCounterFollowsAMessageUnkeptElsewhere) {
  // The total asked for when the record arrives.
  scriptKept(CommandReply::answer(keptPage(100, 4, false, 4)));
  auto page = openPage(pf::ui::kOrientationPortrait);
  ASSERT_TRUE(page);
  const std::string word = pf::core::Bundle::mainBundle()->localizedStringForKey("favorite");
  ASSERT_TRUE(pumpUntil([&] { return counter(1025) == word + ":4"; })) << counter(1025);
  auto unkept = [](std::int64_t id) {
    pf::core::NotificationCenter::defaultCenter().post(NRPersonalProfileRootController::kFavoriteMessageDidChange,
                                                       pf::core::Value(id));
  };

  // Un-kept while the posts are shown: the counter takes the new total.
  scriptKept(CommandReply::answer(keptPage(101, 3, false, 3)));
  unkept(100);
  EXPECT_TRUE(pumpUntil([&] { return counter(1025) == word + ":3"; })) << counter(1025);

  // Un-kept while the favourites are shown: the row leaves at once and the
  // counter follows.
  scriptKept(CommandReply::answer(keptPage(101, 3, false, 3)));
  tapCounter(page->wrapHeadView()->staticView()->favoriteButton());
  ASSERT_TRUE(pumpUntil([&] { return !page->tableView()->isRefresh() && rows() == 3; })) << rows();
  scriptKept(CommandReply::answer(keptPage(102, 2, false, 2)));
  unkept(101);
  EXPECT_EQ(rows(), 2);
  EXPECT_TRUE(pumpUntil([&] { return counter(1025) == word + ":2"; })) << counter(1025);
  EXPECT_EQ(rows(), 2);
  for (const auto& record : NRLogicService::shareService()->collectManagerGetCollectsList())
    EXPECT_NE(record->msgId(), 101);
}

TEST_F(OwnPageTest, NewFollowersShowOnTheBadgeAndFetchTheRecordAgain) {
  auto page = openPage(pf::ui::kOrientationPortrait);
  ASSERT_TRUE(page);
  ASSERT_TRUE(pumpUntil([&] { return recordShown(); }));
  const int before = accountRequests();
  profiles_test::setNewFollowers(3);
  auto bar = page->wrapHeadView()->staticView();
  EXPECT_FALSE(bar->newFriendView()->isHidden());
  EXPECT_EQ(bar->newFriendLabel()->text(), "3");
  ASSERT_TRUE(pumpUntil([&] { return accountRequests() > before; }));
}

TEST_F(OwnPageTest, PicturesInBothOrientations) {
  for (int orientation : {pf::ui::kOrientationPortrait, pf::ui::kOrientationLandscapeLeft}) {
    SCOPED_TRACE(orientation);
    script({1, 0, 0, 0}, CommandReply::answer(pageOf(ownPosts(500, 8), {}, 1)));
    script({6, 4, 0, 0}, CommandReply::answer(pageOf(picturePosts(900, 4), {}, 0)));
    auto page = openPage(orientation);
    ASSERT_TRUE(page);
    ASSERT_TRUE(pumpUntil([&] { return recordShown(); }));
    ASSERT_TRUE(pumpUntil([&] { return page->broadcastAdapter()->getDataCountWithTableView(*page->tableView()) == 8; }));
    auto album = page->wrapHeadView()->albumView();
    ASSERT_TRUE(pumpUntil([&] {
      for (int i = 0; i < 4; ++i)
        if (!album->thumbnail(i)->image()) return false;
      return page->topHeadView()->faceView()->image() != pf::gfx::imageNamed("defaultface.png");
    }));
    clock_->advance(2);
    const std::string name =
        orientation == pf::ui::kOrientationPortrait ? "own_profile_portrait.png" : "own_profile_landscape.png";
    writeWindow(name);
    auto shot = pf::gfx::decodeImageFile(artefact(name));
    ASSERT_TRUE(shot);
    // The face (orange), a thumbnail (blue) and the active posts segment.
    const auto face = shot->pixelColor(68 + 14 + 40, 20 + 14 + 40);
    EXPECT_GT(face.r, face.b + 0.3);
    const Rect thumb = album->thumbnail(0)->convertRectToView(album->thumbnail(0)->bounds(), nullptr);
    const auto blue = shot->pixelColor(thumb.origin.x + 30, thumb.origin.y + 20);
    EXPECT_GT(blue.b, blue.r + 0.3);
    const Rect posts = page->wrapHeadView()->staticView()->broadcastButton()->convertRectToView(
        page->wrapHeadView()->staticView()->broadcastButton()->bounds(), nullptr);
    const auto active = shot->pixelColor(posts.origin.x + posts.size.width / 2, posts.origin.y + posts.size.height - 2);
    EXPECT_GT(active.b, active.r + 0.2);
    page_->removeFromSuperview();
    page_.reset();
    window_.reset();
  }
}

// The service away at the next start (or sign-in): the page shows what was
// held of the account from the last answer (name, introduction, counters,
// face), so the album, which needs the record, can be opened; the service's
// answer replaces it when it comes.
TEST_F(OwnPageTest, TheServiceAwayShowsTheRecordHeldFromTheLastAnswer) {
  auto page = openPage(pf::ui::kOrientationPortrait);
  ASSERT_TRUE(page);
  ASSERT_TRUE(pumpUntil([&] { return recordShown(); }));
  page_->removeFromSuperview();
  page_.reset();
  window_.reset();

  {
    std::lock_guard<std::mutex> lock(scriptMutex_);
    accountAway_ = true;
    listsAway_ = true;
  }
  page = openPage(pf::ui::kOrientationPortrait);
  ASSERT_TRUE(page);
  ASSERT_TRUE(pumpUntil([&] { return recordShown(); })) << "nothing of the account is shown";
  auto head = page->topHeadView();
  EXPECT_EQ(head->nickLabel()->text(), "爱丽丝的小屋");
  EXPECT_EQ(head->accountIdLabel()->text(), "@alice");
  EXPECT_EQ(head->genderAgeLabel()->text(), "女 25岁  浙江");
  EXPECT_EQ(page->wrapHeadView()->headView()->summaryLabel()->text(),
            "自我介绍：\n喜欢摄影和旅行。 周末常去西湖边拍照， 欢迎交流！");
  EXPECT_EQ(counter(1024), pf::core::Bundle::mainBundle()->localizedStringForKey("broadcast") + ":328");
  EXPECT_EQ(counter(1026), pf::core::Bundle::mainBundle()->localizedStringForKey("follower") + ":23");
  EXPECT_EQ(counter(1027), pf::core::Bundle::mainBundle()->localizedStringForKey("followee") + ":3");
  EXPECT_EQ(page->wrapHeadView()->dataAccount()->accountId(), std::string("alice"));
  EXPECT_TRUE(pumpUntil([&] { return head->faceView()->image() != pf::gfx::imageNamed("defaultface.png"); }));

  // The service back: its record replaces the held one, and is held in turn.
  {
    std::lock_guard<std::mutex> lock(scriptMutex_);
    accountAway_ = false;
    me_.postAmount = 330;
  }
  page->wrapHeadView()->startRefresh();
  ASSERT_TRUE(
      pumpUntil([&] { return counter(1024) == pf::core::Bundle::mainBundle()->localizedStringForKey("broadcast") + ":330"; }));
  const pf::core::Value held = NRConfig::valueForSettingKey(NRWrapHeadView::kHeldRecordKey, true);
  ASSERT_TRUE(held.dictionary());
  EXPECT_EQ(held.dictionary()->at("postAmount").toInt64(), 330);
}

}  // namespace
