/*
 * Builds the open music bar and keeps its buttons, progress line and hint text in step with the
 * player. A hint that fits is drawn by tipsView_ itself; a longer one is drawn by scrollTipsView_,
 * a copy inside it that a timer moves to the left. setPlayBarTips makes that choice from the
 * hint's present width, so layoutForOrientation has to come first when the orientation changes.
 * Scrolling begins with a delayed call to startScroll and goes on through scrollTick until a short
 * hint, the end of the song or stopTimer halts it. Button taps go to the actions handed in,
 * touches on the bar itself to the delegate.
 */
#include "music_ui/NRPanelView.h"

#include "music_ui/MusicUIProgressBar.h"
#include "pf/core/DelayedCall.h"
#include "pf/core/Timer.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/ImageCache.h"
#include "pf/gfx/Text.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"
#include "pf/ui/UiTypes.h"

using pf::gfx::Rect;

namespace {

// Child frames for one orientation, in the bar's coordinates. hint and progress have the same x
// and width, which keeps the line exactly under the text.
struct BarGeometry {
  Rect bar, button, hint, hintButton, progress, hide;
};

const BarGeometry& geometry(int orientation) {
  static const BarGeometry portrait{Rect(0, 0, 544, 51), Rect(6, 8, 38, 38),   Rect(47, 14, 130, 19),
                                    Rect(67, 14, 130, 19), Rect(47, 37, 130, 6), Rect(183, 8, 38, 38)};
  static const BarGeometry landscape{Rect(0, 0, 539, 51), Rect(18, 8, 38, 38),  Rect(67, 14, 358, 19),
                                     Rect(67, 14, 358, 19), Rect(67, 37, 358, 6), Rect(430, 8, 38, 38)};
  return pf::ui::isLandscape(orientation) ? landscape : portrait;
}

std::shared_ptr<pf::ui::Button> iconButton(const char* image) {
  auto b = pf::ui::Button::buttonWithType(pf::ui::ButtonType::Custom);
  auto picture = pf::gfx::imageNamed(image);
  // The same picture serves both states, so a press does not swap the image.
  b->setImage(picture, pf::ui::kControlStateNormal);
  b->setImage(picture, pf::ui::kControlStateHighlighted);
  return b;
}

}  // namespace

std::shared_ptr<NRPanelView> NRPanelView::create(const Rect& frame, int orientation) {
  auto bar = std::make_shared<NRPanelView>(frame);
  bar->build(orientation);
  return bar;
}

NRPanelView::NRPanelView(const Rect& frame) : pf::ui::View(frame) {}

void NRPanelView::build(int orientation) {
  setBackgroundColor(pf::gfx::Color::clear());
  setOpaque(false);
  playbarView_ = std::make_shared<pf::ui::View>();
  playbarView_->setBackgroundColor(pf::gfx::Color::clear());
  playbarBg_ = std::make_shared<pf::ui::ImageView>(pf::gfx::imageNamed("music_bar_open"));
  progressBar_ = std::make_shared<MusicUIProgressBar>(Rect());
  progressBar_->progressColor = pf::gfx::Color::rgba(162 / 255.0, 202 / 255.0, 146 / 255.0, 1);
  progressBar_->progressRemainingColor = pf::gfx::Color::rgba(0, 0, 0, 0.1);
  progressBar_->setMinValue(0);
  // Progress runs from 0 to 10, not to 1 or 100. scrollTick compares with the same 10 to detect
  // the end of the song, so the two must change together.
  progressBar_->setMaxValue(10);
  playButton_ = iconButton("music_bar_icon_play_open");
  pauseButton_ = iconButton("music_bar_icon_push_open");
  pauseButton_->setHidden(true);
  tipsView_ = std::make_shared<pf::ui::Label>();
  // The moving copy keeps the label's font from before its size is set.
  scrollTipsView_ = std::make_shared<pf::ui::Label>();
  scrollTipsView_->setFont(tipsView_->font());
  scrollTipsView_->setTextColor(pf::gfx::Color::white());
  scrollTipsView_->setBackgroundColor(pf::gfx::Color::clear());
  scrollTipsView_->setHidden(true);
  tipsView_->setTextColor(pf::gfx::Color::white());
  tipsView_->setBackgroundColor(pf::gfx::Color::clear());
  tipsView_->setFont(pf::gfx::Font::systemFont(16));
  tipsView_->setNumberOfLines(1);
  tipsView_->setTextAlignment(pf::gfx::TextAlignment::Center);
  tipsView_->setLineBreakMode(pf::gfx::LineBreakMode::TruncateTail);
  // The moving copy stays inside the hint (it would run over the buttons).
  tipsView_->setClipsToBounds(true);
  tipsView_->addSubview(scrollTipsView_);
  tipsButton_ = pf::ui::Button::buttonWithType(pf::ui::ButtonType::Custom);
  tipsButton_->setBackgroundColor(pf::gfx::Color::clear());
  hideButton_ = iconButton("music_bar_icon_close_open");
  albumImageView_ = std::make_shared<pf::ui::ImageView>(pf::gfx::imageNamed("music_bar_icon_logo_voririded.png"));
  // Listed back to front. The clear tipsButton_ lies over the hint to take its taps, and
  // hideButton_ follows it because in portrait the two overlap from x 183 to 197. The album
  // picture has the same frame as the play and pause buttons and comes last, to cover them.
  for (const std::shared_ptr<pf::ui::View>& v :
       std::initializer_list<std::shared_ptr<pf::ui::View>>{playbarBg_, progressBar_, playButton_, pauseButton_,
                                                           tipsView_, tipsButton_, hideButton_, albumImageView_})
    playbarView_->addSubview(v);
  addSubview(playbarView_);
  layoutForOrientation(orientation);
}

