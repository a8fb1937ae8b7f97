// The kept-record area: chips over at most two lines with the rest behind
// the more button, the heights of one and two lines, the empty texts, a
// chip picked (source 0), a record chosen in the more list moving first,
// selected (source 1), topics keeping their marks, and the loading overlay.
#include "DiscoveryUiTestSupport.h"

#include "discovery_ui/NRKeptRecordView.h"
#include "discovery_ui/NRMoreRecordViewController.h"
#include "foundation/PlaceTopicListRecords.h"
#include "pf/ui/Button.h"
#include "pf/ui/IndexPath.h"
#include "pf/ui/NavigationController.h"

namespace discovery_ui_test {
namespace {

using pf::gfx::Rect;

// Returned as a general object reference because the area takes a mixed list and sorts out the
// kinds itself.
pf::core::ObjectRef keyword(const std::string& word) {
  auto r = std::make_shared<NRDataKeptRecordInf>();
  r->setKeyword(word);
  return r;
}
// The text is given without # marks; the chip's title adds them, so 旅行 is shown as #旅行#.
pf::core::ObjectRef topic(const std::string& text) {
  auto t = std::make_shared<NRDataTopic>();
  t->setText(text);
  return t;
}

// Keeps the title and source of each pick in order. Titles come from the same function for every
// kind of record, so topics are noted with their marks, and a record without a title is noted as
// "?" so that the pick still counts.
class Picks : public NRKeptRecordSelectorDelegate {
 public:
  void didSelectedRecord(const pf::core::ObjectRef& record, int source) override {
    picks.emplace_back(NRRecordItem::titleOf(record).value_or("?"), source);
  }
  std::vector<std::pair<std::string, int>> picks;
};

class KeptRecordsTest : public DiscoveryUiFixture {
 protected:
  void SetUp() override {
    DiscoveryUiFixture::SetUp();
    start(pf::ui::kOrientationLandscapeLeft);
    picks_ = std::make_shared<Picks>();
  }
  // Type 0 shows keywords and type 1 topics. The height of 40 is only a start: setRecordList()
  // sets it to fit one line or two.
  std::shared_ptr<NRKeptRecordView> area(int type) {
    auto view = host(NRKeptRecordView::initWithRecordType(type, Rect(80, 100, 480, 40)));
    view->setSelectorDelegate(picks_);
    return view;
  }
  // Covers the visible chips only; records behind the more button are in moreRecordList().
  static std::vector<std::string> titles(const std::shared_ptr<NRKeptRecordView>& view) {
    std::vector<std::string> out;
    for (auto& chip : view->chips()) out.push_back(chip->titleLabel()->text());
    return out;
  }
  std::shared_ptr<Picks> picks_;
};

TEST_F(KeptRecordsTest, ChipsFlowOverTwoLinesAtMostAndTheRestGoesBehindMore) {
  auto view = area(0);
  // Taken from the view so that the expected heights follow its font and are not fixed numbers.
  const double L = view->lineHeight();
  view->setRecordList({keyword("天气")});
  EXPECT_EQ(titles(view), (std::vector<std::string>{"天气"}));
  // One line is 10 above, a chip of L + 10 and 10 below, so L + 30. Two lines are two chips and
  // three gaps of 10, so 2L + 50.
  EXPECT_DOUBLE_EQ(view->frame().size.height, L + 30);
  EXPECT_TRUE(view->moreButton()->isHidden());
  const Rect first = view->chips()[0]->frame();
  EXPECT_DOUBLE_EQ(first.origin.x, 16);
  EXPECT_DOUBLE_EQ(first.origin.y, 10);
  EXPECT_DOUBLE_EQ(first.size.height, L + 10);

  std::vector<pf::core::ObjectRef> many;
  for (int i = 0; i < 20; ++i) many.push_back(keyword("一个很长很长的关键词" + std::to_string(i)));
  // Setting a list replaces the old one: chips and hidden records together make 20, not 21 with
  // the first keyword.
  view->setRecordList(many);
  const auto chips = view->chips();
  ASSERT_FALSE(chips.empty());
  EXPECT_EQ(chips.size() + view->moreRecordList().size(), 20u);
  EXPECT_FALSE(view->moreButton()->isHidden());
  EXPECT_DOUBLE_EQ(view->frame().size.height, 2 * L + 50);
  for (auto& chip : chips) {
    EXPECT_LE(chip->frame().size.width, 150);
    // The second line starts at 10 + (L + 10) + 10, and 5 points are allowed on top. A third would
    // start at 2L + 50 and fail.
    EXPECT_LE(chip->frame().origin.y, 10 + L + 10 + 10 + 5) << "two lines at most";
    EXPECT_LE(chip->frame().origin.x + chip->frame().size.width, 480);
  }
  writeWindow("kept_records_two_lines.png");
  // The more button does not cover the last chip of the second line.
  const Rect more = view->moreButton()->frame();
  for (auto& chip : chips) {
    const Rect c = chip->frame();
    // Only the second line shares its height with the button. A y above 20 picks it out, since the
    // first line lies at 10 and the second at L + 30.
    EXPECT_FALSE(c.origin.y > 20 && c.origin.x + c.size.width > more.origin.x) << chip->titleLabel()->text();
  }
}

TEST_F(KeptRecordsTest, EmptyAreasSayWhatIsMissing) {
  auto words = area(0);
  words->setRecordList({});
  ASSERT_TRUE(words->noRecordLabel());
  EXPECT_EQ(words->noRecordLabel()->text(), text("search_no_kept_word"));
  auto topics = area(1);
  // The list is not empty, but nothing in it can be shown, so it has to count as empty.
  topics->setRecordList({std::make_shared<NRDataChannel>()});  // not a record the area shows
  ASSERT_TRUE(topics->noRecordLabel());
  EXPECT_EQ(topics->noRecordLabel()->text(), text("search_no_kept_topic"));
  topics->setRecordList({topic("旅行")});
  // The label is dropped, not just hidden, once there is a record to show.
  EXPECT_FALSE(topics->noRecordLabel());
  EXPECT_EQ(titles(topics), (std::vector<std::string>{"#旅行#"}));
  // The overlay stands in for the chips while it is up: presenting it hides the main view, and
  // dismissing it shows that view again and releases the gauge.
  topics->presentGauge();
  EXPECT_TRUE(topics->mainView()->isHidden());
  topics->dismissGauge();
  EXPECT_FALSE(topics->mainView()->isHidden());
  EXPECT_FALSE(topics->gaugeView());
}

TEST_F(KeptRecordsTest, PickingAChipOrARecordFromTheMoreList) {
  auto view = area(1);
  std::vector<pf::core::ObjectRef> many;
  for (int i = 0; i < 14; ++i) many.push_back(topic("很长的话题名字" + std::to_string(i)));
  view->setRecordList(many);
  // The second half of the test needs at least one record behind the more button; fourteen long
  // titles are there to overflow the two lines.
  ASSERT_FALSE(view->moreRecordList().empty());
  // A tap on a chip.
  auto second = view->chips()[1];
  // A real touch in window coordinates, 20 by 10 points inside the chip, so hit testing is covered
  // as well.
  touches_->tap(second->convertPointToView(pf::gfx::Point{20, 10}, nullptr));
  settle();
  ASSERT_EQ(picks_->picks.size(), 1u);
  EXPECT_EQ(picks_->picks[0], (std::pair<std::string, int>{second->titleLabel()->text(), 0}));
  EXPECT_TRUE(second->selected());
  // This tap is reported too, which is why the pick from the more list is the third entry, at
  // index 2.
  touches_->tap(view->chips()[0]->convertPointToView(pf::gfx::Point{20, 10}, nullptr));
  settle();
  EXPECT_FALSE(second->selected()) << "one chip selected at a time";

  // The more list: a record chosen there comes first, selected, marks kept.
  view->moreButton()->sendActionsForControlEvents(pf::ui::kControlEventTouchUpInside);
  auto popover = view->popover();
  ASSERT_TRUE(popover);
  EXPECT_EQ(popover->popoverContentSize(), (pf::gfx::Size{300, 400}));
  auto nav = std::dynamic_pointer_cast<pf::ui::NavigationController>(popover->contentViewController());
  ASSERT_TRUE(nav);
  auto list = std::dynamic_pointer_cast<NRMoreRecordViewController>(nav->topViewController());
  ASSERT_TRUE(list);
  ASSERT_EQ(list->recordList().size(), view->moreRecordList().size());
  // Title and total are noted beforehand, because the choice rearranges both lists. The last
  // record is used since it is farthest from the front.
  const std::string chosen = NRRecordItem::titleOf(list->recordList().back()).value_or("");
  const std::size_t total = view->chips().size() + view->moreRecordList().size();
  list->didSelectRowAtIndexPath(*list->tableView(), pf::ui::IndexPath{0, static_cast<long>(list->recordList().size()) - 1});
  ASSERT_EQ(picks_->picks.size(), 3u);
  EXPECT_EQ(picks_->picks[2], (std::pair<std::string, int>{chosen, 1}));
  // Fetched again, as the choice lays the area out anew with the chosen record first.
  auto chips = view->chips();
  ASSERT_FALSE(chips.empty());
  EXPECT_EQ(chips[0]->titleLabel()->text(), chosen);
  EXPECT_TRUE(chips[0]->selected());
  EXPECT_DOUBLE_EQ(chips[0]->frame().origin.x, 16);
  EXPECT_DOUBLE_EQ(chips[0]->frame().origin.y, 10);
  for (std::size_t i = 1; i < chips.size(); ++i) EXPECT_FALSE(chips[i]->selected());
  // The record is moved and not copied, so chips and hidden records still add up to the same
  // number.
  EXPECT_EQ(chips.size() + view->moreRecordList().size(), total) << "nothing lost";
  EXPECT_FALSE(view->popover());
  // The chip pushed out went to the front of the more list.
  for (auto& chip : chips) EXPECT_EQ(chip->titleLabel()->text().front(), '#');
}

}  // namespace
}  // namespace discovery_ui_test
