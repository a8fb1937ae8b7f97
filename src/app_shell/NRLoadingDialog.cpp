/*
 * Shows a small banner with a title and a state icon that slides in, holds and slides back.
 * build() creates the background, label and icon; setTitle() changes text and icon and requests
 * layout, which places the icon by the measured text width. showDialogWithRect() starts a chain of
 * three animations in which the completion of one starts the next: in to the end rectangle, a
 * hold, and back to the start rectangle.
 */
#include "app_shell/NRLoadingDialog.h"

#include "pf/gfx/Font.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/gfx/Text.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"

using pf::gfx::Rect;

std::shared_ptr<NRLoadingDialog> NRLoadingDialog::initWithFrame(const Rect& frame, const std::string& title,
                                                                int state) {
  auto view = std::make_shared<NRLoadingDialog>(frame);
  // The label and icon view exist only after build(), and setTitle() and layoutSubviews() depend
  // on them.
  view->build(title, state);
  return view;
}

NRLoadingDialog::NRLoadingDialog(const Rect& frame) : pf::ui::View(frame) {}
NRLoadingDialog::~NRLoadingDialog() = default;

void NRLoadingDialog::build(const std::string& title, int state) {
  const Rect area(0, 0, frame().size.width, frame().size.height);
  const unsigned flexible = pf::ui::kAutoresizingFlexibleWidth | pf::ui::kAutoresizingFlexibleHeight;
  background_ = std::make_shared<pf::ui::ImageView>(area);
  if (auto image = pf::gfx::imageNamed(kBackgroundImageName)) background_->setImage(image->stretchableImage(100, 10));
  background_->setAutoresizingMask(flexible);
  addSubview(background_);

  title_ = std::make_shared<pf::ui::Label>(area);
  title_->setBackgroundColor(pf::gfx::Color::clear());
  title_->setTextColor(pf::gfx::Color::rgb255(154, 133, 51));
  title_->setFont(pf::gfx::Font::systemFont(15));
  title_->setTextAlignment(pf::gfx::TextAlignment::Center);
  title_->setAutoresizingMask(flexible);
  addSubview(title_);

  stateView_ = std::make_shared<pf::ui::ImageView>(Rect(0, 0, 16, 18));
  addSubview(stateView_);
  setTitle(title, state);
}

// Any state other than success or error leaves the icon as it was.
void NRLoadingDialog::updateStateImageView(const std::shared_ptr<pf::ui::ImageView>& view, int state) {
  if (state == kStateSuccess) {
    view->setImage(pf::gfx::imageNamed(kSuccessImageName));
  } else if (state == kStateError) {
    view->setImage(pf::gfx::imageNamed(kErrorImageName));
  }
}

void NRLoadingDialog::setTitle(const std::string& title, int state) {
  title_->setText(title);
  updateStateImageView(stateView_, state);
  setNeedsLayout();
}

void NRLoadingDialog::layoutSubviews() {
  const pf::gfx::Size bounds = this->bounds().size;
  const double textWidth = pf::gfx::sizeWithFont(title_->text(), *title_->font()).width;
  const pf::gfx::Size icon = stateView_->frame().size;
  // Text is centred in the label, so its left edge is found from its width. With bounds 200 and
  // text 80 it starts at 60; the icon goes at 30 and, being 16 wide, ends at 46, leaving 14 before
  // the text.
  stateView_->setFrame(Rect((bounds.width - textWidth) / 2 - 30, (bounds.height - icon.height) / 2 + 1, icon.width,
                            icon.height));
}

void NRLoadingDialog::showDialogWithRect(const Rect& startRect, const Rect& endRect, double showTime,
                                         double stopTime) {
  // The start rectangle and both times are kept because the later steps read them; endRect is
  // needed just once and travels in the lambda.
  startRect_ = startRect;
  showTime_ = showTime;
  stopTime_ = stopTime;
  setFrame(startRect);
  // The animation blocks hold the dialog weakly, so a dialog released midway ends the chain.
  std::weak_ptr<NRLoadingDialog> weak = std::static_pointer_cast<NRLoadingDialog>(shared_from_this());
  pf::ui::View::animateWithDuration(
      showTime, 0, pf::ui::kAnimationOptionCurveEaseOut,
      [weak, endRect] {
        if (auto self = weak.lock()) self->setFrame(endRect);
      },
      [weak](bool finished) {
        if (auto self = weak.lock()) self->viewDownDidStop(finished);
      });
}

// The finished flag is ignored here and in viewStopDidStop(), so an interrupted animation still
// leads to the next step.
void NRLoadingDialog::viewDownDidStop(bool) {
  std::weak_ptr<NRLoadingDialog> weak = std::static_pointer_cast<NRLoadingDialog>(shared_from_this());
  pf::ui::View::animateWithDuration(
      stopTime_, 0, pf::ui::kAnimationOptionCurveEaseInOut,
      [weak] {
        // The hold is itself an animation: a vertical shift by kHoldOffset lasting stopTime_,
        // whose completion starts the way back.
        if (auto self = weak.lock()) self->setFrame(self->frame().offsetBy(0, kHoldOffset));
      },
      [weak](bool finished) {
        if (auto self = weak.lock()) self->viewStopDidStop(finished);
      });
}

void NRLoadingDialog::viewStopDidStop(bool) {
  std::weak_ptr<NRLoadingDialog> weak = std::static_pointer_cast<NRLoadingDialog>(shared_from_this());
  // Takes showTime_ again, so leaving lasts as long as arriving.
  pf::ui::View::animateWithDuration(showTime_, 0, pf::ui::kAnimationOptionCurveEaseIn, [weak] {
    if (auto self = weak.lock()) self->setFrame(self->startRect_);
  });
}