NRPanelView::~NRPanelView() {
  // The delayed start is filed under this address, so it is withdrawn before the address stops
  // being valid.
  pf::core::cancelPreviousPerformRequests(static_cast<const void*>(this));
  stopScrollTimer();
}

void NRPanelView::layoutForOrientation(int orientation) {
  const BarGeometry& g = geometry(orientation);
  playbarView_->setFrame(g.bar);
  playbarBg_->setFrame(g.bar);
  playButton_->setFrame(g.button);
  pauseButton_->setFrame(g.button);
  albumImageView_->setFrame(g.button);
  tipsView_->setFrame(g.hint);
  tipsButton_->setFrame(g.hintButton);
  progressBar_->setFrame(g.progress);
  hideButton_->setFrame(g.hide);
}

void NRPanelView::addPlayButtonTarget(Action action) {
  playButton_->addAction([action](pf::ui::Control&, const pf::ui::Event*) { action(); },
                         pf::ui::kControlEventTouchUpInside);
}
void NRPanelView::addPauseButtonTarget(Action action) {
  pauseButton_->addAction([action](pf::ui::Control&, const pf::ui::Event*) { action(); },
                          pf::ui::kControlEventTouchUpInside);
}
void NRPanelView::addHideButtonTarget(Action action) {
  hideButton_->addAction([action](pf::ui::Control&, const pf::ui::Event*) { action(); },
                         pf::ui::kControlEventTouchUpInside);
}
void NRPanelView::addPlayBarTispButtonTarget(Action action) {
  tipsButton_->addAction([action](pf::ui::Control&, const pf::ui::Event*) { action(); },
                         pf::ui::kControlEventTouchUpInside);
}

// Shows one of the two buttons, the one for the action still possible: pause while playing, play
// otherwise. It also ends the album state set by setAlbum.
void NRPanelView::setPlayOrPauseState(bool playing) {
  playButton_->setHidden(playing);
  pauseButton_->setHidden(!playing);
  albumImageView_->setHidden(true);
}

void NRPanelView::setAlbum() {
  albumImageView_->setHidden(false);
  playButton_->setHidden(true);
  pauseButton_->setHidden(true);
}

void NRPanelView::setProgress(double value) {
  // Kept beside the progress line because scrollTick reads it to notice the end of the song.
  curprogress_ = value;
  progressBar_->setCurrentValue(value);
}

