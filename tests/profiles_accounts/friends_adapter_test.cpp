// The followers and followed-accounts lists of a profile: rows read from the
// list managers through the facade as the server pages them (20 a page, an
// account listed once, paging up to the total), account cells, row heights,
// ids, the counter bar as section head, empty hints and taps.
#include "../timeline_ui/TimelineUiTestSupport.h"

#include "foundation/AccountRecords.h"
#include "logic/NRPersonalFollowUserListManager.h"
#include "logic/NRPersonalListenUserListManager.h"
#include "logic_facade/NRLogicService.h"
#include "pf/core/Bundle.h"
#include "pf/core/NotificationCenter.h"
#include "pf/ui/IndexPath.h"
#include "pf/ui/Label.h"
#include "profiles_accounts/NRFriendInfoCell.h"
#include "profiles_accounts/NRFriendsAdapter.h"
#include "profiles_accounts/NRFriendsAdapterDelegate.h"
#include "profiles_accounts/NRProfileStaticView.h"
#include "app_shell/NRNullContentView.h"

namespace {

using nrtest::AnswerPacket;
using nrtest::CommandRecord;
using nrtest::CommandReply;
using pf::gfx::Rect;
using pf::ui::IndexPath;

// Stands in for the page behind the list and keeps the ids of tapped accounts in tap order; an
// account without an id is kept as an empty string.
class RecordingFriends : public NRFriendsAdapterDelegate {
 public:
  void accountSelected(const std::shared_ptr<NRDataSimpleAccount>& account) override {
    selected.push_back(account->accountId().value_or(""));
  }
  std::vector<std::string> selected;
};

// Answers getUserList by cutting pages out of whole lists that a test sets per host and user type,
// so that paging, the total and repeated accounts can be checked together. Both list managers are
// replaced for the test and restored before the base fixture is torn down.
class FriendsAdapterTest : public timeline_ui_test::TimelineUiFixture {
 protected:
  void SetUp() override {
    TimelineUiFixture::SetUp();
    previousFollow_ = NRPersonalFollowUserListManager::setSharedManager(nullptr);
    previousListen_ = NRPersonalListenUserListManager::setSharedManager(nullptr);
    server_.setHandler([this](const CommandRecord& c) { return userList(c); });
    start(pf::ui::kOrientationPortrait);
    delegate_ = std::make_shared<RecordingFriends>();
  }
  void TearDown() override {
    NRPersonalFollowUserListManager::setSharedManager(previousFollow_);
    NRPersonalListenUserListManager::setSharedManager(previousListen_);
    TimelineUiFixture::TearDown();
  }
  // (host in upper case, user type) -> account ids; the total is the list's size.
  CommandReply userList(const CommandRecord& c) {
    if (c.functionName != "getUserList" || !c.body) return CommandReply::answer(AnswerPacket());
    std::lock_guard<std::mutex> lock(scriptMutex_);
    // A request without a user type looks under -1, where the tests put no list; the lookup then
    // makes an empty one and the total is 0.
    const auto key = std::make_pair(c.body->string("hostId").value_or(""), c.body->int8("userType").value_or(-1));
    const auto& all = lists_[key];
    const std::int32_t page = c.body->int32("pageNo").value_or(1), size = c.body->int32("pageSize").value_or(20);
    std::vector<brisel::SimpleAccount> accounts;
    // Pages count from 1. With 20 a page, page 3 of a list of 45 starts at index 40 and stops at
    // 44, since the list ends before index 60.
    for (std::size_t i = static_cast<std::size_t>((page - 1) * size);
         i < all.size() && i < static_cast<std::size_t>(page * size); ++i)
      accounts.push_back(handler_test::wireAccount(all[i], "昵称" + all[i]));
    AnswerPacket answer;
    // The total counts entries as set, repeats included: 45 for a list that shows 44 accounts.
    answer.body().set("total", static_cast<std::int32_t>(all.size()));
    // A page past the end carries the total but no accountList at all.
    if (!accounts.empty()) handler_test::putList(answer, "accountList", accounts);
    return CommandReply::answer(answer);
  }
  // The host must be given in upper case, as the lookup compares exactly: the page of "guest" is
  // served from "GUEST".
  void setList(const std::string& host, std::int8_t type, std::vector<std::string> ids) {
    std::lock_guard<std::mutex> lock(scriptMutex_);
    lists_[{host, type}] = std::move(ids);
  }
  std::size_t userListRequests() const {
    std::size_t n = 0;
    for (const auto& c : server_.commands()) n += c.functionName == "getUserList" ? 1 : 0;
    return n;
  }
  // Made on first use and then shared by the adapters of a test, so each call sees the same table.
  std::shared_ptr<NRBasePageView> page() {
    if (!page_) page_ = NRBasePageView::initWithFrame(Rect(0, 0, 480, 900), 0, 0, 0);
    return page_;
  }

