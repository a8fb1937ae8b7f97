// The animation engine on the virtual clock: view animations, layer
// animations, transactions and transitions.
#include <cmath>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "pf/ui/Layer.h"
#include "pf/ui/LayerAnimation.h"
#include "pf/ui/MediaTimingFunction.h"
#include "pf/ui/Transaction.h"

namespace pf::ui::testing {
namespace {

using pf::gfx::AffineTransform;
using pf::gfx::Color;
using pf::gfx::Point;

// Fixture for the engine tests. The view is 100 by 100 at the origin, so its centre, and with it
// its layer's position, starts at (50, 50); many expected numbers below are counted from there.
class AnimationTest : public UiTest {
 protected:
  void SetUp() override {
    // Base set-up first: it installs the virtual clock and resets the shared application, and the
    // window is made against both.
    UiTest::SetUp();
    window = makeWindow();
    view = std::make_shared<View>(R(0, 0, 100, 100));
    window->addSubview(view);
  }
  std::shared_ptr<Window> window;
  std::shared_ptr<View> view;
};

// One linear block moves x from 0 to 200 and fades alpha from 1 to 0 in a second. The model reads
// as changed straight after the call, while the presentation values are worked out from the clock:
// at 0.25 s x is 50 and alpha 0.75.
TEST_F(AnimationTest, ModelChangesAtOncePresentationFollowsTheClockAndCompletionFinishes) {
  std::vector<bool> done;
  View::animateWithDuration(1.0, 0, kAnimationOptionCurveLinear,
                            [&] {
                              view->setFrame(R(200, 0, 100, 100));
                              view->setAlpha(0);
                              view->setBackgroundColor(Color::rgba(1, 0, 0));
                            },
                            [&](bool finished) { done.push_back(finished); });
  EXPECT_EQ(view->frame(), R(200, 0, 100, 100));
  EXPECT_EQ(view->alpha(), 0);
  EXPECT_EQ(view->presentationFrame(), R(0, 0, 100, 100));
  advance(0.25);
  EXPECT_NEAR(view->presentationFrame().origin.x, 50, 1e-6);
  EXPECT_NEAR(view->presentationAlpha(), 0.75, 1e-6);
  EXPECT_TRUE(done.empty());
  advance(0.5);
  // 0.75 s in, the centre has gone three quarters of the way from 50 to 250: 50 + 0.75 * 200 =
  // 200.
  EXPECT_NEAR(view->presentationCenter().x, 200, 1e-6);
  advance(0.25);
  // The steps 0.25, 0.5 and 0.25 add up to exactly 1, so this also checks that an animation ends
  // at its duration and not a tick later.
  EXPECT_EQ(done, (std::vector<bool>{true}));
  EXPECT_EQ(view->presentationFrame(), R(200, 0, 100, 100));
  EXPECT_FALSE(view->layer()->hasAnimations());
}

TEST_F(AnimationTest, CurvesShapeTheProgress) {
  struct Case {
    // Linear progress would give 25 here, so the bounds tell the curves apart: ease-in and
    // ease-in-out must lag behind it, ease-out must be ahead.
    unsigned option;
    double low, high;  // bounds of the x position at a quarter of the time (of 100)
  };
  const Case cases[] = {{kAnimationOptionCurveLinear, 24.9, 25.1},
                        {kAnimationOptionCurveEaseIn, 0, 15},
                        {kAnimationOptionCurveEaseOut, 35, 60},
                        {kAnimationOptionCurveEaseInOut, 5, 20}};
  for (auto& c : cases) {
    // Set outside a block, so the centre goes back to 0 without an animation and the presentation
    // x can be read directly as the percentage covered.
    view->setCenter({0, 0});
    View::animateWithDuration(1.0, 0, c.option, [&] { view->setCenter({100, 0}); });
    advance(0.25);
    double x = view->presentationCenter().x;
    EXPECT_GT(x, c.low) << c.option;
    EXPECT_LT(x, c.high) << c.option;
    // Runs past the 0.75 s that are left, so the next curve starts with nothing in flight on the
    // same view.
    advance(1);
  }
}

// A block that begins from the current state starts at what is on screen. The first goes from x 50
// to 150 and is at 100 after half its time; the second takes over there and heads for 0, while the
// first one's completion reports false.
TEST_F(AnimationTest, ANewAnimationFromTheCurrentStateInterruptsTheOld) {
  std::vector<std::string> done;
  View::animateWithDuration(1.0, 0, kAnimationOptionCurveLinear, [&] { view->setCenter({150, 50}); },
                            [&](bool f) { done.push_back(std::string("first:") + (f ? "yes" : "no")); });
  advance(0.5);  // centre at x 100 on screen
  View::animateWithDuration(1.0, 0, kAnimationOptionCurveLinear | kAnimationOptionBeginFromCurrentState,
                            [&] { view->setCenter({0, 50}); },
                            [&](bool f) { done.push_back(std::string("second:") + (f ? "yes" : "no")); });
  EXPECT_NEAR(view->presentationCenter().x, 100, 1e-6);  // no jump
  // The completion of the interrupted block is looked for after the clock has moved a little, not
  // straight after the call that replaced it.
  advance(0.01);
  EXPECT_EQ(done, (std::vector<std::string>{"first:no"}));
  advance(0.49);
  // Half of the second block's time has passed: half-way from 100 to 0.
  EXPECT_NEAR(view->presentationCenter().x, 50, 1e-6);
  advance(0.5);
  EXPECT_EQ(done, (std::vector<std::string>{"first:no", "second:yes"}));

  // Without begin-from-current-state the new one starts from the model value.
  View::animateWithDuration(1.0, 0, kAnimationOptionCurveLinear, [&] { view->setCenter({100, 50}); });
  advance(0.5);
  View::animateWithDuration(1.0, 0, kAnimationOptionCurveLinear, [&] { view->setCenter({300, 50}); });
  // Half-way from 0 to 100 the screen showed 50, but the model already held 100, the first block's
  // target. The new animation starts at that 100, so the view jumps.
  EXPECT_NEAR(view->presentationCenter().x, 100, 1e-6);
}

// The delay is added in front of the duration: 0.5 s of waiting, then 0.5 s of fading. At 0.4 s
// the old alpha still shows, at 0.75 s the fade is half done, and at 1 s the completion comes.
TEST_F(AnimationTest, DelayHoldsTheOldValueOnScreen) {
  bool finished = false;
  View::animateWithDuration(0.5, 0.5, kAnimationOptionCurveLinear, [&] { view->setAlpha(0); },
                            [&](bool f) { finished = f; });
  advance(0.4);
  EXPECT_DOUBLE_EQ(view->presentationAlpha(), 1);
  advance(0.35);
  EXPECT_NEAR(view->presentationAlpha(), 0.5, 1e-6);
  EXPECT_FALSE(finished);
  advance(0.25);
  EXPECT_TRUE(finished);
}

// Completions arrive even when there is nothing to animate, but on a later turn of the run loop
// and not inside the call. Callers can therefore rely on code after the call running first.
TEST_F(AnimationTest, BlocksWithoutChangesCompleteOnTheNextTurn) {
  int calls = 0;
  // A finished completion adds 1 and an unfinished one 100, so the one total checks both how often
  // it ran and with which flag.
  View::animateWithDuration(0.3, [] {}, [&](bool f) { calls += f ? 1 : 100; });
  EXPECT_EQ(calls, 0);
  settle();
  EXPECT_EQ(calls, 1);
  // Animations switched off: changes are immediate, the completion still comes.
  View::setAnimationsEnabled(false);
  View::animateWithDuration(0.3, [&] { view->setAlpha(0.2); }, [&](bool f) { calls += f ? 1 : 100; });
  // With animations off, the alpha change inside the block leaves no animation on the layer.
  EXPECT_FALSE(view->layer()->hasAnimations());
  settle();
  EXPECT_EQ(calls, 2);
  // The switch is static and so shared by all views; it must not stay off for code that runs
  // afterwards.
  View::setAnimationsEnabled(true);
}

// The older begin/commit form: settings made between the two calls apply to the changes made
// there, and the callback gets the id, the finished flag and the context back. The callback is
// tied to the life of the delegate object.
TEST_F(AnimationTest, BeginCommitReportsIdFinishedAndContextWhileTheDelegateLives) {
  struct Record {
    std::string id;
    bool finished = false;
    pf::core::Value context;
    int calls = 0;
  } rec;
  // Any shared object will do as delegate, since the callback is a separate function; an int is
  // enough to show that its lifetime is what counts.
  auto delegate = std::make_shared<int>(0);
  auto stop = [&](const std::string& id, bool finished, const pf::core::Value& ctx) {
    // The right side is built before the assignment, so the old count is read and raised although
    // the whole record is overwritten.
    rec = {id, finished, ctx, rec.calls + 1};
  };
  View::beginAnimations("slide", pf::core::Value("ctx"));
  View::setAnimationDuration(0.9);
  View::setAnimationCurve(AnimationCurve::EaseOut);
  View::setAnimationDelegate(delegate);
  View::setAnimationDidStopCallback(stop);
  view->setFrame(R(0, 28, 480, 28));
  View::commitAnimations();
  // Just short of the 0.9 s duration; the next step of 0.02 s crosses it.
  advance(0.89);
  EXPECT_EQ(rec.calls, 0);
  advance(0.02);
  EXPECT_EQ(rec.calls, 1);
  EXPECT_EQ(rec.id, "slide");
  EXPECT_TRUE(rec.finished);
  EXPECT_EQ(rec.context, pf::core::Value("ctx"));

  // A delegate that went away is not called.
  View::beginAnimations("gone");
  View::setAnimationDelegate(delegate);
  View::setAnimationDidStopCallback(stop);
  view->setAlpha(0.5);
  View::commitAnimations();
  // This drops the last reference while the animation is still running. The animation itself goes
  // on, but its end is no longer reported, so the count stays at 1.
  delegate.reset();
  advance(1);
  EXPECT_EQ(rec.calls, 1);
}

// Records the start and stop reports of an animation in order. The event is stored before onStop
// runs, so if a handler causes a further stop report, it shows up as an extra entry behind the
// first.
struct StopLog : AnimationDelegate {
  std::vector<std::string> events;
  std::function<void(Animation&)> onStop;
  void animationDidStart(Animation&) override { events.push_back("start"); }
  void animationDidStop(Animation& a, bool finished) override {
    events.push_back(finished ? "stop:yes" : "stop:no");
    if (onStop) onStop(a);
  }
};

// Animations added to a layer directly change what is shown and leave the model alone, unlike view
// blocks, which set the model at once.
TEST_F(AnimationTest, BasicAnimationsOnKeyPaths) {
  auto layer = view->layer();
  auto a = BasicAnimation::animationWithKeyPath("position.x");
  a->setFromValue(0.0);
  a->setToValue(100.0);
  a->setDuration(2);
  auto log = std::make_shared<StopLog>();
  a->setDelegate(log);
  layer->addAnimation(a, "move");
  EXPECT_EQ(layer->animationKeys(), (std::vector<std::string>{"move"}));
  advance(0.5);
  // A quarter of the 2 s has passed: 25 of the way from 0 to 100.
  EXPECT_NEAR(std::get<double>(layer->presentationValueForKeyPath("position.x")), 25, 1e-6);
  EXPECT_EQ(layer->position().x, 50);  // the model is untouched
  advance(1.5);
  EXPECT_EQ(log->events, (std::vector<std::string>{"start", "stop:yes"}));
  // The animation ended at 100 but is removed on completion and has no fill, so the screen falls
  // back to the model's 50.
  EXPECT_EQ(layer->presentation().position.x, 50);

  // `by` alone adds to the underlying value; a rotation key path turns the transform.
  auto by = BasicAnimation::animationWithKeyPath("bounds.size.width");
  by->setByValue(50.0);
  by->setDuration(1);
  // Added without a key. It runs beside the spin below, which has a key of its own.
  layer->addAnimation(by);
  auto spin = BasicAnimation::animationWithKeyPath("transform.rotation.z");
  spin->setToValue(M_PI / 2);
  spin->setDuration(1);
  layer->addAnimation(spin, "spin");
  advance(0.5);
  auto p = layer->presentation();
  // The model width is 100 and half of the 50 to add has been reached: 125.
  EXPECT_NEAR(p.bounds.size.width, 125, 1e-6);
  // The angle is read back out of the matrix with atan2(b, a); half of a quarter turn is pi / 4.
  EXPECT_NEAR(std::atan2(p.transform.b, p.transform.a), M_PI / 4, 1e-6);
  layer->removeAnimationForKey("spin");
  // Removed half-way, the rotation leaves no trace, because the model transform was never set.
  EXPECT_TRUE(layer->presentation().transform.isIdentity());
}

TEST_F(AnimationTest, KeyframesHeldForwardStopOnceAndCanBeRemovedFromTheirStop) {
  // A page entering from the right: overshoot and settle, kept at the end.
  auto layer = view->layer();
  auto k = KeyframeAnimation::animationWithKeyPath("position.x");
  // Without key times the frames are spread evenly: three values make two segments of 0.25 s each.
  // At 0.125 s x is half-way from 600 to 220, which is 410; at 0.25 s it is 220.
  k->setValues({600.0, 220.0, 240.0});
  k->setDuration(0.5);
  k->setCumulative(true);
  k->setRepeatCount(0);
  k->setFillMode(kFillModeForwards);
  // Together with the forward fill this keeps the last value on screen after the end. The
  // animation then stays on the layer until someone removes it, here the stop handler.
  k->setRemovedOnCompletion(false);
  auto log = std::make_shared<StopLog>();
  std::shared_ptr<Layer> target = layer;
  // The model is set before the animations are removed; the other way round the layer would fall
  // back to its old position in between. The cast holds because this log is the delegate of the
  // keyframe animation alone, which has a key path.
  log->onStop = [&](Animation& a) {
    target->setValueForKeyPath(static_cast<PropertyAnimation&>(a).keyPath(), 240.0);
    target->removeAllAnimations();
  };
  k->setDelegate(log);
  layer->addAnimation(k, "push");
  advance(0.125);
  EXPECT_NEAR(layer->presentation().position.x, 410, 1e-6);
  advance(0.125);
  EXPECT_NEAR(layer->presentation().position.x, 220, 1e-6);
  advance(0.25);
  EXPECT_EQ(log->events, (std::vector<std::string>{"start", "stop:yes"}));  // not stopped again by the removal
  EXPECT_FALSE(layer->hasAnimations());
  EXPECT_EQ(layer->position().x, 240);

  // Key times place the frames; a path moves a point along its segments.
  auto timed = KeyframeAnimation::animationWithKeyPath("opacity");
  timed->setValues({0.0, 1.0, 0.0});
  // The rise takes the first 0.8 s, so at 0.4 s the opacity is half-way up, at 0.5.
  timed->setKeyTimes({0, 0.8, 1});
  timed->setDuration(1);
  layer->addAnimation(timed, "blink");
  auto path = std::make_shared<AnimationPath>();
  // The line and the curve each get half of the second. At 0.4 s the point is 0.4 / 0.5 = 80%
  // along the line, at x 80.
  path->moveTo({0, 0});
  path->lineTo({100, 0});
  path->quadCurveTo({100, 100}, {200, 100});
  auto along = KeyframeAnimation::animationWithKeyPath("position");
  along->setPath(path);
  along->setDuration(1);
  layer->addAnimation(along, "fly");
  advance(0.4);
  auto p = layer->presentation();
  EXPECT_NEAR(p.opacity, 0.5, 1e-6);
  EXPECT_NEAR(p.position.x, 80, 1e-6);
  EXPECT_NEAR(p.position.y, 0, 1e-6);
  advance(0.35);  // half-way along the curve
  p = layer->presentation();
  // At the middle of a quadratic curve the start, control and end points weigh 1/4, 1/2 and 1/4: x
  // = 25 + 50 + 50 = 125 and y = 0 + 50 + 25 = 75.
  EXPECT_NEAR(p.position.x, 125, 1e-6);
  EXPECT_NEAR(p.position.y, 75, 1e-6);
}

TEST_F(AnimationTest, GroupsRunTheirAnimationsOnOneTimeLine) {
  auto layer = view->layer();
  auto fade = BasicAnimation::animationWithKeyPath("opacity");
  fade->setFromValue(1.0);
  fade->setToValue(0.0);
  fade->setDuration(1);
  auto grow = BasicAnimation::animationWithKeyPath("cornerRadius");
  grow->setFromValue(0.0);
  grow->setToValue(50.0);
  // Counted from the start of the group: the corner radius stays at the model's 0 during the first
  // second and grows during the second.
  grow->setBeginTime(1);
  grow->setDuration(1);
  auto group = AnimationGroup::animation();
  group->setAnimations({fade, grow});
  group->setDuration(2);
  auto log = std::make_shared<StopLog>();
  group->setDelegate(log);
  layer->addAnimation(group, "group");
  advance(0.5);
  EXPECT_NEAR(layer->presentation().opacity, 0.5, 1e-6);
  EXPECT_EQ(layer->presentation().cornerRadius, 0);
  advance(1);
  EXPECT_EQ(layer->presentation().opacity, 1);  // the fade ended without fill
  // 1.5 s into the group, the growth is half done: 25 of 50.
  EXPECT_NEAR(layer->presentation().cornerRadius, 25, 1e-6);
  advance(0.5);
  // The delegate is set on the group and not on its members, so there is one start and one stop,
  // at the group's 2 s.
  EXPECT_EQ(log->events, (std::vector<std::string>{"start", "stop:yes"}));
}

// A layer that was created on its own animates a plain property change, with no block around it. A
// transaction can switch that off, change its duration, or report when the animations it started
// are over.
TEST_F(AnimationTest, LayersOfTheirOwnAnimateImplicitlyUnlessTheTransactionSaysNo) {
  auto own = Layer::create();
  view->layer()->addSublayer(own);
  own->setOpacity(0);
  EXPECT_TRUE(own->hasAnimations());
  advance(0.125);
  // The model opacity is already 0, so a value above 0.1 shows that the fade is still under way.
  EXPECT_GT(own->presentation().opacity, 0.1);
  advance(0.2);
  EXPECT_FALSE(own->hasAnimations());

  int completions = 0;
  Transaction::begin();
  Transaction::setDisableActions(true);
  Transaction::setCompletionBlock([&] { ++completions; });
  own->setBounds(R(0, 0, 2048, 2048));
  own->setCornerRadius(1024);
  Transaction::commit();
  EXPECT_FALSE(own->hasAnimations());
  EXPECT_EQ(own->presentation().cornerRadius, 1024);
  // Nothing was animated, so the completion block has nothing to wait for and is due on the next
  // turn.
  settle();
  EXPECT_EQ(completions, 1);

  Transaction::begin();
  Transaction::setAnimationDuration(1);
  Transaction::setCompletionBlock([&] { ++completions; });
  own->setPosition({1024, 1024});
  Transaction::commit();
  advance(0.5);
  // Here the completion block waits for the 1 s position animation, so half-way the count is still
  // that of the first transaction.
  EXPECT_EQ(completions, 1);
  advance(0.5);
  EXPECT_EQ(completions, 2);

  // A view's own layer never animates outside an animation block.
  view->setAlpha(0.3);
  EXPECT_FALSE(view->layer()->hasAnimations());
}

TEST_F(AnimationTest, TransitionsRunAndReportTheirProgress) {
  auto layer = view->layer();
  auto t = Transition::animation();
  t->setType(kTransitionMoveIn);
  t->setSubtype(kTransitionFromRight);
  t->setDuration(0.5);
  // Linear timing makes the progress equal to the share of time passed: 0.25 of 0.5 s is 0.5.
  t->setTimingFunction(MediaTimingFunction::functionWithName(kTimingFunctionLinear));
  auto log = std::make_shared<StopLog>();
  t->setDelegate(log);
  layer->addAnimation(t, "transition");
  advance(0.25);
  auto state = layer->activeTransition();
  ASSERT_TRUE(state);
  EXPECT_NEAR(state->progress, 0.5, 1e-6);
  EXPECT_EQ(state->transition->type(), kTransitionMoveIn);
  EXPECT_TRUE(state->before);
  advance(0.25);
  // The transition state exists only while the transition runs, so code that draws from it must
  // expect it to be empty.
  EXPECT_FALSE(layer->activeTransition());
  EXPECT_EQ(log->events, (std::vector<std::string>{"start", "stop:yes"}));
}

}  // namespace
}  // namespace pf::ui::testing

