// The account rows and the load-more row: layout, the verified badge on
// reuse, the choice mark, a record without a face, and the load-more states.
#include "ComposeTestSupport.h"

#include "compose/NRAccountCacheCell.h"
#include "compose/NRLoadMoreCell.h"
#include "compose/NRMultiSelectCell.h"
#include "foundation/AccountRecords.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/ui/ActivityIndicatorView.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"

namespace compose_test {
namespace {

// No face URL is set, which keeps the rows on the default picture and makes no request.
std::shared_ptr<NRDataSimpleAccount> acc(const std::string& id, const std::string& nick, bool vip) {
  auto a = std::make_shared<NRDataSimpleAccount>();
  a->setAccountId(id);
  a->setNickName(nick);
  a->setIsVIP(vip ? 1 : 0);
  return a;
}

using AccountRows = ClockTest;

TEST_F(AccountRows, MultiSelectRowLayoutBadgeAndMark) {
  auto cell = NRMultiSelectCell::initWithAccount(acc("lihua", "李华", true), "NRMultiSelectCell", 1);
  const auto mark = pf::gfx::imageNamed("multi_unselected.png")->size();
  EXPECT_EQ(cell->selectView()->frame(), pf::gfx::Rect(10, 15, mark.width, mark.height));
  // The columns add up from the left: margin 10, the mark, a gap of 7, then the face 40 wide. A
  // mark 20 wide would put the face at 37 and the nickname at 87.
  const double faceX = 10 + mark.width + 7;
  EXPECT_EQ(cell->faceIconView()->frame(), pf::gfx::Rect(faceX, 10, 40, 40));
  ASSERT_TRUE(cell->vipIconView());
  // The badge starts 12 inside the face's right and bottom edges and is 16 wide and high, so it
  // hangs over the corner by 4.
  EXPECT_EQ(cell->vipIconView()->frame(), pf::gfx::Rect(faceX + 40 - 12, 50 - 12, 16, 16));
  EXPECT_EQ(cell->nickName()->frame(), pf::gfx::Rect(faceX + 50, 12, 160, 20));
  EXPECT_EQ(cell->accountId()->text(), "@lihua");
  EXPECT_EQ(cell->faceIconView()->image(), pf::gfx::imageNamed("defaultface.png"));
  EXPECT_FALSE(cell->faceIconRequestContext());  // no face URL: no request
  cell->setIsMark(true);
  EXPECT_EQ(cell->selectView()->image(), pf::gfx::imageNamed("multi_selected.png"));
  // Reused for a non-verified account: the badge goes; and back.
  cell->resetData(acc("bob", "Bob", false), 1);
  EXPECT_FALSE(cell->vipIconView());
  EXPECT_EQ(cell->nickName()->text(), "Bob");
  cell->resetData(acc("ann", "Ann", true), 1);
  EXPECT_TRUE(cell->vipIconView());
}

TEST_F(AccountRows, LoadMoreStates) {
  auto cell = NRLoadMoreCell::initWithReuseIdentifier("loadMoreCellId", 2);
  // The frames checked below depend on the row's size, so it is set and laid out first.
  cell->setFrame({0, 0, 320, 60});
  cell->layoutIfNeeded();
  ASSERT_TRUE(cell->indicatorView());
  EXPECT_EQ(cell->indicatorView()->frame().origin.x, 80);
  EXPECT_EQ(cell->label()->text(), "正在加载…");
  EXPECT_EQ(cell->label()->frame().origin.x, cell->indicatorView()->frame().maxX() + 10);
  struct {
    int style;
    // Style 2 is left out because it is the loading state, the one with the spinner, checked
    // before and after this loop.
    const char* text;
  } cases[] = {{0, "已全部加载"}, {1, "加载失败"}, {3, "没有找到相关结果"}};
  for (auto& c : cases) {
    cell->setStyle(c.style);
    cell->layoutIfNeeded();
    // Without a spinner the label takes the whole row and centres its text.
    EXPECT_FALSE(cell->indicatorView());
    EXPECT_EQ(cell->label()->text(), c.text);
    EXPECT_EQ(cell->label()->frame(), pf::gfx::Rect(0, 0, 320, 60));
    EXPECT_EQ(cell->label()->textAlignment(), pf::gfx::TextAlignment::Center);
  }
  // The row now stands in style 3 with no spinner, so going back to 2 must bring one into being
  // again.
  cell->setStyle(2);
  cell->layoutIfNeeded();
  EXPECT_TRUE(cell->indicatorView());
}

TEST_F(AccountRows, AccountCacheRow) {
  auto cell = NRAccountCacheCell::initWithAccount(acc("lihua", "李华", false), "cache");
  EXPECT_EQ(cell->faceIconView()->frame(), pf::gfx::Rect(10, 10, 40, 40));
  // This row keeps its badge view and hides it, while the multi-select row has no badge view at
  // all for an unverified account.
  EXPECT_TRUE(cell->vipIconView()->isHidden());
  EXPECT_EQ(cell->accountId()->text(), "@lihua");
  cell->loadFaceImage();  // no URL: nothing asked
  EXPECT_FALSE(cell->faceIconRequestContext());
  cell->resetData(acc("vip", "大V", true));
  EXPECT_FALSE(cell->vipIconView()->isHidden());
  EXPECT_EQ(cell->nickName()->text(), "大V");
}

}  // namespace
}  // namespace compose_test