// No value means no change: the earlier hint stays. Otherwise the text is measured in the moving
// copy's font and put back at x 0. Only a text strictly wider than the hint scrolls, so in
// portrait a width of 130 rests and 131 moves.
void NRPanelView::setPlayBarTips(const std::optional<std::string>& text) {
  if (!text) return;
  tips_ = text;
  // A start still pending for the previous hint must not fire for this one, which may be short
  // enough to rest.
  pf::core::cancelPreviousPerformRequests(static_cast<const void*>(this));
  scrollTipsView_->setText(*text);
  const pf::gfx::Size size = pf::gfx::sizeWithFont(*text, *scrollTipsView_->font());
  scrollTipsView_->setFrame(Rect(0, 0, size.width, size.height));
  if (size.width > tipsView_->frame().size.width) {
    scrollTipsView_->setHidden(false);
    // Emptied so that the text at rest does not show behind the moving copy.
    tipsView_->setText("");
    // Weak, so a waiting call does not prolong the view's life. shared_from_this needs the view to
    // be owned by a shared_ptr, as create arranges.
    std::weak_ptr<NRPanelView> weak = std::static_pointer_cast<NRPanelView>(shared_from_this());
    pf::core::performAfterDelay(
        static_cast<const void*>(this),
        [weak] {
          if (auto self = weak.lock()) self->startScroll();
        },
        kScrollStartDelay);
  } else {
    tipsView_->setText(*text);
    scrollTipsView_->setHidden(true);
    stopScrollTimer();
  }
}

void NRPanelView::startScroll() {
  // Ends a timer that is still running; two at once would move the text at double speed.
  stopScrollTimer();
  // A copy standing beyond the right edge of the hint would be invisible, so it starts again from
  // x 0.
  if (scrollTipsView_->frame().origin.x > tipsView_->frame().size.width) {
    const pf::gfx::Size s = scrollTipsView_->frame().size;
    scrollTipsView_->setFrame(Rect(0, 0, s.width, s.height));
  }
  scrollTipsView_->setTextColor(pf::gfx::Color::white());
  scrollTipsView_->setBackgroundColor(pf::gfx::Color::clear());
  std::weak_ptr<NRPanelView> weak = std::static_pointer_cast<NRPanelView>(shared_from_this());
  animationTimer_ = pf::core::Timer::scheduled(kScrollInterval, true, [weak](pf::core::Timer&) {
    if (auto self = weak.lock()) self->scrollTick();
  });
}

void NRPanelView::scrollTick() {
  auto& copy = *scrollTipsView_;
  if (curprogress_ >= 10) {
    // The song has ended: the hint shows the text at rest.
    tipsView_->setText(copy.text());
    // The copy goes back to x 0 while hidden, ready for a later start, and the return keeps this
    // tick from moving it again.
    const pf::gfx::Size size = pf::gfx::sizeWithFont(copy.text(), *copy.font());
    copy.setFrame(Rect(0, 0, size.width, size.height));
    copy.setHidden(true);
    stopScrollTimer();
    return;
  }
  Rect f = copy.frame();
  const double labelWidth = tipsView_->frame().size.width;
  // The copy has left on the left side and enters again from the right. With a text 200 wide in a
  // hint of 130, x falls from 0 to -200; the next tick sets it to 130 and the step below makes
  // that 129.
  if (f.origin.x + f.size.width <= 0) {
    f.origin.x = f.origin.x > labelWidth ? 0 : labelWidth;
    f.origin.y = 0;
    copy.setFrame(f);
  }
  // Read after the jump above, so the one-point step starts from the new place.
  pf::gfx::Point c = copy.center();
  c.x -= 1;
  copy.setCenter(c);
}

void NRPanelView::stopScrollTimer() {
  if (animationTimer_) animationTimer_->invalidate();
  // Reset as well as invalidated, because isScrolling judges by the pointer alone.
  animationTimer_.reset();
}

void NRPanelView::stopTimer() {
  // Without this, a stop during the start delay would be undone when the delayed call fires.
  pf::core::cancelPreviousPerformRequests(static_cast<const void*>(this));
  stopScrollTimer();
}

// Still false during the delay before a long hint starts to move.
bool NRPanelView::isScrolling() const { return animationTimer_ != nullptr; }

// Begin, end and cancel all arrive here, so one tap reaches the delegate twice, and it is not told
// which phase it was.
void NRPanelView::touched() {
  if (auto d = delegate_.lock()) d->onTouch();
}
void NRPanelView::touchesBegan(const pf::ui::TouchSet&, const pf::ui::Event&) { touched(); }
void NRPanelView::touchesEnded(const pf::ui::TouchSet&, const pf::ui::Event&) { touched(); }
void NRPanelView::touchesCancelled(const pf::ui::TouchSet&, const pf::ui::Event&) { touched(); }
