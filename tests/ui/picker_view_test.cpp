// The picker view: wheels of titled rows from the data source and delegate,
// selection with and without animation, a drag that comes to rest on a row
// and reports it, reloads that keep selections in range, the selection band,
// and a rendered picture.

#include <filesystem>

#include "UiTestSupport.h"
#include "pf/core/Format.h"
#include "pf/ui/Layer.h"
#include "pf/ui/PickerView.h"
#include "pf/ui/Renderer.h"
#include "pf/ui/ScrollView.h"
#include "pf/ui/TouchInjector.h"

namespace pf::ui::testing {
namespace {

class Hours : public PickerViewDataSource, public PickerViewDelegate {
 public:
  long components = 2;
  long rows = 24;
  std::vector<std::pair<long, long>> selections;  // (row, component)
  long numberOfComponentsInPickerView(PickerView&) override { return components; }
  long numberOfRowsInComponent(PickerView&, long) override { return rows; }
  std::optional<std::string> titleForRow(PickerView&, long row, long component) override {
    return pf::core::format("%02d:00", row + component);
  }
  void didSelectRow(PickerView&, long row, long component) override { selections.emplace_back(row, component); }
};

class PickerViewTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    window_ = makeWindow();
    picker_ = std::make_shared<PickerView>(R(0, 400, 768, 216));
    hours_ = std::make_shared<Hours>();
    picker_->setDataSource(hours_);
    picker_->setDelegate(hours_);
    picker_->setShowsSelectionIndicator(true);
    window_->addSubview(picker_);
    settle();
  }
  void TearDown() override {
    picker_.reset();
    window_.reset();
    UiTest::TearDown();
  }
  // The offset that puts a row in the band.
  double offsetFor(long row) const { return row * PickerView::kRowHeight - (216 - PickerView::kRowHeight) / 2; }

  std::shared_ptr<Window> window_;
  std::shared_ptr<PickerView> picker_;
  std::shared_ptr<Hours> hours_;
};

TEST_F(PickerViewTest, WheelsOfTitledRows) {
  ASSERT_EQ(picker_->numberOfComponents(), 2);
  EXPECT_EQ(picker_->numberOfRowsInComponent(0), 24);
  EXPECT_EQ(picker_->numberOfRowsInComponent(2), 0);
  EXPECT_EQ(picker_->titleForRow(0, 0), "00:00");
  EXPECT_EQ(picker_->titleForRow(23, 0), "23:00");
  EXPECT_EQ(picker_->titleForRow(23, 1), "24:00");
  EXPECT_EQ(picker_->selectedRowInComponent(0), 0);
  EXPECT_EQ(picker_->selectedRowInComponent(5), -1);
  // Two wheels side by side inside the margins.
  const auto left = picker_->rectForComponent(0), right = picker_->rectForComponent(1);
  EXPECT_EQ(left.origin.x, PickerView::kSideMargin);
  EXPECT_DOUBLE_EQ(right.maxX(), 768 - PickerView::kSideMargin);
  EXPECT_DOUBLE_EQ(right.origin.x - left.maxX(), PickerView::kWheelGap);
  // The band is in the middle and above the wheels.
  EXPECT_EQ(picker_->selectionIndicatorFrame(), R(6, 86, 756, 44));
  EXPECT_FALSE(picker_->selectionIndicator()->isHidden());
  EXPECT_EQ(picker_->subviews().back(), picker_->selectionIndicator());
  picker_->setShowsSelectionIndicator(false);
  EXPECT_TRUE(picker_->selectionIndicator()->isHidden());
}

TEST_F(PickerViewTest, TakesTheNearestOfThePlatformHeights) {
  // A page asks for 300 points under its 44-point toolbar in a 260-point
  // view: the picker is 216 high, so all of it shows and the band lies in
  // the middle of what shows.
  auto host = std::make_shared<View>(R(0, 0, 768, 260));
  host->setClipsToBounds(true);
  auto asked = std::make_shared<PickerView>(R(0, 44, 768, 300));
  asked->setDataSource(hours_);
  asked->setDelegate(hours_);
  asked->setShowsSelectionIndicator(true);
  host->addSubview(asked);
  window_->addSubview(host);
  settle();
  EXPECT_EQ(asked->frame(), R(0, 44, 768, 216));
  EXPECT_EQ(asked->frame().maxY(), host->bounds().maxY());
  const auto band = asked->selectionIndicatorFrame();
  EXPECT_DOUBLE_EQ(band.midY(), asked->bounds().midY());
  asked->selectRow(8, 0, false);
  settle();
  EXPECT_DOUBLE_EQ(asked->wheelForComponent(0)->contentOffset().y, 8 * PickerView::kRowHeight - band.origin.y);

  // Frames and bounds set later take a platform height too, keeping the top.
  const std::pair<double, double> cases[] = {{300, 216}, {216, 216}, {200, 216}, {180, 180},
                                             {175, 180}, {162, 162}, {100, 162}, {0, 162}};
  for (const auto& [height, taken] : cases) {
    asked->setFrame(R(10, 50, 700, height));
    EXPECT_EQ(asked->frame(), R(10, 50, 700, taken)) << "asked " << height;
    asked->setBounds(R(0, 0, 700, height));
    EXPECT_EQ(asked->bounds().size.height, taken) << "asked " << height;
  }
}

