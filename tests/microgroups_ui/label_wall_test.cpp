// The my-groups page: the label wall's placement rule, the wall following the
// group list as the server sends it, the card and timeline under the wall,
// badges from the poller, the more popover and the stored order, the
// selection across a refresh, and failures with and without a held list.
#include "MicroGroupsUiTestSupport.h"
#include "app_shell/NRUnReadView.h"
#include "microgroups_ui/NRMicGroupMoreNameListViewController.h"
#include "microgroups_ui/NRMicroGroupLabelWallView.h"
#include "microgroups_ui/NRMicroGroupLabelWallViewController.h"
#include "microgroups_ui/NRMicroGroupMyGroupsView.h"
#include "microgroups_ui/NRMicroGroupNameButton.h"
#include "microgroups_ui/NRMicroGroupSimpleInfoView.h"
#include "microgroups_ui/NRMicroGroupSimpleInfoViewController.h"
#include "microgroups_ui/NRMicroGroupTimelineAdapter.h"
#include "microgroups_ui/NRMicroGroupTimelineViewController.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Text.h"
#include "pf/ui/Button.h"
#include "richtext/NRClickItem.h"

namespace mgui_test {
namespace {

// Eight characters of 18 points measure 144 (> 126): a 150-wide label.
const std::string kLong = "八个字的长群名称";

// All n groups bear the same name, with ids counting up from 1, so every label gets the same width
// and the x positions expected below depend only on how many groups there are.
std::vector<std::shared_ptr<NRDataWQSmpInf>> groups(int n, const std::string& name = kLong) {
  std::vector<std::shared_ptr<NRDataWQSmpInf>> list;
  for (int i = 1; i <= n; ++i) list.push_back(group(i, name + std::to_string(i % 10).substr(0, 0)));
  return list;
}

// Follows the order of the wall's items, so a drop back to 6 in the result marks the start of the
// second row.
std::vector<double> xs(const std::shared_ptr<NRMicroGroupLabelWallView>& wall) {
  std::vector<double> out;
  for (auto& item : wall->items()) out.push_back(item->frame().origin.x);
  return out;
}

using LabelWallTest = MicroGroupsUiFixture;

// Runs one wall through growing lists. With 150-wide labels each x is the last plus 156, the width
// and a gap of 6: 6, 162, 318, then 6 again on the next row.
TEST_F(LabelWallTest, PlacesLabelsInTwoRowsAndSendsTheRestToTheMoreList) {
  start(1);
  // Checks what the whole table rests on: the text's 144 plus 24 makes 168, so the name is long
  // enough to fill the widest label, 150. A font that measured narrower would shift every x below.
  ASSERT_GE(NRMicroGroupNameItem::calculateGroupNameButtonSize(kLong).width, 150);
  EXPECT_EQ(NRMicroGroupNameItem::calculateGroupNameButtonSize(std::string("读书")).width,
            pf::gfx::sizeWithFont("读书", *pf::gfx::Font::systemFont(18)).width + 24);
  // A group without a name still gets a size: the 24 that is added to any text, with nothing for
  // the text itself.
  EXPECT_EQ(NRMicroGroupNameItem::calculateGroupNameButtonSize(std::nullopt).width, 24);
  // x lists the labels placed, first row then second, and more counts the groups left over, so the
  // two together give groups: for seven, 5 placed and 2 left.
  struct Case {
    int groups;
    std::vector<double> x;
    std::size_t more;
    double height;
    bool moreShown;
  };
  // Six groups all fit, but seven give only five labels. The more button then needs the end of row
  // two, where it starts at 422, and a sixth label from 318 would run to 468 and cover it.
  const std::vector<Case> cases = {
      {1, {6}, 0, 56, false},
      {3, {6, 162, 318}, 0, 56, false},  // the third ends at 480, not above it
      {4, {6, 162, 318, 6}, 0, 97, false},
      {6, {6, 162, 318, 6, 162, 318}, 0, 97, false},  // the sixth is the last: no room kept
      {7, {6, 162, 318, 6, 162}, 2, 97, true},
      {10, {6, 162, 318, 6, 162}, 5, 97, true},
  };
  auto wall = host(NRMicroGroupLabelWallView::initWithFrame(pf::gfx::Rect(0, 0, 480, 97)));
  // Has to listen before the first setRecordList, because the loop reads infos.back(), which needs
  // at least one notice recorded.
  Posts heights(NRMicroGroupLabelWallView::kHeightChangedNotification);
  for (const auto& c : cases) {
    // The same wall takes each list in turn, so the exact match of x also shows that the labels of
    // the list before are gone.
    wall->setRecordList(groups(c.groups));
    EXPECT_EQ(xs(wall), c.x) << c.groups;
    EXPECT_EQ(wall->moreRecordList().size(), c.more) << c.groups;
    EXPECT_EQ(wall->frame().size.height, c.height) << c.groups;
    EXPECT_EQ(heights.infos.back()["KeyForPeltoGroupWallNewHeight"].toDouble(), c.height);
    EXPECT_EQ(!wall->moreButton()->isHidden(), c.moreShown) << c.groups;
    if (c.moreShown) { EXPECT_EQ(wall->moreButton()->frame(), pf::gfx::Rect(422, 41, 48, 41)); }
    for (auto& item : wall->items()) EXPECT_EQ(item->frame().size.width, 150);
  }
  // No group at all: one row's height and the fixed text.
  wall->setRecordList({});
  EXPECT_EQ(wall->frame().size.height, 56);
  ASSERT_TRUE(wall->noGroupLabel());
  EXPECT_EQ(wall->noGroupLabel()->text(), "您尚未加入任何微群");
}

// Answers are queued before makePage, since creating the page is enough to start the first load;
// waitWall then tells when that load has ended.
class MyGroupsPageTest : public MicroGroupsUiFixture {
 protected:
  // The page starts 20 below the top and fills the rest of the screen: 20 + 1004 = 1024 upright,
  // 20 + 748 = 768 on its side.
  std::shared_ptr<NRMicroGroupMyGroupsView> makePage(int orientation = 1) {
    start(orientation);
    pages_ = std::make_shared<timeline_ui_test::RecordingPagesDelegate>();
    const double h = pf::ui::isPortrait(orientation) ? 1004 : 748;
    return host(NRMicroGroupMyGroupsView::initWithFrame(pf::gfx::Rect(68, 20, 480, h), pages_));
  }
  // Gives only the groups placed on the wall; those that went to the more list are missing here.
  static std::vector<std::int64_t> wallIds(const std::shared_ptr<NRMicroGroupMyGroupsView>& page) {
    std::vector<std::int64_t> ids;
    for (auto& item : page->wallController()->labelWallView()->items()) ids.push_back(item->groupInfo()->wqId());
    return ids;
  }
  // Gives 0 when nothing is selected, which cannot be mistaken for a group because serverGroups
  // numbers from 1.
  static std::int64_t selectedId(const std::shared_ptr<NRMicroGroupMyGroupsView>& page) {
    auto g = page->wallController()->labelWallView()->currentSelectedDataWQSmpInf();
    return g ? g->wqId() : 0;
  }
  // A refused load ends the wait just as a good one does, so true says nothing about the result
  // and callers check the items or the text afterwards. After startRefresh it works only if the
  // flag is already up when that call returns, or it would end at once.
  bool waitWall(const std::shared_ptr<NRMicroGroupMyGroupsView>& page) {
    return pumpUntil([&] { return !page->wallController()->labelWallView()->waitToRefreshView(); });
  }
  // Joins two names with a dot so that the labels are long and differ: group 1 is names[0] with
  // names[3], 周末爬山群·程序员茶馆. Nine of them overflow the wall. The third value is 1 for the second
  // group alone.
  static std::vector<std::tuple<std::int64_t, std::string, int>> serverGroups(int n) {
    static const char* names[] = {"周末爬山群", "读书会", "摄影爱好者", "程序员茶馆", "美食地图", "跑步打卡",
                                  "电影夜", "猫咪俱乐部", "旅行计划", "桌游小组"};
    std::vector<std::tuple<std::int64_t, std::string, int>> list;
    for (int i = 0; i < n; ++i) list.emplace_back(i + 1, std::string(names[i % 10]) + "·" + names[(i + 3) % 10], i == 1 ? 1 : 0);
    return list;
  }
};

TEST_F(MyGroupsPageTest, TheFreshListFillsTheWallAndTheCardAndTimelineFollowTheFirstGroup) {
  enqueue("getWQList", CommandReply::answer(groupListAnswer(serverGroups(3))));
  // The amounts go by the order of the groups: 100 for group 1, 0 for group 2 and 7 for group 3.
  enqueue("getWQMsgAmount", CommandReply::answer(amountsAnswer({100, 0, 7})));
  scriptList(1, 0, CommandReply::answer(groupPage(groupMessages(130, 6), 0)));
  // Made before the page because the first group is announced while the list loads; a later
  // listener could miss it.
  Posts changed("NotificationForPeltoGroupChanged");
  auto page = makePage();
  auto wall = page->wallController()->labelWallView();
  ASSERT_TRUE(waitWall(page));
  EXPECT_EQ(wallIds(page), (std::vector<std::int64_t>{1, 2, 3}));
  EXPECT_EQ(selectedId(page), 1);
  // The number of announcements during loading is left open; only the last one has to carry the
  // selected group.
  ASSERT_GE(changed.count(), 1u);
  EXPECT_EQ(changed.infos.back()["KeyForPeltoGroupInfo"].objectAs<NRDataWQSmpInf>()->wqId(), 1);
  // One row: the card and the timeline move up under it.
  EXPECT_EQ(wall->frame().size.height, 56);
  EXPECT_EQ(page->infoController()->view()->frame().origin.y, 56);
  // The 56 of the one-row wall and the 67 of the card put the timeline at 123, and it takes the
  // remaining 881 of the page's 1004.
  EXPECT_EQ(page->timelineController()->view()->frame(), pf::gfx::Rect(0, 56 + 67, 480, 1004 - 123));
  EXPECT_EQ(page->infoController()->infoView()->groupIdLabel()->text(), "@*1");
  ASSERT_TRUE(waitIdle(page->timelineController()->timelineView()));
  EXPECT_EQ(rows(page->timelineController()->timelineView()), 6);
  // The poller's counts become badges.
  ASSERT_TRUE(pumpUntil([&] { return wall->items()[2]->groupNameButton()->showsBadge(); }));
  auto items = wall->items();
  EXPECT_EQ(items[2]->groupNameButton()->unReadView()->unReadNum()->text(), "7");
  EXPECT_FALSE(items[1]->groupNameButton()->showsBadge());
  // Group 1 is selected, and its good first page clears its badge, while the amounts arrive on
  // their own time. Either order may happen, so the badge may be gone, but if it shows, 100 must
  // read 99+.
  if (items[0]->groupNameButton()->showsBadge()) {
    EXPECT_EQ(items[0]->groupNameButton()->unReadView()->unReadNum()->text(), "99+");
  }
  // A good first page of a group clears its badge.
  scriptList(3, 0, CommandReply::answer(groupPage(groupMessages(230, 8), 0)));
  touches_->tap(items[2]->convertPointToView({20, 20}, nullptr));
  EXPECT_EQ(selectedId(page), 3);
  ASSERT_TRUE(waitIdle(page->timelineController()->timelineView()));
  EXPECT_FALSE(items[2]->groupNameButton()->showsBadge());
  // The record is checked as well as the button: a count left there could bring the badge back
  // when labels are built from the records again.
  EXPECT_EQ(items[2]->groupInfo()->wqNewMsgNo(), 0);
  EXPECT_EQ(page->infoController()->infoView()->groupIdLabel()->text(), "@*3");
  advance(2);
  pumpFor(50);
  writeWindow("my_groups_portrait.png");
}

// Picks the last group of the more list, the one furthest from the front, so its place at the head
// can only come from the choice.
TEST_F(MyGroupsPageTest, AGroupChosenInTheMoreListGoesFirstAndKeepsItsPlaceInTheNextList) {
  enqueue("getWQList", CommandReply::answer(groupListAnswer(serverGroups(9))));
  auto page = makePage();
  ASSERT_TRUE(waitWall(page));
  auto wall = page->wallController()->labelWallView();
  ASSERT_FALSE(wall->moreButton()->isHidden());
  const auto onWall = wallIds(page);
  ASSERT_FALSE(wall->moreRecordList().empty());
  // A copy, like onWall above, because choosing a group changes both lists and the checks need the
  // state before.
  const auto moreBefore = wall->moreRecordList();
  touches_->tap(wall->moreButton()->convertPointToView({20, 20}, nullptr));
  settle();
  ASSERT_TRUE(wall->popover());
  auto nav = std::dynamic_pointer_cast<pf::ui::NavigationController>(wall->popover()->contentViewController());
  ASSERT_TRUE(nav);
  auto list = std::dynamic_pointer_cast<NRMicGroupMoreNameListViewController>(nav->topViewController());
  ASSERT_TRUE(list);
  ASSERT_EQ(list->recordList().size(), moreBefore.size());
  EXPECT_EQ(list->recordList().front()->wqId(), moreBefore.front()->wqId());
  const auto chosen = moreBefore.back()->wqId();
  Posts changed("NotificationForPeltoGroupChanged");
  // Calls the table's delegate method directly, as the row may lie outside the part of the popover
  // in sight.
  list->didSelectRowAtIndexPath(*list->tableView(), pf::ui::IndexPath{0, static_cast<long>(moreBefore.size() - 1)});
  EXPECT_FALSE(wall->popover());
  EXPECT_EQ(wallIds(page).front(), chosen);
  EXPECT_EQ(selectedId(page), chosen);
  ASSERT_EQ(changed.count(), 1u);
  // The wall's last group no longer fits and leads the more list.
  EXPECT_EQ(wall->moreRecordList().front()->wqId(), onWall.back());
  // The next fresh list keeps the stored order.
  enqueue("getWQList", CommandReply::answer(groupListAnswer(serverGroups(9))));
  page->startRefresh();
  ASSERT_TRUE(waitWall(page));
  EXPECT_EQ(wallIds(page).front(), chosen);
  EXPECT_EQ(selectedId(page), chosen);  // the selection survives the refresh
}

TEST_F(MyGroupsPageTest, AFailedRefreshKeepsTheHeldListAndWithoutOneShowsTheNoGroupText) {
  enqueue("getWQList", CommandReply::answer(groupListAnswer(serverGroups(3))));
  auto page = makePage();
  ASSERT_TRUE(waitWall(page));
  auto wall = page->wallController()->labelWallView();
  // Selects the second group, because a selection lost in the refresh and reset to the first would
  // otherwise look the same as one that was kept.
  touches_->tap(wall->items()[1]->convertPointToView({20, 20}, nullptr));
  ASSERT_EQ(selectedId(page), 2);
  // Four refusals cover the repeated tries of one refresh. The number matters: one left over would
  // be served to the next refresh in place of the empty list queued below.
  for (int i = 0; i < 4; ++i) enqueue("getWQList", CommandReply::answer(groupListAnswer({}).iRet(-3)));
  page->startRefresh();
  ASSERT_TRUE(waitWall(page));
  EXPECT_EQ(wallIds(page), (std::vector<std::int64_t>{1, 2, 3}));
  EXPECT_EQ(selectedId(page), 2);
  EXPECT_FALSE(wall->noGroupLabel());
  // An empty fresh list ends the wait with the no-group text even with a list held.
  enqueue("getWQList", CommandReply::answer(groupListAnswer({})));
  page->startRefresh();
  ASSERT_TRUE(waitWall(page));
  ASSERT_TRUE(wall->noGroupLabel());
  EXPECT_TRUE(wall->items().empty());
  // The empty wall keeps one row's height, so the timeline stays at 56 + 67 = 123.
  EXPECT_EQ(page->timelineController()->view()->frame().origin.y, 123);
}

// A list that could not be loaded, with none kept: the wall says the failure,
// not that the account is in no group, and the refresh brings the groups once
// the service answers.
TEST_F(MyGroupsPageTest, WithNoListKeptAFailureIsSaidAndTheCardStaysEmptyUntilTheRefresh) {
  for (int i = 0; i < 4; ++i) enqueue("getWQList", CommandReply::answer(groupListAnswer({}).iRet(-3)));
  Posts none(NRMicroGroupLabelWallViewController::kNoGroupDataNotification);
  auto page = makePage(3);
  ASSERT_TRUE(waitWall(page));
  auto wall = page->wallController()->labelWallView();
  ASSERT_TRUE(wall->noGroupLabel());
  const std::string failed = pf::core::Bundle::mainBundle()->localizedStringForKey("str_data_load_error");
  EXPECT_EQ(wall->noGroupLabel()->text(), failed);
  EXPECT_EQ(tipText(), failed);
  // Told once for the whole load, not once for each of the four refusals.
  EXPECT_EQ(none.count(), 1u);
  EXPECT_EQ(wall->frame().size.height, 56);
  EXPECT_TRUE(page->infoController()->infoView()->postButton()->isHidden());
  EXPECT_EQ(page->timelineController()->view()->frame(), pf::gfx::Rect(0, 123, 480, 748 - 123));
  // With no group selected there is nothing to ask messages for, so no list request may go out.
  EXPECT_TRUE(commandsNamed("getWQMsgList").empty());

  enqueue("getWQList", CommandReply::answer(groupListAnswer(serverGroups(4))));
  page->startRefresh();
  ASSERT_TRUE(waitWall(page));
  EXPECT_EQ(wallIds(page), (std::vector<std::int64_t>{1, 2, 3, 4}));
  EXPECT_FALSE(wall->noGroupLabel());
}

// The screen opened again with the service gone: the groups of the last
// answer show, and the failure is said.
TEST_F(MyGroupsPageTest, AScreenOpenedAgainWithTheServiceGoneShowsTheLastAnswersGroups) {
  enqueue("getWQList", CommandReply::answer(groupListAnswer(serverGroups(4))));
  auto page = makePage();
  ASSERT_TRUE(waitWall(page));
  ASSERT_EQ(wallIds(page), (std::vector<std::int64_t>{1, 2, 3, 4}));
  // Both steps are needed to let go of the page: one takes it out of the window, the other drops
  // the test's own pointer. The groups shown later then cannot come from the old views.
  page->removeFromSuperview();
  page.reset();
  settle();

  for (int i = 0; i < 4; ++i) enqueue("getWQList", CommandReply::answer(groupListAnswer({}).iRet(-3)));
  // Built by hand because makePage would call start a second time; the delegate is the one the
  // first page had.
  page = host(NRMicroGroupMyGroupsView::initWithFrame(pf::gfx::Rect(68, 20, 480, 1004), pages_));
  ASSERT_TRUE(waitWall(page));
  EXPECT_EQ(wallIds(page), (std::vector<std::int64_t>{1, 2, 3, 4}));
  // The new page starts on the first group of the kept list.
  EXPECT_EQ(selectedId(page), 1);
  EXPECT_FALSE(page->wallController()->labelWallView()->noGroupLabel());
  EXPECT_EQ(tipText(), pf::core::Bundle::mainBundle()->localizedStringForKey("str_data_load_error"));
}

TEST_F(MyGroupsPageTest, TheCardsGroupTapOpensTheProfileAndTimelineRowsOpenFromAGroup) {
  enqueue("getWQList", CommandReply::answer(groupListAnswer(serverGroups(2))));
  scriptList(1, 0, CommandReply::answer(groupPage(groupMessages(130, 3), 0)));
  auto page = makePage();
  ASSERT_TRUE(waitWall(page));
  ASSERT_TRUE(waitIdle(page->timelineController()->timelineView()));
  auto card = page->infoController()->infoView();
  touches_->tap(card->groupNameLabel()->convertPointToView({30, 10}, nullptr));
  ASSERT_EQ(pages_->items.size(), 1u);
  auto group = std::dynamic_pointer_cast<NRClickPeltoGroup>(pages_->items[0]);
  ASSERT_TRUE(group);
  EXPECT_EQ(group->type(), 10);
  EXPECT_EQ(group->groupInfo()->wqId(), 1);
  auto record = page->timelineController()->timelineAdapter()->getDataMsgRecordByIndex(0);
  // Hands the record to the page directly, as a tapped row would, to check that the page marks the
  // item it passes on as coming from a group.
  page->itemSelected(record);
  auto tweet = std::dynamic_pointer_cast<NRClickTweeter>(pages_->items.back());
  ASSERT_TRUE(tweet);
  EXPECT_TRUE(tweet->isFromWq());
}

}  // namespace
}  // namespace mgui_test
