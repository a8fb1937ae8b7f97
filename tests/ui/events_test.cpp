// Touches, the responder chain, first responder and the gesture recognisers.
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "pf/ui/GestureRecognizers.h"
#include "pf/ui/Touch.h"
#include "pf/ui/TouchInjector.h"

namespace pf::ui::testing {
namespace {

using pf::gfx::Point;

// Records the touches it sees; passes them on unless told to keep them.
struct TouchLog : View {
  // The log is borrowed through a raw pointer, so it must outlive the view. Leave keep false to
  // let touches climb further, or set it to stop them here.
  TouchLog(std::vector<std::string>* log, std::string name, pf::gfx::Rect frame, bool keep = false)
      : View(frame), log(log), name(std::move(name)), keep(keep) {}
  void touchesBegan(const TouchSet& t, const Event& e) override {
    if (note("began", t)) View::touchesBegan(t, e);
  }
  void touchesMoved(const TouchSet& t, const Event& e) override {
    if (note("moved", t)) View::touchesMoved(t, e);
  }
  void touchesEnded(const TouchSet& t, const Event& e) override {
    if (note("ended", t)) View::touchesEnded(t, e);
  }
  void touchesCancelled(const TouchSet& t, const Event& e) override {
    if (note("cancelled", t)) View::touchesCancelled(t, e);
  }
  // Adds one entry such as "inner.began:1" and returns whether the caller should go on to View's
  // own handler, which is what passes the touches up. The entry is written before that call, so
  // the log reads from the innermost responder outwards. The set must not be empty, because
  // front() is read for the tap count and the location.
  bool note(const char* what, const TouchSet& t) {
    log->push_back(name + "." + what + ":" + std::to_string(t.size()));
    lastTapCount = t.front()->tapCount();
    lastLocal = t.front()->locationInView(this);
    return !keep;
  }
  std::vector<std::string>* log;
  std::string name;
  bool keep;
  int lastTapCount = 0;
  Point lastLocal;
};

// Ends the climb for began and ended, as neither override calls the base. It is no View, so it can
// stand in for a controller or hold the first responder without a window.
struct ResponderLog : Responder {
  explicit ResponderLog(std::vector<std::string>* log, std::string name) : log(log), name(std::move(name)) {}
  void touchesBegan(const TouchSet& t, const Event&) override { log->push_back(name + ".began"); }
  void touchesEnded(const TouchSet& t, const Event&) override { log->push_back(name + ".ended"); }
  // The subtype is written as a number, so the toggle command sent below shows up as
  // "b.remote:103".
  void remoteControlReceived(const Event& e) override { log->push_back(name + ".remote:" + std::to_string(e.subtype())); }
  bool canBecomeFirstResponder() const override { return true; }
  std::vector<std::string>* log;
  std::string name;
};

// Logs the beginning alone; an ending that climbs this far leaves no entry from the delegate.
struct Delegate : ApplicationDelegate {
  explicit Delegate(std::vector<std::string>* log) : log(log) {}
  void touchesBegan(const TouchSet&, const Event&) override { log->push_back("delegate.began"); }
  std::vector<std::string>* log;
};

class EventsTest : public UiTest {};

TEST_F(EventsTest, UnhandledTouchesClimbTheResponderChain) {
  std::vector<std::string> log;
  Application::sharedApplication().setDelegate(std::make_shared<Delegate>(&log));
  auto window = makeWindow();
  auto outer = std::make_shared<TouchLog>(&log, "outer", pf::gfx::Rect(0, 0, 400, 400));
  auto inner = std::make_shared<TouchLog>(&log, "inner", pf::gfx::Rect(100, 100, 100, 100));
  window->addSubview(outer);
  outer->addSubview(inner);
  TouchInjector inject(window, clock_);

  // The window point (150, 160) falls in inner, whose origin is (100, 100) within outer at (0, 0),
  // hence the local point (50, 60) expected below.
  int id = inject.down({150, 160});
  EXPECT_EQ(log, (std::vector<std::string>{"inner.began:1", "outer.began:1", "delegate.began"}));
  EXPECT_EQ(inner->lastLocal, (Point{50, 60}));
  // Finishes the first touch so the tap below is a separate one. The entries this writes are
  // dropped by the clear that follows.
  inject.up(id);

  // A controller, when set, comes between a view and its superview.
  log.clear();
  auto controller = std::make_shared<ResponderLog>(&log, "controller");
  inner->setViewController(controller);
  EXPECT_EQ(inner->nextResponder(), controller);
  inject.tap({150, 150});
  // The controller keeps what it gets, so outer and the delegate, both reached by the first touch,
  // are absent here.
  EXPECT_EQ(log, (std::vector<std::string>{"inner.began:1", "controller.began", "inner.ended:1", "controller.ended"}));

  // The chain ends: window -> application -> delegate.
  EXPECT_EQ(window->nextResponder(), Application::shared());
  EXPECT_EQ(Application::shared()->nextResponder(), Application::sharedApplication().delegate());
}

TEST_F(EventsTest, TapCountsGrowForQuickTapsInOnePlace) {
  std::vector<std::string> log;
  auto window = makeWindow();
  auto v = std::make_shared<TouchLog>(&log, "v", pf::gfx::Rect(0, 0, 300, 300), true);
  window->addSubview(v);
  TouchInjector inject(window, clock_);
  // Three taps in a row. lastTapCount is overwritten at each touch event, so it holds the count of
  // the last tap.
  inject.tap({50, 50}, 3);
  EXPECT_EQ(v->lastTapCount, 3);
  // A pause of one second ends the series, so the next tap in the same place counts from 1 again.
  inject.wait(1);
  inject.tap({50, 50});
  EXPECT_EQ(v->lastTapCount, 1);
  // No wait comes before this tap, so distance alone, 200 points each way, has to restart the
  // count.
  inject.tap({250, 250});  // far from the last tap
  EXPECT_EQ(v->lastTapCount, 1);
}

TEST_F(EventsTest, SeveralTouchesArriveTogetherAndMoveOnTheirOwn) {
  std::vector<std::string> log;
  auto window = makeWindow();
  auto v = std::make_shared<TouchLog>(&log, "v", pf::gfx::Rect(0, 0, 300, 300), true);
  window->addSubview(v);
  TouchInjector inject(window, clock_);
  // Both points go down in one call and arrive as one set of two. The later move names one id, so
  // its set holds that touch alone, and the joint lift gives a set of two again.
  auto ids = inject.down(std::vector<Point>{{10, 10}, {20, 20}});
  inject.move(ids[1], {30, 30});
  inject.up(ids);
  EXPECT_EQ(log, (std::vector<std::string>{"v.began:2", "v.moved:1", "v.ended:2"}));
  // The lift is an event of its own at the place of the last move. It brings the previous location
  // from (20, 20) up to (30, 30).
  EXPECT_EQ(inject.touch(ids[1])->previousLocationInView(nullptr), (Point{30, 30}));
}

TEST_F(EventsTest, FirstResponderIsUniqueAndReceivesRemoteControlEvents) {
  std::vector<std::string> log;
  auto& app = Application::sharedApplication();
  auto a = std::make_shared<ResponderLog>(&log, "a");
  auto b = std::make_shared<ResponderLog>(&log, "b");
  EXPECT_TRUE(a->becomeFirstResponder());
  EXPECT_TRUE(a->isFirstResponder());
  EXPECT_TRUE(b->becomeFirstResponder());
  EXPECT_FALSE(a->isFirstResponder());
  EXPECT_EQ(Responder::currentFirstResponder(), b);

  // The log is compared after the next command and holds a single entry, which also proves that
  // this one reached nobody.
  EXPECT_FALSE(app.sendRemoteControlEvent(kEventSubtypeRemoteControlPause));  // not receiving yet
  app.beginReceivingRemoteControlEvents();
  EXPECT_TRUE(app.sendRemoteControlEvent(kEventSubtypeRemoteControlTogglePlayPause));
  EXPECT_EQ(log, (std::vector<std::string>{"b.remote:103"}));

  // A view outside a window cannot become first responder; one inside can.
  auto window = makeWindow();
  // Willing to take the focus, so the refusal below can come from the missing window and from
  // nothing else.
  struct Field : View {
    bool canBecomeFirstResponder() const override { return true; }
  };
  auto field = std::make_shared<Field>();
  EXPECT_FALSE(field->becomeFirstResponder());
  window->addSubview(field);
  EXPECT_TRUE(field->becomeFirstResponder());
  EXPECT_FALSE(b->isFirstResponder());
  // The focus is not handed back to b, which held it before; nobody has it afterwards.
  field->removeFromSuperview();  // leaving the window resigns
  EXPECT_EQ(Responder::currentFirstResponder(), nullptr);

  // Refuses to give the focus up. A newcomer needs the holder to resign first, so a's request
  // fails and s stays first responder.
  struct Stubborn : ResponderLog {
    using ResponderLog::ResponderLog;
    bool canResignFirstResponder() const override { return false; }
  };
  auto s = std::make_shared<Stubborn>(&log, "s");
  EXPECT_TRUE(s->becomeFirstResponder());
  EXPECT_FALSE(a->becomeFirstResponder());
  EXPECT_TRUE(s->isFirstResponder());
}

// Counts the actions of a recogniser and the states they saw.
struct Actions {
  std::vector<GestureState> states;
  std::vector<Point> translations;
  // The action captures this, so the Actions object must still exist whenever the recogniser
  // fires. The view in is the one whose coordinates pan translations are measured in; other
  // recognisers ignore it.
  void attach(const std::shared_ptr<GestureRecognizer>& g, View* in = nullptr) {
    g->addAction([this, in](GestureRecognizer& r) {
      // Read inside the action, because a recogniser goes back to Possible once its gesture is
      // over and the final state would be lost.
      states.push_back(r.state());
      if (auto pan = dynamic_cast<PanGestureRecognizer*>(&r)) translations.push_back(pan->translationInView(in));
    });
  }
};

// Gives each test a window with one 500 by 500 view and an injector on the fixture's clock. The
// view keeps its touches, so the log shows exactly what the recognisers let it have.
class GestureTest : public UiTest {
 protected:
  void SetUp() override {
    // Must come first: the window and the clock used below come from the base fixture.
    UiTest::SetUp();
    window = makeWindow();
    view = std::make_shared<TouchLog>(&log, "v", pf::gfx::Rect(0, 0, 500, 500), true);
    window->addSubview(view);
    inject = std::make_unique<TouchInjector>(window, clock_);
  }
  // Declared before the view that writes to it, so it is destroyed after it.
  std::vector<std::string> log;
  std::shared_ptr<Window> window;
  std::shared_ptr<TouchLog> view;
  std::unique_ptr<TouchInjector> inject;
};

TEST_F(GestureTest, TapRecognisesAndCancelsTheViewsTouches) {
  auto tap = std::make_shared<TapGestureRecognizer>();
  Actions actions;
  actions.attach(tap);
  view->addGestureRecognizer(tap);
  inject->tap({100, 100});
  EXPECT_EQ(actions.states, (std::vector<GestureState>{kGestureRecognized}));
  // Cancelling is the default: once the tap is recognised, the view gets a cancel in place of the
  // end.
  EXPECT_EQ(log, (std::vector<std::string>{"v.began:1", "v.cancelled:1"}));
  EXPECT_EQ(tap->state(), GestureState::Possible);  // reset for the next gesture
  EXPECT_EQ(tap->locationInView(view.get()), (Point{100, 100}));

  log.clear();
  tap->setCancelsTouchesInView(false);
  inject->tap({100, 100});
  EXPECT_EQ(log, (std::vector<std::string>{"v.began:1", "v.ended:1"}));

  // Moving too far, or a second finger, fails it.
  actions.states.clear();
  // A stroke of 30 points is more than a tap allows. The two fingers after it go down one by one
  // and fail a recogniser that was left at one required touch.
  inject->drag({100, 100}, {100, 130}, 3, 0.05);
  int a = inject->down({10, 10});
  int b = inject->down({20, 20});
  inject->up(std::vector<int>{a, b});
  EXPECT_TRUE(actions.states.empty());
}

TEST_F(GestureTest, DoubleTapWinsOverASingleTapThatWaitsForItToFail) {
  auto single = std::make_shared<TapGestureRecognizer>();
  auto twice = std::make_shared<TapGestureRecognizer>();
  twice->setNumberOfTapsRequired(2);
  // The direction matters: single holds back until twice has failed, while twice waits for nobody.
  single->requireGestureRecognizerToFail(twice);
  Actions singles, doubles;
  singles.attach(single);
  doubles.attach(twice);
  view->addGestureRecognizer(single);
  view->addGestureRecognizer(twice);

  inject->tap({100, 100}, 2);
  EXPECT_EQ(doubles.states.size(), 1u);
  EXPECT_TRUE(singles.states.empty());
  // Gives a single tap that was merely delayed the time to show up; none may.
  inject->wait(1);
  EXPECT_TRUE(singles.states.empty());

  // One tap: the single tap fires once the double tap gave up (0.35 s later).
  inject->tap({100, 100});
  EXPECT_TRUE(singles.states.empty());
  // The checks bracket the delay: nothing after 0.3 s, then the action by 0.4 s. The double tap's
  // count of 1 is left from the first half.
  inject->wait(0.3);
  EXPECT_TRUE(singles.states.empty());
  inject->wait(0.1);
  EXPECT_EQ(singles.states.size(), 1u);
  EXPECT_EQ(doubles.states.size(), 1u);
  EXPECT_EQ(single->state(), GestureState::Possible);
  EXPECT_EQ(twice->state(), GestureState::Possible);
}

TEST_F(GestureTest, TwoFingerTapNeedsBothFingers) {
  auto tap = std::make_shared<TapGestureRecognizer>();
  tap->setNumberOfTouchesRequired(2);
  Actions actions;
  actions.attach(tap);
  view->addGestureRecognizer(tap);
  inject->tap({100, 100});
  EXPECT_TRUE(actions.states.empty());
  // One tap with two fingers; the arguments after the point are the number of taps and the number
  // of touches.
  inject->tap({100, 100}, 1, 2);
  EXPECT_EQ(actions.states.size(), 1u);
}

TEST_F(GestureTest, SwipeDirections) {
  struct Case {
    // A mask, so one recogniser may accept several directions; direction below is the one the
    // stroke should be reported as, or 0 for none.
    unsigned allowed;
    Point to;
    bool recognised;
    unsigned direction;
  };
  const Point from{250, 250};
  // All strokes start at (250, 250). Ending at (170, 260) is 80 points left with 10 of drift and
  // still counts as left, while (330, 300) drifts 50 over 80 and fails. A run of 30 points falls
  // short where 80 is enough.
  const Case cases[] = {
      {kSwipeDirectionRight, {330, 250}, true, kSwipeDirectionRight},
      {kSwipeDirectionRight, {170, 250}, false, 0},
      {kSwipeDirectionLeft | kSwipeDirectionRight, {170, 260}, true, kSwipeDirectionLeft},
      {kSwipeDirectionUp, {250, 170}, true, kSwipeDirectionUp},
      {kSwipeDirectionDown, {250, 330}, true, kSwipeDirectionDown},
      {kSwipeDirectionDown, {250, 170}, false, 0},
      {kSwipeDirectionRight, {330, 300}, false, 0},  // too steep
      {kSwipeDirectionRight, {280, 250}, false, 0},  // too short
  };
  for (const auto& c : cases) {
    auto swipe = std::make_shared<SwipeGestureRecognizer>();
    swipe->setDirection(c.allowed);
    unsigned seen = 0;
    int calls = 0;
    // Captures locals of this loop turn by reference, so the recogniser has to be off the view
    // before the turn ends. Left there, it would also compete for the strokes of later cases.
    swipe->addAction([&](GestureRecognizer& g) {
      ++calls;
      seen = static_cast<SwipeGestureRecognizer&>(g).recognizedDirection();
    });
    view->addGestureRecognizer(swipe);
    inject->swipe(from, c.to);
    EXPECT_EQ(calls, c.recognised ? 1 : 0) << c.to.x << "," << c.to.y;
    EXPECT_EQ(seen, c.direction);
    view->removeGestureRecognizer(swipe);
    inject->wait(1);
  }
  // A slow stroke is no swipe.
  auto swipe = std::make_shared<SwipeGestureRecognizer>();
  int calls = 0;
  swipe->addAction([&](GestureRecognizer&) { ++calls; });
  view->addGestureRecognizer(swipe);
  inject->drag(from, {310, 250}, 10, 1.5);
  EXPECT_EQ(calls, 0);
}

// A stroke's speed is its own: the times its touches carry, not when they
// are handled (all at one moment here, as by a program that was busy).
TEST_F(GestureTest, PanSpeedFollowsTheTimesTheTouchesCarry) {
  auto pan = std::make_shared<PanGestureRecognizer>();
  view->addGestureRecognizer(pan);
  const double t0 = 100;
  int id = inject->down({100, 100}, t0);
  // Moves to x = 115, 130 and so on up to 190, stamped 100.1 to 100.6, without advancing the clock
  // in between.
  for (int i = 1; i <= 6; ++i) inject->move(id, {100.0 + 15 * i, 100}, t0 + 0.1 * i);
  Point v = pan->velocityInView(view.get());
  EXPECT_NEAR(v.x, 150, 1e-6);  // 15 points in each 0.1 s
  EXPECT_NEAR(v.y, 0, 1e-6);
  // Handled late, one by one: the spacing of handling is not the stroke's.
  inject->up(id, t0 + 0.6);
  id = inject->down({100, 300}, t0 + 1);
  inject->wait(0.5);
  inject->move(id, {130, 300}, t0 + 1.05);
  inject->wait(0.5);
  inject->move(id, {160, 300}, t0 + 1.1);
  // By the stamps it is 60 points in 0.1 s, so 600 a second. Going by the waits of 0.5 s would
  // give 30 / 0.5 = 60.
  EXPECT_NEAR(pan->velocityInView(view.get()).x, 600, 1e-6);
  inject->up(id, t0 + 1.1);
}

TEST_F(GestureTest, PanGoesThroughItsStatesWithTranslationAndVelocity) {
  auto pan = std::make_shared<PanGestureRecognizer>();
  Actions actions;
  actions.attach(pan, view.get());
  view->addGestureRecognizer(pan);
  int id = inject->down({100, 100});
  inject->wait(0.05);
  inject->move(id, {105, 100});  // inside the hysteresis
  EXPECT_TRUE(actions.states.empty());
  inject->wait(0.05);
  // Now 20 points from the start, which is past the hysteresis, so this move begins the pan and
  // the next one changes it.
  inject->move(id, {120, 100});
  inject->wait(0.05);
  inject->move(id, {140, 110});
  EXPECT_EQ(actions.states, (std::vector<GestureState>{GestureState::Began, GestureState::Changed}));
  // Counted from where the finger went down, (100, 100), and not from (120, 100) where the pan
  // began.
  EXPECT_EQ(actions.translations.back(), (Point{40, 10}));
  // The window reaches back to the move at 0.05 s: x from 105 to 140 and y from 100 to 110, over
  // 0.1 s.
  Point v = pan->velocityInView(view.get());
  EXPECT_NEAR(v.x, 350, 1e-6);  // 35 points over the last 0.1 s
  EXPECT_NEAR(v.y, 100, 1e-6);
  // Makes the current point (140, 110) the new origin, so the move to (150, 110) reads as (10, 0)
  // instead of (50, 10).
  pan->setTranslation({0, 0}, view.get());
  inject->wait(0.05);
  inject->move(id, {150, 110});
  EXPECT_EQ(actions.translations.back(), (Point{10, 0}));
  inject->up(id);
  EXPECT_EQ(actions.states.back(), GestureState::Ended);
  // The cancel is the last thing the view hears; neither the later moves nor the lift reach it.
  EXPECT_EQ(log.back(), "v.cancelled:1");

  // A cancelled touch cancels the pan.
  actions.states.clear();
  id = inject->down({100, 100});
  inject->move(id, {150, 100});
  inject->cancel(id);
  EXPECT_EQ(actions.states, (std::vector<GestureState>{GestureState::Began, GestureState::Cancelled}));
}

TEST_F(GestureTest, LongPressBeginsAfterTheMinimumDurationOnTheClock) {
  auto press = std::make_shared<LongPressGestureRecognizer>();
  press->setMinimumPressDuration(0.8);
  Actions actions;
  actions.attach(press);
  view->addGestureRecognizer(press);
  int id = inject->down({100, 100});
  inject->wait(0.79);
  EXPECT_TRUE(actions.states.empty());
  // Reaches 0.81 s with no new touch event, so it is the passing of time that begins the press.
  inject->wait(0.02);
  EXPECT_EQ(actions.states, (std::vector<GestureState>{GestureState::Began}));
  inject->move(id, {160, 100});  // moving after it began is a change
  inject->up(id);
  EXPECT_EQ(actions.states,
            (std::vector<GestureState>{GestureState::Began, GestureState::Changed, GestureState::Ended}));

  // Lifting early or moving away first fails it.
  actions.states.clear();
  inject->longPress({100, 100}, 0.5);
  id = inject->down({100, 100});
  // Moving 15 points before the press begins is enough to fail it, though 60 points afterwards
  // were a mere change. The wait that follows outlasts the 0.8 s to show that it does not begin
  // late.
  inject->move(id, {100, 115});
  inject->wait(1);
  inject->up(id);
  EXPECT_TRUE(actions.states.empty());
  EXPECT_EQ(press->state(), GestureState::Possible);
}

// Answers from plain fields, so a test can change its mind between strokes. asked counts the
// questions about beginning, which tells a refused start from a touch that never arrived.
struct GestureDelegate : GestureRecognizerDelegate {
  bool begin = true, receive = true, together = false;
  int asked = 0;
  bool gestureRecognizerShouldBegin(GestureRecognizer&) override {
    ++asked;
    return begin;
  }
  bool shouldReceiveTouch(GestureRecognizer&, const Touch&) override { return receive; }
  bool shouldRecognizeSimultaneously(GestureRecognizer&, GestureRecognizer&) override { return together; }
};

TEST_F(GestureTest, DelegateDecidesBeginningTouchesAndCompanyAndRivalsExclude) {
  auto delegate = std::make_shared<GestureDelegate>();
  auto pan = std::make_shared<PanGestureRecognizer>();
  auto swipe = std::make_shared<SwipeGestureRecognizer>();
  // The swipe gets no delegate, so the pan's answer alone decides whether both may recognise.
  pan->setDelegate(delegate);
  Actions pans, swipes;
  pans.attach(pan);
  swipes.attach(swipe);
  view->addGestureRecognizer(pan);
  view->addGestureRecognizer(swipe);

  // Rivals: the pan begins first and the swipe is excluded.
  inject->swipe({100, 100}, {200, 100});
  EXPECT_FALSE(pans.states.empty());
  EXPECT_TRUE(swipes.states.empty());

  // Together: both recognise.
  pans.states.clear();
  delegate->together = true;
  inject->swipe({100, 100}, {200, 100});
  EXPECT_FALSE(pans.states.empty());
  EXPECT_EQ(swipes.states.size(), 1u);

  // Refusing to begin lets the rival win; refusing the touch keeps the pan out.
  pans.states.clear();
  swipes.states.clear();
  delegate->together = false;
  // A pan refused at its start no longer excludes the swipe, although together is off again.
  delegate->begin = false;
  inject->swipe({100, 100}, {200, 100});
  EXPECT_TRUE(pans.states.empty());
  EXPECT_EQ(swipes.states.size(), 1u);
  EXPECT_GT(delegate->asked, 0);
  delegate->begin = true;
  delegate->receive = false;
  delegate->asked = 0;
  inject->swipe({100, 100}, {200, 100});
  EXPECT_TRUE(pans.states.empty());
  // A touch the delegate turns down never gets the pan as far as asking whether it may begin.
  EXPECT_EQ(delegate->asked, 0);
}

TEST_F(GestureTest, RecognisersOfAncestorsSeeTouchesOfSubviewsAndTargetsAreWeak) {
  auto child = std::make_shared<TouchLog>(&log, "child", pf::gfx::Rect(50, 50, 100, 100), true);
  view->addSubview(child);
  auto tap = std::make_shared<TapGestureRecognizer>();
  view->addGestureRecognizer(tap);
  struct Target {
    int hits = 0;
    void hit(GestureRecognizer&) { ++hits; }
  };
  auto target = std::make_shared<Target>();
  tap->addTarget(target, &Target::hit);
  // The point lies in the child, yet the tap recogniser sits on its parent. The cancel goes to the
  // child, as the view that was touched.
  inject->tap({60, 60});
  EXPECT_EQ(target->hits, 1);
  EXPECT_EQ(log, (std::vector<std::string>{"child.began:1", "child.cancelled:1"}));
  std::weak_ptr<Target> weak = target;
  target.reset();
  // Dropping the one shared pointer here destroys the target, so the recogniser does not keep it
  // alive.
  EXPECT_TRUE(weak.expired());
  inject->tap({60, 60});  // the dead target is skipped
  tap->setEnabled(false);
  // Wipes the entries of the tap before, which the enabled recogniser still saw. With it disabled,
  // the child's touch ends normally.
  log.clear();
  inject->tap({60, 60});
  EXPECT_EQ(log, (std::vector<std::string>{"child.began:1", "child.ended:1"}));
}

}  // namespace
}  // namespace pf::ui::testing
