/*
 * Shows the state of locating beside a switch button: a spinner while busy, the place name once
 * found, or an error text that fades away by itself. setGuageHide(false), setLocationName and
 * setErrorInfo each show their own part and hide the other two. They also raise a shared
 * generation number, which retires the timed hiding of an earlier error. Taps on the name and on
 * the switch go to the delegate through buttonTapped.
 */
#include "compose/NRLocationControlView.h"

#include <algorithm>
#include <cmath>

#include "ComposeSupport.h"
#include "compose/NRLocationButton.h"
#include "pf/core/Timer.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Text.h"
#include "pf/ui/ActivityIndicatorView.h"
#include "pf/ui/Label.h"
#include "pf/ui/Layer.h"

using pf::gfx::Rect;

// Only the origin of the frame is used; the size is fixed at kWidth by kHeight. build runs after
// make_shared because it calls self(), and shared_from_this does not work inside the constructor.
std::shared_ptr<NRLocationControlView> NRLocationControlView::initWithFrame(const Rect& frame) {
  auto view = std::make_shared<NRLocationControlView>(Rect(frame.origin.x, frame.origin.y, kWidth, kHeight));
  view->build();
  return view;
}

NRLocationControlView::NRLocationControlView(const Rect& frame) : pf::ui::View(frame) {}
NRLocationControlView::~NRLocationControlView() = default;

std::shared_ptr<NRLocationControlView> NRLocationControlView::self() {
  return std::static_pointer_cast<NRLocationControlView>(shared_from_this());
}

void NRLocationControlView::build() {
  // Centres the 30 point row, rounded down to a whole point.
  const double rowY = std::floor((kHeight - 30) * 0.5);
  nameButton_ = NRLocationButton::button();
  nameButton_->setFrame(Rect(0, rowY, 0, 30));
  nameButton_->titleLabel()->setFont(pf::gfx::Font::systemFont(16));
  nameButton_->titleLabel()->setLineBreakMode(pf::gfx::LineBreakMode::TruncateMiddle);
  nameButton_->setTitleColor(compose::rgb(kNameColour), pf::ui::kControlStateNormal);
  nameButton_->setTitleColor(compose::rgb(kNameColour), pf::ui::kControlStateHighlighted);
  nameButton_->setBackgroundImage(compose::stretchable("t_pelto_write_btn_lbs_default.png", 20, 0),
                                  pf::ui::kControlStateNormal);
  nameButton_->setBackgroundImage(compose::stretchable("t_pelto_write_btn_lbs_pressed.png", 20, 0),
                                  pf::ui::kControlStateHighlighted);
  nameButton_->layer()->setCornerRadius(3);
  nameButton_->setHidden(true);
  addSubview(nameButton_);

  const auto switchSize = compose::imageSize("post_location_default.png");
  errorInfoLabel_ = std::make_shared<pf::ui::Label>(Rect(0, rowY, 210 - switchSize.width, 30));
  errorInfoLabel_->setFont(pf::gfx::Font::systemFont(16));
  errorInfoLabel_->setTextColor(compose::rgb(kErrorColour));
  errorInfoLabel_->setBackgroundColor(pf::gfx::Color::clear());
  errorInfoLabel_->setTextAlignment(pf::gfx::TextAlignment::Right);
  errorInfoLabel_->setHidden(true);
  addSubview(errorInfoLabel_);

  locationButton_ = pf::ui::Button::buttonWithType(pf::ui::ButtonType::Custom);
  locationButton_->setFrame(
      Rect(170, std::floor((kHeight - switchSize.height) * 0.5), switchSize.width, switchSize.height));
  addSubview(locationButton_);
  setLocationButtonType(1);

  guageView_ = std::make_shared<pf::ui::ActivityIndicatorView>(pf::ui::ActivityIndicatorViewStyle::Gray);
  const auto g = guageView_->frame().size;
  // The spinner ends 2 points left of the switch, so the switch has to be placed before this.
  guageView_->setFrame(Rect(locationButton_->frame().origin.x - 2 - g.width, (kHeight - g.height) / 2, g.width, g.height));
  // Stopping must not change visibility by itself: setHidden alone decides it, and isGauageHide
  // reads that flag.
  guageView_->setHidesWhenStopped(false);
  guageView_->setHidden(true);
  addSubview(guageView_);

  // The view owns the buttons and the buttons own these actions, so strong pointers here would
  // form a cycle and keep all of them alive.
  std::weak_ptr<NRLocationControlView> weak = self();
  for (auto button : {locationButton_, std::static_pointer_cast<pf::ui::Button>(nameButton_)}) {
    std::weak_ptr<pf::ui::Button> weakButton = button;
    button->addTarget(
        weak,
        [weak, weakButton](pf::ui::Control&, const pf::ui::Event*) {
          auto s = weak.lock();
          auto b = weakButton.lock();
          if (s && b) s->buttonTapped(b);
        },
        pf::ui::kControlEventTouchUpInside);
  }
}

void NRLocationControlView::buttonTapped(const std::shared_ptr<pf::ui::Button>& button) {
  if (auto d = delegate_.lock()) d->buttonClicked(button);
}

