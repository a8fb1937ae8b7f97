// The editor's panel motion: drop-in and lift-out, placement above the
// system or emoticon keyboard, the switch between the two, and rotation.
#include <algorithm>

#include "compose/NRFaceKeyBoard.h"
#include "compose/NRLocationButton.h"
#include "compose/NRLocationControlView.h"
#include "compose/NREditViewController.h"
#include "app_shell_ui/NRBaseUIViewController.h"
#include "pf/core/NotificationCenter.h"
#include "pf/core/Value.h"
#include "pf/ui/Application.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Keyboard.h"
#include "pf/ui/TextView.h"

using pf::gfx::Rect;

// The panel drops 100 points into its place while it fades in. The resting frame is read after the
// keyboard call, so a move which that call makes before it returns is part of the place the panel
// lands in.
void NREditViewController::viewWillAppear(bool animated) {
  pf::ui::ViewController::viewWillAppear(animated);
  if (!editView_) return;
  // The text view can become first responder only once the editor's view is
  // in a window, which it is by now.
  if (!faceBorad_ && !editView_->isKeyboardAvailable()) {
    auto text = editView_->getTextViewOfEditContent();
    // Read before the keyboard is shown and set again after it, so the caret or selected range
    // ends where it was, whatever showKeyboard does to it.
    const auto selection = text->selectedRange();
    editView_->showKeyboard();
    text->setSelectedRange(selection);
  }
  const Rect place = editView_->frame();
  editView_->setFrame(place.offsetBy(0, -100));
  editView_->setAlpha(0);
  std::weak_ptr<NREditView> panel = editView_;
  pf::ui::View::animateWithDuration(kDropIn, [panel, place] {
    if (auto p = panel.lock()) {
      p->setFrame(place);
      p->setAlpha(1);
    }
  });
}

// The panel rises 100 points and fades, and close() runs only in the completion, once the motion
// is over. Both blocks hold the controller weakly: if it is gone by then, they do nothing.
void NREditViewController::doCloseAnimation() {
  if (!editView_) return;
  editView_->toolBarView()->editControlView()->cutlineView()->setHidden(true);
  editView_->setAlpha(1);
  std::weak_ptr<NREditViewController> weak = self();
  pf::ui::View::animateWithDuration(
      kLiftOut,
      [weak] {
        if (auto s = weak.lock()) {
          s->editView_->setFrame(s->editView_->frame().offsetBy(0, -100));
          s->editView_->setAlpha(0);
        }
      },
      [weak](bool) {
        if (auto s = weak.lock()) s->close();  // closeAnimation:
      });
}

// The end frame arrives as a string. When it is absent or cannot be parsed, nothing changes and
// the face board stays up; a missing duration alone falls back to the platform constant. The
// popover is presented again after the panel has been given its new place, because the button it
// points at moves with the panel.
void NREditViewController::keyboardWillShow(const pf::core::Notification& n) {
  const auto* info = n.userInfo.dictionary();
  if (!info || !editView_) return;
  pf::gfx::Rect end;
  auto frame = info->find(pf::ui::kKeyboardFrameEndUserInfoKey);
  if (frame == info->end() || !frame->second.string() || !pf::ui::rectFromString(*frame->second.string(), &end)) return;
  double duration = pf::ui::kKeyboardAnimationDuration;
  if (auto d = info->find(pf::ui::kKeyboardAnimationDurationUserInfoKey); d != info->end()) duration = d->second.toDouble();
  // The platform gives the keyboard's frame in the current orientation's
  // coordinates, so its height is the keyboard's height in both orientations.
  resetEditViewForKeyboard(end.size.height, duration);
  hideFaceboard();
  relayoutPoppver();
  // Type 0 goes with the system keyboard and type 1 with the face board, which
  // showFaceboardWithAnimation sets.
  editView_->toolBarView()->setJokeButtonType(0);
}

// Rests the panel 23 points above a keyboard of the given height, which may be the system keyboard
// or the face board. In portrait, on a screen 1024 high with a keyboard of 264 and a panel of 300,
// y becomes 1024 - 264 - 300 - 23 = 437.
void NREditViewController::resetEditViewForKeyboard(double keyboardHeight, double duration) {
  if (!editView_) return;
  const auto screen = screenSize();
  const int o = orientation();
  const bool landscape = o == 3 || o == 4;
  std::weak_ptr<NREditView> panel = editView_;
  pf::ui::View::animateWithDuration(duration, [panel, screen, landscape, keyboardHeight] {
    auto p = panel.lock();
    if (!p) return;
    Rect f = p->frame();
    if (landscape) {
      // screenSize() is not turned with the device, so in landscape its width is the height on
      // show. A tall panel would go past the top: 768 - 352 - 400 - 23 gives -7, which the clamp
      // makes 0.
      f.origin.y = std::max(0.0, screen.width - keyboardHeight - f.size.height - 20 - 3);
      f.origin.x = kPanelXLandscape;
    } else {
      f.origin.y = screen.height - keyboardHeight - f.size.height - 20 - 3;
    }
    p->setFrame(f);
  });
}

