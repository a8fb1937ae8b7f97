/*
 * Shows one shared tip board with a text and either a busy indicator or a result icon. Shows and
 * hides may be asked for on any thread: each takes a new generation number and posts a step to the
 * main thread, where a step with an outdated number does nothing. A show step fills in the
 * content, attaches the view to the keyboard's window or the application's, sizes and lays out the
 * board, and may schedule an automatic hide. Orientation and keyboard notifications place a
 * visible tip again.
 */
#include "app_shell/NRTipsView.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "pf/core/DelayedCall.h"
#include "pf/core/MainThread.h"
#include "pf/core/NotificationCenter.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/gfx/Text.h"
#include "pf/ui/ActivityIndicatorView.h"
#include "pf/ui/AlertView.h"
#include "pf/ui/Application.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Keyboard.h"
#include "pf/ui/Label.h"
#include "pf/ui/Layer.h"
#include "pf/ui/Window.h"

using pf::core::Dictionary;
using pf::core::Value;
using pf::gfx::Rect;

namespace {

// Guards sharedTipsViewSlot(); take it before touching the slot.
std::mutex& sharedTipsViewMutex() {
  static std::mutex m;
  return m;
}
std::shared_ptr<NRTipsView>& sharedTipsViewSlot() {
  static std::shared_ptr<NRTipsView> slot;
  return slot;
}

// The result points into the dictionary and is valid as long as that entry is. Null means the key
// is absent.
const Value* find(const Dictionary& d, const char* key) {
  auto it = d.find(key);
  return it == d.end() ? nullptr : &it->second;
}

// A missing or non-string value becomes an empty text, for which labelHeight() still reserves
// three lines.
std::string textOf(const Dictionary& d) {
  const Value* v = find(d, NRTipsView::kInfoKey);
  return v && v->string() ? *v->string() : std::string();
}

bool modalOf(const Dictionary& d) {
  const Value* v = find(d, NRTipsView::kModalKey);
  return v && v->toBool();
}

}  // namespace

std::shared_ptr<NRTipsView> NRTipsView::shareInstance() {
  std::lock_guard<std::mutex> guard(sharedTipsViewMutex());
  auto& slot = sharedTipsViewSlot();
  if (!slot) {
    slot = std::make_shared<NRTipsView>();
    // Kept out of the constructor because it calls shared_from_this(), which works only once a
    // shared_ptr owns the object.
    slot->initNRtips();
  }
  return slot;
}

void NRTipsView::releaseSharedInstance() {
  std::shared_ptr<NRTipsView> old;
  {
    std::lock_guard<std::mutex> guard(sharedTipsViewMutex());
    // The instance is taken out under the lock but taken down after it, so the teardown does not
    // hold up or re-enter shareInstance().
    old.swap(sharedTipsViewSlot());
  }
  if (old) {
    // Posted steps hold the view strongly and can outlive the slot; the new number keeps them from
    // putting the released tip back on screen.
    ++old->generation_;
    pf::core::cancelPreviousPerformRequests(std::static_pointer_cast<pf::core::Object>(old));
    old->removeFromSuperview();
  }
}

NRTipsView::NRTipsView() : pf::ui::View(Rect()) {}

NRTipsView::~NRTipsView() {
  // Removal goes by raw address, since shared_from_this() is not usable in a destructor.
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
}

