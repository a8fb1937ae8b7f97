// The wheel on the home list: notches down reach the end of what is loaded
// and start loading more, as a drag past the end does, with the list at its
// end, not past it; notches up stop at the top and refresh nothing.
#include "TimelineUiTestSupport.h"

#include "pf/core/Bundle.h"
#include "pf/ui/Label.h"
#include "pf/ui/ScrollView.h"
#include "pf/ui/TableView.h"
#include "timeline_ui/NRGetMoreTableViewCell.h"

namespace timeline_ui_test {
namespace {

using pf::gfx::Point;
using pf::ui::ScrollView;

class HomeWheelTest : public TimelineUiFixture {
 protected:
  std::shared_ptr<NRTimelineView> list() { return home()->curTimelineView(); }
  std::shared_ptr<NRBasePageView> page() { return list()->pageView(); }
  std::shared_ptr<pf::ui::TableView> table() { return page()->timelineView(); }
  static std::string text(const char* key) { return pf::core::Bundle::mainBundle()->localizedStringForKey(key); }
  // The footer's text while it is the get-more cell.
  std::string getMoreText() {
    auto footer = table()->tableFooterView();
    return footer && footer == page()->getMoreCell() ? page()->getMoreCell()->label()->text() : "<other>";
  }
  bool wheel(Point at, double notches) { return ScrollView::scrollWheel(*window_, at, Point{0, notches}); }
};

TEST_F(HomeWheelTest, NotchesDownReachTheEndAndLoadMoreNotchesUpStopAtTheTopWithoutRefreshing) {
  script({0, 0, 0, 0}, CommandReply::answer(pageOf(plainMessages(1000, 30))));
  startHome(pf::ui::kOrientationPortrait);
  ASSERT_TRUE(waitLoaded(list(), 30));
  advance(3);
  ASSERT_EQ(getMoreText(), text("获取更多"));
  script({0, 0, 0, 0}, CommandReply::answer(pageOf(plainMessages(970, 10), {}, 0)));
  const std::size_t requests = listRequests().size();

  // The middle of the list, in the window.
  const Point at = table()->convertPointToView(Point{240, 400}, nullptr);
  const double notch = ScrollView::kWheelLinePoints * ScrollView::kWheelNotchLines;
  int notches = 0;
  while (!page()->isGetMore() && notches < 200) {
    const double before = table()->contentOffset().y;
    ASSERT_TRUE(wheel(at, 1));
    ++notches;
    const double after = table()->contentOffset().y;
    // Each notch moves three lines, or what is left to the end.
    EXPECT_DOUBLE_EQ(after, std::min(before + notch, table()->maximumContentOffset().y));
    EXPECT_FALSE(table()->isMoving());
  }
  ASSERT_TRUE(page()->isGetMore()) << "the end was reached after " << notches << " notches and asked for nothing";
  EXPECT_GT(notches, 10);
  EXPECT_DOUBLE_EQ(table()->contentOffset().y, table()->maximumContentOffset().y);
  EXPECT_EQ(getMoreText(), text("载入中..."));
  ASSERT_TRUE(waitListRequests(requests + 1));
  EXPECT_EQ(listRequests()[requests].body->int8("navigation").value_or(-1), 1);
  ASSERT_TRUE(waitLoaded(list(), 40));

  // The wheel goes on into the new rows.
  const double end = table()->contentOffset().y;
  ASSERT_TRUE(wheel(at, 1));
  EXPECT_DOUBLE_EQ(table()->contentOffset().y, end + notch);

  // Up to the top: it stops there and starts no refresh.
  for (int i = 0; i < 200 && table()->contentOffset().y > table()->minimumContentOffset().y; ++i) wheel(at, -1);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(wheel(at, -3));
  EXPECT_DOUBLE_EQ(table()->contentOffset().y, table()->minimumContentOffset().y);
  EXPECT_FALSE(page()->isRefresh());
  pumpFor(50);
  EXPECT_EQ(listRequests().size(), requests + 1);
}

}  // namespace
}  // namespace timeline_ui_test
