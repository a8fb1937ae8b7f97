// Views: hierarchy and hooks, geometry, autoresizing and layout after a
// rotation, hit testing, coordinate conversion.
#include <cmath>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "pf/ui/Layer.h"

namespace pf::ui::testing {
namespace {

using pf::gfx::AffineTransform;
using pf::gfx::Point;
using pf::gfx::Rect;
using pf::gfx::Size;

// Checks the view tree's bookkeeping and geometry against numbers worked out by hand. Small View
// subclasses record what the framework calls on them: one writes hierarchy hooks to a shared log,
// another counts layout passes. Most checks need no window, but hooks, rotation, layout passes,
// hit testing and conversion to window coordinates put views in one. Layout is either forced with
// layoutIfNeeded or left to the run loop, which moves when the clock is advanced, so those tests
// compare pass counts before and after.
std::shared_ptr<View> tagged(long tag, Rect frame = Rect(0, 0, 10, 10)) {
  auto v = std::make_shared<View>(frame);
  v->setTag(tag);
  return v;
}

std::vector<long> tagsOf(const View& v) {
  std::vector<long> out;
  for (auto& s : v.subviews()) out.push_back(s->tag());
  return out;
}

// The raw pointers serve only to compare identity and order. They are good for as long as the view
// still holds its subviews.
std::vector<const Layer*> layersOf(const View& v) {
  std::vector<const Layer*> out;
  for (auto& s : v.subviews()) out.push_back(s->layer().get());
  return out;
}

class ViewTest : public UiTest {};

TEST_F(ViewTest, SubviewOrderOperationsKeepViewsAndLayersInStep) {
  auto parent = std::make_shared<View>(R(0, 0, 100, 100));
  auto a = tagged(1), b = tagged(2), c = tagged(3), d = tagged(4);
  parent->addSubview(a);
  parent->addSubview(b);
  parent->addSubview(c);
  EXPECT_EQ(tagsOf(*parent), (std::vector<long>{1, 2, 3}));

  parent->insertSubviewAt(d, 1);
  EXPECT_EQ(tagsOf(*parent), (std::vector<long>{1, 4, 2, 3}));
  // The view leaves index 0 before it is placed after c, so the others move down and it ends up
  // last.
  parent->insertSubviewAbove(a, c);  // moving within the same superview
  EXPECT_EQ(tagsOf(*parent), (std::vector<long>{4, 2, 3, 1}));
  parent->insertSubviewBelow(a, d);
  EXPECT_EQ(tagsOf(*parent), (std::vector<long>{1, 4, 2, 3}));
  parent->bringSubviewToFront(d);
  EXPECT_EQ(tagsOf(*parent), (std::vector<long>{1, 2, 3, 4}));
  parent->sendSubviewToBack(c);
  EXPECT_EQ(tagsOf(*parent), (std::vector<long>{3, 1, 2, 4}));
  parent->exchangeSubviewAt(0, 3);
  EXPECT_EQ(tagsOf(*parent), (std::vector<long>{4, 1, 2, 3}));
  // An index past the end leaves the order as it was, while the insertion below treats such an
  // index as the end.
  parent->exchangeSubviewAt(0, 9);  // out of range: nothing
  parent->insertSubviewAt(tagged(5), 99);  // past the end appends
  EXPECT_EQ(tagsOf(*parent), (std::vector<long>{4, 1, 2, 3, 5}));

  // The layer tree has the same order.
  std::vector<const Layer*> sublayers;
  for (auto& l : parent->layer()->sublayers()) sublayers.push_back(l.get());
  // Compared by identity, so a layer that is missing, doubled or out of place fails.
  EXPECT_EQ(sublayers, layersOf(*parent));

  b->removeFromSuperview();
  EXPECT_EQ(tagsOf(*parent), (std::vector<long>{4, 1, 3, 5}));
  EXPECT_EQ(b->superview(), nullptr);
  EXPECT_EQ(b->layer()->superlayer(), nullptr);
  EXPECT_EQ(parent->layer()->sublayers().size(), 4u);
}

TEST_F(ViewTest, AddingRefusesCyclesAndMovesBetweenSuperviews) {
  auto root = tagged(1), child = tagged(2), grandchild = tagged(3), other = tagged(4);
  root->addSubview(child);
  child->addSubview(grandchild);
  // The root is an ancestor of the grandchild, so this would close a loop. The call returns false
  // and leaves the tree as it was.
  EXPECT_FALSE(grandchild->addSubview(root));
  EXPECT_FALSE(child->addSubview(child));
  EXPECT_EQ(root->superview(), nullptr);

  other->addSubview(grandchild);  // moves it
  EXPECT_TRUE(child->subviews().empty());
  EXPECT_EQ(grandchild->superview(), other);
  EXPECT_EQ(root->viewWithTag(3), nullptr);
  EXPECT_EQ(other->viewWithTag(3), grandchild);
  EXPECT_EQ(root->viewWithTag(2), child);
  // The search starts with the receiver itself, not with its subviews.
  EXPECT_EQ(root->viewWithTag(1), root);
}

// Writes each hook to a log it does not own, so the log must outlive the view. A null argument is
// marked "(null)". didMoveToWindow takes no argument and asks window() instead, which shows that
// the view's window has already changed when the hook runs.
struct HookView : View {
  explicit HookView(std::vector<std::string>* log, std::string name) : log(log), name(std::move(name)) {}
  void willMoveToSuperview(const std::shared_ptr<View>& s) override { log->push_back(name + ".willMoveToSuperview" + (s ? "" : "(null)")); }
  void didMoveToSuperview() override { log->push_back(name + ".didMoveToSuperview"); }
  void willMoveToWindow(const std::shared_ptr<Window>& w) override { log->push_back(name + ".willMoveToWindow" + (w ? "" : "(null)")); }
  void didMoveToWindow() override { log->push_back(name + ".didMoveToWindow" + (window() ? "" : "(null)")); }
  void didAddSubview(const std::shared_ptr<View>&) override { log->push_back(name + ".didAddSubview"); }
  void willRemoveSubview(const std::shared_ptr<View>&) override { log->push_back(name + ".willRemoveSubview"); }
  std::vector<std::string>* log;
  std::string name;
};

TEST_F(ViewTest, HierarchyHooksRunInOrderAndReachTheSubtree) {
  // Declared first so that it is destroyed last, after the views that write to it.
  std::vector<std::string> log;
  auto window = makeWindow();
  auto parent = std::make_shared<HookView>(&log, "p");
  auto child = std::make_shared<HookView>(&log, "c");
  parent->addSubview(child);
  // No window hooks appear, because the parent is not in a window yet.
  EXPECT_EQ(log, (std::vector<std::string>{"c.willMoveToSuperview", "c.didMoveToSuperview", "p.didAddSubview"}));
  log.clear();
  window->addSubview(parent);
  // The superview hooks enclose the window hooks, and each window hook reaches the parent before
  // the child. The child gets no superview hooks, since its own superview does not change.
  EXPECT_EQ(log, (std::vector<std::string>{"p.willMoveToSuperview", "p.willMoveToWindow", "c.willMoveToWindow",
                                           "p.didMoveToWindow", "c.didMoveToWindow", "p.didMoveToSuperview"}));
  EXPECT_EQ(child->window(), window);
  log.clear();
  parent->removeFromSuperview();
  // Removal keeps the same order with null targets. The last entry has no mark because that hook
  // never logs one.
  EXPECT_EQ(log, (std::vector<std::string>{"p.willMoveToSuperview(null)", "p.willMoveToWindow(null)",
                                           "c.willMoveToWindow(null)", "p.didMoveToWindow(null)",
                                           "c.didMoveToWindow(null)", "p.didMoveToSuperview"}));
  EXPECT_EQ(child->window(), nullptr);
}

TEST_F(ViewTest, FrameBoundsCentreAndTransformStayConsistent) {
  auto v = std::make_shared<View>(R(10, 20, 100, 50));
  EXPECT_EQ(v->bounds(), R(0, 0, 100, 50));
  EXPECT_EQ(v->center(), (Point{60, 45}));
  v->setCenter({100, 100});
  // The centre moves and the size stays: 100 - 50 gives x 50, and 100 - 25 gives y 75.
  EXPECT_EQ(v->frame(), R(50, 75, 100, 50));
  v->setBounds(R(0, 0, 40, 40));  // size changes around the centre
  EXPECT_EQ(v->frame(), R(80, 80, 40, 40));
  v->setTransform(AffineTransform::scale(2, 2));
  // Scaling works about the centre (100, 100), so 40 points become 80 and the origin moves out to
  // 60. The bounds are in the view's own coordinates and do not change.
  EXPECT_EQ(v->frame(), R(60, 60, 80, 80));
  EXPECT_EQ(v->bounds(), R(0, 0, 40, 40));
  v->setTransform(AffineTransform::identity());
  // The position stays at (100, 100) and only the point of the view it refers to changes, so the
  // frame moves instead.
  v->layer()->setAnchorPoint({0, 0});  // the centre (position) now names the top-left corner
  EXPECT_EQ(v->frame(), R(100, 100, 40, 40));
}

// Counts layout passes, so a test can tell a single pass from none or several.
struct LayoutCounter : View {
  using View::View;
  void layoutSubviews() override { ++layouts; }
  int layouts = 0;
};

TEST_F(ViewTest, AutoresizingMasksFollowASuperviewResize) {
  struct Case {
    unsigned mask;
    Rect expected;  // child (100, 100, 200, 100) in a 600 x 400 parent grown to 800 x 500
  };
  // The parent grows by 200 across and 100 down. A single flexible part takes all of the growth;
  // several share it by their old sizes. With margins of 100 and 300 the left one gets 200 * 100 /
  // 400 = 50, so x becomes 150. A top margin and a height of 100 each get 50.
  const Case cases[] = {
      {kAutoresizingNone, R(100, 100, 200, 100)},
      {kAutoresizingFlexibleWidth, R(100, 100, 400, 100)},
      {kAutoresizingFlexibleLeftMargin, R(300, 100, 200, 100)},
      {kAutoresizingFlexibleRightMargin, R(100, 100, 200, 100)},
      {kAutoresizingFlexibleHeight | kAutoresizingFlexibleTopMargin, R(100, 150, 200, 150)},
      // Both margins share the growth in proportion (100 : 300).
      {kAutoresizingFlexibleLeftMargin | kAutoresizingFlexibleRightMargin, R(150, 100, 200, 100)},
      // Top 100 : bottom 200.
      {kAutoresizingFlexibleTopMargin | kAutoresizingFlexibleBottomMargin, R(100, 100 + 100.0 * 100 / 300, 200, 100)},
      {kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight, R(100, 100, 400, 200)},
  };
  for (const auto& c : cases) {
    // Each mask starts from new views, so no case inherits the frame left by the one before.
    auto parent = std::make_shared<View>(R(0, 0, 600, 400));
    auto child = std::make_shared<View>(R(100, 100, 200, 100));
    child->setAutoresizingMask(c.mask);
    parent->addSubview(child);
    parent->setFrame(R(0, 0, 800, 500));
    EXPECT_EQ(child->frame(), c.expected) << "mask " << c.mask;
  }
  // Switched off for the superview: nothing moves.
  auto parent = std::make_shared<View>(R(0, 0, 600, 400));
  auto child = std::make_shared<View>(R(100, 100, 200, 100));
  child->setAutoresizingMask(kAutoresizingFlexibleWidth);
  parent->addSubview(child);
  parent->setAutoresizesSubviews(false);
  parent->setFrame(R(0, 0, 800, 400));
  EXPECT_EQ(child->frame(), R(100, 100, 200, 100));
}

TEST_F(ViewTest, RotationResizesTheRootViewAutoresizesAndLaysOut) {
  auto window = makeWindow();
  auto root = std::make_shared<LayoutCounter>(R(0, 0, 10, 10));
  root->setAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight);
  window->setRootView(root);
  // The root's own 10 by 10 size is replaced: it fills the window below a 20-point strip at the
  // top.
  EXPECT_EQ(root->frame(), R(0, 20, 768, 1004));
  auto bar = std::make_shared<View>(R(0, 0, 768, 44));
  bar->setAutoresizingMask(kAutoresizingFlexibleWidth);
  // Fits the bottom right corner exactly: 668 + 100 = 768 and 904 + 100 = 1004. Flexible left and
  // top margins should keep it there.
  auto corner = std::make_shared<LayoutCounter>(R(668, 904, 100, 100));
  corner->setAutoresizingMask(kAutoresizingFlexibleLeftMargin | kAutoresizingFlexibleTopMargin);
  root->addSubview(bar);
  root->addSubview(corner);
  window->layoutIfNeeded();
  const int before = root->layouts;