// Slides the face board up from the bottom edge and moves the panel above it in the same time. A
// board that is already there is put back at the start frame and slides again. editView_ must
// exist, since the tool bar is reached through it at the end.
void NREditViewController::showFaceboardWithAnimation() {
  const auto screen = screenSize();
  const int o = orientation();
  Rect start;
  Rect end;
  if (o == 3 || o == 4) {
    start = Rect(0, screen.width - 20, screen.height, kFaceLandscapeHeight);
    end = start;
    end.origin.y = screen.width - kFaceLandscapeHeight - 20;
  } else {
    start = Rect(0, screen.height, 768, kFacePortraitHeight);
    end = Rect(0, view()->frame().size.height - kFacePortraitHeight, 768, kFacePortraitHeight);
  }
  if (!faceBorad_)
    faceBorad_ = NRFaceKeyBoard::initWithFrame(start, o);
  else
    faceBorad_->setFrame(start);
  if (view()->superview()) view()->addSubview(faceBorad_);
  std::weak_ptr<NRFaceKeyBoard> board = faceBorad_;
  pf::ui::View::animateWithDuration(kFaceSlide, [board, end] {
    if (auto b = board.lock()) b->setFrame(end);
  });
  // The start and end frames have the same height, so the board's height is right here however far
  // its slide has come.
  resetEditViewForKeyboard(faceBorad_->frame().size.height, kFaceSlide);
  editView_->toolBarView()->setJokeButtonType(1);
}

// Dropping the pointer matters as much as removing the view: a non-null faceBorad_ is how the
// other methods tell that the face board is up.
void NREditViewController::hideFaceboard() {
  if (!faceBorad_) return;
  faceBorad_->removeFromSuperview();
  faceBorad_.reset();
}

void NREditViewController::hideFaceboardAndKeyboard() {
  if (faceBorad_) hideFaceboard();
  if (editView_ && editView_->isKeyboardAvailable()) editView_->hideKeyboard();
}

// The choice is noted before anything is hidden, because hideFaceboard clears the pointer it is
// read from. With neither keyboard up, kSystem is noted, so the system keyboard is the one that
// comes back.
void NREditViewController::takeKeyboardForChooser() {
  keyboardBeforeChooser_ = faceBorad_ ? KeyboardBeforeChooser::kFace : KeyboardBeforeChooser::kSystem;
  hideFaceboardAndKeyboard();
}

// Counterpart of takeKeyboardForChooser. The system keyboard is hidden before the face board
// slides in, so that the two are not up together. The noted choice is kept, so a second call leads
// to the same keyboard.
void NREditViewController::giveKeyboardBackAfterChooser() {
  if (!editView_) return;
  if (keyboardBeforeChooser_ == KeyboardBeforeChooser::kFace) {
    if (editView_->isKeyboardAvailable()) editView_->hideKeyboard();
    if (!faceBorad_) showFaceboardWithAnimation();
    return;
  }
  if (!editView_->isKeyboardAvailable()) editView_->showKeyboard();
}

// Only the size changes. The origin stays, so a panel that grows does so downwards, towards the
// keyboard.
void NREditViewController::updateEditViewSize() {
  if (!editView_) return;
  const Rect f = editView_->frame();
  editView_->setFrame(Rect(f.origin.x, f.origin.y, NREditView::kWidth, panelHeight()));
}

void NREditViewController::relayoutPoppver() {
  if (!popover_ || !popover_->isPopoverVisible() || !editView_) return;
  // Presented again from the button that opened it, where it now is.
  auto anchor = popoverAnchor_.lock();
  if (!anchor) return;
  auto holder = anchor->superview();
  // A view's frame is in its superview's coordinates, so the superview has to be the view passed
  // along with it.
  popover_->presentPopoverFromRect(anchor->frame(), holder ? holder : anchor, popoverArrow_, true);
}

// Lays everything out for o, the orientation being turned to. The panel first gets a fixed place
// for that orientation, which is then overridden if the face board is up.
void NREditViewController::willRotateToInterfaceOrientation(int o, double) {
  if (!editView_) return;
  const auto screen = screenSize();
  const bool landscape = o == 3 || o == 4;
  view()->setFrame(NRBaseUIViewController::fullAreaForOrientation(o));
  const Rect f = editView_->frame();
  editView_->setFrame(landscape ? Rect(162, 36, f.size.width, f.size.height) : Rect(34, 399, f.size.width, f.size.height));
  bgView_->setFrame(landscape ? Rect(0, 0, screen.height, screen.width) : Rect(0, 0, screen.width, screen.height));
  if (faceBorad_) {
    // The board picks its page pictures and page width when it is built, so it is built anew for
    // the new orientation. The page number is read before the old board goes, so the user stays on
    // the same page.
    const std::int32_t page = faceBorad_->getPageNumber();
    faceBorad_->removeFromSuperview();
    const Rect frame = landscape ? Rect(0, screen.width - kFaceLandscapeHeight - 20, screen.height, kFaceLandscapeHeight)
                                 : Rect(0, screen.height - kFacePortraitHeight - 20, 768, kFacePortraitHeight);
    faceBorad_ = NRFaceKeyBoard::initWithFrame(frame, o);
    faceBorad_->setPageNumber(page);
    view()->addSubview(faceBorad_);
    // Placed above the new keyboard at once.
    const double h = faceBorad_->frame().size.height;
    Rect p = editView_->frame();
    // The same sum as in resetEditViewForKeyboard (20 + 3 = 23), but set without an animation.
    p.origin.y = landscape ? std::max(0.0, screen.width - h - p.size.height - 23) : screen.height - h - p.size.height - 23;
    if (landscape) p.origin.x = kPanelXLandscape;
    editView_->setFrame(p);
  }
  if (preview_) preview_->setFrame(previewFrame(type_, o));
  relayoutPoppver();
  // The rebuilt face board has not been through setEditEvent, so a locked editor is locked again
  // to include it.
  if (isLock_) setEditEvent(false);
}

// A question still open after the turn is asked again, so that it points at its button's new
// place. openSheet takes the old sheet down itself.
void NREditViewController::didRotateFromInterfaceOrientation(int) {
  if (actionSheet_ && actionSheetTag_ != 0) {
    const long tag = actionSheetTag_;
    openSheet(tag, tag != kSheetOverLimit);
  }
}
