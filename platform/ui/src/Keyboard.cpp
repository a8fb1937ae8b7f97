// The simulated keyboard and the rectangle strings of its notifications.
#include "pf/ui/Keyboard.h"

#include <cstdio>

#include "pf/core/NotificationCenter.h"
#include "pf/core/RunLoop.h"
#include "pf/core/Timer.h"
#include "pf/ui/Application.h"
#include "pf/ui/Responder.h"
#include "pf/ui/View.h"
#include "pf/ui/Window.h"

namespace pf::ui {

using pf::gfx::Point;
using pf::gfx::Rect;

namespace {
std::string number(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}
}  // namespace

// Rect(0, 264, 320, 216) becomes "{{0, 264}, {320, 216}}", a form that rectFromString reads back.
std::string stringFromRect(const Rect& r) {
  return "{{" + number(r.origin.x) + ", " + number(r.origin.y) + "}, {" + number(r.size.width) + ", " +
         number(r.size.height) + "}}";
}

std::string stringFromPoint(Point p) { return std::string("{").append(number(p.x)).append(", ").append(number(p.y)).append("}"); }

bool rectFromString(const std::string& text, Rect* out) {
  double x, y, w, h;
  int used = 0;
  // "%n" stores how many characters were read and is not counted in the result, so 4 means that
  // all four numbers were found. Comparing it with the length refuses trailing text; a missing
  // closing brace leaves it at 0, which refuses the string too.
  if (std::sscanf(text.c_str(), " {{%lf , %lf }, {%lf , %lf }}%n", &x, &y, &w, &h, &used) != 4 ||
      used != static_cast<int>(text.size()))
    return false;
  // A null out makes this a pure check of the format. On failure the caller's rectangle is left as
  // it was.
  if (out) *out = Rect(x, y, w, h);
  return true;
}

bool pointFromString(const std::string& text, Point* out) {
  double x, y;
  int used = 0;
  if (std::sscanf(text.c_str(), " {%lf , %lf }%n", &x, &y, &used) != 2 || used != static_cast<int>(text.size()))
    return false;
  if (out) *out = Point{x, y};
  return true;
}

// The counter is moved on by each show, hide and turn that takes effect. Callbacks keep a weak
// pointer to it and the number they were made with, so one that a later change has overtaken, or
// that outlives the keyboard, can tell and do nothing.
Keyboard::Keyboard() : generation_(std::make_shared<unsigned>(0)) {}
Keyboard::~Keyboard() = default;

double Keyboard::heightForOrientation(int orientation) {
  return isLandscape(orientation) ? kKeyboardHeightLandscape : kKeyboardHeightPortrait;
}

Rect Keyboard::shownFrame() const {
  const int o = Application::sharedApplication().statusBarOrientation();
  Rect screen = Application::screenBounds(o);
  const double h = heightForOrientation(o);
  // The keyboard sits at the bottom across the full width: on a 320 by 480 screen with a height of
  // 216 it gets Rect(0, 264, 320, 216).
  return Rect(0, screen.size.height - h, screen.size.width, h);
}

// The window is made on first use and kept; later calls turn it to the current orientation. The
// view starts with an empty frame, which show() must set.
void Keyboard::ensureWindow() {
  const int o = Application::sharedApplication().statusBarOrientation();
  if (!window_) {
    window_ = std::make_shared<Window>(Application::screenBounds(o));
    window_->setWindowLevel(kWindowLevelNormal + 1);
    view_ = std::make_shared<View>(Rect());
    view_->setBackgroundColor(pf::gfx::Color::rgb255(210, 213, 219));
    window_->addSubview(view_);
  } else {
    window_->applyOrientation(o);
  }
}

namespace {
void postKeyboard(const char* name, const Rect& begin, const Rect& end) {
  pf::core::Dictionary info{
      {kKeyboardFrameBeginUserInfoKey, pf::core::Value(stringFromRect(begin))},
      {kKeyboardFrameEndUserInfoKey, pf::core::Value(stringFromRect(end))},
      {kKeyboardAnimationDurationUserInfoKey, pf::core::Value(kKeyboardAnimationDuration)},
      {kKeyboardAnimationCurveUserInfoKey, pf::core::Value(static_cast<int>(AnimationCurve::EaseInOut))},
      {kKeyboardBoundsUserInfoKey, pf::core::Value(stringFromRect(Rect(0, 0, end.size.width, end.size.height)))},
      {kKeyboardCenterBeginUserInfoKey, pf::core::Value(stringFromPoint({begin.midX(), begin.midY()}))},
      {kKeyboardCenterEndUserInfoKey, pf::core::Value(stringFromPoint({end.midX(), end.midY()}))},
  };
  pf::core::NotificationCenter::defaultCenter().post(name, pf::core::Value(), pf::core::Value(std::move(info)));
}
}  // namespace

void Keyboard::show(bool animated) {
  if (visible_) return;
  ensureWindow();
  // Set before the notification goes out, so an observer that calls show() again returns at once.
  visible_ = true;
  const unsigned gen = ++*generation_;
  const Rect end = shownFrame();
  const Rect begin = end.offsetBy(0, end.size.height);
  postKeyboard(kKeyboardWillShowNotification, begin, end);
  window_->setHidden(false);
  Application::sharedApplication().registerWindow(window_);
  // Placed just below the screen first, so that the slide starts from there and not from a frame
  // left by an earlier use.
  view_->setFrame(begin);
  std::weak_ptr<unsigned> token = generation_;
  auto done = [token, gen, begin, end](bool) {
    auto g = token.lock();
    if (g && *g == gen) postKeyboard(kKeyboardDidShowNotification, begin, end);
  };
  if (animated) {
    auto view = view_;
    View::animateWithDuration(kKeyboardAnimationDuration, 0, kAnimationOptionCurveEaseInOut,
                              [view, end] { view->setFrame(end); }, done);
  } else {
    view_->setFrame(end);
    done(true);
  }
}

void Keyboard::hide(bool animated) {
  if (!visible_) return;
  visible_ = false;
  const unsigned gen = ++*generation_;
  // Taken from the current orientation, not from where a slide still under way has brought the
  // view.
  const Rect begin = shownFrame();
  const Rect end = begin.offsetBy(0, begin.size.height);
  postKeyboard(kKeyboardWillHideNotification, begin, end);
  std::weak_ptr<unsigned> token = generation_;
  auto window = window_;
  auto done = [token, gen, begin, end, window](bool) {
    auto g = token.lock();
    // A show() during the slide has moved the counter on; the window then stays visible and
    // registered for it.
    if (!g || *g != gen) return;
    window->setHidden(true);
    Application::sharedApplication().unregisterWindow(window.get());
    postKeyboard(kKeyboardDidHideNotification, begin, end);
  };
  if (animated) {
    auto view = view_;
    View::animateWithDuration(kKeyboardAnimationDuration, 0, kAnimationOptionCurveEaseInOut,
                              [view, end] { view->setFrame(end); }, done);
  } else {
    view_->setFrame(end);
    done(true);
  }
}

void Keyboard::hideIfNothingTypes(bool animated) {
  if (!visible_) return;
  // A responder that is not a view, a view outside any window and no responder at all count alike
  // as nothing typing.
  auto view = std::dynamic_pointer_cast<View>(Responder::currentFirstResponder());
  if (view && view->window()) return;
  hide(animated);
}

// A turn takes the keyboard down and brings it up again in the new
// orientation, and says so: the hide notifications at once, with the frame
// it had, and the show notifications with the new frame once the turn's
// layout has run (on the next pass of the main run loop), so that a page laid
// out afresh for the new size hears of the keyboard after that layout.
void Keyboard::orientationChanged() {
  if (!visible_ || !window_) return;
  // Moving the counter on also silences the "did" notification of a slide still running and the
  // timer of an earlier turn.
  const unsigned gen = ++*generation_;
  // Must be read before the view gets its new frame below, as the hide notifications report the
  // old one.
  const Rect was = view_->frame();
  postKeyboard(kKeyboardWillHideNotification, was, was.offsetBy(0, was.size.height));
  postKeyboard(kKeyboardDidHideNotification, was, was.offsetBy(0, was.size.height));
  window_->applyOrientation(Application::sharedApplication().statusBarOrientation());
  const Rect end = shownFrame();
  view_->setFrame(end);
  std::weak_ptr<unsigned> token = generation_;
  auto self = this;
  pf::core::RunLoop::main()->addTimer(pf::core::Timer::create(0, false, [token, gen, self](pf::core::Timer&) {
    auto g = token.lock();
    // The raw self pointer is used only after the counter could be locked, which shows that the
    // keyboard still exists.
    if (!g || *g != gen || !self->visible_) return;
    // A further turn since would have moved the generation on.
    const Rect shown = self->shownFrame();
    const Rect below = shown.offsetBy(0, shown.size.height);
    postKeyboard(kKeyboardWillShowNotification, below, shown);
    postKeyboard(kKeyboardDidShowNotification, below, shown);
  }));
}

}  // namespace pf::ui
