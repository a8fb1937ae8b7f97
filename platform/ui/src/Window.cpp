// Windows: the root of a view tree, touch delivery and orientation.
#include "pf/ui/Window.h"

#include "Focus.h"
#include "GestureInternal.h"
#include "pf/ui/Application.h"
#include "pf/ui/Responder.h"
#include "pf/ui/Touch.h"

namespace pf::ui {

// Without a frame of its own the window takes the whole screen as the current status bar
// orientation turns it; setRootView sizes its view by applicationFrame instead.
Window::Window() : Window(Application::screenBounds(Application::sharedApplication().statusBarOrientation())) {}

Window::Window(const pf::gfx::Rect& frame) : View(frame), dispatcher_(std::make_unique<EventDispatcher>(*this)) {}

Window::~Window() = default;

void Window::makeKeyAndVisible() {
  setHidden(false);
  // shared_from_this needs a shared_ptr that already owns the window, so this can't be called from
  // a constructor or on a window living on the stack.
  auto self = std::static_pointer_cast<Window>(shared_from_this());
  Application::sharedApplication().registerWindow(self);
  Application::sharedApplication().setKeyWindow(self);
}

void Window::makeKeyWindow() {
  auto self = std::static_pointer_cast<Window>(shared_from_this());
  Application::sharedApplication().setKeyWindow(self);
}

bool Window::isKeyWindow() const { return Application::sharedApplication().keyWindow().get() == this; }

void Window::setRootView(std::shared_ptr<View> view) {
  if (rootView_ == view) return;
  // An old root view that has since moved under another parent is left there; it is detached just
  // when it still sits in this window.
  if (rootView_ && rootView_->superview().get() == this) rootView_->removeFromSuperview();
  rootView_ = std::move(view);
  if (!rootView_) return;
  rootView_->setFrame(Application::applicationFrame(Application::sharedApplication().statusBarOrientation()));
  // Index 0 puts the root view beneath subviews added directly to the window.
  insertSubviewAt(rootView_, 0);
}

void Window::applyOrientation(int orientation) {
  setFrame(Application::screenBounds(orientation));
  if (rootView_) rootView_->setFrame(Application::applicationFrame(orientation));
}

void Window::sendEvent(const Event& event) {
  if (event.type() != EventType::Touches) return;
  // Lives to the end of the function, so it spans both the dispatch and the focus check after it.
  focus::EventScope handling;
  dispatcher_->dispatch(event);
  // A tap that closed the page holding the focus takes the focus with it.
  bool ended = false;
  for (const auto& t : event.allTouches())
    ended = ended || t->phase() == TouchPhase::Ended || t->phase() == TouchPhase::Cancelled;
  if (ended) Responder::resignUnseenFirstResponder();
}

EventDispatcher& Window::dispatcher() { return *dispatcher_; }

std::shared_ptr<Responder> Window::nextResponder() const { return Application::shared(); }

}  // namespace pf::ui