  Application::sharedApplication().setStatusBarOrientation(kOrientationLandscapeLeft);
  EXPECT_EQ(window->frame(), R(0, 0, 1024, 768));
  EXPECT_EQ(root->frame(), R(0, 20, 1024, 748));
  EXPECT_EQ(bar->frame(), R(0, 0, 1024, 44));
  // Still in the corner of the 1024 by 748 root: 1024 - 100 = 924 and 748 - 100 = 648.
  EXPECT_EQ(corner->frame(), R(924, 648, 100, 100));
  // The frames have changed already, but layoutSubviews is still waiting for the run loop.
  EXPECT_TRUE(root->needsLayout());
  advance(0.01);  // the layout pass runs on the main run loop
  // Exactly one pass, although both the width and the height changed.
  EXPECT_EQ(root->layouts, before + 1);
  EXPECT_FALSE(root->needsLayout());

  Application::sharedApplication().setStatusBarOrientation(kOrientationPortraitUpsideDown);
  EXPECT_EQ(root->frame(), R(0, 20, 768, 1004));
  // The way back restores the original frame, so the resizing loses nothing over a round trip.
  EXPECT_EQ(corner->frame(), R(668, 904, 100, 100));
}

TEST_F(ViewTest, ALayerGivenAnotherSizeLaysItsViewOutAgain) {
  auto window = makeWindow();
  auto map = std::make_shared<LayoutCounter>(R(0, 0, 300, 200));
  window->addSubview(map);
  window->layoutIfNeeded();
  struct Case {
    const char* name;
    Rect bounds;
    bool laysOut;
  };
  // Set straight on the layer, as an animation that shrinks a view to
  // nothing and opens it again does.
  const Case cases[] = {{"to nothing", R(0, 0, 0, 0), true},
                        {"open again", R(0, 0, 300, 200), true},
                        {"moved, same size", R(40, 10, 300, 200), false}};
  // The cases build on each other and their order matters: the second grows from the empty size
  // left by the first, and the third keeps the second's size while moving its origin.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int before = map->layouts;
    // Goes past the view's own setters, so the view has to learn of the new size from its layer.
    map->layer()->setBounds(c.bounds);
    EXPECT_EQ(map->needsLayout(), c.laysOut);
    window->layoutIfNeeded();
    EXPECT_EQ(map->layouts, before + (c.laysOut ? 1 : 0));
  }
}

