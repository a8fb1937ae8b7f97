#include "Focus.h"

#include <algorithm>
#include <vector>

#include "pf/ui/Application.h"
#include "pf/ui/Keyboard.h"
#include "pf/ui/Responder.h"
#include "pf/ui/TextField.h"
#include "pf/ui/TextView.h"
#include "pf/ui/View.h"
#include "pf/ui/Window.h"

namespace pf::ui {

namespace focus {

namespace {

struct ShownModal {
  const void* key;
  std::weak_ptr<View> root;
  std::weak_ptr<Responder> tookFrom;  // the input that had the focus under it
};

std::vector<ShownModal>& shownModals() {
  static std::vector<ShownModal> modals;
  return modals;
}

// The events being handled now (nested sends), and the input that gave up
// the focus during them.
int& eventDepth() {
  static int depth = 0;
  return depth;
}
std::weak_ptr<View>& resignedDuringEvent() {
  static std::weak_ptr<View> input;
  return input;
}

// A modal whose view is gone or out of any window covers nothing.
bool modalStillShown(const ShownModal& m) {
  auto root = m.root.lock();
  return root && root->window() && !root->window()->isHidden();
}

bool isTextInput(const Responder* r) {
  return dynamic_cast<const TextField*>(r) != nullptr || dynamic_cast<const TextView*>(r) != nullptr;
}

TextRange16 cursorOf(const Responder& r) {
  if (auto* field = dynamic_cast<const TextField*>(&r)) return field->selectedRange();
  if (auto* view = dynamic_cast<const TextView*>(&r)) return view->selectedRange();
  return {};
}

void putCursor(Responder& r, TextRange16 cursor) {
  if (auto* field = dynamic_cast<TextField*>(&r)) field->setSelectedRange(cursor);
  if (auto* view = dynamic_cast<TextView*>(&r)) view->setSelectedRange(cursor);
}

}  // namespace

bool isShownOnScreen(const View& view) {
  auto window = view.window();
  if (!window || window->isHidden()) return false;
  std::shared_ptr<const View> held;
  for (const View* v = &view; v; held = v->superview(), v = held.get()) {
    if (v->isHidden() || v->alpha() < 0.01) return false;
  }
  const pf::gfx::Rect inWindow = view.convertRectToView(view.bounds(), window.get());
  const pf::gfx::Rect area = window->bounds();
  return inWindow.maxX() > area.minX() && inWindow.minX() < area.maxX() && inWindow.maxY() > area.minY() &&
         inWindow.minY() < area.maxY();
}

void modalShown(const void* key, const std::shared_ptr<View>& root) {
  auto& modals = shownModals();
  for (auto& m : modals) {
    if (m.key != key) continue;
    m.root = root;
    return;
  }
  ShownModal modal{key, root, {}};
  auto current = Responder::currentFirstResponder();
  // No input has the focus, but one gave it up during the event that shows
  // the modal (the tap on a chooser's button): the modal took it from that one.
  if (!current || !isTextInput(current.get())) {
    auto resigned = resignedDuringEvent().lock();
    if (resigned && isShownOnScreen(*resigned)) current = resigned;
  }
  auto input = std::dynamic_pointer_cast<View>(current);
  const bool inside = input && root && (input.get() == root.get() || input->isDescendantOfView(root.get()));
  if (current && isTextInput(current.get()) && !inside) modal.tookFrom = current;
  modals.push_back(modal);
  if (auto taken = modal.tookFrom.lock(); taken && taken->isFirstResponder()) taken->resignFirstResponder();
}

void modalGone(const void* key) {
  auto& modals = shownModals();
  auto it = std::find_if(modals.begin(), modals.end(), [key](const ShownModal& m) { return m.key == key; });
  if (it == modals.end()) return;
  const ShownModal gone = *it;
  modals.erase(it);
  auto input = gone.tookFrom.lock();
  auto view = std::dynamic_pointer_cast<View>(input);
  if (!view || !isShownOnScreen(*view)) return;
  if (coveredByModal(*view)) {
    // Another modal came over it meanwhile (a menu's choice opened a
    // chooser): that one gives the focus back when it goes.
    for (auto m = modals.rbegin(); m != modals.rend(); ++m) {
      if (!modalStillShown(*m)) continue;
      if (m->tookFrom.expired()) m->tookFrom = gone.tookFrom;
      break;
    }
    return;
  }
  auto current = std::dynamic_pointer_cast<View>(Responder::currentFirstResponder());
  if (current && isShownOnScreen(*current)) return;
  // Its cursor as it is: where it was when the modal came, or where the page
  // put it meanwhile (after a chosen name it inserted).
  const TextRange16 cursor = cursorOf(*view);
  if (view->becomeFirstResponder()) putCursor(*view, cursor);
}

bool coveredByModal(const View& input) {
  auto& modals = shownModals();
  std::erase_if(modals, [](const ShownModal& m) { return m.root.expired(); });
  for (const auto& m : modals) {
    if (!modalStillShown(m)) continue;
    auto root = m.root.lock();
    if (&input != root.get() && !input.isDescendantOfView(root.get())) return true;
  }
  return false;
}

void forgetModals() {
  shownModals().clear();
  resignedDuringEvent().reset();
}

EventScope::EventScope() { ++eventDepth(); }

EventScope::~EventScope() {
  if (--eventDepth() == 0) resignedDuringEvent().reset();
}

void inputResigned(const std::shared_ptr<View>& input) {
  if (eventDepth() > 0) resignedDuringEvent() = input;
}

}  // namespace focus

std::shared_ptr<Responder> Responder::typingResponder() {
  if (!Application::sharedApplication().keyboard().isVisible()) return nullptr;
  auto current = currentFirstResponder();
  if (!focus::isTextInput(current.get())) return nullptr;
  auto view = std::dynamic_pointer_cast<View>(current);
  if (!view || !focus::isShownOnScreen(*view) || focus::coveredByModal(*view)) return nullptr;
  return current;
}

void Responder::resignUnseenFirstResponder() {
  auto view = std::dynamic_pointer_cast<View>(currentFirstResponder());
  if (!view || !focus::isTextInput(view.get()) || focus::isShownOnScreen(*view)) return;
  view->resignFirstResponder();
}

}  // namespace pf::ui
