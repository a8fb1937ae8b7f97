/*
 * Checks the base page view: how its page type maps to a timeline type, how it asks its delegate
 * whether an item can be selected, and that its many hooks leave it unchanged. The delegate is
 * held weakly, so the answer falls back to yes whenever there is none or it has gone.
 */
#include <gtest/gtest.h>

#include "app_shell/NRContainerView.h"
#include "pf/ui/IndexPath.h"
#include "pf/ui/TableView.h"
#include "richtext/NRClickItem.h"

namespace {

TEST(ContainerViewTest, PageTypeToTimelineType) {
  struct Case {
    std::int32_t pageType;
    std::uint8_t msgType;
  };
  // 2 and 3 have timeline types of their own. The other values, with zero, negative and large ones
  // among them, fall back to 1.
  const Case cases[] = {{2, 0}, {3, 2}, {1, 1}, {4, 1}, {5, 1}, {6, 1}, {0, 1}, {-3, 1}, {99, 1}};
  for (const Case& c : cases) EXPECT_EQ(NRContainerView::pageTypeToMsgType(c.pageType), c.msgType) << c.pageType;
}

class Refusing : public NRContainerViewDelegate {
 public:
  bool itemCanSelect() override { return false; }
};
// Overrides nothing, so the default of the delegate interface answers.
class Silent : public NRContainerViewDelegate {};

TEST(ContainerViewTest, ItemCanSelectAsksTheDelegateOrSaysYes) {
  auto refusing = std::make_shared<Refusing>();
  auto page = NRContainerView::initWithFrame({0, 0, 300, 400}, kNRPageTypeMentions, refusing);
  EXPECT_EQ(page->pageType(), 3);
  EXPECT_EQ(page->frame(), pf::gfx::Rect(0, 0, 300, 400));
  EXPECT_EQ(page->delegate(), refusing);
  EXPECT_FALSE(page->itemCanSelect());

  auto silent = std::make_shared<Silent>();
  page->setDelegate(silent);
  EXPECT_TRUE(page->itemCanSelect());  // does not answer: YES

  refusing.reset();
  page->setDelegate(nullptr);
  EXPECT_TRUE(page->itemCanSelect());

  // Not retained: a delegate that goes away is simply absent.
  {
    // This block holds the one strong reference, so the delegate dies at its closing brace.
    auto shortLived = std::make_shared<Refusing>();
    page->setDelegate(shortLived);
    EXPECT_FALSE(page->itemCanSelect());
  }
  EXPECT_FALSE(page->delegate());
  EXPECT_TRUE(page->itemCanSelect());
}

TEST(ContainerViewTest, EveryHookOfTheBaseDoesNothing) {
  // The type is stored as given, and the child added below serves as a witness that no hook
  // touches the subviews.
  auto page = NRContainerView::initWithFrame({0, 0, 300, 400}, 7, nullptr);
  auto child = std::make_shared<pf::ui::View>(pf::gfx::Rect(0, 0, 10, 10));
  page->addSubview(child);
  page->viewWillLoad();
  page->viewWillUnload();
  page->startRefresh();
  page->startRefresh(1);
  page->switchPageToTabByIndex(2);
  page->initLocalData();
  page->reloadData();
  page->setTableViewDataSource(nullptr);
  page->setHeadViewHeight(44);
  page->updateFooterView();
  page->scrollToRowAtIndexPath(pf::ui::IndexPath{0, 3}, pf::ui::TableViewScrollPosition::Top, true);
  page->setCaptureScrollFlag(true);
  page->setCaptureAllScrollFlag(false);
  page->willRotateToInterfaceOrientation(3);
  page->didRotateFromInterfaceOrientation(1);
  EXPECT_EQ(page->pageType(), 7);
  EXPECT_EQ(page->frame(), pf::gfx::Rect(0, 0, 300, 400));
  ASSERT_EQ(page->subviews().size(), 1u);
  EXPECT_EQ(page->subviews()[0], child);
  EXPECT_TRUE(page->itemCanSelect());
}

}  // namespace