void NRTipsView::initNRtips() {
  setBackgroundColor(pf::gfx::Color::clear());
  // The tip takes no touches until a show step calls setModal(true).
  setUserInteractionEnabled(false);

  boardView_ = std::make_shared<pf::ui::ImageView>(Rect(0, 0, kBoardSide, kBoardSide));
  boardView_->setBackgroundColor(pf::gfx::Color::clear());
  addSubview(boardView_);

  // The dark ground is a separate child so that its alpha applies to it and not to the text and
  // icon, which are its siblings.
  auto background = std::make_shared<pf::ui::View>(Rect(0, 0, kBoardSide, kBoardSide));
  background->setBackgroundColor(pf::gfx::Color::black());
  background->layer()->setCornerRadius(kBoardCornerRadius);
  background->setAlpha(kBoardAlpha);
  boardView_->addSubview(background);
  // It must stay the backmost child: placeBoard() finds it as the first subview when it resizes
  // the board.
  boardView_->sendSubviewToBack(background);

  labelInfo_ = std::make_shared<pf::ui::Label>(Rect(5, 0, kBoardSide - 10, 0));
  labelInfo_->setNumberOfLines(kLabelLines);
  labelInfo_->setTextAlignment(pf::gfx::TextAlignment::Center);
  labelInfo_->setTextColor(pf::gfx::Color::white());
  labelInfo_->setFont(pf::gfx::Font::systemFont(kLabelFontSize));
  labelInfo_->setShadowColor(pf::gfx::Color::black());
  labelInfo_->setShadowOffset({0, 1});
  labelInfo_->setBackgroundColor(pf::gfx::Color::clear());
  boardView_->addSubview(labelInfo_);

  imageView_ = std::make_shared<pf::ui::ImageView>(Rect());
  imageView_->setHidden(true);
  boardView_->addSubview(imageView_);

  // Not added to the board yet. Having the board as its superview is what headHeight() and
  // layoutBoardView() take as the sign of a busy tip.
  activityView_ = std::make_shared<pf::ui::ActivityIndicatorView>(pf::ui::ActivityIndicatorViewStyle::WhiteLarge);
  activityView_->setHidesWhenStopped(true);

  auto self = std::static_pointer_cast<NRTipsView>(shared_from_this());
  // The handlers capture a weak pointer, so they do not keep the view alive by themselves.
  std::weak_ptr<NRTipsView> weak = self;
  auto& center = pf::core::NotificationCenter::defaultCenter();
  center.addObserver(self, pf::ui::kApplicationWillChangeStatusBarOrientationNotification,
                     [weak](const pf::core::Notification& n) {
                       if (auto t = weak.lock()) t->appOrientation(n);
                     });
  center.addObserver(self, pf::ui::kKeyboardDidShowNotification, [weak](const pf::core::Notification& n) {
    if (auto t = weak.lock()) t->keyboardDidShown(n);
  });
  center.addObserver(self, pf::ui::kKeyboardDidHideNotification, [weak](const pf::core::Notification& n) {
    if (auto t = weak.lock()) t->keyboardDidHidden(n);
  });
}

// ---- show and hide, any thread ----------------------------------------------

void NRTipsView::postShow(void (NRTipsView::*step)(const Dictionary&), const std::string& text,
                          const double* duration, bool modal) {
  Dictionary args{{kInfoKey, Value(text)}, {kModalKey, Value(modal)}};
  // A null duration leaves the key out, which scheduleHide() can tell apart from a duration of
  // zero.
  if (duration) args.emplace(kDurationKey, Value(*duration));
  // The earlier tip's automatic hide must not take this one down. Delayed
  // calls live on the main run loop, so a caller on another thread cannot
  // cancel them from here: the generation voids them, and the main-thread
  // step cancels them for good.
  const unsigned generation = ++generation_;
  // Busy tips store 0 here; finish and failure tips store their own generation, marking that one
  // as a result.
  resultGeneration_.store(step == &NRTipsView::showTipsOnMainTread ? 0 : generation);
  auto self = std::static_pointer_cast<NRTipsView>(shared_from_this());
  if (pf::core::isMainThread()) pf::core::cancelPreviousPerformRequests(std::static_pointer_cast<pf::core::Object>(self));
  // The strong self keeps the view alive until the step has run, even if the shared slot is
  // emptied meanwhile.
  pf::core::performOnMainThread([self, step, args = std::move(args), generation] {
    if (self->generation_ != generation) {
      // A later show or hide was asked for; its own step follows.
      return;
    }
    pf::core::cancelPreviousPerformRequests(std::static_pointer_cast<pf::core::Object>(self));
    ((*self).*step)(args);
  });
}

void NRTipsView::showTips(const std::string& text, bool modal) {
  postShow(&NRTipsView::showTipsOnMainTread, text, nullptr, modal);
}

void NRTipsView::showTips(const std::string& text, double duration, bool modal) {
  postShow(&NRTipsView::showTipsOnMainTread, text, &duration, modal);
}

void NRTipsView::showFinishTips(const std::string& text, double duration, bool modal) {
  postShow(&NRTipsView::showFinishTipsOnMainThread, text, &duration, modal);
}

void NRTipsView::showFailedTips(const std::string& text, double duration, bool modal) {
  postShow(&NRTipsView::showFailedTipsOnMainTread, text, &duration, modal);
}