// A pass asked for by a window that is gone before it ran, its timer set on a
// clock since replaced by another (one test's clock ends, the next begins),
// holds back no pass of a window made afterwards.
TEST_F(ViewTest, AWindowGoneWithItsClockHoldsBackNoLaterLayoutPass) {
  {
    // Puts the old clock far ahead, so that the pass requested below is due at a time the new
    // clock reaches only at the end of the test.
    advance(100);
    auto window = makeWindow();
    auto root = std::make_shared<LayoutCounter>(R(0, 0, 10, 10));
    window->setRootView(root);
    window->layoutIfNeeded();
    root->setNeedsLayout();  // its pass is due at the old clock's time, 100
    // The shared application is dropped with the pass still pending, and the window and root go
    // out of scope right after it.
    Application::resetShared();
  }
  auto fresh = std::make_shared<pf::core::VirtualClock>();
  pf::core::ScopedClock swapped(fresh);
  auto window = makeWindow();
  auto root = std::make_shared<LayoutCounter>(R(0, 0, 10, 10));
  window->setRootView(root);
  window->layoutIfNeeded();
  const int before = root->layouts;
  root->setNeedsLayout();
  // A hundredth of a second is enough for the new pass. One still tied to the old due time of 100
  // would not have run yet.
  fresh->advance(0.01);
  EXPECT_EQ(root->layouts, before + 1);
  EXPECT_FALSE(root->needsLayout());
  // The window and the application go first, so a timer that fires during the long advance finds
  // neither of them.
  window.reset();
  Application::resetShared();
  fresh->advance(200);  // the old pass's timer runs out under this clock
}

