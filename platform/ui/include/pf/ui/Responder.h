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

  // Touch handling. The defaults pass the touches to the next responder.
  virtual void touchesBegan(const TouchSet& touches, const Event& event);
  virtual void touchesMoved(const TouchSet& touches, const Event& event);
  virtual void touchesEnded(const TouchSet& touches, const Event& event);
  virtual void touchesCancelled(const TouchSet& touches, const Event& event);

  // Remote-control events (play, pause, ...). The default passes them on.
  virtual void remoteControlReceived(const Event& event);
};

}  // namespace pf::ui