  std::map<std::pair<std::string, std::int8_t>, std::vector<std::string>> lists_;
  std::shared_ptr<RecordingFriends> delegate_;
  // Registered with the list managers as the listener; the fixture holds it so that it lives
  // through the whole test.
  std::shared_ptr<pf::core::Object> listener_ = std::make_shared<pf::core::Object>();
  std::shared_ptr<NRBasePageView> page_;
  std::shared_ptr<NRPersonalFollowUserListManager> previousFollow_;
  std::shared_ptr<NRPersonalListenUserListManager> previousListen_;
};

std::vector<std::string> ids(const std::string& prefix, int n) {
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) out.push_back(prefix + std::to_string(i));
  return out;
}

TEST_F(FriendsAdapterTest, FollowersPageUpToTheTotalAndListEachAccountOnce) {
  // 45 followers of another user; the second page repeats one of the first (in other case).
  auto followers = ids("fan", 45);
  // Index 20 is the first entry of the second page, while fan3 came with the first page, so the
  // repeat crosses a page border.
  followers[20] = "FAN3";
  setList("GUEST", 0, followers);
  // The page registers for the list's reports; the manager keeps the list while it does.
  NRLogicService::shareService()->followManagerAddDelegate(listener_, std::string("guest"));
  // The last argument picks the list: 0 for followers, 1 for followed accounts.
  auto adapter = NRFriendsAdapter::initWithMsgType(0, delegate_, std::string("guest"), 0);
  EXPECT_EQ(adapter->getDataCountWithTableView(*page()), 0);

  adapter->refreshDataWithTableView(*page());
  ASSERT_TRUE(pumpUntil([&] { return adapter->getDataCountWithTableView(*page()) == 20; }));
  struct Step {
    int rows;
  };
  // The second page brings 20 entries with one repeat, so 20 + 19 = 39 rows; the third brings the
  // last 5, giving 44.
  for (const Step s : {Step{39}, Step{44}}) {
    adapter->getMoreDataWithTableView(*page());
    ASSERT_TRUE(pumpUntil([&] { return adapter->getDataCountWithTableView(*page()) == s.rows; })) << s.rows;
  }
  // One refresh and two further pages: the dropped repeat leaves the rows one short of the total
  // of 45, yet no extra request has gone out by now.
  EXPECT_EQ(userListRequests(), 3u);
  auto table = page()->timelineView();
  EXPECT_EQ(adapter->numberOfRowsInSection(*table, 0), 44);

  // Rows: account cells of 80 with the follower line; outside the list an empty row.
  auto cell = std::dynamic_pointer_cast<NRFriendInfoCell>(adapter->cellForRowAtIndexPath(*table, IndexPath{0, 0}));
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->reuseIdentifier(), "NRFriendCell");
  EXPECT_EQ(cell->accountId()->text(), "@fan0");
  EXPECT_TRUE(cell->showFansNum());
  auto outside = std::dynamic_pointer_cast<NRFriendInfoCell>(adapter->cellForRowAtIndexPath(*table, IndexPath{0, 44}));
  ASSERT_TRUE(outside);
  EXPECT_FALSE(outside->simpleAccount());
  EXPECT_DOUBLE_EQ(adapter->getCellHeightWithIndex(43), 80);
  EXPECT_DOUBLE_EQ(adapter->getCellHeightWithIndex(44), 0);
  // Rows 0 to 19 hold fan0 to fan19. The repeat took the place of fan20 and is left out, so row 20
  // is fan21 and row 21 is fan22.
  EXPECT_EQ(adapter->itemIdAtIndexPath(IndexPath{0, 21}), "fan22");
  EXPECT_EQ(adapter->itemIdAtIndexPath(IndexPath{0, 44}), std::nullopt);
}

