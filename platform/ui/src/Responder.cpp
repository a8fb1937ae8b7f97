// Responders and the application's first responder.
#include "pf/ui/Responder.h"

#include "pf/ui/Touch.h"

namespace pf::ui {

namespace {
// One slot shared by all responders. It is weak, so it keeps no responder alive, and one that has
// been destroyed reads as null without having resigned.
std::weak_ptr<Responder>& firstResponderSlot() {
  static std::weak_ptr<Responder> slot;
  return slot;
}
}  // namespace

Responder::~Responder() = default;

std::shared_ptr<Responder> Responder::currentFirstResponder() { return firstResponderSlot().lock(); }

bool Responder::isFirstResponder() const { return firstResponderSlot().lock().get() == this; }

bool Responder::becomeFirstResponder() {
  if (isFirstResponder()) return true;
  // Without a shared_ptr owner, shared_from_this() below would throw.
  if (!canBecomeFirstResponder() || weak_from_this().expired()) return false;
  if (auto current = currentFirstResponder()) {
    // The current holder resigns before the slot is overwritten; if it refuses, the slot stays as
    // it was.
    if (!current->resignFirstResponder()) return false;
    // A responder that refuses to let go stays first responder.
    if (current->isFirstResponder()) return false;
  }
  firstResponderSlot() = std::static_pointer_cast<Responder>(shared_from_this());
  return true;
}

bool Responder::resignFirstResponder() {
  if (!canResignFirstResponder()) return false;
  // Only the holder empties the slot. Any other responder that may resign also returns true, but
  // leaves the holder in place.
  if (isFirstResponder()) firstResponderSlot().reset();
  return true;
}

// This and the handlers below pass the event to the next responder, until an override handles it
// without calling the base or the chain ends, where it is dropped.
void Responder::touchesBegan(const TouchSet& touches, const Event& event) {
  if (auto n = nextResponder()) n->touchesBegan(touches, event);
}
void Responder::touchesMoved(const TouchSet& touches, const Event& event) {
  if (auto n = nextResponder()) n->touchesMoved(touches, event);
}
void Responder::touchesEnded(const TouchSet& touches, const Event& event) {
  if (auto n = nextResponder()) n->touchesEnded(touches, event);
}
void Responder::touchesCancelled(const TouchSet& touches, const Event& event) {
  if (auto n = nextResponder()) n->touchesCancelled(touches, event);
}
void Responder::remoteControlReceived(const Event& event) {
  if (auto n = nextResponder()) n->remoteControlReceived(event);
}

}  // namespace pf::ui

namespace pf::ui {
// The application's reset forgets the first responder.
void clearFirstResponderSlot() { firstResponderSlot().reset(); }
}  // namespace pf::ui
