// A navigation transition run by a delegate's animator, and a toolbar
// laying out its items around flexible and fixed spaces.
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "pf/ui/BarItems.h"
#include "pf/ui/Button.h"
#include "pf/ui/Control.h"
#include "pf/ui/Label.h"
#include "pf/ui/Layer.h"
#include "pf/ui/MenuController.h"
#include "pf/ui/NavigationBar.h"
#include "pf/ui/NavigationController.h"
#include "pf/ui/ViewController.h"

namespace pf::ui::testing {
namespace {

using Log = std::vector<std::string>;

struct Page : ViewController {
  Page(std::string n, Log* l) : name(std::move(n)), log(l) { setTitle(name); }
  std::string name;
  Log* log;
  void viewWillAppear(bool animated) override { log->push_back(name + " willAppear " + (animated ? "1" : "0")); }
  void viewDidAppear(bool) override { log->push_back(name + " didAppear"); }
  void viewWillDisappear(bool) override { log->push_back(name + " willDisappear"); }
  void viewDidDisappear(bool) override { log->push_back(name + " didDisappear"); }
};

// Fades the new view in over its own duration, on the clock.
struct FadeAnimator : NavigationTransitionAnimator {
  Log* log;
  std::shared_ptr<NavigationTransitionContext> context;
  double transitionDuration() const override { return 0.5; }
  void animateTransition(const std::shared_ptr<NavigationTransitionContext>& ctx) override {
    context = ctx;
    auto to = ctx->toView();
    auto from = ctx->fromView();
    log->push_back(std::string("animate ") + (ctx->operation() == NavigationOperation::Push ? "push" : "pop") +
                   (to->superview() == ctx->containerView() ? " toInContainer" : " toMissing"));
    to->setAlpha(0);
    std::weak_ptr<NavigationTransitionContext> weak = ctx;
    View::animateWithDuration(transitionDuration(), [to, from] {
      to->setAlpha(1);
      from->setAlpha(0);
    }, [weak, from](bool finished) {
      from->setAlpha(1);
      if (auto c = weak.lock()) c->completeTransition(finished);
    });
  }
};

struct Animating : NavigationControllerDelegate {
  Log* log;
  std::shared_ptr<FadeAnimator> animator;
  bool usePop = true;
  std::shared_ptr<NavigationTransitionAnimator> animatorForOperation(NavigationController&, NavigationOperation op,
                                                                     ViewController& from, ViewController& to) override {
    log->push_back("animator for " + from.title() + " to " + to.title());
    if (op == NavigationOperation::Pop && !usePop) return nullptr;
    return animator;
  }
  void willShowViewController(NavigationController&, ViewController& vc, bool) override { log->push_back("show " + vc.title()); }
  void didShowViewController(NavigationController&, ViewController& vc, bool) override { log->push_back("shown " + vc.title()); }
};

class NavigationToolbarTest : public UiTest {};

TEST_F(NavigationToolbarTest, ADelegateAnimatorRunsTheTransitionUntilItCompletes) {
  Log log;
  auto window = makeWindow();
  auto a = std::make_shared<Page>("A", &log);
  auto b = std::make_shared<Page>("B", &log);
  auto nav = NavigationController::create(a);
  auto delegate = std::make_shared<Animating>();
  delegate->log = &log;
  delegate->animator = std::make_shared<FadeAnimator>();
  delegate->animator->log = &log;
  nav->setDelegate(delegate);
  ViewController::setRootViewController(window, nav);
  log.clear();

  nav->pushViewController(b, true);
  EXPECT_TRUE(nav->isTransitioning());
  EXPECT_EQ(log, (Log{"show B", "A willDisappear", "B willAppear 1", "animator for A to B", "animate push toInContainer"}));
  // Half way the new view is fading in and the old one is still there.
  advance(0.25);
  EXPECT_GT(b->view()->presentationAlpha(), 0.05);
  EXPECT_LT(b->view()->presentationAlpha(), 0.95);
  EXPECT_EQ(a->view()->superview(), nav->view());
  EXPECT_TRUE(nav->isTransitioning());
  // The animator's completion ends it: the old view leaves, the calls finish in order.
  advance(0.3);
  EXPECT_FALSE(nav->isTransitioning());
  EXPECT_EQ(a->view()->superview(), nullptr);
  EXPECT_EQ(b->view()->superview(), nav->view());
  EXPECT_EQ(std::vector<std::string>(log.end() - 3, log.end()), (Log{"A didDisappear", "B didAppear", "shown B"}));
  EXPECT_EQ(nav->topViewController(), b);

  // A pop asked for during a custom transition first finishes that transition.
  log.clear();
  nav->popViewControllerAnimated(true);
  EXPECT_TRUE(nav->isTransitioning());
  auto c = std::make_shared<Page>("C", &log);
  nav->pushViewController(c, false);
  EXPECT_EQ(nav->viewControllers(), (std::vector<std::shared_ptr<ViewController>>{a, c}));
  EXPECT_FALSE(nav->isTransitioning());
  EXPECT_EQ(c->view()->superview(), nav->view());
  EXPECT_EQ(a->view()->superview(), nullptr);
  // The late completion of the interrupted animator changes nothing.
  advance(1);
  EXPECT_EQ(nav->topViewController(), c);
  EXPECT_EQ(c->view()->superview(), nav->view());

  // Without an animator from the delegate, the default slide runs.
  delegate->usePop = false;
  log.clear();
  nav->popViewControllerAnimated(true);
  EXPECT_EQ(log[3], "animator for C to A");
  EXPECT_EQ(std::count(log.begin(), log.end(), "animate pop toInContainer"), 0);
  advance(NavigationController::kTransitionDuration + 0.05);
  EXPECT_EQ(nav->topViewController(), a);
  EXPECT_EQ(a->view()->frame().minX(), 0);
  EXPECT_EQ(log.back(), "shown A");
}

TEST_F(NavigationToolbarTest, ToolbarSharesTheRoomLeftAmongFlexibleSpacesAndKeepsFixedOnes) {
  auto bar = std::make_shared<Toolbar>(R(0, 0, 600, Toolbar::kHeight));
  auto item = [](double width) {
    auto v = std::make_shared<View>(R(0, 0, width, 30));
    return std::make_shared<BarButtonItem>(v);
  };
  auto flexible = [] { return std::make_shared<BarButtonItem>(BarButtonSystemItem::FlexibleSpace); };
  auto fixed = [](double w) {
    auto s = std::make_shared<BarButtonItem>(BarButtonSystemItem::FixedSpace);
    s->setWidth(w);
    return s;
  };
  // back, fixed 20, forward, flexible, gauge, flexible, reload
  auto back = item(40), forward = item(40), gauge = item(100), reload = item(40);
  bar->setItems({back, fixed(20), forward, flexible(), gauge, flexible(), reload});
  bar->layoutIfNeeded();
  auto x = [](const std::shared_ptr<BarButtonItem>& i) { return i->customView()->frame().minX(); };
  const double left = x(back);
  const double right = bar->bounds().size.width - reload->customView()->frame().maxX();
  EXPECT_DOUBLE_EQ(left, right);  // the same margin at both ends
  EXPECT_GT(left, 0);
  // The fixed space holds exactly its width (beyond the gap every item keeps).
  const double gap = x(forward) - back->customView()->frame().maxX() - 20;
  EXPECT_GE(gap, 0);
  // Both flexible spaces take the same share: the gauge sits in the middle of the room between.
  const double before = x(gauge) - forward->customView()->frame().maxX();
  const double after = x(reload) - gauge->customView()->frame().maxX();
  EXPECT_NEAR(before, after, 1);
  EXPECT_GT(before, 100);
  // Every item is centred vertically.
  for (auto& i : {back, forward, gauge, reload}) EXPECT_DOUBLE_EQ(i->customView()->frame().midY(), Toolbar::kHeight / 2);

  // A wider bar gives the room to the flexible spaces only.
  const double gaugeWidthBefore = gauge->customView()->frame().size.width;
  const double fixedGap = x(forward) - back->customView()->frame().maxX();
  bar->setFrame(R(0, 0, 800, Toolbar::kHeight));
  bar->layoutIfNeeded();
  EXPECT_DOUBLE_EQ(x(forward) - back->customView()->frame().maxX(), fixedGap);
  EXPECT_DOUBLE_EQ(gauge->customView()->frame().size.width, gaugeWidthBefore);
  EXPECT_NEAR(x(gauge) - forward->customView()->frame().maxX(), before + 100, 1);
  EXPECT_DOUBLE_EQ(bar->bounds().size.width - reload->customView()->frame().maxX(), right);

  // Without flexible space the items pack to the left in order.
  bar->setItems({back, fixed(30), forward});
  bar->layoutIfNeeded();
  EXPECT_DOUBLE_EQ(x(back), left);
  EXPECT_DOUBLE_EQ(x(forward) - back->customView()->frame().maxX(), 30 + gap);
  EXPECT_LT(forward->customView()->frame().maxX(), 300);
}

// A page that titles itself when its view loads, and gets its right button
// after the push, shows both on the bar.
TEST_F(NavigationToolbarTest, ATitleAndButtonsGivenAfterThePushShowOnTheBar) {
  struct SelfTitled : ViewController {
    void viewDidLoad() override { setTitle("提醒和推送"); }
  };
  Log log;
  auto window = makeWindow();
  auto root = std::make_shared<Page>("设置", &log);
  auto nav = NavigationController::create(root);
  ViewController::setRootViewController(window, nav);
  auto page = std::make_shared<SelfTitled>();
  nav->pushViewController(page, true);
  advance(1);
  auto bar = nav->navigationBar();
  bar->layoutIfNeeded();
  auto title = std::dynamic_pointer_cast<Label>(bar->titleView());
  ASSERT_TRUE(title);
  EXPECT_EQ(title->text(), "提醒和推送");
  auto edit = std::make_shared<BarButtonItem>("编辑", BarButtonItemStyle::Done);
  page->navigationItem()->setRightBarButtonItem(edit);
  ASSERT_TRUE(edit->view());
  EXPECT_EQ(edit->view()->superview(), bar);
  // A plain item in a navigation bar is framed like the others (in a toolbar it is not).
  auto save = std::make_shared<BarButtonItem>("保存", BarButtonItemStyle::Plain);
  page->navigationItem()->setRightBarButtonItem(save);
  ASSERT_TRUE(save->view());
  EXPECT_GT(save->view()->layer()->borderWidth(), 0);
  EXPECT_TRUE(save->view()->backgroundColor().has_value());
  auto inToolbar = makeBarItemView(std::make_shared<BarButtonItem>("保存", BarButtonItemStyle::Plain), false);
  EXPECT_EQ(inToolbar->layer()->borderWidth(), 0);
  // An item no bar shows any longer changes nothing on the bar.
  nav->popViewControllerAnimated(false);
  advance(1);
  page->navigationItem()->setTitle("别的");
  auto rootTitle = std::dynamic_pointer_cast<Label>(bar->titleView());
  ASSERT_TRUE(rootTitle);
  EXPECT_EQ(rootTitle->text(), "设置");
}

// A page that switches its table into editing retitles its right item and
// disables it when there is nothing to edit: the bar's button follows.
TEST_F(NavigationToolbarTest, ABarItemRetitledOrDisabledInTheBarShowsItAtOnce) {
  auto bar = std::make_shared<NavigationBar>(R(0, 0, 540, NavigationBar::kHeight));
  auto item = std::make_shared<NavigationItem>("草稿箱");
  auto edit = std::make_shared<BarButtonItem>("编辑", BarButtonItemStyle::Done);
  item->setRightBarButtonItem(edit);
  bar->pushNavigationItem(item, false);
  bar->layoutIfNeeded();
  auto button = std::dynamic_pointer_cast<Button>(edit->view());
  ASSERT_TRUE(button);
  const double narrow = button->frame().size.width;
  EXPECT_DOUBLE_EQ(button->alpha(), 1.0);

  edit->setTitle(std::string("完成编辑草稿"));
  bar->layoutIfNeeded();
  EXPECT_EQ(button->titleForState(kControlStateNormal), std::optional<std::string>("完成编辑草稿"));
  EXPECT_EQ(button->titleLabel()->text(), "完成编辑草稿");
  EXPECT_GT(button->frame().size.width, narrow);
  EXPECT_DOUBLE_EQ(button->frame().maxX(), 540 - 5) << "still at the bar's right edge";

  edit->setEnabled(false);
  EXPECT_FALSE(button->isEnabled());
  EXPECT_LT(button->alpha(), 1.0) << "a disabled item looks disabled";
  edit->setEnabled(true);
  EXPECT_TRUE(button->isEnabled());
  EXPECT_DOUBLE_EQ(button->alpha(), 1.0);

  // Made disabled, it is drawn faded from the start.
  auto off = std::make_shared<BarButtonItem>("编辑", BarButtonItemStyle::Done);
  off->setEnabled(false);
  auto second = std::make_shared<NavigationItem>("帐号管理");
  second->setRightBarButtonItem(off);
  bar->pushNavigationItem(second, false);
  ASSERT_TRUE(off->view());
  EXPECT_LT(off->view()->alpha(), 1.0);
}

}  // namespace
}  // namespace pf::ui::testing