TEST_F(ViewTest, HitTestingSkipsHiddenTransparentDisabledAndOutOfBoundsViews) {
  auto window = makeWindow();
  auto clipper = std::make_shared<View>(R(100, 100, 100, 100));
  clipper->setClipsToBounds(true);
  auto inside = std::make_shared<View>(R(10, 10, 50, 50));
  auto overhang = std::make_shared<View>(R(80, 80, 100, 100));  // pokes out of its parent
  window->addSubview(clipper);
  clipper->addSubview(inside);
  clipper->addSubview(overhang);

  // This is (20, 20) inside the clipper, which only the first child covers. The next point is (90,
  // 90), which only the overhanging one covers.
  EXPECT_EQ(window->hitTest({120, 120}, nullptr), inside);
  EXPECT_EQ(window->hitTest({190, 190}, nullptr), overhang);
  // The part outside the parent is never reached (clipping or not).
  EXPECT_EQ(window->hitTest({250, 250}, nullptr), window);
  clipper->setClipsToBounds(false);
  EXPECT_EQ(window->hitTest({250, 250}, nullptr), window);

  auto cover = std::make_shared<View>(R(0, 0, 100, 100));
  clipper->addSubview(cover);  // on top of `inside`
  // The later subview lies on top, so it is asked first and wins over the one it covers.
  EXPECT_EQ(window->hitTest({120, 120}, nullptr), cover);
  struct Change {
    const char* what;
    std::function<void(View&)> apply, undo;
  };
  const Change changes[] = {
      {"hidden", [](View& v) { v.setHidden(true); }, [](View& v) { v.setHidden(false); }},
      {"alpha", [](View& v) { v.setAlpha(0.009); }, [](View& v) { v.setAlpha(1); }},
      {"interaction", [](View& v) { v.setUserInteractionEnabled(false); },
       [](View& v) { v.setUserInteractionEnabled(true); }},
  };
  // Each change is undone before the next, so every property is shown to be enough by itself to
  // let the touch through to the view below.
  for (auto& c : changes) {
    c.apply(*cover);
    EXPECT_EQ(window->hitTest({120, 120}, nullptr), inside) << c.what;
    c.undo(*cover);
  }
  // With 0.009 refused above, this puts the limit at 0.01, with that value itself still hit.
  cover->setAlpha(0.01);  // just visible enough
  EXPECT_EQ(window->hitTest({120, 120}, nullptr), cover);
  clipper->setHidden(true);  // a hidden parent hides its whole tree
  EXPECT_EQ(window->hitTest({120, 120}, nullptr), window);
}