void NRTipsView::showLoadFailedTips(const std::string& text) {
  // A result already showing is kept in favour of this more general failure.
  if (showsResult()) return;
  // From generation 4, hide() takes 5 and the show below takes 6. If the hide step is still queued
  // by then, it finds 6 and leaves the new tip alone.
  hide();
  showFailedTips(text, 1.0, false);
}

void NRTipsView::hide() {
  // A hide takes a number as well, so a show step still waiting with an older one is dropped.
  const unsigned generation = ++generation_;
  auto self = std::static_pointer_cast<NRTipsView>(shared_from_this());
  if (pf::core::isMainThread()) pf::core::cancelPreviousPerformRequests(std::static_pointer_cast<pf::core::Object>(self));
  pf::core::performOnMainThread([self, generation] {
    if (self->generation_ != generation) return;  // a later show put a tip up
    pf::core::cancelPreviousPerformRequests(std::static_pointer_cast<pf::core::Object>(self));
    self->removeFromSuperview();
  });
}

// ---- main-thread steps -----------------------------------------------------

void NRTipsView::setModal(bool modal) { setUserInteractionEnabled(modal); }

void NRTipsView::showTipsOnMainTread(const Dictionary& args) {
  // Detached and added again below, which puts the indicator on top of the board's other children.
  activityView_->removeFromSuperview();
  setHidden(false);
  // Hides an icon left by an earlier result.
  imageView_->setHidden(true);
  setModal(modalOf(args));
  labelInfo_->setText(textOf(args));

  boardView_->addSubview(activityView_);
  activityView_->startAnimating();

  // Runs after text and indicator are set, because the board's height is worked out from both.
  updateSelfViewWindow();
  // Passing false means that without a duration the tip stays until a later show or hide.
  scheduleHide(args, false);
}

void NRTipsView::showFinishTipsOnMainThread(const Dictionary& args) { showResultOnMainThread(args, kSuccessIconName); }

void NRTipsView::showFailedTipsOnMainTread(const Dictionary& args) { showResultOnMainThread(args, kFailedIconName); }

void NRTipsView::showResultOnMainThread(const Dictionary& args, const char* iconName) {
  setHidden(false);
  activityView_->stopAnimating();
  // Detaching matters as well as stopping: while the indicator is on the board, the layout treats
  // the tip as busy and ignores the icon.
  activityView_->removeFromSuperview();
  setModal(modalOf(args));
  labelInfo_->setText(textOf(args));

  auto icon = pf::gfx::imageNamed(iconName);
  imageView_->setImage(icon);
  // A missing icon gives an empty frame, so the text is still shown and takes the whole board.
  imageView_->setFrame(Rect(0, 0, icon ? icon->size().width : 0, icon ? icon->size().height : 0));
  imageView_->setHidden(false);

  updateSelfViewWindow();
  scheduleHide(args, true);
}

void NRTipsView::scheduleHide(const Dictionary& args, bool always) {
  const Value* d = find(args, kDurationKey);
  // A busy tip without a duration gets no timer; a result without one goes on and gets the
  // default.
  if (!d && !always) return;
  double seconds = d ? d->toDouble() : 0;
  // Written as a negated comparison so that NaN, like zero and negative values, also falls back to
  // kDefaultDuration.
  if (!(seconds > 0)) seconds = kDefaultDuration;
  hideAfter(seconds, always);
}

// A result (a write not kept, a send that failed) whose time runs out while
// an alert covers it has not been read: it stays until the alert is
// answered, and then for its whole time again.
void NRTipsView::hideAfter(double seconds, bool result) {
  // Remembered at scheduling time: if another show or hide has happened when the timer fires, the
  // numbers differ and the newer tip is left alone.
  const unsigned generation = generation_;
  std::weak_ptr<NRTipsView> weak = std::static_pointer_cast<NRTipsView>(shared_from_this());
  pf::core::performAfterDelay(shared_from_this(),
                              [weak, generation, seconds, result] {
                                auto self = weak.lock();
                                if (!self || self->generation_ != generation) return;
                                // Busy tips skip this check and go away on time even under an
                                // alert.
                                if (result && pf::ui::AlertView::visibleAlert()) {
                                  self->waitForAlertsToGo(seconds);
                                  return;
                                }
                                self->hide();
                              },
                              seconds);
}

