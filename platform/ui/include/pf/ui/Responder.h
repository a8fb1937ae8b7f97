#pragma once
// The root of everything that handles events: views, windows, the
// application, its delegate and (later) view controllers. Unhandled touches
// and remote-control events travel along nextResponder().

#include <memory>
#include <vector>

#include "pf/core/Object.h"

namespace pf::ui {

class Event;
class Touch;
using TouchSet = std::vector<std::shared_ptr<Touch>>;

class Responder : public pf::core::Object {
 public:
  ~Responder() override;

  virtual std::shared_ptr<Responder> nextResponder() const { return nullptr; }

  // First responder: at most one responder of the application at a time.
  virtual bool canBecomeFirstResponder() const { return false; }
  // Fails when this responder cannot become first responder or the current
  // one refuses to resign.
  virtual bool becomeFirstResponder();
  virtual bool canResignFirstResponder() const { return true; }
  virtual bool resignFirstResponder();
  bool isFirstResponder() const;
  // The application's current first responder (null when none).
  static std::shared_ptr<Responder> currentFirstResponder();
  // The text input typed keys go to now: the first responder when the
  // keyboard is up and it is a text field or text view shown on screen (in a
  // window shown, neither it nor a view holding it hidden or faded out, some
  // of it inside the window) that no modal (an alert, an action sheet, a
  // popover) covers; null otherwise. An input on a page closing (slid out or
  // faded out) or closed never takes keys.
  static std::shared_ptr<Responder> typingResponder();
  // The first responder gives up the focus when it is a text input no longer
  // shown on screen: called at the end of each touch, so a page gives up its
  // focus (and the keyboard goes) at the tap that closes it.
  static void resignUnseenFirstResponder();

  // Touch handling. The defaults pass the touches to the next responder.
  virtual void touchesBegan(const TouchSet& touches, const Event& event);
  virtual void touchesMoved(const TouchSet& touches, const Event& event);
  virtual void touchesEnded(const TouchSet& touches, const Event& event);
  virtual void touchesCancelled(const TouchSet& touches, const Event& event);

  // Remote-control events (play, pause, ...). The default passes them on.
  virtual void remoteControlReceived(const Event& event);
};

}  // namespace pf::ui