namespace pf::ui::testing {
namespace {

class NestedAnimationTest : public AnimationTest {};

TEST_F(NestedAnimationTest, ACompletionOpeningBlocksWhileAnotherBlockAddsItsAnimationIsSafe) {
  // The next block's animation replaces the first one; the driver reports the
  // stopped one at once, and its completion opens blocks of its own before
  // the outer block is done.
  auto other = std::make_shared<View>(R(0, 0, 10, 10));
  window->addSubview(other);
  int nested = 0;
  View::animateWithDuration(0.5, [&] { view->setAlpha(0); }, [&](bool) {
    // All sixteen blocks set the same property of the same view, so later ones replace earlier
    // ones. The count ignores the flag: a replaced block must still report, once.
    for (int i = 0; i < 16; ++i)
      View::animateWithDuration(0.2, [&, i] { other->setAlpha(i % 2 ? 1.0 : 0.5); }, [&](bool) { ++nested; });
  });
  advance(0.1);
  bool outerDone = false;
  View::animateWithDuration(0.3, [&] {
    view->setAlpha(0.7);
    // A second change after the one that replaced the running fade. It checks that the outer block
    // keeps collecting its animations after that replacement.
    view->setCenter({70, 70});
  }, [&](bool f) { outerDone = f; });
  advance(1);
  EXPECT_TRUE(outerDone);
  EXPECT_EQ(nested, 16);
  EXPECT_EQ(view->center(), (Point{70, 70}));
}

TEST_F(NestedAnimationTest, ReportsDueRunOnTheNextTurnNotInsideTheSetterThatStartsAnotherAnimation) {
  // A completion may change anything (a list reloading itself): it must not
  // run inside a setter that starts an animation, such as the alpha a list
  // row sets on one of its views while the list builds that row.
  auto other = std::make_shared<View>(R(0, 0, 10, 10));
  window->addSubview(other);
  bool inSetter = false;
  std::vector<std::string> done;
  // Makes a completion that notes whether it ran while inSetter was true. The flag is read by
  // reference at the time of the call; the label is copied, since the parameter is gone once note
  // has returned.
  auto note = [&](const char* what) {
    return [&, what](bool) { done.push_back(std::string(what) + (inSetter ? ":inside" : ":later")); };
  };
  // Due on the next turn: a block without changes, and an animation
  // replaced by one on the same key.
  View::animateWithDuration(0.3, [] {}, note("empty"));
  // Stands for being inside a setter: a completion run by one of the three calls below would be
  // marked as inside.
  inSetter = true;
  View::animateWithDuration(0.5, [&] { view->setAlpha(0.2); }, note("replaced"));
  View::animateWithDuration(0.5, [&] { view->setAlpha(0.6); }, note("replacing"));
  View::animateWithDuration(0.2, [&] { other->setAlpha(0.4); }, note("other"));
  inSetter = false;
  EXPECT_TRUE(done.empty());
  EXPECT_NEAR(other->presentationAlpha(), 1.0, 1e-6);  // the new animation shows its first value at once
  settle();
  // Both were due before time moved and come in the order in which they fell due. The other two
  // blocks are still running.
  EXPECT_EQ(done, (std::vector<std::string>{"empty:later", "replaced:later"}));
  advance(1);
  // One step of 1 s passes both ends, yet the reports keep the order of the end times: 0.2 s
  // before 0.5 s.
  EXPECT_EQ(done, (std::vector<std::string>{"empty:later", "replaced:later", "other:later", "replacing:later"}));
}

}  // namespace
}  // namespace pf::ui::testing
