/*
 * Checks the geometry of a YLView page: its size for each orientation, the content view that fills
 * it, and the shadow picture that hangs outside its left edge. Layout flows from the page to its
 * children, so the tests change the page's frame and then read the content and shadow frames.
 */
#include <gtest/gtest.h>

#include "ShellTestSupport.h"
#include "app_shell/YLView.h"
#include "pf/gfx/Image.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/UiTypes.h"

namespace {

using pf::gfx::Rect;

TEST(YLViewTest, PageBoundsPerOrientation) {
  struct Case {
    int orientation;
    Rect bounds;
  };
  // The width is 480 throughout. Only the two portrait values give a height of 1004; everything
  // else, including the unknown orientation and the undefined value 7, falls back to the landscape
  // height of 748.
  const Case cases[] = {
      {pf::ui::kOrientationPortrait, {0, 0, 480, 1004}},
      {pf::ui::kOrientationPortraitUpsideDown, {0, 0, 480, 1004}},
      {pf::ui::kOrientationLandscapeRight, {0, 0, 480, 748}},
      {pf::ui::kOrientationLandscapeLeft, {0, 0, 480, 748}},
      {pf::ui::kOrientationUnknown, {0, 0, 480, 748}},
      {7, {0, 0, 480, 748}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(YLView::viewBoundsOfInterfaceOrientation(c.orientation), c.bounds) << c.orientation;
}

TEST(YLViewTest, PageHasWhiteContentCoveringItAndAShadowLeftOfItsEdge) {
  // The x of 30 separates frame from bounds: the content must start at 0 in the page's own
  // coordinates, not at 30.
  auto page = YLView::create(Rect(30, 0, 480, 1004));
  EXPECT_FALSE(page->isNeedNavigationBar());
  EXPECT_EQ(page->backgroundColor(), pf::gfx::Color::white());

  const auto& content = page->nrContentView();
  ASSERT_TRUE(content);
  EXPECT_EQ(content->superview(), page);
  EXPECT_EQ(content->frame(), Rect(0, 0, 480, 1004));
  EXPECT_EQ(content->backgroundColor(), pf::gfx::Color::white());
  EXPECT_EQ(content->autoresizingMask(), pf::ui::kAutoresizingFlexibleWidth | pf::ui::kAutoresizingFlexibleHeight);

  // The bundle's shadow picture, its own width wide, outside the page's bounds.
  const auto& shadow = page->shadowView();
  ASSERT_TRUE(shadow);
  ASSERT_TRUE(shadow->image());
  const double w = shadow->image()->size().width;
  EXPECT_EQ(w, 10);
  EXPECT_EQ(shadow->superview(), page);
  // With a width of 10 this is x -10 to 0, wholly outside the bounds, so the shadow shows only
  // while the page does not clip.
  EXPECT_EQ(shadow->frame(), Rect(-w, 0, w, 1004));
  EXPECT_EQ(shadow->autoresizingMask(), pf::ui::kAutoresizingFlexibleHeight);

  EXPECT_EQ(page->nrContentBounds(), Rect(0, 0, 480, 1004));
  EXPECT_EQ(page->lastContentBounds(), Rect(0, 0, 480, 1004));
  EXPECT_EQ(page->nrContentFrame(), page->bounds());
}

TEST(YLViewTest, LayingOutForAnOrientationResizesPageContentAndShadow) {
  auto page = YLView::create(Rect(0, 0, 480, 1004));
  page->layoutToInterfaceOrientation(pf::ui::kOrientationLandscapeLeft);
  EXPECT_EQ(page->frame(), Rect(0, 0, 480, 748));
  EXPECT_EQ(page->nrContentView()->frame(), Rect(0, 0, 480, 748));
  EXPECT_EQ(page->shadowView()->frame().size.height, 748);

  page->layoutToFitRect(Rect(12, 0, 400, 500));
  // The rectangle's origin moves the page itself, while the content stays at (0, 0) and takes just
  // the size.
  EXPECT_EQ(page->frame(), Rect(12, 0, 400, 500));
  EXPECT_EQ(page->nrContentView()->frame(), Rect(0, 0, 400, 500));
}

TEST(YLViewTest, ShowShadowViewSetsClipping) {
  auto page = YLView::create(Rect(0, 0, 480, 1004));
  // Passing true turns clipping on, which cuts off the shadow outside the bounds; false lets it
  // show.
  page->showShadowView(true);
  EXPECT_TRUE(page->clipsToBounds());
  page->showShadowView(false);
  EXPECT_FALSE(page->clipsToBounds());
}

TEST(YLViewTest, TitleAndStackAreKeptWithoutOwningTheStack) {
  auto page = YLView::create(Rect(0, 0, 480, 1004));
  page->setTitle("详情");
  EXPECT_EQ(page->title(), "详情");
  EXPECT_FALSE(page->navigationCtr());
}

}  // namespace