void NRTipsView::waitForAlertsToGo(double seconds) {
  const unsigned generation = generation_;
  std::weak_ptr<NRTipsView> weak = std::static_pointer_cast<NRTipsView>(shared_from_this());
  pf::core::performAfterDelay(shared_from_this(),
                              [weak, generation, seconds] {
                                auto self = weak.lock();
                                if (!self || self->generation_ != generation) return;
                                // Looks again after each kAlertLookInterval while an alert is up.
                                // A result meant for 1 second then gets a fresh full second
                                // through hideAfter(), which checks for alerts once more when it
                                // ends.
                                if (pf::ui::AlertView::visibleAlert())
                                  self->waitForAlertsToGo(seconds);
                                else
                                  self->hideAfter(seconds, true);
                              },
                              kAlertLookInterval);
}

// ---- placing ---------------------------------------------------------------

std::shared_ptr<pf::ui::Window> NRTipsView::getTextEffectsWindow() const {
  return pf::ui::Application::sharedApplication().keyboard().window();
}

std::shared_ptr<pf::ui::View> NRTipsView::getKeyboardView(const std::shared_ptr<pf::ui::Window>& window) const {
  auto view = pf::ui::Application::sharedApplication().keyboard().keyboardView();
  // The keyboard view counts only while it sits inside the given window, so a window without it
  // does not attract the tip.
  if (!window || !view || !view->isDescendantOfView(window.get())) return nullptr;
  return view;
}

bool NRTipsView::isTextEffectsWindow(const pf::ui::View* window) const {
  auto keyboardWindow = getTextEffectsWindow();
  return window && keyboardWindow && keyboardWindow.get() == window;
}

void NRTipsView::updateSelfViewWindow() {
  // Detached first, so that if no host is found the tip is off screen and not left in an old
  // window.
  removeFromSuperview();
  auto& app = pf::ui::Application::sharedApplication();
  auto keyboardWindow = getTextEffectsWindow();
  std::shared_ptr<pf::ui::View> host;
  // With the keyboard up, the tip goes into the keyboard's own window; otherwise into the
  // delegate's window or, failing that, the key window.
  if (keyboardWindow && getKeyboardView(keyboardWindow)) {
    host = keyboardWindow;
  } else {
    auto delegate = app.delegate();
    host = delegate ? delegate->window() : nullptr;
    if (!host) host = app.keyWindow();  // hosts without a delegate window
  }
  if (!host) return;
  // Must come before updateSelfViewFrame(), which takes its size from the superview and returns at
  // once without one.
  host->addSubview(std::static_pointer_cast<pf::ui::View>(shared_from_this()));
  updateSelfViewFrame(app.statusBarOrientation());
  // updateSelfViewFrame() sizes the board and its ground; this call also places the indicator or
  // icon and the label.
  layoutBoardView();
}

void NRTipsView::updateSelfViewFrame(int orientation) {
  auto parent = superview();
  if (!parent) return;
  // A range check on the enum's order; values outside it count as unknown and do not reshape the
  // frame.
  const bool known = orientation >= pf::ui::kOrientationPortrait && orientation <= pf::ui::kOrientationLandscapeLeft;
  const pf::gfx::Size size = parent->frame().size;
  if (known) {
    // The frame takes the shape of the orientation: a host still laid out for
    // the previous one (the will-change notification comes before windows
    // turn) is covered as it will be.
    const double longSide = std::max(size.width, size.height);
    // A host still 768 by 1024 when landscape is announced gives long 1024 and short 768, so the
    // tip becomes 1024 by 768.
    const double shortSide = std::min(size.width, size.height);
    const bool landscape = pf::ui::isLandscape(orientation);
    setFrame(Rect(0, 0, landscape ? longSide : shortSide, landscape ? shortSide : longSide));
  } else if (!isTextEffectsWindow(parent.get())) {
    // For an unknown orientation the host's size is copied as it is, except in the keyboard's
    // window, where the previous frame is kept.
    setFrame(Rect(0, 0, size.width, size.height));
  }
  placeBoard(boardHeight());
  // Windows here are laid out in the coordinates of the current orientation,
  // so an upright board needs no turn in either host.
  if (known) boardView_->setTransform(pf::gfx::AffineTransform::identity());
}