TEST_F(PickerViewTest, SelectWithAndWithoutAnimation) {
  auto wheel = picker_->wheelForComponent(1);
  picker_->selectRow(20, 1, false);
  EXPECT_EQ(picker_->selectedRowInComponent(1), 20);
  EXPECT_DOUBLE_EQ(wheel->contentOffset().y, offsetFor(20));

  picker_->selectRow(3, 1, true);
  EXPECT_EQ(picker_->selectedRowInComponent(1), 3);
  advance(0.05);
  const double midway = wheel->layer()->presentation().bounds.origin.y;
  EXPECT_LT(midway, offsetFor(20));
  EXPECT_GT(midway, offsetFor(3));
  advance(1);
  EXPECT_DOUBLE_EQ(wheel->layer()->presentation().bounds.origin.y, offsetFor(3));
  // Selecting from code is not reported; rows out of range are ignored.
  EXPECT_TRUE(hours_->selections.empty());
  picker_->selectRow(24, 1, false);
  picker_->selectRow(-1, 1, false);
  picker_->selectRow(2, 7, false);
  EXPECT_EQ(picker_->selectedRowInComponent(1), 3);
}

TEST_F(PickerViewTest, ADragComesToRestOnARowAndIsReported) {
  picker_->selectRow(9, 0, false);
  TouchInjector touches(window_, clock_);
  // Three rows' worth upwards, held still before lifting so that it does not fling on.
  const double x = picker_->rectForComponent(0).midX();
  auto ids = touches.down({{x, 550}});
  for (int i = 1; i <= 20; ++i) {
    advance(0.05);
    touches.move(ids, {{x, 550 - i * (3 * PickerView::kRowHeight + 10) / 20}});
  }
  advance(0.5);
  touches.move(ids, {{x, 550 - (3 * PickerView::kRowHeight + 10)}});
  advance(0.05);
  touches.up(ids);
  advance(3);
  ASSERT_EQ(hours_->selections.size(), 1u);
  EXPECT_EQ(hours_->selections[0], std::make_pair(12L, 0L));
  EXPECT_EQ(picker_->selectedRowInComponent(0), 12);
  EXPECT_DOUBLE_EQ(picker_->wheelForComponent(0)->contentOffset().y, offsetFor(12));
  EXPECT_EQ(picker_->selectedRowInComponent(1), 0);  // the other wheel did not move

  // A fling past the end stops on the last row.
  touches.swipe({x, 400 + 200}, {x, 400 + 10});
  advance(5);
  EXPECT_EQ(picker_->selectedRowInComponent(0), 23);
  EXPECT_EQ(hours_->selections.back(), std::make_pair(23L, 0L));
  std::filesystem::create_directories("artefacts");
  Renderer::writePNG(*window_, "artefacts/picker_view_hours.png");
}

TEST_F(PickerViewTest, ATapOnARowTurnsTheWheelToItAndIsReported) {
  picker_->selectRow(9, 0, false);
  picker_->selectRow(5, 1, false);
  TouchInjector touches(window_, clock_);
  const double band = 400 + 216.0 / 2;
  struct Case {
    const char* name;
    long component;
    double rowsFromBand;  // where the tap lands, in rows below the band's middle
    long selected;        // the wheel's row afterwards
    bool reported;
  };
  const Case cases[] = {
      {"two rows above", 0, -2, 7, true},
      {"one row below", 0, 1, 8, true},
      {"the row in the band", 0, 0.3, 8, false},
      {"the other wheel, above", 1, -1, 4, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    hours_->selections.clear();
    touches.tap({picker_->rectForComponent(c.component).midX(), band + c.rowsFromBand * PickerView::kRowHeight});
    advance(1);
    EXPECT_EQ(picker_->selectedRowInComponent(c.component), c.selected);
    EXPECT_DOUBLE_EQ(picker_->wheelForComponent(c.component)->contentOffset().y, offsetFor(c.selected));
    if (c.reported) {
      ASSERT_EQ(hours_->selections.size(), 1u);
      EXPECT_EQ(hours_->selections[0], std::make_pair(c.selected, c.component));
    } else {
      EXPECT_TRUE(hours_->selections.empty());
    }
  }
  EXPECT_EQ(picker_->selectedRowInComponent(0), 8);
}

TEST_F(PickerViewTest, ReloadKeepsSelectionsInRange) {
  picker_->selectRow(20, 0, false);
  hours_->rows = 12;
  picker_->reloadAllComponents();
  EXPECT_EQ(picker_->numberOfRowsInComponent(0), 12);
  EXPECT_EQ(picker_->selectedRowInComponent(0), 11);
  hours_->components = 1;
  picker_->reloadAllComponents();
  EXPECT_EQ(picker_->numberOfComponents(), 1);
  EXPECT_FALSE(picker_->wheelForComponent(1));
  hours_->rows = 0;
  picker_->reloadComponent(0);
  EXPECT_EQ(picker_->selectedRowInComponent(0), -1);
}

}  // namespace
}  // namespace pf::ui::testing