TEST_F(FriendsAdapterTest, FollowedAccountsTapsHeadAndEmptyHints) {
  setList("ME", 1, {"alice", "bob"});
  NRLogicService::shareService()->listenManagerAddDelegate(listener_, std::string("me"));
  auto listen = NRFriendsAdapter::initWithMsgType(0, delegate_, std::string("me"), 1);
  listen->refreshDataWithTableView(*page());
  ASSERT_TRUE(pumpUntil([&] { return listen->getDataCountWithTableView(*page()) == 2; }));
  auto table = page()->timelineView();

  // The counter bar is the section head.
  EXPECT_DOUBLE_EQ(listen->heightForHeaderInSection(*table, 0), 0);
  auto bar = NRProfileStaticView::initWithFrame(Rect(0, 0, 480, 41), nullptr);
  listen->setSectionHeadView(bar);
  EXPECT_EQ(listen->viewForHeaderInSection(*table, 0), bar);
  EXPECT_DOUBLE_EQ(listen->heightForHeaderInSection(*table, 0), 41);

  // A tap clears the other lists' selection, then reaches the page.
  std::vector<const void*> clears;
  int owner = 0;
  // The address of owner is the key under which the observer is removed again. The block writes to
  // clears by reference, so it must be gone before that local is.
  pf::core::NotificationCenter::defaultCenter().addObserver(
      &owner, NRFriendsAdapter::kClearPreSelectedNotification, [&](const pf::core::Notification& n) {
        clears.push_back(n.object.objectAs<pf::core::Object>().get());
      });
  listen->didSelectRowAtIndexPath(1u);
  listen->didSelectRowAtIndexPath(7u);  // outside the list: only the clearing
  pf::core::NotificationCenter::defaultCenter().removeObserver(&owner);
  // Two taps but one account: row 7 of a list of 2 does not reach the delegate and leaves bob
  // selected.
  EXPECT_EQ(delegate_->selected, (std::vector<std::string>{"bob"}));
  EXPECT_EQ(listen->selectedItemId(), "bob");
  // The notification hands out a pf::core::Object pointer. The adapter is cast to that same base
  // before it becomes a void pointer, as the address of a base may differ from that of the whole
  // object.
  EXPECT_EQ(clears, (std::vector<const void*>{static_cast<const void*>(static_cast<pf::core::Object*>(listen.get())),
                                               static_cast<const void*>(static_cast<pf::core::Object*>(listen.get()))}));

  struct Hint {
    int friendType;
    const char* key;
  };
  // These adapters are never refreshed, so the hint follows from the friend type alone. Both use
  // one page, and the second text has to replace the first.
  for (const Hint h : {Hint{0, "no_follower_yet"}, Hint{1, "no_listen_yet"}}) {
    auto empty = NRFriendsAdapter::initWithMsgType(0, delegate_, std::string("nobody"), h.friendType);
    empty->willShowNullContentView(*page(), pf::ui::kOrientationPortrait);
    EXPECT_EQ(page()->getNullContentView()->hintLabel()->text(),
              pf::core::Bundle::mainBundle()->localizedStringForKey(h.key));
  }
}

}  // namespace
