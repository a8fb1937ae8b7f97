// The more-groups list of the label wall's popover: rows with their badges,
// the badge placed after the name, and a chosen row handed to the wall.
#include "MicroGroupsUiTestSupport.h"
#include "app_shell/NRUnReadView.h"
#include "microgroups_ui/NRMicGroupMoreNameListCell.h"
#include "microgroups_ui/NRMicGroupMoreNameListViewController.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Text.h"
#include "pf/ui/IndexPath.h"
#include "pf/ui/TableView.h"

namespace mgui_test {
namespace {

// Stands in for the wall and notes how many rows the table has at the very moment it is told,
// which shows whether the row was removed before or after the call.
class Chooser : public pf::core::Object, public NRMicGroupMoreSelectorDelegate {
 public:
  void didSelectedRecord(const std::shared_ptr<NRDataWQSmpInf>& g) override {
    chosen.push_back(g);
    // With no table given the result is -1, so it cannot be confused with a table that has run
    // empty.
    rowsWhenTold = table ? table->numberOfRowsInSection(0) : -1;
  }
  std::vector<std::shared_ptr<NRDataWQSmpInf>> chosen;
  std::shared_ptr<pf::ui::TableView> table;
  long rowsWhenTold = -1;
};

using MoreGroupsTest = MicroGroupsUiFixture;

// The cell is never put in a window, so its frame and layout are set by hand before anything is
// measured.
TEST_F(MoreGroupsTest, BadgesShowCountsUpTo99AndSitAfterTheName) {
  auto cell = NRMicGroupMoreNameListCell::initWithIndexRow(0, NRMicGroupMoreNameListCell::kIdentifier);
  cell->setFrame(pf::gfx::Rect(0, 0, 300, 44));
  cell->layoutIfNeeded();
  struct Count {
    std::int32_t n;
    const char* text;  // none: hidden
  };
  // 99 is the last count shown as it is and 100 the first shown as 99+; 0 hides the badge, so its
  // text is not looked at.
  for (const Count& c : {Count{0, nullptr}, Count{1, "1"}, Count{99, "99"}, Count{100, "99+"}, Count{2500, "99+"}}) {
    cell->setUnReadCount(c.n);
    EXPECT_EQ(cell->unReadView()->isHidden(), c.text == nullptr) << c.n;
    if (c.text) { EXPECT_EQ(cell->unReadView()->unReadNum()->text(), c.text) << c.n; }
  }
  // The 62 is the badge's width of 52 and a gap of 10. In a content view 300 wide the name has
  // 238, and a badge at 238 ends at 290, still inside.
  const double room = cell->contentView()->bounds().size.width - 62;
  cell->setMicGroupMoreNameListLabelText("读书会");
  const double w = pf::gfx::sizeWithFont("读书会", *cell->micGroupMoreNameListLabel()->font()).width;
  EXPECT_NEAR(cell->unReadView()->frame().origin.x, w + 10, 0.5);
  // A cut name: the badge sits at the room's end, past the drawn text, inside the cell.
  const std::string longName = "一个名字特别特别特别特别特别特别长的周末户外爬山徒步摄影交流群";
  cell->setMicGroupMoreNameListLabelText(longName);
  const auto label = cell->micGroupMoreNameListLabel();
  // Measures with the label's own width limit and line break mode, which gives the width of the
  // text after it is cut, not of the full name.
  const double drawn =
      pf::gfx::sizeWithFont(longName, *label->font(), {room, label->frame().size.height}, label->lineBreakMode()).width;
  EXPECT_LE(drawn, room);
  // The cut text must nearly fill the room; a much shorter one would mean that the name was never
  // long enough to try this case.
  EXPECT_GT(drawn, room - 40);
  EXPECT_EQ(cell->unReadView()->frame().origin.x, room);
  EXPECT_GE(cell->unReadView()->frame().origin.x, drawn);
  EXPECT_LE(cell->unReadView()->frame().maxX(), cell->contentView()->bounds().size.width);
  EXPECT_EQ(cell->unReadView()->frame().size, (pf::gfx::Size{52, 21}));
}

TEST_F(MoreGroupsTest, AChosenRowLeavesTheListBeforeTheWallIsTold) {
  start(1);
  auto list = NRMicGroupMoreNameListViewController::moreRecordViewController();
  auto a = group(1, "读书会");
  a->setWqNewMsgNo(3);
  auto b = group(2, "摄影");
  list->setRecordList({a, b});
  auto chooser = std::make_shared<Chooser>();
  list->setSelectorDelegate(chooser);
  auto table = list->tableView();
  // The chooser needs the table before the first choice, or it would note -1 instead of the rows.
  chooser->table = table;
  table->setFrame(pf::gfx::Rect(0, 0, 300, 400));
  host(table);
  table->reloadData();
  settle();
  EXPECT_EQ(list->title(), text("search_more_record_list_title"));
  ASSERT_EQ(table->numberOfRowsInSection(0), 2);
  auto first = std::dynamic_pointer_cast<NRMicGroupMoreNameListCell>(table->cellForRowAtIndexPath(pf::ui::IndexPath{0, 0}));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->micGroupMoreNameListLabel()->text(), "读书会");
  EXPECT_EQ(first->unReadView()->unReadNum()->text(), "3");

  // Rows are 44 high, so 44 + 22 = 66 is the middle of the second row, the one of b.
  touches_->tap(table->convertPointToView({150, 44 + 22}, nullptr));
  advance(1);
  ASSERT_EQ(chooser->chosen.size(), 1u);
  EXPECT_EQ(chooser->chosen[0], b);
  // One row of the two is left when the wall hears of the choice, so b had already gone from the
  // table.
  EXPECT_EQ(chooser->rowsWhenTold, 1);
  // With b gone, a is the only row and the list runs empty, the edge case of the same order: 0
  // rows when told.
  list->didSelectRowAtIndexPath(*table, pf::ui::IndexPath{0, 0});
  EXPECT_EQ(chooser->chosen.back(), a);
  EXPECT_EQ(chooser->rowsWhenTold, 0);
  EXPECT_TRUE(list->recordList().empty());
}

}  // namespace
}  // namespace mgui_test
