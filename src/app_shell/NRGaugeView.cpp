/*
 * Shows a line of text centred in the view, with an optional busy indicator to its left.
 * setTitle() stores the text, switches the indicator and requests layout; layoutSubviews() then
 * measures the text and centres either the title alone or the pair.
 */
#include "app_shell/NRGaugeView.h"

#include <cmath>
#include <limits>

#include "pf/gfx/Text.h"
#include "pf/ui/ActivityIndicatorView.h"
#include "pf/ui/Label.h"

using pf::gfx::Rect;

std::shared_ptr<NRGaugeView> NRGaugeView::initWithFrame(const Rect& frame) {
  auto view = std::make_shared<NRGaugeView>(frame);
  // The title and indicator are created here, and setTitle() and layoutSubviews() use them without
  // a null check.
  view->build();
  return view;
}

NRGaugeView::NRGaugeView(const Rect& frame) : pf::ui::View(frame) {}
NRGaugeView::~NRGaugeView() = default;

void NRGaugeView::build() {
  activity_ = std::make_shared<pf::ui::ActivityIndicatorView>(pf::ui::ActivityIndicatorViewStyle::Gray);
  addSubview(activity_);
  title_ = std::make_shared<pf::ui::Label>(Rect());
  title_->setBackgroundColor(pf::gfx::Color::clear());
  addSubview(title_);
}

void NRGaugeView::setTitle(const std::string& title, bool presentActivityIndicator) {
  title_->setText(title);
  if (presentActivityIndicator) {
    activity_->setHidden(false);
    activity_->startAnimating();
  } else {
    activity_->setHidden(true);
    activity_->stopAnimating();
  }
  setNeedsLayout();
}

void NRGaugeView::layoutSubviews() {
  const pf::gfx::Size bounds = this->bounds().size;
  const pf::gfx::Size text =
      pf::gfx::sizeWithFont(title_->text(), *title_->font(),
                            {bounds.width, std::numeric_limits<double>::max()}, title_->lineBreakMode());
  // The hidden flag set by setTitle() decides the layout, so a hidden indicator takes up no width.
  if (activity_->isHidden()) {
    title_->setFrame(Rect(std::trunc((bounds.width - text.width) / 2), std::trunc((bounds.height - text.height) / 2),
                          text.width, text.height));
    return;
  }
  const pf::gfx::Size ind = activity_->frame().size;
  // Centres indicator, gap and text as one group: 200 wide with a 20 indicator and 80 text gives
  // ix = (100 - kGap) / 2.
  const double ix = (bounds.width - (ind.width + kGap + text.width)) / 2;
  activity_->setFrame(Rect(ix, (bounds.height - ind.height) / 2, ind.width, ind.height));
  title_->setFrame(Rect(std::trunc(ix + ind.width + kGap), std::trunc((bounds.height - text.height) / 2), text.width,
                        text.height));
}