TEST_F(ViewTest, ConversionFollowsTransformsAndScrolledBounds) {
  auto window = makeWindow();
  auto a = std::make_shared<View>(R(100, 100, 200, 200));
  auto b = std::make_shared<View>(R(50, 50, 100, 100));
  window->addSubview(a);
  a->addSubview(b);
  EXPECT_EQ(b->convertPointToView({0, 0}, nullptr), (Point{150, 150}));
  EXPECT_EQ(b->convertPointFromView({150, 150}, nullptr), (Point{0, 0}));

  // The bounds origin is subtracted on the way out: 100 + 50 - 30 = 120. It is put back afterwards
  // because the numbers below assume an unscrolled parent.
  a->setBounds(R(0, 30, 200, 200));  // scrolled down by 30
  EXPECT_EQ(b->convertPointToView({0, 0}, nullptr), (Point{150, 120}));
  a->setBounds(R(0, 0, 200, 200));

  // A quarter turn about the centre of b (200, 200 in the window).
  b->setTransform(AffineTransform::rotation(M_PI / 2));
  // The corner is (-50, -50) from the centre. With y pointing down, the quarter turn takes it to
  // (50, -50), which is (250, 150) in the window.
  Point p = b->convertPointToView({0, 0}, nullptr);  // the top-left corner turns to the top-right
  EXPECT_NEAR(p.x, 250, 1e-9);
  EXPECT_NEAR(p.y, 150, 1e-9);
  Point back = b->convertPointFromView(p, nullptr);
  EXPECT_NEAR(back.x, 0, 1e-9);
  EXPECT_NEAR(back.y, 0, 1e-9);
  // The strip along the top edge becomes one along the right edge, so width and height trade
  // places. In the parent it spans x 140 to 150 and y 50 to 150.
  Rect r = b->convertRectToView(R(0, 0, 100, 10), a.get());
  EXPECT_NEAR(r.origin.x, 140, 1e-9);
  EXPECT_NEAR(r.origin.y, 50, 1e-9);
  EXPECT_NEAR(r.size.width, 10, 1e-9);
  EXPECT_NEAR(r.size.height, 100, 1e-9);
  // Hit testing uses the same mapping.
  EXPECT_EQ(window->hitTest({245, 155}, nullptr), b);

  // Between sibling views of different trees (windows) through the screen.
  auto other = std::make_shared<Window>(R(0, 500, 768, 500));
  auto c = std::make_shared<View>(R(10, 10, 10, 10));
  other->addSubview(c);
  // The view's origin is at (10, 510) on the screen and the target's at (100, 100), so the
  // difference is (-90, 410).
  EXPECT_EQ(c->convertPointToView({0, 0}, a.get()), (Point{-90, 410}));
}

// Answers the same size whatever it is offered, so sizeToFit has a known result.
struct FixedSizeView : View {
  Size sizeThatFits(Size) const override { return {33, 44}; }
};

TEST_F(ViewTest, SizeToFitUsesSizeThatFits) {
  auto v = std::make_shared<FixedSizeView>();
  v->setFrame(R(5, 6, 1, 1));
  v->sizeToFit();
  // Only the size is replaced; the origin stays at (5, 6).
  EXPECT_EQ(v->frame(), R(5, 6, 33, 44));
  auto plain = std::make_shared<View>(R(1, 2, 3, 4));
  // A plain view answers with its current size and ignores the space offered.
  EXPECT_EQ(plain->sizeThatFits({100, 100}), (Size{3, 4}));
}

}  // namespace
}  // namespace pf::ui::testing