// The label's height: three lines, or as many as the whole text needs.
double NRTipsView::labelHeight() const {
  const auto font = labelInfo_->font();
  const double three = kLabelLines * font->lineHeight();
  const std::string& text = labelInfo_->text();
  // Keeps the height of a tip without text equal to that of a short one.
  if (text.empty()) return three;
  // Measured at the label's real width, the board less 5 on either side, with 1e6 as a practically
  // unlimited height.
  const double needed =
      pf::gfx::sizeWithFont(text, *font, {kBoardSide - 10, 1e6}, pf::gfx::LineBreakMode::WordWrap).height;
  // With a line height of 20, two lines still get 60, while five lines get 100. Rounding up avoids
  // cutting off the last line.
  return std::max(three, std::ceil(needed));
}

// The part above the label: the busy indicator and its gap, or the icon.
double NRTipsView::headHeight() const {
  // The 10 is the gap that layoutBoardView() leaves below the indicator; both must change together
  // or the board height will not fit its content.
  if (activityView_->superview() == boardView_) return activityView_->frame().size.height + 10;
  if (!imageView_->isHidden()) return imageView_->frame().size.height;
  return 0;
}

// A square board, taller where the text needs more than its three lines.
double NRTipsView::boardHeight() const {
  // The side length is the minimum. A 40 high indicator and a 100 high label need 50 + 100 plus
  // two margins, and the board grows once that exceeds kBoardSide.
  return std::max(kBoardSide, headHeight() + labelHeight() + 2 * kBoardMargin);
}

void NRTipsView::placeBoard(double height) {
  const Rect bounds = this->bounds();
  // The width is fixed and only the height varies; the board is centred in this view, so it grows
  // equally up and down.
  boardView_->setFrame(Rect((bounds.size.width - kBoardSide) / 2, (bounds.size.height - height) / 2,
                            kBoardSide, height));
  if (!boardView_->subviews().empty()) {
    // The dark ground under everything.
    boardView_->subviews().front()->setFrame(Rect(0, 0, kBoardSide, height));
  }
}

void NRTipsView::layoutBoardView() {
  const double board = boardHeight();
  placeBoard(board);
  // Uses the same labelHeight() that went into the board's height, so label and board agree.
  const double lines = labelHeight();
  // Zero lifts the line limit from initNRtips(), so that a text longer than kLabelLines is shown
  // whole.
  labelInfo_->setNumberOfLines(0);
  if (activityView_->superview() == boardView_) {
    const pf::gfx::Size s = activityView_->frame().size;
    const double x = std::trunc((kBoardSide - s.width) / 2);
    const double y = std::trunc((board - (lines + s.height + 10)) / 2);
    activityView_->setFrame(Rect(x, y, s.width, s.height));
    labelInfo_->setFrame(Rect(5, std::trunc(y + s.height + 10), kBoardSide - 10, lines));
  } else if (!imageView_->isHidden()) {
    const pf::gfx::Size s = imageView_->frame().size;
    const double x = std::trunc((kBoardSide - s.width) / 2);
    const double y = std::trunc((board - (lines + s.height)) / 2);
    imageView_->setFrame(Rect(x, y, s.width, s.height));
    labelInfo_->setFrame(Rect(5, std::trunc(y + s.height), kBoardSide - 10, lines));
  }
}

// ---- notifications ---------------------------------------------------------

void NRTipsView::appOrientation(const pf::core::Notification& n) {
  // A tip that is off screen needs no update, because the next show reads the orientation afresh.
  if (!superview() || n.name != pf::ui::kApplicationWillChangeStatusBarOrientationNotification) return;
  const Dictionary* info = n.userInfo.dictionary();
  if (!info) return;
  const Value* o = find(*info, pf::ui::kApplicationStatusBarOrientationUserInfoKey);
  if (!o) return;
  // The orientation is taken from the notification, since this one is sent before the change takes
  // effect.
  updateSelfViewFrame(static_cast<int>(o->toInt64()));
  layoutBoardView();
}

void NRTipsView::keyboardDidShown(const pf::core::Notification&) {
  // Chooses the host again, so a visible tip can move into the keyboard's window. The superview
  // check keeps a hidden tip from being put on screen.
  if (superview()) updateSelfViewWindow();
}

void NRTipsView::keyboardDidHidden(const pf::core::Notification&) {
  // Lets the tip go back to the application's window once the keyboard view has left its own; the
  // hide timer and generation are not touched.
  if (superview()) updateSelfViewWindow();
}