namespace pf::ui::testing {
namespace {

// A page that puts a new right button on its item as it appears, after the
// bar has taken the item (as a form that builds its buttons in its appearance
// hook does).
struct ButtonOnAppear : ViewController {
  std::vector<std::string>* log;
  int made = 0;
  explicit ButtonOnAppear(std::vector<std::string>* l) : log(l) { setTitle("form"); }
  void viewWillAppear(bool) override {
    auto item = std::make_shared<BarButtonItem>("finish " + std::to_string(++made), BarButtonItemStyle::Done);
    auto* l = log;
    const int n = made;
    item->setTarget(weak_from_this(), [l, n](BarButtonItem&) { l->push_back("finish " + std::to_string(n)); });
    navigationItem()->setRightBarButtonItem(item);
  }
};

void pressBarView(const std::shared_ptr<View>& view) {
  auto control = std::dynamic_pointer_cast<Control>(view);
  ASSERT_TRUE(control);
  control->sendActionsForControlEvents(kControlEventTouchUpInside);
}

std::string barTitle(const NavigationBar& bar) {
  auto label = std::dynamic_pointer_cast<Label>(bar.titleView());
  return label ? label->text() : "";
}

// What the bar shows and what its buttons do follow the items it shows,
// also when they change after the bar took them; an item the bar no longer
// shows leaves the bar alone.
TEST_F(NavigationToolbarTest, ABarFollowsItsItemsAfterItTookThem) {
  std::vector<std::string> log;
  auto window = makeWindow();
  auto below = std::make_shared<ViewController>();
  below->setTitle("list");
  auto nav = NavigationController::create(below);
  ViewController::setRootViewController(window, nav);
  auto form = std::make_shared<ButtonOnAppear>(&log);
  nav->pushViewController(form, false);
  auto bar = nav->navigationBar();

  ASSERT_TRUE(bar->rightView());
  pressBarView(bar->rightView());
  EXPECT_EQ(log, (std::vector<std::string>{"finish 1"}));  // the button set on appearing, not one gone before

  form->setTitle("form, renamed");
  EXPECT_EQ(barTitle(*bar), "form, renamed");
  below->setTitle("list, renamed");  // the item below titles the back button
  auto back = std::dynamic_pointer_cast<Button>(bar->backButton());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->titleForState(kControlStateNormal).value_or(""), "list, renamed");
  auto left = std::make_shared<BarButtonItem>("cancel", BarButtonItemStyle::Bordered);
  left->setAction([&log](BarButtonItem&) { log.push_back("cancel"); });
  form->navigationItem()->setLeftBarButtonItem(left);
  ASSERT_TRUE(bar->leftView());
  EXPECT_FALSE(bar->backButton());
  pressBarView(bar->leftView());
  EXPECT_EQ(log.back(), "cancel");

  nav->popViewControllerAnimated(false);
  form->navigationItem()->setRightBarButtonItem(nullptr);
  form->setTitle("gone");
  EXPECT_EQ(barTitle(*bar), "list, renamed");
  EXPECT_FALSE(bar->rightView());
}

// The back button of a page over an untitled one, and the edit menu's
// words, are the toolkit's own words: from the program's string table, as
// the bar items' and the table's.
TEST_F(NavigationToolbarTest, ToolkitWordsOfTheBackButtonAndTheEditMenuComeFromTheStringTable) {
  auto window = makeWindow();
  auto below = std::make_shared<ViewController>();
  auto nav = NavigationController::create(below);
  ViewController::setRootViewController(window, nav);
  auto results = std::make_shared<ViewController>();
  results->setTitle("results");
  nav->pushViewController(results, false);
  auto back = std::dynamic_pointer_cast<Button>(nav->navigationBar()->backButton());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->titleForState(kControlStateNormal).value_or(""), "返回");
  EXPECT_EQ(MenuController::titleForStandardAction(kActionCopy), "拷贝");
  EXPECT_EQ(MenuController::titleForStandardAction(kActionSelectAll), "全选");
}

}  // namespace
}  // namespace pf::ui::testing