// Type 1 picks the plain pictures and any other value the "keep" pair; the value is stored as
// given.
void NRLocationControlView::setLocationButtonType(std::int32_t type) {
  const bool plain = type == 1;
  locationButton_->setBackgroundImage(compose::image(plain ? "post_location_default.png" : "post_location_keep_default.png"),
                                      pf::ui::kControlStateNormal);
  locationButton_->setBackgroundImage(compose::image(plain ? "post_location_pressed.png" : "post_location_keep_pressed.png"),
                                      pf::ui::kControlStateHighlighted);
  locationButtonType_ = type;
}

// Stops no timer. Pending error callbacks compare the number they captured with this one and give
// up when they differ: an error shown at 5 no longer hides itself after setLocationName has raised
// the number to 6.
void NRLocationControlView::cancelDelayed() { ++errorGeneration_; }

void NRLocationControlView::setLocationName(const std::string& name) {
  cancelDelayed();
  const double measured = pf::gfx::sizeWithFont(name, *nameButton_->titleLabel()->font()).width;
  // Caps long names at kNameMaxWidth; the label then shortens them in the middle.
  const double width = std::floor(std::min(measured, kNameMaxWidth));
  nameButton_->setTitleTextWidth(static_cast<std::int32_t>(width));
  const Rect f = nameButton_->frame();
  const double switchWidth = locationButton_->frame().size.width;
  // The right edge stays put at the view's width less the switch and 10 points, so longer names
  // grow to the left. The extra 46 are the 14 before the title in NRLocationButton and 32 after
  // it: a name measuring 80.6 gets an 80 point title in a 126 point button.
  nameButton_->setFrame(Rect(bounds().size.width - switchWidth - 10 - width - 46, f.origin.y, width + 46, f.size.height));
  nameButton_->setHidden(false);
  nameButton_->setTitle(name, pf::ui::kControlStateNormal);
  nameButton_->setTitle(name, pf::ui::kControlStateHighlighted);
  errorInfoLabel_->setHidden(true);
  guageView_->setHidden(true);
  guageView_->stopAnimating();
  // Starts transparent so that the animation below has something to fade in from.
  nameButton_->setAlpha(0);
  std::weak_ptr<NRLocationButton> button = nameButton_;
  pf::ui::View::animateWithDuration(kFade, [button] {
    if (auto b = button.lock()) b->setAlpha(1);
  });
}

void NRLocationControlView::hideLocationName() {
  std::weak_ptr<NRLocationButton> button = nameButton_;
  pf::ui::View::animateWithDuration(
      kFade,
      [button] {
        if (auto b = button.lock()) b->setAlpha(0);
      },
      [button](bool) {
        if (auto b = button.lock()) {
          b->setHidden(true);
          // Restored once the button is hidden, so that unhiding it later doesn't show a
          // transparent button.
          b->setAlpha(1);
        }
      });
}

// Showing the spinner hides the name and the error; hiding it brings neither back.
void NRLocationControlView::setGuageHide(bool hide) {
  cancelDelayed();
  if (hide) {
    guageView_->setHidden(true);
    guageView_->stopAnimating();
  } else {
    guageView_->setHidden(false);
    guageView_->startAnimating();
    nameButton_->setHidden(true);
    errorInfoLabel_->setHidden(true);
  }
}

bool NRLocationControlView::isGauageHide() const { return guageView_->isHidden(); }

void NRLocationControlView::setErrorInfo(const std::string& text) {
  cancelDelayed();
  errorInfoLabel_->setText(text);
  errorInfoLabel_->setHidden(false);
  guageView_->setHidden(true);
  guageView_->stopAnimating();
  nameButton_->setHidden(true);
  errorInfoLabel_->setAlpha(0);
  // Read after cancelDelayed has raised it, so the number belongs to this error alone.
  const std::uint64_t generation = errorGeneration_;
  std::weak_ptr<NRLocationControlView> weak = self();
  pf::ui::View::animateWithDuration(
      kFade,
      [weak] {
        if (auto s = weak.lock()) s->errorInfoLabel_->setAlpha(1);
      },
      [weak, generation](bool) {
        auto s = weak.lock();
        // Tested after the fade-in and again when the timer fires, because a new state may arrive
        // during either wait. Without it, an old error's timer would cut a newer error short.
        if (!s || s->errorGeneration_ != generation) return;
        pf::core::Timer::scheduled(kErrorHold, false, [weak, generation](pf::core::Timer&) {
          auto s = weak.lock();
          if (s && s->errorGeneration_ == generation) s->hideErrorLater();
        });
      });
}

void NRLocationControlView::hideErrorLater() {
  // The callbacks need just the label, and holding it weakly lets the view go away in mid-fade.
  std::weak_ptr<pf::ui::Label> label = errorInfoLabel_;
  pf::ui::View::animateWithDuration(
      kFade,
      [label] {
        if (auto l = label.lock()) l->setAlpha(0);
      },
      [label](bool) {
        if (auto l = label.lock()) {
          l->setHidden(true);
          l->setAlpha(1);
        }
      });
}
